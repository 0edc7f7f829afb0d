// The dynamic reports and the decent-salary listing on the real display: a
// user generates a report from chosen fields, previews it, opens the
// designer, saves it to the menu, runs it from there, renames it and deletes
// it; and prints the listing to a PDF file from its preview.
#include "e2e/FormSteps.h"

#include <QFile>
#include <QProcess>

namespace e2e {
namespace {

// Drives the dynamic reports through their windows and compares what the screen shows with the
// rows of GN_DREPO and NM_DALVO. SetUp logs in as ADMIN and queries employee 10000000, so both
// tests begin with a filled grid and built menus. One test takes a single report through its whole
// life, where a stage depends on the name and number the stage before it left. The other exports
// the listing from its preview and reads the PDF back as text. The helpers assert inside void
// functions, so a test that must stop on their failure wraps the call in ASSERT_NO_FATAL_FAILURE.
class Reports : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
    // The first query builds the tool menus and fills the grid.
    ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, rowsOf("COD_EMPL = 10000000")));
  }
  // The condition is pasted after an AND, so one that contains OR needs its own parentheses to
  // stay within company 1.
  int rowsOf(const QString& where) {
    return app->dbValue("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1 AND " + where).toInt();
  }
  // The inner SELECT puts the rows in number order before group_concat joins them, giving for
  // example "1:Contratos y salarios". With no reports the result is NULL, which reads as an empty
  // string, so an empty answer means that none are stored.
  QString reports() {
    return app->dbValue("SELECT group_concat(RMT_DREP || ':' || NOM_DREP, ',') FROM (SELECT * FROM GN_DREPO "
                        "WHERE FOR_DREP = 'VNmDalvo' ORDER BY RMT_DREP)").toString();
  }
  // Double-clicks the list entry reading text.
  void doubleClickEntry(const QJsonObject& w, const QString& list, const QString& text) {
    const auto view = app->find(w, list);
    ASSERT_TRUE(view);
    const auto row = rowWith(*view, 0, text);
    ASSERT_TRUE(row) << "no entry " << text.toStdString();
    app->clickCell(*view, *row, 0, 2);
  }
  // Gives -1 when the list is not found or reports no row count, so that a wait for 0 rows is not
  // satisfied by a missing list.
  int listRows(const QJsonObject& w, const QString& list) {
    const auto view = app->find(w, list);
    return view ? view->value("rows").toInt(-1) : -1;
  }
  // Types over the text of an edit of window w.
  void typeOver(const QJsonObject& w, const QString& edit, const QString& text) {
    ASSERT_TRUE(app->click(w, edit));
    // Selecting the old text first makes the typing replace it instead of adding to it. The click
    // before it puts the focus in the edit.
    app->key("ctrl+a");
    app->type(text);
  }
  // The texts the preview's page shows.
  QStringList previewTexts(const QJsonObject& pv) {
    QStringList out;
    // Widgets without a "content" array give an empty one and add nothing to the result.
    for (const auto& v : app->widgets(pv))
      for (const auto& e : v.toObject().value("content").toArray()) out << e.toObject().value("text").toString();
    return out;
  }
  // Waits for the preview, checks its page label and texts, and closes it.
  void previewShows(const QString& pageLabel, const QStringList& texts = {}) {
    const QJsonObject pv = expectWindow("PreviewWindow");
    ASSERT_FALSE(pv.isEmpty());
    // Only the start of the label is compared, so it may go on after the page number.
    EXPECT_TRUE(waitUntil([&] {
      const auto l = app->find(pv, "LblPage");
      return l && l->value("text").toString().startsWith(pageLabel);
    })) << app->find(pv, "LblPage").value_or(Widget{}).value("text").toString().toStdString();
    // The page is read again at each poll. A text must equal a whole entry of the page, as
    // QStringList::contains does not look inside the strings.
    for (const QString& t : texts)
      EXPECT_TRUE(waitUntil([&] { return previewTexts(pv).contains(t); }))
          << t.toStdString() << " not in " << previewTexts(pv).join('|').toStdString();
    app->screenshot("preview");
    ASSERT_TRUE(app->click(pv, "BtnClose"));
    ASSERT_TRUE(app->waitWindowGone("PreviewWindow"));
  }
  // Saves the open preview to file through the save dialog.
  void exportPdf(const QJsonObject& pv, const QString& file) {
    ASSERT_TRUE(app->click(pv, "BtnExportPdf"));
    const QJsonObject dlg = expectWindow("QFileDialog");
    ASSERT_FALSE(dlg.isEmpty());
    typeOver(dlg, "fileNameEdit", file);
    app->key("Return");
    ASSERT_TRUE(app->waitWindowGone("QFileDialog"));
    // The dialog closes before the export is known to be done, so the wait is for the file itself,
    // with a longer limit.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); }, 30000));
  }
  static QString pdfText(const QString& file) {
    QProcess p;
    // The "-" sends the text to standard output, where it is read below. If the program cannot
    // run, the result is empty and the caller's text checks fail.
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

TEST_F(Reports, GenerateSaveRunRenameAndDelete) {
  // --- the generator: two fields, generate, preview, designer.
  app->click(widget("SpdBttnReportes"));
  QJsonObject gen = expectWindow("FrmUDRepor");
  ASSERT_FALSE(gen.isEmpty());
  EXPECT_EQ(gen.value("title").toString(), "VelmoR - Maestro Salario Digno");
  const QPoint centre = rectOf(gen).center();  // centred on the 1600 x 1000 screen
  // The tolerance accepts centres from 780 to 820 across and from 470 to 530 down.
  EXPECT_LE(std::abs(centre.x() - 800), 20) << centre.x();
  EXPECT_LE(std::abs(centre.y() - 500), 30) << centre.y();
  EXPECT_EQ(app->find(gen, "EdtNomRepo")->value("text").toString(), "Reporte Dinámico 1");
  // Saving is off until a report has been generated; the same button is awaited as enabled after
  // BitBtn5 is clicked.
  EXPECT_FALSE(app->find(gen, "BitBtnGuardar")->value("enabled").toBool());
  // Counted before anything is chosen. With two fields chosen this list must be two shorter, which
  // shows that the entries move and are not copied.
  const int offered = listRows(gen, "VLCDisp");
  ASSERT_NO_FATAL_FAILURE(doubleClickEntry(gen, "VLCDisp", "Nro. Contrato"));
  ASSERT_NO_FATAL_FAILURE(doubleClickEntry(gen, "VLCDisp", "Salario Digno"));
  ASSERT_TRUE(waitUntil([&] { return listRows(gen, "VLCSele") == 2 && listRows(gen, "VLCDisp") == offered - 2; }));
  ASSERT_TRUE(app->click(gen, "BitBtn5"));
  ASSERT_TRUE(waitUntil([&] { return app->find(gen, "BitBtnGuardar")->value("enabled").toBool(); }));
  app->screenshot("generated");
  ASSERT_TRUE(app->click(gen, "BitBtnPreview"));
  // Trimmed because the preview's texts are compared whole, and trailing blanks from the column
  // would spoil the match.
  const QString contract = app->dbValue("SELECT trim(NRO_CONT) FROM NM_DALVO WHERE COD_EMPR = 1 AND COD_EMPL = 10000000").toString();
  ASSERT_NO_FATAL_FAILURE(previewShows("Página 1", {"Reporte Dinámico Maestro Salario Digno", "Nro. Contrato",
                                                     "Salario Digno", contract, "Usuario: ADMIN"}));
  ASSERT_TRUE(app->click(gen, "BitBtnDiseno"));
  const QJsonObject designer = expectWindow("DesignerWindow");
  ASSERT_FALSE(designer.isEmpty());
  app->screenshot("designer");
  ASSERT_TRUE(app->click(designer, "BtnCancel"));
  ASSERT_TRUE(app->waitWindowGone("DesignerWindow"));

  // --- save it under a name of its own.
  gen = expectWindow("FrmUDRepor");
  ASSERT_NO_FATAL_FAILURE(typeOver(gen, "EdtNomRepo", "Contratos y salarios"));
  ASSERT_TRUE(app->click(gen, "BitBtnGuardar"));
  expectBox("Desea Guardar Este Diseño de Reporte?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  // The exact match also shows that no other report of this program is stored and that the first
  // one gets number 1, which the menu caption and the queries below rely on.
  ASSERT_TRUE(waitUntil([&] { return reports() == "1:Contratos y salarios"; })) << reports().toStdString();
  EXPECT_TRUE(waitUntil([&] { return listRows(gen, "VLCSele") == 0; }));
  ASSERT_TRUE(app->click(gen, "BitBtn2"));
  ASSERT_TRUE(app->waitWindowGone("FrmUDRepor"));

  // --- run it from the menu.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Reportes", "1 Contratos y salarios"}));
  ASSERT_NO_FATAL_FAILURE(previewShows("Página 1", {"Reporte Dinámico Maestro Salario Digno", contract}));

  // --- rename it.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Reportes", "Editar"}));
  QJsonObject ed = expectWindow("FrmEditarDRepo");
  ASSERT_FALSE(ed.isEmpty());
  // Redesign: one more text object, saved from the designer.
  const int planBefore = app->dbValue("SELECT length(REP_PLAN) FROM GN_DREPO WHERE RMT_DREP = 1").toInt();
  // The redesign comes before the renaming, and the single confirmation further down is followed
  // by checks of both the new name and the new plan.
  ASSERT_TRUE(app->click(ed, "BitBtnDiseno"));
  const QJsonObject redesign = expectWindow("DesignerWindow");
  ASSERT_FALSE(redesign.isEmpty());
  ASSERT_TRUE(app->click(redesign, "BtnAddText"));
  app->screenshot("redesign");
  ASSERT_TRUE(app->click(redesign, "BtnSave"));
  ASSERT_TRUE(app->waitWindowGone("DesignerWindow"));
  ed = expectWindow("FrmEditarDRepo");
  ASSERT_NO_FATAL_FAILURE(typeOver(ed, "DBEdtNomDrep", "Salarios por contrato"));
  ASSERT_TRUE(app->click(ed, "BitBtn1"));
  const QJsonObject box = expectWindow("QMessageBox");
  EXPECT_TRUE(boxText(box).startsWith("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?."));
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  ASSERT_TRUE(app->waitWindowGone("FrmEditarDRepo"));
  EXPECT_TRUE(waitUntil([&] { return reports() == "1:Salarios por contrato"; })) << reports().toStdString();
  EXPECT_EQ(app->dbValue("SELECT ACT_ESTA FROM GN_DREPO WHERE RMT_DREP = 1").toString(), "M");
  // The added text object must make the stored plan longer than the length taken before the
  // redesign, whatever its markup looks like.
  EXPECT_GT(app->dbValue("SELECT length(REP_PLAN) FROM GN_DREPO WHERE RMT_DREP = 1").toInt(), planBefore);

  // --- delete it: the menu keeps only its fixed items.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Reportes", "Eliminar"}));
  const QJsonObject del = expectWindow("FrmEliminarDRepo");
  ASSERT_FALSE(del.isEmpty());
  const auto grid = app->find(del, "DBGrdDRepo");
  ASSERT_TRUE(grid);
  app->clickCell(*grid, 0, 0);
  ASSERT_TRUE(app->click(del, "BitBtn1"));
  expectBox("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  ASSERT_TRUE(app->waitWindowGone("FrmEliminarDRepo"));
  EXPECT_TRUE(waitUntil([&] { return reports().isEmpty(); }));
  // The entry must be gone, so this choice has to fail. The failed attempt can leave
  // "Herramientas" and its submenu open, hence the two Escapes.
  EXPECT_FALSE(app->chooseMenu(form(), {"Herramientas", "Reportes", "1 Salarios por contrato"}));
  app->key("Escape");
  app->key("Escape");
  EXPECT_TRUE(app->hostRunning());
}

TEST_F(Reports, ListingPrintsToPdfFromItsPreview) {
  app->click(widget("spbPreview"));
  const QJsonObject pv = expectWindow("PreviewWindow");
  ASSERT_FALSE(pv.isEmpty());
  const QString file = app->dbFile() + ".listado.pdf";
  ASSERT_NO_FATAL_FAILURE(exportPdf(pv, file));
  const QString text = pdfText(file);
  EXPECT_TRUE(text.contains("Nómina - Maestro Salario Digno")) << text.toStdString();
  EXPECT_TRUE(text.contains("Usuario: ADMIN"));
  EXPECT_TRUE(text.contains("Identificación"));
  EXPECT_TRUE(text.contains("10000000"));
  // The label is printed once per row, so its count in the PDF must equal the employee's rows.
  // This relies on the query in SetUp, which limits the grid to that employee.
  EXPECT_EQ(text.count("Tipo Liquidación"), rowsOf("COD_EMPL = 10000000"));
  ASSERT_TRUE(app->click(pv, "BtnClose"));
  EXPECT_TRUE(app->waitWindowGone("PreviewWindow"));
}

}  // namespace
}  // namespace e2e
