/*
 * Holds one process-wide factory, built on first use, and forwards connect calls to it; with none
 * set, connect throws RemoteError.
 */
#include "platform/db/Connector.h"

namespace remote {
namespace {
ConnectorFn& slot() {
  static ConnectorFn fn;
  return fn;
}
} // namespace

void setConnector(ConnectorFn fn) { slot() = std::move(fn); }

AppServerPtr connect(const QString& computer, const QString& progId) {
  if (!slot())
    throw RemoteError(QStringLiteral("No hay un servidor de aplicaciones configurado"));
  return slot()(computer, progId);
}

} // namespace remote
