// A velmor-appserver process killed with SIGKILL while several clients
// stream applies at it: after a restart on the same database every change
// the server acknowledged is there, and no change is there in part.
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "common/ServerFixture.h"
#include "common/ServerProcess.h"
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using appserver::GrpcAppServer;

namespace {

enum class Engine { SQLite, PostgreSQL };

constexpr int kClients = 6;
// Employee numbers of the rows the clients insert, far above the seeded ones.
constexpr double kFirstEmployee = 500000000;
constexpr int kPerClient = 100000;

void login(remote::IAppServer& c) {
  QVariantList args{QVariantList{QString(), QStringLiteral("ADMIN"), appserver::demoPassword(), QStringLiteral("C"), 1,
                                 QStringLiteral("VNmDalvo"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                    QVariantList{}, QString()};
  if (c.call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
    throw remote::RemoteError(QStringLiteral("login failed: ") + args[2].toString());
}

int column(const remote::DataPacket& p, const char* name) {
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
  throw remote::RemoteError(QStringLiteral("no field ") + QLatin1String(name));
}

const QString kProvider = QStringLiteral("DtsPNmDalvo");
const QString kAll = QStringLiteral("SELECT * FROM NM_DALVO");

// One change set: two new rows for the same employee (liquidation types A
// and B), so a change applied in part shows as an employee with one row.
remote::Delta pairFor(const remote::DataPacket& model, double employee) {
  remote::Delta d;
  d.fields = model.fields;
  for (const char* type : {"A", "B"}) {
    remote::DeltaRow r;
    r.kind = remote::ChangeKind::Insert;
    r.current = model.rows[0];
    r.current[column(model, "COD_EMPL")] = employee;
    r.current[column(model, "TIP_LIQU")] = QString::fromLatin1(type);
    d.rows.push_back(r);
  }
  return d;
}

// The server's database, and the process serving it.
struct Served {
  QString exe, url;
  QProcess process;
  QString address;

  bool start() {
    QString out;
    address = test::startListeningServer(process, exe, {QStringLiteral("--db"), url}, &out);
    if (address.isEmpty()) ADD_FAILURE() << out.toStdString();
    return !address.isEmpty();
  }
};

class Durability : public ::testing::TestWithParam<Engine> {};

TEST_P(Durability, KillDuringAppliesLosesNoAcknowledgedChangeAndLeavesNoneInPart) {
  if (GetParam() == Engine::PostgreSQL && !test::ServerFixture::postgresAvailable())
    GTEST_SKIP() << "VELMOR_TEST_PG not set";
  Served s;
  s.exe = QDir(qEnvironmentVariable("VELMOR_BIN")).filePath(QStringLiteral("velmor-appserver"));
  ASSERT_TRUE(QFile::exists(s.exe)) << s.exe.toStdString();
  QTemporaryDir dir;
  s.url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("durable.db"));
  if (GetParam() == Engine::PostgreSQL) {
    const QString base = qEnvironmentVariable("VELMOR_TEST_PG");
    s.url = base + (base.contains('?') ? "&" : "?") + "schema=k_" + QString::number(QDateTime::currentMSecsSinceEpoch());
  }
  QProcess seed;
  seed.start(s.exe, {QStringLiteral("--db"), s.url, QStringLiteral("--seed-demo"), QStringLiteral("20")});
  ASSERT_TRUE(seed.waitForFinished(120000));
  ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
  ASSERT_TRUE(s.start());

  // Each client inserts pairs until the server goes away; a pair counts as
  // acknowledged once its apply returned without errors.
  std::atomic<bool> killed{false};
  std::atomic<int> ready{0};
  std::mutex mutex;
  std::set<double> acknowledged;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      try {
        GrpcAppServer c(s.address, QString(), GrpcAppServer::Channel::Own);
        login(c);
        const remote::DataPacket model = c.open(kProvider, kAll, {});
        ++ready;
        for (int n = 0; !killed; ++n) {
          const double employee = kFirstEmployee + i * kPerClient + n;
          remote::ApplyResult r;
          try {
            r = c.applyUpdates(kProvider, kAll, pairFor(model, employee), 0);
          } catch (const remote::RemoteError&) {
            if (killed) return;  // the call the kill cut off: not acknowledged
            throw;
          }
          std::lock_guard lock(mutex);
          if (r.errorCount == 0) acknowledged.insert(employee);
          else failures.push_back(r.errors.value(0).message.toStdString());
        }
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        failures.push_back(e.what());
      }
    });
  while (ready < kClients && failures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  {
    std::lock_guard lock(mutex);
    killed = true;  // before the kill, so a client takes the cut-off call for what it is
  }
  s.process.kill();  // SIGKILL
  s.process.waitForFinished(10000);
  for (auto& t : clients) t.join();
  ASSERT_TRUE(failures.empty()) << failures.front();
  ASSERT_GT(acknowledged.size(), 20u) << "too few applies before the kill to judge";

  ASSERT_TRUE(s.start());
  GrpcAppServer after(s.address, QString(), GrpcAppServer::Channel::Own);
  login(after);
  const remote::DataPacket p = after.open(
      kProvider, QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPL >= %1").arg(kFirstEmployee, 0, 'f', 0), {});
  std::map<double, int> rowsOf;
  for (const remote::Row& r : p.rows) ++rowsOf[r[column(p, "COD_EMPL")].toDouble()];
  int lost = 0, inPart = 0;
  for (double e : acknowledged) lost += rowsOf.count(e) ? 0 : 1;
  for (const auto& [e, n] : rowsOf) {
    inPart += n == 2 ? 0 : 1;
    if (n != 2) ADD_FAILURE() << "employee " << qint64(e) << " has " << n << " of its two rows";
  }
  RecordProperty("acknowledged", int(acknowledged.size()));
  EXPECT_EQ(lost, 0) << "of " << acknowledged.size() << " acknowledged";
  EXPECT_EQ(inPart, 0);
  // At most one unacknowledged pair per client (the call cut off) is there.
  EXPECT_LE(rowsOf.size(), acknowledged.size() + kClients);

  s.process.terminate();
  s.process.waitForFinished(30000);
}

INSTANTIATE_TEST_SUITE_P(Engines, Durability, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return std::string(info.param == Engine::SQLite ? "SQLite" : "PostgreSQL"); });

} // namespace
