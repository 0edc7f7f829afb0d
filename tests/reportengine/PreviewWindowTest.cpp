/*
 * Drives the preview window with no person at it. The tests that open it through showPreview first
 * queue a lambda in the scripted UI, which then runs on the open dialog, clicks buttons found by
 * object name and returns the modal result. Answers are used up while showPreview runs, so they
 * have to be queued before it. Outcomes are read from the page label, from what the script
 * recorded and from PDFs read back as text.
 */
#include "PdfText.h"
#include "ReportFixture.h"
#include "common/QStringPrinter.h"
#include "platform/ui/Ui.h"
#include "reportengine/ReportError.h"
#include "reportengine/preview/PageView.h"
#include "reportengine/preview/PreviewWindow.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// Gives nullptr when the dialog has no such button, which the last test relies on; callers that
// click need it to exist.
QToolButton* button(QDialog& d, const char* name) { return d.findChild<QToolButton*>(name); }
QString label(QDialog& d) { return d.findChild<QLabel*>("LblPage")->text(); }

TEST(PreviewWindowTest, PagesAreShownAndLaidOutAsTheUserMovesThroughThem) {
  TClientDataSet rows;
  // Three pages: Letter less its margins is about 980 units high, the headers and footer take
  // 70.24, and 910 / 15.12 gives 60 rows a page, so 60, 60 and 10.
  test::fillRows(rows, 130);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  r.onPreview = [](PreviewWindow& w) { w.setWindowTitle("Mi programa"); };
  QTemporaryDir dir;
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueFile(dir.filePath("desde-preview.pdf"));
  QStringList seen;
  ui.queueModal([&](QDialog& d) {
    seen << d.objectName() << d.windowTitle() << label(d);
    // Pages are laid out on demand: the label carries no total until the End key forces the rest.
    EXPECT_EQ(r.prepared()->pagesReady(), 1);
    button(d, "BtnNext")->click();
    seen << label(d);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&d, &end);
    seen << label(d);
    EXPECT_FALSE(button(d, "BtnNext")->isEnabled());
    button(d, "BtnFirst")->click();
    seen << label(d);
    auto* view = d.findChild<PageView*>("PageView");
    EXPECT_EQ(view->page()->number, 1);
    EXPECT_GT(view->width(), 800);  // Letter at 100 %
    button(d, "BtnExportPdf")->click();
    return int(platform::mrCancel);
  });
  r.showPreview();
  EXPECT_EQ(seen, QStringList({"PreviewWindow", "Mi programa", QString::fromUtf8("Página 1"),
                               QString::fromUtf8("Página 2"), QString::fromUtf8("Página 3 de 3"),
                               QString::fromUtf8("Página 1 de 3")}));
  EXPECT_EQ(test::readPdf(dir.filePath("desde-preview.pdf")).size(), 3);
  EXPECT_TRUE(ui.allUsed());
}

TEST(PreviewWindowTest, AnErrorOnALaterPageIsShownAndTheWindowStaysOnTheLastGoodPage) {
  TClientDataSet rows;
  test::fillRows(rows, 130);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  // Row 70 falls on page two (rows 61 to 120), so the window opens normally and the error comes
  // only with Next.
  r.findBand("MasterData1")->beforePrint = [&](Band&) {
    if (r.value("Rows", "N").toInt() == 70) throw EReportError("fila dañada");
  };
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueModal([&](QDialog& d) {
    button(d, "BtnNext")->click();
    EXPECT_EQ(label(d), QString::fromUtf8("Página 1"));
    return int(platform::mrCancel);
  });
  r.showPreview();
  EXPECT_EQ(ui.texts(), QStringList({"fila dañada"}));
}

TEST(PreviewWindowTest, PrintingSendsEveryPageToThePrinterChosenInTheDialog) {
  TClientDataSet rows;
  test::fillRows(rows, 130);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  QTemporaryDir dir;
  const QString out = dir.filePath("impreso.pdf");
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueModal([&](QDialog& d) {
    button(d, "BtnPrint")->click();
    return int(platform::mrCancel);
  });
  // Second in the queue because the print dialog opens from inside the first lambda.
  ui.queueModal([&](QDialog& d) {
    auto& dialog = static_cast<QPrintDialog&>(d);
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(out);
    return int(QDialog::Accepted);
  });
  r.showPreview();
  EXPECT_EQ(ui.modals, (std::vector<QString>{"PreviewWindow", "PrintDialog"}));
  const auto pages = test::readPdf(out);
  ASSERT_EQ(pages.size(), 3);
  EXPECT_NEAR(pages[0].size.width(), 612, 0.5);
  EXPECT_TRUE(pages[2].joined().contains("Pie 3"));
}

TEST(PreviewWindowTest, TheTemplateChoosesWhichButtonsShow) {
  Report r;
  test::buildListing(r);
  // No dataset is bound here, so each reference to it is removed before prepare.
  r.findBand("MasterData1")->setDataSetName(QString());
  r.findItem("Name")->setBinding(QString(), QString());
  r.find<TextItem>("Amount")->setText("x");
  r.options().previewButtons = {"zoom"};
  r.prepare();
  PreviewWindow w(r);
  EXPECT_FALSE(button(w, "BtnExportPdf"));
  EXPECT_TRUE(button(w, "BtnNext")->isHidden());
}

}  // namespace
