// The text rules of the master form's filters, as tables of cases.
#include "framework/FilterRules.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

std::string s(const QString& q) { return q.toStdString(); }

using Kind = FilterRules::FieldKind;

// The decent-salary table's kinds by field name.
Kind kindOf(const QString& field) {
  // Knows the fields by their exact names in capitals. Numbers and unknown names both fall under
  // Other, whose values are written without quotes.
  if (field == "NRO_CONT" || field == "TIP_LIQU") return Kind::String;
  if (field == "FEC_LIQU" || field == "ACT_HORA") return Kind::Date;
  return Kind::Other;
}

}  // namespace

// Finds the alias of the given table among those in the FROM clause, whatever the letter case and
// with or without AS, and returns it in capitals. A keyword after the table, such as WHERE or
// ORDER, is no alias, and an empty or absent table gives an empty text.
TEST(FilterRules, AliasOfTheMainTable) {
  struct Case {
    const char* sql;
    const char* table;
    const char* alias;
  };
  const Case cases[] = {
      {"SELECT * FROM NM_DALVO\r\n", "NM_DALVO", ""},
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0", "NM_DALVO", ""},
      {"SELECT A.* FROM NM_DALVO A", "NM_DALVO", "A"},
      {"select a.* from nm_dalvo a where a.cod_empr = 1", "NM_DALVO", "A"},
      {"SELECT B.NOM_EMPL, A.* FROM BI_EMPLE B, NM_DALVO A WHERE A.COD_EMPL = B.COD_EMPL", "NM_DALVO", "A"},
      {"SELECT A.* FROM NM_DALVO AS A ORDER BY A.COD_EMPL", "NM_DALVO", "A"},  // the clause after it is no alias
      {"SELECT * FROM NM_DALVO ORDER BY COD_EMPL", "NM_DALVO", ""},
      {"SELECT * FROM NM_DALVO", "", ""},
      {"SELECT 1", "NM_DALVO", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(s(FilterRules::aliasTablaPrincipal(c.sql, c.table)), c.alias) << c.sql;
}

// Rebuilds the condition with one AND before each part, in capitals throughout, literals included.
// The prefix goes before the field name, inside UPPER( ) too, so upper(nro_cont) with A. becomes
// UPPER(A.NRO_CONT). An AND with nothing after it disappears.
TEST(FilterRules, HostConditionSplitsAtTheWordAndOutsideLiterals) {
  struct Case {
    const char* condition;
    const char* prefix;
    const char* text;
  };
  const Case cases[] = {
      {"AND COD_EMPL = 1234 AND NRO_CONT = '5'", "", " AND COD_EMPL = 1234 AND NRO_CONT = '5'"},
      {"and cod_empl = 1234", "A.", " AND A.COD_EMPL = 1234"},
      {"AND UPPER(NOM_EMPL) = UPPER('ana')", "", " AND UPPER(NOM_EMPL) = UPPER('ANA')"},
      {"AND upper(nro_cont) = 'x'", "A.", " AND UPPER(A.NRO_CONT) = 'X'"},
      // Values and names that hold the letters AND stay whole.
      {"AND NOM_EMPL = 'Alejandra' AND COD_EMPL = 1", "", " AND NOM_EMPL = 'ALEJANDRA' AND COD_EMPL = 1"},
      {"AND COD_BAND = 'A AND B'", "", " AND COD_BAND = 'A AND B'"},
      {"AND  AND COD_EMPL = 1", "", " AND COD_EMPL = 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(FilterRules::hostConditionText(c.condition, c.prefix)), c.text) << c.condition;
}

// The caller repeats the call while more is true and gets one name and value each time. Names come
// back in capitals and without UPPER( ); values lose their outer quotes, and a doubled quote
// inside becomes a single one.
TEST(FilterRules, HallarVariyValorTakesOnePieceAtATime) {
  struct Piece {
    const char* name;
    const char* value;
  };
  struct Case {
    const char* condition;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"AND COD_EMPL = 1234 AND NRO_CONT = '5'", {{"COD_EMPL", "1234"}, {"NRO_CONT", "5"}}},
      {"AND COD_EMPL = 99999", {{"COD_EMPL", "99999"}}},
      {"AND UPPER(nom_empl) = UPPER('ana')", {{"NOM_EMPL", "ana"}}},
      // Quoted values keep their blanks, case and letters AND.
      {"AND NOM_EMPL = 'ANA MARIA' AND COD_EMPL = 7", {{"NOM_EMPL", "ANA MARIA"}, {"COD_EMPL", "7"}}},
      {"AND NOM_EMPL = 'Alejandra' AND COD_EMPL = 7", {{"NOM_EMPL", "Alejandra"}, {"COD_EMPL", "7"}}},
      {"AND APE_EMPL = 'O''NEIL'", {{"APE_EMPL", "O'NEIL"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // A copy the calls can work on: each takes its piece off the front, so the text shrinks from
    // one round to the next.
    QString cadena = c.condition;
    bool more = true;
    std::vector<std::pair<std::string, std::string>> got;
    // The guard ends the loop after ten rounds, so a call that never clears more fails the check
    // below instead of hanging the test.
    for (int guard = 0; more && guard < 10; ++guard) {
      QString valor, campo;
      FilterRules::HallarVariyValor(cadena, more, valor, campo);
      got.emplace_back(s(campo), s(valor));
    }
    EXPECT_FALSE(more);
    // The sizes must agree before the loop indexes both lists, so a mismatch stops the test here.
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.pieces[i].name);
      EXPECT_EQ(got[i].second, c.pieces[i].value);
    }
  }
}

// Turns one saved key and value into a condition. A value that brings its own operator or keyword
// is kept as written; otherwise the field's kind decides. Strings and dates are quoted, a string
// with % uses like, and the rest follow a plain equals sign. Thus 12% on NRO_CONT gives like
// '12%', while 2020 on PAG_ANIO gives =2020.
TEST(FilterRules, SavedQueryConditions) {
  struct Case {
    const char* key;
    const char* value;
    const char* alias;
    const char* condition;  // "" = skipped
  };
  const Case cases[] = {
      {"COD_EMPL", ">5", "", "COD_EMPL>5"},
      {"COD_EMPL", "<= 7", "", "COD_EMPL<= 7"},
      {"FEC_LIQU", "2021/01/31", "", "FEC_LIQU='2021/01/31'"},
      {"FEC_LIQU", "BETWEEN '2021/01/01' AND '2021/01/31'", "", "FEC_LIQU BETWEEN '2021/01/01' AND '2021/01/31'"},
      {"PAG_ANIO", "BETWEEN 1 AND 5", "", "PAG_ANIO BETWEEN 1 AND 5"},
      {"PAG_ANIO", "between 1 and 5", "", "PAG_ANIO between 1 and 5"},
      {"SAL_DIGN", "EXPR(SAL_DIGN > 1000)", "", "(SAL_DIGN > 1000)"},
      {"NRO_CONT", "12%", "", "NRO_CONT like '12%'"},
      {"NRO_CONT", "C1", "", "NRO_CONT='C1'"},
      {"NRO_CONT", "O'NEIL", "", "NRO_CONT='O''NEIL'"},
      {"PAG_ANIO", "2020", "", "PAG_ANIO=2020"},
      // Numeric criteria that bring their own operator or keyword.
      {"PAG_ANIO", "= 2020", "", "PAG_ANIO= 2020"},
      {"PAG_ANIO", "IN (1,2)", "", "PAG_ANIO IN (1,2)"},
      {"PAG_ANIO", "IS NULL", "", "PAG_ANIO IS NULL"},
      // Aliased keys: the field loses the alias, the written name keeps it.
      {"A.NRO_CONT", "C1", "A", "NRO_CONT='C1'"},
      {"A.NRO_CONT", "C%", "A", "A.NRO_CONT like 'C%'"},
      {"a.COD_EMPL", ">5", "A", "a.COD_EMPL>5"},
      // Date placeholders and empty values are skipped.
      {"FEC_LIQU", "dd/MM/yyyy", "", ""},
      {"FEC_LIQU", "yyyy/mm/dd", "", ""},
      {"FEC_LIQU", "31/01/yy", "", ""},
      {"FEC_LIQU", "", "", ""},
  };
  for (const Case& c : cases) {
    auto kinds = [](const QString& f) { return kindOf(f); };
    // The key and value are added to the message because several cases share the same key.
    EXPECT_EQ(s(FilterRules::savedCondition(c.key, c.value, c.alias, kinds)), c.condition) << c.key << " " << c.value;
  }
  // The field of a key loses the alias prefix only when there is an alias.
  EXPECT_EQ(s(FilterRules::fieldOfKey("A.NRO_CONT", "")), "A.NRO_CONT");
  EXPECT_EQ(s(FilterRules::fieldOfKey("a.nro_cont", "A")), "NRO_CONT");
  EXPECT_EQ(s(FilterRules::fieldOfKey("NRO_CONT", "A")), "NRO_CONT");
  // The field's kind is asked only when a rule needs it.
  bool asked = false;
  // Stands in for a dataset without the field. It records that it was asked and then throws, so an
  // unneeded lookup cannot go unnoticed.
  auto failing = [&](const QString&) -> Kind {
    asked = true;
    throw std::runtime_error("no field");
  };
  // An operator in the value, or a date placeholder, settles the matter from the text alone, even
  // for a field that does not exist.
  EXPECT_EQ(s(FilterRules::savedCondition("XXX_XXXX", ">5", "", failing)), "XXX_XXXX>5");
  EXPECT_EQ(s(FilterRules::savedCondition("XXX_XXXX", "dd/MM/yyyy", "", failing)), "");
  EXPECT_FALSE(asked);
  // A bare 5 could need quotes or not, so here the kind must be asked, and the exception reaches
  // the caller.
  EXPECT_THROW(FilterRules::savedCondition("XXX_XXXX", "5", "", failing), std::runtime_error);
}

// The company restriction always comes first, so even a query without conditions stays within its
// company. AND joins it to the list, whose own items are joined with a lower-case and; the text is
// compared exactly.
TEST(FilterRules, SavedQueryWhereAndOrder) {
  EXPECT_EQ(s(FilterRules::savedWhere({}, "", 1)), "WHERE COD_EMPR = 1");
  EXPECT_EQ(s(FilterRules::savedWhere({}, "A", 2)), "WHERE A.COD_EMPR = 2");
  EXPECT_EQ(s(FilterRules::savedWhere({"COD_EMPL>5", "NRO_CONT='C1'"}, "", 1)),
            "WHERE COD_EMPR = 1 AND COD_EMPL>5 and NRO_CONT='C1'");
  EXPECT_EQ(s(FilterRules::savedWhere({"A.COD_EMPL>5"}, "A", 3)), "WHERE A.COD_EMPR = 3 AND A.COD_EMPL>5");

  struct Case {
    QStringList items;
    const char* order;
  };
  // An item reads as a field, a hyphen between blanks, and ASC or DESC. Items without a direction
  // or with another word are left out, so of the three in the last case only FEC_LIQU remains.
  const Case cases[] = {
      {{}, ""},
      {{"COD_EMPL - ASC"}, "ORDER BY COD_EMPL ASC"},
      {{"COD_EMPL - DESC", "NRO_CONT - ASC"}, "ORDER BY COD_EMPL DESC,NRO_CONT ASC"},
      {{"A.COD_EMPL - DESC"}, "ORDER BY A.COD_EMPL DESC"},
      {{"COD_EMPL", "NRO_CONT - SIDEWAYS", "FEC_LIQU - ASC"}, "ORDER BY FEC_LIQU ASC"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(FilterRules::savedOrder(c.items)), c.order) << s(c.items.join("|"));
}

// Puts a new condition in place of the snapshot's company restriction and all that follows it, 1=0
// included. What stands before the cut decides the joint: after a bare WHERE the new clause brings
// its own, and after AND it loses it. An empty order still leaves the blank before it, hence the
// trailing blanks in the expected texts.
TEST(FilterRules, ComposeFromTheCompanySnapshot) {
  struct Case {
    const char* snapshot;
    const char* alias;
    int company;
    const char* where;
    const char* order;
    const char* statement;
  };
  const Case cases[] = {
      // The worked example.
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0", "", 1, "WHERE COD_EMPR = 1 AND NRO_CONT like '12%'",
       "ORDER BY COD_EMPL ASC",
       "SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 AND NRO_CONT like '12%' ORDER BY COD_EMPL ASC"},
      {"SELECT * FROM NM_DALVO", "", 1, "WHERE COD_EMPR = 1", "", "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 "},
      {"SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 2 AND 1=0", "A", 2, "WHERE A.COD_EMPR = 2 AND A.COD_EMPL>5",
       "", "SELECT A.* FROM NM_DALVO A  WHERE A.COD_EMPR = 2 AND A.COD_EMPL>5 "},
      // The restriction written without blanks keeps the SELECT part.
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR=1 AND 1=0", "", 1, "WHERE COD_EMPR = 1", "",
       "SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 "},
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR =1", "", 1, "WHERE COD_EMPR = 1", "",
       "SELECT * FROM NM_DALVO  WHERE COD_EMPR = 1 "},
      // Company 10 is not company 1.
      {"SELECT * FROM NM_DALVO WHERE COD_EMPR = 10 AND COD_EMPR = 1", "", 1, "WHERE COD_EMPR = 1 AND X=1", "",
       "SELECT * FROM NM_DALVO WHERE COD_EMPR = 10 AND   COD_EMPR = 1 AND X=1 "},
      // A base statement with its own WHERE clause keeps it; only the
      // leading WHERE of the new condition goes.
      {"SELECT * FROM NM_DALVO WHERE TIP_LIQU = 'N' AND COD_EMPR = 1 AND 1=0", "", 1,
       "WHERE COD_EMPR = 1 AND NRO_CONT='WHERE'", "ORDER BY COD_EMPL ASC",
       "SELECT * FROM NM_DALVO WHERE TIP_LIQU = 'N' AND   COD_EMPR = 1 AND NRO_CONT='WHERE' ORDER BY COD_EMPL ASC"},
      // Without a company restriction in the snapshot the conditions follow its WHERE clause.
      {"SELECT * FROM NM_DALVO WHERE 1=0", "", 0, "WHERE COD_EMPR = 0 AND COD_EMPL>5", "",
       "SELECT * FROM NM_DALVO WHERE 1=0 AND COD_EMPR = 0 AND COD_EMPL>5 "},
  };
  // The company number must match as a whole: in the case with 10 and 1 the cut falls at the
  // second restriction, and the first one stays in the statement.
  for (const Case& c : cases)
    EXPECT_EQ(s(FilterRules::composeFromSnapshot(c.snapshot, c.alias, c.company, c.where, c.order)), c.statement)
        << c.snapshot;
}

// The filter passes its company and dates as parameters, not as text. The range takes in its start
// and leaves out its end, so the caller has to pass the day after the last one wanted. The alias
// goes before each field, in the order as well, but not before the parameter names.
TEST(FilterRules, AuditDateCondition) {
  const auto plain = FilterRules::auditDateSql("");
  EXPECT_EQ(s(plain.where),
            "WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_ACT_HORA_INIC AND ACT_HORA < :PDT_ACT_HORA_FINA");
  EXPECT_EQ(s(plain.order), "ORDER BY ACT_HORA");
  const auto aliased = FilterRules::auditDateSql("A");
  EXPECT_EQ(s(aliased.where), "WHERE A.COD_EMPR = :P_COD_EMPR AND A.ACT_HORA >= :PDT_ACT_HORA_INIC AND "
                              "A.ACT_HORA < :PDT_ACT_HORA_FINA");
  EXPECT_EQ(s(aliased.order), "ORDER BY A.ACT_HORA");
}
