// N rows (default 100 000, or argv[1]) x 14 columns of a selection held by a
// client dataset, exported 5 times each way, alternating with its floor:
//   text: the export against a plain loop over the same values writing the
//         same bytes with QFile;
//   XML:  the packet written by the dataset against QXmlStreamWriter writing
//         the same packet straight to a QFile;
//   database: the export into a new file against a prepared SQLite insert of
//         the same values in one transaction.
// Each median may take at most 1.5 times its floor's; the files must match.
#include "export/FileExport.h"
#include "export/UVAccessExport.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "../common/Median.h"

using remote::FieldType;

namespace {

// Odd, so the median is a measured run and not a mean of two: with 5 runs, v[5 / 2] is the third
// smallest time.
constexpr int kRuns = 5;
constexpr double kLimit = 1.5;

// Milliseconds that f takes: 2,500,000 ns gives 2.5. The floors close their QFile on return, so
// flushing the last buffer falls inside their time.
double timed(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

QByteArray bytesOf(const QString& file) {
  QFile f(file);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

struct Column {
  const char* name;
  FieldType type;
};
// The order is binding: fill() gives each row's values by position, so a column added or moved
// here must be added or moved there too. plainTextFile and dumpOf look up some of these columns by
// name.
const Column kColumns[] = {
    {"COD_EMPR", FieldType::Integer}, {"COD_EMPL", FieldType::Integer}, {"NRO_CONT", FieldType::Integer},
    {"DIA_TRAB", FieldType::Integer}, {"NOM_EMPL", FieldType::String},  {"APE_EMPL", FieldType::String},
    {"TIP_LIQU", FieldType::String},  {"ACT_USUA", FieldType::String},  {"PAG_ANOS", FieldType::Float},
    {"SAL_DIGN", FieldType::Float},   {"VAL_DIFE", FieldType::Float},   {"VAL_ACUM", FieldType::Float},
    {"FEC_LIQU", FieldType::Date},    {"FEC_INGR", FieldType::Date}};

void fill(TClientDataSet& ds, int rows) {
  // plainDatabase creates a table of this name and dumpOf reads it from both database files, so
  // the three must agree.
  ds.setObjectName(QStringLiteral("QryNmDalvo"));
  for (const Column& c : kColumns) ds.FieldDefs().append({c.name, c.type, c.type == FieldType::String ? 30 : 0});
  remote::DataPacket p;
  p.fields = ds.FieldDefs();
  p.rows.reserve(rows);
  // Values follow from i alone, so each run of the program has the same data. Row 1000 gets
  // COD_EMPL 10001000, NRO_CONT 2, DIA_TRAB 350, surname number 23 and FEC_LIQU 2023-04-05. The ñ
  // brings text beyond ASCII into the comparison.
  for (int i = 0; i < rows; ++i)
    p.rows.append({1, 10000000 + i, i % 3 + 1, 360 - i % 30, QStringLiteral("Nombre %1").arg(i),
                   QStringLiteral("Apellido Señal %1").arg(i % 977), QStringLiteral("N"), QStringLiteral("ADMIN"),
                   15600000.0 + i, 1530000.5, 2760000.25 + i % 100, 0.0 + i, QDate(2023, 12, 31).addDays(-(i % 365)),
                   QDate(2010, 1, 1).addDays(i % 4000)});
  ds.setData(std::move(p));
}

// ---- floors: the same output from the same values, plain library calls

QString plainText(const QVariant& v, FieldType t) {
  // A null becomes an empty text, which still takes its place between the tabs.
  if (v.isNull()) return {};
  switch (t) {
    // Up to 15 significant digits without trailing zeros: 15600000.0 gives 15600000, and 1530000.5
    // keeps its fraction, with the point swapped for the configured separator.
    case FieldType::Float: return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), FormatSettings.DecimalSeparator);
    case FieldType::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default: return v.toString();
  }
}

void plainTextFile(const remote::DataPacket& p, const QString& file) {
  QFile out(file);
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QStringList values;
  for (const remote::Row& r : p.rows) {
    values.clear();
    // ACT_USUA is left out, so a line holds 13 of the 14 columns.
    for (int c = 0; c < r.size(); ++c)
      if (p.fields[c].name != QLatin1String("ACT_USUA")) values << plainText(r[c], p.fields[c].type);
    // The file is not opened in text mode, so the line ending stays these two bytes on every
    // platform.
    out.write((values.join(QLatin1Char('\t')) + QLatin1String("\r\n")).toUtf8());
  }
}

QString packetValue(const QVariant& v, FieldType t) {
  switch (t) {
    // Tries 15 digits and keeps them if they read back as the same double, else takes 17, which
    // always do. For 0.1 + 0.2, 15 digits give 0.3, another double, so 0.30000000000000004 is
    // written. The point stays a point here, whatever FormatSettings says.
    case FieldType::Float: {
      QString s = QString::number(v.toDouble(), 'g', 15);
      return s.toDouble() == v.toDouble() ? s : QString::number(v.toDouble(), 'g', 17);
    }
    case FieldType::Date: return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    default: return v.toString();
  }
}

void plainXmlFile(const remote::DataPacket& p, const QString& file) {
  QFile out(file);
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  // Goes to the file before the writer exists, so the declaration has exactly these bytes and the
  // writer continues after them.
  out.write("<?xml version=\"1.0\" standalone=\"yes\"?>");
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  // With formatting on and an indent of 0, elements start on new lines but without leading spaces.
  w.setAutoFormattingIndent(0);
  w.writeStartElement("DATAPACKET");
  w.writeAttribute("Version", "2.0");
  w.writeStartElement("METADATA");
  w.writeStartElement("FIELDS");
  for (const auto& f : p.fields) {
    w.writeStartElement("FIELD");
    w.writeAttribute("attrname", f.name);
    w.writeAttribute("fieldtype", f.type == FieldType::Integer ? "i4" : f.type == FieldType::Float ? "r8"
                                  : f.type == FieldType::Date  ? "date" : "string");
    if (f.type == FieldType::String) w.writeAttribute("WIDTH", QString::number(f.size));
    w.writeEndElement();
  }
  w.writeEndElement();
  // An empty element closes itself, so the next writeEndElement closes METADATA, not PARAMS.
  w.writeEmptyElement("PARAMS");
  w.writeEndElement();
  w.writeStartElement("ROWDATA");
  for (const remote::Row& r : p.rows) {
    w.writeStartElement("ROW");
    for (int c = 0; c < r.size(); ++c) w.writeAttribute(p.fields[c].name, packetValue(r[c], p.fields[c].type));
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
}

QVariant plainDbValue(const QVariant& v, FieldType t) {
  // Dates are stored as text with a midnight time, as in 2023-12-31 00:00:00. Year first, such
  // texts sort by date, which max(FEC_LIQU) in dumpOf relies on.
  if (t == FieldType::Date) return v.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  return v;
}

void plainDatabase(const remote::DataPacket& p, const QString& file) {
  {
    // The inner block destroys db and q before removeDatabase, which must not run while a
    // connection object or query is still alive.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    db.setDatabaseName(file);
    db.open();
    QStringList cols, names, marks;
    for (const auto& f : p.fields) {
      const char* type = f.type == FieldType::Integer ? " INTEGER" : f.type == FieldType::Float ? " DOUBLE"
                         : f.type == FieldType::Date  ? " DATETIME" : " VARCHAR (30)";
      cols << f.name + QLatin1String(type);
      names << f.name;
      marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    q.exec("CREATE TABLE QryNmDalvo (" + cols.join(',') + ")");
    q.prepare("INSERT INTO QryNmDalvo (" + names.join(',') + ") VALUES (" + marks.join(',') + ")");
    // Without the transaction SQLite would commit every insert by itself, and the floor would
    // mostly measure those commits.
    db.transaction();
    for (const remote::Row& r : p.rows) {
      // The statement is prepared once; binding by position replaces the previous row's values.
      for (int c = 0; c < r.size(); ++c) q.bindValue(c, plainDbValue(r[c], p.fields[c].type));
      q.exec();
    }
    db.commit();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("floor"));
}

// Sums up a database as one text to compare, because two SQLite files with equal rows can differ
// in their bytes. Three rows from plainDatabase give 3|30000003|8280003.75|2023-12-31
// 00:00:00|Apellido Señal 2| here.
QString dumpOf(const QString& file) {
  QString out;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
    db.setDatabaseName(file);
    db.open();
    QSqlQuery q(db);
    q.exec("SELECT count(*), sum(COD_EMPL), total(VAL_DIFE), max(FEC_LIQU), max(APE_EMPL) FROM QryNmDalvo");
    if (q.next())
      for (int i = 0; i < 5; ++i) out += q.value(i).toString() + QLatin1Char('|');
  }
  QSqlDatabase::removeDatabase(QStringLiteral("dump"));
  return out;
}

// Differing output fails whatever the times. With equal output, 120 ms against 100 ms is 1.20 and
// passes, 160 ms is 1.60 and fails.
bool report(const char* what, const std::vector<double>& ours, const std::vector<double>& floor, bool same) {
  const double a = median(ours), b = median(floor), ratio = a / b;
  const bool ok = same && ratio <= kLimit;
  std::printf("%-9s export %8.1f ms  floor %8.1f ms  ratio %.2f (limit %.1f)%s  %s\n", what, a, b, ratio, kLimit,
              same ? "" : "  OUTPUT DIFFERS", ok ? "ok" : "FAIL");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed. A value already
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString(argv[1]).toInt() : 100000;
  ResetFormatSettings();
  // Set after the reset, so the reset cannot undo it. Here mm is the month, whereas the Qt format
  // in plainText needs MM, since mm means minutes there.
  FormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  FormatSettings.DateSeparator = QLatin1Char('/');
  TClientDataSet ds;
  fill(ds, rows);
  // Taken once, outside the timed calls, so the floors do not pay for fetching it.
  const remote::DataPacket packet = ds.Data();
  QTemporaryDir dir;
  std::printf("%d rows x %d columns\n", rows, int(std::size(kColumns)));

  std::vector<double> text, textFloor, xml, xmlFloor, db, dbFloor;
  for (int i = 0; i < kRuns; ++i) {
    text.push_back(timed([&] { exports::writeText(ds, dir.filePath("a.txt"), {QStringLiteral("C"), true}); }));
    textFloor.push_back(timed([&] { plainTextFile(packet, dir.filePath("b.txt")); }));
    xml.push_back(timed([&] { exports::writeXml(ds, dir.filePath("a.xml")); }));
    xmlFloor.push_back(timed([&] { plainXmlFile(packet, dir.filePath("b.xml")); }));
    // plainDatabase creates its table anew, which would fail in a file left by the previous run.
    // Removing the files here keeps that work out of the times.
    QFile::remove(dir.filePath("a.sqlite"));
    QFile::remove(dir.filePath("b.sqlite"));
    TVAccessExport exporter;
    exporter.setDataset(&ds);
    exporter.Campos().setLines(ds.GetFieldNames());
    db.push_back(timed([&] { exporter.exportTo(dir.filePath("a.sqlite")); }));
    dbFloor.push_back(timed([&] { plainDatabase(packet, dir.filePath("b.sqlite")); }));
  }
  // The temporary directory is deleted at exit, so this keeps the text and XML files for
  // inspection. QFile::copy does not overwrite: copies already in /tmp stay as they are.
  if (qEnvironmentVariableIsSet("BENCH_KEEP")) { QFile::copy(dir.filePath("a.xml"), "/tmp/a.xml"); QFile::copy(dir.filePath("b.xml"), "/tmp/b.xml"); QFile::copy(dir.filePath("a.txt"), "/tmp/a.txt"); QFile::copy(dir.filePath("b.txt"), "/tmp/b.txt"); }
  // The files compared are those of the last run, as each run replaces the ones before.
  bool ok = report("text", text, textFloor, bytesOf(dir.filePath("a.txt")) == bytesOf(dir.filePath("b.txt")));
  // ok comes last in the condition, so this report still runs and prints after an earlier one has
  // failed.
  ok = report("xml", xml, xmlFloor, bytesOf(dir.filePath("a.xml")) == bytesOf(dir.filePath("b.xml"))) && ok;
  ok = report("database", db, dbFloor, dumpOf(dir.filePath("a.sqlite")) == dumpOf(dir.filePath("b.sqlite"))) && ok;
  return ok ? 0 : 1;
}
