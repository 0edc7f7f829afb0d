// The decent-salary form's filters offscreen against the real server core:
// the company selector, the host's record condition, query by example with
// the real dialog, the saved-query drop-down and the audit-date filter.
#include "common/SalaryFormFixture.h"

#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VrCmCod.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBCtrls.h"
#include "qbe/QbeGrid.h"
#include "qbe/UGNDLG.h"
#include "qbe/VDBQBE.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

using namespace test;

namespace {

std::string s(const QString& q) { return q.toStdString(); }
// A statement without the line break the dataset's SQL lines end with.
std::string stmt(QString q) {
  // Chops one break of two characters, so that expected statements can be written without it;
  // other text passes unchanged.
  if (q.endsWith("\r\n")) q.chop(2);
  return q.toStdString();
}

// The colour the panels take under company 2 and lose again under company 1.
const QColor kInfoBk(255, 255, 225);

// Runs each test on rows with known dates, amounts and contracts, and with VELMOR_HOME pointing to
// a temporary folder, so that saved queries are written and listed there. The helpers drive the
// form through its own widgets and read the result back from the dataset or the server.
class FilterFormTest : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    // Kept so that TearDown can put the variable back; it belongs to the process and would
    // otherwise reach later tests.
    previousHome = qgetenv("VELMOR_HOME");
    ASSERT_TRUE(home.isValid());
    qputenv("VELMOR_HOME", home.path().toUtf8());
    seedRows();
  }
  void TearDown() override {
    SalaryFormTest::TearDown();
    qputenv("VELMOR_HOME", previousHome);
    // gStFiltro is global. A condition left by a test that stopped early would still be there for
    // the next form.
    gStFiltro.clear();
  }

  // Six settlement rows of company 1 (contracts FX1..FX6) with audit stamps
  // around 1 March 2021, one row of company 2, and their contracts.
  void seedRows() {
    // The stamps sit on the edges of 1 March: one second before it, its first instant, midday, its
    // last second, the first instant of 2 March, and a later day. A filter on that day alone must
    // therefore return the second, third and fourth rows, 990002 to 990004.
    const char* stamps[] = {"2021-02-28 23:59:59", "2021-03-01 00:00:00", "2021-03-01 12:30:00",
                            "2021-03-01 23:59:59", "2021-03-02 00:00:00", "2021-03-05 10:00:00"};
    // Index i gives employee 990001 + i, contract FX(i + 1) and the amount 1000 * (i + 1), which
    // the queries on PAG_ANIO rely on. For i = 2 that is 990003, FX3 and 3000.
    for (int i = 0; i < 6; ++i) {
      execSql(*srv, QStringLiteral("INSERT INTO NM_DALVO VALUES ('ADMIN', '%1', 'A', NULL, 1, %2, 'FX%3', %4, 360, "
                                   "1300000, 100, '2023-12-31 00:00:00', 'N', 900, 1300)")
                        .arg(QLatin1String(stamps[i]))
                        .arg(990001 + i)
                        .arg(i + 1)
                        .arg(1000 * (i + 1)));
      // Odd indexes get GER01, so FX2, FX4 and FX6 share that code, and only FX6 is inactive. The
      // query with the contract filter needs both facts to tell its two conditions apart.
      execSql(*srv, QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, TIP_CONT, IND_ACTI) "
                                   "VALUES (1, %1, 'FX%2', '%3', '%4', '%5')")
                        .arg(990001 + i)
                        .arg(i + 1)
                        .arg(i % 2 ? QStringLiteral("GER01") : QStringLiteral("AUX04"))
                        .arg(i < 3 ? QStringLiteral("F") : QStringLiteral("I"))
                        .arg(i == 5 ? QStringLiteral("I") : QStringLiteral("A")));
    }
    // Repeats an employee and contract of company 1 with a stamp inside 1 March, so a filter that
    // loses its company restriction returns one row too many.
    execSql(*srv, "INSERT INTO NM_DALVO VALUES ('ADMIN', '2021-03-01 08:00:00', 'A', NULL, 2, 990001, 'FX1', 1, "
                  "360, 1300000, 100, '2023-12-31 00:00:00', 'N', 900, 1300)");
  }

  // The saved queries of a form lie in a folder under the home that carries the form's class name.
  QString queryFolder() const { return home.path() + "/Consultas/TFrmNmDalvo"; }
  void writeQuery(const QString& name, const QByteArray& text) {
    QDir().mkpath(queryFolder());
    QFile f(queryFolder() + "/" + name + ".vqb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Lists the saved queries as the button's face does and runs one.
  void runSavedQuery(const QString& caption) {
    // The click comes first because it fills the menu; the signal is then emitted by hand, as the
    // menu is not really popped up. The return after the trigger means that FAIL is reached only
    // when no caption matches.
    form->TBtnFiltro->click();
    emit form->PpFiltro->aboutToShow();
    for (QAction* a : form->PpFiltro->actions())
      if (a->text() == caption) {
        a->trigger();
        return;
      }
    FAIL() << "no menu item " << s(caption);
  }
  QStringList menuItems() const {
    QStringList out;
    for (QAction* a : form->PpFiltro->actions()) out << a->text();
    return out;
  }
  // Employee codes of the open grid, in order.
  QList<int> employees() {
    // A closed dataset and an open one without rows both give an empty list, so tests that care
    // check Active() as well. The walk leaves the dataset at its end.
    QList<int> out;
    if (!qry()->Active()) return out;
    for (qry()->First(); !qry()->Eof(); qry()->Next()) out << qry()->FieldByName("COD_EMPL")->AsInteger();
    return out;
  }
  int sessionCompany() {
    // The newest session row comes first, so this is the company recorded for the session opened
    // last.
    return querySql(*srv, "SELECT COD_EMPR FROM GN_SESIO ORDER BY FEC_CREA DESC").toInt();
  }
  void chooseCompany(const QString& code) {
    // Setting the selection in code is not a user's choice, so the activated signal that the form
    // reacts to is emitted by hand. The check before it stops an unknown code from testing the
    // wrong company.
    form->cmbEmpresa->SeleccionarCodigo(code);
    ASSERT_EQ(form->cmbEmpresa->CodigoSeleccionado(), code);
    emit form->cmbEmpresa->activated(form->cmbEmpresa->currentIndex());
  }
  QString errors() const { return ui.errorWindows.join("|"); }

  QTemporaryDir home;
  QByteArray previousHome;
};

QColor panelColour(QWidget* w) { return w->palette().color(QPalette::Window); }

}  // namespace

// Follows one company change through the places that hold the company: the statement, the global
// code, the application's tag, the company dataset, the session row on the server and the panel
// colours. Going back to company 1 shows that the colour is undone as well.
TEST_F(FilterFormTest, CompanyChangeReopensAnnouncesAndColours) {
  start();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // 1=0 lets the dataset open with its fields but without rows until a filter is run.
  EXPECT_EQ(stmt(form->CompanySnapshot()), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0");
  EXPECT_EQ(stmt(qry()->CommandText()), stmt(form->CompanySnapshot()));
  EXPECT_EQ(form->DBQbe1->FCodEmpr, "1");
  EXPECT_EQ(qApp->property("Tag").toInt(), 1);
  EXPECT_EQ(s(form->CdsGnEmpre->FieldByName("INI_EMPR")->AsString()), "VELMOR");
  EXPECT_EQ(sessionCompany(), 1);
  QStringList flags = TfrmFormaMaestro::ProgramFlags();
  // Sorted first, so the test does not depend on the order in which the flags were read.
  flags.sort();
  EXPECT_EQ(flags, (QStringList{"DIASANIO", "REDONDEO", "SALDIGNO", "TOPEDIF"}));
  // The helper dataset must be left closed and without a statement after the start.
  EXPECT_FALSE(form->CdsTemporal->Active());
  EXPECT_TRUE(form->CdsTemporal->CommandText().isEmpty());
  const QList<QWidget*> panels{form->Panel4, form->PD, form->pnlUsuario, form->pnlPrograma, form->pnlEmpresa};
  for (QWidget* p : panels) EXPECT_NE(panelColour(p), kInfoBk) << s(p->objectName());

  chooseCompany("2");
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(AppTag(), 2);
  EXPECT_EQ(qApp->property("Tag").toInt(), 2);
  EXPECT_EQ(gStCodEmpr, "2");
  EXPECT_EQ(stmt(form->CompanySnapshot()), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 2 AND 1=0");
  EXPECT_TRUE(qry()->Active());
  // Company 2 does have a seeded row; the grid is empty because of 1=0, not for lack of data.
  EXPECT_EQ(qry()->RecordCount(), 0);
  EXPECT_EQ(s(form->CdsGnEmpre->FieldByName("INI_EMPR")->AsString()), "ANDINAS");
  EXPECT_EQ(sessionCompany(), 2);
  for (QWidget* p : panels) EXPECT_EQ(panelColour(p), kInfoBk) << s(p->objectName());

  chooseCompany("1");
  for (QWidget* p : panels) EXPECT_NE(panelColour(p), kInfoBk) << s(p->objectName());
}

TEST_F(FilterFormTest, NoCompanyHidesInsertAndKeepsTheGridEmpty) {
  start();
  QStringList names = form->cmbEmpresa->Items(), codes = form->cmbEmpresa->Codigos();
  // Names and codes are parallel lists. Both get their new entry at the front, so that index 0
  // pairs Ninguna with 0 and the other pairs stay matched.
  form->cmbEmpresa->setItems(QStringList{"Ninguna"} + names);
  form->cmbEmpresa->setCodigos(QStringList{"0"} + codes);
  chooseCompany("0");
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(AppTag(), 0);
  EXPECT_EQ(form->VNvgdrFrm->VisibleButtons().count(nbInsert), 0u);
  // The navigator's tag is 1 while there is no company and returns to 0 with one, in step with the
  // insert button.
  EXPECT_EQ(form->VNvgdrFrm->Tag(), 1);
  // Without a company there is no restriction on COD_EMPR at all, only the condition that keeps
  // the grid empty.
  EXPECT_EQ(stmt(qry()->CommandText()), "SELECT * FROM NM_DALVO WHERE 1=0");
  EXPECT_EQ(sessionCompany(), 0);

  // The saved-query filter finds nothing without a company.
  writeQuery("Todos", "[SQL]\nNRO_CONT=FX%\n");
  // FX% fits the contract of every seeded row, so a row in the result would mean that the query
  // ran without regard to the missing company.
  runSavedQuery("Todos");
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_TRUE(qry()->Active());
  EXPECT_EQ(qry()->RecordCount(), 0);

  chooseCompany("1");
  EXPECT_EQ(form->VNvgdrFrm->VisibleButtons().count(nbInsert), 1u);
  EXPECT_EQ(form->VNvgdrFrm->Tag(), 0);
  EXPECT_EQ(AppTag(), 1);
}

// A condition handed over in gStFiltro either finds its record, which is then browsed, or starts a
// new record filled with the values named in the condition.
TEST_F(FilterFormTest, HostConditionOpensOnItsRecordOrFillsANewOne) {
  struct Case {
    const char* condition;
    const char* statement;
    bool found;
    int codEmpl;
    const char* nroCont;
  };
  const Case cases[] = {
      {"AND COD_EMPL = 990002 AND NRO_CONT = 'FX2'",
       "SELECT * FROM NM_DALVO\r\n WHERE COD_EMPR = 1  AND COD_EMPL = 990002 AND NRO_CONT = 'FX2'", true, 990002,
       "FX2"},
      {"AND COD_EMPL = 99999", "SELECT * FROM NM_DALVO\r\n WHERE COD_EMPR = 1  AND COD_EMPL = 99999", false, 99999,
       ""},
      // A value with blanks and the letters AND stays whole.
      {"AND NRO_CONT = 'Ana Maria' AND COD_EMPL = 99998",
       "SELECT * FROM NM_DALVO\r\n WHERE COD_EMPR = 1  AND NRO_CONT = 'ANA MARIA' AND COD_EMPL = 99998", false, 99998,
       "Ana Maria"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // Each case needs its own session, and gStFiltro must be set before start(), because the form
    // takes the condition up while it opens.
    resetSession();
    session(QStringLiteral("ADMIN"), QStringLiteral("1CSSSSSSSSS"));
    gStFiltro = c.condition;
    start();
    ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
    EXPECT_EQ(stmt(qry()->CommandText()), c.statement);
    // The flag is already down once the form is open, so later openings do not treat the condition
    // as pending.
    EXPECT_FALSE(gBoFiltroInicial);
    EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsInteger(), c.codEmpl);
    // The statement searches for the literal in capitals, but a new record gets it as written: the
    // third case looks for ANA MARIA and fills in Ana Maria.
    EXPECT_EQ(s(qry()->FieldByName("NRO_CONT")->AsString().trimmed()), c.nroCont);
    if (c.found) {
      EXPECT_EQ(qry()->State(), dsBrowse);
      EXPECT_EQ(qry()->RecordCount(), 1);
    } else {
      // The new record also gets the current company, which the condition itself does not name.
      EXPECT_EQ(qry()->State(), dsInsert);
      EXPECT_EQ(qry()->FieldByName("COD_EMPR")->AsInteger(), 1);
    }
    // The condition is used once: a company change empties the grid again.
    qry()->Cancel();
    chooseCompany("1");
    EXPECT_EQ(stmt(qry()->CommandText()), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0");
    // The form is closed and released first and dtm after it, so the next case starts with neither
    // of them left over.
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}

// Takes a query from the dialog to a file and back. The grid must show the same employees in the
// same order when the query is run from the menu as when it was first accepted.
TEST_F(FilterFormTest, QueryByExampleIsSavedAndReloadedFromTheDropDown) {
  start();
  form->show();
  ASSERT_TRUE(form->QBE1->isEnabled());
  ASSERT_TRUE(form->Bandera);
  // The dialog is modal and blocks the trigger below until it closes, so its handler is queued in
  // advance.
  ui.queueModal([](QDialog& d) {
    auto& q = static_cast<TVQBE&>(d);
    // Row 0 holds the headings, so the search starts at 1. Column 3 has the field's name and
    // column 1 takes the criterion.
    for (int row = 1; row < q.StringGrid1->rowCount(); ++row) {
      if (q.StringGrid1->Cells(3, row) == "NRO_CONT") q.StringGrid1->setCells(1, row, "FX%");
      if (q.StringGrid1->Cells(3, row) == "PAG_ANIO") q.StringGrid1->setCells(1, row, ">2000");
      if (q.StringGrid1->Cells(3, row) == "COD_EMPL") {
        // The sort button works on the selected row, so the cell is selected and the direction set
        // before the click.
        q.StringGrid1->selectCell(1, row);
        q.RdBtnDesc->setChecked(true);
        q.SpdBtnCriterio->click();
      }
    }
    // This button is what stores the query, under the first free name SQL001, and it must come
    // before the dialog is accepted.
    q.SpdBttnNueva->click();
    q.SpdBttnAceptar->click();
    return d.result();
  });
  form->QBE1->trigger();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // Running a query clears Bandera and hides the detail panel, leaving the grid in view.
  EXPECT_FALSE(form->Bandera);
  EXPECT_TRUE(form->ScBFrm->isHidden());
  // The amounts run from 1000 to 6000 and the comparison is strict, so 990002 with exactly 2000
  // drops out. The order is descending by employee, as chosen in the dialog.
  EXPECT_EQ(employees(), (QList<int>{990006, 990005, 990004, 990003}));
  EXPECT_TRUE(QFile::exists(queryFolder() + "/SQL001.vqb"));

  // A company change empties the grid; the drop-down brings the query back.
  chooseCompany("1");
  EXPECT_EQ(qry()->RecordCount(), 0);
  form->TBtnFiltro->click();
  EXPECT_EQ(menuItems(), QStringList{"SQL001"});
  runSavedQuery("SQL001");
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // The criteria and the sort order now come from the file alone, since the company change had
  // reset the statement to its empty form.
  EXPECT_EQ(stmt(qry()->CommandText()),
            "SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 AND NRO_CONT like 'FX%' and PAG_ANIO>2000 "
            "ORDER BY COD_EMPL DESC");
  EXPECT_EQ(employees(), (QList<int>{990006, 990005, 990004, 990003}));
}

TEST_F(FilterFormTest, QueryByExampleWithContractFilterAndStates) {
  start();
  ui.queueModal([](QDialog& d) {
    auto& q = static_cast<TVQBE&>(d);
    q.CBAdicContr->setChecked(true);
    q.SGAdicContr->setCells(1, 1, "GER%");  // Cargo
    q.CBIndActiA->setChecked(true);
    for (int row = 1; row < q.StringGrid1->rowCount(); ++row)
      if (q.StringGrid1->Cells(3, row) == "NRO_CONT") q.StringGrid1->setCells(1, row, "FX%");
    q.SpdBttnAceptar->click();
    return d.result();
  });
  form->DBQbe1->click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // Cargo GER01 goes with the even employees; FX6's contract is inactive.
  QList<int> got = employees();
  // The query asks for no order, so the codes are sorted before they are compared.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (QList<int>{990002, 990004}));
  EXPECT_TRUE(qry()->CommandText().contains("NM_CONTR.IND_ACTI in ('A')")) << s(qry()->CommandText());
}

// Runs saved files of different quality through the menu. Usable criteria filter; skipped or
// unreadable content leaves the company restriction alone; an unknown field or a statement the
// server rejects gives one message and a closed dataset.
TEST_F(FilterFormTest, SavedQueryMenuAndItsOutcomes) {
  start();
  // The date still holds its placeholder and adds no condition, so only the other two criteria
  // count: above 990004 leaves 990005 and 990006.
  writeQuery("B consultas", "[SQL]\nCOD_EMPL=>990004\nNRO_CONT=FX%\nFEC_LIQU=dd/MM/yyyy\n[ORDER]\n0=COD_EMPL - ASC\n");
  writeQuery("A&B", "[SQL]\nNRO_CONT=FX1\n");
  writeQuery("Solo fecha", "[SQL]\nFEC_LIQU=dd/MM/yyyy\n");
  writeQuery("Dañado", QByteArray("\x01\x02garbage without sections\n=\n[SQL\n"));
  writeQuery("Campo ajeno", "[SQL]\nXXX_XXXX=5\n");
  writeQuery("Rechazada", "[SQL]\nSAL_DIGN=EXPR(NO_SUCH_COL > 1)\n");
  // BETWEEN includes both ends, so the amounts 2000, 3000 and 4000 match, which are employees
  // 990002 to 990004.
  writeQuery("Rango", "[SQL]\nPAG_ANIO=BETWEEN 2000 AND 4000\nNRO_CONT=FX%\n");
  QFile::remove(queryFolder() + "/ignored.txt");
  form->TBtnFiltro->click();
  // The captions come sorted by name. An ampersand is doubled because Qt takes a single one in a
  // menu text as the mark of a shortcut letter.
  EXPECT_EQ(menuItems(), (QStringList{"A&&B", "B consultas", "Campo ajeno", "Dañado", "Rango", "Rechazada",
                                      "Solo fecha"}));

  struct Case {
    const char* caption;
    QList<int> rows;  // empty with error: the dataset stays closed
    const char* error;
  };
  // Counted on the server rather than written as 6, so rows from elsewhere in the test data do not
  // matter.
  const int companyRows = querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1").toInt();
  const Case cases[] = {
      {"B consultas", {990005, 990006}, ""},
      {"A&&B", {990001}, ""},
      {"Rango", {990002, 990003, 990004}, ""},
      {"Solo fecha", {}, ""},
      {"Dañado", {}, ""},
      {"Campo ajeno", {}, "XXX_XXXX"},
      {"Rechazada", {}, "Criterio de Busqueda :"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ui.errorWindows.clear();
    runSavedQuery(c.caption);
    // An empty error text marks a case that must succeed; otherwise exactly one message is
    // expected and the row checks are skipped.
    if (*c.error) {
      ASSERT_EQ(ui.errorWindows.size(), 1) << s(errors());
      EXPECT_TRUE(ui.errorWindows[0].contains(c.error)) << s(errors());
      EXPECT_FALSE(qry()->Active());
      continue;
    }
    ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
    if (c.rows.isEmpty()) {
      // The company restriction alone.
      EXPECT_EQ(stmt(qry()->CommandText()), "SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 ");
      EXPECT_EQ(qry()->RecordCount(), companyRows);
    } else {
      QList<int> got = employees();
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, c.rows);
    }
  }
  // The rejected statement is shown in the message.
  runSavedQuery("Rechazada");
  // EXPR( ) becomes plain parentheses in the statement. The last window is read because the loop's
  // final case has already left one of its own.
  EXPECT_TRUE(ui.errorWindows.last().contains("SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 AND (NO_SUCH_COL > 1)"))
      << s(errors());
  // A query deleted after the listing runs as the company restriction alone.
  form->TBtnFiltro->click();
  ASSERT_TRUE(QFile::remove(queryFolder() + "/Rango.vqb"));
  // Drops the messages of the rejected query, so the check below speaks only of the deleted one.
  ui.errorWindows.clear();
  emit form->PpFiltro->aboutToShow();
  for (QAction* a : form->PpFiltro->actions())
    if (a->text() == "Rango") a->trigger();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(qry()->RecordCount(), companyRows);
}

// The user gives whole days, but ACT_HORA holds a time as well. The filter therefore asks for
// stamps before the day after the last one, which keeps 23:59:59 in and the next midnight out.
TEST_F(FilterFormTest, AuditDateFilterIncludesTheWholeLastDay) {
  start();
  form->SpFiltroFecha->click();
  ASSERT_TRUE(form->PnlFecFilt->isVisibleTo(form.get()));
  const QString today = DateToStr(QDate::currentDate());
  EXPECT_EQ(form->EdtFecIfil->text(), today);
  EXPECT_EQ(form->EdtFecFfil->text(), today);
  // Ten characters are just enough for a date such as 01/03/2021.
  EXPECT_EQ(form->EdtFecIfil->maxLength(), 10);

  form->EdtFecIfil->setText("01/03/2021");
  form->EdtFecFfil->setText("01/03/2021");
  form->SpFecFiltr->click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(stmt(qry()->CommandText()),
            "SELECT * FROM NM_DALVO  WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_ACT_HORA_INIC AND "
            "ACT_HORA < :PDT_ACT_HORA_FINA ORDER BY ACT_HORA");
  EXPECT_EQ(employees(), (QList<int>{990002, 990003, 990004}));
  // The end typed as 1 March reaches the server as 2 March at 00:00, compared with a strict
  // less-than.
  EXPECT_EQ(qry()->ParamByName("PDT_ACT_HORA_FINA")->AsDateTime(), QDateTime(QDate(2021, 3, 2), QTime(0, 0)));
  EXPECT_FALSE(form->PnlFecFilt->isVisibleTo(form.get()));

  // Rejected dates leave the panel open and the statement as it was.
  struct Case {
    const char* start;
    const char* end;
    const char* message;
  };
  // The first case has a bad start, the second a bad end, since February 2021 has 28 days, and the
  // third two good dates in the wrong order.
  const Case cases[] = {
      {"32/03/2021", "01/03/2021", "Formato de Fecha no válido"},
      {"01/03/2021", "31/02/2021", "Formato de Fecha no válido"},
      {"02/03/2021", "01/03/2021", "Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"},
  };
  const QString before = qry()->CommandText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ui.errorWindows.clear();
    // The filter that worked has closed the panel, so it is opened again before the first bad pair
    // is typed.
    form->SpFiltroFecha->click();
    form->EdtFecIfil->setText(c.start);
    form->EdtFecFfil->setText(c.end);
    form->SpFecFiltr->click();
    ASSERT_EQ(ui.errorWindows.size(), 1);
    EXPECT_TRUE(ui.errorWindows[0].contains(c.message)) << s(errors());
    EXPECT_TRUE(form->PnlFecFilt->isVisibleTo(form.get()));
    EXPECT_EQ(qry()->CommandText(), before);
    EXPECT_TRUE(qry()->Active());
  }
}

TEST_F(FilterFormTest, AuditDateFilterKeepsTheBaseConditionAndItsParameters) {
  // Takes 990003 out of the rows with N, so that the base condition has a visible effect on the
  // result.
  execSql(*srv, "UPDATE NM_DALVO SET TIP_LIQU = 'R' WHERE COD_EMPL = 990003");
  start();
  // A base statement with a WHERE clause and a parameter of its own.
  qry()->Close();
  qry()->setCommandText("SELECT * FROM NM_DALVO WHERE TIP_LIQU = :P_TIP_LIQU");
  form->DBQbe1->setTag(1);
  // Supplies the value of the base statement's own parameter. It is in place before the company
  // change, which opens that statement again.
  form->DBQbe1->setOnSetupParametros([this] { qry()->ParamByName("P_TIP_LIQU")->setAsString("N"); });
  form->DBQbe1->Inicializar(false);
  chooseCompany("1");
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // The base statement already has a WHERE clause, so the company restriction is joined to it with
  // AND.
  EXPECT_EQ(stmt(form->CompanySnapshot()), "SELECT * FROM NM_DALVO WHERE TIP_LIQU = :P_TIP_LIQU AND COD_EMPR = 1 AND 1=0");

  form->SpFiltroFecha->click();
  form->EdtFecIfil->setText("01/03/2021");
  form->EdtFecFfil->setText("01/03/2021");
  form->SpFecFiltr->click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // The uneven blanks are part of the expected text: the company restriction is cut out of the
  // snapshot and the new condition put in its place without its own WHERE.
  EXPECT_EQ(stmt(qry()->CommandText()),
            "SELECT * FROM NM_DALVO WHERE TIP_LIQU = :P_TIP_LIQU AND   COD_EMPR = :P_COD_EMPR AND "
            "ACT_HORA >= :PDT_ACT_HORA_INIC AND ACT_HORA < :PDT_ACT_HORA_FINA ORDER BY ACT_HORA");
  EXPECT_EQ(s(qry()->ParamByName("P_TIP_LIQU")->AsString()), "N");
  // The day alone gives 990002 to 990004; the base condition then removes 990003.
  EXPECT_EQ(employees(), (QList<int>{990002, 990004}));
}

TEST_F(FilterFormTest, DateEditsFilterKeysAndCheckOnExit) {
  start();
  form->show();
  // Qt gives the keyboard focus only within the active window, and the checks on entering and
  // leaving an edit depend on it.
  QApplication::setActiveWindow(form.get());
  form->SpFiltroFecha->click();
  QLineEdit* e = form->EdtFecIfil;
  e->clear();
  e->setFocus();
  // Digits and slashes get through and the letters, the hyphen and the blank are dropped, which
  // leaves 1/23.
  for (QChar ch : QString("1a/2b-3 ")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(e, &press);
  }
  EXPECT_EQ(e->text(), "1/23");

  // Leaving an edit with a text that is no date takes the focus back.
  e->setText("99/99/2021");
  form->EdtFecFfil->setFocus();
  // Pending events are run first, so that whatever the focus change set off is finished before the
  // checks.
  qApp->processEvents();
  ASSERT_EQ(ui.errorWindows.size(), 1) << s(errors());
  EXPECT_TRUE(ui.errorWindows[0].contains("Formato de Fecha no Válido")) << s(errors());
  EXPECT_EQ(form->focusWidget(), e);
  // A date passes.
  e->setText("01/03/2021");
  form->EdtFecFfil->setFocus();
  qApp->processEvents();
  // The count stays at the one message from the bad date, so leaving with a good date added none.
  EXPECT_EQ(ui.errorWindows.size(), 1) << s(errors());
  EXPECT_EQ(form->focusWidget(), form->EdtFecFfil);
}

TEST_F(FilterFormTest, AuditDateFilterKeepsTheNavigatorOnA1200PixelForm) {
  start();
  form->resize(1200, 800);
  form->show();
  form->SpFiltroFecha->click();
  QApplication::processEvents();
  ASSERT_TRUE(form->PnlFecFilt->isVisible());
  const QList<QWidget*> bar{form->VNvgdrFrm, form->PnlFecFilt, form->cmbEmpresa};
  for (QWidget* w : bar) {
    // A widget's own position is relative to its parent, so it is mapped to the form to compare
    // widgets from different containers.
    const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
    // QRect::right() is the last column inside the rectangle, so on a form 1200 wide the highest
    // value that fits is 1199.
    EXPECT_LT(r.right(), 1200) << w->objectName().toStdString();
    EXPECT_GE(w->width(), w->minimumWidth()) << w->objectName().toStdString();
  }
  // Every navigator button whole inside the navigator.
  for (QWidget* b : form->VNvgdrFrm->findChildren<TNavButton*>())
    if (b->isVisible()) EXPECT_LE(b->geometry().right(), form->VNvgdrFrm->width()) << b->objectName().toStdString();
}

// Ctrl+A selects the date and what is typed over a selection replaces it;
// entering the edit selects its date, so typing a new one replaces it.
TEST_F(FilterFormTest, DateEditsTakeShortcutsAndTypingOverASelection) {
  start();
  form->show();
  QApplication::setActiveWindow(form.get());
  form->SpFiltroFecha->click();
  QLineEdit* e = form->EdtFecIfil;
  e->setFocus();
  // Entering the edit has already selected its date; without this the check on Ctrl+A would pass
  // even if the shortcut did nothing.
  e->deselect();
  ASSERT_EQ(e->text().size(), 10);
  // Ctrl+A arrives with a control character as its text, which is neither digit nor slash, so the
  // key filter has to let shortcuts through.
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  QCoreApplication::sendEvent(e, &selectAll);
  EXPECT_EQ(e->selectedText(), e->text());
  // The edit is full at ten characters, so the first key fits only because it replaces the
  // selection; the others follow it.
  for (QChar ch : QString("02/03/2021")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(e, &press);
  }
  EXPECT_EQ(e->text(), "02/03/2021");
  form->EdtFecFfil->setFocus();
  qApp->processEvents();
  EXPECT_EQ(form->EdtFecFfil->selectedText(), form->EdtFecFfil->text());
}

TEST_F(FilterFormTest, TablaTogglesTheDetailPanel) {
  start();
  form->show();
  // The starting state is read, not assumed; the test only requires that one trigger flips it and
  // a second restores it.
  const bool hidden = form->ScBFrm->isHidden();
  form->Tabla1->trigger();
  EXPECT_EQ(form->ScBFrm->isHidden(), !hidden);
  form->Tabla1->trigger();
  EXPECT_EQ(form->ScBFrm->isHidden(), hidden);
}
