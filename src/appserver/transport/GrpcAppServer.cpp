#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/PacketCodec.h"
#include "appserver/transport/WireSession.h"
#include "velmor.grpc.pb.h"
#include <QFile>
#include <chrono>
#include <grpcpp/grpcpp.h>
#include <map>

namespace appserver {

struct GrpcAppServer::StubHolder {
  std::unique_ptr<velmor::wire::AppServer::Stub> stub;
};

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

remote::RemoteError errorOf(const grpc::Status& status) {
  QString msg = fromStd(status.error_message());
  if (msg.isEmpty()) msg = QStringLiteral("gRPC status %1").arg(int(status.error_code()));
  return remote::RemoteError(msg);
}

std::shared_ptr<grpc::Channel> newChannel(const QString& target, const QString& caCertFile, bool own) {
  std::shared_ptr<grpc::ChannelCredentials> creds;
  if (caCertFile.isEmpty()) {
    creds = grpc::InsecureChannelCredentials();
  } else {
    QFile f(caCertFile);
    if (!f.open(QIODevice::ReadOnly))
      throw remote::RemoteError(QStringLiteral("No se puede leer el archivo %1.").arg(caCertFile));
    grpc::SslCredentialsOptions opts;
    opts.pem_root_certs = f.readAll().toStdString();
    creds = grpc::SslCredentials(opts);
  }
  grpc::ChannelArguments args;
  // Retry soon after a failed attempt, so a call made while the channel
  // waits to reconnect sees a fresh attempt within the connect timeout.
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, GrpcAppServer::maxReconnectMs);
  // Channels alike share their connections through gRPC's global pool;
  // a pool of the channel's own keeps its connection apart.
  if (own) args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return grpc::CreateCustomChannel(target.toStdString(), creds, args);
}

// One channel per target (and authority) for the whole process: every
// connection to the same server shares its HTTP/2 connection.
std::shared_ptr<grpc::Channel> sharedChannel(const QString& target, const QString& caCertFile) {
  static std::mutex mutex;
  static std::map<std::pair<QString, QString>, std::shared_ptr<grpc::Channel>> channels;
  std::lock_guard lock(mutex);
  auto& ch = channels[{target, caCertFile}];
  if (!ch) ch = newChannel(target, caCertFile, false);
  return ch;
}

} // namespace

GrpcAppServer::GrpcAppServer(QString target, QString caCertFile, Channel channel)
    : m_target(std::move(target)),
      m_channel(channel == Channel::Own ? newChannel(m_target, caCertFile, true)
                                        : sharedChannel(m_target, caCertFile)),
      m_stub(std::make_unique<StubHolder>()) {
  m_stub->stub = velmor::wire::AppServer::NewStub(m_channel);
}

GrpcAppServer::~GrpcAppServer() = default;

QString GrpcAppServer::token() const {
  std::lock_guard lock(m_mutex);
  return m_token;
}

void GrpcAppServer::setToken(const QString& token) {
  std::lock_guard lock(m_mutex);
  m_token = token;
}

// Waits for the channel to be ready: up to the connect timeout while a
// first attempt runs, a little more than one reconnect interval when the
// last attempt failed (so a restarted server is found again). When it is
// not ready the call still goes out and fails at once with gRPC's own
// reason ("failed to connect to all addresses; ..."); when an attempt is
// still running at the timeout, the timeout is reported.
void GrpcAppServer::waitConnected() {
  using namespace std::chrono;
  auto state = m_channel->GetState(true);
  if (state == GRPC_CHANNEL_READY) return;
  const auto start = system_clock::now();
  auto deadline = start + milliseconds(connectTimeoutMs);
  if (state == GRPC_CHANNEL_TRANSIENT_FAILURE) deadline = start + milliseconds(maxReconnectMs + 200);
  while (m_channel->WaitForStateChange(state, deadline)) {
    const auto next = m_channel->GetState(true);
    if (next == GRPC_CHANNEL_READY) return;
    if (next == GRPC_CHANNEL_TRANSIENT_FAILURE && state == GRPC_CHANNEL_CONNECTING) return;
    state = next;
  }
  if (m_channel->GetState(false) == GRPC_CHANNEL_TRANSIENT_FAILURE) return;
  throw remote::RemoteError(
      QStringLiteral("failed to connect to all addresses; timeout connecting to %1").arg(m_target));
}

namespace {

void prepare(grpc::ClientContext& ctx, const QString& token) {
  if (!token.isEmpty()) ctx.AddMetadata(kSessionMetadataKey, token.toStdString());
}

// Feeds every chunk of the reply to reader and ends the call; a reader that
// throws (damaged data) cancels the call first. The call's error status
// becomes a RemoteError.
template <class Stream, class Reader>
void readReply(grpc::ClientContext& ctx, Stream& stream, Reader& reader) {
  velmor::wire::Chunk chunk;
  try {
    while (stream.Read(&chunk)) reader.feed(chunk.data());
  } catch (...) {
    ctx.TryCancel();
    while (stream.Read(&chunk)) {}
    stream.Finish();
    throw;
  }
  const grpc::Status status = stream.Finish();
  if (!status.ok()) throw errorOf(status);
}

} // namespace

remote::DataPacket GrpcAppServer::open(const QString& provider, const QString& commandText,
                                       const remote::Params& params) {
  PacketReader packet;
  return openWith(provider, commandText, params, packet);
}

remote::DataPacket GrpcAppServer::openInto(const QString& provider, const QString& commandText,
                                           const remote::Params& params, RecordStore& records) {
  // The values go from the arriving chunks straight into the records.
  PacketReader packet(&records);
  return openWith(provider, commandText, params, packet);
}

remote::DataPacket GrpcAppServer::openWith(const QString& provider, const QString& commandText,
                                           const remote::Params& params, PacketReader& packet) {
  waitConnected();
  grpc::ClientContext ctx;
  prepare(ctx, token());
  velmor::wire::OpenRequest req;
  req.set_provider(provider.toStdString());
  req.set_command_text(commandText.toStdString());
  req.set_params(PacketCodec::encodeParams(params));
  auto reader = m_stub->stub->Open(&ctx, req);
  readReply(ctx, *reader, packet);
  return packet.take();
}

remote::ApplyResult GrpcAppServer::applyUpdates(const QString& provider,
                                                const QString& commandText,
                                                const remote::Delta& delta, int maxErrors) {
  waitConnected();
  grpc::ClientContext ctx;
  prepare(ctx, token());
  auto stream = m_stub->stub->ApplyUpdates(&ctx);
  bool first = true;
  velmor::wire::ApplyChunk out;
  ChunkWriter writer([&](std::string& data) {
    if (first) {
      out.set_provider(provider.toStdString());
      out.set_command_text(commandText.toStdString());
      out.set_max_errors(maxErrors);
      first = false;
    } else {
      out.clear_provider();
      out.clear_command_text();
    }
    out.mutable_data()->swap(data);
    return stream->Write(out);
  });
  try {
    PacketCodec::writeDelta(delta, writer);
  } catch (const StreamBroken&) {
    // The server ended the call early; its status says why.
  }
  stream->WritesDone();
  ApplyResultReader result;
  readReply(ctx, *stream, result);
  return result.take();
}

QVariant GrpcAppServer::call(const QString& method, QVariantList& args) {
  waitConnected();
  grpc::ClientContext ctx;
  prepare(ctx, token());
  auto stream = m_stub->stub->Call(&ctx);
  bool first = true;
  velmor::wire::CallChunk out;
  ChunkWriter writer([&](std::string& data) {
    if (first) {
      out.set_method(method.toStdString());
      first = false;
    } else {
      out.clear_method();
    }
    out.mutable_data()->swap(data);
    return stream->Write(out);
  });
  try {
    PacketCodec::writeCall(args, writer);
  } catch (const StreamBroken&) {
    // The server ended the call early; its status says why.
  }
  stream->WritesDone();
  CallReplyReader reply;
  readReply(ctx, *stream, reply);
  CallReply r = reply.take();
  if (r.sessionSet) setToken(r.session);
  args = std::move(r.args);
  return r.result;
}

} // namespace appserver
