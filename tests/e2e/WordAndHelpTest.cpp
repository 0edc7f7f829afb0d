// The mail merge and the help windows on the real display: creating a
// definition from the toolbar (data file, document, stored row), running,
// editing and deleting it from the tools menu, the word processor missing,
// the help page, the about box and the status-panel hints.
#include "e2e/FormSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace e2e {
namespace {

class WordAndHelp : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The user's desktop, a word processor and a desktop opener that only
    // record what they were given.
    // The desktop lives in a short temporary folder: the merge stores its
    // paths in 150 characters, which a deep build folder would exceed.
    ASSERT_TRUE(userHome.isValid());
    user = userHome.path();
    bin = app->dbFile().section('/', 0, -2) + "/fakebin";
    QDir().mkpath(user);
    QDir().mkpath(bin);
    writeRecorder(bin + "/writer", user + "/writer.args");
    writeRecorder(bin + "/xdg-open", user + "/opened.args");
    app->setEnvironment("HOME", user);
    app->setEnvironment("VELMOR_WORD_PROCESSOR", bin + "/writer --writer");
    app->setEnvironment("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    folder = user + "/Desktop/Velmor Combinacion Word/";
  }
  void writeRecorder(const QString& path, const QString& out) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho \"$@\" >> '" + out + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Double-clicks the entry text of a list of window w.
  void doubleClickEntry(const QJsonObject& w, const QString& list, const QString& text) {
    const auto view = app->find(w, list);
    ASSERT_TRUE(view);
    const auto row = rowWith(*view, 0, text);
    ASSERT_TRUE(row) << text.toStdString() << " not in " << list.toStdString();
    app->clickCell(*view, *row, 0, 2);
  }
  int definitions() { return app->dbValue("SELECT COUNT(*) FROM GN_CWORD WHERE FOR_CWOR = 'VNmDalvo'").toInt(); }

  // Creates the first definition over the rows of one employee.
  void createDefinition(int rows) {
    const QJsonObject f = expectWindow("FrmCrearWord");
    ASSERT_FALSE(f.isEmpty());
    EXPECT_EQ(app->find(f, "EdtNomRepo")->value("text").toString(), "Combinación Word 1");
    ASSERT_NO_FATAL_FAILURE(doubleClickEntry(f, "VLCDisp", "Identificación"));
    ASSERT_TRUE(waitUntil([&] { return app->find(f, "VLCSele")->value("rows").toInt() == 1; }));
    app->screenshot("field-chosen");
    ASSERT_TRUE(app->click(f, "BitBtn5"));
    const QString data = folder + "CW_Data01_FrmNmDalvo.txt";
    ASSERT_TRUE(waitUntil([&] { return app->find(f, "BitBtnGuardar")->value("enabled").toBool(); }));
    QByteArray expected = "Identificaci\xF3n\t\r\n";
    for (int i = 0; i < rows; ++i) expected += "10000000\t\r\n";
    EXPECT_EQ(readBytes(data), expected);
    ASSERT_TRUE(app->click(f, "BitBtnCrearP"));
    const QString doc = folder + "CW_Plan01_FrmNmDalvo.docx";
    EXPECT_TRUE(waitUntil([&] { return readText(user + "/writer.args") == "--writer " + doc + "\n"; }))
        << readText(user + "/writer.args").toStdString();
    EXPECT_TRUE(readBytes(doc).startsWith("PK"));
    ASSERT_TRUE(app->click(f, "BitBtnGuardar"));
    expectBox("Desea Guardar Esta Definición de Combinación con Word?");
    ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
    EXPECT_TRUE(waitUntil([&] { return definitions() == 1; }));
    ASSERT_TRUE(app->click(f, "BitBtn2"));
    ASSERT_TRUE(app->waitWindowGone("FrmCrearWord"));
  }

  QTemporaryDir userHome;
  QString user, bin, folder;
};

TEST_F(WordAndHelp, MergeIsCreatedRunEditedAndDeleted) {
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  const int rows = dbCount("COD_EMPL = 10000000");
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, rows));
  app->click(widget("SpBAyuda"));
  ASSERT_NO_FATAL_FAILURE(createDefinition(rows));
  EXPECT_EQ(app->dbValue("SELECT NOM_CWOR || '|' || CAM_GENE || '|' || RUT_PLAN FROM GN_CWORD").toString(),
            "Combinación Word 1|COD_EMPL|" + folder + "CW_Plan01_FrmNmDalvo.docx");

  // Running it regenerates the data file and opens the document again.
  QFile::remove(user + "/writer.args");
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Combinacion con Word", "1 Combinación Word 1"}));
  expectBox("Desea Sobreescribir el Archivo de Datos Existente?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  EXPECT_TRUE(waitUntil([&] { return readText(user + "/writer.args").contains("CW_Plan01_FrmNmDalvo.docx"); }));

  // Editing renames it.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Combinacion con Word", "Editar"}));
  QJsonObject edit = expectWindow("FrmEditarWord");
  ASSERT_FALSE(edit.isEmpty());
  app->clickCell(*app->find(edit, "VLC"), 0, 0);
  ASSERT_TRUE(waitUntil([&] { return app->find(edit, "EdtFileDatos")->value("text") == "CW_Data01_FrmNmDalvo.txt"; }));
  app->click(*app->find(edit, "EdtNomRepo"));
  app->key("End shift+Home");
  app->type("Cartas");
  ASSERT_TRUE(waitUntil([&] { return app->find(edit, "BitBtnAceptar")->value("enabled").toBool(); }));
  ASSERT_TRUE(app->click(edit, "BitBtnAceptar"));
  expectBox("Esta Seguro Desea Cambiar la Información de la Combinación con Word?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  EXPECT_TRUE(waitUntil([&] { return app->dbValue("SELECT NOM_CWOR FROM GN_CWORD").toString().trimmed() == "Cartas"; }));
  ASSERT_TRUE(app->click(edit, "BitBtnCancelar"));
  ASSERT_TRUE(app->waitWindowGone("FrmEditarWord"));

  // Deleting removes the row and both files.
  ASSERT_TRUE(app->chooseMenu(form(), {"Herramientas", "Combinacion con Word", "Eliminar"}));
  QJsonObject del = expectWindow("FrmEliminarWord");
  ASSERT_FALSE(del.isEmpty());
  app->clickCell(*app->find(del, "VLC"), 0, 0);
  ASSERT_TRUE(app->click(del, "BitBtnAceptar"));
  expectBox("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  EXPECT_TRUE(waitUntil([&] { return definitions() == 0; }));
  EXPECT_FALSE(QFile::exists(folder + "CW_Data01_FrmNmDalvo.txt"));
  EXPECT_FALSE(QFile::exists(folder + "CW_Plan01_FrmNmDalvo.docx"));
  EXPECT_TRUE(app->waitWindowGone("FrmEliminarWord"));
}

TEST_F(WordAndHelp, MissingWordProcessorIsReportedAndTheDefinitionNotNeeded) {
  app->setEnvironment("VELMOR_WORD_PROCESSOR", "no-such-writer-program");
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, dbCount("COD_EMPL = 10000000")));
  app->click(widget("SpBAyuda"));
  const QJsonObject f = expectWindow("FrmCrearWord");
  ASSERT_FALSE(f.isEmpty());
  // Generating without a field is refused with the system's message.
  ASSERT_TRUE(app->click(f, "BitBtn5"));
  expectBox("No Ha Seleccionado ningun Campo.");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  ASSERT_NO_FATAL_FAILURE(doubleClickEntry(f, "VLCDisp", "Nro. Contrato"));
  ASSERT_TRUE(app->click(f, "BitBtn5"));
  ASSERT_TRUE(waitUntil([&] { return app->find(f, "BitBtnCrearP")->value("enabled").toBool(); }));
  ASSERT_TRUE(app->click(f, "BitBtnCrearP"));
  expectBox("No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado.");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  EXPECT_TRUE(QFile::exists(folder + "CW_Plan01_FrmNmDalvo.docx"));
  app->key("Escape");
  EXPECT_TRUE(app->waitWindowGone("FrmCrearWord"));
  EXPECT_EQ(definitions(), 0);
}

TEST_F(WordAndHelp, HelpPageAboutBoxAndHints) {
  QDir().mkpath(app->dbFile().section('/', 0, -2) + "/kdblocal");
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();

  // The program's help document is not installed: the fallback page naming
  // it is written and handed to the desktop's opener.
  ASSERT_TRUE(app->chooseMenu(form(), {"?", "Ayuda"}));
  const QString page = app->dbFile().section('/', 0, -2) + "/kdblocal/errayuda.html";
  EXPECT_TRUE(waitUntil([&] { return readText(user + "/opened.args").contains("errayuda.html"); }))
      << readText(user + "/opened.args").toStdString();
  EXPECT_TRUE(readText(page).contains("NmDalvo.pdf"));

  // The about box from the logo, then from the menu.
  app->click(widget("ImgVelmor"));
  QJsonObject about = expectWindow("Acerca de VELMOR ZOZ");
  ASSERT_FALSE(about.isEmpty());
  EXPECT_EQ(app->find(about, "lblArchivo")->value("text").toString(), "VNmDalvo");
  EXPECT_TRUE(app->find(about, "LblMemoriaTotal")->value("text").toString().endsWith(" KB"));
  EXPECT_TRUE(app->find(about, "lblLibre")->value("text").toString().endsWith(" MB libres"));
  app->screenshot("about");
  ASSERT_TRUE(app->click(about, "BtnCerrar"));
  ASSERT_TRUE(app->waitWindowGone("Acerca de VELMOR ZOZ"));
  ASSERT_TRUE(app->chooseMenu(form(), {"?", "Acerca de VelmoR"}));
  about = expectWindow("Acerca de VELMOR ZOZ");
  ASSERT_FALSE(about.isEmpty());
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("Acerca de VELMOR ZOZ"));

  // The pointer over a toolbar button puts its hint in the status panel.
  app->moveTo(rectOf(widget("SpBAyuda")).center());
  EXPECT_TRUE(waitUntil([&] { return textOf("PD") == "Combinación con Word"; })) << textOf("PD").toStdString();
  app->moveTo(rectOf(widget("DBGFrm")).center());
  EXPECT_TRUE(waitUntil([&] { return textOf("PD") == "VelmoR"; })) << textOf("PD").toStdString();
}

}  // namespace
}  // namespace e2e
