#include "appserver/transport/GrpcServer.h"
#include "appserver/transport/CallWatch.h"
#include "appserver/transport/PacketCodec.h"
#include "appserver/transport/WireSession.h"
#include "velmor.grpc.pb.h"
#include <QFile>
#include <QHash>
#include <QMutex>
#include <chrono>
#include <grpcpp/grpcpp.h>
#include <grpcpp/resource_quota.h>

namespace appserver {

namespace {

QString tokenOf(const grpc::ServerContext* ctx) {
  const auto& md = ctx->client_metadata();
  auto it = md.find(kSessionMetadataKey);
  if (it == md.end()) return {};
  return QString::fromUtf8(it->second.data(), qsizetype(it->second.size()));
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QString kNoSession = QStringLiteral("Sesión inválida o vencida");
const QString kTooLarge = QStringLiteral("La llamada supera el tamaño que el servidor acepta.");

// The peer's host ("ipv4:127.0.0.1:5000" -> "ipv4:127.0.0.1"): its ports change
// with every connection.
QString peerHost(const grpc::ServerContext* ctx) {
  const QString peer = QString::fromStdString(ctx->peer());
  const int colon = peer.lastIndexOf(QLatin1Char(':'));
  return colon > peer.indexOf(QLatin1Char(':')) ? peer.left(colon) : peer;
}

int setting(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : fallback;
}

grpc::Status errorStatus(grpc::StatusCode code, const QString& message) {
  return grpc::Status(code, message.toStdString());
}

// What a client is told of a failure inside the server; the details go to
// the server's log only.
const QString kInternalError = QStringLiteral("Error interno del servidor.");

grpc::Status internalError(const char* what) {
  qWarning("velmor-appserver: internal error: %s", what);
  return errorStatus(grpc::StatusCode::INTERNAL, kInternalError);
}

// Runs one request against the core, turning its errors into statuses: a
// refusal (one of the system's errors) carries its user message, anything
// else the generic message.
template <typename Fn>
grpc::Status guarded(Fn fn) {
  try {
    fn();
    return grpc::Status::OK;
  } catch (const StreamBroken&) {
    return grpc::Status(grpc::StatusCode::CANCELLED, "stream closed by the peer");
  } catch (const Exception& e) {
    return errorStatus(grpc::StatusCode::ABORTED, e.message());
  } catch (const std::exception& e) {
    return internalError(e.what());
  } catch (...) {
    return internalError("an exception of unknown type");
  }
}

// The client no longer waits for the answer: it cancelled, or its deadline passed.
bool abandoned(grpc::ServerContext* ctx) {
  const auto deadline = ctx->deadline();
  return ctx->IsCancelled() ||
         (deadline != std::chrono::system_clock::time_point::max() &&
          std::chrono::system_clock::now() > deadline);
}

QByteArray readPem(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw remote::RemoteError(QStringLiteral("No se puede leer el archivo %1.").arg(path));
  return f.readAll();
}

} // namespace

// The calls each session has running; beyond the limit a session's new
// calls are refused.
class SessionStreams {
 public:
  explicit SessionStreams(int limit) : m_limit(limit) {}
  bool take(const QString& token) {
    QMutexLocker lock(&m_mutex);
    int& n = m_running[token];
    if (n >= m_limit) return false;
    ++n;
    return true;
  }
  void give(const QString& token) {
    QMutexLocker lock(&m_mutex);
    auto it = m_running.find(token);
    if (it != m_running.end() && --it.value() <= 0) m_running.erase(it);
  }

 private:
  const int m_limit;
  QMutex m_mutex;
  QHash<QString, int> m_running;
};

class GrpcServer::Service final : public velmor::wire::AppServer::Service {
 public:
  Service(std::shared_ptr<IServerCore> core, const Limits& limits)
      : m_core(std::move(core)), m_limits(limits), m_streams(limits.streamsPerSession) {}

  grpc::Status Open(grpc::ServerContext* ctx, const velmor::wire::OpenRequest* req,
                    grpc::ServerWriter<velmor::wire::Chunk>* writer) override {
    return serve(ctx, [&](const QString& token, bool session, CallWatch::Guard& watch) {
      watch.requestRead();
      if (!session) throw remote::RemoteError(kNoSession);
      const remote::Params params = PacketCodec::decodeParams(req->params());
      // Rows go from the database cursor to the wire a chunk at a time;
      // when the client cancels or its deadline passes the reading stops.
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        if (abandoned(ctx)) return false;
        chunk.mutable_data()->swap(data);
        return watchedWrite(watch, [&] { return writer->Write(chunk); });
      });
      struct ToWire : PacketSink {
        PacketStreamWriter w;
        explicit ToWire(ChunkWriter& o) : w(o) {}
        void begin(const QString& t, const QVector<remote::FieldDef>& f) override { w.begin(t, f); }
        void row(const remote::Row& r) override { w.row(r); }
        void end(const QVector<remote::FieldDef>& f) override { w.end(f); }
      } sink(out);
      m_core->openTo(token, fromStd(req->provider()), fromStd(req->command_text()), params, sink);
    });
  }

  grpc::Status ApplyUpdates(
      grpc::ServerContext* ctx,
      grpc::ServerReaderWriter<velmor::wire::Chunk, velmor::wire::ApplyChunk>* stream) override {
    return serve(ctx, [&](const QString& token, bool session, CallWatch::Guard& watch) {
      // Changes come only within a session: without one nothing is read.
      if (!session) throw remote::RemoteError(kNoSession);
      velmor::wire::ApplyChunk in;
      DeltaReader delta;
      QString provider, commandText;
      int maxErrors = -1;
      bool first = true;
      size_t received = 0;
      while (stream->Read(&in)) {
        if (first) {
          provider = fromStd(in.provider());
          commandText = fromStd(in.command_text());
          maxErrors = in.max_errors();
          first = false;
        }
        received += in.ByteSizeLong();
        if (received > m_limits.sessionRequestBytes) throw remote::RemoteError(kTooLarge);
        delta.feed(in.data());
      }
      // Reads end early when the call is cut: what came is not the whole delta.
      if (ctx->IsCancelled()) throw StreamBroken();
      watch.requestRead();
      const remote::ApplyResult result =
          m_core->applyUpdates(token, provider, commandText, delta.take(), maxErrors);
      if (ctx->IsCancelled()) throw StreamBroken();
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        chunk.mutable_data()->swap(data);
        return watchedWrite(watch, [&] { return stream->Write(chunk); });
      });
      PacketCodec::writeApplyResult(result, out);
    });
  }

  grpc::Status Call(grpc::ServerContext* ctx,
                    grpc::ServerReaderWriter<velmor::wire::Chunk, velmor::wire::CallChunk>* stream) override {
    return serve(ctx, [&](const QString& before, bool session, CallWatch::Guard& watch) {
      velmor::wire::CallChunk in;
      CallReader request;
      QString method;
      bool first = true;
      // Before a login a call is small (a login, a ping): a peer without a
      // live session cannot make the server hold more.
      const size_t limit = session ? m_limits.sessionRequestBytes : m_limits.anonymousRequestBytes;
      size_t received = 0;
      while (stream->Read(&in)) {
        if (first) {
          method = fromStd(in.method());
          first = false;
        }
        received += in.ByteSizeLong();
        if (received > limit)
          throw remote::RemoteError(session ? kTooLarge
              : QStringLiteral("La llamada es demasiado grande para una conexión sin sesión."));
        request.feed(in.data());
      }
      if (ctx->IsCancelled()) throw StreamBroken();
      watch.requestRead();
      QVariantList args = request.take();
      QString token = before;
      CallReply reply;
      reply.result = m_core->callFrom(peerHost(ctx), token, method, args);
      reply.args = std::move(args);
      if (token != before) {
        reply.sessionSet = true;
        reply.session = token;
      }
      if (ctx->IsCancelled()) throw StreamBroken();
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        chunk.mutable_data()->swap(data);
        return watchedWrite(watch, [&] { return stream->Write(chunk); });
      });
      PacketCodec::writeCallReply(reply, out);
    });
  }

 private:
  // Writes one reply chunk; the watch ends the call when the client does
  // not take it in time, and the write then fails.
  template <typename Write>
  bool watchedWrite(CallWatch::Guard& watch, Write write) {
    watch.writing(m_limits.writeStallTime);
    const bool ok = write();
    watch.written();
    return ok;
  }

  // Every call: the session is looked up before anything of the request is
  // read; a session's calls at once are counted; the call is watched, so a
  // request that does not come ends it and a client that gives up stops
  // its statement.
  template <typename Fn>
  grpc::Status serve(grpc::ServerContext* ctx, Fn fn) {
    return guarded([&] {
      const QString token = tokenOf(ctx);
      const bool session = m_core->hasSession(token);
      if (session && !m_streams.take(token))
        throw remote::RemoteError(QStringLiteral("La sesión tiene demasiadas llamadas en curso."));
      struct Release {
        SessionStreams* streams;
        QString token;
        ~Release() { if (streams) streams->give(token); }
      } release{session ? &m_streams : nullptr, token};
      CallWatch::Call call;
      call.abandoned = [ctx] { return abandoned(ctx); };
      call.stopStatement = m_core->statementCanceller();
      call.end = [ctx] { ctx->TryCancel(); };
      call.readBy = CallWatch::Clock::now() + (session ? m_limits.sessionReadTime : m_limits.anonymousReadTime);
      CallWatch::Guard watch(m_watch, std::move(call));
      fn(token, session, watch);
    });
  }

  std::shared_ptr<IServerCore> m_core;
  const Limits m_limits;
  SessionStreams m_streams;
  CallWatch m_watch;
};

GrpcServer::Limits GrpcServer::Limits::fromSettings() {
  Limits l;
  l.sessionRequestBytes = size_t(setting("VELMOR_MAX_REQUEST_MB", 64)) * 1024 * 1024;
  l.maxThreads = setting("VELMOR_MAX_THREADS", l.maxThreads);
  l.streamsPerSession = setting("VELMOR_MAX_STREAMS_PER_SESSION", l.streamsPerSession);
  l.idleConnectionMs = setting("VELMOR_IDLE_MINUTES", 10) * 60 * 1000;
  l.writeStallTime = std::chrono::seconds(setting("VELMOR_WRITE_STALL_SECONDS", 60));
  return l;
}

namespace {

// Threads, message sizes, and the pings and idle time after which a
// connection whose peer is gone or silent is closed.
void applyLimits(grpc::ServerBuilder& builder, const GrpcServer::Limits& l) {
  grpc::ResourceQuota quota("velmor-appserver");
  quota.SetMaxThreads(l.maxThreads);
  builder.SetResourceQuota(quota);
  // A thread that finished a call goes back to waiting for the next one
  // instead of ending: each thread keeps its own database connections, and
  // a thread ended and started for every call would open them anew each
  // time (the client connection's views, on PostgreSQL two logins).
  builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, l.maxThreads);
  // One message is at most a chunk and its header; an open's request is one.
  builder.SetMaxReceiveMessageSize(4 * 1024 * 1024);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, l.streamsPerSession * 4);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, l.keepaliveMs);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, l.keepaliveTimeoutMs);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, l.idleConnectionMs);
}

} // namespace

GrpcServer::GrpcServer(std::shared_ptr<IServerCore> core, QString listen, QString certFile,
                       QString keyFile)
    : m_core(std::move(core)),
      m_listen(std::move(listen)),
      m_certFile(std::move(certFile)),
      m_keyFile(std::move(keyFile)) {}

GrpcServer::~GrpcServer() { shutdown(); }

void GrpcServer::start() {
  if (m_server) return;
  std::shared_ptr<grpc::ServerCredentials> creds;
  if (!m_certFile.isEmpty() || !m_keyFile.isEmpty()) {
    if (m_certFile.isEmpty() || m_keyFile.isEmpty())
      throw remote::RemoteError(
          QStringLiteral("Para TLS se necesitan el certificado y la clave del servidor."));
    grpc::SslServerCredentialsOptions opts;
    opts.pem_key_cert_pairs.push_back(
        {readPem(m_keyFile).toStdString(), readPem(m_certFile).toStdString()});
    creds = grpc::SslServerCredentials(opts);
  } else {
    creds = grpc::InsecureServerCredentials();
  }
  m_service = std::make_unique<Service>(m_core, m_limits);
  grpc::ServerBuilder builder;
  // A port is served by one server: a second one on it must fail to start.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  applyLimits(builder, m_limits);
  builder.AddListeningPort(m_listen.toStdString(), creds, &m_port);
  builder.RegisterService(m_service.get());
  m_server = builder.BuildAndStart();
  if (!m_server || m_port == 0) {
    m_server.reset();
    throw remote::RemoteError(QStringLiteral("No se puede escuchar en %1.").arg(m_listen));
  }
}

void GrpcServer::wait() {
  if (m_server) m_server->Wait();
}

void GrpcServer::shutdown() {
  if (m_server) m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

QString GrpcServer::address() const {
  const int colon = m_listen.lastIndexOf(QLatin1Char(':'));
  const QString host = colon < 0 ? m_listen : m_listen.left(colon);
  return host + QLatin1Char(':') + QString::number(m_port);
}

} // namespace appserver
