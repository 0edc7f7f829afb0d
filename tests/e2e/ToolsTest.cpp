// The tools of the form on the real display: what "Herramientas", "E&xportar"
// and the graph submenu hold before and after the first query, a column sum,
// a chart of the rows on screen (one made by hand and one stored), the
// report manager, the calculator, and the sibling libraries' messages when
// they are not installed, again at every use.
#include "common/SmtpTestServer.h"
#include "e2e/FormSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

namespace e2e {
namespace {

// Drives the form's tool menus and the windows behind them, and checks the results against the
// database, the mail server or the file system. Unlike a fixture that logs in for its tests, this
// one leaves the login to them, because stored rows, rights, settings, an environment variable or
// another host program must be in place before the host starts. Tests that seed rows therefore
// call startServer, then seed or storeReport, and then startLoggedIn. Many of them next run a
// query, which fills the submenus with the stored entries and sets the rows that sums, charts,
// reports and mail work on.
class Tools : public FormTest {
 protected:
  // The suite root the host of this test runs with.
  QString homeDir() const { return QFileInfo(app->dbFile()).absolutePath(); }
  // Opens a menu of the bar (and the submenus of path) and reads the items
  // of the last menu that opened; Esc closes them all again.
  QStringList menuItems(const QStringList& path) {
    // The captions come back raw, with their "&" marks, while the path is compared without them:
    // the path says "Reportes" and the result may hold "&Reportes".
    QStringList items;
    for (const auto& a : menuActions(path)) items << a.toObject().value("text").toString();
    return items;
  }
  // The items of that last menu as the probe shows them (text, enabled, ...).
  QJsonArray menuActions(const QStringList& path) {
    // Stays empty when the bar, or a menu on the way, does not appear, so the caller sees a failed
    // comparison and not a partial list.
    QJsonArray items;
    const auto bar = app->waitFor(form(), "MMnFrm", 5000);
    if (!bar) return items;
    for (const auto& a : bar->value("actions").toArray())
      if (plain(a.toObject().value("text").toString()) == path.first()) app->clickAt(rectOf(a.toObject()).center());
    // Holds the ids of the menus already handled. A parent stays open beside its submenu, and
    // without this list the parent would be taken for the menu that has just opened.
    QStringList seen;
    for (int level = 1; level <= path.size(); ++level) {
      QJsonObject menu;
      waitUntil([&] {
        for (const auto& v : app->windows())
          if (v.toObject().value("class").toString() == "QMenu" && !seen.contains(v.toObject().value("id").toString()))
            menu = v.toObject();
        return !menu.isEmpty();
      }, 5000);
      // Leaving the loop here, instead of returning, still lets the Escapes below close whatever
      // did open.
      if (menu.isEmpty()) break;
      seen << menu.value("id").toString();
      QJsonArray actions;
      for (const auto& w : app->widgets(menu))
        if (w.toObject().contains("actions")) actions = w.toObject().value("actions").toArray();
      if (level == path.size()) {
        items = actions;
        break;
      }
      // The level counts from 1, so path[level] is the next caption. For {"Herramientas",
      // "Graficas"}, level 1 finds the menu of "Herramientas" and clicks path[1], "Graficas";
      // level 2 equals the path's size, and the actions of that submenu are the result.
      for (const auto& a : actions)
        if (plain(a.toObject().value("text").toString()) == path[level]) app->clickAt(rectOf(a.toObject()).center());
    }
    app->screenshot("menu");
    // One Escape is sent per caption of the path, as an Escape closes one menu level.
    for (int i = 0; i < path.size(); ++i) app->key("Escape");
    // The next call starts with an empty list of seen menus, so a popup still on screen would be
    // mistaken for the one it opens.
    waitUntil([&] {
      for (const auto& v : app->windows())
        if (v.toObject().value("class").toString() == "QMenu") return false;
      return true;
    }, 3000);
    return items;
  }

  // Clicks the grid cell of the first row in the column titled title.
  void clickGridColumn(const QString& title) {
    // The column is looked up by its header, so its position in the grid does not matter. The
    // click goes to row 0, so the query must have returned at least one row.
    const Widget grid = widget("DBGFrm");
    const QJsonArray headers = grid.value("headers").toArray();
    int col = -1;
    for (int c = 0; c < headers.size(); ++c)
      if (headers[c].toObject().value("text").toString() == title) col = c;
    ASSERT_GE(col, 0) << "no column " << title.toStdString();
    app->clickCell(grid, 0, col);
    // The click has no visible result to poll for, so a short pause gives the host time to make
    // the column the focused one before a menu command uses it.
    QThread::msleep(200);
  }

  // The shown amount without its separators ("1.234,5" and "1,234.5" read "12345").
  static QString digits(const QString& s) {
    QString out;
    for (QChar c : s)
      if (c.isDigit()) out += c;
    return out;
  }
  // QString::number writes a point and no grouping whatever the locale: 1234.5 becomes "1234.50"
  // and then "123450", the same digits as an amount shown with two decimals.
  static QString twoDecimals(double v) { return digits(QString::number(v, 'f', 2)); }

  // Whether the item caption of the menu at path is enabled; false when absent.
  bool enabledItem(const QStringList& path, const QString& caption) {
    // The caption must match exactly, with its "&", unlike the captions of the path.
    for (const auto& a : menuActions(path))
      if (a.toObject().value("text").toString() == caption) return a.toObject().value("enabled").toBool();
    return false;
  }

  // Runs a statement on the test's database file before the host starts.
  void seed(const QString& sql, const QVariantList& binds = {}) {
    {
      // The connection and the query live in this inner block so that both are gone when
      // removeDatabase runs; Qt warns about a connection still in use otherwise.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tools-seed");
      db.setDatabaseName(app->dbFile());
      // Lets SQLite wait up to five seconds for a lock held by another connection to the same file
      // instead of failing at once.
      db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
      // The values fill the "?" marks by position, so their order must be that of the statement.
      for (const QVariant& b : binds) q.addBindValue(b);
      ASSERT_TRUE(q.exec()) << sql.toStdString();
      db.close();
    }
    QSqlDatabase::removeDatabase("tools-seed");
  }
  // A stored report of the program listing one field of its rows.
  void storeReport(int number, const QString& name, const QString& field) {
    // The three marks take the number, the name and the plan as UTF-8 bytes. The field goes into
    // the plan's markup as it is, so it must be a plain column name such as NRO_CONT. The number
    // is what the menu shows before the name.
    seed("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
         "VALUES ('ADMIN', '2024-01-15 08:00:00', 'A', 'VNmDalvo', ?, ?, 'Reportes/listado.xml', ?)",
         {number, name,
          QStringLiteral("<report format=\"velmor-report\" version=\"1\" name=\"Listado\">"
                         "<datasets><dataset name=\"QryDatos\"/></datasets>"
                         "<page name=\"Page1\"><band kind=\"masterData\" name=\"MasterData1\" height=\"20\" "
                         "dataset=\"QryDatos\"><text name=\"Memo1\" left=\"0\" top=\"0\" width=\"300\" "
                         "height=\"18\" dataset=\"QryDatos\" field=\"%1\"/></band></page></report>")
              .arg(field)
              .toUtf8()});
  }

  void expectMessageEachTime(const std::function<void()>& use, const QString& message) {
    // The second round catches a message that is given for the first failure and then left out.
    // The box is answered in each round, so the next use starts from the form again.
    for (int i = 0; i < 2; ++i) {
      use();
      expectBox(message);
      app->screenshot("missing");
      ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
    }
  }
};

}  // namespace

TEST_F(Tools, MenusHoldTheirItemsAndTheGraphsComeWithTheFirstQuery) {
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  EXPECT_EQ(menuItems({"Herramientas"}), (QStringList{"&Correo", "&Reportes", "&Graficas", "Combinacion con &Word",
                                                      "&Sumatoria Columna", "Calculadora"}));
  EXPECT_EQ(menuItems({"?"}), (QStringList{"Ayuda", "Acerca de VelmoR"}));
  EXPECT_EQ(menuItems({"Exportar"}), (QStringList{"Texto", "XML", "&Exportar a Excel", "Exportar a MS Acces&s"}));
  // The three submenus share these items, and before the first query they hold nothing else.
  const QStringList fixed{"&Insertar", "&Eliminar", "E&ditar"};
  EXPECT_EQ(menuItems({"Herramientas", "Graficas"}), fixed);
  EXPECT_EQ(menuItems({"Herramientas", "Reportes"}), fixed);
  EXPECT_EQ(menuItems({"Herramientas", "Combinacion con Word"}), fixed);
  // The module's form runs without "&Parámetros".
  for (const auto& a : widget("MMnFrm").value("actions").toArray())
    EXPECT_NE(plain(a.toObject().value("text").toString()), "Parámetros");

  // The condition "1 = 1" counts all rows of the company, which equals the query's result as long
  // as no row has a negative or missing number of days.
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 0"}}, dbCount("1 = 1")));
  // Nothing is seeded in this test, so these two graphs come with the test's database. Stored
  // entries follow the fixed ones.
  EXPECT_EQ(menuItems({"Herramientas", "Graficas"}),
            fixed + QStringList({"&1 Diferencia por tipo de liquidación", "&2 Liquidaciones por tipo"}));
}

TEST_F(Tools, StoredEntriesComeWithTheFirstQueryAndEveryItemOpensItsWindow) {
  // The server is started by itself so that the rows can be written into the database file before
  // the host logs in.
  ASSERT_FALSE(app->startServer().isEmpty());
  // The folder is not created anywhere in this test, which is what makes the merge report a
  // missing template later on.
  const QString missingPlan = homeDir() + "/no-existe/plantilla.docx";
  ASSERT_NO_FATAL_FAILURE(storeReport(4, "Listado guardado", "NRO_CONT"));
  ASSERT_NO_FATAL_FAILURE(
      seed("INSERT INTO GN_CWORD (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA, "
           "CAM_GENE) VALUES ('ADMIN', '2024-01-15 08:00:00', 'A', 'VNmDalvo', 2, 'Cartas guardadas', ?, ?, "
           "'COD_EMPL')",
           {missingPlan, homeDir() + "/no-existe/datos.txt"}));
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const QStringList tools{"&Correo", "&Reportes", "&Graficas", "Combinacion con &Word", "&Sumatoria Columna",
                          "Calculadora"};
  const QStringList fixed{"&Insertar", "&Eliminar", "E&ditar"};
  // The rows are already stored at this point, so the short menus show that the login alone does
  // not load them.
  for (const char* sub : {"Reportes", "Graficas", "Combinacion con Word"})
    EXPECT_EQ(menuItems({"Herramientas", sub}), fixed) << sub;

  // The first query fills them; each submenu is still there once, in its place.
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, dbCount("DIA_TRAB >= 345")));
  // Comparing the whole list also catches a submenu that was added a second time or moved when the
  // query filled it.
  EXPECT_EQ(menuItems({"Herramientas"}), tools);
  // The number is the stored one and not a position: this is the only report, and it still shows
  // as 4.
  EXPECT_EQ(menuItems({"Herramientas", "Reportes"}), fixed + QStringList{"&4 Listado guardado"});
  EXPECT_EQ(menuItems({"Herramientas", "Combinacion con Word"}), fixed + QStringList{"&2 Cartas guardadas"});
  EXPECT_EQ(menuItems({"Herramientas", "Graficas"}),
            fixed + QStringList({"&1 Diferencia por tipo de liquidación", "&2 Liquidaciones por tipo"}));

  // Each "Insertar" opens its creation window.
  const struct {
    const char* submenu;
    const char* window;
    const char* close;
  } inserts[] = {{"Reportes", "FrmUDRepor", "BitBtn2"},
                 {"Combinacion con Word", "FrmCrearWord", "BitBtn2"},
                 {"Graficas", "FrmGenerarGrafica", "BtnSalir"}};
  // Each window is closed with its own button and awaited as gone before the next "Insertar" is
  // chosen.
  for (const auto& c : inserts) {
    ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", c.submenu, "Insertar"})) << c.submenu;
    const QJsonObject w = expectWindow(c.window);
    ASSERT_FALSE(w.isEmpty()) << c.submenu;
    app->screenshot(QString("insert-") + c.window);
    ASSERT_TRUE(app->click(w, c.close));
    ASSERT_TRUE(app->waitWindowGone(c.window));
  }

  // The stored entries run: the report in the preview, the merge says its
  // document is missing.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Reportes", "4 Listado guardado"}));
  ASSERT_FALSE(expectWindow("PreviewWindow", 20000).isEmpty());
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("PreviewWindow"));
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Combinacion con Word", "2 Cartas guardadas"}));
  // The box is read directly instead of through expectBox, as only part of its text is compared.
  const QString said = boxText(expectWindow("QMessageBox"));
  EXPECT_TRUE(said.contains("Archivo de Plantilla de Word " + missingPlan + " no Encontrato.")) << said.toStdString();
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));

  // "Editar" of the graphs renames a stored graph, in the table and the menu.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "Editar"}));
  const QJsonObject edit = expectWindow("FrmEditarGrafica");
  ASSERT_FALSE(edit.isEmpty());
  const auto list = app->waitFor(edit, "LstGraficas");
  ASSERT_TRUE(list);
  // The list shows number and name as the menu does, but without the "&".
  const auto row = rowWith(*list, 0, "2 Liquidaciones por tipo");
  ASSERT_TRUE(row);
  app->clickCell(*list, *row, 0);
  // Choosing the row fills the edit. Typing before that has happened could see the new name
  // overwritten by the old one.
  ASSERT_TRUE(waitUntil([&] { return app->find(edit, "EdtNombre")->value("text") == "Liquidaciones por tipo"; }));
  ASSERT_TRUE(app->click(edit, "EdtNombre"));
  app->key("End shift+Home");
  app->type("Filas por tipo");
  ASSERT_TRUE(app->click(edit, "BtnGuardar"));
  EXPECT_TRUE(waitUntil([&] {
    return app->dbValue("SELECT NOM_DGRA FROM GN_DGRAF WHERE RMT_DGRA = 2").toString() == "Filas por tipo";
  }));
  app->screenshot("graph-edited");
  ASSERT_TRUE(app->click(edit, "BtnSalir"));
  ASSERT_TRUE(app->waitWindowGone("FrmEditarGrafica"));
  // No query has run since the change, so the new caption shows that the editing itself refreshed
  // the submenu.
  EXPECT_EQ(menuItems({"Herramientas", "Graficas"}),
            fixed + QStringList({"&1 Diferencia por tipo de liquidación", "&2 Filas por tipo"}));
}

TEST_F(Tools, WithoutThePrintRightReportsGraphsAndExportsAreOff) {
  ASSERT_FALSE(app->startServer().isEmpty());
  // Nine letters with the N in fifth place. It is written before the login so that the session
  // starts with it, and the checks below show what goes off and what stays on.
  ASSERT_NO_FATAL_FAILURE(seed("UPDATE GN_PERMI SET LET_PERM = 'SSSSNSSSS' WHERE COD_USUA = 'ADMIN'"));
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  // The default of true makes the check fail if the button does not report its state at all.
  EXPECT_FALSE(widget("SpdBttnGraph").value("enabled").toBool(true));
  for (int pass = 0; pass < 2; ++pass) {  // before and after the first query
    EXPECT_FALSE(enabledItem({"Herramientas"}, "&Reportes"));
    EXPECT_FALSE(enabledItem({"Herramientas"}, "&Graficas"));
    // These three must stay enabled, which shows that the right does not switch off the whole
    // menu.
    EXPECT_TRUE(enabledItem({"Herramientas"}, "Combinacion con &Word"));
    EXPECT_TRUE(enabledItem({"Herramientas"}, "&Correo"));
    EXPECT_TRUE(enabledItem({"Herramientas"}, "&Sumatoria Columna"));
    EXPECT_FALSE(enabledItem({"Exportar"}, "&Exportar a Excel"));
    EXPECT_FALSE(enabledItem({"Exportar"}, "Exportar a MS Acces&s"));
    // Runs at the end of the first pass only, so the second pass checks that filling the submenus
    // does not enable them again.
    if (pass == 0) ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, dbCount("DIA_TRAB >= 345")));
  }
  // A disabled submenu does not open.
  EXPECT_FALSE(app->chooseMenu(form(), {"Herramientas", "Graficas", "Insertar"}));
  // The refused choice can leave the menu open; it is closed before looking for a window that must
  // not have appeared.
  app->key("Escape");
  app->key("Escape");
  EXPECT_FALSE(app->findWindow("FrmGenerarGrafica"));
}

TEST_F(Tools, ColumnSumOfTheFocusedColumnOverTheQuery) {
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const int rows = dbCount("DIA_TRAB >= 345");
  // Without rows there would be no cell to click and the sum would be NULL, read as 0.
  ASSERT_GT(rows, 0);
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, rows));
  ASSERT_NO_FATAL_FAILURE(clickGridColumn("Diferencia"));
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Sumatoria Columna"}));
  const QJsonObject box = expectWindow("QMessageBox");
  const QString text = boxText(box);
  app->screenshot("sum");
  // Uses the same condition as the query on screen, so the two sums cover the same rows.
  const double sum = app->dbValue("SELECT SUM(DIF_SALA) FROM NM_DALVO WHERE COD_EMPR = 1 AND DIA_TRAB >= 345").toDouble();
  ASSERT_TRUE(text.startsWith("Diferencia : ")) << text.toStdString();
  // "#,###.##" drops the trailing zeros of the decimals.
  const QString all = twoDecimals(sum), shown = digits(text.mid(13));
  EXPECT_TRUE(all.startsWith(shown) && all.mid(shown.size()).count('0') == all.size() - shown.size())
      << text.toStdString() << " for " << sum;
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));

  // A text column is refused.
  ASSERT_NO_FATAL_FAILURE(clickGridColumn("Tipo Liquidación"));
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Sumatoria Columna"}));
  expectBox("Funcionalidad No Aplica Para Este Tipo de Dato!!!");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
}

TEST_F(Tools, ChartsOfTheRowsOnScreenMadeByHandAndStored) {
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const int rows = dbCount("DIA_TRAB >= 300");
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 300"}}, rows));

  // A new graph from the toolbar: count of rows per liquidation type, as a pie.
  app->click(widget("SpdBttnGraph"));
  const QJsonObject dlg = expectWindow("FrmGenerarGrafica");
  ASSERT_FALSE(dlg.isEmpty());
  ASSERT_TRUE(app->click(dlg, "EdtNombre"));
  app->type("Filas por tipo");
  ASSERT_TRUE(app->chooseItem(dlg, "CmbTipo", "Torta"));
  ASSERT_TRUE(app->chooseItem(dlg, "CmbCategoria", "TIP_LIQU"));
  ASSERT_TRUE(app->chooseItem(dlg, "CmbFuncion", "Conteo"));
  app->screenshot("new-graph");
  ASSERT_TRUE(app->click(dlg, "BtnGuardar"));
  ASSERT_TRUE(app->waitWindowGone("FrmGenerarGrafica"));
  // The window may close before the row can be read, so the table is polled. The new graph gets
  // number 3 because 1 and 2 are already stored.
  EXPECT_TRUE(waitUntil([&] {
    return app->dbValue("SELECT NOM_DGRA FROM GN_DGRAF WHERE FOR_DGRA = 'VNmDalvo' AND RMT_DGRA = 3").toString() ==
           "Filas por tipo";
  }));

  // Opened from the submenu: one slice per type, counting the rows on screen.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "3 Filas por tipo"}));
  const QJsonObject chart = expectWindow("FrmGrafica");
  ASSERT_FALSE(chart.isEmpty());
  EXPECT_EQ(chart.value("title").toString(), "VelmoR - Filas por tipo");
  const auto table = app->waitFor(chart, "TblValores");
  ASSERT_TRUE(table);
  int counted = 0;
  for (const auto& r : table->value("cells").toArray()) {
    const QString type = r.toArray().at(0).toString();
    const int n = dbCount("DIA_TRAB >= 300 AND TIP_LIQU = '" + type + "'");
    // The table shows counts with two decimals too, so a count of 5 reads "500" once its separator
    // is removed.
    EXPECT_EQ(digits(r.toArray().at(1).toString()), QString::number(n) + "00") << type.toStdString();
    counted += n;
  }
  // The check per type cannot notice a type that is missing from the chart; the total can.
  EXPECT_EQ(counted, rows);
  EXPECT_TRUE(app->find(chart, "ChrtGrafica"));
  app->screenshot("chart");
  ASSERT_TRUE(app->click(chart, "BtnCerrar"));
  ASSERT_TRUE(app->waitWindowGone("FrmGrafica"));

  // A stored one: the sum of the difference per type.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "1 Diferencia por tipo de liquidación"}));
  const QJsonObject stored = expectWindow("FrmGrafica");
  const auto values = app->waitFor(stored, "TblValores");
  ASSERT_TRUE(values);
  for (const auto& r : values->value("cells").toArray()) {
    const QString type = r.toArray().at(0).toString();
    // Repeats the limit on the days, as the chart must sum the queried rows and not the whole
    // table.
    const double sum = app->dbValue("SELECT SUM(DIF_SALA) FROM NM_DALVO WHERE COD_EMPR = 1 AND DIA_TRAB >= 300 AND "
                                    "TIP_LIQU = '" + type + "'").toDouble();
    EXPECT_EQ(digits(r.toArray().at(1).toString()), twoDecimals(sum)) << type.toStdString();
  }
  app->screenshot("stored-chart");
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("FrmGrafica"));

  // Deleted again from the submenu, after the question.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "Eliminar"}));
  const QJsonObject del = expectWindow("FrmEliminarGrafica");
  const auto list = app->waitFor(del, "LstGraficas");
  ASSERT_TRUE(list);
  const auto row = rowWith(*list, 0, "3 Filas por tipo");
  ASSERT_TRUE(row);
  app->clickCell(*list, *row, 0);
  ASSERT_TRUE(app->click(del, "BtnAceptar"));
  expectBox("Esta Seguro Desea Eliminar las Gráficas Seleccionadas?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  ASSERT_TRUE(app->waitWindowGone("FrmEliminarGrafica"));
  // Back to the two graphs that were there before the test added its own.
  EXPECT_EQ(app->dbValue("SELECT COUNT(*) FROM GN_DGRAF").toInt(), 2);
}

TEST_F(Tools, ReportManagerListsAndRunsTheProgramsReportsOverTheServer) {
  ASSERT_FALSE(app->startServer().isEmpty());
  // This is the program's only stored report, so the manager must list exactly one row, with the
  // name in its second column.
  ASSERT_NO_FATAL_FAILURE(storeReport(7, "Listado de diferencias", "DIF_SALA"));
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, dbCount("DIA_TRAB >= 345")));
  ASSERT_TRUE(app->chooseMenu(form(), {"Archivo", "Generar Reportes"}));
  const QJsonObject w = expectWindow("FrmManRepo");
  ASSERT_FALSE(w.isEmpty());
  const auto table = app->waitFor(w, "TblReportes");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->value("rows").toInt(), 1);
  EXPECT_EQ(table->value("cells").toArray().at(0).toArray().at(1).toString(), "Listado de diferencias");
  app->screenshot("report-manager");
  // Run over the rows on screen: the engine's preview.
  app->clickCell(*table, 0, 1);
  ASSERT_TRUE(app->click(w, "BtnEjecutar"));
  const QJsonObject preview = expectWindow("PreviewWindow", 20000);
  ASSERT_FALSE(preview.isEmpty());
  app->screenshot("report-preview");
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("PreviewWindow"));
  // The manager stays open behind the preview and has to be closed by its own button.
  ASSERT_TRUE(app->click(w, "BtnSalir"));
  EXPECT_TRUE(app->waitWindowGone("FrmManRepo"));
}

TEST_F(Tools, CalculatorIsTheConfiguredProgram) {
  // The process id keeps runs at the same time from sharing a marker. A leftover file is removed
  // first, so that finding it later proves that this run started the program.
  const QString marker = QDir::tempPath() + QStringLiteral("/velmor-calc-%1").arg(QCoreApplication::applicationPid());
  QFile::remove(marker);
  // The variable holds a command with an argument. Here touch takes the calculator's place, and
  // the file it creates is the sign that it ran.
  qputenv("VELMOR_CALCULATOR", QByteArray("/usr/bin/touch ") + marker.toUtf8());
  const bool started = app->startLoggedIn("ADMIN");
  // The host receives its environment when it starts, so the variable can go right after that. It
  // is removed before the assertion, since a failed start would otherwise leave it set for the
  // tests that follow.
  qunsetenv("VELMOR_CALCULATOR");
  ASSERT_TRUE(started) << app->hostOutput().toStdString();
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Calculadora"}));
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker); })) << "the calculator did not start";
  QFile::remove(marker);
}

TEST_F(Tools, MailOfTheRowsOnScreenReachesTheServer) {
  SmtpTestServer server(SmtpTestServer::Plain);
  ASSERT_TRUE(server.ok());
  // The suite's settings file of this test's root: the mail server, no login.
  QDir().mkpath(homeDir() + "/Version");
  {
    // The inner block closes the file, and so writes it out, before the host starts. The port is
    // filled in from the test server.
    QFile ini(homeDir() + "/Version/textos.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[CORREO]\r\nSERVIDOR=127.0.0.1\r\nPORT=%1\r\nUSEAEXCHANGE=S\r\n").arg(server.port()).toUtf8());
  }
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const int rows = dbCount("DIA_TRAB >= 345");
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, rows));
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Correo"}));
  const QJsonObject w = expectWindow("FrmCorreo");
  ASSERT_FALSE(w.isEmpty());
  ASSERT_TRUE(app->click(w, "EdtPara"));
  app->type("digita@velmor.test");
  ASSERT_TRUE(app->click(w, "MemTexto"));
  app->type("Filas del año");
  app->screenshot("compose");
  ASSERT_TRUE(app->click(w, "BtnEnviar"));
  expectBox("El correo fue enviado.");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(app->waitWindowGone("FrmCorreo"));
  const QList<QJsonObject> got = server.received(1);
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0]["mail_from"].toString(), "admin@velmor.test");
  EXPECT_EQ(got[0]["rcpt_tos"].toArray(), QJsonArray{"digita@velmor.test"});
  // Only the start is compared, so the body may go on after the typed text.
  EXPECT_TRUE(got[0]["body"].toString().startsWith("Filas del año")) << got[0]["body"].toString().toStdString();
  const QJsonArray att = got[0]["attachments"].toArray();
  ASSERT_EQ(att.size(), 1);
  // The attachment arrives as base64 inside the JSON and is decoded to count its lines. With 3
  // rows there must be 4 line ends, which supposes that the last line is ended too and that no
  // field holds a line break.
  const QByteArray csv = QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1());
  EXPECT_EQ(csv.count("\r\n"), rows + 1);  // the header and one line per row on screen
}

TEST_F(Tools, MissingLibrariesSayItAtEveryUse) {
  // The host and the module alone, with only the error and parameter
  // libraries beside them.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The error and parameter libraries are copied along, while those for graphs, mail and reports
  // are left out. The directory is new, which QFile::copy needs, as it does not overwrite a file.
  for (const char* file : {"velmor-host", "libCNmDalvo.so", "libVMiError.so", "libVMiParams.so"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/") + file, dir.filePath(file))) << file;
  // Has to come before the login, which starts the host from this directory.
  app->setHostProgram(dir.filePath("velmor-host"));
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const QString graphs = "No se ha sido posible cargar la librería Gráficos: VMirGrafica.dll.";
  expectMessageEachTime([&] { app->click(widget("SpdBttnGraph")); }, graphs);
  // An ASSERT inside the lambda leaves only the lambda; the failure is still recorded, and the
  // wait for the box goes on.
  expectMessageEachTime([&] { ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "Insertar"})); },
                        graphs);
  expectMessageEachTime([&] { ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Correo"})); },
                        "No se ha sido posible cargar la librería de Correos: VMiCorreo.dll.");
  expectMessageEachTime([&] { ASSERT_TRUE(app->chooseMenu(form(), {"Archivo", "Generar Reportes"})); },
                        "No se ha sido posible cargar la librería de Reportes: VMiManRepo.dll.");
  // The stored graphs are listed without the library; opening one asks for it each time.
  ASSERT_NO_FATAL_FAILURE(query({{"Dias Trabajados", ">= 345"}}, dbCount("DIA_TRAB >= 345")));
  expectMessageEachTime(
      [&] { ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Graficas", "2 Liquidaciones por tipo"})); },
      graphs);
}

}  // namespace e2e
