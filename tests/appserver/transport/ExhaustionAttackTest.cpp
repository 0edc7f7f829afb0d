// What a hostile client may try to exhaust the server, over gRPC against
// the real core on SQLite (and PostgreSQL when VELMOR_TEST_PG is set): a
// forged token does not lift the size limit of a call without a session, a
// statement stops once its client gives up, a session's calls at once are
// capped, an idle request and an idle connection end, and guessing
// passwords is slowed by user and by address.
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/GrpcServer.h"
#include "appserver/transport/PacketCodec.h"
#include "appserver/transport/WireSession.h"
#include "common/ServerFixture.h"
#include "velmor.grpc.pb.h"
#include <atomic>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <thread>

using namespace appserver;
using namespace std::chrono_literals;

namespace {

// The real core, noting when an open ends and how.
class WatchedCore : public IServerCore {
 public:
  explicit WatchedCore(std::shared_ptr<ServerCore> core) : m_core(std::move(core)) {}
  remote::DataPacket open(const QString& token, const QString& provider, const QString& commandText,
                          const remote::Params& params) override {
    try {
      auto p = m_core->open(token, provider, commandText, params);
      openEnded = 1;
      return p;
    } catch (...) {
      openEnded = 2;
      throw;
    }
  }
  void openTo(const QString& token, const QString& provider, const QString& commandText,
              const remote::Params& params, PacketSink& out) override {
    try {
      m_core->openTo(token, provider, commandText, params, out);
      openEnded = 1;
    } catch (...) {
      openEnded = 2;
      throw;
    }
  }
  remote::ApplyResult applyUpdates(const QString& token, const QString& provider, const QString& commandText,
                                   const remote::Delta& delta, int maxErrors) override {
    return m_core->applyUpdates(token, provider, commandText, delta, maxErrors);
  }
  QVariant call(QString& token, const QString& method, QVariantList& args) override {
    return m_core->call(token, method, args);
  }
  QVariant callFrom(const QString& peer, QString& token, const QString& method, QVariantList& args) override {
    return m_core->callFrom(peer, token, method, args);
  }
  bool hasSession(const QString& token) override { return m_core->hasSession(token); }
  std::function<void()> statementCanceller() override { return m_core->statementCanceller(); }

  std::atomic<int> openEnded{0};  // 1 with rows, 2 with an error

 private:
  std::shared_ptr<ServerCore> m_core;
};

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within = 10s) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return done();
}

class ExhaustionAttack : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres" && !test::ServerFixture::postgresAvailable())
      GTEST_SKIP() << "VELMOR_TEST_PG not set";
    srv = std::make_unique<test::ServerFixture>(GetParam() == "sqlite" ? test::ServerFixture::sqlite(300)
                                                                      : test::ServerFixture::postgres(300));
    core = std::make_shared<WatchedCore>(srv->core());
  }
  void serve(GrpcServer::Limits limits = GrpcServer::Limits{}) {
    server = std::make_unique<GrpcServer>(core, QStringLiteral("127.0.0.1:0"));
    server->setLimits(limits);
    server->start();
    channel = grpc::CreateChannel(server->address().toStdString(), grpc::InsecureChannelCredentials());
    stub = velmor::wire::AppServer::NewStub(channel);
  }
  QString login(const QString& user, const QString& password, QString* error = nullptr) {
    GrpcAppServer c(server->address());
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("C"), 1, QStringLiteral("VNmDalvo"),
                                   QStringLiteral("10.9.9.9"), QStringLiteral("LOCAL")},
                      QVariantList{}, QString()};
    c.call(QStringLiteral("ProgramLogin"), args);
    if (error) *error = args[2].toString();
    return c.token();
  }
  int salaryRows() {
    auto c = srv->connect();
    test::ServerFixture::login(*c, QStringLiteral("ADMIN"));
    return c->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COUNT(*) AS N FROM NM_DALVO"), {})
        .rows.at(0).at(0).toInt();
  }
  std::unique_ptr<grpc::ClientContext> contextFor(const QString& token) {
    auto ctx = std::make_unique<grpc::ClientContext>();
    if (!token.isEmpty()) ctx->AddMetadata(kSessionMetadataKey, token.toStdString());
    return ctx;
  }

  std::unique_ptr<test::ServerFixture> srv;
  std::shared_ptr<WatchedCore> core;
  std::unique_ptr<GrpcServer> server;
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<velmor::wire::AppServer::Stub> stub;
};

TEST_P(ExhaustionAttack, AForgedTokenKeepsTheLimitOfACallWithoutSession) {
  serve();
  const int before = salaryRows();
  GrpcAppServer c(server->address());
  c.setToken(QStringLiteral("forjado-pero-no-vacio"));
  QVariantList big{QVariantList{QStringLiteral("Ping"), QString(1200 * 1024, QLatin1Char('x'))}, QVariant()};
  try {
    c.call(QStringLiteral("Generic"), big);
    ADD_FAILURE() << "a large call without a live session was read";
  } catch (const remote::RemoteError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("demasiado grande"))) << e.message().toStdString();
  }
  // Changes with a forged token are refused before any of them is read.
  remote::Delta d;
  d.fields = {{QStringLiteral("COD_EMPR"), remote::FieldType::SmallInt}};
  for (int i = 0; i < 1000; ++i) d.rows.append({remote::ChangeKind::Delete, {3}, {3}, {}});
  try {
    c.applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
    ADD_FAILURE() << "changes were taken with a forged token";
  } catch (const remote::RemoteError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Sesión inválida o vencida"));
  }
  EXPECT_EQ(salaryRows(), before);
}

TEST_P(ExhaustionAttack, AStatementStopsWhenItsClientsDeadlinePasses) {
  serve();
  const QString token = login(QStringLiteral("CONSULTA"), demoPassword());
  ASSERT_FALSE(token.isEmpty());
  auto ctx = contextFor(token);
  ctx->set_deadline(std::chrono::system_clock::now() + 1500ms);
  velmor::wire::OpenRequest req;
  req.set_provider("DtsPTemporal");
  // Some 8 * 10^9 combinations: minutes of work for either engine.
  req.set_command_text("SELECT COUNT(*) AS N FROM NM_DALVO A, NM_DALVO B, NM_DALVO C, NM_DALVO D");
  req.set_params(PacketCodec::encodeParams({}));
  auto reader = stub->Open(ctx.get(), req);
  velmor::wire::Chunk chunk;
  while (reader->Read(&chunk)) {}
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  // The server's statement is interrupted, not left to run on.
  EXPECT_TRUE(eventually([&] { return core->openEnded.load() == 2; }));
}

TEST_P(ExhaustionAttack, AnOpenStreamsItsRowsAndStopsReadingWhenTheClientCancels) {
  serve();
  const QString token = login(QStringLiteral("CONSULTA"), demoPassword());
  ASSERT_FALSE(token.isEmpty());
  auto ctx = contextFor(token);
  velmor::wire::OpenRequest req;
  req.set_provider("DtsPTemporal");
  // 27 million rows: the first chunk comes long before the last row is read.
  req.set_command_text("SELECT A.COD_EMPR, A.ACT_HORA, A.ACT_USUA FROM NM_DALVO A, NM_DALVO B, NM_DALVO C");
  req.set_params(PacketCodec::encodeParams({}));
  auto reader = stub->Open(ctx.get(), req);
  velmor::wire::Chunk chunk;
  if (!reader->Read(&chunk)) FAIL() << reader->Finish().error_message();
  EXPECT_EQ(core->openEnded.load(), 0);
  PacketReader packet;
  packet.feed(chunk.data());
  ctx->TryCancel();
  while (reader->Read(&chunk)) {}
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
  // The server stops reading the cursor, rather than reading it to its end.
  EXPECT_TRUE(eventually([&] { return core->openEnded.load() == 2; }));
}

TEST_P(ExhaustionAttack, AReaderThatStopsTakingChunksWithoutADeadlineLosesItsCall) {
  GrpcServer::Limits limits;
  limits.writeStallTime = 500ms;
  serve(limits);
  const QString token = login(QStringLiteral("CONSULTA"), demoPassword());
  ASSERT_FALSE(token.isEmpty());
  auto ctx = contextFor(token);  // no deadline
  velmor::wire::OpenRequest req;
  req.set_provider("DtsPTemporal");
  req.set_command_text("SELECT A.COD_EMPR, A.ACT_HORA, A.ACT_USUA FROM NM_DALVO A, NM_DALVO B, NM_DALVO C");
  req.set_params(PacketCodec::encodeParams({}));
  auto reader = stub->Open(ctx.get(), req);
  velmor::wire::Chunk chunk;
  if (!reader->Read(&chunk)) FAIL() << reader->Finish().error_message();
  // The client reads nothing more: the server ends the call by itself
  // instead of keeping a thread waiting for the client to read.
  EXPECT_TRUE(eventually([&] { return core->openEnded.load() == 2; }));
  while (reader->Read(&chunk)) {}
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
}

TEST_P(ExhaustionAttack, ASessionsCallsAtOnceAreCappedAndIdleRequestsEnd) {
  GrpcServer::Limits limits;
  limits.streamsPerSession = 3;
  limits.anonymousReadTime = 300ms;
  limits.sessionReadTime = 600ms;
  serve(limits);
  const QString token = login(QStringLiteral("CONSULTA"), demoPassword());
  ASSERT_FALSE(token.isEmpty());
  // Streams opened and left silent: the session's fourth is refused at once.
  std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
  std::vector<std::unique_ptr<grpc::ClientReaderWriter<velmor::wire::CallChunk, velmor::wire::Chunk>>> idle;
  for (int i = 0; i < 4; ++i) {
    contexts.push_back(contextFor(token));
    idle.push_back(stub->Call(contexts.back().get()));
  }
  velmor::wire::Chunk chunk;
  int refused = 0, ended = 0;
  for (auto& s : idle) {
    while (s->Read(&chunk)) {}
    const grpc::Status st = s->Finish();
    if (st.error_code() == grpc::StatusCode::ABORTED &&
        QString::fromStdString(st.error_message()).contains(QStringLiteral("demasiadas llamadas")))
      ++refused;
    else if (st.error_code() == grpc::StatusCode::CANCELLED)
      ++ended;  // its request never came: the server ended it
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ended, 3);
  // Without a session an idle stream ends sooner; the session may call again.
  auto anonymous = contextFor(QString());
  auto s = stub->Call(anonymous.get());
  while (s->Read(&chunk)) {}
  EXPECT_EQ(s->Finish().error_code(), grpc::StatusCode::CANCELLED);
  GrpcAppServer c(server->address());
  c.setToken(token);
  QVariantList args{QVariantList{QStringLiteral("Ping")}, QVariant()};
  EXPECT_EQ(c.call(QStringLiteral("Generic"), args).toInt(), 0);
}

TEST_P(ExhaustionAttack, AnIdleConnectionIsClosed) {
  GrpcServer::Limits limits;
  limits.idleConnectionMs = 300;
  serve(limits);
  ASSERT_EQ(channel->GetState(true), GRPC_CHANNEL_IDLE);  // our own channel: connect it once
  ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + 5s));
  EXPECT_TRUE(eventually([&] { return channel->GetState(false) == GRPC_CHANNEL_IDLE; }));
}

TEST_P(ExhaustionAttack, GuessingPasswordsIsSlowedByUserAndByAddress) {
  serve();
  QString error;
  // Five wrong passwords, then the right one waits: for a known user and an
  // unknown one alike.
  for (const char* user : {"DIGITA", "NADIE"}) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(login(QString::fromLatin1(user), QStringLiteral("mala"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Usuario o clave inválidos."));
    EXPECT_TRUE(login(QString::fromLatin1(user), demoPassword(), &error).isEmpty()) << user;
    EXPECT_TRUE(error.startsWith(QStringLiteral("Demasiados intentos fallidos"))) << error.toStdString();
  }
  // Another user is not held up by them.
  EXPECT_FALSE(login(QStringLiteral("CONSULTA"), demoPassword()).isEmpty());
  // Many names from one address: after twenty failures the address waits, whoever it names.
  for (int i = 0; i < 10; ++i) login(QStringLiteral("OTRO%1").arg(i), QStringLiteral("mala"));
  EXPECT_TRUE(login(QStringLiteral("ADMIN"), demoPassword(), &error).isEmpty());
  EXPECT_TRUE(error.startsWith(QStringLiteral("Demasiados intentos fallidos"))) << error.toStdString();
  // In process (no address) the user alone counts.
  auto local = srv->connect();
  EXPECT_NE(test::ServerFixture::login(*local, QStringLiteral("ADMIN")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExhaustionAttack, ::testing::Values("sqlite", "postgres"));

} // namespace
