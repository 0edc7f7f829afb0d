/*
 * Asks for user, password and the place of the server. The two radio buttons share a parent, so Qt
 * keeps them exclusive and the state of one tells that of the other. The address field is enabled
 * in one method, which runs at construction, on a toggle and after the server is set. A caller
 * fills the fields before running the dialog and reads them once it is accepted.
 */
#include "host/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DlgIngreso"));
  setWindowTitle(QStringLiteral("VelmoR - Ingreso"));
  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("EdtUsuario"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("EdtClave"));
  password_->setEchoMode(QLineEdit::Password);
  embedded_ = new QRadioButton(QStringLiteral("Base de demostración local"), this);
  embedded_->setObjectName(QStringLiteral("RbEmbebido"));
  remote_ = new QRadioButton(QStringLiteral("Servidor de aplicaciones"), this);
  remote_->setObjectName(QStringLiteral("RbServidor"));
  server_ = new QLineEdit(this);
  server_->setObjectName(QStringLiteral("EdtServidor"));
  server_->setPlaceholderText(QStringLiteral("host:puerto"));
  // Checked before the toggled signal is connected, so the call at the end of the constructor is
  // what first disables the address field.
  embedded_->setChecked(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Usuario:"), user_);
  form->addRow(QStringLiteral("Clave:"), password_);
  form->addRow(embedded_);
  form->addRow(remote_);
  form->addRow(QStringLiteral("Servidor:"), server_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("BtnsIngreso"));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // One button is enough to listen to, because choosing either one changes both.
  connect(embedded_, &QRadioButton::toggled, this, [this] { updateServerField(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  updateServerField();
  // Wide enough that the window manager shows the whole title beside its
  // buttons.
  setMinimumWidth(qMax(sizeHint().width(), fontMetrics().horizontalAdvance(windowTitle()) + 220));
}

void LoginDialog::retryPassword() {
  password_->clear();
  // Focus set before the dialog is shown is kept and takes effect when it opens. User and server
  // stay as they were.
  password_->setFocus();
}

void LoginDialog::setUser(const QString& user) { user_->setText(user); }

void LoginDialog::setServer(const QString& server, bool embedded) {
  // The address is filled in even in embedded mode, where the field is disabled, so it is there if
  // the user switches to the server.
  server_->setText(server);
  (embedded ? embedded_ : remote_)->setChecked(true);
  // setChecked sends toggled only on a change, so this call covers the case where the button was
  // already checked.
  updateServerField();
}

QString LoginDialog::user() const { return user_->text().trimmed(); }
// Returned as typed, because spaces may be part of a password; user and server are trimmed.
QString LoginDialog::password() const { return password_->text(); }
bool LoginDialog::embedded() const { return embedded_->isChecked(); }
// Gives the text even while the field is disabled, so callers must look at embedded() first.
QString LoginDialog::server() const { return server_->text().trimmed(); }

void LoginDialog::updateServerField() { server_->setEnabled(remote_->isChecked()); }
