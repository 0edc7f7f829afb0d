#pragma once
// In-process connection to a server core: the embedded transport. Keeps its
// own session token, set by ProgramLogin (or HostLogin) through this object.
#include "appserver/ServerApi.h"
#include "platform/db/IAppServer.h"
#include <QMutex>
#include <memory>

class LocalAppServer : public remote::IAppServer {
 public:
  explicit LocalAppServer(std::shared_ptr<appserver::IServerCore> core);

  remote::DataPacket open(const QString& provider, const QString& commandText,
                          const remote::Params& params) override;
  remote::DataPacket openInto(const QString& provider, const QString& commandText, const remote::Params& params,
                              RecordStore& records) override;
  remote::ApplyResult applyUpdates(const QString& provider, const QString& commandText,
                                   const remote::Delta& delta, int maxErrors) override;
  QVariant call(const QString& method, QVariantList& args) override;
  QString peerName() const override { return QStringLiteral("embedded"); }

  // The session of this connection ("" before login); a host may hand an
  // existing session to a new connection.
  QString token() const;
  void setToken(const QString& token);

 private:
  std::shared_ptr<appserver::IServerCore> m_core;
  mutable QMutex m_mutex;
  QString m_token;
};
