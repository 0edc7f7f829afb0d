#pragma once
// The host's login window: user, password, and where the server is (the
// embedded demo database or a server address).
#include <QDialog>

class QLineEdit;
class QRadioButton;

class LoginDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LoginDialog(QWidget* parent = nullptr);

  void setUser(const QString& user);
  void setServer(const QString& server, bool embedded);
  // After a refused password: the password is cleared and has the focus.
  void retryPassword();

  QString user() const;
  QString password() const;
  bool embedded() const;
  QString server() const;

 private:
  void updateServerField();
  QLineEdit* user_;
  QLineEdit* password_;
  QRadioButton* embedded_;
  QRadioButton* remote_;
  QLineEdit* server_;
};
