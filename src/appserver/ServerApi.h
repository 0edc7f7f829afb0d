#pragma once
// What a transport needs from the server core. Every call carries the
// caller's session token ("" before login); ProgramLogin (and the host's
// login function) set token to the new session. The core checks the token
// and the session's rights on every call after login.
#include "platform/db/RemoteTypes.h"
#include <QVariantList>
#include <functional>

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

  // As call, for a call from the network address peer: failed logins are
  // counted by address too.
  virtual QVariant callFrom(const QString& peer, QString& token, const QString& method, QVariantList& args) {
    Q_UNUSED(peer);
    return call(token, method, args);
  }
  // True when token names a live session: a transport reads a large
  // request only for one.
  virtual bool hasSession(const QString& token) = 0;
  // A function that, called from any thread, stops the statement the
  // calling thread has running on the database at that moment (none: does
  // nothing). A transport calls it when the client cancels or its deadline
  // passes.
  virtual std::function<void()> statementCanceller() { return {}; }
};

} // namespace appserver
