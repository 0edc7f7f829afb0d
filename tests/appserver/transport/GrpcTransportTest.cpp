// The gRPC transport against a small recording core: session token in
// metadata, by-reference arguments, chunked packets and deltas, server
// messages carried intact, unreachable servers and TLS.
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/GrpcServer.h"
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace appserver;

namespace {

// The ñ and the « » are there on purpose: the tests compare this text whole, so a transport that
// mangles characters outside ASCII fails them.
const QString kDenied = QStringLiteral("El usuario no tiene derecho a modificar: ñ «Salario Digno»");

// Stands in for the real core and builds each answer out of the request, so a test can tell from
// the reply what reached the server. The three operations note the token they were given before
// anything else, even when they go on to throw. Provider "Fail" and any method name without a
// branch in call() raise kDenied.
class RecordingCore : public IServerCore {
 public:
  remote::DataPacket open(const QString& token, const QString& provider, const QString& commandText,
                          const remote::Params& params) override {
    remember(token);
    if (provider == "Fail") throw remote::RemoteError(kDenied);
    remote::DataPacket p;
    p.tableName = commandText;
    p.fields = {{"NUM", remote::FieldType::Integer}, {"TXT", remote::FieldType::String, 80}};
    // The first parameter sets how many rows come back; without parameters the packet has its two
    // fields and no rows.
    const int n = params.isEmpty() ? 0 : params[0].value.toInt();
    p.rows.reserve(n);
    for (int i = 0; i < n; ++i)
      p.rows.append({i, QString("fila %1 con un texto bastante largo para llenar").arg(i)});
    return p;
  }
  remote::ApplyResult applyUpdates(const QString& token, const QString& provider, const QString& commandText,
                                   const remote::Delta& delta, int maxErrors) override {
    remember(token);
    if (provider == "Fail") throw remote::RemoteError(kDenied);
    remote::ApplyResult r;
    // Echoes the request: maxErrors returns as the error count and each delta row yields one error
    // with its own values. A delta of 2 rows with maxErrors 7 gives errorCount 7 and 2 errors.
    r.errorCount = maxErrors;
    for (int i = 0; i < delta.rows.size(); ++i)
      r.errors.append({i, provider + "|" + commandText, delta.rows[i].current});
    return r;
  }
  QVariant call(QString& token, const QString& method, QVariantList& args) override {
    remember(token);
    if (method == "Login") {
      // The token is a reference, so assigning it is what opens the session for the caller.
      // args[1] must already exist: callers pass a list of at least two arguments.
      token = "tok-" + args.value(0).toString();
      args[1] = QVariantList{"reply", 16};
      return 0;
    }
    if (method == "Whoami") return token;
    if (method == "Rows") {  // a reply far above the message limit
      QVariantList rows;
      // The inner list is wrapped in a QVariant because appending a bare QVariantList would add
      // its elements one by one instead of one nested row.
      for (int i = 0; i < args.value(0).toInt(); ++i) rows.append(QVariant(QVariantList{i, QString(60, QChar('x'))}));
      args[1] = rows;
      return 0;
    }
    // Failures inside the server, not refusals: their text is for its log.
    if (method == "Crash") throw std::runtime_error("QPSQL: no se pudo conectar a 10.0.0.5 como velmor_admin");
    // Not a std::exception, so a handler for that type alone would let it through.
    if (method == "CrashAnyhow") throw 42;
    if (method == "Echo") {
      // Reversed in place, so the caller sees a change only if the arguments travel back as well
      // as the result.
      std::reverse(args.begin(), args.end());
      return int(args.size());
    }
    throw remote::RemoteError(kDenied);
  }
  // The prefix alone makes a session, so a test can call setToken("tok-ana") without logging in
  // first.
  bool hasSession(const QString& token) override { return token.startsWith(QLatin1String("tok-")); }
  QString lastToken() {
    std::lock_guard l(m);
    return last;
  }

 private:
  // Calls arrive on the server's threads while the test reads lastToken() from its own, hence the
  // lock on both sides.
  void remember(const QString& t) {
    std::lock_guard l(m);
    last = t;
  }
  std::mutex m;
  QString last;
};

class GrpcTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    core = std::make_shared<RecordingCore>();
    // Port 0 lets the system pick a free port, so the address is asked for only after start().
    server = std::make_unique<GrpcServer>(core, "127.0.0.1:0");
    server->start();
    client = std::make_unique<GrpcAppServer>(server->address());
  }
  std::shared_ptr<RecordingCore> core;
  std::unique_ptr<GrpcServer> server;
  std::unique_ptr<GrpcAppServer> client;
};

} // namespace

TEST_F(GrpcTransport, LoginSetsTheSessionThatLaterCallsCarry) {
  EXPECT_EQ(client->peerName(), server->address());
  QVariantList none;
  EXPECT_EQ(client->call("Whoami", none).toString(), "");
  QVariantList login{"ana", QVariant(), QVariant()};
  EXPECT_EQ(client->call("Login", login).toInt(), 0);
  EXPECT_EQ(client->token(), "tok-ana");
  EXPECT_EQ(login[1].toList(), (QVariantList{"reply", 16}));
  EXPECT_EQ(client->call("Whoami", none).toString(), "tok-ana");
  client->open("P", "", {});
  EXPECT_EQ(core->lastToken(), "tok-ana");
  client->applyUpdates("P", "", {}, -1);
  EXPECT_EQ(core->lastToken(), "tok-ana");

  // Another connection handed the session works in it too.
  GrpcAppServer other(server->address());
  other.setToken(client->token());
  EXPECT_EQ(other.call("Whoami", none).toString(), "tok-ana");
}

TEST_F(GrpcTransport, WithoutASessionCallsStaySmallAndChangesAreNotRead) {
  QVariantList big{QString(1200 * 1024, QLatin1Char('x'))};  // about 1.2 MB on the wire
  EXPECT_THROW(client->call("Whoami", big), remote::RemoteError);
  // Even an empty delta is refused here: what counts is the missing session, not the size.
  EXPECT_THROW(client->applyUpdates("P", "", {}, -1), remote::RemoteError);
  QVariantList login{"ana", QVariant(), QVariant()};
  ASSERT_EQ(client->call("Login", login).toInt(), 0);
  // The very argument refused above now passes, so the login is what raised the limit.
  EXPECT_NO_THROW(client->call("Whoami", big));
}

TEST_F(GrpcTransport, ArgumentsComeBackAsTheMethodLeftThem) {
  // One of each awkward kind: an invalid QVariant, the remote null, a nested list and a date with
  // time. Echo swaps places 0 with 3 and 1 with 2, so the null is looked for at 2 and the invalid
  // value at 3, and the two must stay distinct.
  QVariantList args{QVariant(), remote::nullValue(), QVariantList{1, "dos", QVariantList{3.5}},
                    QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))};
  const QVariantList sent = args;
  EXPECT_EQ(client->call("Echo", args).toInt(), 4);
  ASSERT_EQ(args.size(), 4);
  EXPECT_EQ(args[0], sent[3]);
  EXPECT_EQ(args[1].toList(), sent[2].toList());
  EXPECT_TRUE(remote::isNullValue(args[2]));
  EXPECT_FALSE(args[3].isValid());

  // The row count, the slot the reply is written to, and then ballast of 20000 strings of 100
  // characters that Rows ignores.
  QVariantList big{100000, QVariant()};
  big.append(QVariant(QVariantList(20000, QString(100, QChar('y')))));  // a request above the limit too
  client->setToken("tok-ana");  // a request that size comes only within a session
  EXPECT_EQ(client->call("Rows", big).toInt(), 0);
  ASSERT_EQ(big[1].toList().size(), 100000);
  EXPECT_EQ(big[1].toList()[99999].toList()[0].toInt(), 99999);
}

TEST_F(GrpcTransport, PacketsAndDeltasAboveTheMessageLimitCrossInChunks) {
  const int rows = 120000;  // about 7 MiB encoded
  client->setToken("tok-ana");  // opens and changes are served only within a session
  const remote::DataPacket p = client->open("P", "NM_DALVO", {{"N", remote::FieldType::Integer, rows}});
  EXPECT_EQ(p.tableName, "NM_DALVO");
  ASSERT_EQ(p.rows.size(), rows);
  // The last row is checked because a lost or misplaced chunk would shift or cut the end of the
  // packet.
  EXPECT_EQ(p.rows[rows - 1][0].toInt(), rows - 1);
  EXPECT_EQ(p.rows[rows - 1][1].toString(), QString("fila %1 con un texto bastante largo para llenar").arg(rows - 1));

  remote::Delta d;
  d.fields = p.fields;
  for (int i = 0; i < rows; ++i) d.rows.append({remote::ChangeKind::Insert, {}, p.rows[i], {}});
  const remote::ApplyResult r = client->applyUpdates("Prov", "SELECT 1", d, 7);
  EXPECT_EQ(r.errorCount, 7);
  ASSERT_EQ(r.errors.size(), rows);
  EXPECT_EQ(r.errors[0].message, "Prov|SELECT 1");
  // The values sent as the last inserted row return as that error's server values, so the delta
  // crossed whole in both directions.
  EXPECT_EQ(r.errors[rows - 1].serverValues, p.rows[rows - 1]);
}

TEST_F(GrpcTransport, ServerErrorsArriveWithTheServersMessage) {
  QVariantList args;
  // Compares for equality, so a prefix or a status code added to the message on its way would fail
  // too.
  const auto expectDenied = [](auto fn) {
    try {
      fn();
      ADD_FAILURE() << "no error";
    } catch (const remote::RemoteError& e) {
      EXPECT_EQ(e.message(), kDenied);
    }
  };
  client->setToken("tok-ana");
  expectDenied([&] { client->open("Fail", "", {}); });
  expectDenied([&] { client->applyUpdates("Fail", "", {}, -1); });
  expectDenied([&] { client->call("Nope", args); });
  // The connection is still usable afterwards.
  EXPECT_EQ(client->call("Echo", args).toInt(), 0);
}

TEST_F(GrpcTransport, InternalFailuresArriveAsTheGenericMessageOnly) {
  client->setToken("tok-ana");
  // One throws a std::exception with connection details in its text, the other a plain int; the
  // client must be unable to tell them apart.
  for (const char* method : {"Crash", "CrashAnyhow"}) {
    QVariantList args;
    try {
      client->call(method, args);
      ADD_FAILURE() << method;
    } catch (const remote::RemoteError& e) {
      EXPECT_EQ(e.message(), "Error interno del servidor.") << method;
    }
  }
  QVariantList args;
  EXPECT_EQ(client->call("Echo", args).toInt(), 0);
}

TEST(GrpcTransportFailures, UnreachableServerRaisesTheTransportMessage) {
  // Nothing is expected to listen on port 1. Building the client succeeds all the same; the
  // failure shows at the first call.
  GrpcAppServer client("127.0.0.1:1");
  EXPECT_EQ(client.peerName(), "127.0.0.1:1");
  QVariantList args;
  try {
    client.call("Whoami", args);
    FAIL() << "no error";
  } catch (const remote::RemoteError& e) {
    EXPECT_TRUE(e.message().contains("failed to connect", Qt::CaseInsensitive)) << e.message().toStdString();
  }
  EXPECT_THROW(client.open("P", "", {}), remote::RemoteError);
  EXPECT_THROW(client.applyUpdates("P", "", {}, -1), remote::RemoteError);
}

TEST(GrpcTransportFailures, ListeningOnABusyPortIsReported) {
  auto core = std::make_shared<RecordingCore>();
  GrpcServer first(core, "127.0.0.1:0");
  first.start();
  // Takes the port the first server really got. On Linux gRPC lets servers share a port by
  // default, so this test also guards against that sharing coming back.
  GrpcServer second(core, first.address());
  EXPECT_THROW(second.start(), remote::RemoteError);
}

TEST(GrpcTransportTls, ClientWithTheAuthorityConnectsPlainClientDoesNot) {
  QTemporaryDir dir;
  const QString key = dir.filePath("server.key"), cert = dir.filePath("server.crt");
  QProcess openssl;
  // The certificate is self-signed, so the same file serves the server as its certificate and the
  // client as its authority. The alternative names matter because the client checks the host it
  // dials against them. The openssl program must be on the path.
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "1", "-subj", "/CN=localhost", "-addext",
                            "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

  auto core = std::make_shared<RecordingCore>();
  GrpcServer server(core, "127.0.0.1:0", cert, key);
  server.start();
  const QString target = QString("localhost:%1").arg(server.port());
  GrpcAppServer secure(target, cert);
  QVariantList args{"ana", QVariant(), QVariant()};
  EXPECT_EQ(secure.call("Login", args).toInt(), 0);
  EXPECT_EQ(secure.token(), "tok-ana");

  GrpcAppServer plain(target);
  QVariantList none;
  EXPECT_THROW(plain.call("Whoami", none), remote::RemoteError);

  // A certificate without its key must raise an error, not start a server without TLS.
  EXPECT_THROW(GrpcServer(core, "127.0.0.1:0", cert, {}).start(), remote::RemoteError);
}

TEST(GrpcTransportFailures, ConnectionRecoversWhenTheServerComesBack) {
  auto core = std::make_shared<RecordingCore>();
  auto server = std::make_unique<GrpcServer>(core, "127.0.0.1:0");
  server->start();
  // Kept before the server goes, since its port was picked at start and the next server must
  // listen on the same one.
  const QString address = server->address();
  GrpcAppServer client(address);
  QVariantList args;
  EXPECT_EQ(client.call("Echo", args).toInt(), 0);
  server.reset();
  // This call fails while nothing listens; the same client object must then reach the new server
  // without being rebuilt.
  EXPECT_THROW(client.call("Echo", args), remote::RemoteError);
  server = std::make_unique<GrpcServer>(core, address);
  server->start();
  EXPECT_EQ(client.call("Echo", args).toInt(), 0);
}
