// The word-processor mail merge from the decent-salary form offscreen
// against the real server core: creating a definition (the data file byte
// for byte, the document, the stored row), its refusals, stopping the
// generation, running, deleting and editing definitions and the submenu.
#include "common/SalaryFormFixture.h"

#include "controls/VrLsCod.h"
#include "reports/UCrearWord.h"
#include "reports/UEditarWord.h"
#include "reports/UEliminarWord.h"
#include "reports/UINFOP50.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace test;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// A file that cannot be opened reads as a marker instead of as empty bytes, so a comparison tells
// a missing file from one that exists without content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives each test its own home folder, a fake word processor and a form opened on two known rows.
// Tests reach the dialogs by queueing a callback on ui and then triggering the button or menu item
// that opens them; the callback plays the user while the dialog is up.
class WordMergeTest : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    ASSERT_TRUE(home.isValid());
    // The environment belongs to the whole process, so the old HOME is kept here and put back in
    // TearDown for the tests that follow.
    previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // A program with an argument of its own, so a test can check that the command is split and
    // that the document path comes after that argument.
    qputenv("VELMOR_WORD_PROCESSOR", "/bin/true --writer");
    // The trailing slash belongs to the value: the tests append bare file names to it and compare
    // it with the folder label as it stands.
    folder = home.path() + "/Desktop/Velmor Combinacion Word/";
    // Two rows of their own: a tab inside a contract number and an accent.
    execSql(*srv, "INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-02 08:00:00', 'A', NULL, 1, 990101, 'WÑ1', 1500.5, "
                  "360, 1300000, 100, '2024-12-31 00:00:00', 'N', 900, 1300)");
    // The escape puts a real tab character into the stored contract number, the same character
    // that separates columns in the data file.
    execSql(*srv, "INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-02 08:00:00', 'A', NULL, 1, 990102, 'W\t2', 2, "
                  "360, 1300000, 100, '2024-12-31 00:00:00', 'N', 900, 1300)");
    start();
    ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
    openRows("AND COD_EMPL IN (990101, 990102)");
    form->CargarMenuWord();
  }
  void TearDown() override {
    SalaryFormTest::TearDown();
    qputenv("HOME", previousHome);
    qunsetenv("VELMOR_WORD_PROCESSOR");
  }

  // Chooses fields of the creation form by their code, in that order.
  static void choose(TFrmCrearWord& f, const QStringList& codes) {
    for (const QString& c : codes) {
      f.VLCDisp->clearSelection();
      const int i = f.VLCDisp->Codigos().indexOf(c);
      ASSERT_GE(i, 0) << s(c);
      f.VLCDisp->item(i)->setSelected(true);
      f.SpeedButton1->click();
    }
  }
  // Opens the creation form from the toolbar and lets drive work it.
  void create(const std::function<void(TFrmCrearWord&)>& drive) {
    // The callback has to be queued before the click, because the click does not return until the
    // dialog is done. For the same reason drive can be captured by reference.
    ui.queueModal([&](QDialog& d) {
      auto* f = qobject_cast<TFrmCrearWord*>(&d);
      // An EXPECT with a separate test of the pointer, because a fatal ASSERT returns no value and
      // this lambda must return an int.
      EXPECT_TRUE(f);
      if (f) drive(*f);
      // Cancel does not undo what drive did: a definition saved with the form's own button stays
      // stored and still reaches the submenu.
      return int(platform::mrCancel);
    });
    form->SpBAyuda->click();
  }
  // A stored definition and its two files.
  void store(int number, const QString& name, const QByteArray& data = "old\r\n") {
    // These names carry neither a leading zero nor the form name: number 2 gives CW_Data2.txt,
    // while the form would propose names like CW_Data02_FrmNmDalvo.txt. The two kinds therefore
    // never collide in the folder.
    const QString d = folder + QString("CW_Data%1.txt").arg(number), p = folder + QString("CW_Plan%1.docx").arg(number);
    QDir().mkpath(folder);
    QFile fd(d), fp(p);
    // Both files are closed when their objects go out of scope at the end of this helper, so their
    // content is on disk before the test continues.
    ASSERT_TRUE(fd.open(QIODevice::WriteOnly) && fp.open(QIODevice::WriteOnly));
    fd.write(data);
    fp.write("doc");
    execSql(*srv,
            "INSERT INTO GN_CWORD VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 'VNmDalvo', ?, ?, ?, ?, "
            "'COD_EMPL,NO_SUCH_FIELD,NRO_CONT')",
            {number, name, p, d});
  }
  // The first three entries are the fixed commands, so tests use mid(3) to get the separator and
  // the stored definitions. Without definitions there is no separator either.
  QStringList wordMenu() {
    QStringList out;
    for (QAction* a : form->MenuCombinacionWord()->actions()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
  }
  // The caption must match in full, ampersand and number included. Callers use the result
  // directly, so after store() the menu has to be loaded again before a definition can be found.
  QAction* wordItem(const QString& caption) {
    for (QAction* a : form->MenuCombinacionWord()->actions())
      if (a->text() == caption) return a;
    return nullptr;
  }
  QString errors() const { return ui.errorWindows.join("|"); }

  QTemporaryDir home;
  QByteArray previousHome;
  QString folder;
};

// The expected bytes are Latin-1, one byte per accented letter. Every value is followed by a tab,
// the last one too, and lines end in CR LF. The tab inside the second contract number is written
// unchanged, so that line has four tabs where the first has three. The literal is split after \xD1
// because the digit 1 would otherwise be read as part of the hex escape.
const QByteArray kTwoRows =
    "Identificaci\xF3n\tNro. Contrato\tPago A\xF1o\t\r\n"
    "990101\tW\xD1" "1\t1500.5\t\r\n"
    "990102\tW\t2\t2\t\r\n";

TEST_F(WordMergeTest, CreatesTheDataFileTheDocumentAndTheDefinition) {
  EXPECT_EQ(wordMenu(), (QStringList{"&Insertar", "&Eliminar", "E&ditar"}));
  create([&](TFrmCrearWord& f) {
    EXPECT_EQ(f.windowTitle(), "VelmoR - " + QCoreApplication::applicationName());
    EXPECT_EQ(f.EdtNomRepo->text(), "Combinación Word 1");
    EXPECT_EQ(f.LblDireDatos->text(), folder);
    EXPECT_EQ(f.EdtFileDatos->text(), "CW_Data01_FrmNmDalvo.txt");
    EXPECT_EQ(f.EdtFilePlantilla->text(), "CW_Plan01_FrmNmDalvo.docx");
    EXPECT_FALSE(f.BitBtnCrearP->isEnabled());
    // Neither the contract link nor, for a user who is not an auditor, the audit fields.
    for (const char* hidden : {"CAS_CONT", "ACT_USUA", "COD_EMPR"}) EXPECT_FALSE(f.VLCDisp->Codigos().contains(hidden));
    EXPECT_TRUE(f.VLCDisp->Codigos().contains("DtfNmbEmpleado"));
    choose(f, {"COD_EMPL", "NRO_CONT", "PAG_ANIO"});
    f.BitBtn5->click();
    EXPECT_EQ(readAll(folder + "CW_Data01_FrmNmDalvo.txt"), kTwoRows);
    ASSERT_TRUE(f.BitBtnCrearP->isEnabled());
    f.BitBtnCrearP->click();
    // A docx is a zip package, and zip files begin with the letters PK.
    EXPECT_TRUE(readAll(folder + "CW_Plan01_FrmNmDalvo.docx").startsWith("PK"));
    ASSERT_EQ(ui.started.size(), 1u);
    EXPECT_EQ(ui.started[0].program, "/bin/true");
    EXPECT_EQ(ui.started[0].args, (QStringList{"--writer", folder + "CW_Plan01_FrmNmDalvo.docx"}));
    // The answer is queued ahead of the click, because the question is asked and answered while
    // the click is still being handled.
    ui.queueAnswer(platform::mrYes);
    f.BitBtnGuardar->click();
    EXPECT_EQ(f.VLCSele->count(), 0);
    EXPECT_FALSE(f.BitBtnGuardar->isEnabled());
  });
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // Joining with || yields NULL as soon as one column is NULL, so the comparison also proves that
  // all six columns are filled. The field list keeps the order in which the fields were chosen.
  EXPECT_EQ(querySql(*srv, "SELECT RMT_CWOR || '|' || NOM_CWOR || '|' || CAM_GENE || '|' || ACT_USUA || '|' || "
                           "ACT_ESTA || '|' || RUT_DATA FROM GN_CWORD WHERE FOR_CWOR = 'VNmDalvo'")
                .toString(),
            "1|Combinación Word 1|COD_EMPL,NRO_CONT,PAG_ANIO|ADMIN|A|" + folder + "CW_Data01_FrmNmDalvo.txt");
  EXPECT_EQ(wordMenu(), (QStringList{"&Insertar", "&Eliminar", "E&ditar", "-", "&1 Combinación Word 1"}));
}

// The proposed number and the stored number are separate. With 2 and 5 stored the form proposes 3
// for the name and files, but the row is saved as 5 + 1 = 6, so the menu shows "&6 Combinación
// Word 3".
TEST_F(WordMergeTest, ProposesTheFirstFreeNumberAndSavesAfterTheHighest) {
  store(2, "Dos");
  store(5, "Cinco");
  create([&](TFrmCrearWord& f) {
    EXPECT_EQ(f.EdtNomRepo->text(), "Combinación Word 3");
    EXPECT_EQ(f.EdtFileDatos->text(), "CW_Data03_FrmNmDalvo.txt");
    EXPECT_EQ(f.EdtFilePlantilla->text(), "CW_Plan03_FrmNmDalvo.docx");
    choose(f, {"COD_EMPL"});
    f.BitBtn5->click();
    f.BitBtnCrearP->click();
    ui.queueAnswer(platform::mrYes);
    f.BitBtnGuardar->click();
  });
  EXPECT_EQ(querySql(*srv, "SELECT MAX(RMT_CWOR) FROM GN_CWORD").toInt(), 6);
  EXPECT_EQ(wordMenu().mid(3), (QStringList{"-", "&2 Dos", "&5 Cinco", "&6 Combinación Word 3"}));
}

TEST_F(WordMergeTest, RefusesToGenerateWithoutFieldsRowsOrFile) {
  struct Case {
    const char* what;
    std::function<void(TFrmCrearWord&)> prepare;
    QString message;
  };
  const Case cases[] = {
      {"no field", [](TFrmCrearWord&) {}, "No Ha Seleccionado ningun Campo."},
      {"closed", [&](TFrmCrearWord& f) { choose(f, {"COD_EMPL"}); qry()->Close(); },
       "No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"},
      {"empty", [&](TFrmCrearWord& f) { choose(f, {"COD_EMPL"}); openRows("AND 1 = 0"); },
       "El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."},
      {"no file", [&](TFrmCrearWord& f) { choose(f, {"COD_EMPL"}); f.LblDireDatos->clear(); f.EdtFileDatos->setText("  "); },
       "No Hay Definido Archivo de Datos."},
  };
  for (const Case& c : cases) {
    // The closed and empty cases leave the dataset unusable, so every round starts by opening the
    // two rows again.
    openRows("AND COD_EMPL IN (990101, 990102)");
    // Messages pile up over the rounds; clearing them lets the check below demand exactly one
    // message for each case.
    ui.errorWindows.clear();
    create([&](TFrmCrearWord& f) {
      c.prepare(f);
      f.BitBtn5->click();
      EXPECT_FALSE(f.BitBtnGuardar->isEnabled()) << c.what;
    });
    EXPECT_EQ(ui.errorWindows, QStringList{c.message}) << c.what;
  }
  EXPECT_FALSE(QFile::exists(folder + "CW_Data01_FrmNmDalvo.txt"));
}

TEST_F(WordMergeTest, KeepsTheExistingFileWhenNotOverwritten) {
  QDir().mkpath(folder);
  QFile old(folder + "CW_Data01_FrmNmDalvo.txt");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("keep\tme\r\n");
  // Closing flushes the text to disk before the form looks at the file.
  old.close();
  create([&](TFrmCrearWord& f) {
    choose(f, {"COD_EMPL"});
    ui.queueAnswer(platform::mrNo);
    f.BitBtn5->click();
    // Declining to overwrite is no failure: the existing file serves as the data file, so both the
    // document and the definition can still be made.
    EXPECT_TRUE(f.BitBtnCrearP->isEnabled());
    EXPECT_TRUE(f.BitBtnGuardar->isEnabled());
  });
  EXPECT_EQ(ui.messages.back().text, "Desea Sobreescribir el Archivo de Datos Existente?");
  EXPECT_EQ(readAll(folder + "CW_Data01_FrmNmDalvo.txt"), "keep\tme\r\n");
}

// A Ui that presses the progress window's stop button once the first row is done.
class StoppingUi : public RecordingUi {
 public:
  // Runs inside the generation itself, which calls it between rows, so the stop lands at a known
  // point without a second thread. The check on ContinuarProceso keeps a process that has already
  // been stopped from being stopped again.
  void processMessages() override {
    RecordingUi::processMessages();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TFrmInfoP50*>(w); p && p->BarPosition() == 1 && p->ContinuarProceso())
        p->BDetenerProceso->click();
  }
};

TEST_F(WordMergeTest, StoppingWritesTheRowsProducedSoFar) {
  StoppingUi stopping;
  // While scope lives, dialogs go to stopping and not to the fixture's ui. That is why the
  // callback is queued on stopping and create(), which queues on ui, is not used. Declared second,
  // scope ends before the object it refers to.
  platform::UiScope scope(stopping);
  stopping.queueModal([&](QDialog& d) {
    auto& f = static_cast<TFrmCrearWord&>(d);
    choose(f, {"COD_EMPL", "NRO_CONT", "PAG_ANIO"});
    f.BitBtn5->click();
    return int(platform::mrCancel);
  });
  form->SpBAyuda->click();
  // Cutting the expected text at the second employee number leaves the heading line and the first
  // row, both complete.
  EXPECT_EQ(readAll(folder + "CW_Data01_FrmNmDalvo.txt"), kTwoRows.left(kTwoRows.indexOf("990102")));
}

TEST_F(WordMergeTest, RemovedNameFieldsAreDroppedNotReturned) {
  create([&](TFrmCrearWord& f) {
    choose(f, {"DtfNmbEmpleado", "COD_EMPL"});
    f.SpeedButton4->click();
    EXPECT_EQ(f.VLCSele->count(), 0);
    EXPECT_FALSE(f.VLCDisp->Codigos().contains("DtfNmbEmpleado"));
    // An ordinary field does go back to the available list, and it is placed at the end.
    EXPECT_EQ(f.VLCDisp->Codigos().last(), "COD_EMPL");
  });
}

TEST_F(WordMergeTest, RunningRegeneratesTheDataAndOpensTheDocument) {
  store(2, "Dos");
  // store() writes straight to the table, so the submenu learns of the new definition through this
  // call.
  form->CargarMenuWord();
  ui.queueAnswer(platform::mrYes);
  wordItem("&2 Dos")->trigger();
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  // The field the dataset no longer has keeps an empty column under its name.
  EXPECT_EQ(readAll(folder + "CW_Data2.txt"),
            "Identificaci\xF3n\tNO_SUCH_FIELD\tNro. Contrato\t\r\n"
            "990101\t\tW\xD1" "1\t\r\n"
            "990102\t\tW\t2\t\r\n");
  ASSERT_EQ(ui.started.size(), 1u);
  EXPECT_EQ(ui.started[0].args.last(), folder + "CW_Plan2.docx");
}

TEST_F(WordMergeTest, RunningWithoutTheDataFileReportsItAndStartsNothing) {
  store(2, "Dos");
  // The stored row still names the file. Although a run rewrites the data, it requires the file to
  // be there beforehand.
  QFile::remove(folder + "CW_Data2.txt");
  form->CargarMenuWord();
  wordItem("&2 Dos")->trigger();
  EXPECT_EQ(ui.errorWindows,
            QStringList{"Se produjo un error durante la apertura de la combinación de correspondencia: Archivo de "
                        "Datos para Combinación " + folder + "CW_Data2.txt no Encontrato."});
  EXPECT_TRUE(ui.started.empty());
}

TEST_F(WordMergeTest, MissingWordProcessorIsReported) {
  // Replaces the command set in SetUp; TearDown removes the variable, so nothing needs restoring
  // here.
  qputenv("VELMOR_WORD_PROCESSOR", "no-such-writer-program");
  store(2, "Dos");
  form->CargarMenuWord();
  ui.queueAnswer(platform::mrYes);
  wordItem("&2 Dos")->trigger();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado.");
  EXPECT_EQ(ui.messages.back().icon, platform::MsgIcon::Error);
  EXPECT_TRUE(ui.started.empty());
}

TEST_F(WordMergeTest, DeletesTheChosenDefinitionsWithTheirFiles) {
  store(2, "Dos");
  store(5, "Cinco");
  ui.queueModal([&](QDialog& d) {
    auto& dlg = static_cast<TFrmEliminarWord&>(d);
    EXPECT_EQ(dlg.VLC->Items(), (QStringList{"Dos", "Cinco"}));
    // The list follows the definition numbers, so index 1 is "Cinco", number 5.
    dlg.VLC->item(1)->setSelected(true);
    ui.queueAnswer(platform::mrYes);
    dlg.BitBtnAceptar->click();
    // Hands back the result the accept button gave the dialog, so the caller sees an accepted
    // dialog and not a fixed cancel.
    return dlg.result();
  });
  wordItem("&Eliminar")->trigger();
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(querySql(*srv, "SELECT GROUP_CONCAT(RMT_CWOR) FROM GN_CWORD").toString(), "2");
  EXPECT_FALSE(QFile::exists(folder + "CW_Data5.txt"));
  EXPECT_FALSE(QFile::exists(folder + "CW_Plan5.docx"));
  EXPECT_TRUE(QFile::exists(folder + "CW_Data2.txt"));
  EXPECT_EQ(wordMenu().mid(3), (QStringList{"-", "&2 Dos"}));
}

TEST_F(WordMergeTest, DeletingRefusedByTheServerKeepsTheFiles) {
  store(5, "Cinco");
  // A browse-only user without the print and report right: the server refuses the row.
  execSql(*srv, "UPDATE GN_PERMI SET LET_PERM = 'NNNSNNNNN' WHERE COD_USUA = 'CONSULTA'");
  // The form and then the data module are released before the session changes, so that start()
  // builds both again under the other user.
  form->FormClose();
  form.reset();
  dtm.reset();
  session(QStringLiteral("CONSULTA"), QStringLiteral("1CNNNSNNNNN"));
  start();
  ui.queueModal([&](QDialog& d) {
    auto& dlg = static_cast<TFrmEliminarWord&>(d);
    dlg.VLC->item(0)->setSelected(true);
    ui.queueAnswer(platform::mrYes);
    dlg.BitBtnAceptar->click();
    return dlg.result();
  });
  // Calls the handler directly instead of through the menu; guarded turns the exception it raises
  // into the error window checked below.
  form->guarded([&] { form->EliminarCombinacionWord1Click(); });
  ASSERT_EQ(ui.errorWindows.size(), 1);
  // The form supplies the beginning of the message and the server the end, so the two are checked
  // separately.
  EXPECT_TRUE(ui.errorWindows[0].startsWith("Se produjo un error durante la eliminación de la combinación de "
                                            "correspondencia: "));
  EXPECT_TRUE(ui.errorWindows[0].endsWith("El usuario no tiene permiso para modificar reportes y definiciones."))
      << s(ui.errorWindows[0]);
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM GN_CWORD").toInt(), 1);
  // The files may go only after the server has accepted the deletion; otherwise a refused row
  // would be left pointing at nothing.
  EXPECT_TRUE(QFile::exists(folder + "CW_Data5.txt"));
  EXPECT_TRUE(QFile::exists(folder + "CW_Plan5.docx"));
}

TEST_F(WordMergeTest, EditingRenamesAndMovesWithoutTouchingFiles) {
  store(2, "Dos");
  ui.queueModal([&](QDialog& d) {
    auto& dlg = static_cast<TFrmEditarWord&>(d);
    EXPECT_FALSE(dlg.BitBtnAceptar->isEnabled());
    dlg.VLC->setCurrentRow(0);
    EXPECT_EQ(dlg.EdtNomRepo->text(), "Dos");
    EXPECT_EQ(dlg.LblDireDatos->text(), folder);
    EXPECT_EQ(dlg.EdtFileDatos->text(), "CW_Data2.txt");
    // Loading a definition fills the edits, and that must not count as a change by the user.
    EXPECT_FALSE(dlg.BitBtnAceptar->isEnabled());
    dlg.EdtNomRepo->setText("   ");
    ui.queueAnswer(platform::mrYes);
    dlg.BitBtnAceptar->click();
    // The refused blank name leaves the button disabled again; the next edits enable it for the
    // second attempt.
    EXPECT_FALSE(dlg.BitBtnAceptar->isEnabled());
    dlg.EdtNomRepo->setText("Cartas");
    dlg.EdtFileDatos->setText("otro.txt");
    ui.queueAnswer(platform::mrYes);
    dlg.BitBtnAceptar->click();
    EXPECT_EQ(dlg.VLC->item(0)->text(), "Cartas");
    return int(platform::mrCancel);
  });
  wordItem("E&ditar")->trigger();
  EXPECT_EQ(ui.errorWindows, QStringList{"Nuevo Nombre del Reporte Inválido."});
  EXPECT_EQ(querySql(*srv, "SELECT NOM_CWOR || '|' || RUT_DATA FROM GN_CWORD").toString(),
            "Cartas|" + folder + "otro.txt");
  // The new file name is recorded in the row alone: the file on disk keeps its old name, and no
  // otro.txt is made from it.
  EXPECT_TRUE(QFile::exists(folder + "CW_Data2.txt"));
  EXPECT_EQ(wordMenu().mid(3), (QStringList{"-", "&2 Cartas"}));
}

TEST_F(WordMergeTest, EditingAPathWithoutAFolderKeepsItWithoutOne) {
  // Stored so when the default folder could not be made.
  execSql(*srv, "INSERT INTO GN_CWORD VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 'VNmDalvo', 7, 'Siete', "
                "'CW_Plan07_FrmNmDalvo.docx', 'CW_Data07_FrmNmDalvo.txt', 'COD_EMPL')");
  ui.queueModal([&](QDialog& d) {
    auto& dlg = static_cast<TFrmEditarWord&>(d);
    dlg.VLC->setCurrentRow(0);
    // An empty folder must stay empty. If a slash or a default folder were added on saving, the
    // stored paths compared below would change even though just the name was edited.
    EXPECT_EQ(dlg.LblDireDatos->text(), "");
    EXPECT_EQ(dlg.EdtFileDatos->text(), "CW_Data07_FrmNmDalvo.txt");
    EXPECT_EQ(dlg.LblDirePlantilla->text(), "");
    EXPECT_EQ(dlg.EdtFilePlantilla->text(), "CW_Plan07_FrmNmDalvo.docx");
    dlg.EdtNomRepo->setText("Cartas");
    ui.queueAnswer(platform::mrYes);
    dlg.BitBtnAceptar->click();
    return int(platform::mrCancel);
  });
  wordItem("E&ditar")->trigger();
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(errors());
  EXPECT_EQ(querySql(*srv, "SELECT NOM_CWOR || '|' || RUT_DATA || '|' || RUT_PLAN FROM GN_CWORD").toString(),
            "Cartas|CW_Data07_FrmNmDalvo.txt|CW_Plan07_FrmNmDalvo.docx");
}

TEST_F(WordMergeTest, AFailedMenuRebuildAfterSavingIsACreationError) {
  // Kept so that the dataset can be given back its working provider once the failure has been
  // provoked.
  const QString provider = form->CdsTemporal->ProviderName();
  create([&](TFrmCrearWord& f) {
    choose(f, {"COD_EMPL"});
    f.BitBtn5->click();
    f.BitBtnCrearP->click();
    ui.queueAnswer(platform::mrYes);
    f.BitBtnGuardar->click();
    // The submenu is rebuilt on the form's scratch dataset once this closes.
    form->CdsTemporal->setProviderName("DtsPNoExiste");
  });
  form->CdsTemporal->setProviderName(provider);
  // The definition was stored before the rebuild failed, so the row remains even though the error
  // speaks of its creation.
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM GN_CWORD").toInt(), 1);
  ASSERT_EQ(ui.errorWindows.size(), 1) << s(errors());
  EXPECT_TRUE(ui.errorWindows[0].startsWith("Se produjo un error durante la creación de la combinación de "
                                            "correspondencia: "))
      << s(ui.errorWindows[0]);
}

}  // namespace
