// Exporting N rows (argv[1], default 100 000) x 14 typed columns of a
// dataset to .xlsx through TscExcelExport, in the same run as its floors,
// median of 5 runs each:
//   a plain libxlsxwriter program in constant-memory mode writing the same
//   typed values with the same formats       target: within 1.1x
//   "libreoffice --headless --convert-to xlsx" of the same rows as CSV
//                                            target: at least 2.5x faster
//                                            (skipped when not installed)
// Then the export's own peak memory (growth of the peak RSS over the
// dataset already loaded) at M rows (argv[2], default 1 000 000): under 50 MB.
#include "controls/MemDataSet.h"
#include "export/scExcelExport.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>
#include <xlsxwriter.h>

using remote::FieldType;

namespace {

// An odd count, so the middle element of the sorted times is a true median.
constexpr int kRuns = 5;
// An upper bound on export time divided by library time, whereas kOfficeFactor below is a lower
// bound on office time divided by export time.
constexpr double kLibraryLimit = 1.1;
constexpr double kOfficeFactor = 2.5;
constexpr double kMemoryLimitMb = 50;

// One record of the benchmark, as plain values.
struct Plain {
  // Shared source for all routes: loadDataSet, plainLibrary and writeCsv each turn these values
  // into their own form. Dates stay as day counts, the fraction being the time of day.
  std::string name, contract, kind;
  double empl, pay, decent, diff, acum, proj;
  int company, days, year;
  double date, stamp;  // date serials
};

// Depends only on i, so repeated calls give equal rows. For i = 9: contract "1", kind "R", 360 - 2
// * 15 = 330 days, year 2009, date serial 45009.
Plain plainRow(int i) {
  Plain p;
  p.name = "Empleado " + std::to_string(i);
  p.contract = std::to_string(1 + i % 3);
  p.kind = i % 10 == 9 ? "R" : "N";
  p.empl = 10000000.0 + i;
  p.pay = 15600000.0 + i % 1000;
  p.decent = 1530000.0;
  p.diff = 2760000.0 - i % 500;
  p.acum = 123456.78 + i;
  p.proj = 99.5 * (i % 100);
  p.company = 1 + i % 3;
  p.days = 360 - (i % 7) * 15;
  p.year = 2000 + i % 24;
  p.date = 45000 + i % 1000;
  // The half day makes this noon of the same day as date.
  p.stamp = 45000.5 + i % 1000;
  return p;
}

// Counts days from 1899-12-30, the spreadsheet epoch for modern dates. 45000.5 gives 45000 whole
// days, 2023-03-15, and 0.5 * 86400000 ms, 12:00. The cast cuts toward zero, so serials are
// expected not to be negative.
QDateTime fromSerial(double s) {
  return QDateTime(QDate(1899, 12, 30).addDays(qint64(s)), QTime(0, 0)).addMSecs(qint64((s - qint64(s)) * 86400000.0));
}

// Builds all rows first and loads them in one call. The values in each Row have no names, so their
// order must follow the field definitions passed to load.
void loadDataSet(MemDataSet& ds, int rows) {
  QVector<remote::Row> data;
  data.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    const Plain p = plainRow(i);
    data << remote::Row{QString::fromStdString(p.name), QString::fromStdString(p.contract), QString::fromStdString(p.kind),
                        p.empl, p.pay, p.decent, p.diff, p.acum, p.proj, p.company, p.days, p.year,
                        fromSerial(p.date), fromSerial(p.stamp)};
  }
  ds.load({def("NOM_EMPL", FieldType::String, 40), def("NRO_CONT", FieldType::String, 12), def("TIP_LIQU", FieldType::String, 1),
           def("COD_EMPL", FieldType::Float), def("PAG_ANIO", FieldType::Float), def("SAL_DIGN", FieldType::Float),
           def("DIF_SALA", FieldType::Float), def("VAL_ACUM", FieldType::Currency), def("VAL_PROY", FieldType::Float),
           def("COD_EMPR", FieldType::SmallInt), def("DIA_TRAB", FieldType::SmallInt), def("ANO_LIQU", FieldType::Integer),
           def("FEC_LIQU", FieldType::Date), def("ACT_HORA", FieldType::DateTime)},
          std::move(data));
  ds.Open();
}

// The floor: the same typed values and formats straight through libxlsxwriter.
void plainLibrary(const std::vector<Plain>& rows, const QString& file) {
  // In constant-memory mode the library keeps only the current row and flushes it when a later one
  // starts, so cells must be written in row order.
  lxw_workbook_options o{};
  o.constant_memory = LXW_TRUE;
  o.use_zip64 = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(file.toUtf8().constData(), &o);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Hoja");
  // The workbook owns the formats made here; workbook_close frees them.
  auto fmt = [&](const char* code) {
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, code);
    return f;
  };
  lxw_format *text = fmt("@"), *zero = fmt("0"), *money = fmt("#,##0.00"), *cur = fmt("$ #,##0.00"),
             *date = fmt("dd/mm/yyyy");
  const char* heads[] = {"NOM_EMPL", "NRO_CONT", "TIP_LIQU", "COD_EMPL", "PAG_ANIO", "SAL_DIGN", "DIF_SALA",
                         "VAL_ACUM", "VAL_PROY", "COD_EMPR", "DIA_TRAB", "ANO_LIQU", "FEC_LIQU", "ACT_HORA"};
  // Row 0 holds the field names without a format, which is why the data starts with r = 1.
  for (int c = 0; c < 14; ++c) worksheet_write_string(ws, 0, c, heads[c], nullptr);
  worksheet_set_column(ws, 0, 0, 40, nullptr);
  lxw_row_t r = 1;
  for (const Plain& p : rows) {
    worksheet_write_string(ws, r, 0, p.name.c_str(), text);
    worksheet_write_string(ws, r, 1, p.contract.c_str(), text);
    worksheet_write_string(ws, r, 2, p.kind.c_str(), text);
    worksheet_write_number(ws, r, 3, p.empl, zero);
    worksheet_write_number(ws, r, 4, p.pay, money);
    worksheet_write_number(ws, r, 5, p.decent, money);
    worksheet_write_number(ws, r, 6, p.diff, money);
    worksheet_write_number(ws, r, 7, p.acum, cur);
    worksheet_write_number(ws, r, 8, p.proj, money);
    worksheet_write_number(ws, r, 9, p.company, zero);
    worksheet_write_number(ws, r, 10, p.days, zero);
    worksheet_write_number(ws, r, 11, p.year, zero);
    // A date in a sheet is a number with a date format, so the serials go in unconverted. The
    // stamp keeps its noon fraction in the cell although this format shows only the day.
    worksheet_write_number(ws, r, 12, p.date, date);
    worksheet_write_number(ws, r, 13, p.stamp, date);
    ++r;
  }
  // Assembles and writes the package and frees the workbook, so a timing of this function includes
  // the final compression.
  workbook_close(wb);
}

// Fields are written without quotes, which works because the generated texts contain no commas,
// quotes or line breaks.
void writeCsv(const std::vector<Plain>& rows, const QString& file) {
  QFile f(file);
  f.open(QIODevice::WriteOnly);
  // Declared after the file, so it is destroyed first and flushes its buffer while the file is
  // still open.
  QTextStream out(&f);
  out << "NOM_EMPL,NRO_CONT,TIP_LIQU,COD_EMPL,PAG_ANIO,SAL_DIGN,DIF_SALA,VAL_ACUM,VAL_PROY,COD_EMPR,DIA_TRAB,ANO_LIQU,FEC_LIQU,ACT_HORA\n";
  for (const Plain& p : rows)
    out << QString::fromStdString(p.name) << ',' << QString::fromStdString(p.contract) << ',' << QString::fromStdString(p.kind)
        << ',' << p.empl << ',' << p.pay << ',' << p.decent << ',' << p.diff << ',' << p.acum << ',' << p.proj << ','
        << p.company << ',' << p.days << ',' << p.year << ',' << fromSerial(p.date).toString("yyyy-MM-dd") << ','
        << fromSerial(p.stamp).toString("yyyy-MM-dd hh:mm") << '\n';
}

// Takes a copy, so sorting does not disturb the caller's list. The list must not be empty; five
// times give index 2, and an even count would give the upper of the two middle ones.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double elapsedMs(const std::function<void()>& fn) {
  QElapsedTimer t;
  t.start();
  fn();
  return t.nsecsElapsed() / 1e6;
}

// Medians of a and b, run in turn so that both meet the same machine load.
std::pair<double, double> pairedMedians(const std::function<void()>& a, const std::function<void()>& b) {
  std::vector<double> ta, tb;
  for (int i = 0; i < kRuns; ++i) {
    ta.push_back(elapsedMs(a));
    tb.push_back(elapsedMs(b));
  }
  return {median(ta), median(tb)};
}

// The key includes its colon, as in "VmRSS:", and the number after it is returned in kB. The
// result is 0 if the file cannot be opened or no line starts with the key.
double statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toDouble();
  return 0;
}

// The export's own peak: freed heap goes back to the system (so the export
// cannot hide in it) and the peak RSS is reset to the current RSS first.
double exportPeakMb(TDataSet& ds, const QString& file) {
  // The order matters: trim, reset the peak, then read the baseline. Otherwise the high-water mark
  // could still be that of loading the dataset.
  malloc_trim(0);
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  clear.close();
  // The loaded dataset is part of this baseline and so drops out of the result: 900000 kB before
  // and a peak of 930720 kB give 30 MB.
  const double before = statusKb("VmRSS:");
  TscExcelExport e;
  e.setDataset(&ds);
  e.setCampos(ds.GetFieldNames());
  e.setFileName(file);
  e.setShowExcelAfterExport(false);
  e.ExportDataSet();
  return (statusKb("VmHWM:") - before) / 1024.0;
}

// One complete export with a fresh exporter and every field of the dataset, the unit that main
// times; repeated runs use the same file name.
void exportOnce(TDataSet& ds, const QString& file) {
  TscExcelExport e;
  e.setDataset(&ds);
  e.setCampos(ds.GetFieldNames());
  e.setFileName(file);
  e.setShowExcelAfterExport(false);
  e.ExportDataSet();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int memoryRows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  qputenv("VELMOR_SPREADSHEET", "true");  // the typed, formatted route; nothing is shown
  QTemporaryDir dir;
  // A missed limit only sets this to 1, so the remaining measurements still run and print.
  int status = 0;

  // Prepared ahead of the timing, so the library's floor does not pay for generating the values.
  std::vector<Plain> plain;
  plain.reserve(rows);
  for (int i = 0; i < rows; ++i) plain.push_back(plainRow(i));
  {
    // The dataset lives in its own block, so it is gone before the memory measurement loads
    // another.
    MemDataSet ds;
    ds.setObjectName("QryNmDalvo");
    loadDataSet(ds, rows);
    const QString ours = dir.filePath("export.xlsx"), floor = dir.filePath("plain.xlsx");
    const auto [exportMs, libraryMs] =
        pairedMedians([&] { exportOnce(ds, ours); }, [&] { plainLibrary(plain, floor); });
    const double ratio = exportMs / libraryMs;
    std::printf("xlsx export, %d rows x 14 columns: %.0f ms; plain libxlsxwriter: %.0f ms; ratio %.2f (limit %.2f)\n",
                rows, exportMs, libraryMs, ratio, kLibraryLimit);
    if (ratio > kLibraryLimit) status = 1;

    const QString office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty()) {
      std::printf("libreoffice not installed (package libreoffice-calc-nogui): CSV conversion skipped\n");
    } else {
      const QString csv = dir.filePath("rows.csv");
      writeCsv(plain, csv);
      // A private profile in the temporary directory keeps the conversion apart from the user's
      // settings and from an office instance already running.
      const QString profile = "-env:UserInstallation=file://" + dir.filePath("lo-profile");
      // The export is timed again, alternating with the converter, instead of reusing exportMs, so
      // both meet the same load. Each office time includes starting the process; 9000 ms against
      // 3000 ms would give a factor of 3.0.
      const auto [officeMs, againMs] = pairedMedians(
          [&] {
            QProcess p;
            p.start(office, {profile, "--headless", "--convert-to", "xlsx", "--outdir", dir.filePath("lo"), csv});
            // With -1 the wait has no time limit, so a long conversion is timed to its end.
            p.waitForFinished(-1);
          },
          [&] { exportOnce(ds, ours); });
      const double factor = officeMs / againMs;
      std::printf("libreoffice --convert-to xlsx of the same rows as CSV: %.0f ms; export is %.1fx faster (at least %.1fx)\n",
                  officeMs, factor, kOfficeFactor);
      if (factor < kOfficeFactor) status = 1;
    }
  }
  // clear alone keeps the vector's capacity; shrink_to_fit asks for it to be released before the
  // memory run.
  plain.clear();
  plain.shrink_to_fit();
  {
    MemDataSet ds;
    ds.setObjectName("QryNmDalvo");
    loadDataSet(ds, memoryRows);
    // The loading above is finished by now, so only the export's growth is counted.
    const double peak = exportPeakMb(ds, dir.filePath("memory.xlsx"));
    std::printf("export peak memory at %d rows: %.1f MB (limit %.0f MB)\n", memoryRows, peak, kMemoryLimitMb);
    if (peak > kMemoryLimitMb) status = 1;
  }
  return status;
}
