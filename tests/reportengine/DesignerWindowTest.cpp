/*
 * Drives the designer window through scripted modal sessions: a handler queued on the UI script
 * receives the live dialog, works it, and returns the code it closes with. Input arrives as
 * synthetic mouse and key events, as signals and clicks on widgets found by object name, or as
 * direct calls on the window. Inside the handler the checks look at the window's working report;
 * after design() returns they look at the caller's report, which takes over the edits on saving
 * and keeps its old state on cancelling. Handlers and file answers must therefore be queued before
 * design() is called.
 */
#include "ReportFixture.h"
#include "common/QStringPrinter.h"
#include "platform/ui/Ui.h"
#include "reportengine/designer/DesignCanvas.h"
#include "reportengine/designer/DesignerWindow.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// Sends one left-button event synchronously, so its effects can be checked on the next line. Qt
// reports in the held buttons the state after the event, hence none on release although the left
// button is still the one that caused it.
void mouse(QWidget* w, QEvent::Type type, QPoint pos) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Plays a whole press, move and release gesture in widget pixels. The extra move to the midpoint
// gives the widget an intermediate position, as a real drag would: from (100, 40) to (120, 46) it
// passes (110, 43).
void drag(QWidget* w, QPoint from, QPoint to) {
  mouse(w, QEvent::MouseButtonPress, from);
  mouse(w, QEvent::MouseMove, (from + to) / 2);
  mouse(w, QEvent::MouseMove, to);
  mouse(w, QEvent::MouseButtonRelease, to);
}

class DesignerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fillRows(rows, 3);
    // The label differs from the field name so that a caption taken from it can be told apart from
    // one taken from the name.
    rows.FieldByName("NAME")->setDisplayLabel("Nombre completo");
    test::buildListing(report);
    report.bindDataSet("Rows", &rows);
  }
  // Runs the designer on report with driver working its real widgets.
  bool design(std::function<int(DesignerWindow&)> driver) {
    platform::ScriptedUi ui;
    platform::UiScope scope(ui);
    // The lambda holds driver by reference, which is fine because it runs during report.design()
    // below, before this function returns. The cast is unchecked: the queued handler must meet the
    // designer and no other dialog.
    ui.queueModal([&](QDialog& d) { return driver(static_cast<DesignerWindow&>(d)); });
    return report.design();
  }
  // The report is bound to the address of rows, so rows is declared first and destroyed last.
  TClientDataSet rows;
  Report report;
};

TEST_F(DesignerWindowTest, MouseSelectsMovesAndResizesObjectsAndSavingPutsTheDesignBack) {
  const bool saved = design([](DesignerWindow& d) {
    DesignCanvas* canvas = d.canvas();
    Report& w = d.working();
    ReportItem* title = w.findItem("Title");
    const QRect r = canvas->itemRect(title);
    const double s = canvas->scale();
    // Distances are given in report units and multiplied by the canvas scale to get pixels. int()
    // cuts off the fraction, which is why the positions below are compared with a tolerance.
    drag(canvas, r.center(), r.center() + QPoint(int(20 * s), int(6 * s)));
    EXPECT_EQ(canvas->selectedItem(), title);
    EXPECT_NEAR(title->left(), 20, 1.0);
    EXPECT_NEAR(title->top(), 6, 1.0);
    const QRect moved = canvas->itemRect(title);
    // Two pixels inside the corner, so the press lands on the resize grip of the object at its new
    // place; the rectangle from before the move would miss it.
    const QPoint grip = moved.bottomRight() - QPoint(2, 2);
    drag(canvas, grip, grip + QPoint(int(50 * s), int(10 * s)));
    // The drag of 50 units takes the width from 400 to 450; the 10 units downwards are checked on
    // the height further below.
    EXPECT_NEAR(title->width(), 450, 1.5);
    // The observation port reads the same place the mouse used.
    QVariantMap shown;
    // If no entry is named Title, shown stays an empty map and both checks on it fail.
    for (const QVariant& v : canvas->property("probeContent").toList())
      if (v.toMap().value("name") == "Title") shown = v.toMap();
    EXPECT_TRUE(shown.value("selected").toBool());
    const QRect now = canvas->itemRect(title);
    // The port gives x, y, width and height with the origin in screen coordinates, so the canvas
    // rectangle is mapped before comparing.
    EXPECT_EQ(shown.value("geometry").toList(),
              (QVariantList{canvas->mapToGlobal(now.topLeft()).x(), canvas->mapToGlobal(now.topLeft()).y(), now.width(), now.height()}));
    EXPECT_NEAR(title->height(), 25.12, 1.5);
    // The panel edits the selected object's text, binding and font.
    auto* text = d.findChild<QLineEdit*>("EdtText");
    EXPECT_EQ(text->text(), "Listado de prueba");
    text->setText("Listado nuevo [PAGE#]");
    // setText() alone does not emit editingFinished, which Qt ties to Return or loss of focus, so
    // the signal is sent by hand. The spin box and check box below need no such help, since their
    // setters emit their change signals.
    emit text->editingFinished();
    d.findChild<QDoubleSpinBox*>("SpnFontSize")->setValue(12);
    d.findChild<QCheckBox*>("ChkStretch")->setChecked(true);
    // Arrow keys nudge the selection.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(canvas, &right);
    // With Shift held one key press moves by 10 units: 20 after the drag becomes 30.
    EXPECT_NEAR(title->left(), 30, 1.0);
    // A header band's own switches.
    canvas->selectBand(w.findBand("Header1"));
    auto* reprint = d.findChild<QCheckBox*>("ChkReprint");
    EXPECT_TRUE(reprint->isEnabled());
    EXPECT_TRUE(reprint->isChecked());
    reprint->setChecked(false);
    EXPECT_FALSE(w.findBand("Header1")->reprintOnNewPage());
    // The click ends the session and sets the dialog result, which the driver passes on as the
    // modal answer.
    d.findChild<QToolButton*>("BtnSave")->click();
    return d.result();
  });
  ASSERT_TRUE(saved);
  auto* title = report.find<TextItem>("Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Listado nuevo [PAGE#]");
  EXPECT_EQ(title->font().sizePt, 12);
  EXPECT_NEAR(title->left(), 30, 1.0);
  EXPECT_EQ(title->stretch(), StretchMode::ActualHeight);
  EXPECT_FALSE(report.findBand("Header1")->reprintOnNewPage());
  // Printing the saved report shows that the new text is still a template: [PAGE#] becomes 1 on
  // the first page.
  EXPECT_EQ(report.prepare().page(0)->elementsOf("Title")[0]->text, "Listado nuevo 1");
}

TEST_F(DesignerWindowTest, FieldsTextsAndBandsAreAddedAndUndoTakesBackOneChangeAtATime) {
  const bool saved = design([](DesignerWindow& d) {
    Report& w = d.working();
    // A double click on a field of the tree adds it to the data band, with
    // its label in the header over it.
    QTreeWidget* tree = d.findChild<QTreeWidget*>("TreeFields");
    QTreeWidgetItem* rowsNode = tree->topLevelItem(0);
    EXPECT_EQ(rowsNode->text(0), "Rows");
    QTreeWidgetItem* nField = rowsNode->child(0);
    EXPECT_EQ(nField->text(0), "N");
    emit tree->itemDoubleClicked(nField, 0);
    auto* bound = dynamic_cast<TextItem*>(d.canvas()->selectedItem());
    EXPECT_TRUE(bound);
    // A gtest ASSERT expands to a bare return, which does not compile in a lambda returning int.
    // The check is an EXPECT followed by an explicit way out with the cancel code, before the null
    // pointer is used.
    if (!bound) return int(platform::mrCancel);
    EXPECT_EQ(bound->band()->name(), "MasterData1");
    EXPECT_EQ(bound->dataField(), "N");
    EXPECT_EQ(bound->left(), 400);  // after the last object of the band
    d.addField("Rows", "NAME");
    // Each added field takes two names, one for the bound text and one for its caption: N gave
    // Memo1 and Memo2, so NAME gives Memo3 and Memo4.
    EXPECT_EQ(w.findBand("Header1")->items().back()->name(), "Memo4");
    EXPECT_EQ(static_cast<TextItem&>(*w.findBand("Header1")->items().back()).text(), "Nombre completo");
    // A new footer band goes last; a new text lands in the selected band.
    d.addBand(BandKind::PageFooter);
    EXPECT_EQ(w.pages().front()->bands().back()->name(), "PageFooter2");
    d.findChild<QToolButton*>("BtnAddText")->click();
    EXPECT_EQ(d.canvas()->selectedItem()->band()->name(), "PageFooter2");
    // Rebinding through the panel.
    d.canvas()->select(w.findItem("Memo1"));
    auto* field = d.findChild<QComboBox*>("CmbField");
    field->setCurrentIndex(field->findText("AMOUNT"));
    // activated is emitted by Qt for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself.
    emit field->activated(field->currentIndex());
    EXPECT_EQ(w.findItem("Memo1")->dataField(), "AMOUNT");
    // Undo: the rebinding, the text, the band, then the second field.
    auto* undo = d.findChild<QToolButton*>("BtnUndo");
    undo->click();
    // The item is looked up by name again after each undo, so the checks do not depend on pointers
    // taken before it.
    EXPECT_EQ(w.findItem("Memo1")->dataField(), "N");
    undo->click();
    undo->click();
    EXPECT_FALSE(w.findBand("PageFooter2"));
    undo->click();
    // Memo1 surviving this step shows that the two fields were added as separate changes.
    EXPECT_FALSE(w.findItem("Memo3"));
    EXPECT_TRUE(w.findItem("Memo1"));
    d.save();
    return d.result();
  });
  ASSERT_TRUE(saved);
  const PreparedPage& p = *report.prepare().page(0);
  QStringList ns;
  for (auto* e : p.elementsOf("Memo1")) ns << e->text;
  // The values of N, not of AMOUNT, in print confirm that the undone rebinding is what was saved.
  EXPECT_EQ(ns, QStringList({"1", "2", "3"}));
  EXPECT_EQ(p.elementsOf("Memo2")[0]->text, "N");  // the header caption
  // What the designer saved loads back unchanged.
  Report copy;
  copy.loadFromBytes(report.saveToBytes());
  // Comparing the bytes of a second save covers the whole template without listing its properties.
  EXPECT_EQ(copy.saveToBytes(), report.saveToBytes());
}

TEST_F(DesignerWindowTest, CancellingOrDeletingThenCancellingLeavesTheReportAsItWas) {
  // The serialized form serves as the snapshot, so any difference in the stored template would
  // show up at the end.
  const QByteArray before = report.saveToBytes();
  const bool saved = design([](DesignerWindow& d) {
    d.canvas()->select(d.working().findItem("Title"));
    d.deleteSelected();
    EXPECT_FALSE(d.working().findItem("Title"));
    d.canvas()->selectBand(d.working().findBand("Header1"));
    // The band goes through the toolbar button while the text above went through the direct call,
    // so both routes are exercised on different kinds of selection.
    d.findChild<QToolButton*>("BtnDelete")->click();
    EXPECT_FALSE(d.working().findBand("Header1"));
    d.findChild<QToolButton*>("BtnCancel")->click();
    return d.result();
  });
  EXPECT_FALSE(saved);
  // Both deletions were seen in the working report, yet the caller's report still serializes to
  // the same bytes.
  EXPECT_EQ(report.saveToBytes(), before);
}

TEST_F(DesignerWindowTest, ADraggedObjectDroppedOnAnotherBandBelongsToIt) {
  design([](DesignerWindow& d) {
    DesignCanvas* canvas = d.canvas();
    Report& w = d.working();
    ReportItem* footer = w.findItem("Footer");
    const QRect header = canvas->bandRect(w.findBand("Header1"));
    // The drop keeps the x of the centre and changes just the height on the canvas, so the new
    // owner can come from nothing but the band under the drop point.
    drag(canvas, canvas->itemRect(footer).center(), QPoint(canvas->itemRect(footer).center().x(), header.center().y()));
    EXPECT_EQ(w.findItem("Footer")->band()->name(), "Header1");
    d.save();
    return d.result();
  });
  // The result of design() is not looked at here; a session that had not saved would fail this
  // check, as the footer would still be in its old band.
  EXPECT_EQ(report.findItem("Footer")->band()->name(), "Header1");
}

// A query class registered by the program: its rows come from memory.
class ListQuery : public CustomQuery {
 public:
  QString className() const override { return "TListQuery"; }
  QString description() const override { return "Consulta de prueba"; }
  // The dataset is a member of the query, so the pointer is valid only as long as the query object
  // lives.
  TDataSet* dataSet() override { return &rows; }
  void createdInDesigner() override { placed = true; }
  QString databaseText() const override { return "Servidor de prueba"; }
  void open() override {
    // Opening again keeps the rows already there; they are filled in just when the dataset is
    // inactive.
    if (!rows.Active()) test::fillRows(rows, 2);
  }
  TClientDataSet rows;
  bool placed = false;
};

TEST_F(DesignerWindowTest, QueriesOfRegisteredClassesArePlacedAndTheirSqlEdited) {
  // The class has to be registered before the designer opens for its action to be in the menu. The
  // registry is reached through static calls and outlives the test, so the entry is taken out
  // again at the end.
  QueryRegistry::registerClass("TListQuery", "Consulta de prueba", [] { return std::make_unique<ListQuery>(); });
  const bool saved = design([](DesignerWindow& d) {
    auto* menu = d.findChild<QMenu*>("MnuQueries");
    EXPECT_TRUE(menu);
    if (!menu) return int(platform::mrCancel);
    // The action's object name is Act followed by the class name.
    menu->findChild<QAction*>("ActTListQuery")->trigger();
    auto* q = static_cast<ListQuery*>(d.working().findQuery("Query1"));
    // placed is set by createdInDesigner() alone, so it proves that the designer called that hook
    // and did not merely construct the object.
    EXPECT_TRUE(q && q->placed);
    auto* sql = d.findChild<QPlainTextEdit*>("EdtSql");
    EXPECT_TRUE(sql->isEnabled());
    EXPECT_EQ(d.findChild<QLabel*>("LblQueryDatabase")->text(), "Base de datos: Servidor de prueba");
    sql->setPlainText("SELECT *\nFROM T");
    d.findChild<QPushButton*>("BtnApplySql")->click();
    // The editor's text is split at line breaks, one list entry per line.
    EXPECT_EQ(q->sql(), QStringList({"SELECT *", "FROM T"}));
    d.undo();
    // The query is fetched from the working report again, because q was taken before the undo and
    // may no longer be the current object.
    EXPECT_EQ(d.working().findQuery("Query1")->sql(), QStringList());
    EXPECT_EQ(sql->toPlainText(), "");
    d.save();
    return d.result();
  });
  ASSERT_TRUE(saved);
  ASSERT_TRUE(report.findQuery("Query1"));
  EXPECT_EQ(report.findQuery("Query1")->className(), "TListQuery");
  QueryRegistry::unregisterClass("TListQuery");
}

TEST_F(DesignerWindowTest, PagesAreAddedAndSetUpAndTemplateFilesOpenedAndSaved) {
  QTemporaryDir dir;
  const QString damaged = dir.filePath("dañada.fr3");
  QFile bad(damaged);
  bad.open(QIODevice::WriteOnly);
  // This is well-formed XML, so the refusal has to come from reading its content as a template and
  // not from broken markup.
  bad.write("<report format=\"velmor-report\"><page><band kind=\"lateral\"/></page></report>");
  bad.close();
  Report other;
  test::addText(other.addPage("Otra")->addBand(BandKind::PageHeader, "PH", 20), "Solo", 0, 50, "otra");
  other.saveToFile(dir.filePath("otra.fr3"));
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  // The file answers are used up in this order by the three file buttons pressed below: open the
  // damaged file, save the copy, open the other template. Reordering either side would pair a
  // button with the wrong path.
  ui.queueFile(damaged);
  ui.queueFile(dir.filePath("copia.fr3"));
  ui.queueFile(dir.filePath("otra.fr3"));
  QByteArray savedAs;
  ui.queueModal([&](QDialog& dlg) {
    auto& d = static_cast<DesignerWindow&>(dlg);
    Report& w = d.working();
    // Page setup applies to the page shown, and undoes in one step.
    auto* orientation = d.findChild<QComboBox*>("CmbOrientation");
    orientation->setCurrentIndex(1);
    emit orientation->activated(1);
    EXPECT_EQ(w.pages().front()->orientation(), Orientation::Landscape);
    d.findChild<QDoubleSpinBox*>("SpnMargins")->setValue(15);
    EXPECT_EQ(w.pages().front()->bottomMarginMm, 15);
    d.undo();
    EXPECT_EQ(w.pages().front()->bottomMarginMm, 10);
    // Undo took back the margins and left the orientation, so the two settings are separate steps.
    EXPECT_EQ(w.pages().front()->orientation(), Orientation::Landscape);
    d.findChild<QToolButton*>("BtnAddPage")->click();
    EXPECT_EQ(w.pages().size(), 2u);
    EXPECT_EQ(d.canvas()->page()->name(), "Page2");
    EXPECT_EQ(d.canvas()->page()->paper().code, 9);  // the designer's A4
    EXPECT_EQ(d.findChild<QComboBox*>("CmbPage")->currentText(), "Page2");
    d.showPage(0);
    EXPECT_EQ(d.canvas()->page()->name(), "Page1");
    // A damaged file: its message, nothing changed; then save and open.
    const QByteArray before = w.saveToBytes();
    d.findChild<QToolButton*>("BtnOpenFile")->click();
    // The failed open must leave the working report byte for byte as it was; its message is
    // checked after the session.
    EXPECT_EQ(w.saveToBytes(), before);
    d.findChild<QToolButton*>("BtnSaveFile")->click();
    // Taken right after saving and before the next open replaces the content, so it can be
    // compared with the file on disk at the end.
    savedAs = w.saveToBytes();
    d.findChild<QToolButton*>("BtnOpenFile")->click();
    EXPECT_TRUE(w.findItem("Solo"));
    EXPECT_FALSE(w.findItem("Title"));
    // Opening a template counts as one change: a single undo brings back the former report.
    d.undo();
    EXPECT_TRUE(w.findItem("Title"));
    return int(platform::mrCancel);
  });
  EXPECT_FALSE(report.design());
  // Exactly one message means that the save and the second open went through without any.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.startsWith(QString::fromUtf8("La plantilla del reporte está dañada"))) << ui.messages[0].text.toStdString();
  QFile copy(dir.filePath("copia.fr3"));
  copy.open(QIODevice::ReadOnly);
  EXPECT_EQ(copy.readAll(), savedAs);
}

TEST_F(DesignerWindowTest, AnEmptyReportGetsAPageOfTheDesignerSettings) {
  Report empty;
  empty.designerSettings().defaultPaper = PaperSize::a4();
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueModal([](QDialog& dlg) {
    auto& d = static_cast<DesignerWindow&>(dlg);
    // With no band to hold the text the call returns null and shows a message, which is checked
    // after the session. The page already exists at this point, so the band can be added next.
    EXPECT_EQ(d.addText(), nullptr);  // no band yet
    d.addBand(BandKind::MasterData);
    EXPECT_TRUE(d.addText());
    d.save();
    return d.result();
  });
  ASSERT_TRUE(empty.design());
  EXPECT_EQ(ui.texts(), QStringList({"Agregue primero una banda al reporte."}));
  ASSERT_EQ(empty.pages().size(), 1u);
  EXPECT_EQ(empty.pages().front()->paper().code, 9);
  EXPECT_EQ(empty.pages().front()->leftMarginMm, 10);
  EXPECT_TRUE(empty.find<TextItem>("Memo1"));
}

}  // namespace
