// The desktop-database, text and XML exports on the real display: the
// toolbar button and the "Exportar" menu, the chooser and the save dialog
// driven with real input, and the files then read back with independent
// readers (the sqlite3 tool, the bytes, a client dataset).
#include "e2e/FormSteps.h"
#include "platform/db/TClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace e2e {
namespace {

class DatabaseAndFileExport : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
    rows = dbCount("COD_EMPL = 10000000");
    ASSERT_GT(rows, 0);
    ASSERT_NO_FATAL_FAILURE(query({{QString::fromUtf8("Identificación"), "10000000"}}, rows));
  }
  // Types a file name into the open save dialog and accepts it.
  void saveAs(const QString& path) {
    ASSERT_FALSE(expectWindow("QFileDialog").isEmpty());
    app->key("ctrl+a");
    app->type(path);
    app->key("Return");
    ASSERT_TRUE(app->waitWindowGone("QFileDialog"));
  }
  void cancelSave() {
    ASSERT_FALSE(expectWindow("QFileDialog").isEmpty());
    app->key("Escape");
    ASSERT_TRUE(app->waitWindowGone("QFileDialog"));
  }
  QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Chooses every field in the database chooser and accepts it.
  void chooseAllForDatabase() {
    app->click(widget("spAccessExport"));
    const QJsonObject chooser = expectWindow("FrmExcelex");
    ASSERT_FALSE(chooser.isEmpty());
    EXPECT_EQ(chooser.value("title").toString(), QStringLiteral("VelmoR ZOZ - Exportar MS Access"));
    ASSERT_TRUE(app->click(chooser, "SpdBttnAsociaTodo"));
    ASSERT_TRUE(app->click(chooser, "BitBtn1"));
    ASSERT_TRUE(app->waitWindowGone("FrmExcelex"));
  }
  int rows = 0;
  QTemporaryDir dir;
};

TEST_F(DatabaseAndFileExport, TextAndXmlFromTheMenu) {
  // Cancelled, nothing is written and nothing said.
  ASSERT_TRUE(app->chooseMenu(form(), {"Exportar", "Texto"}));
  ASSERT_NO_FATAL_FAILURE(cancelSave());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(app->findWindow("QMessageBox"));

  ASSERT_TRUE(app->chooseMenu(form(), {"Exportar", "Texto"}));
  ASSERT_NO_FATAL_FAILURE(saveAs(dir.filePath("salarios")));
  const QByteArray text = bytesOf(dir.filePath("salarios.txt"));
  EXPECT_EQ(text.count("\r\n"), rows);
  EXPECT_TRUE(text.split('\n').first().contains("10000000"));
  // The administrator is no auditor: the audit user is not in the lines.
  EXPECT_FALSE(text.contains("\tADMIN\t")) << text.left(200).constData();

  ASSERT_TRUE(app->chooseMenu(form(), {"Exportar", "XML"}));
  ASSERT_NO_FATAL_FAILURE(saveAs(dir.filePath("salarios")));
  TClientDataSet back;
  back.LoadFromFile(dir.filePath("salarios.xml"));
  EXPECT_EQ(back.RecordCount(), rows);
  ASSERT_TRUE(back.FindField("COD_EMPL"));
  EXPECT_EQ(back.FieldByName("COD_EMPL")->AsLargeInt(), 10000000);
  app->screenshot("exported");
  EXPECT_FALSE(app->findWindow("QMessageBox"));
}

TEST_F(DatabaseAndFileExport, DatabaseFromTheToolbarAndAnExistingFileIsKept) {
  ASSERT_NO_FATAL_FAILURE(chooseAllForDatabase());
  ASSERT_NO_FATAL_FAILURE(saveAs(dir.filePath("salarios")));
  const QString db = dir.filePath("salarios.sqlite");
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(db) && !app->findWindow("FrmEspera"); }, 20000));
  QProcess sqlite;
  sqlite.start("sqlite3", {db, "SELECT count(*), CAST(min(COD_EMPL) AS INTEGER), CAST(max(COD_EMPL) AS INTEGER) FROM QryNmDalvo"});
  sqlite.waitForFinished();
  EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(),
            QString::number(rows) + "|10000000|10000000");
  EXPECT_FALSE(app->findWindow("VMiErrorWindow"));
  app->screenshot("database");

  // The same name again: refused with a clear message, the file untouched.
  const QByteArray before = bytesOf(db);
  ASSERT_NO_FATAL_FAILURE(chooseAllForDatabase());
  ASSERT_FALSE(expectWindow("QFileDialog").isEmpty());
  app->key("ctrl+a");
  app->type(db);
  app->key("Return");
  // The dialog asks whether to replace the file; the export still keeps it.
  if (waitUntil([&] { return app->findWindow("QMessageBox").has_value(); }, 3000)) {
    const auto confirm = app->findWindow("QMessageBox");
    ASSERT_TRUE(confirm);
    bool answered = false;
    for (const char* yes : {"Yes", "Sí", "Si"}) answered = answered || app->click(*confirm, yes);
    ASSERT_TRUE(answered) << "no way to confirm the file dialog's question";
  }
  ASSERT_TRUE(app->waitWindowGone("QFileDialog"));
  const auto error = app->waitForWindow("VMiErrorWindow");
  ASSERT_TRUE(error) << "no error window";
  const auto label = app->find(*error, "qt_msgbox_label");
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->value("text").toString().contains("ya existe")) << label->value("text").toString().toStdString();
  app->screenshot("refused");
  EXPECT_EQ(bytesOf(db), before);
}

}  // namespace
}  // namespace e2e
