#include "appserver/transport/GrpcServer.h"
#include "appserver/transport/PacketCodec.h"
#include "appserver/transport/WireSession.h"
#include "velmor.grpc.pb.h"
#include <QFile>
#include <chrono>
#include <grpcpp/grpcpp.h>

namespace appserver {

namespace {

QString tokenOf(const grpc::ServerContext* ctx) {
  const auto& md = ctx->client_metadata();
  auto it = md.find(kSessionMetadataKey);
  if (it == md.end()) return {};
  return QString::fromUtf8(it->second.data(), qsizetype(it->second.size()));
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr size_t kMaxAnonymousCall = 1024 * 1024;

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

QByteArray readPem(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw remote::RemoteError(QStringLiteral("No se puede leer el archivo %1.").arg(path));
  return f.readAll();
}

} // namespace

class GrpcServer::Service final : public velmor::wire::AppServer::Service {
 public:
  explicit Service(std::shared_ptr<IServerCore> core) : m_core(std::move(core)) {}

  grpc::Status Open(grpc::ServerContext* ctx, const velmor::wire::OpenRequest* req,
                    grpc::ServerWriter<velmor::wire::Chunk>* writer) override {
    return guarded([&] {
      const remote::Params params = PacketCodec::decodeParams(req->params());
      const remote::DataPacket packet =
          m_core->open(tokenOf(ctx), fromStd(req->provider()), fromStd(req->command_text()), params);
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        chunk.mutable_data()->swap(data);
        return writer->Write(chunk);
      });
      PacketCodec::writePacket(packet, out);
    });
  }

  grpc::Status ApplyUpdates(
      grpc::ServerContext* ctx,
      grpc::ServerReaderWriter<velmor::wire::Chunk, velmor::wire::ApplyChunk>* stream) override {
    return guarded([&] {
      velmor::wire::ApplyChunk in;
      DeltaReader delta;
      QString provider, commandText;
      int maxErrors = -1;
      bool first = true;
      // Changes come only within a session: without one nothing is read.
      if (tokenOf(ctx).isEmpty()) throw remote::RemoteError(QStringLiteral("Sesión inválida o vencida"));
      while (stream->Read(&in)) {
        if (first) {
          provider = fromStd(in.provider());
          commandText = fromStd(in.command_text());
          maxErrors = in.max_errors();
          first = false;
        }
        delta.feed(in.data());
      }
      const remote::ApplyResult result =
          m_core->applyUpdates(tokenOf(ctx), provider, commandText, delta.take(), maxErrors);
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        chunk.mutable_data()->swap(data);
        return stream->Write(chunk);
      });
      PacketCodec::writeApplyResult(result, out);
    });
  }

  grpc::Status Call(grpc::ServerContext* ctx,
                    grpc::ServerReaderWriter<velmor::wire::Chunk, velmor::wire::CallChunk>* stream) override {
    return guarded([&] {
      velmor::wire::CallChunk in;
      CallReader request;
      QString method;
      bool first = true;
      // Before a login a call is small (a login, a ping): a peer without a
      // session cannot make the server hold more.
      const bool anonymous = tokenOf(ctx).isEmpty();
      size_t received = 0;
      while (stream->Read(&in)) {
        if (first) {
          method = fromStd(in.method());
          first = false;
        }
        received += in.data().size();
        if (anonymous && received > kMaxAnonymousCall)
          throw remote::RemoteError(QStringLiteral("La llamada es demasiado grande para una conexión sin sesión."));
        request.feed(in.data());
      }
      QVariantList args = request.take();
      const QString before = tokenOf(ctx);
      QString token = before;
      CallReply reply;
      reply.result = m_core->call(token, method, args);
      reply.args = std::move(args);
      if (token != before) {
        reply.sessionSet = true;
        reply.session = token;
      }
      velmor::wire::Chunk chunk;
      ChunkWriter out([&](std::string& data) {
        chunk.mutable_data()->swap(data);
        return stream->Write(chunk);
      });
      PacketCodec::writeCallReply(reply, out);
    });
  }

 private:
  std::shared_ptr<IServerCore> m_core;
};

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
  m_service = std::make_unique<Service>(m_core);
  grpc::ServerBuilder builder;
  // A port is served by one server: a second one on it must fail to start.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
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
