/*
 * Connects and logs in, once or in a loop. When the command line gives user and password, one
 * attempt is made and its failure ends the login; otherwise the dialog asks again until an attempt
 * succeeds or the user cancels. Each attempt builds a new connection and keeps it in the session
 * only on success. Errors go to standard error and, outside screenshot runs, to a message box too.
 */
#include "host/HostLogin.h"

#include "host/LoginDialog.h"
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"
#include "platform/ui/Ui.h"

#include <QMessageBox>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("VelmoR");

void printErr(const QString& text) {
  std::fprintf(stderr, "%s\n", qUtf8Printable(text));
  std::fflush(stderr);
}

std::unique_ptr<HostConnection> connectTo(bool embedded, const QString& server, const HostOptions& o) {
  if (embedded) return HostConnection::embedded(o.database, o.demoRows);
  if (server.isEmpty()) throw remote::RemoteError(QStringLiteral("Indique el servidor (host:puerto)."));
  return HostConnection::grpc(server, o.caCert);
}

// An error box; details (the technical text) behind the box's details button.
void showError(const QString& message, const QString& details) {
  if (details.isEmpty()) {
    platform::ui().messageBox(message, kTitle, platform::MsgIcon::Error, platform::MsgButtons::OK);
    return;
  }
  QMessageBox box;
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(kTitle);
  box.setText(message);
  box.setDetailedText(details);
  box.setStandardButtons(QMessageBox::Ok);
  platform::ui().runModal(box);
}

}  // namespace

bool logIn(const HostOptions& o, HostSession& s) {
  // Without a server name the demo database is the choice, even when --embedded was not given.
  bool embedded = o.embedded || o.server.isEmpty();
  QString server = o.server;
  s.user = o.user;
  s.password = o.password;
  // The flag is tested rather than the text, so an empty password given on purpose does not open
  // the dialog.
  bool ask = s.user.isEmpty() || !o.havePassword;
  if (ask && !o.screenshot.isEmpty()) {
    printErr(s.user.isEmpty() ? QStringLiteral("Falta el usuario: use --user.")
                              : QStringLiteral("Falta la clave: use --password o la variable VELMOR_PASSWORD."));
    return false;
  }
  bool refused = false;  // the last attempt reached the server and was turned down
  for (;;) {
    if (ask) {
      LoginDialog dlg;
      // The dialog is new in each round, so it is filled with the last values and the user
      // corrects only what was wrong.
      dlg.setUser(s.user);
      dlg.setServer(server, embedded);
      if (refused) dlg.retryPassword();
      if (platform::ui().runModal(dlg) != QDialog::Accepted) return false;
      s.user = dlg.user();
      s.password = dlg.password();
      embedded = dlg.embedded();
      server = dlg.server();
    }
    QString message, details;
    refused = false;
    try {
      s.connection = connectTo(embedded, server, o);
      // The inner try tells a refused login from a failed connection: only an error from login
      // sets refused, which puts the next dialog's focus on the password. ServerUnreachable has to
      // be caught first, or it would count as a refusal.
      try {
        s.login = s.connection->login(s.user, s.password, kHostProgram);
        return true;
      } catch (const ServerUnreachable&) {
        throw;
      } catch (const std::exception&) {
        refused = true;
        throw;
      }
    } catch (const ServerUnreachable& e) {
      message = e.message();
      details = e.details();
    } catch (const std::exception& e) {
      message = errorText(e);
    }
    // Drops the failed attempt's connection before the error is shown, so it is not held open
    // while the box waits.
    s.connection.reset();
    printErr(details.isEmpty() ? message : message + QLatin1Char('\n') + details);
    if (!o.screenshot.isEmpty()) return false;
    showError(message, details);
    if (!ask) return false;
  }
}
