#pragma once
// The host's way to the application server: the embedded demo database
// served in-process, or a gRPC server. Logs the user in for the program and
// registers the process-wide connector the module's connection uses.
#include "platform/db/IAppServer.h"
#include "platform/db/RemoteTypes.h"

#include <QString>
#include <memory>

namespace appserver {
class ServerCore;
}

struct HostLoginResult {
  QString rightsText;  // company code, user type and rights
  QString company;
};

// The server named cannot be reached: the message says so in the user's
// words, details() keeps the transport's own text.
class ServerUnreachable : public remote::RemoteError {
 public:
  ServerUnreachable(const QString& server, const QString& details);
  const QString& details() const { return details_; }

 private:
  QString details_;
};

class HostConnection {
 public:
  // Embedded: opens (creating and seeding on first use) the SQLite file.
  static std::unique_ptr<HostConnection> embedded(const QString& dbFile, int demoRows);
  // gRPC to "host:port" (TLS when caCert is given).
  static std::unique_ptr<HostConnection> grpc(const QString& target, const QString& caCert);

  // Asks the server for the user's rights text for the program. Throws
  // remote::RemoteError with the server's message when the login fails,
  // ServerUnreachable when a gRPC server cannot be reached.
  HostLoginResult login(const QString& user, const QString& password, const QString& program);

  // Connection type and server host the module gets (arguments 2 and 4).
  QString connectionType() const { return embedded_ ? QStringLiteral("EMBEDDED") : QStringLiteral("DCOM"); }
  QString serverHost() const { return target_; }

  // Makes remote::connect give the module a connection to this server:
  // computer "" or "embedded" is this server, "host:port" a gRPC server.
  void registerConnector();

 private:
  HostConnection() = default;
  remote::AppServerPtr newConnection() const;
  // Rethrows a transport failure, as ServerUnreachable when nothing
  // answers at the target's address.
  [[noreturn]] void rethrowTransportError(const remote::RemoteError& e) const;

  bool embedded_ = false;
  QString target_;
  QString caCert_;
  std::shared_ptr<appserver::ServerCore> core_;
  remote::AppServerPtr connection_;  // the host's own session
};
