#pragma once
// The mail library's compose window: the user's mailbox as sender,
// recipients, subject and text; "Enviar" sends them with the caller's
// selection attached through the mail server of the settings file.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class TCustomRemoteServer;

// The sender: the user's name and mailbox, read from the server.
struct MailSender {
  QString name, address, password;
  static MailSender of(TCustomRemoteServer* connection, const QString& user);
};

class TFrmCorreo : public QDialog {
  Q_OBJECT
 public:
  TFrmCorreo(QWidget* parent, TCustomRemoteServer* connection, QString program, MailSender sender, QString sql);
  ~TFrmCorreo() override;

  QLineEdit* EdtDe;
  QLineEdit* EdtPara;
  QLineEdit* EdtAsunto;
  QPlainTextEdit* MemTexto;

 private:
  void send();
  TCustomRemoteServer* m_connection;
  QString m_program;
  MailSender m_sender;
  QString m_sql;
};
