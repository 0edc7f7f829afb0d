#pragma once
// The connection of a client to the application server: open a provider,
// apply a delta, call a late-bound method by name. One object is one
// connection and carries its session (set by a successful ProgramLogin).
// Implementations: in-process (appserver/LocalAppServer) and gRPC
// (appserver/transport/GrpcAppServer). Both throw remote::RemoteError.
#include "platform/db/RecordStore.h"
#include "platform/db/RemoteTypes.h"
#include <QVariantList>
#include <memory>

namespace remote {

class IAppServer {
 public:
  virtual ~IAppServer() = default;

  // Runs the provider's statement (commandText when the provider takes the
  // client's statement, e.g. DtsPTemporal, DtsPNmDalvo) with named params.
  virtual DataPacket open(const QString& provider, const QString& commandText,
                          const Params& params) = 0;

  // As open, with the rows appended to records (ids 0) instead of the
  // packet's rows: a transport that reads its rows one at a time stores
  // each as it comes, never holding them all as values.
  virtual DataPacket openInto(const QString& provider, const QString& commandText, const Params& params,
                              RecordStore& records) {
    DataPacket p = open(provider, commandText, params);
    records.reserve(records.size() + int(p.rows.size()));
    for (Row& r : p.rows) {
      records.append(r, 0);
      r = Row();  // each row goes once it is stored, so the two never add up
    }
    p.rows.clear();
    return p;
  }

  // Applies a change log in one transaction. Every failing change is
  // reported and left out; the others are committed. maxErrors -1: no
  // limit; otherwise more than maxErrors failures stop the apply and
  // nothing at all is committed.
  virtual ApplyResult applyUpdates(const QString& provider, const QString& commandText,
                                   const Delta& delta, int maxErrors) = 0;

  // Late-bound method of the server object (ProgramLogin, BuscarFechaServidor,
  // EjecutarSQL, Generic...). args are by reference: the server may replace
  // any of them (reply arrays, error texts). Returns the method's result.
  virtual QVariant call(const QString& method, QVariantList& args) = 0;

  // A short name of the peer, for error texts ("127.0.0.1:50051", "embedded").
  virtual QString peerName() const = 0;
};

using AppServerPtr = std::shared_ptr<IAppServer>;

} // namespace remote
