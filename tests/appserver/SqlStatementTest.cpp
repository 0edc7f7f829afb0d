// Statement checks, password hashes and the schema catalog.
#include "appserver/AccessRules.h"
#include "appserver/Crypto.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SqlStatement.h"
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

using namespace appserver;

// Runs fixed SQL texts, passwords and the bundled schema script through the static functions of
// the server core and compares the results with literals, without opening a database. The
// statement tests walk tables of cases: a text goes into the parser or a SET list rewriter, and
// what comes out must match to the character. The hash and catalog tests check properties of one
// value step by step. No test leaves state for another, so they can run in any order.
struct Refused { const char* sql; const char* reason; };

TEST(SqlStatement, RefusesWhatIsNotOneDmlStatement) {
  // Each reason is only a fragment of the message, so the wording around it can change freely.
  // Blank text and a lone comment are refused with the same reason, since neither leaves a
  // statement once comments are skipped.
  const Refused cases[] = {
      {"DROP TABLE NM_DALVO", "empieza con \"DROP\""},
      {"CREATE TABLE X (A INTEGER)", "empieza con \"CREATE\""},
      {"PRAGMA table_info(NM_DALVO)", "empieza con \"PRAGMA\""},
      {"ATTACH DATABASE 'x.db' AS y", "empieza con \"ATTACH\""},
      {"SELECT 1; DELETE FROM NM_DALVO", "una sentencia por llamada"},
      {"SELECT 1 ;; SELECT 2", "una sentencia por llamada"},
      {"WITH a AS (SELECT 1) SELECT * FROM a", "WITH"},
      {"SELECT * INTO COPIA FROM NM_DALVO", "INTO"},
      {"INSERT INTO NM_DALVO SELECT * FROM NM_DALVO WHERE 1=1 ON CONFLICT DO NOTHING", "ON CONFLICT"},
      {"INSERT OR REPLACE INTO NM_DALVO SELECT * FROM NM_DALVO", "INSERT INTO"},
      {"SELECT 'abc FROM NM_DALVO", "sin cerrar"},
      {"SELECT * FROM NM_DALVO /* x", "sin cerrar"},
      {"   ", "vacía"},
      {"-- nada", "vacía"},
  };
  for (const Refused& c : cases) {
    try {
      SqlStatement::parse(QString::fromUtf8(c.sql));
      // Reached only when parse returns instead of throwing. ADD_FAILURE records the case and lets
      // the loop go on, where FAIL would leave the test at the first accepted statement.
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const remote::RemoteError& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.sql << " -> " << e.message().toStdString();
    }
  }
}

TEST(SqlStatement, AcceptsOneStatementAndRewritesParameters) {
  // params holds one entry per "?" of the positional text, in order, and a "?" the client wrote
  // itself gets an empty name. The UPDATE case with two named parameters and one "?" therefore
  // gives three entries, the last one "". Colons inside quotes and the "::" cast are not
  // parameters.
  struct Case { const char* sql; SqlStatement::Kind kind; const char* table; const char* positional; QStringList params; };
  // The DELETE cases show two rewrites: a missing FROM is put in, and a trailing ORDER BY is cut
  // together with its parameters, so ":A ... ORDER BY :B" keeps only A. An ORDER BY inside a
  // subquery's parentheses stays.
  const Case cases[] = {
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR = :P_COD_EMPR;", SqlStatement::Select, "NM_DALVO",
       "SELECT * FROM NM_DALVO WHERE COD_EMPR = ?", {"P_COD_EMPR"}},
      {"SELECT ';' AS X, ':NOPE' FROM GN_EMPRE -- ; DROP TABLE X", SqlStatement::Select, "GN_EMPRE",
       "SELECT ';' AS X, ':NOPE' FROM GN_EMPRE", {}},
      {" DELETE \r\nNM_DALVO WHERE COD_EMPR = 1 ORDER BY COD_EMPL", SqlStatement::Delete, "NM_DALVO",
       "DELETE \r\nFROM NM_DALVO WHERE COD_EMPR = 1", {}},
      {"DELETE FROM NM_DALVO WHERE COD_EMPL = :A ORDER BY :B", SqlStatement::Delete, "NM_DALVO",
       "DELETE FROM NM_DALVO WHERE COD_EMPL = ?", {"A"}},
      {"DELETE FROM NM_DALVO ORDER WHERE COD_EMPR", SqlStatement::Delete, "NM_DALVO", "DELETE FROM NM_DALVO", {}},
      {"DELETE\"NM_DALVO\" WHERE COD_EMPR = 1", SqlStatement::Delete, "NM_DALVO",
       "DELETE FROM \"NM_DALVO\" WHERE COD_EMPR = 1", {}},
      {"DELETE FROM NM_DALVO WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR ORDER BY 1) ORDER BY 1",
       SqlStatement::Delete, "NM_DALVO",
       "DELETE FROM NM_DALVO WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR ORDER BY 1)", {}},
      {"Update NM_DALVO set  DIA_TRAB = 2, ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA WHERE COD_EMPR = ?",
       SqlStatement::Update, "NM_DALVO",
       "Update NM_DALVO set  DIA_TRAB = 2, ACT_USUA = ?, ACT_HORA = ? WHERE COD_EMPR = ?",
       {"PST_COD_USUA", "PDT_ACT_HORA", ""}},
      {"insert into GN_LOGBO (LOG_TIPO) values (:T)", SqlStatement::Insert, "GN_LOGBO",
       "insert into GN_LOGBO (LOG_TIPO) values (?)", {"T"}},
      {"SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.X::text = B.Y", SqlStatement::Select, "NM_DALVO",
       "SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.X::text = B.Y", {}},
  };
  for (const Case& c : cases) {
    const SqlStatement st = SqlStatement::parse(QString::fromUtf8(c.sql));
    EXPECT_EQ(st.kind, c.kind) << c.sql;
    // With several tables in the FROM, the first one is the target, and a quoted name comes back
    // without its quotes.
    EXPECT_EQ(st.targetTable.toStdString(), c.table) << c.sql;
    EXPECT_EQ(st.positionalSql.toStdString(), c.positional) << c.sql;
    EXPECT_EQ(st.paramNames, c.params) << c.sql;
  }
}

// The new item goes before the first word that ends the SET list at the outer level. A WHERE
// inside parentheses or a string does not end it, nor does the FROM of IS NOT DISTINCT FROM.
// Statements other than UPDATE come back unchanged.
TEST(SqlStatement, AssignmentsGoAtTheEndOfTheSetList) {
  const QString add = QStringLiteral("S = 1");
  const struct {
    const char* sql;
    // Compared exactly, spaces included: when nothing follows the list, the result still ends in a
    // space, as in "S = 1 ".
    const char* want;
  } cases[] = {
      {"UPDATE T SET A = 1", "UPDATE T SET A = 1, S = 1 "},
      {"UPDATE T SET A = (SELECT B FROM U WHERE C = 1) WHERE D = 2", "UPDATE T SET A = (SELECT B FROM U WHERE C = 1), S = 1 WHERE D = 2"},
      {"UPDATE T SET A = B IS NOT DISTINCT FROM C FROM U WHERE D = 2", "UPDATE T SET A = B IS NOT DISTINCT FROM C, S = 1 FROM U WHERE D = 2"},
      {"UPDATE T SET A = 'WHERE' RETURNING A", "UPDATE T SET A = 'WHERE', S = 1 RETURNING A"},
      {"UPDATE T SET A = 1 ORDER BY B LIMIT 2", "UPDATE T SET A = 1, S = 1 ORDER BY B LIMIT 2"},
      {"UPDATE T SET A = 1;", "UPDATE T SET A = 1, S = 1 ;"},
      {"DELETE FROM T WHERE A = 1", "DELETE FROM T WHERE A = 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(appserver::SqlStatement::withAssignments(QLatin1String(c.sql), add).toStdString(), c.want) << c.sql;
}

// The stamp columns' own items give way to the server's; the "?" they held
// are reported so their values can go too.
TEST(SqlStatement, StampAssignmentsReplaceTheStatementsOwn) {
  // Names the columns whose items are taken out, while add carries the items put in. Both must
  // cover the same columns, or one would be set twice or lost.
  const QStringList stamp{QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA")};
  const QString add = QStringLiteral("ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3)");
  const struct {
    const char* sql;
    const char* want;  // "" when the list is left to the engine's triggers
    // Zero-based positions of the "?" that went away with their items. In the first case A holds
    // 0, the two stamps 1 and 2, and E 3, so {1, 2} is reported; a "?" inside a removed subquery
    // counts as well.
    QList<int> dropped;
  } cases[] = {
      {"UPDATE T SET A = ?, ACT_USUA = ?, ACT_HORA = ?, E = ? WHERE B = ?",
       "UPDATE T SET A = ?, E = ?, ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3) WHERE B = ?", {1, 2}},
      {"UPDATE T SET act_hora = (SELECT MAX(X) FROM U WHERE Y = ?), A = 1",
       "UPDATE T SET A = 1, ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3)", {0}},
      {"UPDATE T SET \"act_usua\" = 'X', A = B IS DISTINCT FROM C FROM U WHERE D = ?",
       "UPDATE T SET A = B IS DISTINCT FROM C, ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3) FROM U WHERE D = ?", {}},
      {"UPDATE T SET A = 'ACT_USUA = 1' RETURNING ACT_USUA;",
       "UPDATE T SET A = 'ACT_USUA = 1', ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3) RETURNING ACT_USUA;", {}},
      // Another column with the name in upper case quotes is left as it is.
      {"UPDATE T SET \"ACT_USUA\" = 1", "UPDATE T SET \"ACT_USUA\" = 1, ACT_USUA = 'U', ACT_HORA = LOCALTIMESTAMP(3)", {}},
      {"UPDATE T SET (A, ACT_USUA) = (1, 'X')", "", {}},
      {"UPDATE T SET ACT_USUA[1] = 'X'", "", {}},
      {"DELETE FROM T WHERE A = 1", "", {}},
  };
  for (const auto& c : cases) {
    // Starts with a stray 99 so that a function that only appends, without clearing the list
    // first, fails the cases that expect it empty.
    QList<int> dropped{99};
    EXPECT_EQ(appserver::SqlStatement::replacingAssignments(QLatin1String(c.sql), stamp, add, dropped).toStdString(), c.want)
        << c.sql;
    // As vectors: Qt compares two empty lists with a null pointer to memcmp.
    if (*c.want)
      EXPECT_EQ(std::vector<int>(dropped.begin(), dropped.end()), std::vector<int>(c.dropped.begin(), c.dropped.end()))
          << c.sql;
  }
}

TEST(Crypto, PasswordHashIsSaltedAndVerifies) {
  const QString a = crypto::hashPassword(QStringLiteral("clave"), 1000);
  const QString b = crypto::hashPassword(QStringLiteral("clave"), 1000);
  // Equal passwords must give different texts, which only a fresh salt per call can bring about.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(QLatin1String("pbkdf2-sha256$1000$")));
  EXPECT_FALSE(a.contains(QLatin1String("clave")));
  // verifyPassword gets no round count, so it has to read the 1000 from the stored text; hashes
  // made with another count keep verifying when the default changes.
  EXPECT_TRUE(crypto::verifyPassword(QStringLiteral("clave"), a));
  EXPECT_FALSE(crypto::verifyPassword(QStringLiteral("Clave"), a));
  // A stored value that is not in the hash format never matches, even when it equals the password
  // typed.
  EXPECT_FALSE(crypto::verifyPassword(QStringLiteral("clave"), QStringLiteral("clave")));
  EXPECT_GE(crypto::kPbkdf2Iterations, 100000);
}

TEST(SchemaCatalog, BothSchemasDescribeTheSameTables) {
  // Registers the embedded files by hand; when they are linked from a static library, the linker
  // may otherwise drop them and the open below would fail.
  Q_INIT_RESOURCE(appserver);
  QFile f(QStringLiteral(":/appserver/schema/schema.sql"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(f.readAll());
  // The one script serves both engines: "@" marks in it give way to the engine's own words, such
  // as the binary type passed here.
  const QString sqlite = SchemaCatalog::forEngine(script, QStringLiteral("BLOB"));
  const QString postgres = SchemaCatalog::forEngine(script, QStringLiteral("BYTEA"));
  EXPECT_FALSE(sqlite.contains('@'));
  EXPECT_TRUE(postgres.contains(QLatin1String("BMP_REPO BYTEA,")));
  const SchemaCatalog sa = SchemaCatalog::fromSchema(sqlite);
  const SchemaCatalog sb = SchemaCatalog::fromSchema(postgres);
  EXPECT_EQ(sa.tableNames(), sb.tableNames());
  // The lower case name also checks that the lookup ignores case.
  const CatalogTable* t = sa.table(QStringLiteral("nm_dalvo"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->key, (QStringList{"COD_EMPR", "COD_EMPL", "NRO_CONT", "FEC_LIQU", "TIP_LIQU"}));
  EXPECT_EQ(t->columns.first().name, QStringLiteral("ACT_USUA"));
  EXPECT_EQ(t->column(QStringLiteral("NRO_CONT"))->type, remote::FieldType::FixedString);
  EXPECT_EQ(t->column(QStringLiteral("NRO_CONT"))->size, 12);
  EXPECT_EQ(t->column(QStringLiteral("FEC_LIQU"))->type, remote::FieldType::DateTime);
  const CatalogTable* log = sa.table(QStringLiteral("GN_LOGBO"));
  ASSERT_TRUE(log);
  QStringList order;
  for (const auto& c : log->columns) order << c.name;
  // Compares the whole list in order, so a column added, removed or moved in the script fails
  // here.
  EXPECT_EQ(order, (QStringList{"LOG_TIPO", "LOG_USUA", "LOG_FECH", "LOG_TABL", "LOG_REGI", "LOG_DIPM", "LOG_NMBM", "LOG_EMPL"}));
  // BYTEA has to map to the same field type that clients know as Blob.
  EXPECT_EQ(sb.table(QStringLiteral("GN_EMPRE"))->column(QStringLiteral("BMP_REPO"))->type, remote::FieldType::Blob);
}
