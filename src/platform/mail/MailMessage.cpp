/*
 * Prepares the recipient and header texts of a message for SMTP.
 */
#include "platform/mail/MailMessage.h"
#include <QRegularExpression>

namespace mail {

QStringList recipientList(const QString& text) {
  QStringList out;
  for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
    const QString a = part.trimmed();
    if (!a.isEmpty()) out << a;
  }
  return out;
}

QByteArray headerWord(const QString& text) {
  bool plain = true;
  // Control characters force encoding too, so a line break cannot split the header. "Año" becomes
  // =?UTF-8?B?QcOxbw==?=.
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) plain = false;
  if (plain) return text.toLatin1();
  return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

} // namespace mail
