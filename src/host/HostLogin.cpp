#include "host/HostLogin.h"

#include "host/LoginDialog.h"
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"
#include "platform/ui/Ui.h"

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

}  // namespace

bool logIn(const HostOptions& o, HostSession& s) {
  bool embedded = o.embedded || o.server.isEmpty();
  QString server = o.server;
  s.user = o.user;
  s.password = o.password;
  bool ask = s.user.isEmpty() || !o.havePassword;
  if (ask && !o.screenshot.isEmpty()) {
    printErr(s.user.isEmpty() ? QStringLiteral("Falta el usuario: use --user.")
                              : QStringLiteral("Falta la clave: use --password o la variable VELMOR_PASSWORD."));
    return false;
  }
  for (;;) {
    if (ask) {
      LoginDialog dlg;
      dlg.setUser(s.user);
      dlg.setServer(server, embedded);
      if (platform::ui().runModal(dlg) != QDialog::Accepted) return false;
      s.user = dlg.user();
      s.password = dlg.password();
      embedded = dlg.embedded();
      server = dlg.server();
    }
    try {
      s.connection = connectTo(embedded, server, o);
      s.login = s.connection->login(s.user, s.password, kHostProgram);
      return true;
    } catch (const std::exception& e) {
      const QString message = errorText(e);
      if (!o.screenshot.isEmpty() || !ask) {
        printErr(message);
        if (!o.screenshot.isEmpty()) return false;
        platform::ui().messageBox(message, kTitle, platform::MsgIcon::Error, platform::MsgButtons::OK);
        return false;
      }
      platform::ui().messageBox(message, kTitle, platform::MsgIcon::Error, platform::MsgButtons::OK);
    }
  }
}
