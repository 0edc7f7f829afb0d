// The master form's desktop-database, text and XML exports of the main
// dataset, on the decent-salary form against the real server core.
#include "common/SalaryFormFixture.h"
#include "export/UGnExcex.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace test {
namespace {

// Opens the form with its rows before each test, so that the exports have more than one record to
// write. The files go into dir, a temporary folder that lasts as long as the fixture object.
class ExportForm : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    start();
    openRows();
    ASSERT_GT(qry()->RecordCount(), 1);
  }
  QTemporaryDir dir;
};

TEST_F(ExportForm, TextHasOneLinePerRecordAndAppendsTheExtension) {
  ui.queueFile(dir.filePath("salida"));
  form->Texto1->trigger();
  QFile f(dir.filePath("salida.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Each record ends in one CR LF pair, so a heading line or a skipped record would change the
  // count.
  EXPECT_EQ(bytes.count("\r\n"), qry()->RecordCount());
  EXPECT_EQ(ui.fileDialogs.back(), "VelmoR - Exportar ");
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join('|').toStdString();
}

TEST_F(ExportForm, XmlLoadsBackAsTheSameRecords) {
  ui.queueFile(dir.filePath("salida.xml"));
  form->MnuIExportXML->trigger();
  TClientDataSet back;
  back.LoadFromFile(dir.filePath("salida.xml"));
  EXPECT_EQ(back.Data().rows, qry()->Data().rows);
}

TEST_F(ExportForm, CancelledDialogsWriteNothingAndSayNothing) {
  // No file name is queued for these two exports, so their dialogs give none back.
  form->Texto1->trigger();
  form->MnuIExportXML->trigger();
  ui.queueModal([](QDialog& d) { return d.result(); });  // the chooser, closed
  form->spAccessExport->click();
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_TRUE(ui.errorWindows.isEmpty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExportForm, DatabaseGetsTheChosenFieldsOfEveryRecord) {
  // The chooser opens inside the click on spAccessExport, so its handler and the file name must
  // both be queued before that click.
  ui.queueModal([](QDialog& d) {
    auto& chooser = static_cast<TFrmExcelex&>(d);
    EXPECT_EQ(chooser.windowTitle(), "VelmoR ZOZ - Exportar MS Access");
    chooser.SpdBttnAsociaTodo->click();
    chooser.BitBtn1->click();
    return d.result();
  });
  ui.queueFile(dir.filePath("salida.sqlite"));
  form->spAccessExport->click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join('|').toStdString();
  QProcess p;
  p.start("sqlite3", {dir.filePath("salida.sqlite"), "SELECT count(*), count(COD_EMPL) FROM " + qry()->Name()});
  p.waitForFinished();
  const QString n = QString::number(qry()->RecordCount());
  // count(*) counts records and count(COD_EMPL) only those where the column is not null. With 3
  // records the output must be 3|3, so a column left empty is noticed.
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), n + "|" + n);
  // The dataset ends up on its first record again.
  EXPECT_EQ(qry()->RecNo(), 1);
}

TEST_F(ExportForm, DatabaseExportOfNoRecordsIsRefused) {
  // 1=0 holds for no record, so the export meets a dataset without rows.
  openRows("AND 1=0");
  form->spAccessExport->click();
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_TRUE(ui.errorWindows[0].contains("No ha seleccionado registros para Exportar."));
}

}  // namespace
}  // namespace test
