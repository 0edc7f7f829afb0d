// Group delete and group update of the decent-salary form against the real
// server core: both modes change exactly the selected rows and write their
// audit rows; rights, single-table and company checks refuse before asking.
#include "common/SalaryFormFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>

using namespace test;

namespace {

// Six settlement rows of company 1 (employees 880001..880006) and one of
// company 2 with the same employee code, so a lost company condition shows.
void seedGroupRows(const ServerFixture& srv) {
  for (int i = 1; i <= 6; ++i)
    execSql(srv, QStringLiteral("INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-10 08:00:00', 'A', NULL, 1, %1, "
                                "'G%2', 1000, 360, 1200, 200, '2023-12-31 00:00:00', '%3', 900, 1300)")
                     .arg(880000 + i)
                     .arg(i)
                     .arg(i <= 3 ? "n" : "R"));
  execSql(srv, "INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-10 08:00:00', 'A', NULL, 2, 880001, "
               "'G1', 1000, 360, 1200, 200, '2023-12-31 00:00:00', 'n', 900, 1300)");
}

int count(const ServerFixture& srv, const QString& where) {
  return querySql(srv, "SELECT COUNT(*) FROM NM_DALVO WHERE " + where).toInt();
}

int logRows(const ServerFixture& srv, const QString& type) {
  return querySql(srv, "SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TABL = 'NM_DALVO' AND LOG_TIPO = '" + type + "'").toInt();
}

// Types a value into the update dialog's row of `campo`.
void setValue(QDialog& d, const QString& campo, const QString& value) {
  auto* grid = d.findChild<QTableWidget*>("StrngGrdUpdate");
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 1)->text() == campo) grid->item(r, 3)->setText(value);
}

int pressSi(QDialog& d) {
  d.findChild<QPushButton*>("SpeedButton1")->click();
  return d.result();
}

class GroupOperationsTest : public SalaryFormTest {
 protected:
  void open(const QString& sql) {
    qry()->Close();
    qry()->setCommandText(sql);
    qry()->Open();
  }
  // The selection: company 1, the employees with a lower-case type 'n'.
  const QString selection = "SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1 AND A.TIP_LIQU = 'n' ORDER BY A.COD_EMPL";
};

} // namespace

TEST_F(GroupOperationsTest, GeneralDeleteRemovesTheSelectionAndWritesOneSummaryRow) {
  seedGroupRows(*srv);
  start();
  open(selection);
  ASSERT_EQ(qry()->RecordCount(), 3);
  ui.queueAnswer(platform::mrYes);
  form->guarded([&] { form->LogGeneral1Click(); });
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("|").toStdString();
  EXPECT_EQ(ui.messages.back().text, "Realmente Desea Borrar Toda La Selección?");
  EXPECT_EQ(ui.messages.back().caption, "Maestro Salario Digno");
  EXPECT_EQ(count(*srv, "COD_EMPL BETWEEN 880001 AND 880006"), 3 + 1);  // the 'R' rows and company 2 stay
  EXPECT_EQ(count(*srv, "COD_EMPR = 2 AND COD_EMPL = 880001"), 1);
  EXPECT_EQ(logRows(*srv, "D"), 1);
  EXPECT_EQ(querySql(*srv, "SELECT LOG_REGI FROM GN_LOGBO WHERE LOG_TIPO = 'D'").toString(),
            " DELETE \r\nNM_DALVO WHERE COD_EMPR = 1 AND TIP_LIQU = 'n'\r\n");
  EXPECT_FALSE(qry()->Active());
}

TEST_F(GroupOperationsTest, GeneralUpdateSetsValuesAndAuditFieldsOfTheSelectionOnly) {
  seedGroupRows(*srv);
  start();
  open(selection);
  ui.queueModal([](QDialog& d) {
    setValue(d, "PAG_ANIO", "2024");
    setValue(d, "NRO_CONT", "O'K");
    return pressSi(d);
  });
  ui.queueAnswer(platform::mrOk);
  form->guarded([&] { form->LogGeneral2Click(); });
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("|").toStdString();
  EXPECT_EQ(count(*srv, "PAG_ANIO = 2024 AND NRO_CONT = 'O''K' AND ACT_ESTA = 'M' AND COD_EMPR = 1"), 3);
  EXPECT_EQ(count(*srv, "PAG_ANIO = 2024"), 3);
  EXPECT_EQ(logRows(*srv, "E"), 1);
  EXPECT_FALSE(qry()->Active());
}

TEST_F(GroupOperationsTest, PerRecordModesGoThroughTheDatasetAndItsAudit) {
  seedGroupRows(*srv);
  start();
  open(selection);
  ui.queueModal([](QDialog& d) {
    setValue(d, "DIA_TRAB", "77");
    return pressSi(d);
  });
  ui.queueAnswer(platform::mrOk);
  form->guarded([&] { form->LogRegistro2Click(); });
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("|").toStdString();
  EXPECT_EQ(count(*srv, "DIA_TRAB = 77"), 3);
  EXPECT_EQ(count(*srv, "DIA_TRAB = 77 AND COD_EMPR = 1 AND TIP_LIQU = 'n'"), 3);
  EXPECT_EQ(logRows(*srv, "E"), 3);
  EXPECT_FALSE(qry()->Active());

  // Per-record delete: the group question, then each record's own question;
  // the first refusal ends the run and what was deleted stays deleted.
  open(selection);
  ui.queueAnswer(platform::mrOk);      // the whole selection
  ui.queueAnswer(platform::mrOk);      // record 1
  ui.queueAnswer(platform::mrOk);      // record 2
  ui.queueAnswer(platform::mrCancel);  // record 3: no
  form->guarded([&] { form->LogRegistro1Click(); });
  EXPECT_EQ(count(*srv, "COD_EMPR = 1 AND TIP_LIQU = 'n'"), 1);
  EXPECT_EQ(logRows(*srv, "D"), 2);
  EXPECT_TRUE(qry()->Active());
}

TEST_F(GroupOperationsTest, PerRecordRunsStopAtTheFirstRecordTheServerRefuses) {
  seedGroupRows(*srv);
  start();
  auto skip = [](QDialog& d) {
    d.findChild<QRadioButton*>("RbSkip")->setChecked(true);
    return int(QDialog::Accepted);
  };
  auto reconcileDialogs = [&] {
    return std::count(ui.modals.begin(), ui.modals.end(), QStringLiteral("ReconcileErrorForm"));
  };

  // Update: another user changed record 2 meanwhile.
  open(selection);
  execSql(*srv, "UPDATE NM_DALVO SET DIA_TRAB = 1 WHERE COD_EMPR = 1 AND COD_EMPL = 880002");
  ui.queueModal([](QDialog& d) {
    setValue(d, "DIA_TRAB", "77");
    return pressSi(d);
  });
  ui.queueAnswer(platform::mrOk);
  ui.queueModal(skip);
  form->guarded([&] { form->LogRegistro2Click(); });
  EXPECT_EQ(reconcileDialogs(), 1);
  EXPECT_EQ(count(*srv, "DIA_TRAB = 77"), 1);  // record 1 only; record 3 untouched
  EXPECT_TRUE(qry()->Active());
  EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsInteger(), 880002);
  qry()->Cancel();

  // Delete: the same refusal ends the run with the rest still there.
  open(selection);
  execSql(*srv, "UPDATE NM_DALVO SET DIA_TRAB = 2 WHERE COD_EMPR = 1 AND COD_EMPL = 880002");
  ui.queueAnswer(platform::mrOk);  // the whole selection
  ui.queueAnswer(platform::mrOk);  // record 1
  ui.queueAnswer(platform::mrOk);  // record 2, refused by the server
  ui.queueModal(skip);
  form->guarded([&] { form->LogRegistro1Click(); });
  EXPECT_EQ(reconcileDialogs(), 2);
  EXPECT_EQ(count(*srv, "COD_EMPR = 1 AND TIP_LIQU = 'n'"), 2);
  EXPECT_TRUE(qry()->Active());
}

TEST_F(GroupOperationsTest, RefusalsComeBeforeAnyQuestion) {
  seedGroupRows(*srv);
  start();
  // several tables
  open("SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.COD_EMPR = 1 AND A.COD_EMPL = B.COD_EMPL");
  form->guarded([&] { form->LogGeneral1Click(); });
  form->guarded([&] { form->LogGeneral2Click(); });
  auto noQuestion = [&] {
    for (const auto& m : ui.messages) EXPECT_NE(m.icon, platform::MsgIcon::Question) << m.text.toStdString();
  };
  noQuestion();
  ASSERT_EQ(ui.errorWindows.size(), 2);
  EXPECT_TRUE(ui.errorWindows[0].contains("La consulta principal debe ser de una única tabla."));
  EXPECT_TRUE(ui.errorWindows[1].contains("La consulta principal debe ser de una única tabla."));
  // no company restriction
  open("SELECT * FROM NM_DALVO");
  form->guarded([&] { form->LogGeneral1Click(); });
  noQuestion();
  EXPECT_EQ(ui.errorWindows.size(), 3);
  EXPECT_EQ(count(*srv, "1 = 1"), querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO").toInt());
}

TEST_F(GroupOperationsTest, WithoutRightsTheFormWarnsAndTheServerRefuses) {
  seedGroupRows(*srv);
  // A "D" user: modify and delete rights, but not the general group modes.
  session("DIGITA", "1DSSSSSSNSN");
  start();
  gStPermBorrar = "N";
  open(selection);
  form->guarded([&] { form->LogGeneral1Click(); });
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Usuario No Tiene Permiso De Borrado");
  EXPECT_EQ(ui.messages[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(count(*srv, "COD_EMPR = 1 AND TIP_LIQU = 'n'"), 3);

  // The same statements sent anyway are refused by the server: nothing changes.
  auto conn = srv->connect();
  ASSERT_EQ(ServerFixture::login(*conn, "DIGITA"), 0);
  for (const char* sql : {" DELETE \r\nNM_DALVO WHERE COD_EMPR = 1 AND TIP_LIQU = 'n'",
                          "Update NM_DALVO set  PAG_ANIO = 1 WHERE COD_EMPR = 1"}) {
    QVariantList args{QVariantList{QString(sql)}, QVariant(), QString()};
    EXPECT_EQ(conn->call("EjecutarSQL", args).toInt(), 1) << sql;
    EXPECT_FALSE(args[2].toString().isEmpty());
  }
  EXPECT_EQ(count(*srv, "COD_EMPR = 1 AND TIP_LIQU = 'n'"), 3);
  EXPECT_EQ(count(*srv, "PAG_ANIO = 1"), 0);
}
