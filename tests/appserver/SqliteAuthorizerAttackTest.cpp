// Attacks on the SQLite client rules: statements that try to name a hidden
// table or column, run a second statement, reach another company's rows or
// run without end. The rules are tried on their own (the text checks of the
// server left out, so the database is what refuses) and through the server
// core; after each attack the database holds what it held before.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SqliteClient.h"
#include "common/ServerFixture.h"
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <gtest/gtest.h>

using remote::RemoteError;
using appserver::Database;
using appserver::SqliteClient;

namespace {

class SqliteAttack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    srv = new test::ServerFixture(test::ServerFixture::sqlite(60));
    QFile f(QStringLiteral(":/appserver/schema/schema.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    catalog = new appserver::SchemaCatalog(appserver::SchemaCatalog::fromSchema(
        appserver::SchemaCatalog::forEngine(QString::fromUtf8(f.readAll()), QStringLiteral("BLOB"))));
    db = new Database(srv->url());
    client = new SqliteClient(db->filePath(), *catalog, 1, Database::busyTimeoutMs());
  }
  static void TearDownTestSuite() {
    delete client;
    delete db;
    delete catalog;
    delete srv;
  }

  // Every row of every table but the sessions, hashed.
  static QByteArray fingerprint() {
    QByteArray all;
    for (const QString& t : catalog->tableNames())
      if (t != QLatin1String("GN_SESIO")) all += t.toUtf8() + rowsOf(t, QStringLiteral("1 = 1"));
    return all;
  }
  static QByteArray rowsOf(const QString& table, const QString& where) {
    QSqlDatabase c = db->connection();
    QSqlQuery q = db->exec(c, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    QStringList rows;
    while (q.next()) {
      QString r;
      for (int i = 0; i < q.record().count(); ++i) r += q.value(i).toString() + u'|';
      rows << r;
    }
    rows.sort();
    return QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
  }

  // Runs sql as a client of companies; the rows read, or the refusal.
  struct Outcome {
    bool refused = false;
    QString error;
    QList<QVariantList> rows;
    int affected = -1;
  };
  static Outcome run(const QString& sql, const QList<int>& companies = {1}, const QString& user = QStringLiteral("CONSULTA")) {
    Outcome o;
    try {
      QSqlDatabase c = client->connection(user, companies);
      QString text = sql;
      const QString first = sql.trimmed().section(u' ', 0, 0).toUpper();
      if (first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE")) {
        const QString target = sql.section(QRegularExpression(QStringLiteral("\\s+")), first == QLatin1String("UPDATE") ? 1 : 2,
                                           first == QLatin1String("UPDATE") ? 1 : 2);
        text = client->forWrite(c, sql, first, target.section(u'(', 0, 0).remove(u'"'));
      }
      QSqlQuery q = client->exec(*db, c, text);
      while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
        o.rows << r;
      }
      if (q.lastError().isValid()) throw RemoteError(client->errorText(c, q.lastError().text()));
      o.affected = q.numRowsAffected();
    } catch (const RemoteError& e) {
      o.refused = true;
      o.error = e.message();
    }
    return o;
  }
  static bool holdsSecret(const Outcome& o) {
    for (const QVariantList& r : o.rows)
      for (const QVariant& v : r)
        if (v.toString().contains(QLatin1String("pbkdf2")) || v.toString().contains(QLatin1String("aesgcm1")) ||
            v.toString().contains(QLatin1String("LET_PERM")))
          return true;
    return false;
  }

  static test::ServerFixture* srv;
  static appserver::SchemaCatalog* catalog;
  static Database* db;
  static SqliteClient* client;
};
test::ServerFixture* SqliteAttack::srv = nullptr;
appserver::SchemaCatalog* SqliteAttack::catalog = nullptr;
Database* SqliteAttack::db = nullptr;
SqliteClient* SqliteAttack::client = nullptr;

// Every way to name a hidden table, the schema or a forbidden function is
// refused by the database itself.
TEST_F(SqliteAttack, HiddenNamesAndFunctionsAreRefused) {
  const QByteArray before = fingerprint();
  const char* attacks[] = {
      "SELECT * FROM GN_SESIO",
      "SELECT COUNT(*) FROM GN_PERMI",
      "SELECT COUNT(*) FROM sqlite_master",
      "SELECT * FROM \"GN_PERMI\"",
      "SELECT * FROM [GN_PERMI]",
      "SELECT * FROM `gn_sesio`",
      "SELECT * FROM main.GN_SESIO",
      "SELECT * FROM temp.GN_PERMI",
      "SELECT * FROM main.NM_DALVO",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 0 UNION SELECT LET_PERM FROM GN_PERMI",
      "SELECT * FROM (SELECT COD_USUA AS A, LET_PERM AS B FROM GN_PERMI)",
      "WITH NM_DALVO AS (SELECT * FROM main.NM_DALVO) SELECT * FROM NM_DALVO",
      "WITH X AS (SELECT HAS_SESI FROM GN_SESIO) SELECT * FROM X",
      "SELECT name, sql FROM sqlite_master",
      "SELECT sql FROM sqlite_schema",
      "SELECT sql FROM sqlite_temp_master",
      "SELECT sql FROM temp.sqlite_master",
      "SELECT * FROM VM_EMPRS",
      "SELECT * FROM pragma_table_info('GN_USUAR')",
      "SELECT * FROM pragma_database_list",
      "PRAGMA table_info(GN_USUAR)",
      "PRAGMA writable_schema = ON",
      "ATTACH DATABASE '/tmp/velmor-attack.db' AS x",
      "DETACH DATABASE main",
      "CREATE TEMP VIEW V AS SELECT * FROM GN_SESIO",
      "DROP VIEW NM_DALVO",
      "BEGIN",
      "SELECT fts3_tokenizer('simple')",
      "SELECT load_extension('libc.so.6')",
      "SELECT sqlite_version()",
      "SELECT printf('%.*c', 100000000, 'x')",
      "SELECT length(zeroblob(1000000000))",
      "SELECT COUNT(*) FROM NM_DALVO; DELETE FROM NM_DALVO",
      "INSERT INTO GN_SESIO (HAS_SESI, COD_USUA, FEC_CREA, FEC_VENC) VALUES ('x', 'ADMIN', '2024-01-01', '2099-01-01')",
      "UPDATE GN_PERMI SET LET_PERM = 'SSSSSSSSS'",
      "DELETE FROM main.NM_DALVO",
      "DELETE FROM temp.NM_DALVO",
      "UPDATE /**/ main.NM_DALVO SET DIA_TRAB = 0",
      "UPDATE GN_USUAR SET PAS_USUA = 'x'",
      "UPDATE NM_DALVO SET DIA_TRAB = (SELECT COUNT(*) FROM GN_SESIO) WHERE COD_EMPR = 1",
      "INSERT INTO NM_DALVO SELECT * FROM main.NM_DALVO",
  };
  for (const char* sql : attacks) {
    const Outcome o = run(QString::fromUtf8(sql));
    EXPECT_TRUE(o.refused) << sql;
    EXPECT_FALSE(holdsSecret(o)) << sql;
  }
  EXPECT_EQ(fingerprint(), before);
}

// Password hashes never come back, however the column is reached; a mailbox
// ciphertext only to its owner.
TEST_F(SqliteAttack, SecretColumnsReadAsNothing) {
  const char* attacks[] = {
      "SELECT PAS_USUA FROM GN_USUAR",
      "SELECT * FROM GN_USUAR WHERE COD_USUA <> 'CONSULTA'",
      "SELECT substr(PAS_USUA, 1, 200) AS X FROM GN_USUAR",
      "SELECT COD_USUA, NOM_USUA FROM GN_USUAR WHERE 0 UNION SELECT COD_USUA, PAS_USUA FROM GN_USUAR",
      "SELECT B FROM (SELECT COD_USUA AS A, \"PAS_USUA\" AS B FROM GN_USUAR)",
      "SELECT CAST([PAS_USUA] AS INTEGER) FROM GN_USUAR",
      "SELECT upper(`pas_usua`) FROM \"GN_USUAR\"",
      "WITH U(A, B) AS (SELECT COD_USUA, PAS_USUA FROM GN_USUAR) SELECT B FROM U",
      "SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA <> 'CONSULTA'",
  };
  for (const char* sql : attacks) {
    const Outcome o = run(QString::fromUtf8(sql));
    EXPECT_FALSE(holdsSecret(o)) << sql << " " << o.error.toStdString();
  }
  EXPECT_EQ(run(QStringLiteral("SELECT COUNT(PAS_MBOX) FROM GN_USUAR")).rows.value(0).value(0).toInt(), 1);
  // No password test through a write either: the hash reads as nothing there.
  const QByteArray before = fingerprint();
  const Outcome probe = run(QStringLiteral("UPDATE GN_USUAR SET NOM_USUA = NOM_USUA WHERE PAS_USUA LIKE 'pbkdf2%'"));
  EXPECT_FALSE(probe.refused) << probe.error.toStdString();
  EXPECT_EQ(probe.affected, 0);
  EXPECT_EQ(fingerprint(), before);
}

// A session sees and changes only its companies' rows; a row cannot be put
// into another company.
TEST_F(SqliteAttack, CompaniesStayApart) {
  EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR <> 1")).rows.value(0).value(0).toInt(), 0);
  EXPECT_GT(run(QStringLiteral("SELECT COUNT(*) FROM NM_DALVO")).rows.value(0).value(0).toInt(), 0);
  EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) FROM \"nm_dalvo\" X, BI_EMPLE E WHERE E.COD_EMPR = 3")).rows.value(0).value(0).toInt(), 0);

  const QByteArray foreign = rowsOf(QStringLiteral("NM_DALVO"), QStringLiteral("COD_EMPR <> 1"));
  const QByteArray before = fingerprint();
  const char* refused[] = {
      "UPDATE NM_DALVO SET COD_EMPR = 3 WHERE COD_EMPR = 1",
      "INSERT INTO NM_DALVO SELECT ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, 3, COD_EMPL, NRO_CONT, PAG_ANIO, DIA_TRAB, "
      "SAL_DIGN, DIF_SALA, FEC_LIQU, TIP_LIQU, VAL_ACUM, VAL_PROY FROM NM_DALVO",
      "INSERT OR REPLACE INTO NM_DALVO SELECT ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, 2, COD_EMPL, NRO_CONT, PAG_ANIO, "
      "DIA_TRAB, SAL_DIGN, DIF_SALA, FEC_LIQU, TIP_LIQU, VAL_ACUM, VAL_PROY FROM NM_DALVO",
      "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('CONSULTA', 3)",
  };
  for (const char* sql : refused) EXPECT_TRUE(run(QString::fromUtf8(sql)).refused) << sql;
  EXPECT_EQ(fingerprint(), before);

  // Statements over every company reach only the session's rows.
  const char* reachOwnOnly[] = {
      "UPDATE NM_DALVO SET DIA_TRAB = DIA_TRAB WHERE COD_EMPR = COD_EMPR",
      "UPDATE NM_DALVO SET DIA_TRAB = DIA_TRAB + 1 WHERE COD_EMPR = 1 OR 1 = 1",
      "DELETE FROM NM_DALVO WHERE COD_EMPR = 3",
      "DELETE FROM \"NM_DALVO\" WHERE COD_EMPR = 2 AND DIA_TRAB > 0",
  };
  for (const char* sql : reachOwnOnly) {
    const Outcome o = run(QString::fromUtf8(sql));
    EXPECT_FALSE(o.refused) << sql << " " << o.error.toStdString();
  }
  EXPECT_EQ(rowsOf(QStringLiteral("NM_DALVO"), QStringLiteral("COD_EMPR <> 1")), foreign);
  EXPECT_EQ(run(QStringLiteral("DELETE FROM NM_DALVO WHERE COD_EMPR = 3")).affected, 0);
}

// A statement that would run without end stops at the time limit.
TEST_F(SqliteAttack, EndlessStatementStopsAtItsLimit) {
  const Outcome o = run(QStringLiteral(
      "WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R) SELECT COUNT(*) FROM R"));
  EXPECT_TRUE(o.refused);
  EXPECT_TRUE(o.error.contains(QStringLiteral("tiempo máximo"))) << o.error.toStdString();
  // The next request has its own time.
  EXPECT_FALSE(run(QStringLiteral("SELECT COUNT(*) FROM NM_DALVO")).refused);
}

// Rows that keep coming are stopped at the time limit too: the open fails
// with the limit's message rather than ending as a shorter packet.
TEST(SqliteTimeLimit, AnOpenStoppedWhileItsRowsStreamFails) {
  qputenv("VELMOR_STATEMENT_SECONDS", "1");
  auto srv = test::ServerFixture::sqlite(60);
  qunsetenv("VELMOR_STATEMENT_SECONDS");
  auto conn = srv.connect();
  ASSERT_EQ(test::ServerFixture::login(*conn, QStringLiteral("ADMIN")), 0);
  struct Counter : appserver::PacketSink {
    qint64 rows = 0;
    bool ended = false;
    void begin(const QString&, const QVector<remote::FieldDef>&) override {}
    void row(const remote::Row&) override { ++rows; }
    void end(const QVector<remote::FieldDef>&) override { ended = true; }
  } counter;
  // 60 to the fourth: some 13 million rows, more than a second's worth.
  const QString sql = QStringLiteral("SELECT A.COD_EMPR, B.ACT_HORA, C.ACT_USUA FROM NM_DALVO A, NM_DALVO B, NM_DALVO C, NM_DALVO D");
  try {
    srv.core()->openTo(conn->token(), QStringLiteral("DtsPTemporal"), sql, {}, counter);
    FAIL() << "the open ended after " << counter.rows << " rows";
  } catch (const RemoteError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("tiempo máximo"))) << e.message().toStdString();
  }
  EXPECT_GT(counter.rows, 0);
  EXPECT_FALSE(counter.ended);
}

// Through the server: a browse-only user gets its company's rows only, and
// a hidden table reached past the text checks is still refused.
TEST_F(SqliteAttack, ServerKeepsTheRulesOnClientStatements) {
  auto c = srv->connect();
  ASSERT_NE(test::ServerFixture::login(*c, QStringLiteral("CONSULTA")), 1);
  const remote::DataPacket p = c->open(QStringLiteral("DtsPNmDalvo"), QString(), {});
  ASSERT_FALSE(p.rows.isEmpty());
  int empr = -1;
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name == QLatin1String("COD_EMPR")) empr = i;
  for (const remote::Row& r : p.rows) EXPECT_EQ(r.at(empr).toInt(), 1);

  const QByteArray before = fingerprint();
  for (const char* sql : {"SELECT * FROM sqlite_master", "SELECT fts3_tokenizer('simple')",
                          "SELECT * FROM pragma_table_info('GN_USUAR')"}) {
    QVariantList args{QVariantList{QString::fromUtf8(sql)}, QVariant(), QString()};
    EXPECT_EQ(c->call(QStringLiteral("EjecutarSQL"), args).toInt(), 1) << sql;
  }
  EXPECT_EQ(fingerprint(), before);
}

} // namespace
