/*
 * Composes and sends one mail whose attachment is the result of a SQL statement. MailSender::of
 * reads the user's name, mailbox and password from the server, and the dialog keeps that sender
 * together with the connection and the statement until Enviar is pressed. Then send() runs the
 * statement, writes its rows as CSV into a temporary directory, reads the mail server settings and
 * hands the message to the SMTP client. The dialog does not own the connection, which must stay
 * valid for as long as it can send.
 */
#include "satellites/VMiCorreo/MailWindow.h"

#include "platform/ProfileFile.h"
#include "platform/db/DbErrors.h"
#include "platform/db/TClientDataSet.h"
#include "platform/mail/SmtpClient.h"
#include "platform/ui/Ui.h"
#include "satellites/VMiCorreo/SelectionFile.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The CORREO section of the suite's settings file, read at every sending:
// USETLS "S" upgrades with STARTTLS, else USEASSL "S" is TLS from the first
// byte; USEAEXCHANGE "S" sends without login.
mail::SmtpSettings serverSettings(const MailSender& sender, QString& host) {
  const platform::ProfileFile ini(QStringLiteral("C:\\VELMOR\\Version\\Textos.ini"));
  const QString sec = QStringLiteral("CORREO");
  mail::SmtpSettings s;
  // Also handed back through the reference, so that send() can name the server when the connection
  // fails.
  host = ini.readString(sec, QStringLiteral("SERVIDOR"), QString()).trimmed();
  s.host = host;
  s.port = quint16(ini.readInteger(sec, QStringLiteral("PORT"), 0));
  // A missing key counts as "N". The comparison is exact, so a lower-case "s" leaves the flag off.
  auto flag = [&](const char* key) {
    return ini.readString(sec, QString::fromLatin1(key), QStringLiteral("N")) == QLatin1String("S");
  };
  s.security = flag("USETLS") ? mail::Security::StartTls : flag("USEASSL") ? mail::Security::ImplicitTls
                                                                            : mail::Security::None;
  s.authenticate = !flag("USEAEXCHANGE");
  s.user = sender.address;
  s.password = sender.password;
  return s;
}

}  // namespace

// A user code that finds no row gives a sender with three empty fields, not an error; send()
// refuses the empty address later. The code is trimmed here and compared in upper case on both
// sides, so " ana " finds ANA.
MailSender MailSender::of(TCustomRemoteServer* connection, const QString& user) {
  TClientDataSet q;
  q.setProviderName(QStringLiteral("DtsPTemporal"));
  q.setRemoteServer(connection);
  q.setCommandText(QStringLiteral(" SELECT NOM_USUA, USU_MBOX, PAS_MBOX FROM GN_USUAR "
                                  " WHERE UPPER(COD_USUA) = UPPER(:P_COD_USUA) "));
  q.ParamByName(QStringLiteral("P_COD_USUA"))->setAsString(user.trimmed());
  q.Open();
  MailSender s;
  if (q.IsEmpty()) return s;
  s.name = q.FieldByName(QStringLiteral("NOM_USUA"))->AsString().trimmed();
  s.address = q.FieldByName(QStringLiteral("USU_MBOX"))->AsString().trimmed();
  s.password = q.FieldByName(QStringLiteral("PAS_MBOX"))->AsString().trimmed();
  return s;
}

TFrmCorreo::TFrmCorreo(QWidget* parent, TCustomRemoteServer* connection, QString program, MailSender sender,
                       QString sql)
    : QDialog(parent), m_connection(connection), m_program(std::move(program)), m_sender(std::move(sender)),
      m_sql(std::move(sql)) {
  setObjectName(QStringLiteral("FrmCorreo"));
  setWindowTitle(QStringLiteral("VelmoR - Correo Electrónico"));
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  EdtDe = edit("EdtDe");
  EdtDe->setReadOnly(true);
  // For display only: the field is read-only, and send() takes name and address from m_sender, not
  // from this text.
  EdtDe->setText(m_sender.name.isEmpty() ? m_sender.address
                                         : m_sender.name + QStringLiteral(" <") + m_sender.address + QLatin1Char('>'));
  EdtPara = edit("EdtPara");
  EdtAsunto = edit("EdtAsunto");
  // Just a proposal: send() uses whatever the field holds when Enviar is pressed.
  EdtAsunto->setText(QStringLiteral("VelmoR - ") + m_program);
  MemTexto = new QPlainTextEdit(this);
  MemTexto->setObjectName(QStringLiteral("MemTexto"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("De :"), EdtDe);
  form->addRow(QStringLiteral("Para :"), EdtPara);
  form->addRow(QStringLiteral("Asunto :"), EdtAsunto);
  form->addRow(QStringLiteral("Texto :"), MemTexto);
  auto* enviar = new QPushButton(QStringLiteral("&Enviar"), this);
  enviar->setObjectName(QStringLiteral("BtnEnviar"));
  // Push buttons in a QDialog are auto-default, so without this Enter in one of the line edits
  // could press Enviar and send an unfinished mail.
  enviar->setAutoDefault(false);
  auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancelar->setObjectName(QStringLiteral("BtnCancelar"));
  cancelar->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("Se adjuntan los registros de la consulta actual."), this), 1);
  buttons->addWidget(enviar);
  buttons->addWidget(cancelar);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(buttons);
  setMinimumWidth(480);
  // Connected to send() and not to accept(), because send() itself decides whether the window may
  // close.
  connect(enviar, &QPushButton::clicked, this, &TFrmCorreo::send);
  connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// fill() without a size keeps the length and overwrites each character. It reaches the original
// buffer only while no other QString shares it; otherwise it detaches and fills a new one.
TFrmCorreo::~TFrmCorreo() { m_sender.password.fill(QChar(0)); }

// Sends; on any failure the window stays open with what the user typed.
void TFrmCorreo::send() {
  const QString caption = windowTitle();
  // Returns void, so a check can show its text and leave send() in a single "return fail(...)".
  auto fail = [&](const QString& text) {
    platform::ui().messageBox(text, caption, platform::MsgIcon::Error, platform::MsgButtons::OK);
  };
  mail::MailMessage m;
  m.to = mail::recipientList(EdtPara->text());
  // Recipient and mailbox are checked before the statement runs, so an incomplete mail costs no
  // query.
  if (m.to.isEmpty()) return fail(QStringLiteral("Escriba al menos un destinatario."));
  if (m_sender.address.isEmpty()) return fail(QStringLiteral("El usuario no tiene buzón de correo configurado."));
  m.fromAddress = m_sender.address;
  m.fromName = m_sender.name;
  m.subject = EdtAsunto->text();
  // The editor parts lines with a bare "\n" while mail text needs CRLF: "a\nb" goes out as
  // "a\r\nb\r\n".
  m.body = MemTexto->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  // Declared outside the try block so that the handler can still read it; it is empty until
  // serverSettings fills it.
  QString host;
  try {
    // Local to the try block, so it is destroyed before a handler opens its message box.
    platform::BusyCursor busy;
    // Directory and CSV are deleted when dir leaves the block, by an exception too. The attachment
    // therefore has to be read completely before sendMail returns.
    QTemporaryDir dir;
    // Program "NOMINA" gives NOMINA.csv; a blank program falls back to Seleccion.csv.
    const QString file = dir.filePath(m_program.trimmed().isEmpty() ? QStringLiteral("Seleccion.csv")
                                                                    : m_program.trimmed() + QStringLiteral(".csv"));
    SelectionFile::writeQuery(m_connection, m_sql, file);
    m.attachments << file;
    mail::sendMail(serverSettings(m_sender, host), m);
  } catch (const mail::MailError& e) {
    // Only a failure in the connect stage names the server; failures in other stages show the
    // error's class and text.
    if (e.stage() == mail::MailError::Stage::Connect)
      return fail(QStringLiteral("Imposible conectar con el servidor \"") + host + QStringLiteral("\"\r") + e.text());
    return fail(QStringLiteral("Error enviando correo electrónico. \r\n") + e.className() + QStringLiteral(": ") +
                e.text());
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  // Reached only when sendMail has returned without throwing, since the handlers above leave the
  // method.
  platform::ui().messageBox(QStringLiteral("El correo fue enviado."), caption, platform::MsgIcon::Information,
                            platform::MsgButtons::OK);
  accept();
}
