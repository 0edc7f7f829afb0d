/*
 * Opens a session with an in-process server core or a gRPC server and logs the user in over it.
 * The factories set the mode and address before calling newConnection, which picks the transport
 * from them. After a transport failure a plain TCP connection is tried, so that a silent address
 * is reported apart from other errors. The process-wide connector works on copies of the settings,
 * so it does not depend on this object's lifetime.
 */
#include "host/HostConnection.h"

#include "appserver/LocalAppServer.h"
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "platform/db/Connector.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

namespace {

// True when a TCP connection to "host:port" opens within the wait.
bool answersAt(const QString& target, int waitMs = 3000) {
  const QUrl url(QStringLiteral("tcp://") + target);
  // An address that does not parse or has no port counts as answering, so the caller passes on the
  // original error instead of reporting an unreachable server.
  if (!url.isValid() || url.host().isEmpty() || url.port() <= 0) return true;  // not ours to judge
  QTcpSocket socket;
  socket.connectToHost(url.host(), quint16(url.port()));
  return socket.waitForConnected(waitMs);
}

}  // namespace

ServerUnreachable::ServerUnreachable(const QString& server, const QString& details)
    : remote::RemoteError(QStringLiteral("No se puede conectar con el servidor %1: no responde en esa "
                                         "dirección. Revise la dirección y que el servidor esté en marcha.")
                              .arg(server)),
      details_(details) {}

std::unique_ptr<HostConnection> HostConnection::embedded(const QString& dbFile, int demoRows) {
  QDir().mkpath(QFileInfo(dbFile).absolutePath());
  std::unique_ptr<HostConnection> c(new HostConnection);
  c->embedded_ = true;
  c->core_ = appserver::makeServerCore(QStringLiteral("sqlite:") + dbFile);
  // Both steps are skipped when their check finds the work done, so a database that is already
  // seeded keeps its rows and demoRows has no effect on it.
  if (!c->core_->hasSchema()) c->core_->initSchema();
  if (!c->core_->isSeeded()) c->core_->seedDemo(demoRows);
  c->connection_ = c->newConnection();
  return c;
}

std::unique_ptr<HostConnection> HostConnection::grpc(const QString& target, const QString& caCert) {
  std::unique_ptr<HostConnection> c(new HostConnection);
  c->target_ = target;
  c->caCert_ = caCert;
  try {
    c->connection_ = c->newConnection();
  } catch (const remote::RemoteError& e) {
    c->rethrowTransportError(e);
  }
  return c;
}

remote::AppServerPtr HostConnection::newConnection() const {
  if (embedded_) return std::make_shared<LocalAppServer>(core_);
  return std::make_shared<appserver::GrpcAppServer>(target_, caCert_);
}

HostLoginResult HostConnection::login(const QString& user, const QString& password, const QString& program) {
  // The call answers through args: element 0 is the request, and element 1 goes in empty and is
  // read back as the output list.
  QVariantList args{QVariantList{QStringLiteral("HostLogin"), user, password, program}, QVariant()};
  int status = 0;
  try {
    status = connection_->call(QStringLiteral("Generic"), args).toInt();
  } catch (const remote::RemoteError& e) {
    // In-process there is no address to test, so the error goes up unchanged.
    if (embedded_) throw;
    rethrowTransportError(e);
  }
  const QVariantList out = args.value(1).toList();
  // A nonzero status is a refusal with its message at position 0; on success positions 1 and 2
  // hold the rights text and the company.
  if (status != 0) {
    QString message = out.value(0).toString();
    if (message.isEmpty()) message = QStringLiteral("No fue posible validar el usuario.");
    throw remote::RemoteError(message);
  }
  return {out.value(1).toString(), out.value(2).toString()};
}

void HostConnection::rethrowTransportError(const remote::RemoteError& e) const {
  if (!answersAt(target_)) throw ServerUnreachable(target_, e.message());
  throw e;
}

void HostConnection::registerConnector() {
  const bool embedded = embedded_;
  const QString target = target_;
  const QString ca = caCert_;
  // Sharing the core lets later in-process connections work on the same server as the host's own
  // session.
  const auto core = core_;
  remote::setConnector([=](const QString& computer, const QString&) -> remote::AppServerPtr {
    const QString c = computer.trimmed();
    if (c.isEmpty() || c.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0 ||
        (!embedded && c == target)) {
      if (embedded) return std::make_shared<LocalAppServer>(core);
      return std::make_shared<appserver::GrpcAppServer>(target, ca);
    }
    // An embedded host accepts no other server name. A gRPC host takes any other name as an
    // address and connects to it with the same certificate.
    if (embedded)
      throw remote::RemoteError(QStringLiteral("Servidor desconocido: %1").arg(c));
    return std::make_shared<appserver::GrpcAppServer>(c, ca);
  });
}
