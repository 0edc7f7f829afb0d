/*
 * Sends real messages through the mail client to a test server on this machine and inspects what
 * the server recorded as JSON. Two builders supply a valid message and matching settings, and each
 * test then spoils or changes one thing. Successful delivery runs once per connection mode, while
 * failures go through a helper that turns the thrown error into a value, so stage, class and text
 * can be checked in a table. The closing tests cover line breaks inside header and address values,
 * and the splitting of recipient lists.
 */
#include "common/SmtpTestServer.h"
#include "platform/mail/SmtpClient.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mail;

namespace {

MailMessage sample(const QStringList& attachments = {}) {
  MailMessage m;
  m.fromAddress = "admin@velmor.test";
  m.fromName = "Administración";
  m.to = {"digita@velmor.test", "otro@velmor.test"};
  m.subject = "Revisión de salario";
  // The blank first line, the blank line in the middle and the text that looks like a header must
  // all arrive as body, not be taken for the end of the headers or for one of them.
  m.body = "\r\nPrioridad: Alta\r\n\r\n1: primera línea\r\n";
  m.attachments = attachments;
  return m;
}

SmtpSettings settingsFor(const SmtpTestServer& server, Security security) {
  SmtpSettings s;
  // The name matters under TLS, because the certificate is checked against the host given here.
  s.host = "localhost";
  s.port = server.port();
  s.security = security;
  s.user = "admin@velmor.test";
  s.password = "buzón-secreto";
  // The server's own certificate serves as the trust anchor, so verification stays on in the TLS
  // cases.
  s.caFile = server.certFile();
  return s;
}

struct Case {
  // This becomes part of the test's name, where GoogleTest accepts letters, digits and
  // underscores, so no blanks or hyphens.
  const char* name;
  SmtpTestServer::Mode mode;
  Security security;
  bool authenticate;
};

class Delivery : public ::testing::TestWithParam<Case> {};

// Each way in delivers the whole message: envelope, headers, body lines and
// the attached files byte for byte; with authentication off no login is tried.
TEST_P(Delivery, ServerReceivesTheWholeMessage) {
  const Case c = GetParam();
  SmtpTestServer server(c.mode, "admin@velmor.test", "buzón-secreto");
  ASSERT_TRUE(server.ok());
  QTemporaryDir files;
  const QString a = files.path() + "/contrato.pdf", b = files.path() + "/notas de junio.txt";
  QFile fa(a), fb(b);
  ASSERT_TRUE(fa.open(QIODevice::WriteOnly) && fb.open(QIODevice::WriteOnly));
  // The explicit 13 covers nine characters of text and four raw bytes. Without it the zero byte
  // would end the data after the newline.
  fa.write(QByteArray("%PDF-1.4\n\x00\x01\x02\xff", 13));
  fb.write("línea\r\n");
  // Closing flushes what QFile still buffers; the client opens the files by path and would
  // otherwise find them short or empty.
  fa.close();
  fb.close();

  SmtpSettings s = settingsFor(server, c.security);
  // User and password stay filled in even when this is false, so the empty auth_user checked below
  // proves that the flag alone holds the login back.
  s.authenticate = c.authenticate;
  sendMail(s, sample({a, b}));

  const QList<QJsonObject> got = server.received(1);
  ASSERT_EQ(got.size(), 1);
  const QJsonObject m = got[0];
  EXPECT_EQ(m["mail_from"].toString(), "admin@velmor.test");
  EXPECT_EQ(m["rcpt_tos"].toArray(), (QJsonArray{"digita@velmor.test", "otro@velmor.test"}));
  EXPECT_EQ(m["subject"].toString(), "Revisión de salario");
  EXPECT_EQ(m["from"].toString(), "Administración <admin@velmor.test>");
  // Line endings are made uniform first. The five pieces expected include an empty one at each
  // end, from the leading and the trailing line break.
  EXPECT_EQ(m["body"].toString().replace("\r\n", "\n").split('\n'),
            (QStringList{"", "Prioridad: Alta", "", "1: primera línea", ""}));
  const QJsonArray att = m["attachments"].toArray();
  ASSERT_EQ(att.size(), 2);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), "contrato.pdf");
  EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1()),
            QByteArray("%PDF-1.4\n\x00\x01\x02\xff", 13));
  EXPECT_EQ(att[1].toObject()["filename"].toString(), "notas de junio.txt");
  EXPECT_EQ(m["auth_user"].toString(), c.authenticate ? "admin@velmor.test" : "");
  // True for STARTTLS as well, where the connection opens in plain text and is upgraded before the
  // message goes.
  EXPECT_EQ(m["tls"].toBool(), c.mode != SmtpTestServer::Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Delivery,
    ::testing::Values(Case{"PlainWithoutLogin", SmtpTestServer::Plain, Security::None, false},
                      Case{"PlainWithLogin", SmtpTestServer::Plain, Security::None, true},
                      Case{"StartTls", SmtpTestServer::StartTls, Security::StartTls, true},
                      Case{"ImplicitTls", SmtpTestServer::Tls, Security::ImplicitTls, true}),
    [](const auto& info) { return std::string(info.param.name); });

MailError failure(const SmtpSettings& s, const MailMessage& m) {
  try {
    sendMail(s, m);
  } catch (const MailError& e) {
    return e;
  }
  // Reached when the send went through. No row in the failure table expects the class "none", so
  // an unexpected success shows there even where the expected stage is Send.
  return MailError(MailError::Stage::Send, "none", "no error");
}

// A server that cannot be reached, or whose certificate does not verify, is
// a connection failure; a refused login or message is a sending failure.
// No error text ever carries the password.
TEST(SmtpClient, FailuresAreTheConnectionsOrTheSendings) {
  SmtpTestServer tls(SmtpTestServer::Tls, "admin@velmor.test", "buzón-secreto", true);
  ASSERT_TRUE(tls.ok());
  QTemporaryDir other;
  // A second certificate, unrelated to the one the server presents. Trusting it instead makes
  // verification fail while host and port stay right.
  ASSERT_TRUE(SmtpTestServer::makeCertificate(other.path()));

  SmtpSettings closed = settingsFor(tls, Security::ImplicitTls);
  closed.port = 1;  // nothing listens there
  SmtpSettings untrusted = settingsFor(tls, Security::ImplicitTls);
  untrusted.caFile = other.path() + "/cert.pem";
  SmtpSettings wrongHost = settingsFor(tls, Security::ImplicitTls);
  // The trusted certificate is still the correct one here, so the host name is what differs.
  wrongHost.host = "127.0.0.2";  // the certificate names localhost and 127.0.0.1 only
  SmtpSettings badLogin = settingsFor(tls, Security::ImplicitTls);
  badLogin.password = "otra-clave";
  SmtpSettings noLogin = settingsFor(tls, Security::ImplicitTls);
  noLogin.authenticate = false;
  MailMessage nobody = sample();
  nobody.to.clear();

  struct Row { const char* what; SmtpSettings s; MailMessage m; MailError::Stage stage; const char* cls; };
  const Row rows[] = {
      {"closed port", closed, sample(), MailError::Stage::Connect, "SmtpConnectError"},
      {"untrusted certificate", untrusted, sample(), MailError::Stage::Connect, "SmtpConnectError"},
      {"certificate of another host", wrongHost, sample(), MailError::Stage::Connect, "SmtpConnectError"},
      {"wrong password", badLogin, sample(), MailError::Stage::Send, "SmtpAuthError"},
      {"login required, none sent", noLogin, sample(), MailError::Stage::Send, "SmtpSendError"},
      {"no recipient", settingsFor(tls, Security::ImplicitTls), nobody, MailError::Stage::Send, "SmtpSendError"},
      {"missing attachment", settingsFor(tls, Security::ImplicitTls), sample({"/nonexistent/file.pdf"}),
       MailError::Stage::Send, "SmtpSendError"},
  };
  // Both passwords are searched for, as the right one is in most rows and the wrong one in the bad
  // login.
  for (const Row& r : rows) {
    const MailError e = failure(r.s, r.m);
    EXPECT_EQ(e.stage(), r.stage) << r.what << ": " << e.text().toStdString();
    EXPECT_EQ(e.className(), r.cls) << r.what;
    EXPECT_FALSE(e.text().isEmpty()) << r.what;
    EXPECT_FALSE(e.text().contains("buzón-secreto")) << r.what;
    EXPECT_FALSE(e.text().contains("otra-clave")) << r.what;
  }
  // None of the seven attempts may leave a message on the server, including the one whose
  // attachment can't be read.
  EXPECT_TRUE(tls.received().isEmpty());
}

TEST(SmtpClient, HeadersCannotBeBentByTheirValues) {
  SmtpTestServer server(SmtpTestServer::Plain);
  ASSERT_TRUE(server.ok());
  SmtpSettings s = settingsFor(server, Security::None);
  s.authenticate = false;
  MailMessage m = sample();
  // Copied as it stands, the line break would end the subject and turn the rest into a Bcc header
  // of its own.
  m.subject = "Tema\r\nBcc: intruso@fuera.test";
  sendMail(s, m);
  const QList<QJsonObject> got = server.received(1);
  ASSERT_EQ(got.size(), 1);
  // The envelope still holds the two recipients of the sample message.
  EXPECT_EQ(got[0]["rcpt_tos"].toArray().size(), 2);
  EXPECT_TRUE(got[0]["subject"].toString().startsWith("Tema"));

  // The value closes the angle bracket early and starts a second RCPT command. Unlike the subject,
  // which is still delivered, such an address must make the send fail.
  m.to = {"digita@velmor.test>\r\nRCPT TO:<intruso@fuera.test"};
  EXPECT_EQ(failure(s, m).stage(), MailError::Stage::Send);
  // Still the one message from before, so nothing of the refused one was accepted.
  EXPECT_EQ(server.received(1, 0).size(), 1);
}

TEST(MailMessage, RecipientListSplitsCommasAndSemicolons) {
  // Blanks round an address are trimmed, and the empty pieces left by doubled or trailing commas
  // are dropped.
  EXPECT_EQ(recipientList(" a@x.test, b@y.test;c@z.test ,, "), (QStringList{"a@x.test", "b@y.test", "c@z.test"}));
  EXPECT_TRUE(recipientList("  ").isEmpty());
}

} // namespace
