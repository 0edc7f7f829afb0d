/*
 * Turns a note into an e-mail and sends it. sendNote reads the settings afresh, checks the
 * attachments, lets bodyLines lay out the text and hands the message to the SMTP client with the
 * options that smtp derives. Failures end as messages on screen: unreadable attachments and failed
 * connections reach the outer handler, while other mail errors get a box of their own.
 */
#include "notes/NoteMail.h"
#include "platform/ProfileFile.h"
#include "platform/ui/Ui.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <exception>

namespace notes {

MailSettings MailSettings::read() {
  const platform::ProfileFile ini(QStringLiteral("C:\\VELMOR\\Version\\Textos.ini"));
  const QString sec = QStringLiteral("CORREO");
  MailSettings s;
  s.servidor = ini.readString(sec, QStringLiteral("SERVIDOR"), QString());
  s.port = ini.readInteger(sec, QStringLiteral("PORT"), 0);
  s.useSsl = ini.readString(sec, QStringLiteral("USEASSL"), QStringLiteral("N"));
  s.useExchange = ini.readString(sec, QStringLiteral("USEAEXCHANGE"), QStringLiteral("N"));
  s.useTls = ini.readString(sec, QStringLiteral("USETLS"), QStringLiteral("N"));
  return s;
}

mail::SmtpSettings MailSettings::smtp(const QString& user, const QString& password) const {
  mail::SmtpSettings s;
  s.host = servidor.trimmed();
  s.port = quint16(port);
  // STARTTLS wins when both switches are "S". The comparison is exact, so a lower-case "s" counts
  // as off.
  s.security = useTls == QLatin1String("S")   ? mail::Security::StartTls
               : useSsl == QLatin1String("S") ? mail::Security::ImplicitTls
                                              : mail::Security::None;
  s.authenticate = useExchange != QLatin1String("S");
  s.user = user;
  s.password = password;
  return s;
}

static QString fileNameOf(const QString& path) {
  // Without a separator both searches give -1 and the whole path is returned. For "C:\docs\a.pdf"
  // the cut is 7 and "a.pdf" remains.
  const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

QStringList bodyLines(const NoteText& n) {
  // Each piece is introduced by a carriage return, as the lines are split
  // at every line break afterwards.
  QString body;
  if (n.fecha.isValid()) body += QStringLiteral("\rFecha: ") + n.fechaText;
  if (!n.prioridad.isEmpty()) body += QStringLiteral("\rPrioridad: ") + n.prioridad;
  body += u'\r';
  // The number is the line's position, so with the second line empty the body shows "1:" and then
  // "3:".
  for (int i = 0; i < n.lineas.size() && i < 5; ++i)
    if (!n.lineas[i].isEmpty()) body += QStringLiteral("\r%1: ").arg(i + 1) + n.lineas[i];
  if (!n.texto.isEmpty()) body += QStringLiteral("\rTexto: \r") + n.texto;
  // The two-character break comes first in the pattern so that it counts as one break, not two.
  // Priority "Alta" and a first line "Llamar" alone give four lines: "", "Prioridad: Alta", "" and
  // "1: Llamar".
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = body.split(breaks);
  if (n.archivos.isEmpty()) return lines;
  QString files;
  for (const AttachedFile& f : n.archivos)
    files += QStringLiteral("\rArchivo: ") + fileNameOf(f.path) + u'\r' + f.description;
  // The single carriage return here and the one that opens files put two empty lines before the
  // first attachment.
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + u'\r' + files).split(breaks);
}

void sendNote(const NoteText& note, const Mailbox& sender, const QString& recipients, const QString& tituloForma) {
  try {
    const MailSettings settings = MailSettings::read();
    if (sender.direccion.isEmpty() && sender.clave.isEmpty()) return;
    mail::MailMessage m;
    m.fromAddress = sender.direccion;
    m.fromName = sender.nombre;
    m.subject = note.subject;
    m.body = bodyLines(note).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Checked before any connection is made: one unreadable file stops the whole mail.
    for (const AttachedFile& f : note.archivos) {
      if (!QFileInfo(f.path).isFile() || !QFileInfo(f.path).isReadable())
        throw std::runtime_error(("No se puede leer el archivo adjunto " + f.path).toStdString());
      m.attachments << f.path;
    }
    m.to = mail::recipientList(recipients);
    try {
      mail::sendMail(settings.smtp(sender.direccion, sender.clave), m);
    } catch (const mail::MailError& e) {
      // Thrown inside a handler, this passes over the error box below and lands in the outer
      // catch, which shows the plain message.
      if (e.stage() == mail::MailError::Stage::Connect)
        throw std::runtime_error((QStringLiteral("Imposible conectar con el servidor \"") + settings.servidor.trimmed() +
                                  QStringLiteral("\"\r") + e.text()).toStdString());
      platform::ui().messageBox(QStringLiteral("Error enviando correo electrónico. \r\n") + e.className() +
                                    QStringLiteral(": ") + e.text(),
                                tituloForma, platform::MsgIcon::Error, platform::MsgButtons::OK);
    }
  } catch (const std::exception& e) {
    platform::ui().showMessage(QString::fromStdString(e.what()));
  }
}

} // namespace notes
