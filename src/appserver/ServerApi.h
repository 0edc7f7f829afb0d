#pragma once
// What a transport needs from the server core. Every call carries the
// caller's session token ("" before login); ProgramLogin (and the host's
// login function) set token to the new session. The core checks the token
// and the session's rights on every call after login.
#include "platform/db/RemoteTypes.h"
#include <QVariantList>

namespace appserver {

class IServerCore {
 public:
  virtual ~IServerCore() = default;
  virtual remote::DataPacket open(const QString& token, const QString& provider,
                                  const QString& commandText, const remote::Params& params) = 0;
  virtual remote::ApplyResult applyUpdates(const QString& token, const QString& provider,
                                           const QString& commandText, const remote::Delta& delta,
                                           int maxErrors) = 0;
  virtual QVariant call(QString& token, const QString& method, QVariantList& args) = 0;
};

} // namespace appserver
