/*
 * Checks what a report run puts on its pages: which rows land where, the exact rectangles of the
 * printed elements, and their texts and images. The tests build a report in code, bind datasets by
 * name, call prepare() and read the elements back from the prepared pages by item name. Pages are
 * indexed from 0 and may be laid out on demand, so a test that needs the total calls layOutAll().
 * Bound datasets are held by address and are declared before the report for that reason.
 */
#include "ReportFixture.h"
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "common/QStringPrinter.h"
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

int countOf(const PreparedPage& page, const QString& name) { return page.elementsOf(name).size(); }

TEST(LayoutTest, RowsFlowOverPagesWithHeadersAndFootersOnEach) {
  TClientDataSet rows;
  test::fillRows(rows, 100);
  // Moves from row 1 to row 5, a place the run would not leave the cursor at by chance; it is
  // checked at the end.
  rows.MoveBy(4);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  PreparedReport& run = r.prepare();
  ASSERT_EQ(run.layOutAll(), 2);
  // Letter minus margins, page header and footer leaves room for the
  // column header and 60 rows of 15.12.
  const PreparedPage& p1 = *run.page(0);
  const PreparedPage& p2 = *run.page(1);
  EXPECT_EQ(countOf(p1, "Name"), 60);
  EXPECT_EQ(countOf(p2, "Name"), 40);
  for (const PreparedPage* p : {&p1, &p2}) {
    EXPECT_EQ(countOf(*p, "HdrName"), 1);
    EXPECT_EQ(p->elementsOf("PageNo")[0]->text, QString("Página: %1").arg(p->number));
    EXPECT_EQ(p->elementsOf("Footer")[0]->text, QString("Pie %1").arg(p->number));
    // The footer sits on the bottom margin.
    EXPECT_NEAR(p->elementsOf("Footer")[0]->rect.bottom(), mmToUnits(279.4 - 10), 1e-6);
  }
  const double left = mmToUnits(10), top = mmToUnits(10);
  // The page header takes the first 40 units under the margin, the column header the next 15.12,
  // and the first row follows directly below.
  EXPECT_EQ(p1.elementsOf("HdrName")[0]->rect, QRectF(left, top + 40, 200, 15.12));
  EXPECT_EQ(p1.elementsOf("Name")[0]->rect, QRectF(left, top + 40 + 15.12, 200, 15.12));
  EXPECT_EQ(p2.elementsOf("Name")[0]->text, "Fila 61");
  // Index 39 is the last of the 40 rows on this page, row 100, and its amount is 100 * 1.5 = 150.
  EXPECT_EQ(p2.elementsOf("Amount")[39]->text, "150");
  // The caller's cursor stays where it was.
  EXPECT_EQ(rows.RecNo(), 5);
}

TEST(LayoutTest, PreviewRunsLayOutOnlyThePagesAskedFor) {
  TClientDataSet rows;
  test::fillRows(rows, 6000);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  PreparedReport& run = r.prepare();
  // prepare() lays out just the first page; asking for page(9) then adds the pages up to that one
  // and no more.
  EXPECT_EQ(run.pagesReady(), 1);
  EXPECT_FALSE(run.complete());
  ASSERT_TRUE(run.page(9));
  EXPECT_EQ(run.pagesReady(), 10);
  // Nine full pages of 60 rows come before it, so the page starts with row 541.
  EXPECT_EQ(run.page(9)->elementsOf("Name")[0]->text, "Fila 541");
  EXPECT_EQ(run.layOutAll(), 100);
  // 6000 rows at 60 a page fill indexes 0 to 99, so index 100 is past the end and gives null.
  EXPECT_EQ(run.page(100), nullptr);
}

TEST(LayoutTest, AnEmptyDatasetGivesOnePageWithoutTheColumnHeader) {
  TClientDataSet rows;
  test::fillRows(rows, 0);
  Report r;
  test::buildListing(r);
  r.bindDataSet("Rows", &rows);
  PreparedReport& run = r.prepare();
  ASSERT_EQ(run.layOutAll(), 1);
  EXPECT_EQ(countOf(*run.page(0), "HdrName"), 0);
  // The page footer does not depend on rows, so it is still printed on the single page.
  EXPECT_EQ(countOf(*run.page(0), "Footer"), 1);
}

TEST(LayoutTest, StretchedTextsGrowTheirBandAndShiftWhatLiesBelow) {
  Report r;
  ReportPage* page = r.addPage();
  Band* band = page->addBand(BandKind::MasterData, "Data", 40);
  // With no dataset the row count decides how often the band prints.
  band->setRowCount(1);
  band->setStretch(true);
  // Thirty words in a width of 60 have to wrap over many lines, which makes the text much taller
  // than its 15 units.
  auto* tall = test::addText(band, "Tall", 0, 60, QString("palabra ").repeated(30), 0, 15);
  tall->setStretch(StretchMode::ActualHeight);
  auto* below = test::addText(band, "Below", 0, 60, "debajo", 20, 15);
  below->setShiftWhenOverlapped(true);
  auto* fixed = test::addText(band, "Fixed", 0, 60, "fijo", 20, 15);  // does not shift
  auto* beside = test::addText(band, "Beside", 100, 60, "al lado", 20, 15);
  beside->setShiftWhenOverlapped(true);  // nothing above it grows
  auto* cell = test::addText(band, "Cell", 200, 60, "celda", 0, 15);
  cell->setStretch(StretchMode::MaxHeight);
  const PreparedPage& p = *r.prepare().page(0);
  const double top = mmToUnits(10), left = mmToUnits(10);
  const QRectF t = p.elementsOf("Tall")[0]->rect;
  // The shift checks below mean something only if the text really grew, so the test stops here
  // otherwise.
  ASSERT_GT(t.height(), 100);
  // Below moves down by exactly what Tall gained: if Tall became 115 high, Below would start 100
  // units lower than its designed 20.
  EXPECT_NEAR(p.elementsOf("Below")[0]->rect.top(), top + 20 + (t.height() - 15), 1e-6);
  EXPECT_EQ(p.elementsOf("Fixed")[0]->rect.topLeft(), QPointF(left, top + 20));
  EXPECT_EQ(p.elementsOf("Beside")[0]->rect.topLeft(), QPointF(left + 100, top + 20));
  // The band grew to its lowest object; the MaxHeight cell reaches its bottom.
  const double bandBottom = p.elementsOf("Below")[0]->rect.bottom();
  EXPECT_NEAR(p.elementsOf("Cell")[0]->rect.bottom(), bandBottom, 1e-6);
}

TEST(LayoutTest, BeforePrintHandlersSeeTheRowBeingPrintedAndBandsWithoutDataRepeat) {
  TClientDataSet rows;
  test::fillRows(rows, 3);
  Report r;
  ReportPage* page = r.addPage();
  Band* data = page->addBand(BandKind::MasterData, "Data", 15);
  data->setDataSetName("Rows");
  r.bindDataSet("Rows", &rows);
  auto* kind = test::addText(data, "Kind", 0, 100, QString());
  test::addText(data, "Line", 100, 100, "[LINE#]");
  data->beforePrint = [&](Band& b) {
    // The handler reads the bound dataset through the report, so the value it gets depends on the
    // run having moved to the row before calling it.
    b.find<TextItem>("Kind")->setText(r.value("Rows", "N").toInt() == 2 ? "Normal" : "Otro");
  };
  QStringList seen;
  // The report-wide handler is called in addition to the band's own one, and also for the band
  // added after this line.
  r.onBeforePrint = [&](Band& b) { seen << b.name(); };
  Band* fixed = page->addBand(BandKind::MasterData, "Fixed", 15);
  fixed->setRowCount(2);
  test::addText(fixed, "Copy", 0, 100, "copia [LINE#]");
  const PreparedPage& p = *r.prepare().page(0);
  QStringList kinds, copies;
  for (auto* e : p.elementsOf("Kind")) kinds << e->text;
  for (auto* e : p.elementsOf("Copy")) copies << e->text;
  EXPECT_EQ(kinds, QStringList({"Otro", "Normal", "Otro"}));
  EXPECT_EQ(p.elementsOf("Line")[2]->text, "3");
  // [LINE#] starts again at 1 for the second band and counts its repetitions, as there are no rows
  // to count.
  EXPECT_EQ(copies, QStringList({"copia 1", "copia 2"}));
  EXPECT_EQ(seen, QStringList({"Data", "Data", "Data", "Fixed", "Fixed"}));
  (void)kind;
}

TEST(LayoutTest, APictureBoundToABlobFieldShowsTheImageOfTheRow) {
  QImage img(8, 4, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  // BMP stores the pixels without loss, so the colour can be compared exactly after the round trip
  // through the blob field.
  img.save(&buf, "BMP");
  TClientDataSet rows;
  test::fillRows(rows, 1);
  rows.Edit();
  rows.FieldByName("PIC")->setAsBytes(bytes);
  rows.Post();
  Report r;
  Band* band = r.addPage()->addBand(BandKind::PageHeader, "PH", 50);
  band->add<PictureItem>("Logo", 0, 0, 80, 40)->setBinding("Rows", "PIC");
  r.bindDataSet("Rows", &rows);
  const PreparedPage& p = *r.prepare().page(0);
  ASSERT_EQ(p.elementsOf("Logo").size(), 1);
  // The element keeps the picture in its own 8 by 4 pixels; the item's 80 by 40 units do not
  // resample it.
  EXPECT_EQ(p.elementsOf("Logo")[0]->image.size(), QSize(8, 4));
  EXPECT_EQ(p.elementsOf("Logo")[0]->image.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(LayoutTest, AClosedBoundDatasetIsOpenedFromTheServerByTheRunAndStaysOpen) {
  auto server = test::ServerFixture::sqlite(5);
  auto conn = server.connect();
  ASSERT_EQ(test::ServerFixture::login(*conn, "ADMIN"), 0);
  test::FixedRemoteServer remote(conn);
  TClientDataSet empresa;
  empresa.setRemoteServer(&remote);
  empresa.setProviderName("DtsGnEmpre");
  // The provider name must be set before its parameters can be fetched. The dataset is left closed
  // on purpose, so that the run has to open it.
  empresa.FetchParams();
  empresa.Params().CreateParam(remote::FieldType::SmallInt, "PSM_COD_EMPR", ptInput)->setValue(1);
  Report r;
  Band* band = r.addPage()->addBand(BandKind::PageHeader, "PH", 60);
  test::addText(band, "Empresa", 0, 400, "[QryGnEmpre.\"NOM_EMPR\"]");
  band->add<PictureItem>("Logo", 400, 0, 100, 50)->setBinding("QryGnEmpre", "BMP_REPO");
  r.bindDataSet("QryGnEmpre", &empresa);
  const PreparedPage& p = *r.prepare().page(0);
  EXPECT_TRUE(empresa.Active());
  // Rules out a blank name, which would let the comparison on the next line pass with two empty
  // strings.
  EXPECT_FALSE(p.elementsOf("Empresa")[0]->text.trimmed().isEmpty());
  EXPECT_EQ(p.elementsOf("Empresa")[0]->text, empresa.FieldByName("NOM_EMPR")->DisplayText());
  EXPECT_FALSE(p.elementsOf("Logo")[0]->image.isNull());
}

}  // namespace
