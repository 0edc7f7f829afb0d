// Seeds N salary rows (default 100000) in a temporary SQLite database, then
// opens them all through the server core and, as the baseline, reads the
// same rows with a bare forward-only query. Prints times and the ratio.
#include "common/ServerFixture.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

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
  qint64 best = 1 << 30, baseBest = 1 << 30;
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    t.restart();
    n = conn->open(QStringLiteral("DtsPNmDalvo"), sql, {}).rows.size();
    best = std::min(best, t.elapsed());
  }
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-base"));
    db.setDatabaseName(srv.url().mid(7));
    db.open();
    for (int i = 0; i < 3; ++i) {
      t.restart();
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
      baseBest = std::min(baseBest, t.elapsed());
    }
  }
  std::printf("seed %d rows: %lld ms\n", rows, static_cast<long long>(seedMs));
  std::printf("open through core: %d rows in %lld ms\n", n, static_cast<long long>(best));
  std::printf("bare query:        %lld ms\n", static_cast<long long>(baseBest));
  std::printf("ratio core/bare:   %.2f\n", baseBest > 0 ? double(best) / double(baseBest) : 0.0);
  return n == rows ? 0 : 1;
}
