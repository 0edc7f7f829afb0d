// A user's day on the decent-salary form, with mouse and keyboard, on the
// embedded database and against a server process: company change, query by
// example with a saved query run again from the filter drop-down, a record
// inserted with the value list and the calendar, edited and deleted, and
// group update and delete in both modes. After each step the screen and the
// database are read.
#include "e2e/FormSteps.h"

#include <QFile>

namespace e2e {
namespace {

enum class Link { Embedded, Server };
// GoogleTest finds this overload through the enum's namespace and uses it to print the parameter
// in failure messages; otherwise it would show a bare value.
void PrintTo(Link l, std::ostream* os) { *os << (l == Link::Embedded ? "embedded" : "server process"); }

class Day : public FormTest, public ::testing::WithParamInterface<Link> {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The server has to be up before the login, because startLoggedIn() chooses between the server
    // and the embedded database by whether a server address is set. A fatal failure in SetUp keeps
    // the test body from running.
    if (GetParam() == Link::Server) ASSERT_FALSE(app->startServer().isEmpty()) << "server did not start";
    ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  }
};

TEST_P(Day, WholeDayWithMouseAndKeyboard) {
  app->screenshot("start");
  const int companyRows = dbCount("1=1");
  ASSERT_GT(companyRows, 0);

  // --- company change: the status bar follows, the grid starts empty.
  ASSERT_TRUE(app->chooseItem(form(), "cmbEmpresa", "Industrias Andinas Ltda"));
  EXPECT_TRUE(waitUntil([&] { return textOf("pnlEmpresa") == "ANDINAS"; })) << textOf("pnlEmpresa").toStdString();
  EXPECT_EQ(gridRows(), 0);
  app->screenshot("company-2");
  // Back to the first company, since the direct SQL further down is written for COD_EMPR = 1.
  ASSERT_TRUE(app->chooseItem(form(), "cmbEmpresa", "Velmor Demo S.A."));
  EXPECT_TRUE(waitUntil([&] { return textOf("pnlEmpresa") == "VELMOR"; }));

  // --- query by example: a criterion and a descending order, saved as a query.
  const int longYears = dbCount("DIA_TRAB >= 345");
  ASSERT_GT(longYears, 1);
  // The filter must match more than one row but not all of them; otherwise neither the criterion
  // nor the order could be seen to have an effect.
  ASSERT_LT(longYears, companyRows);
  {
    const QJsonObject qbe = openQbe();
    ASSERT_FALSE(qbe.isEmpty());
    EXPECT_EQ(qbe.value("title").toString(), "VELMOR QBE - Query by Example Ver 19.0.2.1");
    EXPECT_EQ(app->focus().value("widget").toObject().value("name").toString(), "Edit1");
    ASSERT_NO_FATAL_FAILURE(setCriteria(qbe, {{"Dias Trabajados", ">= 345"}}));
    ASSERT_NO_FATAL_FAILURE(orderBy(qbe, "Identificación", true));
    EXPECT_EQ(app->find(qbe, "ListBoxO")->value("cells").toArray().at(0).toArray().at(0).toString(),
              "COD_EMPL - DESC");
    ASSERT_TRUE(app->click(qbe, "SpdBttnNueva"));
    // The new query has to show up in the list under its name before the dialog is accepted, as
    // both the file check and the drop-down step look for SQL001.
    ASSERT_TRUE(waitUntil([&] { return rowWith(*app->find(qbe, "LstVwConsulta"), 0, "SQL001").has_value(); }));
    app->screenshot("qbe-filled");
    ASSERT_TRUE(app->click(qbe, "SpdBttnAceptar"));
    ASSERT_TRUE(app->waitWindowGone("VQBE"));
  }
  ASSERT_TRUE(waitGridRows(longYears)) << gridRows();
  // The order is descending on COD_EMPL, so the first grid row must hold the largest value. The
  // cast makes it print as a whole number, which can be compared with the cell text.
  const QString highest = app->dbValue(
      "SELECT CAST(MAX(COD_EMPL) AS INTEGER) FROM NM_DALVO WHERE COD_EMPR = 1 AND DIA_TRAB >= 345").toString();
  EXPECT_EQ(widget("DBGFrm").value("cells").toArray().at(0).toArray().at(0).toString(), highest);
  // section() with -2 drops the last path part, so a database at /a/b/x.db gives /a/b, and the
  // saved queries are expected in a folder next to it.
  const QString saved = app->dbFile().section('/', 0, -2) + "/Consultas/TFrmNmDalvo/SQL001.vqb";
  EXPECT_TRUE(QFile::exists(saved)) << saved.toStdString();
  app->screenshot("queried");

  // --- another query from the menu, then the saved one from the drop-down.
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, dbCount("COD_EMPL = 10000000"), true));
  {
    const Widget filter = widget("TBtnFiltro");
    app->click(filter);  // the face lists the saved queries
    const QRect r = rectOf(filter);
    // Four pixels in from the right edge lands on the arrow; the click on the centre above hits
    // the face.
    app->clickAt(QPoint(r.right() - 4, r.center().y()));  // the arrow shows them
    const auto menu = app->waitForWindow("PpFiltro");
    ASSERT_TRUE(menu) << "saved-query menu did not open";
    app->screenshot("saved-queries");
    bool clicked = false;
    // Menu entries are actions and not widgets of their own, so the click goes to the rectangle
    // reported for the action. plain() removes the accelerator mark before the comparison.
    for (const auto& a : app->widgets(*menu).at(0).toObject().value("actions").toArray())
      if (plain(a.toObject().value("text").toString()) == "SQL001") {
        app->clickAt(rectOf(a.toObject()).center());
        clicked = true;
      }
    ASSERT_TRUE(clicked);
  }
  EXPECT_TRUE(waitGridRows(longYears)) << gridRows();
  app->screenshot("saved-query-run");

  // --- insert with the value list and the calendar, then post.
  const int before = dbCount("1=1");
  ASSERT_NO_FATAL_FAILURE(insertFromValueList("10000015"));
  EXPECT_EQ(textOf("DBEdit3"), "Ricardo");
  EXPECT_EQ(textOf("DBEdit1"), "1");
  // The picked date is kept because the expected texts are built from it: dd/MM/yyyy on the form,
  // ISO in the database.
  const QDate date = pickDate(15);
  ASSERT_TRUE(date.isValid());
  EXPECT_TRUE(waitUntil([&] { return textOf("DBEdit6") == date.toString("dd/MM/yyyy"); })) << textOf("DBEdit6").toStdString();
  typeInto("DBEdit7", "18000000");
  typeInto("DBEdit8", "330");
  typeInto("DBEdit9", "1530000");
  typeInto("DBEdit10", "120000");
  typeInto("DBEdit13", "16000000");
  typeInto("DBEdit14", "18360000");
  app->click(widget("DBRgTipNomi_0"));
  app->screenshot("new-record");
  app->click(widget("nbPost"));
  ASSERT_TRUE(waitUntil([&] { return dbCount("1=1") == before + 1; })) << app->hostOutput().toStdString();
  // This condition singles out the inserted row and is reused after the edit, so the audit
  // columns, which the edit may change, are left out of it and checked separately.
  const QString newRow = QString("COD_EMPL = 10000015 AND NRO_CONT = '1' AND DIA_TRAB = 330 AND date(FEC_LIQU) = '%1'")
                             .arg(date.toString(Qt::ISODate));
  EXPECT_EQ(dbCount(newRow + " AND ACT_USUA = 'ADMIN' AND ACT_ESTA = 'A' AND TIP_LIQU = 'N'"), 1);
  app->screenshot("posted");

  // --- edit the new record and post.
  typeInto("DBEdit8", "331");
  // The button is enabled only once the form has registered the typed change; clicking it earlier
  // would do nothing.
  ASSERT_TRUE(waitUntil([&] { return widget("nbPost").value("enabled").toBool(); }));
  app->click(widget("nbPost"));
  // QString::replace changes the string in place, so it works on a copy and newRow stays as it
  // was.
  const QString editedRow = QString(newRow).replace("DIA_TRAB = 330", "DIA_TRAB = 331");
  EXPECT_TRUE(waitUntil([&] { return dbCount(editedRow) == 1; }));
  app->screenshot("edited");

  // --- delete it, answering the question.
  app->click(widget("nbDelete"));
  expectBox("Eliminar Registro ?");
  app->screenshot("delete-question");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(waitUntil([&] { return dbCount("1=1") == before; }));
  EXPECT_EQ(dbCount(editedRow), 0);

  // --- group update, one statement (general log).
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, longYears));
  ASSERT_TRUE(app->chooseMenu(form(), {"Edición", "Actualizacion en Grupo", "Log General"}));
  {
    const QJsonObject dlg = expectWindow("FrmGnUpdate");
    ASSERT_FALSE(dlg.isEmpty());
    ASSERT_NO_FATAL_FAILURE(setGroupValue(dlg, "DIF_SALA", "777"));
    app->screenshot("group-update-general");
    ASSERT_TRUE(app->click(dlg, "SpeedButton1"));  // "Si"
  }
  expectBox("Realmente Desea Actualizar Toda La Selección?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(waitUntil([&] { return dbCount("DIF_SALA = 777 AND ACT_ESTA = 'M'") == longYears; }))
      << dbCount("DIF_SALA = 777");
  // Without the ACT_ESTA condition the count must be the same, which shows that no row outside the
  // selection received 777.
  EXPECT_EQ(dbCount("DIF_SALA = 777"), longYears);
  // The general mode runs one statement, so there is one log entry however many rows were changed,
  // and its text contains the assignment.
  EXPECT_EQ(app->dbValue("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TIPO = 'E' AND LOG_TABL = 'NM_DALVO' "
                         "AND LOG_REGI LIKE '%DIF_SALA = 777%'").toInt(), 1);

  // --- group update, record by record.
  const int first = dbCount("COD_EMPL = 10000000");
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, first));
  ASSERT_TRUE(app->chooseMenu(form(), {"Edición", "Actualizacion en Grupo", "Log Registro"}));
  {
    const QJsonObject dlg = expectWindow("FrmGnUpdate");
    ASSERT_FALSE(dlg.isEmpty());
    ASSERT_NO_FATAL_FAILURE(setGroupValue(dlg, "VAL_ACUM", "555"));
    ASSERT_TRUE(app->click(dlg, "SpeedButton1"));
  }
  expectBox("Realmente Desea Actualizar Toda La Selección?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(waitUntil([&] { return dbCount("COD_EMPL = 10000000 AND VAL_ACUM = 555") == first; }));
  app->screenshot("group-update-per-record");

  // --- group delete, record by record: one question for all, one per record.
  const int pair = dbCount("COD_EMPL = 10000024");
  // With no matching row the loop below would run zero times and prove nothing.
  ASSERT_GE(pair, 1);
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000024"}}, pair));
  ASSERT_TRUE(app->chooseMenu(form(), {"Edición", "Borrado en Grupo", "Log Registro"}));
  expectBox("Realmente Desea Borrar Toda La Selección ?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  for (int i = 0; i < pair; ++i) {
    // Each answer must have removed its row before the next box is answered, or the same box could
    // be clicked twice. With two rows the counts waited for are 2 and 1, and the check after the
    // loop waits for 0.
    ASSERT_TRUE(waitUntil([&] { return dbCount("COD_EMPL = 10000024") == pair - i; }));
    const QJsonObject box = expectBox("Eliminar Registro ?");
    ASSERT_TRUE(app->click(box, "Aceptar"));
  }
  EXPECT_TRUE(waitUntil([&] { return dbCount("COD_EMPL = 10000024") == 0; }));
  app->screenshot("group-delete-per-record");

  // --- group delete, one statement.
  const int remaining = dbCount("DIA_TRAB >= 345");
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, remaining));
  ASSERT_TRUE(app->chooseMenu(form(), {"Edición", "Borrado en Grupo", "Log General"}));
  // This question is worded without the space before the question mark that the record-by-record
  // one has, and it is answered with "Sí" instead of "Aceptar".
  expectBox("Realmente Desea Borrar Toda La Selección?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  EXPECT_TRUE(waitUntil([&] { return dbCount("DIA_TRAB >= 345") == 0; }));
  EXPECT_EQ(dbCount("1=1"), before - pair - remaining);
  EXPECT_EQ(app->dbValue("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TIPO = 'D' AND LOG_TABL = 'NM_DALVO' "
                         "AND LOG_REGI LIKE '%DIA_TRAB >= 345%'").toInt(), 1);
  app->screenshot("group-delete-general");
  EXPECT_TRUE(app->hostRunning());
}

// The lambda supplies the suffix of the test names, which GoogleTest requires to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Links, Day, ::testing::Values(Link::Embedded, Link::Server),
                         [](const auto& info) { return info.param == Link::Embedded ? "Embedded" : "Server"; });

}  // namespace
}  // namespace e2e
