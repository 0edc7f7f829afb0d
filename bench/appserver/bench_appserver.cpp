// Seeds N salary rows (argv[1], default 100000) in a temporary SQLite
// database, then opens them all through the server core and, as the
// floors, reads the same rows with a bare forward-only query of the Qt
// driver and with the SQLite library itself (each cell into a value), 5
// times each. Prints the medians and their ratios; the core may take at
// most 1.15 times each floor.
#include "common/ServerFixture.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../common/Median.h"

namespace {

constexpr int kRuns = 5;
constexpr double kLimit = 1.15;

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

// The same rows read with the SQLite library: each cell into the value of
// its stored type, texts as Qt strings.
int libraryRead(const QString& path, const QString& sql, int rows) {
  sqlite3* db = nullptr;
  // One thread uses it: no locking in every call (as the Qt driver opens it).
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
  QVector<QVector<QVariant>> out;
  out.reserve(rows);
  const int cols = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    QVector<QVariant> r(cols);
    for (int c = 0; c < cols; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: r[c] = qlonglong(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: r[c] = sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
          r[c] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
          break;
        case SQLITE_BLOB:
          r[c] = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
          break;
        default: break;
      }
    }
    out.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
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
  // They alternate, so a slow moment of the machine falls on each.
  std::vector<double> core, bare, library;
  int n = 0, baseN = 0, libN = 0;
  for (int i = 0; i < kRuns; ++i) {
    t.restart();
    n = conn->open(QStringLiteral("DtsPNmDalvo"), sql, {}).rows.size();
    core.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    baseN = bareRead(db, sql, rows);
    bare.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    libN = libraryRead(srv.url().mid(7), sql, rows);
    library.push_back(t.nsecsElapsed() / 1e6);
  }
  const double c = median(core), b = median(bare), l = median(library);
  const double ratio = b > 0 ? c / b : 0.0, libRatio = l > 0 ? c / l : 0.0;
  const bool allRows = n == rows && baseN == rows && libN == rows;
  const bool ok = allRows && ratio <= kLimit && libRatio <= kLimit;
  std::printf("seed %d rows: %lld ms\n", rows, static_cast<long long>(seedMs));
  std::printf("open through core: %d rows in %.1f ms (median of %d)\n", n, c, kRuns);
  std::printf("bare query:        %d rows in %.1f ms (median of %d)\n", baseN, b, kRuns);
  std::printf("SQLite library:    %d rows in %.1f ms (median of %d)\n", libN, l, kRuns);
  std::printf("ratio core/bare:   %.2f (limit %.2f) %s\n", ratio, kLimit,
              ratio <= kLimit ? "OK" : "OVER");
  std::printf("ratio core/library: %.2f (limit %.2f) %s\n", libRatio, kLimit,
              libRatio <= kLimit ? "OK" : "OVER");
  if (!allRows) std::printf("ROWS MISSING\n");
  return ok ? 0 : 1;
}
