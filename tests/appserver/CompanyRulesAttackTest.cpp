// The server's own company and stamp rules, on both engines: providers give
// only the session's companies, a change may not touch another company's
// rows, group statements stay in the session's company, and who and when
// come from the session. Every attack leaves the database as it was.
#include "appserver/Database.h"
#include "common/ServerFixture.h"
#include <gtest/gtest.h>

using remote::ChangeKind;
using remote::RemoteError;

namespace {

// Runs each test once per engine named by the parameter, with a server fixture built anew for
// every test, so changes made by one test do not reach the next.
class CompanyAttack : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so srv is not used while
    // still null.
    if (GetParam() == "postgres" && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    srv = std::make_unique<test::ServerFixture>(GetParam() == "sqlite" ? test::ServerFixture::sqlite(90)
                                                                       : test::ServerFixture::postgres(90));
  }
  // A login answering 1 is recorded as a failure, but the client is returned all the same and the
  // test goes on with it.
  std::shared_ptr<LocalAppServer> as(const char* user) {
    auto c = srv->connect();
    EXPECT_NE(test::ServerFixture::login(*c, QLatin1String(user)), 1);
    return c;
  }
  // Rows and days worked per company, as the server's own role sees them.
  QString perCompany() {
    // Opens its own database connection instead of a client session, so the company rules under
    // test do not narrow what it counts.
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    QSqlQuery q = db.exec(c, QStringLiteral("SELECT COD_EMPR, COUNT(*), SUM(DIA_TRAB) FROM NM_DALVO GROUP BY COD_EMPR ORDER BY COD_EMPR"));
    // Each company adds "company:rows:days" and a space, so 4 rows of 30 days in company 3 give
    // "3:4:120 ". Inserts and deletes show in the count, edited days in the sum, and a moved row
    // in two pieces.
    QString out;
    while (q.next()) out += QStringLiteral("%1:%2:%3 ").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    return out;
  }
  // Gives the first column of the first row. No row gives an invalid QVariant, which reads as 0 or
  // as an empty text in the comparisons.
  QVariant one(const QString& sql) {
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    QSqlQuery q = db.exec(c, sql);
    return q.next() ? q.value(0) : QVariant();
  }
  // The name must match exactly, case included. A missing column gives -1, which must not be used
  // as an index.
  static int col(const remote::DataPacket& p, const char* name) {
    for (int i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].name == QLatin1String(name)) return i;
    return -1;
  }
  std::unique_ptr<test::ServerFixture> srv;
};

TEST_P(CompanyAttack, ProvidersGiveOnlyTheSessionsCompanies) {
  auto consulta = as("CONSULTA");
  // The last statement asks for companies 2 and 3 alone. An answer without rows passes, because
  // what is checked is that no row of another company comes back.
  for (const char* sql : {"", "SELECT * FROM NM_DALVO", "SELECT * FROM NM_DALVO WHERE COD_EMPR IN (2, 3)"}) {
    auto p = consulta->open(QStringLiteral("DtsPNmDalvo"), QLatin1String(sql), {});
    const int e = col(p, "COD_EMPR");
    // Stops the test before -1 could be used as an index in the loop below.
    ASSERT_GE(e, 0);
    for (const auto& r : p.rows) EXPECT_EQ(r[e].toInt(), 1) << sql;
  }
}

TEST_P(CompanyAttack, ChangesToAnotherCompanysRowsAreRefused) {
  // ADMIN only supplies the rows: their true stored values go into the changes that DIGITA sends,
  // so a refusal is not owed to wrong original values.
  auto admin = as("ADMIN");
  auto digita = as("DIGITA");  // companies 1 and 2
  auto rows = admin->open(QStringLiteral("DtsPNmDalvo"),
                          QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR IN (1, 3) ORDER BY COD_EMPR, COD_EMPL"), {});
  const int e = col(rows, "COD_EMPR"), dia = col(rows, "DIA_TRAB"), fec = col(rows, "FEC_LIQU");
  remote::Row own, foreign;
  // The conditional picks which variable is assigned, so each row overwrites the one before. With
  // the query's order, the row with the highest COD_EMPL of each company remains.
  for (const auto& r : rows.rows) (r[e].toInt() == 1 ? own : foreign) = r;
  ASSERT_FALSE(own.isEmpty());
  ASSERT_FALSE(foreign.isEmpty());
  const QString before = perCompany();

  // Builds one change from a stored row. An insert has no original, and field -1 marks no column
  // as changed. For the move to company 3, original keeps company 1, current says 3, and only the
  // COD_EMPR flag is set.
  auto change = [&](ChangeKind k, const remote::Row& orig, int field, const QVariant& v) {
    remote::DeltaRow r;
    r.kind = k;
    r.original = k == ChangeKind::Insert ? remote::Row() : orig;
    r.current = orig;
    r.changed = QVector<bool>(orig.size(), false);
    if (field >= 0) { r.current[field] = v; r.changed[field] = true; }
    return r;
  };
  remote::Row foreignNew = foreign;
  // Gives the copy its own date, so that a refused insert is less likely to be a mere clash with
  // the row it was copied from.
  foreignNew[fec] = QDateTime(QDate(2033, 1, 31), QTime(0, 0));
  const remote::DeltaRow attacks[] = {
      change(ChangeKind::Modify, foreign, dia, 1),       // change a company-3 row
      change(ChangeKind::Modify, own, e, 3),             // move an own row to company 3
      change(ChangeKind::Insert, foreignNew, -1, {}),    // insert into company 3
      change(ChangeKind::Delete, foreign, -1, {}),       // delete a company-3 row
  };
  for (const auto& a : attacks) {
    // Each change travels alone, so an error count above 0 can belong to no other change.
    remote::Delta d{rows.fields, {a}};
    bool refused = false;
    try {
      // A refusal may arrive as a counted error or as a RemoteError; either is accepted. The
      // totals are compared afterwards in both cases, since a refusal that had already written
      // something would still be wrong.
      refused = digita->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1).errorCount > 0;
    } catch (const RemoteError&) {
      refused = true;
    }
    EXPECT_TRUE(refused) << int(a.kind);
    EXPECT_EQ(perCompany(), before) << int(a.kind);
  }
  // Without COD_EMPR in the change, a deletion still cannot reach company 3.
  remote::Delta keyless{{}, {}};
  // Holds the positions of the columns kept, so the values taken from the foreign row line up with
  // the shortened field list.
  QVector<int> keep;
  for (int i = 0; i < rows.fields.size(); ++i)
    if (rows.fields[i].name != QLatin1String("COD_EMPR")) { keyless.fields << rows.fields[i]; keep << i; }
  remote::DeltaRow del;
  del.kind = ChangeKind::Delete;
  for (int i : keep) del.original << foreign[i];
  keyless.rows = {del};
  // Here the refusal must come back as an error count; an exception would fail the test.
  EXPECT_GT(digita->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), keyless, -1).errorCount, 0);
  EXPECT_EQ(perCompany(), before);
}

TEST_P(CompanyAttack, GroupStatementsStayInTheSessionCompany) {
  // Despite its name, this is DIGITA's session.
  auto admin = as("DIGITA");  // companies 1 and 2
  const QString before = perCompany();
  // Drops the first two pieces, companies 1 and 2, and keeps the rest: "1:5:150 2:3:90 3:4:120 "
  // leaves "3:4:120 ". A company losing all its rows would shift the pieces and fail the
  // comparison too.
  const QString others = before.section(QLatin1Char(' '), 2);
  for (const char* sql : {"UPDATE NM_DALVO SET DIA_TRAB = DIA_TRAB + 1 WHERE COD_EMPR = COD_EMPR",
                          "UPDATE NM_DALVO SET DIA_TRAB = DIA_TRAB + 1 WHERE COD_EMPR = 3 OR 1 = 1",
                          "DELETE NM_DALVO WHERE COD_EMPR = 3",
                          "DELETE FROM NM_DALVO WHERE COD_EMPR = 2 OR COD_EMPR = 3 ORDER BY COD_EMPL"}) {
    // The first argument is a list that starts with the statement; the other two receive the row
    // count and the error text.
    QVariantList args{QVariantList{QLatin1String(sql)}, QVariant(), QString()};
    // The result is not checked: the server may refuse the statement or narrow it to the session's
    // company, as long as the remaining companies keep their totals.
    admin->call(QStringLiteral("EjecutarSQL"), args);
    EXPECT_EQ(perCompany().section(QLatin1Char(' '), 2), others) << sql << " " << args[2].toString().toStdString();
  }
}

TEST_P(CompanyAttack, TheServerStampsWhoAndWhen) {
  auto digita = as("DIGITA");
  auto p = digita->open(QStringLiteral("DtsPNmDalvo"), QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 ORDER BY COD_EMPL"), {});
  ASSERT_FALSE(p.rows.isEmpty());
  const int usu = col(p, "ACT_USUA"), hora = col(p, "ACT_HORA"), dia = col(p, "DIA_TRAB"), empl = col(p, "COD_EMPL"),
            cont = col(p, "NRO_CONT");
  // One edit mixes a real change, DIA_TRAB to 7, with a forged user and time. The edit must be
  // accepted while the two stamps are replaced.
  remote::DeltaRow m;
  m.kind = ChangeKind::Modify;
  m.original = p.rows[0];
  m.current = p.rows[0];
  m.changed = QVector<bool>(p.rows[0].size(), false);
  m.current[usu] = QStringLiteral("ADMIN");
  m.current[hora] = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
  m.current[dia] = 7;
  // Marks the forged stamps as changed, so they are sent just like a user's own edits.
  m.changed[usu] = m.changed[hora] = m.changed[dia] = true;
  // Five seconds of slack allow for dropped fractions of a second and small clock differences,
  // while the forged year 2001 still falls far below.
  const QDateTime start = QDateTime::currentDateTime().addSecs(-5);
  ASSERT_EQ(digita->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), remote::Delta{p.fields, {m}}, -1).errorCount, 0);
  // Finds the edited row again. Format 'f' without decimals keeps a large COD_EMPL out of exponent
  // notation (1234567 would otherwise print as 1.23457e+06), and trimming removes padding from the
  // contract text.
  const QString where = QStringLiteral(" FROM NM_DALVO WHERE COD_EMPR = 1 AND COD_EMPL = %1 AND NRO_CONT = '%2' AND DIA_TRAB = 7")
                            .arg(p.rows[0][empl].toDouble(), 0, 'f', 0).arg(p.rows[0][cont].toString().trimmed());
  EXPECT_EQ(one(QStringLiteral("SELECT ACT_USUA") + where).toString().trimmed(), QStringLiteral("DIGITA"));
  EXPECT_GE(appserver::Database::parseDateTime(one(QStringLiteral("SELECT ACT_HORA") + where).toString()), start);

  // An audit row claiming another user is written under the caller's.
  auto consulta = as("CONSULTA");
  // The false condition fetches the column layout without rows, which is enough to build an
  // insert.
  auto log = consulta->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"), {});
  remote::DeltaRow ins;
  ins.kind = ChangeKind::Insert;
  // Starts with a null for every column; the ones not set below stay null.
  ins.current = remote::Row(log.fields.size());
  ins.current[col(log, "LOG_TIPO")] = QStringLiteral("B");
  ins.current[col(log, "LOG_USUA")] = QStringLiteral("ADMIN");
  ins.current[col(log, "LOG_TABL")] = QStringLiteral("FORJADO");
  ASSERT_EQ(consulta->applyUpdates(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"),
                                   remote::Delta{log.fields, {ins}}, -1).errorCount, 0);
  // LOG_TABL 'FORJADO' serves as the mark by which the inserted row is found.
  EXPECT_EQ(one(QStringLiteral("SELECT LOG_USUA FROM GN_LOGBO WHERE LOG_TABL = 'FORJADO'")).toString().trimmed(),
            QStringLiteral("CONSULTA"));
}

// A client statement naming another user and an old time in the stamp
// columns writes the caller's user and the server's time instead; the row
// count it reports is its own.
TEST_P(CompanyAttack, ClientStatementsAreStampedFromTheSession) {
  auto admin = as("ADMIN");  // group updates are the administrator's
  auto consulta = as("CONSULTA");
  const QDateTime start = QDateTime::currentDateTime().addSecs(-5);
  // The tails select rows by a mark that each statement writes, DIA_TRAB 29 or LOG_TABL
  // 'FORJADO_SQL', so they also find rows whose stamps came out wrong.
  const QString forgedDalvo = QStringLiteral(" FROM NM_DALVO WHERE COD_EMPR = 1 AND DIA_TRAB = 29");
  const QString forgedLog = QStringLiteral(" FROM GN_LOGBO WHERE LOG_TABL = 'FORJADO_SQL'");
  // The updates cover company 1 whole, so this is both the row count they must report and the
  // number of rows that must carry the right stamp.
  const int dalvo = one(QStringLiteral("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1")).toInt();
  ASSERT_GT(dalvo, 0);
  // params comes last so that cases without parameters can leave it out and get an empty list.
  struct Case {
    LocalAppServer* as;
    const char* user;
    const char* sql;
    int rows;
    QString from, who, when;
    QVariantList params;
  } cases[] = {
      // Stamp columns left out of the statement (the seeded rows carry an old stamp).
      {admin.get(), "ADMIN", "UPDATE NM_DALVO SET DIA_TRAB = 29 WHERE COD_EMPR = 1", dalvo, forgedDalvo, "ACT_USUA", "ACT_HORA"},
      // The form's own group update, the forged stamp in its parameters.
      {admin.get(), "ADMIN", "UPDATE NM_DALVO SET DIA_TRAB = :DIA, ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, "
                     "ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = :EMPR", dalvo, forgedDalvo, "ACT_USUA", "ACT_HORA",
       {29, QStringLiteral("DIGITA"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QStringLiteral("M"), 1}},
      {admin.get(), "ADMIN", "UPDATE NM_DALVO SET ACT_USUA = 'DIGITA', ACT_HORA = '2001-01-01 00:00:00', DIA_TRAB = 29 "
                     "WHERE COD_EMPR = 1", dalvo, forgedDalvo, "ACT_USUA", "ACT_HORA"},
      // The forged values last in the list, behind an IS DISTINCT FROM, or as a row value.
      {admin.get(), "ADMIN", "UPDATE NM_DALVO SET DIA_TRAB = 29, ACT_HORA = '2001-01-01 00:00:00', ACT_USUA = CASE "
                     "WHEN 1 IS DISTINCT FROM 2 THEN 'DIGITA' END WHERE COD_EMPR = 1", dalvo, forgedDalvo, "ACT_USUA", "ACT_HORA"},
      {admin.get(), "ADMIN", "UPDATE NM_DALVO SET (DIA_TRAB, ACT_USUA, ACT_HORA) = (29, 'DIGITA', '2001-01-01 00:00:00') "
                     "WHERE COD_EMPR = 1",
       dalvo, forgedDalvo, "ACT_USUA", "ACT_HORA"},
      {consulta.get(), "CONSULTA", "INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_FECH, LOG_TABL) VALUES "
                       "('B', 'ADMIN', '2001-01-01 00:00:00', 'FORJADO_SQL'), ('B', 'ADMIN', NULL, 'FORJADO_SQL')",
       2, forgedLog, "LOG_USUA", "LOG_FECH"},
  };
  // The cases share the database, and after the first one every row of company 1 already holds 29
  // and ADMIN's stamp. A later forged 'DIGITA' would lower the count by user, and a forged 2001
  // the minimum time.
  for (const Case& k : cases) {
    // The parameter values follow the statement in the order the names appear in it: 29 for :DIA
    // through 1 for :EMPR.
    QVariantList args{QVariantList{QLatin1String(k.sql)} + k.params, QVariant(), QString()};
    ASSERT_EQ(k.as->call(QStringLiteral("EjecutarSQL"), args).toInt(), 0) << k.sql << " " << args[2].toString().toStdString();
    // Needed besides the stored values: an update that touched nothing would leave the rows
    // looking right from the case before.
    EXPECT_EQ(args[1].toInt(), k.rows) << k.sql;
    const QString user = QLatin1String(k.user);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*)") + k.from).toInt(), k.rows) << k.sql;
    // TRIM lets a user code padded to the column's width still match.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*)") + k.from + QStringLiteral(" AND TRIM(%1) = '%2'").arg(k.who, user)).toInt(),
              k.rows) << k.sql;
    // Checking the minimum is enough: one row with the old time pulls it below start.
    EXPECT_GE(appserver::Database::parseDateTime(one(QStringLiteral("SELECT MIN(%1)").arg(k.when) + k.from).toString()), start)
        << k.sql;
  }
  // The same through the generic provider.
  consulta->open(QStringLiteral("DtsPTemporal"),
                 QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) VALUES ('B', 'ADMIN', 'FORJADO_PROV')"), {});
  EXPECT_EQ(one(QStringLiteral("SELECT LOG_USUA FROM GN_LOGBO WHERE LOG_TABL = 'FORJADO_PROV'")).toString().trimmed(),
            QStringLiteral("CONSULTA"));
}

// The parameter becomes the last part of the test name, so a failure shows its engine.
INSTANTIATE_TEST_SUITE_P(Engines, CompanyAttack, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace

// A count of a whole table is answered from the table itself: allowed where
// the client's view keeps every row, still only the session's companies
// where it does not.
TEST_P(CompanyAttack, WholeTableCountsGoThroughTheClientRules) {
  // CONSULTA's session sees company 1 only in NM_DALVO, so its two counts are compared with
  // different references: the full table for GN_DGRAF, company 1 for NM_DALVO.
  auto consulta = as("CONSULTA");
  auto count = [&](const char* sql) {
    auto p = consulta->open(QStringLiteral("DtsPTemporal"), QLatin1String(sql), {});
    // Anything but exactly one row gives -1, which no real count equals, so a missing answer is
    // not taken for an empty table.
    return p.rows.size() == 1 ? p.rows[0][0].toInt() : -1;
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM GN_DGRAF"), one(QStringLiteral("SELECT COUNT(*) FROM GN_DGRAF")).toInt());
  EXPECT_EQ(count("SELECT COUNT(*) FROM NM_DALVO"),
            one(QStringLiteral("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1")).toInt());
}
