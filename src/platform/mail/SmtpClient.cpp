/*
 * Sends one message over SMTP with libcurl and reports failure as a MailError that carries a stage
 * and an error class. sendMail checks attachments, addresses and host before it connects, sets up
 * one easy handle, builds headers and MIME parts, then blocks in curl_easy_perform until the
 * transfer ends. The handle, lists and MIME tree sit in owning pointers, so a throw at any step
 * frees them.
 */
#include "platform/mail/SmtpClient.h"
#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace mail {

namespace {

void initCurl() {
  // call_once makes concurrent first sends wait for a single run of the global setup, which has to
  // be finished before any handle is created.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
template <class T> using Owned = std::unique_ptr<T, CurlDeleter>;

void append(Owned<curl_slist>& list, const QByteArray& line) {
  curl_slist* l = curl_slist_append(list.get(), line.constData());
  if (!l) throw MailError(MailError::Stage::Send, QStringLiteral("SmtpSendError"), QStringLiteral("Sin memoria."));
  // On failure the old list is untouched and still owned. On success l contains the old nodes, so
  // ownership is released first; reset alone would free nodes that l still uses.
  list.release();
  list.reset(l);
}

// An address goes into a command and a header: nothing that could end or
// bend either.
QByteArray checkedAddress(const QString& a) {
  // The 0x20 limit covers space, tab, CR and LF. A list such as "a@x, b@y" is refused here, so it
  // must go through recipientList before it reaches msg.to.
  for (QChar c : a)
    if (c.unicode() <= 0x20 || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c.unicode() == 0x7f)
      throw MailError(MailError::Stage::Send, QStringLiteral("SmtpSendError"),
                      QStringLiteral("Dirección de correo no válida: %1").arg(a.simplified()));
  if (a.isEmpty() || !a.contains(u'@'))
    throw MailError(MailError::Stage::Send, QStringLiteral("SmtpSendError"),
                    QStringLiteral("Dirección de correo no válida: %1").arg(a.simplified()));
  return a.toUtf8();
}


// Errors before the server took the first command are the connection's.
bool isConnectError(CURLcode rc) {
  switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
      return true;
    default:
      return false;
  }
}

QString errorText(CURLcode rc, const char* buffer) {
  const QString detail = QString::fromUtf8(buffer).trimmed();
  return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail;
}

QByteArray url(const SmtpSettings& s) {
  const bool implicit = s.security == Security::ImplicitTls;
  // Port 0 selects the default: 465 for ImplicitTls, 25 for the other modes, StartTls included.
  const int port = s.port ? s.port : implicit ? 465 : 25;
  QString host = s.host.trimmed();
  if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';  // IPv6
  return (implicit ? QByteArray("smtps://") : QByteArray("smtp://")) + QUrl::toAce(host) + ':' + QByteArray::number(port);
}

} // namespace

void sendMail(const SmtpSettings& s, const MailMessage& msg) {
  initCurl();
  const QString sendClass = QStringLiteral("SmtpSendError");
  for (const QString& path : msg.attachments)
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
      throw MailError(MailError::Stage::Send, sendClass, QStringLiteral("No se puede leer el archivo adjunto %1").arg(path));
  const QByteArray from = checkedAddress(msg.fromAddress);
  // Declared before the easy handle: locals are destroyed in reverse order, so the handle is
  // cleaned up before the lists it refers to are freed.
  Owned<curl_slist> rcpt, headers;
  QByteArrayList toHeader;
  for (const QString& a : msg.to) {
    const QByteArray addr = checkedAddress(a);
    append(rcpt, '<' + addr + '>');
    toHeader << addr;
  }
  if (toHeader.isEmpty())
    throw MailError(MailError::Stage::Send, sendClass, QStringLiteral("El mensaje no tiene destinatarios."));
  if (s.host.trimmed().isEmpty())
    throw MailError(MailError::Stage::Connect, QStringLiteral("SmtpConnectError"),
                    QStringLiteral("No hay servidor de correo configurado."));

  Owned<CURL> curl(curl_easy_init());
  if (!curl) throw MailError(MailError::Stage::Connect, QStringLiteral("SmtpConnectError"), QStringLiteral("Sin memoria."));
  CURL* c = curl.get();
  // Starts empty so that errorText can tell when libcurl left no detail and use the general text
  // for the code.
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const QByteArray target = url(s);
  curl_easy_setopt(c, CURLOPT_URL, target.constData());
  // Keeps libcurl from using signals for timeouts, which does not work well in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(s.connectSeconds));
  // A stalled server ends the send instead of holding the window forever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With the limit above, less than 1 byte per second for 60 seconds aborts the transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  // The setting wins over the environment variable; with both empty libcurl keeps its default CA
  // choice.
  const QString ca = s.caFile.isEmpty() ? qEnvironmentVariable("VELMOR_MAIL_CA_FILE") : s.caFile;
  const QByteArray caPath = ca.toLocal8Bit();
  if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caPath.constData());
  // CURLUSESSL_ALL makes the send fail when the server does not offer STARTTLS, instead of going
  // on unencrypted.
  if (s.security == Security::StartTls) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  QByteArray user = s.user.toUtf8(), password = s.password.toUtf8();
  if (s.authenticate) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  const QByteArray mailFrom = '<' + from + '>';
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

  const QByteArray fromHeader =
      msg.fromName.trimmed().isEmpty() ? from : headerWord(msg.fromName.trimmed()) + " <" + from + '>';
  append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
  append(headers, "From: " + fromHeader);
  append(headers, "To: " + toHeader.join(", "));
  append(headers, "Subject: " + headerWord(msg.subject));
  append(headers, "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + from.mid(from.indexOf('@') + 1) + '>');
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  Owned<curl_mime> mime(curl_mime_init(c));
  const QByteArray body = msg.body.toUtf8();
  curl_mimepart* text = curl_mime_addpart(mime.get());
  curl_mime_data(text, body.constData(), size_t(body.size()));
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  QList<QByteArray> paths;
  for (const QString& path : msg.attachments) {
    paths << QFile::encodeName(path);
    curl_mimepart* part = curl_mime_addpart(mime.get());
    // The contents are read during curl_easy_perform, not here, so the file has to remain in place
    // until then.
    curl_mime_filedata(part, paths.last().constData());
    // Has to follow curl_mime_filedata, which sets a file name of its own from the path.
    curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

  const CURLcode rc = curl_easy_perform(c);
  password.fill('\0');
  if (rc == CURLE_OK) return;
  const QString why = errorText(rc, error);
  if (isConnectError(rc)) throw MailError(MailError::Stage::Connect, QStringLiteral("SmtpConnectError"), why);
  // A refused login has its own error class but keeps the Send stage.
  throw MailError(MailError::Stage::Send, rc == CURLE_LOGIN_DENIED ? QStringLiteral("SmtpAuthError") : sendClass, why);
}

} // namespace mail
