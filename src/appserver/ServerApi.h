#pragma once
// What a transport needs from the server core. Every call carries the
// caller's session token ("" before login); ProgramLogin (and the host's
// login function) set token to the new session. The core checks the token
// and the session's rights on every call after login.
#include "platform/db/RemoteTypes.h"
#include <QVariantList>
#include <functional>

namespace appserver {

// Receives a data packet while it is read from the database: the table
// and fields first, then each row, then the fields once more with the
// sizes measured while reading (text columns the catalog does not know).
// A sink throws to stop the reading (the peer is gone).
class PacketSink {
 public:
  virtual ~PacketSink() = default;
  virtual void begin(const QString& tableName, const QVector<remote::FieldDef>& fields) = 0;
  virtual void row(const remote::Row& row) = 0;
  virtual void end(const QVector<remote::FieldDef>& fields) = 0;
};

class IServerCore {
 public:
  virtual ~IServerCore() = default;
  virtual remote::DataPacket open(const QString& token, const QString& provider,
                                  const QString& commandText, const remote::Params& params) = 0;
  virtual remote::ApplyResult applyUpdates(const QString& token, const QString& provider,
                                           const QString& commandText, const remote::Delta& delta,
                                           int maxErrors) = 0;
  // As open, handing the rows to out as they are read; nothing reaches out
  // before the call is known to be allowed.
  virtual void openTo(const QString& token, const QString& provider, const QString& commandText,
                      const remote::Params& params, PacketSink& out) {
    const remote::DataPacket p = open(token, provider, commandText, params);
    out.begin(p.tableName, p.fields);
    for (const remote::Row& r : p.rows) out.row(r);
    out.end(p.fields);
  }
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
