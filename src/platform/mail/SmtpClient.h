#pragma once
// Sends one MailMessage to an SMTP server through libcurl: plain, upgraded
// with STARTTLS, or inside TLS from the first byte; the server's certificate
// is always verified. The password only ever goes to the server: it is not
// logged, and no error text carries it.
#include "platform/mail/MailMessage.h"
#include <stdexcept>

namespace mail {

enum class Security { None, StartTls, ImplicitTls };

struct SmtpSettings {
  QString host;
  quint16 port = 0;              // 0: the usual port of the security chosen
  Security security = Security::None;
  bool authenticate = true;      // false: no AUTH even with a password
  QString user;
  QString password;
  // Certificates the server's must chain to; empty: the setting
  // VELMOR_MAIL_CA_FILE, else the system's store.
  QString caFile;
  int connectSeconds = 20;
};

// Why a message did not go. stage() tells a server that could not be
// reached (or whose greeting or TLS failed) from one that refused the
// message, its sender, recipients or login.
class MailError : public std::runtime_error {
 public:
  enum class Stage { Connect, Send };
  MailError(Stage stage, const QString& className, const QString& text)
      : std::runtime_error(text.toStdString()), m_stage(stage), m_class(className), m_text(text) {}
  Stage stage() const { return m_stage; }
  QString className() const { return m_class; }  // "SmtpConnectError", "SmtpAuthError", "SmtpSendError"
  QString text() const { return m_text; }

 private:
  Stage m_stage;
  QString m_class, m_text;
};

// Sends msg; throws MailError. A file to attach that cannot be read is a
// Send-stage error naming the file, raised before anything is sent.
void sendMail(const SmtpSettings& settings, const MailMessage& msg);

} // namespace mail
