/*
 * Prints notes from the window and reads the resulting PDF back. Rows are inserted straight into
 * the database, the print button is clicked as one user, and the library is then asked which file
 * it wrote.
 */
#include "notes/NotesFixture.h"
#include "platform/LibraryLoader.h"
#include "satellites/VMiNota/VMiNota.h"
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

namespace {

class NotesPrint : public test::NotesFixture {};

// The print button hands the notes' statement to libVMiNota, which writes
// the notes the user sees (and no other user's own note) to a PDF.
TEST_F(NotesPrint, PrintButtonWritesTheUsersNotesToPdf) {
  // One note belongs to the user who prints and one to somebody else; the second must not appear
  // in the PDF.
  exec("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, USU_NOTA, TEM_NOTA, DES_NOT1) VALUES "
       "('frmNmDalvo', 2, 'U', 'DIGITA', 'Nota de DIGITA', 'revisar contrato')");
  exec("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, USU_NOTA, TEM_NOTA) VALUES "
       "('frmNmDalvo', 3, 'U', 'ADMIN', 'Privada de ADMIN')");
  openNotes("DIGITA", [](TFrmNotas& w) { w.SpeedButton1->click(); });

  // Loading a library already in the process gives the same instance, so it still knows the last
  // path.
  platform::LibraryLoader lib("VMiNota.dll");
  ASSERT_TRUE(lib.load()) << lib.errorText().toStdString();
  auto last = lib.function<const char16_t* (*)()>("VMiNotaUltimoArchivo");
  ASSERT_TRUE(last);
  const QString path = QString::fromUtf16(last());
  EXPECT_TRUE(path.endsWith("/Notas/frmNmDalvo.pdf")) << path.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5) == "%PDF-");
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  // The file and its header are checked before this, so a skip loses only the text checks.
  if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not here to read the text back";
  QProcess p;
  p.start(tool, {path, "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Cierre de liquidaciones")) << text.toStdString();
  EXPECT_TRUE(text.contains("Nota de DIGITA"));
  EXPECT_TRUE(text.contains("1: revisar contrato"));
  EXPECT_FALSE(text.contains("Privada de ADMIN"));
}

} // namespace
