/*
 * Checks that report templates survive saving and loading, and that bad ones are refused whole.
 * The first test fills a listing with values that are hard to carry in XML and expects a loaded
 * copy to save to the same bytes. The second feeds broken templates to fresh reports and expects
 * each report to stay as it was. The third registers a query class held in memory, so that a
 * loaded template can recreate the query and run on its rows.
 */
#include "ReportFixture.h"
#include "common/QStringPrinter.h"
#include "reportengine/ReportError.h"
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// Encoded anew on each call and later compared with the loaded image, so equal pictures must
// encode to equal bytes.
QByteArray pngBytes() {
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// A report touching every part of the format.
void buildFull(Report& r) {
  test::buildListing(r);
  r.options().name = "Completo";
  r.options().previewButtons = {"print", "export", "zoom"};
  r.options().previewZoom = 1.5;
  r.options().script = "begin\nend.";
  r.addDataSetName("QryGnEmpre");
  r.variables().add(" Globales", "gStCodUsua");
  r.variables().add(" Reporte", "gStTitulo", "'Título con \"comillas\" & <signos>'");
  // An XML parser folds a bare CR LF into LF, and turns tabs and line breaks in attributes into
  // blanks, so these characters survive only if saving escapes them.
  r.variables().add(" Reporte", "gStLineas", "'uno' +\r\n\t'dos'");
  ReportPage* page = r.pages().front().get();
  page->setOrientation(Orientation::Landscape);
  page->leftMarginMm = 12.5;
  Band* ph = page->findBand("PageHeader1");
  ph->setStretch(true);
  auto* pic = ph->add<PictureItem>("Logo", 0, 0, 151.1812, 94.48825);
  pic->setImageData(pngBytes());
  pic->setCentered(true);
  pic->setOpaque(true);
  auto* bound = ph->add<PictureItem>("LogoEmpresa", 160, 0, 40, 40);
  bound->setBinding("QryGnEmpre", "BMP_REPO");
  test::addText(ph, "Controls", 0, 10, "a\r\nb\tc\rd  ");
  // U+0007 is not allowed in XML 1.0, even as a character reference. The byte comparison still
  // holds because the first save already writes the replacement.
  test::addText(ph, "Bell", 0, 10, QString("x") + QChar(7) + "y");
  // Top and height come last in addText, so this is the rectangle (151.1812, 11.33859, 200,
  // 18.89765) checked after loading.
  auto* t = test::addText(ph, "Styled", 151.1812, 200, "línea 1\nlínea 2 [DATE]", 11.33859, 18.89765);
  t->font() = FontSpec{"Arial", 10, true, true, true, QColor(10, 20, 30)};
  t->setHAlign(HAlign::Justify);
  t->setVAlign(VAlign::Center);
  t->setBackground(QColor(192, 192, 192));
  t->setFrame(true);
  t->setWordWrap(false);
  t->setStretch(StretchMode::MaxHeight);
  t->setShiftWhenOverlapped(true);
  page->findBand("MasterData1")->setRowCount(3);
}

TEST(TemplateXmlTest, ATemplateLoadsBackToTheSameReport) {
  Report original;
  buildFull(original);
  const QByteArray bytes = original.saveToBytes();
  Report copy;
  copy.loadFromBytes(bytes);
  EXPECT_EQ(copy.saveToBytes(), bytes);

  // A few values read back through the model, not only the bytes.
  EXPECT_EQ(copy.options().previewButtons, QStringList({"print", "export", "zoom"}));
  EXPECT_EQ(copy.dataSetNames(), QStringList({"Rows", "QryGnEmpre"}));
  EXPECT_EQ(copy.variables().find("gStTitulo")->expression,
            QString::fromUtf8("'Título con \"comillas\" & <signos>'"));
  auto* t = copy.find<TextItem>("Styled");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text(), QString::fromUtf8("línea 1\nlínea 2 [DATE]"));
  EXPECT_EQ(copy.find<TextItem>("Controls")->text(), "a\r\nb\tc\rd  ");
  EXPECT_EQ(copy.variables().find("gStLineas")->expression, "'uno' +\r\n\t'dos'");
  // A character XML cannot carry comes back as the replacement character.
  EXPECT_EQ(copy.find<TextItem>("Bell")->text(), QString("x") + QChar(0xFFFD) + "y");
  // QRectF compares with a small tolerance; the exact digits are covered by the byte comparison.
  EXPECT_EQ(t->rect(), QRectF(151.1812, 11.33859, 200, 18.89765));
  EXPECT_EQ(t->font(), (FontSpec{"Arial", 10, true, true, true, QColor(10, 20, 30)}));
  EXPECT_EQ(copy.find<PictureItem>("Logo")->imageData(), pngBytes());
  EXPECT_EQ(copy.find<PictureItem>("LogoEmpresa")->dataField(), "BMP_REPO");
  EXPECT_EQ(copy.pages().front()->orientation(), Orientation::Landscape);
  EXPECT_EQ(copy.findBand("Header1")->reprintOnNewPage(), true);
}

TEST(TemplateXmlTest, ADamagedTemplateIsRefusedWithAMessageAndTheReportKeepsItsContent) {
  Report good;
  test::buildListing(good);
  const QByteArray valid = good.saveToBytes();
  QByteArray badNumber = valid;
  // The page header is the band 40 high. replace changes nothing when its pattern is absent, and
  // the still valid bytes would then be accepted and fail the test, so these patterns must follow
  // the way saving writes attributes.
  badNumber.replace("height=\"40\"", "height=\"cuarenta\"");
  QByteArray badKind = valid;
  badKind.replace("kind=\"header\"", "kind=\"lateral\"");
  QByteArray badColour = valid;
  badColour.replace("color=\"#ff000000\"", "color=\"verde\"");
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("esto no es XML"),
      QByteArray("<?xml version=\"1.0\"?><otro/>"),
      valid.left(valid.size() / 2),
      badNumber,
      badKind,
      badColour,
      QByteArray("<report format=\"velmor-report\" version=\"1\"><queries><query class=\"TDesconocida\" name=\"Q\"/></queries></report>"),
      QByteArray("<report format=\"velmor-report\" version=\"99\"/>"),
  };
  for (const QByteArray& bytes : cases) {
    Report r;
    test::buildListing(r);
    // The valid template holds the same listing, so this variable sets the report apart from it: a
    // load that overwrote anything before failing would show in the bytes.
    r.variables().add("", "gKeep", "'sí'");
    const QByteArray before = r.saveToBytes();
    try {
      r.loadFromBytes(bytes);
      ADD_FAILURE() << "accepted: " << bytes.left(80).toStdString();
    } catch (const ETemplateError& e) {
      EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("La plantilla del reporte está dañada y no se pudo abrir (")))
          << e.message().toStdString();
      EXPECT_TRUE(e.message().endsWith(QString::fromUtf8("El reporte no se modificó."))) << e.message().toStdString();
    }
    EXPECT_EQ(r.saveToBytes(), before);
    EXPECT_EQ(r.state(), ReportState::Idle);
  }
}

// A query class as a caller registers it: rows from memory, a property of its own.
class MemoryQuery : public CustomQuery {
 public:
  // Must equal the name given to registerClass, as a template names its query classes by this
  // text.
  QString className() const override { return "TMemoryQuery"; }
  QString description() const override { return "Consulta en memoria"; }
  TDataSet* dataSet() override { return &rows; }
  // Rebuilds the list from the SQL, so a parameter loses its expression whenever the text changes;
  // set the expression after setSql.
  void sqlChanged() override { params().clear(); if (sql().join(' ').contains(":P1")) params().append({"P1"}); }
  void updateParams() override {
    // The expression "1 + 1" leaves 2 in value.
    for (QueryParam& p : params()) p.value = report()->evaluate(p.expression);
  }
  void open() override {
    opened = true;
    // fillRows defines the fields and creates the dataset, so it must not run again on one that is
    // already active.
    if (!rows.Active()) test::fillRows(rows, 2);
  }
  QMap<QString, QString> properties() const override { return {{"DataBase", database}}; }
  // A missing key gives an empty string.
  void setProperties(const QMap<QString, QString>& p) override { database = p.value("DataBase"); }
  TClientDataSet rows;
  QString database;
  bool opened = false;
};

TEST(TemplateXmlTest, QueriesOfARegisteredClassTravelWithTheTemplateAndRunWithTheReport) {
  QueryRegistry::registerClass("TMemoryQuery", "Consulta en memoria", [] { return std::make_unique<MemoryQuery>(); });
  Report r;
  // The listing reads from "Q1", the name given to the query below; that shared name is what ties
  // the bands to it.
  test::buildListing(r, "Q1");
  auto* q = static_cast<MemoryQuery*>(r.addQuery(std::make_unique<MemoryQuery>()));
  q->setName("Q1");
  q->setSql({"SELECT * FROM T", "WHERE X = :P1"});
  // The parameter exists only because setSql has led to sqlChanged, which found :P1 in the second
  // line.
  q->params()[0].expression = "1 + 1";
  q->database = "Servidor";
  Report copy;
  copy.loadFromBytes(r.saveToBytes());
  EXPECT_EQ(copy.saveToBytes(), r.saveToBytes());
  auto* loaded = static_cast<MemoryQuery*>(copy.findQuery("Q1"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->database, "Servidor");
  EXPECT_EQ(loaded->sql(), QStringList({"SELECT * FROM T", "WHERE X = :P1"}));
  // No dataset is bound by hand, so the run itself has to evaluate the parameters and open the
  // query.
  PreparedReport& run = copy.prepare();
  EXPECT_TRUE(loaded->opened);
  EXPECT_EQ(loaded->params()[0].value.toInt(), 2);
  EXPECT_TRUE(run.page(0)->texts().contains("Fila 2"));
  // The registry outlives the test, so the class is taken out again.
  QueryRegistry::unregisterClass("TMemoryQuery");
}

}  // namespace
