/*
 * Exports reports to PDF files in temporary directories and reads the files back to check page
 * size, word positions and text order. Expected positions are computed from the margin and the
 * layout units converted to points. The last test checks failures: an export that breaks off
 * halfway must not touch an existing file at the target, and a path that cannot be written raises
 * an error.
 */
#include "PdfText.h"
#include "ReportFixture.h"
#include "common/QStringPrinter.h"
#include "platform/db/FormatSettings.h"
#include "reportengine/ReportError.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// The 10 mm page margin in PDF points, 72 to the inch: about 28.35.
constexpr double kMarginPt = 10 * 72 / 25.4;

// A file that cannot be opened yields an empty array, so a missing file fails a comparison with
// expected content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(PdfExportTest, EveryPageCarriesItsHeadersRowsAndNumberWhereTheLayoutPutThem) {
  TClientDataSet rows;
  test::fillRows(rows, 130);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  QTemporaryDir dir;
  const QString file = dir.filePath("listado.pdf");
  r.exportToPdf(file);
  const auto pages = test::readPdf(file);
  // 130 rows at 60 a page give 60, 60 and 10.
  ASSERT_EQ(pages.size(), 3);
  QString all;
  for (int i = 0; i < pages.size(); ++i) {
    const test::PdfPage& p = pages[i];
    EXPECT_NEAR(p.size.width(), 612, 0.5);   // Letter in points
    EXPECT_NEAR(p.size.height(), 792, 0.5);
    const QString text = p.joined();
    EXPECT_TRUE(text.startsWith("Listado de prueba")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Página: %1").arg(i + 1)));
    EXPECT_TRUE(text.contains(QString("Pie %1").arg(i + 1)));
    // Column header: left margin plus the text's padding, below the page header.
    const test::PdfWord* name = p.find("Nombre");
    ASSERT_TRUE(name);
    EXPECT_NEAR(name->box.left(), kMarginPt + 2 * kPointsPerUnit, 1.0);
    EXPECT_NEAR(name->box.top(), kMarginPt + 41 * kPointsPerUnit, 3.0);
    const test::PdfWord* value = p.find("Valor");
    ASSERT_TRUE(value);
    // The second column starts at 200 units, and the text's padding adds 2.
    EXPECT_NEAR(value->box.left(), kMarginPt + 202 * kPointsPerUnit, 1.0);
    // The space between pages lets the last row of a page match the search below, which expects a
    // space on both sides.
    all += text + " ";
  }
  // Every row once, in order, each value beside its name.
  int at = 0;
  for (int n = 1; n <= 130; ++n) {
    // The surrounding spaces keep row 1 from matching row 10 or 100.
    const QString cell = QString(" Fila %1 %2 ").arg(n).arg(FloatToStr(n * 1.5));
    const int found = all.indexOf(cell, at);
    ASSERT_GE(found, 0) << cell.toStdString() << " in " << all.mid(at, 300).toStdString();
    // Advances one character, not the whole match, because the space ending one cell is also the
    // space that starts the next.
    at = found + 1;
  }
  // Row 61 is the first one after a page break, where a row printed twice would show.
  EXPECT_EQ(all.count(" Fila 61 "), 1);
}

TEST(PdfExportTest, LandscapePagesComeOutLandscape) {
  Report r;
  test::buildListing(r);
  r.pages().front()->setOrientation(Orientation::Landscape);
  // Clearing the data names, setting one row and giving Amount a plain text lets the listing print
  // with no dataset bound.
  r.findBand("MasterData1")->setDataSetName(QString());
  r.findBand("MasterData1")->setRowCount(1);
  r.findItem("Name")->setBinding(QString(), QString());
  r.find<TextItem>("Amount")->setText("uno");
  QTemporaryDir dir;
  r.exportToPdf(dir.filePath("l.pdf"));
  const auto pages = test::readPdf(dir.filePath("l.pdf"));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_NEAR(pages[0].size.width(), 792, 0.5);
  EXPECT_NEAR(pages[0].size.height(), 612, 0.5);
}

TEST(PdfExportTest, AFailedExportLeavesThePreviousFileAsItWas) {
  TClientDataSet rows;
  test::fillRows(rows, 130);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  r.findBand("MasterData1")->beforePrint = [&](Band&) {
    // Row 100 falls on the second page, so the export fails after a full page has already been
    // laid out.
    if (r.value("Rows", "N").toInt() == 100) throw EReportError("fallo en la fila 100");
  };
  QTemporaryDir dir;
  const QString file = dir.filePath("listado.pdf");
  QFile old(file);
  old.open(QIODevice::WriteOnly);
  old.write("anterior");
  old.close();
  EXPECT_THROW(r.exportToPdf(file), EReportError);
  EXPECT_EQ(readAll(file), "anterior");
  // The listing also shows that no partial or temporary file is left beside the old one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"listado.pdf"}));

  try {
    // The directories in this path do not exist, so the file cannot be created.
    r.exportToPdf(dir.filePath("no/existe/x.pdf"));
    ADD_FAILURE();
  } catch (const EReportError& e) {
    EXPECT_TRUE(e.message().startsWith("No se pudo escribir el archivo PDF")) << e.message().toStdString();
  }
}

}  // namespace
