#pragma once
// Test helper: a real server core over a fresh, seeded database: a SQLite
// file in a temporary folder, or PostgreSQL (VELMOR_TEST_PG) in a schema of
// its own. Header-only; link the test with velmor_appserver.
//
//   auto srv = test::ServerFixture::sqlite(200);       // 200 salary rows
//   auto conn = srv.connect();                          // LocalAppServer
//   srv.login(*conn, "ADMIN");                          // ProgramLogin, program VNmDalvo
#include "appserver/LocalAppServer.h"
#include "appserver/ServerCore.h"
#include <QAtomicInt>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

namespace test {

class ServerFixture {
 public:
  // Seeded SQLite core in a new temporary folder.
  static ServerFixture sqlite(int salaryRows = 60) {
    ServerFixture f;
    f.m_dir = std::make_shared<QTemporaryDir>();
    f.m_url = QStringLiteral("sqlite:") + f.m_dir->filePath(QStringLiteral("velmor.db"));
    f.start(salaryRows);
    return f;
  }
  // Seeded PostgreSQL core in a fresh schema; false when VELMOR_TEST_PG is unset.
  static bool postgresAvailable() { return !qEnvironmentVariableIsEmpty("VELMOR_TEST_PG"); }
  static ServerFixture postgres(int salaryRows = 60) {
    ServerFixture f;
    const QString base = qEnvironmentVariable("VELMOR_TEST_PG");
    const QString schema = QStringLiteral("t_") +
        QUuid::createUuid().toString(QUuid::Id128).left(16);
    f.m_url = base + (base.contains('?') ? QStringLiteral("&schema=") : QStringLiteral("?schema=")) + schema;
    f.start(salaryRows);
    return f;
  }

  const QString& url() const { return m_url; }
  std::shared_ptr<appserver::ServerCore> core() const { return m_core; }
  std::shared_ptr<LocalAppServer> connect() const { return std::make_shared<LocalAppServer>(m_core); }

  // ProgramLogin through conn with the demo password; returns the status,
  // reply and error text in the out-arguments when given.
  static int login(LocalAppServer& conn, const QString& user, const QString& program = QStringLiteral("VNmDalvo"),
                   QVariantList* reply = nullptr, QString* error = nullptr,
                   const QString& password = appserver::demoPassword(), int company = 1) {
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("C"), company, program,
                                   QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                      QVariantList{}, QString()};
    const int status = conn.call(QStringLiteral("ProgramLogin"), args).toInt();
    if (reply) *reply = args[1].toList();
    if (error) *error = args[2].toString();
    return status;
  }

 private:
  void start(int rows) {
    m_core = appserver::makeServerCore(m_url);
    m_core->initSchema();
    m_core->seedDemo(rows);
  }
  std::shared_ptr<QTemporaryDir> m_dir;
  QString m_url;
  std::shared_ptr<appserver::ServerCore> m_core;
};

} // namespace test
