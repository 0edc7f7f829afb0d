#pragma once
// How a client finds its application server. The host registers one factory
// at start (embedded: in-process core; otherwise gRPC to host:port); the
// module's connection component asks it for a connection by computer name.
#include "platform/db/IAppServer.h"
#include <functional>

namespace remote {

// computer: the server host as the session gives it ("" = local/embedded,
// "host:port" = gRPC). progId: the server object's programmatic name.
// Throws RemoteError with the transport's message when it cannot connect.
using ConnectorFn = std::function<AppServerPtr(const QString& computer, const QString& progId)>;

void setConnector(ConnectorFn fn);
AppServerPtr connect(const QString& computer, const QString& progId);

} // namespace remote
