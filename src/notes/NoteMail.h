#pragma once
// E-mail of a note (EnviarCorreo): the settings of the CORREO section of
// the settings file, the body and attachment lines made from the note, and
// the sending with the messages a failure shows. The mailbox password goes
// to the SMTP server only.
#include "platform/mail/SmtpClient.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace notes {

// The CORREO section of "C:\VELMOR\Version\Textos.ini", read on every sending.
struct MailSettings {
  QString servidor;
  int port = 0;
  QString useSsl = QStringLiteral("N");
  QString useExchange = QStringLiteral("N");
  QString useTls = QStringLiteral("N");
  static MailSettings read();
  // USETLS "S": STARTTLS; else USEASSL "S": TLS from the start; else plain.
  // USEAEXCHANGE "S": no login.
  mail::SmtpSettings smtp(const QString& user, const QString& password) const;
};

struct AttachedFile {
  QString path;         // RUT_FILE, trimmed
  QString description;  // DES_FILE
};

// What the mail says of a note.
struct NoteText {
  QString subject;                // TEM_NOTA
  QDateTime fecha;                // FEC_ALER; invalid when not set
  QString fechaText;              // FEC_ALER as the window shows it
  QString prioridad;              // the caption of the selected priority; empty when none
  QStringList lineas;             // DES_NOT1..5 (null ones as empty)
  QString texto;                  // LIT_NOTA
  QList<AttachedFile> archivos;
};

// The body's lines, in order (the wire text ends each with "\r\n").
QStringList bodyLines(const NoteText& note);

struct Mailbox {
  QString nombre, direccion, clave;  // NOM_USUA, USU_MBOX, PAS_MBOX (trimmed)
};

// Sends the note from sender to the recipient list and shows what went
// wrong: the connection message in a plain box, the sending error with the
// form title as caption and the error icon. Nothing happens when the sender
// has neither mailbox nor password. Never raises.
void sendNote(const NoteText& note, const Mailbox& sender, const QString& recipients, const QString& tituloForma);

} // namespace notes
