// Opening N decent-salary rows (argv[1], default 100 000) through
// SClientDataSet, measured against the sqlite3 command-line tool writing the
// same query's rows to /dev/null, in the same run, median of 5 runs each:
//   in-process (LocalAppServer)            target: within 1.15x
//   gRPC on loopback to velmor-appserver   target: within 1.3x
// With VELMOR_TEST_PG set, the same opens from a server core on PostgreSQL
// against psql's COPY of the query to /dev/null: in-process (target: 1.15x)
// and over gRPC (target: 1.5x).
// Fails when an open is over its target or when a post takes more than one
// round trip.
// Also: client memory per row (RSS growth of this process, the server
// running in its own process; target: 350 B over gRPC) against the raw size
// of the row's values, the codec's share of an open, and the server round
// trips of one changed row posted with AutoApply (target: 1).
#include "appserver/LocalAppServer.h"
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/PacketCodec.h"
#include "common/FixedRemoteServer.h"
#include "common/ServerProcess.h"
#include "data/USClientDataSet.h"
#include "platform/db/TCustomRemoteServer.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr double kInProcessLimit = 1.15;
constexpr double kGrpcLimit = 1.3;
constexpr double kPgInProcessLimit = 1.15;
constexpr double kPgGrpcLimit = 1.5;
constexpr double kBytesPerRowLimit = 350;
const QString kQuery = QStringLiteral("SELECT * FROM NM_DALVO");

// Counts the calls that reach the server through one connection.
class CountingAppServer : public remote::IAppServer {
 public:
  explicit CountingAppServer(remote::AppServerPtr inner) : m_inner(std::move(inner)) {}
  remote::DataPacket open(const QString& p, const QString& c, const remote::Params& params) override {
    ++calls;
    return m_inner->open(p, c, params);
  }
  remote::DataPacket openInto(const QString& p, const QString& c, const remote::Params& params,
                              RecordStore& records) override {
    ++calls;
    return m_inner->openInto(p, c, params, records);
  }
  remote::ApplyResult applyUpdates(const QString& p, const QString& c, const remote::Delta& d, int m) override {
    ++calls;
    return m_inner->applyUpdates(p, c, d, m);
  }
  QVariant call(const QString& method, QVariantList& args) override {
    ++calls;
    return m_inner->call(method, args);
  }
  QString peerName() const override { return m_inner->peerName(); }
  std::atomic<int> calls{0};

 private:
  remote::AppServerPtr m_inner;
};

double rssBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// The bytes the values of a row take as such: texts as UTF-8, numbers and
// dates at their width, nothing for a null.
double rawBytesPerRow(const remote::DataPacket& p) {
  double total = 0;
  for (const remote::Row& row : p.rows)
    for (const QVariant& v : row) {
      switch (v.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::QString: total += v.toString().toUtf8().size(); break;
        case QMetaType::QByteArray: total += v.toByteArray().size(); break;
        case QMetaType::Bool: total += 1; break;
        case QMetaType::Int: case QMetaType::QDate: case QMetaType::QTime: total += 4; break;
        default: total += 8; break;
      }
    }
  return p.rows.isEmpty() ? 0 : total / p.rows.size();
}

double medianMs(const std::function<void()>& fn) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    t.start();
    fn();
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void login(remote::IAppServer& c) {
  QVariantList args{QVariantList{QString(), "ADMIN", appserver::demoPassword(), "C", 1, "VNmDalvo", "127.0.0.1", "LOCAL"},
                    QVariantList{}, QString()};
  if (c.call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
    throw remote::RemoteError(QStringLiteral("login failed: ") + args[2].toString());
}

struct OpenResult {
  double ms = 0;
  double bytesPerRow = 0;
  int records = 0;
  int postCalls = 0;
};

// Opens the rows kRuns times through a fresh dataset, then posts one change.
OpenResult measure(remote::AppServerPtr conn) {
  auto counting = std::make_shared<CountingAppServer>(conn);
  test::FixedRemoteServer remote(counting);
  OpenResult r;
  r.ms = medianMs([&] {
    SClientDataSet cds;
    cds.setRemoteServer(&remote);
    cds.setProviderName(QStringLiteral("DtsPNmDalvo"));
    cds.setCommandText(kQuery);
    cds.Open();
    r.records = cds.RecordCount();
  });

  malloc_trim(0);
  const double before = rssBytes();
  SClientDataSet cds;
  cds.setRemoteServer(&remote);
  cds.setProviderName(QStringLiteral("DtsPNmDalvo"));
  cds.setCommandText(kQuery);
  cds.Open();
  malloc_trim(0);
  r.bytesPerRow = (rssBytes() - before) / std::max(1, cds.RecordCount());

  counting->calls = 0;
  cds.First();
  cds.Edit();
  cds.FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(cds.FieldByName(QStringLiteral("DIA_TRAB"))->AsInteger() == 360 ? 345 : 360);
  cds.Post();
  r.postCalls = counting->calls;
  return r;
}

// The in-process and gRPC opens from a server on PostgreSQL against psql's
// COPY of the same query; false when over a limit or rows are missing.
bool measurePostgres(int rows) {
  const QString base = qEnvironmentVariable("VELMOR_TEST_PG");
  const QString schema = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QString url = base + (base.contains('?') ? QStringLiteral("&schema=") : QStringLiteral("?schema=")) + schema;
  {
    auto seed = appserver::makeServerCore(url);
    seed->initSchema();
    seed->seedDemo(rows);
  }
  const QUrl u(base);
  const double copyMs = medianMs([&] {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + schema);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("psql"), {"-X", "-q", "-h", u.host(), "-p", QString::number(u.port(5432)), "-U", u.userName(),
                                     "-d", u.path().mid(1), "-c", "COPY (SELECT * FROM nm_dalvo) TO STDOUT"});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) throw remote::RemoteError("psql failed");
  });
  OpenResult inproc;
  {
    auto core = appserver::makeServerCore(url);
    auto local = std::make_shared<LocalAppServer>(core);
    login(*local);
    inproc = measure(local);
  }
  const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmor-appserver"));
  QProcess server;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VELMOR_DB"), url);  // the URL stays out of the process list
  server.setProcessEnvironment(env);
  QString out;
  const QString address = test::startListeningServer(server, exe, {}, &out);
  if (address.isEmpty()) throw remote::RemoteError(QStringLiteral("velmor-appserver did not start: ") + out);
  auto grpc = std::make_shared<appserver::GrpcAppServer>(address);
  login(*grpc);
  const OpenResult r = measure(grpc);
  server.terminate();
  server.waitForFinished(30000);
  const double ratio = r.ms / copyMs, inprocRatio = inproc.ms / copyMs;
  std::printf("PostgreSQL: psql COPY to /dev/null %8.1f ms\n", copyMs);
  std::printf("PostgreSQL: open in-process     %8.1f ms   ratio %.2fx (target <= %.2fx) %s\n", inproc.ms,
              inprocRatio, kPgInProcessLimit, inprocRatio <= kPgInProcessLimit ? "OK" : "OVER");
  std::printf("PostgreSQL: open over gRPC      %8.1f ms   ratio %.2fx (target <= %.1fx) %s\n", r.ms, ratio,
              kPgGrpcLimit, ratio <= kPgGrpcLimit ? "OK" : "OVER");
  const bool allRows = r.records == rows && inproc.records == rows;
  if (!allRows) std::printf("PostgreSQL: ROWS MISSING (in-process %d, gRPC %d of %d)\n", inproc.records, r.records, rows);
  return allRows && ratio <= kPgGrpcLimit && inprocRatio <= kPgInProcessLimit && r.postCalls == 1 &&
         inproc.postCalls == 1;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  try {
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
    const QString url = QStringLiteral("sqlite:") + dbPath;
    {
      auto seed = appserver::makeServerCore(url);
      seed->initSchema();
      seed->seedDemo(rows);
    }

    // Baseline: the command-line tool writing the rows to /dev/null.
    const double cliMs = medianMs([&] {
      QProcess p;
      p.setStandardOutputFile(QProcess::nullDevice());
      p.start(QStringLiteral("sqlite3"), {dbPath, kQuery});
      if (!p.waitForFinished(120000) || p.exitCode() != 0) throw remote::RemoteError("sqlite3 failed");
    });

    // The codec alone: encode the packet of the same query and decode it
    // into records, as an open over gRPC does.
    auto core = appserver::makeServerCore(url);
    auto local = std::make_shared<LocalAppServer>(core);
    login(*local);
    const remote::DataPacket packet = local->open(QStringLiteral("DtsPNmDalvo"), kQuery, {});
    const int fields = packet.fields.size();
    const double rawPerRow = rawBytesPerRow(packet);
    size_t wireBytes = 0;
    const double codecMs = medianMs([&] {
      const auto chunks = appserver::PacketCodec::packetChunks(packet);
      wireBytes = 0;
      for (const auto& c : chunks) wireBytes += c.size();
      RecordStore records;
      appserver::PacketReader reader(&records);
      for (const auto& c : chunks) reader.feed(c);
      reader.take();
      if (records.size() != packet.rows.size()) throw remote::RemoteError("codec lost rows");
    });

    const OpenResult inproc = measure(local);

    // The server in its own process, so this process's memory is the client's.
    const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmor-appserver"));
    QProcess server;
    QString out;
    const QString address = test::startListeningServer(server, exe, {QStringLiteral("--db"), url}, &out);
    if (address.isEmpty()) throw remote::RemoteError(QStringLiteral("velmor-appserver did not start: ") + out);
    auto grpc = std::make_shared<appserver::GrpcAppServer>(address);
    login(*grpc);
    const OpenResult overGrpc = measure(grpc);
    server.terminate();
    server.waitForFinished(30000);

    std::printf("rows: %d x %d fields (records opened: in-process %d, gRPC %d)\n", rows, fields,
                inproc.records, overGrpc.records);
    std::printf("sqlite3 CLI to /dev/null      %8.1f ms\n", cliMs);
    const double inprocRatio = inproc.ms / cliMs, grpcRatio = overGrpc.ms / cliMs;
    std::printf("open in-process               %8.1f ms   ratio %.2fx (target <= %.2fx) %s\n", inproc.ms,
                inprocRatio, kInProcessLimit, inprocRatio <= kInProcessLimit ? "OK" : "OVER");
    std::printf("open over gRPC loopback       %8.1f ms   ratio %.2fx (target <= %.1fx) %s\n", overGrpc.ms,
                grpcRatio, kGrpcLimit, grpcRatio <= kGrpcLimit ? "OK" : "OVER");
    std::printf("codec encode+decode           %8.1f ms   (%.1f%% of the gRPC open, %.1f MiB on the wire)\n",
                codecMs, 100.0 * codecMs / overGrpc.ms, wireBytes / 1048576.0);
    const bool memoryOk = overGrpc.bytesPerRow <= kBytesPerRowLimit;
    std::printf("client memory per row         in-process %.0f B, gRPC %.0f B (target <= %.0f B) %s; raw values %.0f B\n",
                inproc.bytesPerRow, overGrpc.bytesPerRow, kBytesPerRowLimit, memoryOk ? "OK" : "OVER", rawPerRow);
    std::printf("server calls for one AutoApply post: in-process %d, gRPC %d (target 1)\n", inproc.postCalls,
                overGrpc.postCalls);
    const bool allRows = inproc.records == rows && overGrpc.records == rows;
    if (!allRows) std::printf("ROWS MISSING\n");
    const bool pgOk = qEnvironmentVariableIsEmpty("VELMOR_TEST_PG") || measurePostgres(rows);
    return allRows && pgOk && memoryOk && inprocRatio <= kInProcessLimit && grpcRatio <= kGrpcLimit && inproc.postCalls == 1 &&
                   overGrpc.postCalls == 1
               ? 0
               : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_open_rows: %s\n", e.what());
    return 1;
  }
}
