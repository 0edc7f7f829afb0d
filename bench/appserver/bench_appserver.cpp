// Seeds N salary rows (argv[1], default 100000) in a temporary SQLite
// database, then opens them all through the server core and, as the floor,
// reads the same rows with a bare forward-only query, 5 times each. Prints
// the medians and their ratio; the core may take at most twice the bare
// query.
#include "common/ServerFixture.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../common/Median.h"

namespace {

constexpr int kRuns = 5;
constexpr double kLimit = 2.0;

// Reads every row of `sql` into values, as a client of the plain library would.
int bareRead(QSqlDatabase& db, const QString& sql, int rows) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.exec(sql);
  QVector<QVector<QVariant>> out;
  out.reserve(rows);
  const int cols = 15;
  while (q.next()) {
    QVector<QVariant> r(cols);
    for (int c = 0; c < cols; ++c) r[c] = q.value(c);
    out.push_back(std::move(r));
  }
  return out.size();
}

} // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int rows = argc > 1 ? atoi(argv[1]) : 100000;
  QElapsedTimer t;
  t.start();
  auto srv = test::ServerFixture::sqlite(rows);
  const qint64 seedMs = t.elapsed();
  auto conn = srv.connect();
  test::ServerFixture::login(*conn, QStringLiteral("ADMIN"));

  const QString sql = QStringLiteral("SELECT * FROM NM_DALVO");
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-base"));
  db.setDatabaseName(srv.url().mid(7));
  db.open();
  // The two alternate, so a slow moment of the machine falls on both.
  std::vector<double> core, bare;
  int n = 0, baseN = 0;
  for (int i = 0; i < kRuns; ++i) {
    t.restart();
    n = conn->open(QStringLiteral("DtsPNmDalvo"), sql, {}).rows.size();
    core.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    baseN = bareRead(db, sql, rows);
    bare.push_back(t.nsecsElapsed() / 1e6);
  }
  const double c = median(core), b = median(bare);
  const double ratio = b > 0 ? c / b : 0.0;
  const bool ok = n == rows && baseN == rows && ratio <= kLimit;
  std::printf("seed %d rows: %lld ms\n", rows, static_cast<long long>(seedMs));
  std::printf("open through core: %d rows in %.1f ms (median of %d)\n", n, c, kRuns);
  std::printf("bare query:        %d rows in %.1f ms (median of %d)\n", baseN, b, kRuns);
  std::printf("ratio core/bare:   %.2f (limit %.2f) %s\n", ratio, kLimit,
              ok ? "OK" : (n == rows && baseN == rows ? "OVER" : "ROWS MISSING"));
  return ok ? 0 : 1;
}
