// The spreadsheet export on the real display: the toolbar button, the field
// chooser driven with clicks and double clicks, and the workbook either
// handed to the desktop's spreadsheet program or saved where the user says.
#include "e2e/FormSteps.h"
#include "export/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace e2e {
namespace {

class ExcelExport : public FormTest {
 protected:
  void TearDown() override {
    qunsetenv("VELMOR_SPREADSHEET");
    FormTest::TearDown();
  }
  // Starts the form with the given spreadsheet program and queries one employee.
  void startWithProgram(const QByteArray& program) {
    qputenv("VELMOR_SPREADSHEET", program);
    ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
    rows = dbCount("COD_EMPL = 10000000");
    ASSERT_GT(rows, 0);
    ASSERT_NO_FATAL_FAILURE(query({{QString::fromUtf8("Identificación"), "10000000"}}, rows));
  }
  int listRows(const QJsonObject& chooser, const QString& list) {
    const auto l = app->find(chooser, list);
    return l ? l->value("rows").toInt(-1) : -1;
  }
  // Opens the chooser from the toolbar button.
  QJsonObject openChooser() {
    app->click(widget("SpExportaExcel"));
    const QJsonObject c = expectWindow("FrmExcelex");
    EXPECT_EQ(c.value("title").toString(), QStringLiteral("VelmoR ZOZ - Exportar Excel"));
    return c;
  }
  int rows = 0;
  QTemporaryDir dir;
};

TEST_F(ExcelExport, ChooserMovesFieldsAndTheProgramGetsTheWorkbook) {
  // The "program" keeps a copy of the workbook it is given.
  const QString script = dir.filePath("hoja.sh");
  const QString shown = dir.filePath("shown.xlsx");
  QFile s(script);
  ASSERT_TRUE(s.open(QIODevice::WriteOnly));
  s.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\n").arg(shown).toUtf8());
  s.close();
  s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_NO_FATAL_FAILURE(startWithProgram(script.toUtf8()));

  const QJsonObject chooser = openChooser();
  ASSERT_FALSE(chooser.isEmpty());
  const int offered = listRows(chooser, "LstCdgDatos");
  ASSERT_GT(offered, 3);
  EXPECT_EQ(listRows(chooser, "LstCdgSeleccion"), 0);
  // A double click moves one field; the button moves all that are left.
  const auto available = app->find(chooser, "LstCdgDatos");
  ASSERT_TRUE(available);
  const QString first = available->value("cells").toArray().at(0).toArray().at(0).toString();
  app->clickCell(*available, 0, 0, 2);
  ASSERT_TRUE(waitUntil([&] { return listRows(chooser, "LstCdgSeleccion") == 1; }));
  EXPECT_EQ(listRows(chooser, "LstCdgDatos"), offered - 1);
  ASSERT_TRUE(app->click(chooser, "SpdBttnAsociaTodo"));
  ASSERT_TRUE(waitUntil([&] { return listRows(chooser, "LstCdgDatos") == 0; }));
  // The second one goes back with its button.
  const auto chosen = app->find(chooser, "LstCdgSeleccion");
  ASSERT_TRUE(chosen);
  app->clickCell(*chosen, 1, 0);
  ASSERT_TRUE(app->click(chooser, "SpdBttnDisponerUno"));
  ASSERT_TRUE(waitUntil([&] { return listRows(chooser, "LstCdgSeleccion") == offered - 1; }));
  app->screenshot("chosen");
  ASSERT_TRUE(app->click(chooser, "BitBtn1"));
  ASSERT_TRUE(app->waitWindowGone("FrmExcelex"));

  ASSERT_TRUE(waitUntil([&] { return QFile::exists(shown); }, 20000)) << "the program was not given a workbook";
  test::XlsxFile x(shown);
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.lastRow, rows + 1);
  EXPECT_EQ(x.text("A1"), first);  // the double-clicked field leads
  EXPECT_FALSE(app->findWindow("QMessageBox"));
}

TEST_F(ExcelExport, WithoutAProgramTheWorkbookIsSavedWhereTheUserSays) {
  ASSERT_NO_FATAL_FAILURE(startWithProgram(""));
  // Cancelling the save dialog writes and says nothing.
  QJsonObject chooser = openChooser();
  ASSERT_TRUE(app->click(chooser, "SpdBttnAsociaTodo"));
  ASSERT_TRUE(app->click(chooser, "BitBtn1"));
  QJsonObject save = expectWindow("Guardar Como");
  ASSERT_FALSE(save.isEmpty());
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("Guardar Como"));
  EXPECT_FALSE(app->findWindow("QMessageBox"));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  chooser = openChooser();
  ASSERT_TRUE(app->click(chooser, "SpdBttnAsociaTodo"));
  ASSERT_TRUE(app->click(chooser, "BitBtn1"));
  save = expectWindow("Guardar Como");
  // The wait window stays up with its message while the export runs, its
  // clock going.
  const auto wait = app->findWindow("Procesando");
  ASSERT_TRUE(wait);
  const auto message = app->find(*wait, "Label1");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->value("text").toString(), QStringLiteral("Exportando a Excel, espere por favor."));
  EXPECT_TRUE(waitUntil([&] {
    const auto clock = app->find(*wait, "LblTimeEllapsed");
    return clock && clock->value("text").toString() >= QStringLiteral("0h:00m:01s");
  }, 5000)) << "the wait window's clock does not run";
  app->screenshot("waiting");
  const QString target = dir.filePath("salarios");
  app->key("ctrl+a");
  app->type(target);
  app->key("Return");
  ASSERT_TRUE(app->waitWindowGone("Guardar Como"));
  expectBox(QStringLiteral("Se ha generado el archivo Excel correctamente.\rValide por favor."));
  app->screenshot("saved");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(app->waitWindowGone("Procesando"));
  test::XlsxFile x(target + ".xlsx");
  ASSERT_TRUE(x.ok) << "no workbook at " << target.toStdString();
  EXPECT_EQ(x.lastRow, rows + 1);
  EXPECT_EQ(x.sheetName, QStringLiteral("QryNmDalvo"));
}

TEST_F(ExcelExport, ExportMenuItemsOpenTheChoosersAndCloseWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(startWithProgram(""));
  const struct { const char* item; const char* title; } items[] = {
      {"Exportar a Excel", "VelmoR ZOZ - Exportar Excel"}, {"Exportar a MS Access", "VelmoR ZOZ - Exportar MS Access"}};
  for (const auto& i : items) {
    ASSERT_TRUE(app->chooseMenu(form(), {"Exportar", i.item})) << i.item;
    const QJsonObject chooser = expectWindow("FrmExcelex");
    ASSERT_FALSE(chooser.isEmpty()) << i.item;
    EXPECT_EQ(chooser.value("title").toString(), QString::fromUtf8(i.title));
    EXPECT_GT(listRows(chooser, "LstCdgDatos"), 3) << i.item;
    app->screenshot(i.item);
    ASSERT_TRUE(app->click(chooser, "BitBtn2"));
    ASSERT_TRUE(app->waitWindowGone("FrmExcelex")) << i.item;
    EXPECT_FALSE(app->findWindow("QFileDialog"));
    EXPECT_FALSE(app->findWindow("QMessageBox"));
  }
}

}  // namespace
}  // namespace e2e
