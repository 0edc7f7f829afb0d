// velmor-appserver: the application server process. Opens the database,
// optionally creates the schema and demo data, then serves the gRPC
// service until SIGTERM or SIGINT, when it stops taking calls, lets the
// running ones finish, closes the database and exits 0.
#include "appserver/ServerCore.h"
#include "appserver/transport/GrpcServer.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// The database when --db is not given: VELMOR_DB (keeps a password out of
// the process list), else the SQLite file under the suite root.
QString defaultDatabase() {
  const QString fromEnv = qEnvironmentVariable("VELMOR_DB");
  if (!fromEnv.isEmpty()) return fromEnv;
  QString root = qEnvironmentVariable("VELMOR_HOME");
  if (root.isEmpty()) root = QDir::homePath() + QStringLiteral("/.velmor");
  return QStringLiteral("sqlite:") + root + QStringLiteral("/velmor.db");
}

void printErr(const QString& text) {
  std::fprintf(stderr, "velmor-appserver: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
  // The stop signals are taken by one watcher thread; block them before any
  // other thread (Qt, gRPC) starts so none of those receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("velmor-appserver"));

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral(
      "Application server: serves providers, late-bound methods and sessions over gRPC.\n"
      "--init-schema and --seed-demo are set-up steps: without --listen the program\n"
      "exits after them; with --listen it serves afterwards. Without either step it\n"
      "serves on the default address. Stops cleanly on SIGTERM or SIGINT."));
  cli.addHelpOption();
  QCommandLineOption dbOpt(QStringLiteral("db"),
                           QStringLiteral("Database: sqlite:PATH or postgresql://user@host:port/db "
                                          "(default: $VELMOR_DB, else sqlite:<suite root>/velmor.db)."),
                           QStringLiteral("url"), defaultDatabase());
  QCommandLineOption listenOpt(QStringLiteral("listen"),
                               QStringLiteral("Address to serve on, host:port (default 127.0.0.1:50051; "
                                              "port 0 picks a free one)."),
                               QStringLiteral("addr"), QStringLiteral("127.0.0.1:50051"));
  QCommandLineOption certOpt(QStringLiteral("tls-cert"),
                             QStringLiteral("PEM certificate chain of the server; with --tls-key, serve TLS."),
                             QStringLiteral("file"));
  QCommandLineOption keyOpt(QStringLiteral("tls-key"), QStringLiteral("PEM private key of the server."),
                            QStringLiteral("file"));
  QCommandLineOption schemaOpt(QStringLiteral("init-schema"),
                               QStringLiteral("Create the tables and indexes that are missing."));
  QCommandLineOption seedOpt(QStringLiteral("seed-demo"),
                             QStringLiteral("Create the schema and demo data with N decent-salary rows "
                                            "(skipped when the database already holds demo data)."),
                             QStringLiteral("N"));
  cli.addOptions({dbOpt, listenOpt, certOpt, keyOpt, schemaOpt, seedOpt});
  cli.process(app);

  int seedRows = -1;
  if (cli.isSet(seedOpt)) {
    bool ok = false;
    seedRows = cli.value(seedOpt).toInt(&ok);
    if (!ok || seedRows < 0) {
      printErr(QStringLiteral("--seed-demo needs a row count, got \"%1\"").arg(cli.value(seedOpt)));
      return 2;
    }
  }
  if (cli.isSet(certOpt) != cli.isSet(keyOpt)) {
    printErr(QStringLiteral("--tls-cert and --tls-key go together"));
    return 2;
  }
  const bool setUp = cli.isSet(schemaOpt) || seedRows >= 0;
  const bool serve = !setUp || cli.isSet(listenOpt);

  try {
    std::shared_ptr<appserver::ServerCore> core = appserver::makeServerCore(cli.value(dbOpt));
    if (setUp) {
      core->initSchema();
      if (seedRows >= 0) {
        if (core->isSeeded()) {
          std::printf("velmor-appserver: demo data already present, not seeded again\n");
        } else {
          core->seedDemo(seedRows);
          std::printf("velmor-appserver: seeded %d demo rows\n", seedRows);
        }
      }
      std::fflush(stdout);
    }
    if (!serve) return 0;

    {
      appserver::GrpcServer server(core, cli.value(listenOpt), cli.value(certOpt), cli.value(keyOpt));
      server.start();
      std::thread watcher([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.shutdown();
      });
      std::printf("velmor-appserver listening on %s\n", server.address().toLocal8Bit().constData());
      std::fflush(stdout);
      server.wait();  // returns once the watcher has shut the server down
      watcher.join();
    }
    core.reset();  // the last reference: closes the databases
    std::printf("velmor-appserver stopped\n");
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& e) {
    printErr(errorText(e));
    return 1;
  }
}
