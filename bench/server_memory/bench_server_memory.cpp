// The server's peak memory (VmHWM of its process) while it serves an open
// of every NM_DALVO row over gRPC, the client reading and dropping the
// chunks; the floor is the sqlite3 tool's peak memory for the same query,
// in the same run. Rows: VELMOR_BENCH_ROWS (by itself 1 000 000; make bench
// gives 100 000 unless told). Target:
// under 100 MB, median of 5 opens, each in a fresh server process.
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/PacketCodec.h"
#include "appserver/transport/WireSession.h"
#include "common/ServerProcess.h"
#include "velmor.grpc.pb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <grpcpp/grpcpp.h>
#include <vector>

#include "../common/Median.h"

namespace {

const char* kQuery = "SELECT * FROM NM_DALVO";

// Peak resident memory of a process, in MB.
double peakMb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The sqlite3 tool's peak memory for the query, its output dropped: the
// VmHWM of its process, read like the server's while it waits for more
// input. (The rusage of a forked child would also count the pages of this
// process, which holds the seeded database's memory, at the fork.)
double cliPeakMb(const QString& dbPath) {
  QProcess cli;
  cli.start(QStringLiteral("sqlite3"), {dbPath});
  if (!cli.waitForStarted(30000)) throw remote::RemoteError("sqlite3 did not start");
  cli.write(QByteArray(".output /dev/null\n") + kQuery + ";\n.output stdout\n.print done\n");
  QByteArray out;
  while (!out.contains("done") && cli.waitForReadyRead(120000)) out += cli.readAllStandardOutput();
  if (!out.contains("done")) throw remote::RemoteError(QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(cli.readAllStandardError()));
  const double peak = peakMb(cli.processId());
  cli.closeWriteChannel();
  if (!cli.waitForFinished(30000) || cli.exitCode() != 0) throw remote::RemoteError("sqlite3 failed");
  return peak;
}

// One open in a fresh server: the server's peak memory once it is served.
double serverPeakMb(const QString& url, long long& rows) {
  const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmor-appserver"));
  QProcess server;
  QString out;
  const QString address = test::startListeningServer(server, exe, {QStringLiteral("--db"), url}, &out);
  if (address.isEmpty()) throw remote::RemoteError(QStringLiteral("velmor-appserver did not start: ") + out);

  appserver::GrpcAppServer client(address);
  QVariantList args{QVariantList{QString(), "ADMIN", appserver::demoPassword(), "C", 1, "VNmDalvo", "127.0.0.1", "LOCAL"},
                    QVariantList{}, QString()};
  if (client.call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
    throw remote::RemoteError(QStringLiteral("login failed: ") + args[2].toString());

  auto stub = velmor::wire::AppServer::NewStub(
      grpc::CreateChannel(address.toStdString(), grpc::InsecureChannelCredentials()));
  grpc::ClientContext ctx;
  ctx.AddMetadata(appserver::kSessionMetadataKey, client.token().toStdString());
  velmor::wire::OpenRequest req;
  req.set_provider("DtsPNmDalvo");
  req.set_command_text(kQuery);
  req.set_params(appserver::PacketCodec::encodeParams({}));
  auto reader = stub->Open(&ctx, req);
  velmor::wire::Chunk chunk;
  // Frames counted as they come; the rows themselves are dropped.
  appserver::FrameReader frames;
  std::string_view frame;
  rows = -2;  // the header and closing frames
  while (reader->Read(&chunk)) {
    frames.feed(chunk.data());
    while (frames.next(frame)) ++rows;
  }
  const grpc::Status st = reader->Finish();
  if (!st.ok()) throw remote::RemoteError(QString::fromStdString(st.error_message()));
  const double peak = peakMb(server.processId());
  server.terminate();
  server.waitForFinished(30000);
  return peak;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    bool ok = false;
    int n = qEnvironmentVariableIntValue("VELMOR_BENCH_ROWS", &ok);
    if (!ok || n <= 0) n = 1000000;
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
    const QString url = QStringLiteral("sqlite:") + dbPath;
    {
      auto seed = appserver::makeServerCore(url);
      seed->initSchema();
      seed->seedDemo(n);
    }
    std::vector<double> cli, server;
    long long rows = 0;
    for (int i = 0; i < 5; ++i) {
      cli.push_back(cliPeakMb(dbPath));
      server.push_back(serverPeakMb(url, rows));
    }
    const double s = median(server), c = median(cli);
    std::printf("rows served: %lld (setting %d)\n", rows, n);
    std::printf("sqlite3 CLI peak memory        %8.1f MB\n", c);
    std::printf("server peak memory, gRPC open  %8.1f MB   ratio %.2fx   (target < 100 MB)\n", s, s / c);
    return s < 100.0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_server_memory: %s\n", e.what());
    return 1;
  }
}
