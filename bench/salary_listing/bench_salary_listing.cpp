// The decent-salary listing to PDF: N rows (default 10 000, or argv[1]) of
// the listing's fields held in memory, written by the report engine and by a
// plain QPainter/QPdfWriter program drawing the same texts at the same
// places. Each run is a child process of its own, so its peak memory
// (VmHWM) is its own. Limits: the engine within 2x of the plain program
// (medians of 5 runs), under 100 MB, and the first page laid out for the
// preview within 0.3 s.
#include "platform/db/TClientDataSet.h"
#include "reportengine/Report.h"
#include "reportengine/layout/ReportLayout.h"
#include "salary/SalaryListing.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "../common/Median.h"

namespace {

// One entry of the listing's dataset: fill turns each into a field definition, giving String
// fields a size of 40 and the others 0.
struct Column {
  const char* field;
  remote::FieldType type;
};

// The order is a contract with rowValues, whose values carry no names: the n-th value belongs to
// the n-th entry here, so a column added or moved must change in both places.
const Column kColumns[] = {
    {"COD_EMPL", remote::FieldType::Float},      {"NRO_CONT", remote::FieldType::String},
    {"DtfCodInte", remote::FieldType::String},    {"DtfNmbEmpleado", remote::FieldType::String},
    {"DtfApeEmpleado", remote::FieldType::String}, {"TIP_LIQU", remote::FieldType::String},
    {"FEC_LIQU", remote::FieldType::DateTime},   {"DIA_TRAB", remote::FieldType::Integer},
    {"PAG_ANIO", remote::FieldType::Float},      {"SAL_DIGN", remote::FieldType::Float},
    {"DIF_SALA", remote::FieldType::Float},      {"DtfFecIngre", remote::FieldType::DateTime},
    {"DtfFecRetir", remote::FieldType::DateTime}, {"VAL_ACUM", remote::FieldType::Float},
    {"VAL_PROY", remote::FieldType::Float},
};

// Values depend only on i, so every child process measures the same data. For i = 7 the row has
// contract 2 (7 % 3 + 1), code E00007, kind R, date 2023-01-08 and 307 days.
QVariantList rowValues(int i) {
  // The remainder keeps the date within 2023, which has 365 days; a null QTime beside a valid date
  // means midnight.
  const QDateTime d(QDate(2023, 1, 1).addDays(i % 365), QTime());
  return {10000000.0 + i, QString::number(i % 3 + 1), QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0')),
          QStringLiteral("Nombre %1").arg(i), QStringLiteral("Apellido %1").arg(i),
          i % 7 ? QStringLiteral("N") : QStringLiteral("R"), d, 300 + i % 60, 14300000.0 + i, 1520000.0,
          2420000.0 + i, d.addYears(-5), QVariant(), 12870000.0 + i, 18240000.0 + i};
}

// Creates the dataset from kColumns, then appends the rows; the definitions must be complete
// before CreateDataSet.
void fill(TClientDataSet& ds, int rows) {
  for (const Column& c : kColumns) ds.FieldDefs().append({QLatin1String(c.field), c.type, c.type == remote::FieldType::String ? 40 : 0});
  ds.CreateDataSet();
  for (int i = 0; i < rows; ++i) ds.AppendRecord(rowValues(i));
  // Merging the log turns the appended rows into plain loaded data, so no pending insert is kept
  // for each of them.
  ds.MergeChangeLog();
  // Appending leaves the cursor on the last row, so it goes back to the start for the reader.
  ds.First();
}

// The single company record for the heading. Its name and number are the ones runPlain draws as
// fixed texts, and the picture field stays null.
void company(TClientDataSet& ds) {
  ds.FieldDefs().append({QStringLiteral("NOM_EMPR"), remote::FieldType::String, 80});
  ds.FieldDefs().append({QStringLiteral("NIT_EMPR"), remote::FieldType::Float, 0});
  ds.FieldDefs().append({QStringLiteral("BMP_REPO"), remote::FieldType::Blob, 0});
  ds.CreateDataSet();
  ds.AppendRecord({QStringLiteral("Velmor Demo S.A."), 900123456.0, QVariant()});
  ds.MergeChangeLog();
}

// Finds the kernel's high-water mark for this process: a line such as "VmHWM: 51234 kB" loses its
// six-character key and gives 51234. The figure covers the whole process, including Qt and the
// dataset.
long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  f.open(QIODevice::ReadOnly);
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// The engine: the module's listing, bound to the rows.
double runEngine(int rows, const QString& file, bool firstPageOnly) {
  // Declared before the report, so they are destroyed after it; the report is given their
  // addresses.
  TClientDataSet data, empresa;
  fill(data, rows);
  company(empresa);
  reportengine::Report r;
  BuildSalaryListing(r);
  r.bindDataSet(QStringLiteral("QryNmDalvo"), &data);
  r.bindDataSet(QStringLiteral("QryGnEmpre"), &empresa);
  // Answers two names with the user and program that runPlain prints in its footer; the value of
  // any other name is left as it came.
  r.onGetValue = [](const QString& n, QVariant& v) {
    if (n == QLatin1String("gStCodUsua")) v = QStringLiteral("ADMIN");
    if (n == QLatin1String("gStNomProg")) v = QStringLiteral("VNmDalvo");
  };
  // Filling the datasets and building the report stay outside the measured time.
  QElapsedTimer t;
  t.start();
  // The preview mode asks for page 0 only and writes no PDF, so file is unused in it.
  if (firstPageOnly)
    r.prepare().page(0);
  else
    r.exportToPdf(file);
  return t.nsecsElapsed() / 1e6;
}

// The floor: the same texts at the same places with QPainter.
double runPlain(int rows, const QString& file) {
  TClientDataSet data;
  fill(data, rows);
  // Captions and fields run in parallel, 14 each. Entries 3 and 4 of fields are empty because the
  // drawing loop composes those texts itself: the joined names and the settlement kind.
  const char* captions[] = {"Identificación", "Contrato", "Código Interno", "Nombres", "Tipo Liquidación",
                            "Fecha Liquidación", "Dias Trabajados", "Año Pago", "Salario Digno", "Diferencia",
                            "Fecha Ingreso", "Fecha Retiro", "Acumulados del Año", "Proyección Salario Digno"};
  const char* fields[] = {"COD_EMPL", "NRO_CONT", "DtfCodInte", "", "", "FEC_LIQU", "DIA_TRAB",
                          "PAG_ANIO", "SAL_DIGN", "DIF_SALA", "DtfFecIngre", "DtfFecRetir", "VAL_ACUM", "VAL_PROY"};
  QElapsedTimer t;
  t.start();
  QPdfWriter pdf(file);
  pdf.setPageSize(QPageSize(QPageSize::Letter));
  pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  // At 96 units per inch a 3 mm line is 11.34 units and the 25 mm top is 94.49. It has to be set
  // before pdf.height() is read below, since that height is in these units.
  pdf.setResolution(96);
  QPainter p(&pdf);
  QFont bold(QStringLiteral("Arial"));
  bold.setPointSizeF(7);
  bold.setBold(true);
  QFont plain(QStringLiteral("Arial"));
  plain.setPointSizeF(7);
  // A record takes five lines and a gap, 62.37 units. With a printable height of about 980, 13
  // records fit between the top and the footer.
  const double body = pdf.height(), block = 5 * 11.34 + 5.67, footer = 15.12, top = 94.49;
  // Draws the heading and footer of one page and leaves the plain font set. It must run after each
  // newPage, as nothing carries over from the page before.
  auto pageFrame = [&](int page) {
    p.setFont(bold);
    p.drawText(QRectF(151, 11, 453, 19), QStringLiteral("Velmor Demo S.A."));
    p.drawText(QRectF(151, 30, 453, 15), QStringLiteral("NIT: 900123456"));
    p.drawText(QRectF(151, 45, 453, 15), QStringLiteral("Nómina - Maestro Salario Digno"));
    p.drawText(QRectF(151, 60, 453, 15), QStringLiteral("Maestro Salario Digno"));
    p.drawText(QRectF(642, 30, 98, 15), QStringLiteral("Página: %1").arg(page));
    p.drawText(QRectF(642, 45, 98, 15), QStringLiteral("Fecha: ") + QDate::currentDate().toString("dd/MM/yyyy"));
    p.drawText(QRectF(642, 60, 98, 15), QStringLiteral("Hora: ") + QTime::currentTime().toString("hh:mm:ss"));
    p.setFont(plain);
    p.drawText(QRectF(0, body - footer, 151, footer), QStringLiteral("VelmoR: VNmDalvo"));
    p.drawText(QRectF(226, body - footer, 189, footer), QStringLiteral("Usuario: ADMIN"));
    p.drawText(QRectF(415, body - footer, 189, footer), QStringLiteral("Velmor by Mirtela"));
    p.drawText(QRectF(604, body - footer, 136, footer), QStringLiteral("Quenlar"));
  };
  int page = 1;
  double y = top;
  pageFrame(page);
  for (data.First(); !data.Eof(); data.Next()) {
    // Tested before drawing, so a record is never split between pages. After 13 records y is about
    // 905, and 905 + 62 passes the footer's edge near 965.
    if (y + block > body - footer) {
      pdf.newPage();
      pageFrame(++page);
      y = top;
    }
    for (int i = 0; i < 14; ++i) {
      // Cells fill three across, then down: i = 13 lands in column 1, row 4, at x = 246.8 and y +
      // 45.36.
      const double x = (i % 3) * 246.8, yy = y + (i / 3) * 11.34;
      QString v;
      if (i == 3)
        v = data.FieldByName("DtfNmbEmpleado")->DisplayText() + ' ' + data.FieldByName("DtfApeEmpleado")->DisplayText();
      else if (i == 4)
        v = data.FieldByName("TIP_LIQU")->AsString() == "N" ? QStringLiteral("Normal") : QStringLiteral("Reliquidaciòn");
      else
        v = data.FieldByName(QLatin1String(fields[i]))->DisplayText();
      // Each cell switches fonts twice; caption and value widths, 95 + 151.8, add up to the 246.8
      // column step.
      p.setFont(bold);
      p.drawText(QRectF(x, yy, 95, 11.34), Qt::TextWordWrap, QString::fromUtf8(captions[i]));
      p.setFont(plain);
      p.drawText(QRectF(x + 95, yy, 151.8, 11.34), Qt::TextWordWrap, v);
    }
    y += block;
  }
  // Ending the painter finishes the document, so that work falls inside the measured time.
  p.end();
  return t.nsecsElapsed() / 1e6;
}

// Runs this program in a child in one mode; its time (ms) and peak (kB).
std::pair<double, long> child(const QString& self, const QString& mode, int rows, const QString& file) {
  QProcess p;
  p.start(self, {mode, QString::number(rows), file});
  p.waitForFinished(600000);
  // The child prints one line, the milliseconds and the peak in kB separated by a space, which is
  // split here in that order.
  const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
  return {out.value(0).toDouble(), out.value(1).toLong()};
}

}  // namespace

// The program plays two parts: with a first argument starting with "--" it does one measured run
// and prints it, otherwise it launches those runs and judges them.
int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin on construction; a value already
  // set is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode.startsWith(QLatin1String("--"))) {
    // The positions match the argument list built in child: mode, rows, file.
    const int rows = QString::fromLocal8Bit(argv[2]).toInt();
    const QString file = QString::fromLocal8Bit(argv[3]);
    const double ms = mode == QLatin1String("--plain")   ? runPlain(rows, file)
                      : mode == QLatin1String("--first") ? runEngine(rows, file, true)
                                                         : runEngine(rows, file, false);
    std::printf("%.1f %ld\n", ms, peakKb());
    return 0;
  }
  // The row count of the listing: its own default, not the table benchmarks'.
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  std::vector<double> engine, plain, first;
  long engineKb = 0, plainKb = 0;
  // The three modes take turns in each round, so a slow spell of the machine touches all of them
  // rather than one.
  for (int i = 0; i < 5; ++i) {
    const auto [e, ek] = child(self, QStringLiteral("--engine"), rows, dir.filePath(QStringLiteral("e.pdf")));
    const auto [p, pk] = child(self, QStringLiteral("--plain"), rows, dir.filePath(QStringLiteral("p.pdf")));
    const auto [f, fk] = child(self, QStringLiteral("--first"), rows, dir.filePath(QStringLiteral("f.pdf")));
    engine.push_back(e);
    plain.push_back(p);
    first.push_back(f);
    // Times are judged by their median, but memory by the highest peak of the five runs.
    engineKb = std::max(engineKb, ek);
    plainKb = std::max(plainKb, pk);
    (void)fk;
  }
  // The lower bound on the divisor avoids a division by zero.
  const double ratio = median(engine) / std::max(0.001, median(plain));
  std::printf("rows: %d\n", rows);
  std::printf("engine to PDF: %.1f ms, peak %.1f MB\n", median(engine), engineKb / 1024.0);
  std::printf("plain QPainter to PDF: %.1f ms, peak %.1f MB\n", median(plain), plainKb / 1024.0);
  std::printf("ratio: %.2f (limit 2.00)\n", ratio);
  std::printf("first preview page: %.1f ms (limit 300)\n", median(first));
  // Peaks are in kB, so 100 * 1024 is 100 MB; the plain program's peak is printed but not limited.
  // The result becomes the exit code.
  const bool ok = ratio <= 2.0 && engineKb < 100 * 1024 && median(first) <= 300;
  std::printf("%s\n", ok ? "OK" : "OVER LIMIT");
  return ok ? 0 : 1;
}
