#pragma once
// One e-mail as the callers compose it: sender, recipients, subject, a
// plain-text body and files to attach. headerWord() encodes a header text
// that is not plain ASCII (subject, sender name) for the wire.
#include <QString>
#include <QStringList>

namespace mail {

struct MailMessage {
  QString fromAddress;
  QString fromName;
  QStringList to;           // addresses; "a@x, b@y" is split by recipientList
  QString subject;
  QString body;             // lines ended by "\r\n"
  QStringList attachments;  // full paths of the files to attach
};

// "a@x.com, b@y.com; c@z" -> the addresses, trimmed, empty ones dropped.
QStringList recipientList(const QString& text);

// A header value as RFC 2047 asks: ASCII text as it is, anything else as
// one UTF-8 base64 encoded word.
QByteArray headerWord(const QString& text);

} // namespace mail
