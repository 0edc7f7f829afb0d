// Many users at once: a velmor-appserver process on SQLite (and on
// PostgreSQL when VELMOR_TEST_PG is set) serves 1, 10, 50 and 200 clients,
// each with its own login and its own connection, each opening the
// 1 000-row demo table and applying a one-row change in a loop. Prints the
// cycles per second (median of 5 rounds), p50/p99 of an apply, the errors
// (must be none) and the throughput at 50 clients against one client
// (target: at least 5x, p99 of an apply under 100 ms). The floor, measured
// in the same run: the same cycle run directly on the database with the
// plain library, by 1 and by 50 clients.
// The clients run in worker processes of this program (`--worker`), as many
// as there are clients up to VELMOR_LOAD_PROCESSES (default 50), so nothing
// one process shares among its threads limits them: every worker logs its
// clients in, says "ready", is told when the rounds start, runs them and
// prints what it counted.
// Settings: VELMOR_LOAD_SECONDS (length of a round, default 1),
// VELMOR_LOAD_CLIENTS (default "1,10,50,200"), VELMOR_LOAD_PROCESSES.
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/ServerCore.h"
#include "common/ServerProcess.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../common/Median.h"

namespace {

constexpr int kRounds = 5;
constexpr int kTableRows = 1000;
const QString kProvider = QStringLiteral("DtsPNmDalvo");
const QString kQuery = QStringLiteral("SELECT * FROM NM_DALVO");

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double roundSeconds() {
  bool ok = false;
  const double s = qEnvironmentVariable("VELMOR_LOAD_SECONDS").toDouble(&ok);
  return ok && s > 0 ? s : 1.0;
}

std::vector<int> clientCounts() {
  std::vector<int> out;
  for (const QString& n : qEnvironmentVariable("VELMOR_LOAD_CLIENTS", QStringLiteral("1,10,50,200")).split(','))
    if (n.toInt() > 0) out.push_back(n.toInt());
  return out;
}

// What a set of rounds measured.
struct Figures {
  double cyclesPerSecond = 0;   // median of the rounds
  double p50 = 0, p99 = 0;      // of an apply (ms), over every round
  long errors = 0;
  QString firstError;
};

// One client of the server: its own connection and session, and the row
// it changes (each client its own, so no change meets another's).
struct Client {
  std::unique_ptr<appserver::GrpcAppServer> conn;
  int row = 0;            // its position in the first open
  remote::Row key;        // its key, found again in every later open (rows
  QVector<int> keyFields; // come in no fixed order)
  int dayField = -1;
};

// The position of the client's row in p, by its key.
int findRow(Client& c, const remote::DataPacket& p) {
  if (c.keyFields.isEmpty()) {
    for (int i = 0; i < p.fields.size(); ++i) {
      if (p.fields[i].inKey) c.keyFields << i;
      if (p.fields[i].name == QLatin1String("DIA_TRAB")) c.dayField = i;
    }
    // The client's row is the one at its place in key order: rows come in
    // no fixed order, and two clients must never take the same one.
    std::vector<int> order(p.rows.size());
    for (int r = 0; r < p.rows.size(); ++r) order[r] = r;
    const auto keyOf = [&](int r) {
      QStringList k;
      for (int f : c.keyFields) k << p.rows[r][f].toString();
      return k.join(QLatin1Char('|'));
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keyOf(a) < keyOf(b); });
    const int mine = order[c.row];
    for (int f : c.keyFields) c.key << p.rows[mine][f];
    return mine;
  }
  for (int r = 0; r < p.rows.size(); ++r) {
    bool same = true;
    for (int k = 0; k < c.keyFields.size() && same; ++k) same = p.rows[r][c.keyFields[k]] == c.key[k];
    if (same) return r;
  }
  throw remote::RemoteError(QStringLiteral("the client's row is gone"));
}

void login(appserver::GrpcAppServer& c) {
  QVariantList args{QVariantList{QString(), "ADMIN", appserver::demoPassword(), "C", 1, "VNmDalvo", "127.0.0.1", "LOCAL"},
                    QVariantList{}, QString()};
  if (c.call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
    throw remote::RemoteError(QStringLiteral("login failed: ") + args[2].toString());
}

// Open the table, change the worked days of the client's row, apply.
double serverCycle(Client& c) {
  const remote::DataPacket p = c.conn->open(kProvider, kQuery, {});
  if (p.rows.size() < kTableRows) throw remote::RemoteError(QStringLiteral("short open: %1 rows").arg(p.rows.size()));
  remote::Delta delta;
  delta.fields = p.fields;
  remote::DeltaRow row;
  row.kind = remote::ChangeKind::Modify;
  row.original = p.rows[findRow(c, p)];
  row.current = row.original;
  row.current[c.dayField] = row.original[c.dayField].toInt() == 360 ? 345 : 360;
  row.changed = QVector<bool>(p.fields.size(), false);
  row.changed[c.dayField] = true;
  delta.rows.push_back(row);
  QElapsedTimer t;
  t.start();
  const remote::ApplyResult r = c.conn->applyUpdates(kProvider, kQuery, delta, 0);
  const double ms = t.nsecsElapsed() / 1e6;
  if (r.errorCount != 0)
    throw remote::RemoteError(QStringLiteral("apply refused: ") + (r.errors.isEmpty() ? QString() : r.errors[0].message));
  return ms;
}

// The floor: the same cycle with the plain library on the database, one
// connection per thread.
// The connection of the floor's thread, closed when the thread ends.
struct DirectConnection {
  QString name;
  ~DirectConnection() {
    if (name.isEmpty()) return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
  }
};
thread_local DirectConnection t_direct;
std::atomic<int> g_directId{0};

struct Direct {
  QString url;
  QSqlDatabase open() const {
    if (!t_direct.name.isEmpty()) return QSqlDatabase::database(t_direct.name);
    const QString name = QStringLiteral("load-direct-%1").arg(++g_directId);
    QSqlDatabase db;
    if (url.startsWith(QLatin1String("sqlite:"))) {
      db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(url.mid(7));
      db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    } else {
      const QUrl u(url);
      db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
      db.setHostName(u.host());
      db.setPort(u.port(5432));
      db.setUserName(u.userName());
      db.setDatabaseName(u.path().mid(1));
    }
    t_direct.name = name;
    if (!db.open()) throw remote::RemoteError(db.lastError().text());
    const QString schema = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("schema"));
    if (!schema.isEmpty()) QSqlQuery(db).exec(QStringLiteral("SET search_path TO ") + schema);
    return db;
  }
  double cycle(int i) const {
    QSqlDatabase db = open();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(kQuery)) throw remote::RemoteError(q.lastError().text());
    QVariantList key;
    int n = 0;
    const int columns = q.record().count();
    while (q.next()) {
      for (int c = 0; c < columns; ++c) q.value(c);
      if (n++ == (i * 7) % kTableRows) key = {q.value(QStringLiteral("COD_EMPR")), q.value(QStringLiteral("COD_EMPL")),
                           q.value(QStringLiteral("NRO_CONT")), q.value(QStringLiteral("FEC_LIQU")),
                           q.value(QStringLiteral("TIP_LIQU"))};
    }
    QElapsedTimer t;
    t.start();
    const bool sqlite = url.startsWith(QLatin1String("sqlite:"));
    QSqlQuery u(db);
    if (!u.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
      throw remote::RemoteError(u.lastError().text());
    u.prepare(QStringLiteral("UPDATE NM_DALVO SET DIA_TRAB = CASE WHEN DIA_TRAB = 360 THEN 345 ELSE 360 END "
                             "WHERE COD_EMPR = ? AND COD_EMPL = ? AND NRO_CONT = ? AND FEC_LIQU = ? AND TIP_LIQU = ?"));
    for (const QVariant& v : key) u.addBindValue(v);
    if (!u.exec() || !QSqlQuery(db).exec(QStringLiteral("COMMIT"))) {
      const QString why = u.lastError().text();
      QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
      throw remote::RemoteError(why);
    }
    return t.nsecsElapsed() / 1e6;
  }
};

// What a worker's clients do: the server cycle or the direct one.
enum class Kind { Server, Direct };

// A worker process: `count` clients numbered from `first`, each on a
// thread of its own, against `target` (the server's address or the
// database URL). The rounds start at the wall-clock time read from stdin;
// a cycle counts for the round in which it ended.
int runWorker(Kind kind, const QString& target, int first, int count) {
  std::vector<Client> clients(count);
  const Direct direct{target};
  for (int i = 0; i < count; ++i) {
    clients[i].row = ((first + i) * 7) % kTableRows;
    if (kind != Kind::Server) continue;
    clients[i].conn = std::make_unique<appserver::GrpcAppServer>(target, QString(), appserver::GrpcAppServer::Channel::Own);
    login(*clients[i].conn);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return 1;
  const qint64 startMs = std::stoll(line);
  const qint64 roundMs = qint64(roundSeconds() * 1000);
  const qint64 endMs = startMs + kRounds * roundMs;

  std::vector<long> perRound(kRounds, 0);
  std::vector<double> applies;
  long errors = 0;
  QString firstError;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      std::vector<long> mine(kRounds, 0);
      std::vector<double> ms;
      long bad = 0;
      QString why;
      while (QDateTime::currentMSecsSinceEpoch() < startMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (qint64 now = QDateTime::currentMSecsSinceEpoch(); now < endMs; now = QDateTime::currentMSecsSinceEpoch()) {
        try {
          const double apply = kind == Kind::Server ? serverCycle(clients[i]) : direct.cycle(first + i);
          const qint64 done = QDateTime::currentMSecsSinceEpoch();
          if (done >= endMs) break;
          ++mine[(done - startMs) / roundMs];
          ms.push_back(apply);
        } catch (const std::exception& e) {
          ++bad;
          if (why.isEmpty()) why = QString::fromUtf8(e.what());
          if (const auto* re = dynamic_cast<const remote::RemoteError*>(&e)) why = re->message();
        }
      }
      std::lock_guard lock(mutex);
      for (int r = 0; r < kRounds; ++r) perRound[r] += mine[r];
      applies.insert(applies.end(), ms.begin(), ms.end());
      errors += bad;
      if (firstError.isEmpty()) firstError = why;
    });
  for (auto& t : threads) t.join();
  std::printf("rounds");
  for (long n : perRound) std::printf(" %ld", n);
  std::printf("\napplies");
  for (double a : applies) std::printf(" %.3f", a);
  std::printf("\nerrors %ld %s\n", errors, qUtf8Printable(firstError.simplified()));
  return 0;
}

int processLimit() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VELMOR_LOAD_PROCESSES", &ok);
  return ok && n > 0 ? n : 50;
}

// Runs n clients of the given kind in worker processes and gathers their figures.
Figures rounds(Kind kind, const QString& target, int n) {
  const int processes = std::min(n, processLimit());
  std::vector<std::unique_ptr<QProcess>> workers;
  for (int p = 0, first = 0; p < processes; ++p) {
    const int count = n / processes + (p < n % processes ? 1 : 0);
    auto w = std::make_unique<QProcess>();
    w->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    w->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--worker"), kind == Kind::Server ? QStringLiteral("server") : QStringLiteral("direct"),
              target, QString::number(first), QString::number(count)});
    first += count;
    workers.push_back(std::move(w));
  }
  Figures f;
  for (auto& w : workers) {
    while (!w->canReadLine() && w->state() != QProcess::NotRunning) w->waitForReadyRead(1000);
    if (w->readLine().trimmed() != "ready") {
      f.errors += 1;
      if (f.firstError.isEmpty()) f.firstError = QStringLiteral("a worker did not start");
    }
  }
  const QByteArray start = QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 300) + '\n';
  for (auto& w : workers) {
    w->write(start);
    w->waitForBytesWritten(1000);  // a QProcess writes only when waited on
  }
  std::vector<double> perRound(kRounds, 0), applies;
  for (auto& w : workers) {
    w->waitForFinished(int(kRounds * roundSeconds() * 1000) + 120000);
    for (const QByteArray& line : w->readAllStandardOutput().split('\n')) {
      const QList<QByteArray> words = line.split(' ');
      if (words[0] == "rounds")
        for (int r = 1; r < words.size() && r <= kRounds; ++r) perRound[r - 1] += words[r].toDouble();
      if (words[0] == "applies")
        for (int a = 1; a < words.size(); ++a) applies.push_back(words[a].toDouble());
      if (words[0] == "errors" && words.size() > 1) {
        f.errors += words[1].toLong();
        if (f.firstError.isEmpty()) f.firstError = QString::fromUtf8(line.mid(words[0].size() + words[1].size() + 2));
      }
    }
  }
  for (double& c : perRound) c /= roundSeconds();
  f.cyclesPerSecond = median(perRound);
  f.p50 = percentile(applies, 0.50);
  f.p99 = percentile(applies, 0.99);
  return f;
}

void print(const char* what, int n, const Figures& f) {
  std::printf("  %-7s %3d clients: %8.1f cycles/s, apply p50 %6.2f ms, p99 %7.2f ms, errors %ld%s%s\n", what, n,
              f.cyclesPerSecond, f.p50, f.p99, f.errors, f.firstError.isEmpty() ? "" : " first: ",
              qUtf8Printable(f.firstError));
  std::fflush(stdout);
}

// Runs the load against one database; false when a target is missed.
bool runEngine(const QString& engine, const QString& url) {
  std::printf("== %s\n", qUtf8Printable(engine));
  QProcess server;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VELMOR_DB"), url);  // the URL stays out of the process list
  server.setProcessEnvironment(env);
  QString output;
  const QString address = test::startListeningServer(
      server, QCoreApplication::applicationDirPath() + QStringLiteral("/velmor-appserver"),
      {QStringLiteral("--seed-demo"), QString::number(kTableRows)}, &output, 300000);
  if (address.isEmpty()) {
    std::printf("  the server did not start: %s\n", qUtf8Printable(output));
    return false;
  }

  const Figures floor1 = rounds(Kind::Direct, url, 1);
  print("direct", 1, floor1);
  const Figures floor50 = rounds(Kind::Direct, url, 50);
  print("direct", 50, floor50);

  bool ok = true;
  double one = 0;
  Figures at50;
  for (int n : clientCounts()) {
    const Figures f = rounds(Kind::Server, address, n);
    print("server", n, f);
    if (n == 1) one = f.cyclesPerSecond;
    if (n == 50) at50 = f;
    ok = ok && f.errors == 0;
  }
  if (one > 0 && at50.cyclesPerSecond > 0) {
    const double ratio = at50.cyclesPerSecond / one;
    const bool met = ratio >= 5.0 && at50.p99 < 100.0;
    std::printf("  %s: 50 clients / 1 client %.2fx (target >= 5), apply p99 at 50 %.1f ms (target < 100); "
                "direct 50 clients / 1 client %.2fx, server 1 client / direct 1 client %.2f %s\n",
                qUtf8Printable(engine), ratio, at50.p99, floor50.cyclesPerSecond / std::max(1e-9, floor1.cyclesPerSecond),
                one / std::max(1e-9, floor1.cyclesPerSecond), met ? "OK" : "OVER");
    ok = ok && met;
  }
  server.terminate();
  server.waitForFinished(15000);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("--worker"))
      return runWorker(args[2] == QLatin1String("server") ? Kind::Server : Kind::Direct, args[3], args[4].toInt(),
                       args[5].toInt());
    QTemporaryDir dir;
    bool ok = runEngine(QStringLiteral("SQLite"), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("load.db")));
    const QString pg = qEnvironmentVariable("VELMOR_TEST_PG");
    if (!pg.isEmpty()) {
      const QString schema = QStringLiteral("load_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
      ok = runEngine(QStringLiteral("PostgreSQL"),
                     pg + (pg.contains('?') ? QStringLiteral("&schema=") : QStringLiteral("?schema=")) + schema) && ok;
    }
    return ok ? 0 : 1;
  } catch (const remote::RemoteError& e) {
    std::fprintf(stderr, "bench_load: %s\n", qUtf8Printable(e.message()));
    return 2;
  }
}
