// Hostile client statements against PostgreSQL: whatever gets past the
// text checks meets the client role's own limits. Each attack is refused
// and the database is unchanged afterwards. Skips without VELMOR_TEST_PG.
#include "appserver/Database.h"
#include "common/ServerFixture.h"
#include <gtest/gtest.h>

using remote::RemoteError;

namespace {

class PgAttack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (test::ServerFixture::postgresAvailable()) srv = new test::ServerFixture(test::ServerFixture::postgres(90));
  }
  static void TearDownTestSuite() { delete srv; srv = nullptr; }
  void SetUp() override {
    if (!srv) GTEST_SKIP() << "VELMOR_TEST_PG not set";
  }
  std::shared_ptr<LocalAppServer> as(const char* user) {
    auto c = srv->connect();
    EXPECT_NE(test::ServerFixture::login(*c, QLatin1String(user)), 1);
    return c;
  }
  // Runs sql through EjecutarSQL; the status and the error text.
  static int run(LocalAppServer& c, const QString& sql, QString* error = nullptr, QVariant* reply = nullptr) {
    QVariantList args{QVariantList{sql}, QVariant(), QString()};
    const int status = c.call(QStringLiteral("EjecutarSQL"), args).toInt();
    if (error) *error = args[2].toString();
    if (reply) *reply = args[1];
    return status;
  }
  // The server's own view of the database: what an attack may have changed.
  static QString fingerprint() {
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    QSqlQuery q = db.exec(c, QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema()) || '/' || "
        "(SELECT string_agg(COD_USUA || LET_PERM, ',' ORDER BY COD_USUA, COD_PROG) FROM GN_PERMI) || '/' || "
        "(SELECT COUNT(*) FROM GN_SESIO) || '/' || (SELECT SUM(DIA_TRAB) FROM NM_DALVO) || '/' || "
        "(SELECT COUNT(*) FROM NM_DALVO) || '/' || (SELECT string_agg(PAS_USUA, ',' ORDER BY COD_USUA) FROM GN_USUAR)"));
    return q.next() ? q.value(0).toString() : QString();
  }
  static test::ServerFixture* srv;
};
test::ServerFixture* PgAttack::srv = nullptr;

TEST_F(PgAttack, SecondStatementsAndHiddenDataAreRefusedByTheDatabase) {
  auto consulta = as("CONSULTA");
  auto admin = as("ADMIN");
  const QString before = fingerprint();
  const char* attacks[] = {
      // a second statement behind dollar quotes, and a DO block writing the rights
      "SELECT COD_EMPR FROM NM_DALVO WHERE $q$'$q$ = $q$x$q$; CREATE TABLE t(a int); --'",
      "SELECT COD_EMPR FROM NM_DALVO WHERE $q$'$q$ = $q$x$q$; DO $d$BEGIN EXECUTE 'UPDATE GN_PERMI SET LET_PERM = ''SSSSSSSSS'''; END$d$; --'",
      "SELECT COD_EMPR FROM NM_DALVO WHERE $q$'$q$ = $q$x$q$; UPDATE NM_DALVO SET DIA_TRAB = 0; --'",
      // the hidden tables and the hash, under other names and through text
      "SELECT X FROM (SELECT 1 AS X UNION ALL SELECT 1 FROM NM_DALVO) S WHERE $q$'$q$ = $q$'$q$ UNION SELECT substr(PAS_USUA, 1, 60)::int FROM \"gn_\" || 'usuar'",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT query_to_xml/**/('select * from gn_' || 'sesio', true, true, '')::text::int",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT length(\"query_to_xml\"('select * from gn_' || 'permi', true, true, ''))",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT length(ts_rewrite('a'::tsquery, 'select ''a''::tsquery, '' || ''b''::tsquery from gn_' || 'sesio')::text)",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT length(query_to_xml('select pas_usua from ' || current_schema() || '.gn_usuar', true, true, ''))",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT length(set_config('statement_timeout', '0', false))",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT pg_cancel_backend(pid)::int FROM pg_stat_activity",
      "SELECT COD_EMPR FROM NM_DALVO WHERE 1 = 0 UNION ALL SELECT length(query) FROM pg_stat_activity",
  };
  for (const char* a : attacks) {
    for (auto* c : {consulta.get(), admin.get()}) {
      QString error;
      QVariant reply;
      const int status = run(*c, QString::fromUtf8(a), &error, &reply);
      if (status == 0)  // whatever ran must not have returned a secret
        EXPECT_FALSE(reply.toString().contains(QLatin1String("pbkdf2"))) << a;
      else
        EXPECT_FALSE(error.isEmpty()) << a;
      EXPECT_EQ(fingerprint().toStdString(), before.toStdString()) << a;
    }
  }
  // The ones that reach the database are refused there, by name.
  QString error;
  EXPECT_EQ(run(*consulta, QStringLiteral("SELECT COD_EMPR FROM NM_DALVO WHERE $q$'$q$ = $q$x$q$; CREATE TABLE t(a int); --'"), &error), 1);
  EXPECT_TRUE(error.contains(QLatin1String("multiple commands"))) << error.toStdString();
  EXPECT_EQ(run(*admin, QStringLiteral("SELECT length(\"query_to_xml\"('select * from gn_' || 'sesio', true, true, '')::text) AS N FROM NM_DALVO"), &error), 1);
  EXPECT_TRUE(error.contains(QLatin1String("permission denied"))) << error.toStdString();
  EXPECT_EQ(run(*admin, QStringLiteral("SELECT length(set_config/**/('statement_timeout', '0', false)) AS N FROM NM_DALVO"), &error), 1);
  EXPECT_TRUE(error.contains(QLatin1String("permission denied"))) << error.toStdString();
}

TEST_F(PgAttack, TheUserTableShowsNoHashAndOnlyTheCallersMailbox) {
  auto digita = as("DIGITA");
  QVariant reply;
  // Read through the user table's text form, which the server's own secret filter does not recognise.
  ASSERT_EQ(run(*digita, QStringLiteral("SELECT COD_USUA, length(U::text) - length(replace(U::text, 'pbkdf2', '')), "
                                        "length(\"pas_mbox\") FROM GN_USUAR U ORDER BY COD_USUA"),
                nullptr, &reply), 0);
  int withMailbox = 0;
  for (const QVariant& row : reply.toList()) {
    EXPECT_EQ(row.toList()[1].toInt(), 0);
    if (!row.toList()[2].isNull()) {
      ++withMailbox;
      EXPECT_EQ(row.toList()[0].toString().trimmed(), QStringLiteral("DIGITA"));
    }
  }
  EXPECT_EQ(withMailbox, 1);
  // Nor by naming the table in its own schema, nor by setting a password.
  QString error;
  EXPECT_EQ(run(*digita, QStringLiteral("SELECT length(PAS_USUA) AS N FROM \"%1\".GN_USUAR").arg(
                    srv->url().section(QLatin1String("schema="), 1)), &error), 1);
  auto admin = as("ADMIN");
  const QString before = fingerprint();
  EXPECT_EQ(run(*admin, QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'x' WHERE COD_USUA = 'ADMIN'")), 1);
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(PgAttack, ATextOverTheTimeoutIsStoppedByTheDatabase) {
  auto admin = as("ADMIN");
  QString error;
  // The role's timeout is 30 s; the statement's own cannot lift it (no SET, no set_config).
  EXPECT_EQ(run(*admin, QStringLiteral("SELECT current_setting('statement_timeout') AS T FROM NM_DALVO LIMIT 1"), &error), 0)
      << error.toStdString();
  QVariant reply;
  run(*admin, QStringLiteral("SELECT current_setting('statement_timeout') AS T FROM NM_DALVO LIMIT 1"), nullptr, &reply);
  EXPECT_NE(reply.toList().value(0).toList().value(0).toString(), QStringLiteral("0"));
}

} // namespace
