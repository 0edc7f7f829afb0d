#pragma once
// A client's connection to an application server over gRPC. Keeps its
// channel (shared per target within the process) and stub for its lifetime
// and the session token that a login set; every call carries that token.
#include "platform/db/IAppServer.h"
#include <memory>
#include <mutex>

namespace grpc { class Channel; }
namespace velmor::wire { class AppServer; }

namespace appserver {

class PacketReader;

class GrpcAppServer : public remote::IAppServer {
 public:
  // How the connection reaches the server: over the process's one channel
  // to the target, or over a TCP connection of its own (as a separate
  // client program would, say to load a server from one process).
  enum class Channel { Shared, Own };
  // target: "host:port". caCertFile: PEM of the authority that signed the
  // server's certificate; TLS is used when it is given.
  explicit GrpcAppServer(QString target, QString caCertFile = {}, Channel channel = Channel::Shared);
  ~GrpcAppServer() override;

  remote::DataPacket open(const QString& provider, const QString& commandText,
                          const remote::Params& params) override;
  remote::DataPacket openInto(const QString& provider, const QString& commandText, const remote::Params& params,
                              RecordStore& records) override;
  remote::ApplyResult applyUpdates(const QString& provider, const QString& commandText,
                                   const remote::Delta& delta, int maxErrors) override;
  QVariant call(const QString& method, QVariantList& args) override;
  QString peerName() const override { return m_target; }

  // The session this connection works in ("" before login). A session
  // opened elsewhere (another connection, the host) can be taken over.
  QString token() const;
  void setToken(const QString& token);

  // How long a call waits for the connection to come up.
  static constexpr int connectTimeoutMs = 5000;
  // Longest pause between reconnect attempts of a channel.
  static constexpr int maxReconnectMs = 1000;

 private:
  struct StubHolder;
  void waitConnected();
  remote::DataPacket openWith(const QString& provider, const QString& commandText, const remote::Params& params,
                              PacketReader& packet);

  QString m_target;
  std::shared_ptr<grpc::Channel> m_channel;
  std::unique_ptr<StubHolder> m_stub;
  mutable std::mutex m_mutex;
  QString m_token;
};

} // namespace appserver
