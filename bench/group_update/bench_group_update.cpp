// Seeds N decent-salary rows (default 100 000, or argv[1]) and updates the
// whole selection of company 1 (a third of the rows), 5 times each way,
// alternating:
//   general mode: the group UPDATE built by the form, run by EjecutarSQL;
//   direct: the same UPDATE, stamp columns included, on the database file
//   itself (SQLite) or by psql as the server's role (with VELMOR_TEST_PG);
// the median of the general mode may take at most 1.2 times the direct one
// on either engine (the server puts the stamp in the statement's own write;
// on PostgreSQL the rows run under row security and one statement-level
// check of their stamp).
//   per-record mode: edit and post of each record with its audit row, on the
//   first rows of the selection (argv[2], default 2 000), as rows per second.
#include "audit/VDatasetLog.h"
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "framework/GroupOperations.h"
#include "framework/GroupStatements.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "../common/Median.h"

namespace {

constexpr int kRuns = 5;
constexpr double kSqliteLimit = 1.2;
constexpr double kPostgresLimit = 1.2;

double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

int directUpdate(const QString& file, const QString& sql, const QString& user, const QDateTime& when) {
  int n = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "direct");
    db.setDatabaseName(file);
    db.open();
    QSqlQuery q(db);
    q.prepare(QString(sql).replace(":PST_COD_USUA", "?").replace(":PDT_ACT_HORA", "?").replace(":PST_ACT_ESTA", "?"));
    q.addBindValue(user);
    q.addBindValue(when.toString("yyyy-MM-dd HH:mm:ss"));
    q.addBindValue("M");
    db.transaction();
    q.exec();
    n = q.numRowsAffected();
    db.commit();
  }
  QSqlDatabase::removeDatabase("direct");
  return n;
}

// The same UPDATE by psql, its parameters written as literals.
int psqlUpdate(const QString& url, const QString& sql, const QString& user, const QDateTime& when) {
  const QUrl u(url);
  const QString schema = QUrlQuery(u).queryItemValue("schema");
  const QString text = QString(sql)
                           .replace(":PST_COD_USUA", "'" + user + "'")
                           .replace(":PDT_ACT_HORA", "'" + when.toString("yyyy-MM-dd HH:mm:ss") + "'")
                           .replace(":PST_ACT_ESTA", "'M'");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGOPTIONS", "-c search_path=" + schema);
  p.setProcessEnvironment(env);
  p.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", u.host(), "-p", QString::number(u.port(5432)), "-U",
                   u.userName(), "-d", u.path().mid(1), "-c", text});
  if (!p.waitForFinished(600000) || p.exitCode() != 0) {
    std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
    return -1;
  }
  return 0;
}

struct Figures {
  double generalMs = 0, directMs = 0;
};

// kRuns group updates through the server and kRuns direct ones, alternating.
Figures measure(LocalAppServer& conn, const QString& sql, const std::function<int(const QDateTime&)>& direct) {
  QVariantList none;
  const QDateTime now = conn.call("BuscarFechaServidor", none).toDateTime();
  std::vector<double> general, directs;
  QElapsedTimer t;
  for (int i = 0; i < kRuns; ++i) {
    t.start();
    QVariantList args{QVariantList{sql, QString("ADMIN"), now, QString("M")}, QVariant(), QString()};
    const int status = conn.call("EjecutarSQL", args).toInt();
    general.push_back(ms(t));
    if (status != 0) throw remote::RemoteError("EjecutarSQL: " + args[2].toString());
    t.restart();
    if (direct(now) < 0) throw remote::RemoteError("direct update failed");
    directs.push_back(ms(t));
  }
  return {median(general), median(directs)};
}

bool report(const char* engine, const Figures& f, double limit) {
  const double ratio = f.generalMs / qMax(0.001, f.directMs);
  const bool ok = ratio <= limit;
  std::printf("%s: general mode (one statement through the server): %.1f ms (median of %d)\n", engine, f.generalMs, kRuns);
  std::printf("%s: same UPDATE by the database's own client: %.1f ms (median of %d)\n", engine, f.directMs, kRuns);
  std::printf("%s: ratio general / direct: %.2f (limit %.2f) %s\n", engine, ratio, limit, ok ? "OK" : "OVER");
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString(argv[1]).toInt() : 100000;
  const int perRecord = argc > 2 ? QString(argv[2]).toInt() : 2000;
  auto srv = test::ServerFixture::sqlite(rows);
  auto conn = srv.connect();
  if (test::ServerFixture::login(*conn, "ADMIN") != 0) return 1;
  test::FixedRemoteServer remote(conn);

  const QString select = "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1";
  const QString sql = groupsql::buildGroupUpdate(select, {{"DIA_TRAB", "N", "200"}, {"TIP_LIQU", "S", "R"}});

  int changed = 0;
  QElapsedTimer t;
  Figures sqliteFigures;
  try {
    sqliteFigures = measure(*conn, sql, [&](const QDateTime& now) {
      changed = directUpdate(srv.url().mid(7), sql, "ADMIN", now);
      return changed;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  // per-record mode: the dataset's own path, audited
  SClientDataSet ds;
  ds.setName("QryNmDalvo");
  ds.setProviderName("DtsPNmDalvo");
  ds.setRemoteServer(&remote);
  ds.setSMainTable("NM_DALVO");
  ds.setCommandText(select + QString(" AND COD_EMPL IN (SELECT COD_EMPL FROM NM_DALVO WHERE COD_EMPR = 1 "
                                     "ORDER BY COD_EMPL LIMIT %1)").arg(perRecord));
  ds.Open();
  TVDatasetLog log;
  log.setDataSet(&ds);
  log.setUsuario("ADMIN");
  SClientDataSet temporal;
  temporal.setProviderName("DtsPTemporal");
  temporal.setRemoteServer(&remote);
  TListaCampos lista{{"DIA_TRAB", "Dias Trabajados", "N", ""}};
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueModal([](QDialog& d) {
    auto* grid = d.findChild<QTableWidget*>("StrngGrdUpdate");
    grid->item(0, 3)->setText("201");
    d.findChild<QPushButton*>("SpeedButton1")->click();
    return d.result();
  });
  ui.queueAnswer(platform::mrOk);
  GroupContext c;
  c.mainDataSet = &ds;
  c.cdsTemporal = &temporal;
  c.server = &remote;
  c.usuario = "ADMIN";
  c.permBorrar = c.permModificar = "S";
  c.lista = &lista;
  const int records = ds.RecordCount();
  t.restart();
  GroupOperations(c).LogRegistro2Click();
  const double perRecordMs = ms(t);

  std::printf("rows in the selection: %d of %d\n", changed, rows);
  bool ok = report("SQLite", sqliteFigures, kSqliteLimit);
  std::printf("per-record mode: %d rows in %.1f ms = %.0f rows/s (each with its audit row)\n", records, perRecordMs,
              records / qMax(0.001, perRecordMs / 1000.0));
  std::fflush(stdout);
  if (test::ServerFixture::postgresAvailable()) {
    try {
      auto pg = test::ServerFixture::postgres(rows);
      auto pgConn = pg.connect();
      if (test::ServerFixture::login(*pgConn, "ADMIN") != 0) return 1;
      ok = report("PostgreSQL", measure(*pgConn, sql, [&](const QDateTime& now) {
             return psqlUpdate(pg.url(), sql, "ADMIN", now);
           }), kPostgresLimit) && ok;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  return ok ? 0 : 1;
}
