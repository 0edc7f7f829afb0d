#pragma once
// What a client dataset's RemoteServer is: something that hands out the
// connection to the application server, connecting on first use. The
// module's connection component (SDCOMConnection) is one.
#include "platform/db/IAppServer.h"

class TCustomRemoteServer {
 public:
  virtual ~TCustomRemoteServer() = default;
  // The open connection; connects first when needed. Throws on failure
  // (the connection component's composed error text).
  virtual remote::AppServerPtr appServer() = 0;
  virtual bool connected() const = 0;
};
