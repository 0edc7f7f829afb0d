// Values read by the server come out as the database driver makes of them:
// timestamps with and without fractions of a second, rounded the driver's
// way, across a daylight-saving change, on both engines; on PostgreSQL every
// number and text the server reads from the driver's text or from the rows
// as the database copies them out, on SQLite every cell as the driver's
// value converted.
#include "appserver/Database.h"
#include "appserver/ValueReader.h"
#include "common/ServerFixture.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using appserver::Database;

namespace {

// Texts as PostgreSQL writes timestamps; Madrid moves its clocks on
// 2024-03-31 (02:00 -> 03:00) and 2024-10-27 (03:00 -> 02:00).
const char* const kTexts[] = {
    "2024-07-01 10:00:00",        "2024-07-01 10:00:00.5",     "2024-07-01 10:00:00.123456",
    "2024-07-01 10:00:00.1235",   "2024-07-01 10:00:59.9996",  "2024-12-31 23:59:59.99999",
    "2024-03-31 01:59:59.999",    "2024-03-31 02:30:00",       "2024-03-31 03:00:00.000001",
    "2024-10-27 02:30:00.25",     "2024-10-27 03:00:00",       "2024-02-29 00:00:00",
    "1899-12-30 00:00:00",        "2000-01-01 00:00:00.000500",
};

// Runs fn in a fresh thread with the Madrid time zone: the server keeps the
// local date-times each thread built, and those of another zone must not mix in.
void inMadrid(const std::function<void()>& fn) {
  const QByteArray before = qgetenv("TZ");
  qputenv("TZ", "Europe/Madrid");
  tzset();
  std::thread(fn).join();
  if (before.isEmpty()) qunsetenv("TZ");
  else qputenv("TZ", before);
  tzset();
}

// The same moment in the same local form, or both invalid.
void expectSame(const QDateTime& got, const QDateTime& want, const char* text) {
  ASSERT_EQ(got.isValid(), want.isValid()) << text;
  if (!want.isValid()) return;
  EXPECT_EQ(got, want) << text;
  EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << text;
  EXPECT_EQ(got.toString(Qt::ISODateWithMs), want.toString(Qt::ISODateWithMs)) << text;
}

TEST(PgTimestamp, ConvertsAsTheDriverDoesOrLeavesTheTextToIt) {
  inMadrid([] {
    for (const char* text : kTexts) {
      const QDateTime driver = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
      const QDateTime direct = Database::pgTimestamp(text, int(qstrlen(text)));
      // Invalid means "left to the driver" (a time the clocks skipped).
      if (direct.isValid() || driver.isValid()) expectSame(direct, driver, text);
    }
    for (const char* other : {"0044-03-15 10:00:00 BC", "infinity", "12024-07-01 10:00:00", "2024-07-01 10:00",
                              "2024-02-30 10:00:00", "2024-07-01 10:00:00+02", "2024-07-01T10:00:00"})
      EXPECT_FALSE(Database::pgTimestamp(other, int(qstrlen(other))).isValid()) << other;
  });
}

// A connection of the test's own to the fixture's database.
QSqlDatabase direct(const QString& url) {
  QSqlDatabase db;
  if (url.startsWith(QLatin1String("sqlite:"))) {
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("timestamps"));
    db.setDatabaseName(url.mid(7));
  } else {
    const QUrl u(url);
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("timestamps"));
    db.setHostName(u.host());
    db.setPort(u.port(5432));
    db.setUserName(u.userName());
    db.setDatabaseName(u.path().mid(1));
  }
  EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  const QString schema = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("schema"));
  if (!schema.isEmpty()) QSqlQuery(db).exec(QStringLiteral("SET search_path TO ") + schema);
  return db;
}

class Timestamps : public ::testing::TestWithParam<bool> {};

TEST_P(Timestamps, OpenReturnsTheStoredLocalTimes) {
  const bool pg = GetParam();
  if (pg && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
  inMadrid([pg] {
    auto srv = pg ? test::ServerFixture::postgres(3) : test::ServerFixture::sqlite(3);
    {
      QSqlDatabase db = direct(srv.url());
      int employee = 777000;
      for (const char* text : kTexts) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO NM_DALVO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, "
                                          "PAG_ANIO, DIA_TRAB, SAL_DIGN, DIF_SALA, FEC_LIQU, TIP_LIQU, VAL_ACUM, VAL_PROY) "
                                          "VALUES ('ADMIN', '%1', 'A', 1, %2, 'C1', 1, 360, 1, 0, '%1', 'A', 0, 0)")
                               .arg(QLatin1String(text))
                               .arg(employee++)))
            << text << " " << q.lastError().text().toStdString();
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("timestamps"));
    auto conn = srv.connect();
    ASSERT_EQ(test::ServerFixture::login(*conn, QStringLiteral("ADMIN")), 0);
    const remote::DataPacket p = conn->open(
        QStringLiteral("DtsPNmDalvo"), QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPL BETWEEN 777000 AND 777999 ORDER BY COD_EMPL"), {});
    ASSERT_EQ(p.rows.size(), qsizetype(std::size(kTexts)));
    int column = -1;
    for (int i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].name == QLatin1String("FEC_LIQU")) column = i;
    ASSERT_GE(column, 0);
    for (int r = 0; r < p.rows.size(); ++r) {
      const QString text = QString::fromLatin1(kTexts[r]);
      // The driver's conversion on PostgreSQL; on SQLite the server's own
      // reading of the stored text (milliseconds, cut).
      const QDateTime want = pg ? QDateTime::fromString(text, Qt::ISODate) : Database::parseDateTime(text);
      expectSame(p.rows[r][column].toDateTime(), want, kTexts[r]);
    }
  });
}

// The same value, type included (NaN equal to NaN, an empty text apart
// from a null one).
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.metaType() != b.metaType() || a.isNull() != b.isNull()) return false;
  if (a.metaType().id() == QMetaType::Double && std::isnan(a.toDouble())) return std::isnan(b.toDouble());
  if (a.metaType().id() == QMetaType::QString && a.toString().isNull() != b.toString().isNull()) return false;
  return a == b;
}

// Inserts one NM_DALVO row per list of values (ACT_USUA to CAS_CONT), each
// for an employee of its own, stamped at the given time.
void insertEdgeRows(QSqlDatabase& db, const std::vector<const char*>& rows, const QString& stampedAt) {
  int employee = 888000;
  for (const char* values : rows) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO NM_DALVO (ACT_USUA, NRO_CONT, TIP_LIQU, DIA_TRAB, SAL_DIGN, DIF_SALA, "
                                      "PAG_ANIO, VAL_ACUM, VAL_PROY, CAS_CONT, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, "
                                      "FEC_LIQU) VALUES (%1, %2, 'A', 1, %3, '2024-01-31')")
                           .arg(QString::fromUtf8(values), stampedAt)
                           .arg(employee++)))
        << q.lastError().text().toStdString();
  }
}

// Opens the statement through the server and compares every cell with what
// the driver reads directly, converted as the server converts it; returns
// the rows compared.
int expectCellsAsTheDriverReads(remote::IAppServer& conn, QSqlDatabase& db, const QString& sql, Database::Engine engine) {
  const remote::DataPacket p = conn.open(QStringLiteral("DtsPNmDalvo"), sql, {});
  QSqlQuery bare(db);
  bare.setForwardOnly(true);
  EXPECT_TRUE(bare.exec(sql));
  int r = 0;
  for (; bare.next(); ++r) {
    if (r >= p.rows.size()) {
      ADD_FAILURE() << "the driver reads more rows than the server sent: " << p.rows.size();
      break;
    }
    for (int c = 0; c < p.fields.size(); ++c) {
      const QVariant want = appserver::ValueReader::convert(bare.value(c), p.fields[c].type, engine);
      EXPECT_TRUE(sameValue(p.rows[r][c], want))
          << p.fields[c].name.toStdString() << " row " << r << ": " << p.rows[r][c].toString().toStdString()
          << " (" << p.rows[r][c].typeName() << ") instead of " << want.toString().toStdString();
    }
  }
  EXPECT_EQ(r, p.rows.size());
  return r;
}

TEST(PgValues, EveryCellIsWhatTheDriverReads) {
  if (!test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
  auto srv = test::ServerFixture::postgres(20);
  QSqlDatabase db = direct(srv.url());
  // Texts beyond ASCII, padded and empty; the edges of the number types.
  const std::vector<const char*> rows = {
      "'', 'ñandú', 'Ä', -32768, 1e+20, -0.1, 'NaN', 'Infinity', 123456789.123456789, NULL",
      "'X', ' ', 'B', 32767, -1.5e-300, 0, '-Infinity', 5e-324, -0.0, 2147483647",
      "'ADMIN', 'C1          ', 'C', 0, 0.30000000000000004, 1, 2, 3, 4, -2147483648",
      // Tabs, line breaks and backslashes travel escaped in a copy.
      "E'a\\tb\\\\c\\nd', E'\\\\N', 'D', 1, 2, 3, 4, 5, 6, 7",
  };
  ASSERT_NO_FATAL_FAILURE(insertEdgeRows(db, rows, QStringLiteral("LOCALTIMESTAMP")));
  const QString sql = QStringLiteral("SELECT * FROM NM_DALVO ORDER BY COD_EMPR, COD_EMPL, NRO_CONT, FEC_LIQU, TIP_LIQU");
  auto conn = srv.connect();
  ASSERT_EQ(test::ServerFixture::login(*conn, QStringLiteral("ADMIN")), 0);
  EXPECT_GE(expectCellsAsTheDriverReads(*conn, db, sql, Database::PostgreSQL), 24);

  // A statement without parameters is read as the database copies it out,
  // one with parameters through the driver: both give the same packet, for
  // table columns and computed ones (their types inferred, text sizes
  // measured).
  const QString computed = QStringLiteral(
      "SELECT COD_EMPL, ACT_USUA || '|' AS TXT, SAL_DIGN * 2 AS DOBLE, DIA_TRAB + 1 AS DIAS, FEC_LIQU AS FECHA, "
      "CAST(NULL AS VARCHAR(3)) AS NADA FROM NM_DALVO WHERE COD_EMPL >= %1 ORDER BY COD_EMPR, COD_EMPL, NRO_CONT");
  for (const QString& statement : {sql.left(sql.indexOf(QLatin1String(" ORDER"))) + QStringLiteral(" WHERE COD_EMPL >= %1") +
                                       sql.mid(sql.indexOf(QLatin1String(" ORDER"))),
                                   computed}) {
    const remote::DataPacket copied = conn->open(QStringLiteral("DtsPNmDalvo"), statement.arg(0), {});
    const remote::DataPacket driven = conn->open(QStringLiteral("DtsPNmDalvo"), statement.arg(QStringLiteral(":E")),
                                                 {remote::Param{QStringLiteral("E"), remote::FieldType::Integer, 0}});
    ASSERT_EQ(copied.fields.size(), driven.fields.size()) << statement.toStdString();
    for (int c = 0; c < copied.fields.size(); ++c) {
      const remote::FieldDef &a = copied.fields[c], &b = driven.fields[c];
      EXPECT_TRUE(a.name == b.name && a.type == b.type && a.size == b.size && a.readOnly == b.readOnly &&
                  a.inKey == b.inKey && a.required == b.required)
          << a.name.toStdString() << " in " << statement.toStdString();
    }
    ASSERT_EQ(copied.rows.size(), driven.rows.size());
    for (int row = 0; row < copied.rows.size(); ++row)
      for (int c = 0; c < copied.fields.size(); ++c)
        EXPECT_TRUE(sameValue(copied.rows[row][c], driven.rows[row][c]))
            << copied.fields[c].name.toStdString() << " row " << row << ": " << copied.rows[row][c].toString().toStdString()
            << " instead of " << driven.rows[row][c].toString().toStdString();
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("timestamps"));
}

// SQLite hands integers as 64-bit values; the narrow columns come out as
// the generic conversion makes them, at the edges of their range too.
TEST(SqliteValues, EveryCellIsWhatTheDriverReadsConverted) {
  auto srv = test::ServerFixture::sqlite(20);
  QSqlDatabase db = direct(srv.url());
  const std::vector<const char*> rows = {
      "'', 'ñandú', 'Ä', -32768, 1e+20, -0.1, 0, 2, 123456789.123456789, NULL",
      "'X', ' ', 'B', 32767, -1.5e-300, 0, 1, 5e-324, -0.0, 2147483647",
      "'ADMIN', 'C1          ', 'C', 0, 0.30000000000000004, 1, 2, 3, 4, -2147483648",
  };
  ASSERT_NO_FATAL_FAILURE(insertEdgeRows(db, rows, QStringLiteral("'2024-10-27 02:30:00.25'")));
  // SQLite keeps a value its column's type cannot take as it was given: a
  // text in a number column, a fraction in an integer one, bytes in a text
  // one, a number or a word in a timestamp one.
  ASSERT_NO_FATAL_FAILURE(insertEdgeRows(
      db, {"X'4142', 'N1', 'é', 'abc', 'x1', X'01', 2.5, '7', 8, 3.75", "'ADMIN', 'N2', '', 2.5, 1, 2, 3, 4, 5, 'n'"},
      QStringLiteral("20240101")));
  ASSERT_NO_FATAL_FAILURE(insertEdgeRows(db, {"'ADMIN', 'N3', 'A', 1, 2, 3, 4, 5, 6, 7"}, QStringLiteral("'no es fecha'")));
  const QString order = QStringLiteral(" ORDER BY COD_EMPR, COD_EMPL, NRO_CONT, FEC_LIQU, TIP_LIQU");
  const QString sql = QStringLiteral("SELECT * FROM NM_DALVO") + order;
  auto conn = srv.connect();
  ASSERT_EQ(test::ServerFixture::login(*conn, QStringLiteral("ADMIN")), 0);
  // Computed columns (types as the driver infers them), no row, one row.
  const QString computed = QStringLiteral(
      "SELECT COD_EMPL, ACT_USUA || 'é' AS TXT, SAL_DIGN * 2 AS DOBLE, DIA_TRAB + 1 AS DIAS, X'00FF' AS BIN, "
      "NULL AS NADA, '' AS VACIO, SAL_DIGN AS SALARIO, FEC_LIQU AS FECHA FROM NM_DALVO");
  for (const auto& [statement, rowCount] : std::vector<std::pair<QString, int>>{
           {sql, 26}, {computed + order, 26}, {sql.left(sql.indexOf(QLatin1String(" ORDER"))) + QStringLiteral(" WHERE 1 = 0"), 0},
           {computed + QStringLiteral(" WHERE COD_EMPL = 888000 AND NRO_CONT = 'N1'"), 1}})
    EXPECT_EQ(expectCellsAsTheDriverReads(*conn, db, statement, Database::SQLite), rowCount) << statement.toStdString();
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("timestamps"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Timestamps, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "PostgreSQL" : "SQLite"); });

} // namespace
