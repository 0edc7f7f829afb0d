// The report engine against the floor of what it does: N rows (default
// 10 000, or argv[1]) of 8 cells, with a page header, a repeated column
// header and a page footer, written to PDF
//   - by the engine (template-free report built in code over a dataset),
//   - by a plain program drawing the same texts at the same places with
//     QPainter into a QPdfWriter.
// Each run is a child process of its own (so its peak memory is its own);
// the medians of 5 runs are compared (the engine's cells stretch to the
// tallest, as the automatic layout of the dynamic reports makes them): the engine within 2x of the plain
// program, its peak memory under 100 MB. Then the preview's first page is
// timed at N and at 10 N rows: under 0.3 s each.
#include "platform/db/TClientDataSet.h"
#include "reportengine/Report.h"
#include "reportengine/layout/ReportLayout.h"
#include "reportengine/render/PagePainter.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "../common/Median.h"

using namespace reportengine;

namespace {

constexpr int kCols = 8;
constexpr double kCellW = 92.5;
constexpr double kRowH = 15.12;

void fill(TClientDataSet& ds, int rows) {
  for (int c = 0; c < kCols; ++c)
    ds.FieldDefs().append({QStringLiteral("C%1").arg(c), c % 2 ? remote::FieldType::Float : remote::FieldType::String, 30});
  ds.CreateDataSet();
  ds.setLogChanges(false);
  QVariantList v(kCols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kCols; ++c)
      v[c] = c % 2 ? QVariant(r * 1000.0 + c + 0.25) : QVariant(QStringLiteral("Texto %1-%2").arg(r).arg(c));
    ds.AppendRecord(v);
  }
}

void build(Report& r) {
  ReportPage* page = r.addPage();
  page->setPaper(PaperSize::letter());
  page->setMargins(10);
  auto text = [](Band* b, const QString& name, double left, double width, const QString& t) {
    auto* item = b->add<TextItem>(name, left, 0, width, kRowH);
    item->setText(t);
    item->font().sizePt = 8;
    return item;
  };
  Band* ph = page->addBand(BandKind::PageHeader, "PH", 40);
  text(ph, "Title", 0, 400, "Listado de prueba");
  text(ph, "Page", 600, 140, "Página: [PAGE#]");
  Band* h = page->addBand(BandKind::Header, "H", kRowH);
  h->setReprintOnNewPage(true);
  Band* d = page->addBand(BandKind::MasterData, "D", kRowH);
  d->setDataSetName("Rows");
  d->setStretch(true);  // as the automatic layout of the dynamic reports
  for (int c = 0; c < kCols; ++c) {
    text(h, QStringLiteral("H%1").arg(c), c * kCellW, kCellW, QStringLiteral("Columna %1").arg(c))->font().bold = true;
    auto* cell = text(d, QStringLiteral("D%1").arg(c), c * kCellW, kCellW, QString());
    cell->setBinding("Rows", QStringLiteral("C%1").arg(c));
    cell->setStretch(StretchMode::MaxHeight);
  }
  Band* pf = page->addBand(BandKind::PageFooter, "PF", kRowH);
  text(pf, "Foot", 0, 300, "Usuario: [PAGE#]");
}

long peakKb() {
  QFile f("/proc/self/status");
  f.open(QIODevice::ReadOnly);
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

int runEngine(int rows, const QString& out) {
  TClientDataSet ds;
  fill(ds, rows);
  Report r;
  build(r);
  r.bindDataSet("Rows", &ds);
  QElapsedTimer t;
  t.start();
  r.exportToPdf(out);
  std::printf("%.4f %ld\n", t.nsecsElapsed() / 1e9, peakKb());
  return 0;
}

// The same texts at the same places, drawn directly.
int runPlain(int rows, const QString& out) {
  TClientDataSet ds;
  fill(ds, rows);
  QElapsedTimer t;
  t.start();
  QPdfWriter w(out);
  w.setResolution(1200);
  w.setPageSize(QPageSize(QPageSize::Letter));
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&w);
  const double s = w.resolution() / 96.0;
  p.scale(s, s);
  QFont f("Arial");
  f.setPointSizeF(8 * 96.0 / w.logicalDpiY());
  QFont bold = f;
  bold.setBold(true);
  const double left = mmToUnits(10), top = mmToUnits(10);
  const double footerTop = mmToUnits(279.4 - 10) - kRowH;
  int row = 0, pageNo = 0;
  auto cell = [&](double x, double y, double width, const QString& text) {
    p.drawText(QRectF(x + 2, y + 1, width - 4, kRowH - 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  };
  while (row < rows || pageNo == 0) {
    if (pageNo++) w.newPage();
    p.setFont(f);
    cell(left, top, 400, "Listado de prueba");
    cell(left + 600, top, 140, QStringLiteral("Página: %1").arg(pageNo));
    double y = top + 40;
    p.setFont(bold);
    for (int c = 0; c < kCols; ++c) cell(left + c * kCellW, y, kCellW, QStringLiteral("Columna %1").arg(c));
    y += kRowH;
    p.setFont(f);
    for (; row < rows && y + kRowH <= footerTop; ++row, y += kRowH)
      for (int c = 0; c < kCols; ++c) cell(left + c * kCellW, y, kCellW, ds.displayTextAt(row, ds.Fields(c)));
    cell(left, footerTop, 300, QStringLiteral("Usuario: %1").arg(pageNo));
  }
  p.end();
  std::printf("%.4f %ld\n", t.nsecsElapsed() / 1e9, peakKb());
  return 0;
}

// Time until the preview can show page 1: the run's start and its first
// page laid out and painted.
double firstPageSeconds(int rows) {
  TClientDataSet ds;
  fill(ds, rows);
  Report r;
  build(r);
  r.bindDataSet("Rows", &ds);
  QImage img(816, 1056, QImage::Format_RGB32);
  QElapsedTimer t;
  t.start();
  const PreparedPage* page = r.prepare().page(0);
  QPainter p(&img);
  paintPage(p, *page, 1.0);
  return t.nsecsElapsed() / 1e9;
}

struct Sample {
  double seconds;
  long peakKb;
};

Sample child(const QString& self, const char* mode, int rows, const QString& out) {
  QProcess p;
  p.start(self, {mode, QString::number(rows), out});
  p.waitForFinished(-1);
  const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
  return {parts.value(0).toDouble(), parts.value(1).toLong()};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString mode = argc > 1 ? argv[1] : QString();
  if (mode == "engine") return runEngine(QString(argv[2]).toInt(), argv[3]);
  if (mode == "plain") return runPlain(QString(argv[2]).toInt(), argv[3]);
  const int rows = argc > 1 ? mode.toInt() : 10000;
  QTemporaryDir dir;
  std::vector<double> engine, plain;
  long enginePeak = 0, plainPeak = 0;
  for (int i = 0; i < 5; ++i) {
    const Sample e = child(app.applicationFilePath(), "engine", rows, dir.filePath("engine.pdf"));
    const Sample p = child(app.applicationFilePath(), "plain", rows, dir.filePath("plain.pdf"));
    engine.push_back(e.seconds);
    plain.push_back(p.seconds);
    enginePeak = std::max(enginePeak, e.peakKb);
    plainPeak = std::max(plainPeak, p.peakKb);
  }
  const double ratio = median(engine) / std::max(1e-6, median(plain));
  const double first = firstPageSeconds(rows), firstLarge = firstPageSeconds(rows * 10);
  std::printf("rows: %d x %d cells\n", rows, kCols);
  std::printf("engine to PDF: %.3f s (median of 5), peak %.1f MB\n", median(engine), enginePeak / 1024.0);
  std::printf("plain QPainter to PDF: %.3f s (median of 5), peak %.1f MB\n", median(plain), plainPeak / 1024.0);
  std::printf("ratio: %.2f (limit 2.00); engine peak limit 100 MB\n", ratio);
  std::printf("preview first page: %.3f s at %d rows, %.3f s at %d rows (limit 0.300)\n", first, rows, firstLarge,
              rows * 10);
  std::fflush(stdout);
  const bool ok = ratio <= 2.0 && enginePeak < 100 * 1024 && first < 0.3 && firstLarge < 0.3;
  return ok ? 0 : 1;
}
