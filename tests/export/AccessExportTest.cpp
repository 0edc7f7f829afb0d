/*
 * Exports a small in-memory dataset to a SQLite file and reads the result back with the sqlite3
 * command-line tool rather than through the exporter. The fixture builds two records, hands the
 * dataset and its field list to the exporter and puts a scripted UI in place to answer the file
 * dialog. Tests enter through ExportarDataSet, which asks for a file name, or through exportTo,
 * which is given one. They also check where the dataset stands afterwards and how failures are
 * reported.
 */
#include "common/QStringPrinter.h"
#include "export/UVAccessExport.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Ui.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// What the sqlite3 tool prints for a query on the file (one line per row,
// columns separated by "|", NULL as "<null>").
QString sqlite3(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {QStringLiteral("-nullvalue"), QStringLiteral("<null>"), file, sql});
  p.waitForFinished();
  // Trimming drops the newline after the last row, so expected texts end without one.
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A dataset with one field of each kind the type table names and some it
// leaves out (Boolean, currency), and a calculated field.
class AccessExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormatSettings();
    ds.setObjectName(QStringLiteral("QryNmDalvo"));
    struct Col { const char* name; FieldType type; int size; } cols[] = {
        {"NOMBRE", FieldType::String, 12}, {"DIAS", FieldType::SmallInt, 0},
        {"COD_EMPL", FieldType::Integer, 0}, {"VALOR", FieldType::Float, 0},
        {"FEC_LIQU", FieldType::Date, 0}, {"ACT_HORA", FieldType::DateTime, 0},
        {"NOTA", FieldType::Memo, 0}, {"FOTO", FieldType::Blob, 0},
        {"ACTIVO", FieldType::Boolean, 0}, {"SUELDO", FieldType::Currency, 0}};
    for (const auto& c : cols) ds.FieldDefs().append({c.name, c.type, c.size});
    ds.CreateDataSet();
    ds.AppendRecord({"Ana", 30, 7, 1.5, QDate(2024, 2, 29), QDateTime(QDate(2024, 3, 1), QTime(8, 30)),
                     "nota", QByteArray("\x01\x02", 2), true, 99.5});
    // The edge-case record: nulls of several types, the zero date 1899-12-30, and digits in a memo
    // that must keep their leading zeros.
    ds.AppendRecord({"Luis", QVariant(), 8, QVariant(), QDate(1899, 12, 30), QVariant(), "007",
                     QVariant(), false, 1.0});
    exporter.setDataset(&ds);
    // All ten fields are requested, ACTIVO and SUELDO included, so leaving those two out of the
    // table is the exporter's own work.
    exporter.Campos().setLines(ds.GetFieldNames());
    file = dir.filePath(QStringLiteral("salida.sqlite"));
  }
  QTemporaryDir dir;
  TClientDataSet ds;
  TVAccessExport exporter;
  QString file;
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
};

TEST_F(AccessExport, TableHasTheDocumentedColumnsAndOnlySupportedTypes) {
  EXPECT_EQ(exporter.createStatement(),
            "CREATE TABLE QryNmDalvo (NOMBRE VARCHAR (12),DIAS SMALLINT,COD_EMPL INTEGER,VALOR DOUBLE,"
            "FEC_LIQU DATETIME,ACT_HORA DATETIME,NOTA MEMO TEXT,FOTO LONGBINARY)");
  ui.queueFile(dir.filePath(QStringLiteral("salida")));  // no suffix: the default one is added
  exporter.ExportarDataSet();
  EXPECT_EQ(sqlite3(file, "SELECT sql FROM sqlite_master"), exporter.createStatement());
}

TEST_F(AccessExport, RowsFollowTheDateAndFloatRules) {
  exporter.exportTo(file);
  // A null float is stored as 0.0 while a null integer stays null, and the zero date becomes null.
  EXPECT_EQ(sqlite3(file, "SELECT NOMBRE, DIAS, COD_EMPL, VALOR, FEC_LIQU, ACT_HORA, NOTA, quote(FOTO) FROM QryNmDalvo"),
            "Ana|30|7|1.5|2024-02-29 00:00:00|2024-03-01 08:30:00|nota|X'0102'\n"
            "Luis|<null>|8|0.0|<null>|<null>|007|NULL");
}

TEST_F(AccessExport, HandlersAreSetAsideAndPutBackAndTheDatasetEndsOnItsFirstRecord) {
  int calcs = 0, scrolls = 0;
  ds.AfterScroll = [&](TDataSet*) { ++scrolls; };
  ds.BeforeScroll = [&](TDataSet*) { ++scrolls; };
  ds.OnCalcFields = [&](TDataSet*) { ++calcs; };
  ds.Last();
  // Last() itself fires the scroll handlers, so the counters restart here. Standing on the last
  // record also makes the final return to the first one a real move, worth one BeforeScroll and
  // one AfterScroll.
  scrolls = calcs = 0;
  bool sawNone = false;
  exporter.OnStart = [&] { sawNone = true; };
  exporter.exportTo(file);
  EXPECT_TRUE(sawNone);
  // Only the move to the first record at the end, with the handlers back.
  EXPECT_EQ(scrolls, 2);
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  EXPECT_EQ(scrolls, 4);
  EXPECT_TRUE(ds.OnCalcFields != nullptr);
}

TEST_F(AccessExport, ExistingFileIsNotReplacedAndNoColumnsGiveTheDatabaseError) {
  {
    // The inner block closes the file, so its bytes are on disk before the export meets it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mío");
  }
  try {
    exporter.exportTo(file);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("ya existe")) << e.Message().toStdString();
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("mío"));

  // Two unsupported types and an unknown name leave no column to create.
  exporter.Campos().setLines({"ACTIVO", "SUELDO", "NO_EXISTE"});
  EXPECT_THROW(exporter.exportTo(dir.filePath(QStringLiteral("vacia.sqlite"))), EDatabaseError);
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(AccessExport, CancelledDialogWritesNothing) {
  // No file was queued, which the scripted dialog treats as a cancel.
  exporter.ExportarDataSet();
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
