/*
 * Checks the pure text functions that turn a form's main SELECT into a group DELETE or UPDATE,
 * without a database or a dialog. Both builders keep the query's table and WHERE condition, and
 * both are run over the same list of queries they must refuse with a GroupSqlError. The value
 * checks go through buildSetPart, which makes the list of assignments for the UPDATE. The last
 * test covers the helpers that read the table name back out of a finished statement and split a
 * list of changes.
 */
#include "framework/GroupStatements.h"

#include <gtest/gtest.h>

using namespace groupsql;

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
}

TEST(GroupDelete, BuildsStatementFromMainQuery) {
  // The second result line is the table and its condition without the word FROM. In the 'ANA.1'
  // case, a removal of the alias that ignored case and quotes would leave 'AN1' and so select
  // other rows.
  struct Case { const char* sql; const char* line2; };
  const Case cases[] = {
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR = 1", "NM_DALVO WHERE COD_EMPR = 1"},
      {"SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1 AND A.COD_EMPL = 7",
       "NM_DALVO WHERE COD_EMPR = 1 AND COD_EMPL = 7"},
      // lines of the statement joined; ORDER BY is cut (databases refuse it)
      {"SELECT * FROM NM_DALVO\r\nWHERE COD_EMPR = 1\r\nORDER BY COD_EMPL", "NM_DALVO WHERE COD_EMPR = 1"},
      // string constants keep their letter case; alias text inside literals stays
      {"select a.* from nm_dalvo a where a.COD_EMPR = 1 and a.TIP_LIQU = 'a' and a.NRO_CONT <> 'ANA.1'",
       "nm_dalvo where COD_EMPR = 1 and TIP_LIQU = 'a' and NRO_CONT <> 'ANA.1'"},
      // a sub-query keeps every alias
      {"SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT B.COD_EMPL FROM NM_CONTR B WHERE B.IND_ACTI = 'A')",
       "NM_DALVO WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT B.COD_EMPL FROM NM_CONTR B WHERE B.IND_ACTI = 'A')"},
  };
  for (const Case& c : cases) {
    const QStringList lines = generarSqlBorrado(q(c.sql));
    // A wrong number of lines has to end the test here, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2) << c.sql;
    EXPECT_EQ(lines[0], QStringLiteral(" DELETE "));
    EXPECT_EQ(lines[1], q(c.line2)) << c.sql;
  }
}

TEST(GroupStatements, RefusesSeveralTablesAndMissingCompany) {
  struct Case { const char* sql; QString message; };
  // The first two queries do restrict the company, so the second table is the sole ground for
  // refusing them. In the last one COD_EMPR stands inside a string constant, which must not count
  // as a company condition.
  const Case cases[] = {
      {"SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.COD_EMPR = 1", kSingleTable},
      {"SELECT A.* FROM NM_DALVO A JOIN NM_CONTR B ON A.NRO_CONT = B.NRO_CONT WHERE A.COD_EMPR = 1", kSingleTable},
      {"SELECT * FROM NM_DALVO", kNoCompany},
      {"SELECT * FROM NM_DALVO ORDER BY COD_EMPL", kNoCompany},
      {"SELECT * FROM NM_DALVO WHERE TIP_LIQU = 'COD_EMPR'", kNoCompany},
  };
  // A valid number, so a refusal of the update can come from the query alone.
  const QVector<UpdateItem> items{{"PAG_ANIO", "N", "2024"}};
  for (const Case& c : cases) {
    try {
      generarSqlBorrado(q(c.sql));
      ADD_FAILURE() << "delete accepted: " << c.sql;
    } catch (const GroupSqlError& e) {
      EXPECT_EQ(e.message(), c.message) << c.sql;
    }
    // The update is tried apart from the delete, so that both builders are shown to refuse with
    // the same message.
    try {
      buildGroupUpdate(q(c.sql), items);
      ADD_FAILURE() << "update accepted: " << c.sql;
    } catch (const GroupSqlError& e) {
      EXPECT_EQ(e.message(), c.message) << c.sql;
    }
  }
  // Only commas between tables count. The one inside '1,2' and the one in the ORDER BY list leave
  // a query single-table, and a missing company condition plays no part in this check.
  EXPECT_FALSE(esTablaUnica(q("SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.COD_EMPR = 1")));
  EXPECT_FALSE(esTablaUnica(q("SELECT * FROM NM_DALVO A LEFT JOIN NM_CONTR B ON 1=1")));
  EXPECT_TRUE(esTablaUnica(q("SELECT * FROM NM_DALVO WHERE NRO_CONT IN ('1,2')")));
  EXPECT_TRUE(esTablaUnica(q("SELECT * FROM NM_DALVO ORDER BY COD_EMPR, COD_EMPL")));
}

TEST(GroupUpdate, BuildsStatementWithAuditParameters) {
  // Numbers go in bare and strings in quotes, while DIA_TRAB has no value and is left out of the
  // SET list. The audit fields stay as named parameters to be filled in later. The second
  // statement below also shows trimming: " O'Brien " becomes 'O''Brien'.
  const QVector<UpdateItem> items{
      {"PAG_ANIO", "N", "2024"}, {"DIA_TRAB", "N", ""}, {"TIP_LIQU", "S", "A"}};
  EXPECT_EQ(buildGroupUpdate(q("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1"), items),
            q("Update NM_DALVO set  PAG_ANIO = 2024,  TIP_LIQU = 'A', ACT_USUA = :PST_COD_USUA, "
              "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = 1"));
  // alias removed, ORDER BY cut, quotes doubled, constants keep their case
  EXPECT_EQ(buildGroupUpdate(q("SELECT A.*\nFROM NM_DALVO A\nWHERE A.COD_EMPR = 1 AND A.TIP_LIQU = 'n'\nORDER BY A.COD_EMPL"),
                             {{"NRO_CONT", "S", " O'Brien "}, {"FEC_LIQU", "D", "31/12/2024"}}),
            q("Update NM_DALVO set  NRO_CONT = 'O''Brien',  FEC_LIQU = '31/12/2024', ACT_USUA = :PST_COD_USUA, "
              "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = 1 AND TIP_LIQU = 'n'"));
  // With no value to set, the result is empty instead of an UPDATE that would touch the audit
  // fields alone.
  EXPECT_TRUE(buildGroupUpdate(q("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1"), {{"PAG_ANIO", "N", ""}}).isEmpty());
}

TEST(GroupUpdate, RefusesValuesTheStatementCannotExpress) {
  // Numbers enter the statement without quotes, so the text must be a plain number: "1,5" would
  // read as two list entries and "--1" would begin an SQL comment. A decimal point needs a digit
  // before it, so ".5" is refused as well.
  for (const char* bad : {"12a", "1,5", "1; DROP TABLE NM_DALVO", "--1", ".5", ""}) {
    if (!*bad) continue;
    EXPECT_THROW(buildSetPart({{"PAG_ANIO", "N", q(bad)}}), GroupSqlError) << bad;
  }
  // A leading sign and outer spaces are accepted.
  for (const char* good : {"0", "-12", "+3.25", " 7 "})
    EXPECT_NO_THROW(buildSetPart({{"PAG_ANIO", "N", q(good)}})) << good;
  // A field with an empty type code, such as the blob column in the dialog's field list, cannot
  // take a typed value.
  EXPECT_THROW(buildSetPart({{"BMP_REPO", "", "x"}}), GroupSqlError);
  // Dates: the session's format or ISO, nothing a date column cannot hold.
  for (const char* bad : {"hola", "31/02/2024", "2024-13-01"})
    EXPECT_THROW(buildSetPart({{"FEC_LIQU", "D", q(bad)}}), GroupSqlError) << bad;
  for (const char* good : {"31/12/2024", "2024-12-31", " 01/06/2024 "})
    EXPECT_NO_THROW(buildSetPart({{"FEC_LIQU", "D", q(good)}})) << good;
}

TEST(GroupStatements, LogTableAndChangeList) {
  // The table is the first word of the second line in a delete, and the word after "Update" in an
  // update. The second argument tells which form to expect.
  EXPECT_EQ(tablaDeLog(q(" DELETE \r\nNM_DALVO WHERE COD_EMPR = 1"), q("D")), q("NM_DALVO"));
  EXPECT_EQ(tablaDeLog(q("Update NM_DALVO set  PAG_ANIO = 2024 WHERE COD_EMPR = 1"), q("E")), q("NM_DALVO"));
  // Pairs are separated by commas and keep their order, with the field name before the equals sign
  // and the value after it.
  const auto pairs = splitChangeList(q("PAG_ANIO=2024,TIP_LIQU=A"));
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[1].first, q("TIP_LIQU"));
  EXPECT_EQ(pairs[1].second, q("A"));
}
