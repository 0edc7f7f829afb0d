// One suite over every way a client reaches the server: in-process and
// gRPC on loopback, each on SQLite and (when VELMOR_TEST_PG is set) on
// PostgreSQL, against the real server core and a seeded database.
#include "appserver/LocalAppServer.h"
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/GrpcServer.h"
#include "common/ServerFixture.h"
#include "common/ServerProcess.h"
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using appserver::GrpcAppServer;
using appserver::GrpcServer;
using remote::AppServerPtr;

namespace {

// Runs the same tests over each pairing of transport and engine. The seeded databases are built on
// first use and shared by the whole run, while a gRPC setup starts a fresh server over the shared
// core for each test. Tests reach either transport through AppServerPtr, log in first and then
// open packets, apply deltas or call methods. Because the data is shared, tests that change rows
// pick a contract with contractFor and keep the total row count unchanged. A last group runs the
// real server program as a process.
enum class Transport { InProcess, Grpc };
enum class Engine { SQLite, PostgreSQL };
struct Setup {
  Transport transport;
  Engine engine;
};

// Gives names such as GrpcSQLite. GoogleTest requires them to be unique and made of letters and
// digits.
std::string setupName(const ::testing::TestParamInfo<Setup>& info) {
  return std::string(info.param.transport == Transport::Grpc ? "Grpc" : "InProcess") +
         (info.param.engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite");
}

// Rows seeded for the suite: enough that NM_DALVO joined with itself gives
// more than 200 000 rows for the large-packet case.
constexpr int kSeedRows = 450;

// One seeded database per engine for the whole run; tests that change
// rows use rows of their own. The cores close before the application object
// goes away.
std::map<Engine, std::unique_ptr<test::ServerFixture>> fixtures;

class CloseFixtures : public ::testing::Environment {
 public:
  void TearDown() override { fixtures.clear(); }
};
// The variable exists so that the call runs during static initialisation, before the tests start.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may.
const auto* const closeFixtures = ::testing::AddGlobalTestEnvironment(new CloseFixtures);

test::ServerFixture& fixtureFor(Engine e) {
  // operator[] creates an empty slot for a new engine. If building the fixture throws, the slot
  // stays empty and the next test tries again.
  auto& f = fixtures[e];
  if (!f)
    f = std::make_unique<test::ServerFixture>(e == Engine::SQLite ? test::ServerFixture::sqlite(kSeedRows)
                                                                  : test::ServerFixture::postgres(kSeedRows));
  return *f;
}

// Returns the server's status, 0 for accepted and 1 for refused. The argument list is passed by
// reference and the message is read back from its third place, so args must be a named variable. A
// transport failure is thrown, not returned.
int login(remote::IAppServer& conn, const QString& user, QString* error = nullptr,
          const QString& password = appserver::demoPassword()) {
  QVariantList args{QVariantList{QString(), user, password, QStringLiteral("C"), 1, QStringLiteral("VNmDalvo"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                    QVariantList{}, QString()};
  const int status = conn.call(QStringLiteral("ProgramLogin"), args).toInt();
  if (error) *error = args[2].toString();
  return status;
}

int col(const remote::DataPacket& p, const char* name) {
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
  // ADD_FAILURE does not stop the test; the 0 returned is only a valid index to carry on with, in
  // a test that has already failed.
  ADD_FAILURE() << "no field " << name;
  return 0;
}

// Gives an empty string when nothing was thrown, so comparing with the expected text also catches
// a call that wrongly succeeded. Exceptions other than RemoteError pass through and fail the test.
QString messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const remote::RemoteError& e) {
    return e.message();
  }
  return {};
}

// The rows of one contract (three in the seeded data).
const QString kSalaryOf = QStringLiteral("SELECT * FROM NM_DALVO WHERE CAS_CONT = :CAS ORDER BY FEC_LIQU");

class Integration : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    // Skipping comes before fixtureFor, so no PostgreSQL fixture is built when there is no
    // database for it. A skip in SetUp also keeps the test body from running.
    if (GetParam().engine == Engine::PostgreSQL && !test::ServerFixture::postgresAvailable())
      GTEST_SKIP() << "VELMOR_TEST_PG not set";
    fixture = &fixtureFor(GetParam().engine);
    if (GetParam().transport == Transport::Grpc) {
      // Port 0 lets the system choose a free port, so the real address is known only after start,
      // and connect asks the server for it.
      server = std::make_unique<GrpcServer>(fixture->core(), QStringLiteral("127.0.0.1:0"));
      server->start();
    }
  }

  // The core argument counts only in process. Over gRPC the client always goes to this fixture's
  // server, which is why the two-server test builds its second client itself.
  AppServerPtr connect(const std::shared_ptr<appserver::IServerCore>& core = {}) {
    if (GetParam().transport == Transport::InProcess)
      return std::make_shared<LocalAppServer>(core ? core : fixture->core());
    return std::make_shared<GrpcAppServer>(server->address());
  }
  AppServerPtr loggedIn(const QString& user = QStringLiteral("ADMIN")) {
    AppServerPtr c = connect();
    QString error;
    // The client is returned even if the login failed; the failure is recorded here and later
    // calls will then be refused.
    EXPECT_EQ(login(*c, user, &error), 0) << error.toStdString();
    return c;
  }
  static QString tokenOf(remote::IAppServer& c) {
    // The token is reached through the concrete classes, so a new transport needs a branch here
    // and in setTokenOf. The reference cast below throws std::bad_cast for an unknown type.
    if (auto* g = dynamic_cast<GrpcAppServer*>(&c)) return g->token();
    return dynamic_cast<LocalAppServer&>(c).token();
  }
  static void setTokenOf(remote::IAppServer& c, const QString& t) {
    if (auto* g = dynamic_cast<GrpcAppServer*>(&c)) g->setToken(t);
    else dynamic_cast<LocalAppServer&>(c).setToken(t);
  }
  remote::DataPacket salaryRows(remote::IAppServer& c, int cas) {
    // The query orders by FEC_LIQU, so rows[0] and rows[1] mean the same rows to every client that
    // reads the same state.
    return c.open(QStringLiteral("DtsPNmDalvo"), kSalaryOf, {{QStringLiteral("CAS"), remote::FieldType::Integer, cas}});
  }
  // The database is shared by the transports: each one changes rows of its
  // own contract.
  int contractFor(int base) const { return base * 2 + (GetParam().transport == Transport::Grpc ? 1 : 0); }

  // Borrowed from fixtures and valid until the global TearDown; the server below belongs to the
  // single test.
  test::ServerFixture* fixture = nullptr;
  std::unique_ptr<GrpcServer> server;
};

} // namespace

TEST_P(Integration, LoginOpensASessionThatProvidersRequire) {
  AppServerPtr anonymous = connect();
  EXPECT_EQ(messageOf([&] { anonymous->open("DtsPNmDalvo", "SELECT * FROM NM_DALVO", {}); }),
            QStringLiteral("Sesión inválida o vencida"));
  QString error;
  // A refused login is an ordinary answer with status and text, whereas the open above, without a
  // session, raises an error.
  EXPECT_EQ(login(*anonymous, "ADMIN", &error, "no-es-la-clave"), 1);
  EXPECT_EQ(error, QStringLiteral("Usuario o clave inválidos."));

  AppServerPtr c = loggedIn();
  EXPECT_FALSE(tokenOf(*c).isEmpty());
  const remote::DataPacket p = c->open("DtsPNmDalvo", "SELECT * FROM NM_DALVO", {});
  EXPECT_EQ(p.tableName.toUpper(), "NM_DALVO");
  // Holds in any test order only because the tests sharing this database leave the number of rows
  // as it was. A new test that inserts rows must remove as many.
  EXPECT_EQ(p.rows.size(), kSeedRows);
  EXPECT_TRUE(p.fields[col(p, "NRO_CONT")].inKey);
  EXPECT_EQ(p.fields[col(p, "FEC_LIQU")].type, remote::FieldType::DateTime);
  EXPECT_TRUE(p.rows[0][col(p, "FEC_LIQU")].toDateTime().isValid());
  EXPECT_FALSE(p.rows[0][col(p, "NRO_CONT")].toString().isEmpty());

  const remote::DataPacket company = c->open("DtsGnEmpre", "", {{"PSM_COD_EMPR", remote::FieldType::SmallInt, 2}});
  // The size is asserted before rows[0] is used. The image field checks that binary data survives
  // the transport too.
  ASSERT_EQ(company.rows.size(), 1);
  EXPECT_EQ(company.rows[0][col(company, "NOM_EMPR")].toString(), QStringLiteral("Industrias Andinas Ltda"));
  EXPECT_FALSE(company.rows[0][col(company, "BMP_REPO")].toByteArray().isEmpty());
}

TEST_P(Integration, InsertModifyAndDeleteAreApplied) {
  AppServerPtr c = loggedIn();
  // contractFor(7) is 14 in process and 15 over gRPC, so the two transports never change each
  // other's rows.
  const int cas = contractFor(7);
  const remote::DataPacket before = salaryRows(*c, cas);
  ASSERT_GE(before.rows.size(), 2);
  const int days = col(before, "DIA_TRAB"), date = col(before, "FEC_LIQU");

  remote::Delta d;
  d.fields = before.fields;
  // The parts are the kind, the row as it was read, the row as it should become, and one changed
  // flag per field. An insert has no old row and a delete has no new one.
  remote::DeltaRow modify{remote::ChangeKind::Modify, before.rows[0], before.rows[0], {}};
  modify.changed = QVector<bool>(before.fields.size(), false);
  modify.current[days] = 123;
  modify.changed[days] = true;
  remote::DeltaRow insert{remote::ChangeKind::Insert, {}, before.rows[1], {}};
  // The inserted row copies rows[1] except for this date, which is how the check below recognises
  // it.
  insert.current[date] = QDateTime(QDate(2031, 12, 31), QTime(0, 0));
  remote::DeltaRow remove{remote::ChangeKind::Delete, before.rows[1], {}, {}};
  d.rows = {modify, insert, remove};
  const remote::ApplyResult r = c->applyUpdates("DtsPNmDalvo", kSalaryOf, d, 0);
  ASSERT_EQ(r.errorCount, 0) << (r.errors.isEmpty() ? "" : r.errors[0].message.toStdString());

  const remote::DataPacket after = salaryRows(*c, cas);
  // One row was added and one removed, so three rows stay three.
  ASSERT_EQ(after.rows.size(), before.rows.size());
  bool sawModified = false, sawInserted = false, sawDeleted = false;
  for (const auto& row : after.rows) {
    // Rows are recognised by date and not by position, because the insert and the delete shift the
    // order.
    const QDateTime when = row[date].toDateTime();
    if (when == before.rows[0][date].toDateTime()) sawModified = row[days].toInt() == 123;
    if (when.date() == QDate(2031, 12, 31)) sawInserted = true;
    if (when == before.rows[1][date].toDateTime()) sawDeleted = true;
  }
  EXPECT_TRUE(sawModified);
  EXPECT_TRUE(sawInserted);
  EXPECT_FALSE(sawDeleted);
}

TEST_P(Integration, ConcurrentChangeIsReportedWithTheServerValues) {
  AppServerPtr a = loggedIn(), b = loggedIn("DIGITA");
  const int cas = contractFor(11);
  // Both clients read before either writes. Reading pb after the first apply would give b the new
  // value and there would be no conflict.
  const remote::DataPacket pa = salaryRows(*a, cas), pb = salaryRows(*b, cas);
  ASSERT_FALSE(pa.rows.isEmpty());
  const int days = col(pa, "DIA_TRAB");
  // Builds a change of one field in the first row, with that client's own copy as the old row.
  // That copy is what lets the server notice a stale read.
  auto change = [&](const remote::DataPacket& p, int value) {
    remote::Delta d;
    d.fields = p.fields;
    remote::DeltaRow m{remote::ChangeKind::Modify, p.rows[0], p.rows[0], QVector<bool>(p.fields.size(), false)};
    m.current[days] = value;
    m.changed[days] = true;
    d.rows = {m};
    return d;
  };
  ASSERT_EQ(a->applyUpdates("DtsPNmDalvo", kSalaryOf, change(pa, 201), 0).errorCount, 0);
  // The row now holds 201 while b still presents the value from before, so 202 is refused and 201
  // comes back among the server's values.
  const remote::ApplyResult r = b->applyUpdates("DtsPNmDalvo", kSalaryOf, change(pb, 202), 0);
  ASSERT_EQ(r.errorCount, 1);
  ASSERT_EQ(r.errors.size(), 1);
  EXPECT_EQ(r.errors[0].rowIndex, 0);
  EXPECT_EQ(r.errors[0].message, QStringLiteral("El registro fue modificado o borrado por otro usuario"));
  // One value per field is required before indexing by days, which is a position in the packet's
  // field list.
  ASSERT_EQ(r.errors[0].serverValues.size(), pa.fields.size());
  EXPECT_EQ(r.errors[0].serverValues[days].toInt(), 201);
}

TEST_P(Integration, RightsAreEnforcedByTheServer) {
  AppServerPtr viewer = loggedIn("CONSULTA");
  // Both transports can use contract 3, as the other tests change only contracts from 14 upwards
  // and the delete here must be refused.
  const remote::DataPacket p = salaryRows(*viewer, 3);
  ASSERT_FALSE(p.rows.isEmpty());
  remote::Delta d;
  d.fields = p.fields;
  d.rows = {{remote::ChangeKind::Delete, p.rows[0], {}, {}}};
  EXPECT_EQ(messageOf([&] { viewer->applyUpdates("DtsPNmDalvo", kSalaryOf, d, 0); }),
            QStringLiteral("El usuario no tiene permiso para borrar registros"));
  EXPECT_EQ(salaryRows(*viewer, 3).rows.size(), p.rows.size());

  // The same delete as plain SQL must be refused as well. Here the refusal comes as status 1 with
  // a text in the third argument, not as an exception.
  QVariantList args{QVariantList{"DELETE FROM NM_DALVO WHERE CAS_CONT = ?", 3}, QVariant(), QString()};
  EXPECT_EQ(viewer->call("EjecutarSQL", args).toInt(), 1);
  EXPECT_FALSE(args[2].toString().isEmpty());
}

TEST_P(Integration, MethodCallsReturnTheirByReferenceArguments) {
  AppServerPtr c = loggedIn();
  // call takes its arguments by reference, so even an empty list needs a variable.
  QVariantList none;
  const QDateTime now = c->call("BuscarFechaServidor", none).toDateTime();
  // A minute of tolerance allows for a database whose clock differs a little from this machine's.
  EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 60);

  const int cas = contractFor(13);
  const remote::DataPacket rows = salaryRows(*c, cas);
  ASSERT_FALSE(rows.rows.isEmpty());
  const QVariant company = rows.rows[0][col(rows, "COD_EMPR")];
  // The statement comes first, then the values in the order of its question marks: 99, the
  // company, the contract.
  QVariantList update{QVariantList{"UPDATE NM_DALVO SET DIA_TRAB = ? WHERE COD_EMPR = ? AND CAS_CONT = ?", 99, company, cas},
                      QVariant(), QString()};
  EXPECT_EQ(c->call("EjecutarSQL", update).toInt(), 0) << update[2].toString().toStdString();
  // The second argument returns the number of rows changed. It must equal all the rows of the
  // contract, and the check after it rules out that both are zero.
  EXPECT_EQ(update[1].toInt(), salaryRows(*c, cas).rows.size());
  EXPECT_GT(update[1].toInt(), 0);

  QVariantList bad{QVariantList{"UPDATE NM_NOEXI SET X = 1"}, QVariant(), QString()};
  EXPECT_EQ(c->call("EjecutarSQL", bad).toInt(), 1);
  // The text is the same for both engines, so neither engine's own error message may show through.
  EXPECT_EQ(bad[2].toString(), QStringLiteral("La tabla NM_NOEXI no existe."));

  QVariantList generic{QVariantList{"Ping"}, QVariant()};
  EXPECT_EQ(c->call("Generic", generic).toInt(), 0);
  // The reply list carries the error text first and the result after it.
  EXPECT_EQ(generic[1].toList(), (QVariantList{QString(), "OK"}));
  // The unset QVariant and the explicit null also have to pass through the transport without
  // breaking the call.
  QVariantList unknown{QVariantList{"NoExiste", QVariant(), remote::nullValue()}, QVariant()};
  EXPECT_EQ(c->call("Generic", unknown).toInt(), 1);
  EXPECT_EQ(unknown[1].toList().value(0).toString(), QStringLiteral("Función remota desconocida: NoExiste"));

  // An unknown method raises RemoteError, while an unknown function inside Generic above is
  // answered with status 1.
  EXPECT_EQ(messageOf([&] { c->call("NoExiste", none); }), QStringLiteral("Método desconocido del servidor: NoExiste"));
}

TEST_P(Integration, LargePacketArrivesWhole) {
  AppServerPtr c = loggedIn();
  const remote::DataPacket p =
      c->open("DtsPTemporal", "SELECT A.* FROM NM_DALVO A, NM_DALVO B", {});
  // The join has no condition, so each of the 450 rows meets all 450. The exact count again
  // depends on the other tests keeping the table's size.
  ASSERT_EQ(p.rows.size(), kSeedRows * kSeedRows);  // 202 500 rows, tens of MiB
  const int nro = col(p, "NRO_CONT");
  // Looks at the first row, one further in and the last, index 202 499, so a packet with an empty
  // tail is noticed.
  for (int i : {0, 1000, kSeedRows * kSeedRows - 1}) EXPECT_FALSE(p.rows[i][nro].toString().isEmpty());
}

TEST_P(Integration, SecondServerOnTheSameDatabaseAcceptsTheSession) {
  AppServerPtr first = loggedIn();
  // A separate core that has only the database in common with the first, so nothing the first
  // keeps in memory can help it accept the session.
  auto secondCore = appserver::makeServerCore(fixture->url());
  std::unique_ptr<GrpcServer> secondServer;
  // Declared after the server, so it is destroyed first and the client is gone before its server
  // stops.
  AppServerPtr second;
  if (GetParam().transport == Transport::Grpc) {
    secondServer = std::make_unique<GrpcServer>(secondCore, QStringLiteral("127.0.0.1:0"));
    secondServer->start();
    second = std::make_shared<GrpcAppServer>(secondServer->address());
  } else {
    second = connect(secondCore);
  }
  // The second client never logs in; the copied token is all it has.
  setTokenOf(*second, tokenOf(*first));
  EXPECT_FALSE(salaryRows(*second, 2).rows.isEmpty());
  QVariantList none;
  EXPECT_TRUE(second->call("BuscarFechaServidor", none).toDateTime().isValid());
}

INSTANTIATE_TEST_SUITE_P(AllTransports, Integration,
                         ::testing::Values(Setup{Transport::InProcess, Engine::SQLite},
                                           Setup{Transport::Grpc, Engine::SQLite},
                                           Setup{Transport::InProcess, Engine::PostgreSQL},
                                           Setup{Transport::Grpc, Engine::PostgreSQL}),
                         setupName);

TEST(IntegrationGrpc, UnreachableServerRaisesTheTransportMessage) {
  GrpcAppServer c(QStringLiteral("127.0.0.1:1"));
  QString error;
  // The failure arrives as an exception, so error is never filled. HostLoginTest checks that the
  // host keeps this English text out of its message.
  const QString message = messageOf([&] { login(c, "ADMIN", &error); });
  EXPECT_TRUE(message.contains("failed to connect", Qt::CaseInsensitive)) << message.toStdString();
}

// The real server process: set-up run, serving, a client session, SIGTERM.
class ServerProcess : public ::testing::TestWithParam<Engine> {};

TEST_P(ServerProcess, ServesUntilSigtermAndExitsCleanly) {
  if (GetParam() == Engine::PostgreSQL && !test::ServerFixture::postgresAvailable())
    GTEST_SKIP() << "VELMOR_TEST_PG not set";
  const QString exe = QDir(qEnvironmentVariable("VELMOR_BIN")).filePath("velmor-appserver");
  // A missing program fails this test, where HostSmokeTest skips.
  ASSERT_TRUE(QFile::exists(exe)) << exe.toStdString();
  QTemporaryDir dir;
  QString url = QStringLiteral("sqlite:") + dir.filePath("server.db");
  if (GetParam() == Engine::PostgreSQL) {
    const QString base = qEnvironmentVariable("VELMOR_TEST_PG");
    // The timestamp gives each run a schema of its own in the shared database. A base that already
    // has a question mark gets an ampersand as separator.
    url = base + (base.contains('?') ? "&" : "?") + "schema=p_" +
          QString::number(QDateTime::currentMSecsSinceEpoch());
  }

  QProcess setUp;
  // This run only seeds and ends by itself; the next process must find the 30 rows in the
  // database.
  setUp.start(exe, {"--db", url, "--seed-demo", "30"});
  ASSERT_TRUE(setUp.waitForFinished(120000));
  ASSERT_EQ(setUp.exitCode(), 0) << setUp.readAllStandardError().toStdString();

  QProcess serve;
  QString out;
  const QString address = test::startListeningServer(serve, exe, {"--db", url}, &out);
  ASSERT_FALSE(address.isEmpty()) << out.toStdString();

  GrpcAppServer c(address);
  QString error;
  ASSERT_EQ(login(c, "ADMIN", &error), 0) << error.toStdString();
  EXPECT_EQ(c.open("DtsPNmDalvo", "SELECT * FROM NM_DALVO", {}).rows.size(), 30);

  serve.terminate();  // SIGTERM
  ASSERT_TRUE(serve.waitForFinished(30000));
  // Tells a handled SIGTERM from death by it: a process the signal killed would be reported as
  // CrashExit.
  EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(serve.exitCode(), 0) << (out + serve.readAllStandardOutput() + serve.readAllStandardError()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerProcess, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return std::string(info.param == Engine::SQLite ? "SQLite" : "PostgreSQL"); });
