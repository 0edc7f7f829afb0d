// The spreadsheet writer on real files, read back with an independent
// zip/XML reader: both routes, typed cells, formats, limits and messages.
#include "export/scExcelExport.h"

#include "controls/MemDataSet.h"
#include "export/XlsxReader.h"
#include "platform/Registry.h"
#include "platform/db/Fields.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "common/QStringPrinter.h"
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// A cell as the reader must find it: type, value (numbers compared as
// numbers) and number format.
struct ExpectedCell {
  // A reference such as "B2"; row 1 holds the headers, so record n is found in row n + 1.
  const char* ref;
  const char* type;
  const char* value;
  const char* format;
};

// N is deduced from the array, so a table of cells can grow without a count to keep in step. Each
// failure prints the cell reference.
template <size_t N>
void expectCells(const test::XlsxFile& x, const ExpectedCell (&cells)[N]) {
  for (const ExpectedCell& c : cells) {
    const test::XlsxCell cell = x.cells.value(QLatin1String(c.ref));
    EXPECT_EQ(cell.type, QLatin1String(c.type)) << c.ref;
    // Serial dates have endless fractions: 8:30 is 0.3541666..., so the ten decimals written in
    // the tables can only match within a tolerance, not as text.
    if (cell.type == u"n") EXPECT_NEAR(cell.value.toDouble(), QString::fromLatin1(c.value).toDouble(), 1e-9) << c.ref;
    else EXPECT_EQ(cell.value, QLatin1String(c.value)) << c.ref;
    EXPECT_EQ(cell.format, QLatin1String(c.format)) << c.ref;
  }
}

class ExcelExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-empty value selects the route that shows the workbook in a program; the scripted UI
    // records the start. The Office key is cleared because a version left there would change the
    // row and column limits.
    qputenv("VELMOR_SPREADSHEET", "velmor-test-spreadsheet");
    platform::Registry().deleteKey(QStringLiteral("\\Software\\Microsoft\\Office"));
    ds.setObjectName("CdsNmDalvo");
  }
  // The environment and the registry outlive the fixture, so both are put back for the next test,
  // and the files listed in written are deleted.
  void TearDown() override {
    qunsetenv("VELMOR_SPREADSHEET");
    platform::Registry().deleteKey(QStringLiteral("\\Software\\Microsoft\\Office"));
    for (const QString& f : written) QFile::remove(f);
  }
  // 25 salary-like records of every column kind; record 3 has nulls.
  void loadSalaryRows(int count = 25) {
    QVector<remote::Row> rows;
    for (int i = 1; i <= count; ++i) {
      // Lands in sheet row 4, below the header. Loads of fewer than 3 records have no null record.
      if (i == 3) {
        rows << remote::Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        continue;
      }
      // Record 1 gives 1001, 1234568.5, 99.25 and 2 January 2024 at midnight, serial 45293 with no
      // fraction. Later records carry 8:30: record 25 falls on 26 January, 45317.354. The day i %
      // 28 + 1 stays within 1 to 28, so the date is valid for any count. The blanks around the
      // name must be gone in the cell, and the 40000-character memo is longer than a cell
      // receives.
      rows << remote::Row{QStringLiteral("  Empleado %1  ").arg(i), 1000.0 + i, 1234567.5 + i, 99.25 * i, i,
                          QDateTime(QDate(2024, 1, i % 28 + 1), i == 1 ? QTime(0, 0) : QTime(8, 30)),
                          i % 2 == 0, QString(40000, u'x')};
    }
    // COD_EMPL and VAL_DIGN are both floats, yet they get different number formats: "0" for the
    // first, "#,##0.00" for the second.
    ds.load({def("NOM_EMPL", FieldType::String, 40), def("COD_EMPL", FieldType::Float),
             def("VAL_DIGN", FieldType::Float), def("VAL_ACUM", FieldType::Currency),
             def("NUM_DIAS", FieldType::Integer), def("FEC_LIQU", FieldType::DateTime),
             def("IND_ACTI", FieldType::Boolean), def("OBS_LIQU", FieldType::Memo)},
            rows);
    ds.Open();
    // This label becomes the header in A1; COD_EMPL has none and is headed by its field name.
    ds.FieldByName("NOM_EMPL")->setDisplayLabel("Nombre");
  }
  // Needs ds loaded and open. The exporter picks the file name unless one was set or asked for, so
  // the name is read back from it and kept for TearDown.
  QString exportAll() {
    exp.setDataset(&ds);
    exp.setCampos(ds.GetFieldNames());
    exp.ExportDataSet();
    written << exp.ArchivoGenerado();
    return exp.ArchivoGenerado();
  }
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
  MemDataSet ds;
  TscExcelExport exp;
  QStringList written;
};

TEST_F(ExcelExport, WritesTypedFormattedCellsAndShowsTheWorkbook) {
  loadSalaryRows();
  bool scrolled = false;
  ds.AfterScroll = [&](TDataSet*) { scrolled = true; };
  const QString file = exportAll();
  EXPECT_FALSE(scrolled);                 // handlers set aside during the export
  EXPECT_TRUE(bool(ds.AfterScroll));      // and restored after it
  EXPECT_FALSE(ds.ControlsDisabled());
  ASSERT_EQ(ui.started.size(), 1u);       // shown in the spreadsheet program
  EXPECT_EQ(ui.started[0].program, QStringLiteral("velmor-test-spreadsheet"));
  EXPECT_EQ(ui.started[0].args, QStringList{file});
  EXPECT_TRUE(ui.messages.empty());

  test::XlsxFile x(file);
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.sheetName, QStringLiteral("VelmoR - CdsNmDalvo"));
  EXPECT_EQ(x.lastRow, 26);               // headers and 25 records
  EXPECT_EQ(x.text("A1"), QStringLiteral("Nombre"));
  EXPECT_EQ(x.text("B1"), QStringLiteral("COD_EMPL"));
  // F26 has a time of 8:30, but on this route the format shows the date alone; the fraction stays
  // in the value.
  const ExpectedCell cells[] = {
      {"A2", "inlineStr", "Empleado 1", "@"}, {"B2", "n", "1001", "0"},
      {"C2", "n", "1234568.5", "#,##0.00"},   {"D2", "n", "99.25", "$ #,##0.00"},
      {"E2", "n", "1", "0"},                  {"F2", "n", "45293", "dd/mm/yyyy"},
      {"G2", "b", "0", "General"},            {"G3", "b", "1", "General"},
      {"F26", "n", "45317.3541666667", "dd/mm/yyyy"}, {"A26", "inlineStr", "Empleado 25", "@"}};
  expectCells(x, cells);
  EXPECT_EQ(x.text("H2").size(), 30000);  // memos cut to 30000 characters
  EXPECT_FALSE(x.cells.contains("A4"));   // nulls give empty cells
  EXPECT_NEAR(x.widths.value(0), 40, 1);   // wider than 30: the field's size
}

TEST_F(ExcelExport, RefusesMissingArgumentsAndBinaryFields) {
  platform::ScriptedUi quiet;
  // Runs one export on a fresh exporter, so no setting carries over between cases. Without an
  // exception it returns an empty string, which fails the comparison.
  const auto message = [&](auto prepare) -> QString {
    TscExcelExport e;
    prepare(e);
    try {
      e.ExportDataSet();
    } catch (const Exception& err) {
      return err.message();
    }
    return {};
  };
  // The checks run in a fixed order: dataset, fields, records, binary types. The empty dataset
  // without fields therefore gets the message about fields, and blobs needs one record to reach
  // the last check.
  MemDataSet empty, blobs;
  empty.load({def("A", FieldType::String, 5)}, {});
  blobs.load({def("FOTO", FieldType::Blob)}, {remote::Row{QByteArray("x")}});
  empty.Open();
  blobs.Open();
  EXPECT_EQ(message([](TscExcelExport&) {}), QStringLiteral("Propiedad Dataset no ha sido asignada."));
  EXPECT_EQ(message([&](TscExcelExport& e) { e.setDataset(&empty); }),
            QStringLiteral("Los campos a Exportar no han sido asignados."));
  EXPECT_EQ(message([&](TscExcelExport& e) { e.setDataset(&empty); e.setCampos({"A"}); }),
            QStringLiteral("La consulta no contiene registros para exportar."));
  EXPECT_EQ(message([&](TscExcelExport& e) { e.setDataset(&blobs); e.setCampos({"FOTO"}); }),
            QString::fromUtf8("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS "
                              "Excel.\rValide por favor."));
  EXPECT_TRUE(ui.started.empty());
}

TEST_F(ExcelExport, OlderVersionStopsAtItsLastRowAndStillShowsWhatWasWritten) {
  // exp was built before this key exists, so the version has to be looked up later than its
  // construction. Version 11 allows 65536 rows.
  platform::Registry().createKey(QStringLiteral("\\Software\\Microsoft\\Office\\11.0\\Excel"));
  QVector<remote::Row> rows;
  for (int i = 0; i < 70000; ++i) rows << remote::Row{i};
  ds.load({def("NUM_DIAS", FieldType::Integer)}, rows);
  ds.Open();
  exp.setFileName(QDir::temp().filePath("velmor-limit-test.xlsx"));
  // Recorded before the export, because the exception would skip any later line of the try block
  // and the file must still be removed.
  written << exp.FileName();
  exp.setDataset(&ds);
  exp.setCampos({"NUM_DIAS"});
  try {
    exp.ExportDataSet();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8("Se produjo un error durante la exportación: Se ha sobrepasado la "
                                             "cantidad de registros permitidos para la versión de Excel."));
  }
  // The error does not keep the partial workbook from being shown.
  EXPECT_EQ(ui.started.size(), 1u);
  test::XlsxFile x(exp.FileName());
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.lastRow, 65536);  // every row the version has, the headers included
  // Row 1 is the header and values start at 0, so row r holds r - 2: 65536 gives 65534.
  EXPECT_EQ(x.text("A65536"), QStringLiteral("65534"));
}

TEST_F(ExcelExport, TooManyColumnsForTheVersion) {
  platform::Registry().createKey(QStringLiteral("\\Software\\Microsoft\\Office\\9.0\\Excel"));
  QVector<remote::FieldDef> defs;
  remote::Row row;
  QStringList names;
  // One column more than the 256 of version 9; a single record is enough, since the width alone
  // breaks the limit.
  for (int i = 0; i < 257; ++i) {
    defs << def(QStringLiteral("C%1").arg(i), FieldType::Integer);
    row << i;
    names << defs.last().name;
  }
  ds.load(defs, {row});
  ds.Open();
  exp.setDataset(&ds);
  exp.setCampos(names);
  try {
    exp.ExportDataSet();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8("Se produjo un error durante la exportación: El número máximo de "
                                             "columnas (256) ha sido alcanzado."));
  }
  written << exp.ArchivoGenerado();
}

TEST_F(ExcelExport, WithoutAProgramTheUserNamesTheFile) {
  // An empty value selects the route without a program, where the user is asked for the file name.
  qputenv("VELMOR_SPREADSHEET", "");
  loadSalaryRows(4);
  // Cancelled: nothing written, nothing said.
  exp.setDataset(&ds);
  exp.setCampos(ds.GetFieldNames());
  // No file has been queued yet, so this first dialog counts as cancelled.
  exp.ExportDataSet();
  EXPECT_TRUE(exp.ArchivoGenerado().isEmpty());
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0], QStringLiteral("Guardar Como"));

  QTemporaryDir dir;
  const QString chosen = dir.filePath("salario");
  // An older file already sits under the final name, suffix included. It must be replaced, and
  // reading it back as a valid workbook proves that "viejo" is gone.
  QFile old(chosen + ".xlsx");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("viejo");
  old.close();
  ui.queueFile(chosen);
  exp.ExportDataSet();
  EXPECT_EQ(exp.ArchivoGenerado(), chosen + ".xlsx");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QString::fromUtf8("Se ha generado el archivo Excel correctamente.\rValide por favor."));
  EXPECT_EQ(ui.messages[0].icon, platform::MsgIcon::Information);
  EXPECT_TRUE(ui.messages[0].caption.isEmpty());
  EXPECT_TRUE(ui.started.empty() && ui.opened.empty());

  test::XlsxFile x(chosen + ".xlsx");
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.sheetName, QStringLiteral("CdsNmDalvo"));
  EXPECT_EQ(x.lastRow, 5);
  EXPECT_EQ(x.text("A1"), QStringLiteral("Nombre"));
  // This route formats differently: texts and plain numbers stay General, and VAL_DIGN has no
  // thousands separator. Dates follow their value: F2 is midnight and shows the date alone, F3 is
  // 8:30 and shows the time too.
  const ExpectedCell cells[] = {
      {"A2", "inlineStr", "Empleado 1", "General"}, {"B2", "n", "1001", "General"},
      {"C2", "n", "1234568.5", "###0.00"},          {"D2", "n", "99.25", "$ #,##0.00"},
      {"F2", "n", "45293", "dd/mm/yyyy"},           {"F3", "n", "45294.3541666667", "dd/mm/yyyy hh:mm"},
      {"G3", "b", "1", "General"}};
  expectCells(x, cells);
}

TEST_F(ExcelExport, MemosAreCutThenTrimmedWithTheProgramAndTrimmedFirstWithout) {
  // 100 leading blanks before 30000 characters: with the program the cell
  // holds the first 30000 characters trimmed, without it the text is
  // trimmed before the cut as well.
  const QString memo = QString(100, u' ') + QString(30000, u'x') + QStringLiteral("  ");
  ds.load({def("OBS_LIQU", FieldType::Memo)}, {remote::Row{memo}});
  ds.Open();
  QTemporaryDir dir;
  // Queued once, since only the second pass asks for a name.
  ui.queueFile(dir.filePath("memo"));
  // The first 30000 characters hold 100 blanks and 29900 x's, so cutting first leaves 29900.
  // Trimming first leaves exactly 30000 x's, and the cut then removes nothing.
  const struct { const char* program; int length; } routes[] = {{"velmor-test-spreadsheet", 29900}, {"", 30000}};
  for (const auto& r : routes) {
    // The same exporter serves both passes, so the variable has to be read again for each export.
    qputenv("VELMOR_SPREADSHEET", r.program);
    const QString file = exportAll();
    test::XlsxFile x(file);
    ASSERT_TRUE(x.ok) << r.program;
    EXPECT_EQ(x.text("A2"), QString(r.length, u'x')) << r.program;
  }
}

}  // namespace
