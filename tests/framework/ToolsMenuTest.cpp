// The tools of the master form on the decent-salary form offscreen against
// the real server core: the menus built at the first show and after the
// first query, "&Parámetros" of a bare master form, the column sum, the
// calculator, the sibling libraries (loading, retrying, missing exports),
// the graph library driven through its real windows and the mail library
// sending to a real SMTP server.
#include "common/QStringPrinter.h"
#include "common/SmtpTestServer.h"
#include "common/SalaryFormFixture.h"

#include "controls/UVelmorDBgrid.h"
#include "data/UCliAncestro.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/ColumnSum.h"
#include "framework/SiblingLibrary.h"
#include "platform/LibraryLoader.h"
#include "platform/db/Fields.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ProfileFile.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace test;

namespace {

QString s(const QString& q) { return q; }

// Captions of a menu's visible items; separators read "-".
QStringList captions(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Compares the whole caption including its "&", also finds hidden items, and returns nullptr when
// nothing matches.
QAction* item(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// The entries that the report, graph and Word submenus start with; tests append the separator and
// the numbered entries to this list.
const QStringList kFixed{"&Insertar", "&Eliminar", "E&ditar"};

// Tests prepare the server's rows through srv, call start(), then act on form and read the outcome
// from ui. That object collects messages, error windows and started programs, and plays the
// handlers queued for modal windows, so a handler has to be queued before the action that opens
// its window.
class ToolsMenuTest : public SalaryFormTest {
 protected:
  // Puts the grid's focus on the column of field.
  void focusColumn(const QString& field) {
    // The form has to be shown and active and its events processed before the grid can hold the
    // application's focus, which the assertion below demands.
    form->show();
    QApplication::setActiveWindow(form.get());
    form->DBGFrm->setVisible(true);
    form->DBGFrm->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->DBGFrm);
    // Walks the columns by selecting them, so on return the wanted column stays the selected one.
    // SelectedField() may be null and is tested first.
    for (int i = 0; i < form->DBGFrm->ColumnCount(); ++i) {
      form->DBGFrm->setSelectedIndex(i);
      if (form->DBGFrm->SelectedField() && form->DBGFrm->SelectedField()->FieldName() == field) return;
    }
    ADD_FAILURE() << "no grid column " << field.toStdString();
  }
  // Runs a tools handler as a menu click does (errors to the error display).
  template <class F>
  void click(F f) {
    form->guarded(f);
  }
  // Opens the company's rows of one liquidation type through a statement
  // with an alias, a parameter and an ORDER BY, and sums DIF_SALA from the grid.
  void sumDifferenceOfType(const QString& type) {
    qry()->Close();
    // The type goes in as a quoted literal, not as a parameter, so that the statement holds a text
    // whose letter case the sum must preserve.
    qry()->setCommandText("select * from nm_dalvo a where a.cod_empr = :empresa and a.tip_liqu = '" + type +
                          "' order by a.cod_empl");
    qry()->ParamByName("empresa")->setAsInteger(1);
    qry()->Open();
    // A fatal failure here leaves just this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(qry()->IsEmpty());
    focusColumn("DIF_SALA");
    click([&] { form->SumatoriaColumna(); });
    ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("\n").toStdString();
  }
  // The user's rights on the server lose print, preview, graphs and export.
  void withoutPrintRight() {
    // The fifth letter is the print right. Both tests that use this call it before start().
    execSql(*srv, "UPDATE GN_PERMI SET LET_PERM = 'SSSSNSSSS' WHERE COD_USUA = 'ADMIN'");
  }
  // The empty case is handled apart because back() on an empty container is undefined.
  QString lastMessage() const { return ui.messages.empty() ? QString() : ui.messages.back().text; }
  // One value read back through the server's generic provider, on either engine.
  QVariant serverValue(const QString& sql) {
    TClientDataSet q;
    q.setProviderName("DtsPTemporal");
    // Borrows the form's connection, so start() must have run first.
    q.setRemoteServer(form->DCOMCnction);
    q.setCommandText(sql);
    try {
      q.Open();
    } catch (const std::exception& e) {
      ADD_FAILURE() << sql.toStdString() << ": " << e.what();
      return QVariant();
    }
    // An empty result and a failed query both come back as an invalid QVariant, but the failed one
    // has also been recorded as a test failure.
    return q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
  }
  // A fixture member so that the tests of both engines run the same steps; it is defined below
  // child and choose, which it needs.
  void graphRoundTrip();
};

}  // namespace

TEST_F(ToolsMenuTest, HerramientasAndExportItemsAtTheFirstShowNumberedEntriesAfterTheFirstQuery) {
  start();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("\n").toStdString();
  EXPECT_EQ(captions(form->Correo1),
            (QStringList{"&Correo", "-", "&Reportes", "&Graficas", "Combinacion con &Word", "-",
                         "&Sumatoria Columna", "Calculadora"}));
  for (QAction* a : {form->Correo2, form->Reportes1->menuAction(), form->Graficas1->menuAction(),
                     form->CombinacionconWord1->menuAction(), form->SumatoriaColumna1, form->Calculadora1,
                     form->ExportaraExcel1, form->ExportaraMSAccess1})
    EXPECT_FALSE(a->icon().isNull()) << s(a->text()).toStdString();
  EXPECT_TRUE(form->Reportes1->menuAction()->isEnabled());
  EXPECT_TRUE(form->Graficas1->menuAction()->isEnabled());
  // The calculator of "?" moved to "Herramientas", with its separator.
  EXPECT_EQ(captions(form->N1), (QStringList{"Ayuda", "-", "Acerca de VelmoR"}));
  EXPECT_EQ(captions(form->Exportar1), (QStringList{"Texto", "XML", "&Exportar a Excel", "Exportar a MS Acces&s"}));
  EXPECT_EQ(form->ExportaraExcel1->isEnabled(), form->SpExportaExcel->isEnabled());
  EXPECT_EQ(form->ExportaraMSAccess1->isEnabled(), form->spAccessExport->isEnabled());
  // A module form runs without "&Parámetros".
  EXPECT_EQ(form->MnuParametros, nullptr);
  for (QAction* a : form->MMnFrm->actions()) EXPECT_NE(a->text(), "&Parámetros");

  // Before the first query the submenus hold just the fixed entries; the numbered ones come with
  // DBQbe1Click.
  for (QMenu* m : {form->Reportes1, form->Graficas1, form->CombinacionconWord1}) EXPECT_EQ(captions(m), kFixed);
  form->DBQbe1Click();
  EXPECT_EQ(captions(form->Graficas1),
            kFixed + QStringList({"-", "&1 Diferencia por tipo de liquidación", "&2 Liquidaciones por tipo"}));
  // A second query does not build them again.
  execSql(*srv, "DELETE FROM GN_DGRAF WHERE RMT_DGRA = 2");
  form->DBQbe1Click();
  // Three fixed entries, the separator and two graphs make six. Graph 2 has just been deleted from
  // the table, so a rebuilt menu would have five and an appended one more than six.
  EXPECT_EQ(captions(form->Graficas1).size(), 6);
}

TEST_F(ToolsMenuTest, WithoutThePrintRightReportsAndGraphsAreOff) {
  withoutPrintRight();
  start();
  EXPECT_FALSE(form->SpdBttnGraph->isEnabled());
  EXPECT_FALSE(form->Reportes1->menuAction()->isEnabled());
  EXPECT_FALSE(form->Graficas1->menuAction()->isEnabled());
  // The Word merge and the mail do not depend on the print right.
  EXPECT_TRUE(form->CombinacionconWord1->menuAction()->isEnabled());
  EXPECT_TRUE(form->Correo2->isEnabled());
  EXPECT_FALSE(form->ExportaraExcel1->isEnabled());
  // The items follow their buttons from then on.
  form->SpdBttnGraph->setEnabled(true);
  // The Excel button alone is enabled here, so its menu item comes on while the MS Access item
  // below stays off.
  form->SpExportaExcel->setEnabled(true);
  EXPECT_TRUE(form->Graficas1->menuAction()->isEnabled());
  EXPECT_TRUE(form->Reportes1->menuAction()->isEnabled());
  EXPECT_TRUE(form->ExportaraExcel1->isEnabled());
  EXPECT_FALSE(form->ExportaraMSAccess1->isEnabled());
}

TEST_F(ToolsMenuTest, BareMasterFormGetsParametrosJustBeforeHelp) {
  {
    // The inner block ends this form's life, which lets the last check see that the component list
    // is gone with it.
    TfrmFormaMaestro bare;
    // Called by hand, since this test creates the form itself and does not go through start().
    bare.GnNormaFormCreate();
    const QList<QAction*> top = bare.MMnFrm->actions();
    const int help = int(top.indexOf(bare.N1->menuAction()));
    // Help must not be the first menu, or help - 1 would index before the list.
    ASSERT_GT(help, 0);
    EXPECT_EQ(top[help - 1], bare.MnuParametros->menuAction());
    EXPECT_EQ(bare.MnuParametros->title(), "&Parámetros");
    EXPECT_EQ(captions(bare.MnuParametros), (QStringList{"Quen&Flags", "Librerías Vinculadas"}));
    ASSERT_NE(TfrmFormaMaestro::ComponentList(), nullptr);
    for (const char* name : {"MnuParametros", "MnuIGnQuenf", "MnuParametrosDependInfo"})
      EXPECT_NE(TfrmFormaMaestro::ComponentList()->ItemByName(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(TfrmFormaMaestro::ComponentList(), nullptr);
}

// The statement keeps the text from FROM up to ORDER BY and puts SUM of the prefixed field in
// place of the select list: alias "a" and field "y" give SUM(A.Y). A dotted alias such as "ESQ.X"
// gives no prefix. Words inside quotes are not taken for keywords, so 'order by from' cuts nothing
// off.
TEST(ColumnSumStatement, PrefixCapitalsOutsideQuotesAndNoOrderBy) {
  struct Case {
    const char* sql;
    const char* alias;
    const char* field;
    const char* expected;
  };
  const Case cases[] = {
      {"select a.*, b.nom_empl from nm_dalvo a, bi_emple b where a.cod_empl = b.cod_inte and b.nom_empl like 'ana%' "
       "order by a.cod_empl",
       "a", "y",
       " SELECT SUM(A.Y)\r\nFROM NM_DALVO A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_INTE AND B.NOM_EMPL LIKE 'ana%' "},
      // Quoted texts keep their letters and hide what they hold.
      {"select * from t where x = 'order by from' and y = 'it''s' order by z", "", "f",
       " SELECT SUM(F)\r\nFROM T WHERE X = 'order by from' AND Y = 'it''s' "},
      {"  SELECT * FROM NM_DALVO WHERE COD_EMPR = :P  ", "", "dif_sala",
       " SELECT SUM(DIF_SALA)\r\nFROM NM_DALVO WHERE COD_EMPR = :P"},
      {"SELECT * FROM ESQ.NM_DALVO", "ESQ.X", "VAL_ACUM", " SELECT SUM(VAL_ACUM)\r\nFROM ESQ.NM_DALVO"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnSum::statement(c.sql, ColumnSum::prefix(c.alias), c.field), QString::fromUtf8(c.expected))
        << c.sql;
}

// In the VCL, TCurrencyField descends from TFloatField, so where that holds a test by inheritance
// would wrongly accept currency; the exact kind of field decides.
TEST(ColumnSumFields, OnlySmallIntIntegerAndFloat) {
  TSmallintField small;
  TIntegerField integer;
  TFloatField floating;
  TCurrencyField currency;
  TBCDField bcd;
  TLargeintField large;
  TStringField text;
  TDateTimeField date;
  for (TField* f : std::initializer_list<TField*>{&small, &integer, &floating})
    EXPECT_TRUE(ColumnSum::summable(*f)) << f->className().toStdString();
  for (TField* f : std::initializer_list<TField*>{&currency, &bcd, &large, &text, &date})
    EXPECT_FALSE(ColumnSum::summable(*f)) << f->className().toStdString();
  // The expected text is built with the same FormatFloat, so the check does not depend on the
  // separators in force.
  EXPECT_EQ(ColumnSum::resultText("Dif", 1234567.456), FormatFloat("#,###.##", 1234567.456).prepend("Dif : "));
}

TEST_F(ToolsMenuTest, ColumnSumShowsTheSumOfTheFocusedColumnOverTheQuery) {
  start();
  // Gives some rows a lower-case type. If the statement's capitals reached the quoted 'n', the sum
  // would run over type 'N' instead and the result would differ.
  execSql(*srv, "UPDATE NM_DALVO SET TIP_LIQU = 'n' WHERE COD_EMPR = 1 AND DIA_TRAB >= 345");
  ASSERT_NO_FATAL_FAILURE(sumDifferenceOfType("n"));
  // The sum covers the rows the grid shows: capitals but for the quoted
  // 'n', and the parameter keeps its value.
  const double expected =
      querySql(*srv, "SELECT SUM(DIF_SALA) FROM NM_DALVO WHERE COD_EMPR = 1 AND TIP_LIQU = 'n'").toDouble();
  // The text read back ends in a line break that ColumnSum::statement does not add itself, as its
  // own test shows.
  EXPECT_EQ(form->CdsTemporal->CommandText().toStdString(),
            " SELECT SUM(A.DIF_SALA)\r\nFROM NM_DALVO A WHERE A.COD_EMPR = :EMPRESA AND A.TIP_LIQU = 'n' \r\n");
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(lastMessage(), qry()->FieldByName("DIF_SALA")->DisplayLabel() + " : " + FormatFloat("#,###.##", expected));
  EXPECT_EQ(ui.messages.back().icon, platform::MsgIcon::Information);

  // A text column is refused; an all-null column shows nothing.
  focusColumn("NRO_CONT");
  click([&] { form->SumatoriaColumna(); });
  // Comparing the whole list also proves that exactly one error appeared; the count at the end of
  // the test relies on that.
  EXPECT_EQ(ui.errorWindows, QStringList{"Funcionalidad No Aplica Para Este Tipo de Dato!!!"});
  // Baseline for both silent cases below, the all-null column and the empty result.
  const size_t shown = ui.messages.size();
  // A data-aware edit counts as its field: an all-null column shows nothing.
  execSql(*srv, "UPDATE NM_DALVO SET CAS_CONT = NULL");
  // The parent widget owns the edit and deletes it, so there is no delete here.
  auto* edit = new TDBEdit(form->ScBFrmClient);
  edit->setDataSource(form->dtsFrm);
  edit->setDataField("CAS_CONT");
  form->ScBFrmLayout->addWidget(edit);
  // A widget inside a hidden area cannot take the focus, so the scroll area is shown before
  // setFocus.
  form->ScBFrm->setVisible(true);
  QApplication::setActiveWindow(form.get());
  QApplication::processEvents();
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  click([&] { form->SumatoriaColumna(); });
  // The rows were opened before the column was set to null on the server, so silence here means
  // that the sum was asked from the server and not added up from the loaded rows.
  EXPECT_EQ(ui.messages.size(), shown);
  // The 24 characters reach just past the first "\r". They show that the statement for the edit's
  // field did run, so the missing message is due to the null sum.
  EXPECT_EQ(form->CdsTemporal->CommandText().left(24), " SELECT SUM(A.CAS_CONT)\r");

  // An empty result shows nothing.
  openRows("AND 1 = 0");
  click([&] { form->SumatoriaColumna(); });
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_EQ(ui.errorWindows.size(), 1);
}

// The variable holds a whole command line: "/usr/bin/env CALC=1 true" splits into the program
// "/usr/bin/env" and the arguments "CALC=1" and "true". Both menu actions start it.
TEST_F(ToolsMenuTest, CalculatorIsTheConfiguredProgram) {
  start();
  qputenv("VELMOR_CALCULATOR", "/usr/bin/env CALC=1 true");
  form->zzz1->trigger();
  form->Calculadora1->trigger();
  ASSERT_EQ(ui.started.size(), 2u);
  EXPECT_EQ(ui.started[0].program, "/usr/bin/env");
  EXPECT_EQ(ui.started[1].args, (QStringList{"CALC=1", "true"}));
  // None set and none on PATH: the user is told.
  qputenv("VELMOR_CALCULATOR", "");
  // PATH belongs to the whole process, so it is saved here and put back right after the click,
  // before an assertion could end the test early.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  form->Calculadora1->trigger();
  qputenv("PATH", path);
  qunsetenv("VELMOR_CALCULATOR");
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_TRUE(ui.errorWindows[0].startsWith("No se encontró una calculadora")) << ui.errorWindows[0].toStdString();
}

TEST(SiblingLibraryTest, MissingLibraryRaisesEachTimeAndLoadsOnceItIsThere) {
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  const QString name = QStringLiteral("VMiTardia%1.dll").arg(QCoreApplication::applicationPid());
  const QString file = qEnvironmentVariable("VELMOR_BIN") + "/" + platform::LibraryLoader::fileNameFor(name);
  // A file left behind by an earlier run would make the first load succeed.
  QFile::remove(file);
  SiblingLibrary lib(name, "No se ha sido posible cargar la librería Tardía.");
  // Two rounds show that a failed load raises again and is not taken for a loaded library.
  for (int i = 0; i < 2; ++i) {
    try {
      lib.exportNamed("GetParams");
      ADD_FAILURE() << "loaded a missing library";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "No se ha sido posible cargar la librería Tardía.");
    }
  }
  // Any library with a GetParams export would do; the copy appears under the name that has failed
  // twice, and the same lib object must now find it.
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMOR_BIN") + "/libVMiParams.so", file));
  EXPECT_NE(lib.exportNamed("GetParams"), nullptr);
  // A missing export gives nullptr, while a missing library raises; the library stays loaded
  // either way.
  EXPECT_EQ(lib.exportNamed("NoExiste"), nullptr);
  EXPECT_TRUE(lib.isLoaded());
  QFile::remove(file);
}

// ---- the graph library through its windows

namespace {

// Looks among all descendants for a widget that matches both the object name and the class W, so a
// changed widget class fails just like a changed name.
template <class W>
W* child(QDialog& d, const char* name) {
  W* w = d.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Selects by the visible text and not by position, so reordered entries do not matter. The
// function returns void because ASSERT_GE needs that.
void choose(QDialog& d, const char* combo, const QString& text) {
  auto* c = child<QComboBox>(d, combo);
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << combo << " has no " << text.toStdString();
  c->setCurrentIndex(i);
}

}  // namespace

// Creates, opens, renames and deletes a graph through the real windows of
// the graph library, checking the table and the submenu after each step.
void ToolsMenuTest::graphRoundTrip() {
  // The opened rows are what the graph is later drawn from, and the query click then adds the
  // numbered entries to the submenu.
  openRows();
  form->DBQbe1Click();
  EXPECT_EQ(captions(form->Graficas1),
            kFixed + QStringList({"-", "&1 Diferencia por tipo de liquidación", "&2 Liquidaciones por tipo"}));

  // Create: the definition is stored under the next number and the menu shows it.
  ui.queueModal([](QDialog& d) {
    EXPECT_EQ(d.objectName(), "FrmGenerarGrafica");
    child<QLineEdit>(d, "EdtNombre")->setText("Salario digno por tipo");
    choose(d, "CmbTipo", "Barras");
    choose(d, "CmbCategoria", "TIP_LIQU");
    choose(d, "CmbFuncion", "Suma");
    choose(d, "CmbValor", "SAL_DIGN");
    child<QPushButton>(d, "BtnGuardar")->click();
    // Passes on what the click on "BtnGuardar" made of the window, so a refused save is not
    // reported as accepted.
    return d.result();
  });
  // The window opens inside this call, and the handler queued above fills it in before trigger()
  // returns.
  item(form->Graficas1, "&Insertar")->trigger();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("\n").toStdString();
  ASSERT_TRUE(ui.texts().isEmpty()) << ui.texts().join("\n").toStdString();
  // Numbers 1 and 2 are taken by the existing graphs, so the new one is stored as 3 and appears in
  // the menu as "&3".
  EXPECT_EQ(serverValue("SELECT NOM_DGRA FROM GN_DGRAF WHERE FOR_DGRA = 'VNmDalvo' AND RMT_DGRA = 3").toString(),
            "Salario digno por tipo");
  // The column may come back padded with blanks, so they are trimmed before the comparison.
  EXPECT_EQ(serverValue("SELECT ACT_USUA FROM GN_DGRAF WHERE RMT_DGRA = 3").toString().trimmed(), "ADMIN");
  QAction* opened = item(form->Graficas1, "&3 Salario digno por tipo");
  ASSERT_NE(opened, nullptr) << captions(form->Graficas1).join("|").toStdString();

  // Open: one bar per liquidation type, each the sum over the open rows.
  QStringList shownRows;
  // Captures by reference, which works because the handler runs during opened->trigger(), while
  // shownRows still exists.
  ui.queueModal([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "VelmoR - Salario digno por tipo");
    auto* table = child<QTableWidget>(d, "TblValores");
    for (int r = 0; r < table->rowCount(); ++r)
      shownRows << table->item(r, 0)->text() + "=" + table->item(r, 1)->text();
    return int(platform::mrOk);
  });
  opened->trigger();
  QStringList expected;
  for (const char* type : {"N", "R"}) {
    const QVariant sum = serverValue(QString("SELECT SUM(SAL_DIGN) FROM NM_DALVO WHERE COD_EMPR = 1 AND "
                                               "TIP_LIQU = '%1'").arg(type));
    // SUM over no rows is null, so a type without rows is expected to have no bar rather than one
    // of 0.
    if (!sum.isNull()) expected << QString(type) + "=" + FormatFloat("#,##0.00", sum.toDouble());
  }
  // Both lists are sorted since the order of the bars is not under test.
  shownRows.sort();
  expected.sort();
  EXPECT_EQ(shownRows, expected);

  // Edit: a new name reaches the table and the menu.
  ui.queueModal([](QDialog& d) {
    auto* list = child<QListWidget>(d, "LstGraficas");
    // Row 2 is the third entry, the graph created above.
    list->setCurrentRow(2);
    child<QLineEdit>(d, "EdtNombre")->setText("Salario por tipo");
    child<QPushButton>(d, "BtnGuardar")->click();
    return int(platform::mrOk);
  });
  item(form->Graficas1, "E&ditar")->trigger();
  EXPECT_NE(item(form->Graficas1, "&3 Salario por tipo"), nullptr) << captions(form->Graficas1).join("|").toStdString();
  // The edit also marks the row's state as "M".
  EXPECT_EQ(serverValue("SELECT ACT_ESTA FROM GN_DGRAF WHERE RMT_DGRA = 3").toString(), "M");

  // Delete after the question; a "no" keeps everything.
  for (int answer : {int(platform::mrNo), int(platform::mrYes)}) {
    // Rows 0 and 2 are graphs 1 and 3. The same choice is made in both rounds, so the second one
    // depends on the "no" of the first having deleted nothing: otherwise there would be no row 2.
    ui.queueModal([](QDialog& d) {
      auto* list = child<QListWidget>(d, "LstGraficas");
      list->item(0)->setSelected(true);
      list->item(2)->setSelected(true);
      child<QPushButton>(d, "BtnAceptar")->click();
      return d.result() == QDialog::Accepted ? int(platform::mrOk) : int(platform::mrCancel);
    });
    // Answers the confirming question, which is queued apart from the window handlers.
    ui.queueAnswer(answer);
    item(form->Graficas1, "&Eliminar")->trigger();
  }
  EXPECT_EQ(ui.messages.back().text, "Esta Seguro Desea Eliminar las Gráficas Seleccionadas?");
  EXPECT_EQ(serverValue("SELECT COUNT(RMT_DGRA) FROM GN_DGRAF").toInt(), 1);
  // Graph 2 keeps its "&2" although it is now the first one left, so the caption carries the
  // stored number and not the position.
  EXPECT_EQ(captions(form->Graficas1), kFixed + QStringList({"-", "&2 Liquidaciones por tipo"}));
  // A queued handler or answer left over would mean that an expected window or question never
  // came.
  EXPECT_TRUE(ui.allUsed());
}

TEST_F(ToolsMenuTest, GraphsAreCreatedOpenedOnTheRowsEditedAndDeleted) {
  start();
  graphRoundTrip();
}

// The same tools over a PostgreSQL server: the program's graph rows
// (FOR_DGRA is a padded CHAR there), the stamps its triggers write, and the
// column sum's statement with its line break and copied parameter.
class ToolsOnPostgresTest : public ToolsMenuTest {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, and GoogleTest then does not run the test body.
    if (!ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG is not set";
    ToolsMenuTest::SetUp();
    // Replaces the server after the base set-up has finished, and before the test body calls
    // start().
    srv = std::make_unique<ServerFixture>(ServerFixture::postgres(40));
    auto core = srv->core();
    // Logins made from here on reach the PostgreSQL core. The lambda holds its own copy of core,
    // so it does not refer to a local of SetUp after that has returned.
    remote::setConnector([core](const QString&, const QString&) -> remote::AppServerPtr {
      return std::make_shared<LocalAppServer>(core);
    });
  }
};

TEST_F(ToolsOnPostgresTest, GraphsAreCreatedOpenedOnTheRowsEditedAndDeleted) {
  start();
  graphRoundTrip();
}

TEST_F(ToolsOnPostgresTest, ColumnSumOverTheQueryWithItsParameter) {
  start();
  // Reaches the same tool as the other engine's test; here the point is that the capitalised
  // statement and its copied :EMPRESA parameter are accepted by PostgreSQL.
  ASSERT_NO_FATAL_FAILURE(sumDifferenceOfType("N"));
  const double expected =
      serverValue("SELECT SUM(DIF_SALA) FROM NM_DALVO WHERE COD_EMPR = 1 AND TIP_LIQU = 'N'").toDouble();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(lastMessage(), qry()->FieldByName("DIF_SALA")->DisplayLabel() + " : " + FormatFloat("#,###.##", expected));
}

TEST_F(ToolsMenuTest, AStartUpThatStopsBeforeTheMenusLeavesTheGraphButtonAndTheQueryWorking) {
  // Without a company row for the user, start-up stops before the menus are built, so Graficas1
  // stays null.
  execSql(*srv, "DELETE FROM GN_UEMPR WHERE COD_USUA = 'ADMIN'");
  start();
  ASSERT_FALSE(ui.texts().isEmpty());  // the user is told about the companies
  EXPECT_EQ(form->Graficas1, nullptr);
  ui.queueModal([](QDialog& d) {
    EXPECT_EQ(d.objectName(), "FrmGenerarGrafica");
    return int(platform::mrCancel);
  });
  // The graph button and the query must both cope with the null submenu: there is none to refresh
  // after the window closes, and none to fill after the query.
  click([&] { form->SpdBttnGraphClick(); });
  click([&] { form->DBQbe1Click(); });
  // Proves that the graph window really opened, since its handler was used up.
  EXPECT_TRUE(ui.allUsed());
}

TEST_F(ToolsMenuTest, TheServerRefusesGraphsWithoutThePrintRight) {
  withoutPrintRight();
  start();
  openRows();
  ui.queueModal([](QDialog& d) {
    child<QLineEdit>(d, "EdtNombre")->setText("Sin permiso");
    child<QPushButton>(d, "BtnGuardar")->click();
    EXPECT_FALSE(d.result() == QDialog::Accepted);  // the window stays open
    // The save was refused and the window is still open, so the handler has to end it with a
    // cancel.
    return int(platform::mrCancel);
  });
  // Calls the handler directly because the button itself is disabled without the print right; the
  // refusal checked here therefore comes from the server.
  form->SpdBttnGraphClick();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "El usuario no tiene permiso para modificar reportes y definiciones.");
  // The two graphs that were there at the start are still the only ones.
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM GN_DGRAF").toInt(), 2);
}

// ---- the mail library through its window, to a real SMTP server

namespace {

class ToolsMailTest : public ToolsMenuTest {
 protected:
  void TearDown() override {
    // Environment variables outlive the fixture, so the certificate setting is removed lest it
    // reach the next test.
    qunsetenv("VELMOR_MAIL_CA_FILE");
    ToolsMenuTest::TearDown();
  }
  // Writes the settings for a plain connection that is raised to TLS, with USEASSL off and USETLS
  // on, to match the StartTls mode of the test server. Both tests call it before start().
  void mailServerAt(quint16 port) {
    platform::ProfileFile ini("C:\\VELMOR\\Version\\Textos.ini");
    ini.writeString("CORREO", "SERVIDOR", "localhost");
    ini.writeInteger("CORREO", "PORT", port);
    ini.writeString("CORREO", "USEASSL", "N");
    ini.writeString("CORREO", "USETLS", "S");
    ini.writeString("CORREO", "USEAEXCHANGE", "N");
  }
  // Fills the compose window and presses "Enviar"; returns whether it closed.
  void queueCompose(const QString& to, bool* closed) {
    // The handler runs after this function has returned, so the address is copied. The closed
    // pointer refers to the caller's variable, which must live until the window has been handled.
    ui.queueModal([to, closed](QDialog& d) {
      EXPECT_EQ(d.objectName(), "FrmCorreo");
      // The sender is already filled in from the user's own mailbox when the window opens.
      EXPECT_EQ(child<QLineEdit>(d, "EdtDe")->text(), "Administrador Velmor <admin@velmor.test>");
      child<QLineEdit>(d, "EdtPara")->setText(to);
      child<QLineEdit>(d, "EdtAsunto")->setText("Diferencias del año");
      child<QPlainTextEdit>(d, "MemTexto")->setPlainText("Adjunto la consulta.\nSaludos");
      child<QPushButton>(d, "BtnEnviar")->click();
      *closed = d.result() == QDialog::Accepted;
      return d.result();
    });
  }
};

}  // namespace

TEST_F(ToolsMailTest, TheSelectionGoesFromTheUsersMailboxWithItsRowsAttached) {
  SmtpTestServer server(SmtpTestServer::StartTls, "admin@velmor.test", appserver::demoPassword(), true);
  ASSERT_TRUE(server.ok());
  // Names the test server's certificate file as a trusted one, so that the TLS handshake can
  // succeed against it.
  qputenv("VELMOR_MAIL_CA_FILE", server.certFile().toLocal8Bit());
  mailServerAt(server.port());
  start();
  // The same condition is used below to count the rows expected in the attachment.
  openRows("AND DIA_TRAB >= 300");
  bool closed = false;
  queueCompose("digita@velmor.test; consulta@velmor.test", &closed);
  form->Correo2->trigger();
  EXPECT_TRUE(closed);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "El correo fue enviado.");

  const QList<QJsonObject> got = server.received(1);
  ASSERT_EQ(got.size(), 1);
  const QJsonObject m = got[0];
  EXPECT_EQ(m["mail_from"].toString(), "admin@velmor.test");
  // The single address line is split at ";" and the blank after it is dropped, giving two
  // recipients.
  EXPECT_EQ(m["rcpt_tos"].toArray(), (QJsonArray{"digita@velmor.test", "consulta@velmor.test"}));
  EXPECT_EQ(m["subject"].toString(), "Diferencias del año");
  // The line break typed as "\n" arrives as "\r\n", the form that mail uses. Only the start is
  // compared, so text after it is allowed.
  EXPECT_TRUE(m["body"].toString().startsWith("Adjunto la consulta.\r\nSaludos"));
  const QJsonArray att = m["attachments"].toArray();
  ASSERT_EQ(att.size(), 1);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), "VNmDalvo.csv");
  // Decodes the attachment and cuts it at its line breaks. Two rows would give four pieces: the
  // header, the rows and the empty text after the last break.
  const QStringList lines =
      QString::fromUtf8(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1())).split("\r\n");
  ASSERT_GE(lines.size(), 2);
  // The file starts with the UTF-8 byte order mark, directly followed by the column names
  // separated by ";".
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("\xEF\xBB\xBF") + "ACT_USUA;ACT_HORA;ACT_ESTA;")) << lines[0].toStdString();
  // Header, one line per row of the statement, and the empty rest after the last line break.
  EXPECT_EQ(lines.size() - 2, querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1 AND DIA_TRAB >= 300").toInt());
  // Goes through all messages, not just the last, to make sure that none shows the mailbox
  // password.
  for (const auto& shown : ui.messages) EXPECT_FALSE(shown.text.contains(appserver::demoPassword()));
}

TEST_F(ToolsMailTest, AServerThatCannotBeReachedKeepsTheWindowOpen) {
  mailServerAt(1);  // nothing listens there
  start();
  openRows();
  // Starts as true, the opposite of the expected outcome, so a compose window that never opened
  // fails the check below.
  bool closed = true;
  queueCompose("digita@velmor.test", &closed);
  form->SpdBttnCorreoClick();
  EXPECT_FALSE(closed);
  ASSERT_EQ(ui.messages.size(), 1u);
  // Compares just up to the "\r"; what follows on the next line is left open.
  EXPECT_TRUE(ui.messages[0].text.startsWith("Imposible conectar con el servidor \"localhost\"\r"))
      << ui.messages[0].text.toStdString();
}

// ---- the report manager

namespace {

// A stored report printing each row's contract number.
const char kListing[] =
    "<report format=\"velmor-report\" version=\"1\" name=\"Contratos\">"
    "<datasets><dataset name=\"QryDatos\"/></datasets>"
    "<page name=\"Page1\"><band kind=\"masterData\" name=\"MasterData1\" height=\"20\" dataset=\"QryDatos\">"
    "<text name=\"Memo1\" left=\"0\" top=\"0\" width=\"200\" height=\"18\" dataset=\"QryDatos\" field=\"NRO_CONT\"/>"
    "</band></page></report>";

}  // namespace

TEST_F(ToolsMenuTest, ReportManagerListsTheProgramsReportsAndRunsOneOverTheRows) {
  // Stores report number 4 for this program, with the listing as bytes in REP_PLAN so that it can
  // be run from the table.
  execSql(*srv,
          "INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
          "VALUES ('ADMIN', '2024-01-15 08:00:00', 'A', ?, ?, ?, 'Reportes/r.xml', ?)",
          {"VNmDalvo", 4, "Contratos", QByteArray(kListing)});
  // Belongs to another program and must not appear in the list.
  execSql(*srv,
          "INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
          "VALUES ('ADMIN', '2024-01-15 08:00:00', 'A', 'VOtroPro', 1, 'De otro programa', 'x', NULL)");
  start();
  openRows();
  QStringList listed;
  QString preview;
  // Handles the manager's window: it notes the listed reports, selects the first row and runs it.
  // The click on "BtnEjecutar" opens the preview while this handler is still active.
  ui.queueModal([&](QDialog& d) {
    EXPECT_EQ(d.objectName(), "FrmManRepo");
    auto* table = child<QTableWidget>(d, "TblReportes");
    for (int r = 0; r < table->rowCount(); ++r) listed << table->item(r, 0)->text() + " " + table->item(r, 1)->text();
    table->selectRow(0);
    child<QPushButton>(d, "BtnEjecutar")->click();
    return int(platform::mrOk);
  });
  // Queued second because the preview opens from inside the first handler; both have to be waiting
  // before the trigger below.
  ui.queueModal([&](QDialog& d) {
    preview = d.objectName();
    return int(platform::mrOk);
  });
  form->GenerarReportes1->trigger();
  // One entry alone shows that the list was limited to this program's reports, and that it pairs
  // the stored number with the name.
  EXPECT_EQ(listed, QStringList{"4 Contratos"});
  EXPECT_EQ(preview, "PreviewWindow");
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("\n").toStdString();
  EXPECT_TRUE(ui.messages.empty()) << ui.texts().join("\n").toStdString();
}
