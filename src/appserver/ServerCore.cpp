#include "appserver/ServerCore.h"

namespace appserver {

class ServerCorePrivate {
 public:
  QString url;
  int ttl = 12 * 3600;
};

ServerCore::ServerCore(const QString& dbUrl) : d(std::make_unique<ServerCorePrivate>()) {
  d->url = dbUrl;
}
ServerCore::~ServerCore() = default;
void ServerCore::initSchema() {}
void ServerCore::seedDemo(int) {}
bool ServerCore::hasSchema() { return false; }
bool ServerCore::isSeeded() { return false; }
void ServerCore::setSessionTtlSeconds(int s) { d->ttl = s; }
int ServerCore::sessionTtlSeconds() const { return d->ttl; }
QString ServerCore::engineCode() const { return QStringLiteral("SQLITE"); }
QString ServerCore::databaseName() const { return QString(); }
remote::DataPacket ServerCore::open(const QString&, const QString&, const QString&, const remote::Params&) {
  throw remote::RemoteError(QStringLiteral("Servidor no disponible"));
}
remote::ApplyResult ServerCore::applyUpdates(const QString&, const QString&, const QString&,
                                             const remote::Delta&, int) {
  throw remote::RemoteError(QStringLiteral("Servidor no disponible"));
}
QVariant ServerCore::call(QString&, const QString&, QVariantList&) {
  throw remote::RemoteError(QStringLiteral("Servidor no disponible"));
}
std::shared_ptr<ServerCore> makeServerCore(const QString& dbUrl) {
  return std::make_shared<ServerCore>(dbUrl);
}
QString demoPassword() {
  const QString v = qEnvironmentVariable("VELMOR_DEMO_PASSWORD");
  return v.isEmpty() ? QStringLiteral("velmor") : v;
}
} // namespace appserver
