/*
 * Checks how a note becomes a mail, first as plain body lines and then by saving notes through the
 * real window. The mail tests write the mail settings to the profile file, start a local SMTP
 * server and save a note with "Correo" ticked; the server hands back what it received as JSON.
 * Settings and the certificate variable must be in place before the note is saved. Whatever
 * happens to the mail, the note must stay in the database.
 */
#include "common/SmtpTestServer.h"
#include "controls/UVNavegador.h"
#include "controls/Vdbcmcod.h"
#include "notes/NoteCheckBox.h"
#include "notes/NoteMail.h"
#include "notes/NotesFixture.h"
#include "platform/ProfileFile.h"
#include "platform/ui/DBCtrls.h"
#include <QTemporaryDir>

namespace {

using notes::NoteText;

// The body of a note, line by line.
TEST(NoteMailBody, LinesFollowTheNote) {
  // Empty lines are left out but the others keep their own number, so the second line alone gives
  // "2: la segunda", and in the full note "3: tres" follows "1: uno". Missing date and priority
  // leave no line behind, while the blank lines around them stay.
  NoteText onlyLine2;
  onlyLine2.lineas = {"", "la segunda", "", "", ""};
  NoteText full;
  full.fecha = QDateTime(QDate(2027, 2, 3), QTime(0, 0));
  full.fechaText = "03/02/2027";
  full.prioridad = "Alta";
  full.lineas = {"uno", "", "tres", "", ""};
  full.texto = "libre\r\nsegunda";
  // Two blank lines precede the files, and each file gives its name and then its description. The
  // name is what follows the last slash or backslash, so both path styles work.
  NoteText files = onlyLine2;
  files.archivos = {{"/datos/contrato.pdf", "Contrato"}, {"C:\\docs\\acta.doc", "Acta"}};

  EXPECT_EQ(notes::bodyLines(onlyLine2), (QStringList{"", "", "2: la segunda"}));
  EXPECT_EQ(notes::bodyLines(full),
            (QStringList{"", "Fecha: 03/02/2027", "Prioridad: Alta", "", "1: uno", "3: tres", "Texto: ", "libre", "segunda"}));
  EXPECT_EQ(notes::bodyLines(files), (QStringList{"", "", "2: la segunda", "", "", "Archivo: contrato.pdf", "Contrato",
                                                  "Archivo: acta.doc", "Acta"}));
}

// Adds to the notes window fixture the mailbox password, the mail settings and a helper that saves
// a note ready to be mailed.
class NoteMail : public test::NotesFixture {
 protected:
  // The password matches the one the STARTTLS test server asks for, and is the text that
  // expectNoSecretShown looks for.
  void SetUp() override {
    qputenv("VELMOR_DEMO_PASSWORD", "Clave-Buzon-77");
    NotesFixture::SetUp();
  }
  // Environment variables belong to the whole process, so both are removed even after a test that
  // set just one.
  void TearDown() override {
    qunsetenv("VELMOR_DEMO_PASSWORD");
    qunsetenv("VELMOR_MAIL_CA_FILE");
  }
  // The host is always localhost; the port picks the test server or a dead end. The flags are "S"
  // or "N", and login stays on unless exchange is "S".
  void settings(quint16 port, const char* ssl, const char* tls, const char* exchange = "N") {
    platform::ProfileFile ini("C:\\VELMOR\\Version\\Textos.ini");
    ini.writeString("CORREO", "SERVIDOR", "localhost");
    ini.writeInteger("CORREO", "PORT", port);
    ini.writeString("CORREO", "USEASSL", ssl);
    ini.writeString("CORREO", "USETLS", tls);
    ini.writeString("CORREO", "USEAEXCHANGE", exchange);
  }
  // A note of ADMIN to alternate user `alterno` with "Correo" ticked, saved
  // through the window (and saved again when `twice`).
  void saveMailedNote(const QString& alterno, const QStringList& files = {}, bool twice = false) {
    // The alert box is ticked first because the mail box is enabled only with an alert. An alert
    // in turn needs a date and a priority, or the post is refused.
    openNotes("ADMIN", [&](TFrmNotas& w) {
      w.QryGnNotas->Insert();
      TDataSet& d = *w.QryGnNotas;
      w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Revisión anual");
      d.FieldByName("USU_ALTE")->setAsString(alterno);
      w.DBChkBxAlertas->click();
      d.FieldByName("FEC_ALER")->setAsDateTime(QDateTime(QDate(2027, 2, 3), QTime(0, 0)));
      w.DBCCBPrio->setItemIndex(0);
      w.DBChkBxCorreo->click();
      w.QryGnNotas->FieldByName("DES_NOT1")->setAsString("Primera línea");
      d.FieldByName("LIT_NOTA")->setAsString("Texto libre");
      w.DBNvgNotas->BtnClick(nbPost);
      // Files are attached after the first post, so the first mail goes out without them. The
      // second post below sends the note again, now with its files and its second line.
      for (const QString& f : files) {
        w.QryGnNfile->Append();
        w.QryGnNfile->FieldByName("RUT_FILE")->setAsString(f);
        w.QryGnNfile->FieldByName("DES_FILE")->setAsString("Desc " + QFileInfo(f).fileName());
        w.QryGnNfile->Post();
      }
      if (!files.isEmpty() || twice) {
        w.QryGnNotas->Edit();
        w.QryGnNotas->FieldByName("DES_NOT2")->setAsString("Segunda línea");
        w.DBNvgNotas->BtnClick(nbPost);
      }
    });
  }
  // Looks through the text of every message the scripted Ui recorded, and so is called after the
  // saves.
  void expectNoSecretShown() {
    for (const auto& m : ui.messages) EXPECT_FALSE(m.text.contains("Clave-Buzon-77")) << m.text.toStdString();
  }
};

// Saved with "Correo", the note goes from the saver's mailbox to the
// alternate user's over STARTTLS with a login, with its files; each save
// sends it again.
TEST_F(NoteMail, SavedNoteIsReceivedWithItsFiles) {
  SmtpTestServer server(SmtpTestServer::StartTls, "admin@velmor.test", "Clave-Buzon-77", true);
  ASSERT_TRUE(server.ok());
  // The client is pointed at the test server's own certificate, which no system store would know.
  qputenv("VELMOR_MAIL_CA_FILE", server.certFile().toLocal8Bit());
  settings(server.port(), "S", "S");
  QTemporaryDir dir;
  QStringList files;
  // Each QFile closes at the end of its turn, so the contents are on disk before the note is
  // saved.
  for (const char* name : {"acta.pdf", "anexo.txt"}) {
    files << dir.filePath(name);
    QFile f(files.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("contenido de ") + name);
  }
  saveMailedNote("DIGITA", files);

  const QList<QJsonObject> got = server.received(2);
  ASSERT_EQ(got.size(), 2) << ui.texts().join(" | ").toStdString();  // first save, then the save with the files
  // The second mail is the one to examine, since the first was sent before the files and the
  // second line existed.
  const QJsonObject m = got[1];
  EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray{"digita@velmor.test"});
  EXPECT_EQ(m["mail_from"].toString(), "admin@velmor.test");
  EXPECT_EQ(m["auth_user"].toString(), "admin@velmor.test");
  EXPECT_TRUE(m["tls"].toBool());
  EXPECT_EQ(m["subject"].toString(), "Revisión anual");
  // Line ends are made uniform before the split. Entry 0 is the blank first line, so the date is
  // entry 1, entries 2 to 10 run from the priority to the first file's name, and 11 to 13 hold the
  // rest.
  QStringList body = m["body"].toString().replace("\r\n", "\n").split('\n');
  ASSERT_GE(body.size(), 12);
  EXPECT_TRUE(body[1].startsWith("Fecha: 03/02/2027")) << body[1].toStdString();
  EXPECT_EQ(body.mid(2, 9), (QStringList{"Prioridad: Alta", "", "1: Primera línea", "2: Segunda línea", "Texto: ", "Texto libre",
                                         "", "", "Archivo: acta.pdf"}));
  EXPECT_EQ(body.mid(11, 3), (QStringList{"Desc acta.pdf", "Archivo: anexo.txt", "Desc anexo.txt"}));
  const QJsonArray att = m["attachments"].toArray();
  ASSERT_EQ(att.size(), 2);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), "acta.pdf");
  EXPECT_EQ(QByteArray::fromBase64(att[1].toObject()["data"].toString().toLatin1()), "contenido de anexo.txt");
  // Two saves and two mails, but still one row: the second save changed the note.
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NOTAS WHERE TEM_NOTA = 'Revisión anual'").toInt(), 1);
  expectNoSecretShown();
}

// Implicit TLS without login when the settings say so ("USEAEXCHANGE").
TEST_F(NoteMail, ImplicitTlsWithoutLogin) {
  // No user or password is given to this server, and the settings ask for SSL without STARTTLS.
  // One save without files means a single mail.
  SmtpTestServer server(SmtpTestServer::Tls);
  ASSERT_TRUE(server.ok());
  qputenv("VELMOR_MAIL_CA_FILE", server.certFile().toLocal8Bit());
  settings(server.port(), "S", "N", "S");
  saveMailedNote("DIGITA");
  const QList<QJsonObject> got = server.received(1);
  ASSERT_EQ(got.size(), 1) << ui.texts().join(" | ").toStdString();
  EXPECT_EQ(got[0]["auth_user"].toString(), "");
  EXPECT_TRUE(got[0]["tls"].toBool());
}

// A server that is down, or a recipient without mailbox: the messages of
// each, and the note stays saved.
TEST_F(NoteMail, FailuresShowTheirMessageAndKeepTheNote) {
  SmtpTestServer server(SmtpTestServer::Plain);
  ASSERT_TRUE(server.ok());
  // Takes the mailbox from CONSULTA, the recipient in the second case.
  exec("UPDATE GN_USUAR SET USU_MBOX = NULL WHERE COD_USUA = 'CONSULTA'");
  struct Case { const char* what; quint16 port; const char* alterno; const char* start; const char* caption; platform::MsgIcon icon; };
  // The first case uses port 1, where no server is expected to listen; the second reaches the
  // running server's port, so only the recipient can fail.
  const Case cases[] = {
      {"server down", 1, "DIGITA", "Imposible conectar con el servidor \"localhost\"\r", "", platform::MsgIcon::None},
      {"no recipient", server.port(), "CONSULTA", "Error enviando correo electrónico. \r\nSmtpSendError: ",
       "Maestro Salario Digno", platform::MsgIcon::Error},
  };
  for (const Case& c : cases) {
    // Removes the previous case's note, so that the count of 1 below can only come from this save.
    exec("DELETE FROM GN_NOTAS WHERE TEM_NOTA = 'Revisión anual'");
    settings(c.port, "N", "N");
    ui.messages.clear();
    saveMailedNote(c.alterno);
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_TRUE(ui.messages[0].text.startsWith(c.start)) << c.what << ": " << ui.messages[0].text.toStdString();
    // The message must go on after the fixed start, that is, give a reason too.
    EXPECT_GT(ui.messages[0].text.size(), QString(c.start).size()) << c.what;
    // An empty caption in the table means that it is not compared.
    if (*c.caption) EXPECT_EQ(ui.messages[0].caption, c.caption) << c.what;
    EXPECT_EQ(ui.messages[0].icon, c.icon) << c.what;
    EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NOTAS WHERE TEM_NOTA = 'Revisión anual'").toInt(), 1) << c.what;
    expectNoSecretShown();
  }
  // The server was running throughout, so an empty list shows that the failed sends delivered
  // nothing.
  EXPECT_TRUE(server.received().isEmpty());
}

} // namespace
