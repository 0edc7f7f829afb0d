// Statement building of the query-by-example button: analysis, entries,
// company restriction, contract / employee joins, filter quoting. The
// composed statements are also run on a small SQLite database so that
// the connectors are checked by a real SQL parser.
#include "qbe/QbeSql.h"
#include "common/QStringPrinter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The trailing line break is deliberate: the dataset keeps its statement in lines ending in CR LF,
// and the builder has to swallow that break so that the next clause follows after one space.
const QString kBase = QStringLiteral("SELECT * FROM NM_DALVO\r\n");
// Starts with " and ", so it only fits behind a WHERE clause that is already open. It ends in an
// ORDER BY, so nothing may be added after it.
const QString kDialogText = QStringLiteral(
    " and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and (NM_DALVO.PAG_ANIO=2020) order by "
    "NM_DALVO.COD_EMPL ASC");

// Starts from a new QbeAnalysis each time. That matters because analyze() updates the object it is
// given and leaves some flags set from an earlier statement.
QbeAnalysis analysed(const QString& sql) {
  QbeAnalysis a;
  QbeSqlBuilder::analyze(sql, a);
  return a;
}

// Contract filter used by several tests. Slot 0 of contr ends up as the COD_CARG condition and
// states as the IND_ACTI list; contrOn switches the contr values on.
QbeFilters cargoGerStateA() {
  QbeFilters f;
  f.contrOn = true;
  f.contr[0] = QStringLiteral("GER%");
  f.states = QStringLiteral("A");
  return f;
}

}  // namespace

// Checks what analyze() reads from a base statement: the name that qualifies the company column,
// whether there are several tables or an alias, which of the two joined tables are already there,
// and the references of the select list.
TEST(QbeSql, AnalysisOfBaseStatements) {
  struct Case {
    const char* sql;
    const char* tab;
    bool exJoin, exAlias, biEmple, nmContr;
    QStringList campos;
  };
  // The alias is returned as written, so "a" stays lower case. A column alias replaces the
  // reference: "C.IND_ACTI X" gives "X", even with a line break inside the select list. In the
  // last case BI_EMPLE stands only inside a subquery, so it counts neither as a join nor as a
  // table already present.
  const Case cases[] = {
      {"SELECT * FROM NM_DALVO", "NM_DALVO", false, false, false, false, {}},
      {"SELECT A.* FROM NM_DALVO A", "A", false, true, false, false, {}},
      {"select a.* from  nm_dalvo  a\r\n where a.x = 1", "a", false, true, false, false, {}},
      {"SELECT A.COD_EMPL, B.NOM_EMPL FROM NM_DALVO A, BI_EMPLE B", "A", true, true, true, false,
       {"A.COD_EMPL", "B.NOM_EMPL"}},
      {"SELECT A.COD_EMPL,\r\nC.IND_ACTI X FROM NM_DALVO A, NM_CONTR C WHERE A.COD_EMPL = C.COD_EMPL", "A",
       true, true, false, true, {"A.COD_EMPL", "X"}},
      {"SELECT * FROM NM_DALVO WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE)", "NM_DALVO", false, false,
       false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const QbeAnalysis a = analysed(QString::fromUtf8(c.sql));
    EXPECT_EQ(a.tabEmpr, QString::fromUtf8(c.tab));
    EXPECT_EQ(a.exJoin, c.exJoin);
    EXPECT_EQ(a.exAlias, c.exAlias);
    EXPECT_EQ(a.boBiEmple, c.biEmple);
    EXPECT_EQ(a.boNmContr, c.nmContr);
    EXPECT_EQ(a.campos, c.campos);
  }
  // Flags found once stay set when the next statement is a plain one.
  QbeAnalysis a = analysed(QStringLiteral("SELECT A.X, B.Y FROM NM_DALVO A, BI_EMPLE B"));
  // Second pass over the same object: exJoin and exAlias survive from the two-table statement,
  // while tabEmpr and boBiEmple are worked out anew.
  QbeSqlBuilder::analyze(QStringLiteral("SELECT * FROM NM_DALVO"), a);
  EXPECT_TRUE(a.exJoin);
  EXPECT_TRUE(a.exAlias);
  EXPECT_EQ(a.tabEmpr, "NM_DALVO");
  EXPECT_FALSE(a.boBiEmple);
}

// Covers the rebuild without extra tables, which is the base statement, then the company
// restriction, then the dialog's text unchanged.
TEST(QbeSql, PlainRebuilds) {
  struct Case {
    const char* base;
    const char* empr;
    // Non-zero says that the base statement has a WHERE clause of its own, so the company
    // restriction is joined with AND instead of opening one.
    int tag;
    const char* consulta;
    const char* expected;
  };
  // Needs a name of its own because the table below stores only the pointer from constData(),
  // which would dangle if the byte array were a temporary.
  const QByteArray dialog = kDialogText.toUtf8();
  // Company "0" and an empty company both mean no restriction, and the dialog text must then bring
  // its own WHERE. With company "1" and tag 0, " AND 1=0" becomes "WHERE COD_EMPR = 1 AND 1=0";
  // with tag 1 the same text follows "AND COD_EMPR = 1". An alias written "a" comes out as
  // "A.COD_EMPR", in upper case.
  const Case cases[] = {
      {"SELECT * FROM NM_DALVO\r\n", "1", 0, dialog.constData(),
       "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and "
       "(NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC"},
      {"SELECT * FROM NM_DALVO\r\n", "0", 0, " where  (NM_DALVO.PAG_ANIO=2020)",
       "SELECT * FROM NM_DALVO where  (NM_DALVO.PAG_ANIO=2020)"},
      {"SELECT * FROM NM_DALVO\r\n", "", 0, " WHERE 1=0", "SELECT * FROM NM_DALVO WHERE 1=0"},
      {"SELECT * FROM NM_DALVO\r\n", "1", 0, " AND 1=0", "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0"},
      {"SELECT A.* FROM NM_DALVO A\r\n", "1", 0, "", "SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1"},
      {"select a.* from nm_dalvo a\r\n", "7", 0, "", "select a.* from nm_dalvo a WHERE A.COD_EMPR = 7"},
      {"SELECT * FROM NM_DALVO WHERE ACT_ESTA <> 'T'\r\n", "1", 1, " AND 1=0",
       "SELECT * FROM NM_DALVO WHERE ACT_ESTA <> 'T' AND COD_EMPR = 1 AND 1=0"},
      {"SELECT A.COD_EMPL, B.NOM_EMPL FROM NM_DALVO A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL\r\n", "2", 1, "",
       "SELECT A.COD_EMPL, B.NOM_EMPL FROM NM_DALVO A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL AND "
       "A.COD_EMPR = 2"},
      // A company code that is no number is written as a text literal.
      {"SELECT * FROM NM_DALVO\r\n", "1 OR 1=1", 0, "", "SELECT * FROM NM_DALVO WHERE COD_EMPR = '1 OR 1=1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const QString base = QString::fromUtf8(c.base);
    // The analysis comes from the same base text that is passed in, because its table name or
    // alias qualifies the company column.
    const QbeStatement s = QbeSqlBuilder::vquery(base, analysed(base), QString::fromUtf8(c.empr), c.tag,
                                                 QString::fromUtf8(c.consulta));
    EXPECT_EQ(s.final, QString::fromUtf8(c.expected));
  }
  // The parameter hook sees the statement with the company restriction only.
  const QbeStatement s = QbeSqlBuilder::vquery(kBase, analysed(kBase), "1", 0, kDialogText);
  // The setup text leaves out the dialog's conditions and its ORDER BY, although both were passed
  // in.
  EXPECT_EQ(s.setup, "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
}

// Spells out the whole statement for a rebuild that adds NM_CONTR, with the contract number taking
// part in the join.
TEST(QbeSql, JoinRebuildWorkedExample) {
  // The first true ties NRO_CONT into the join, so each NM_DALVO row is judged by its own
  // contract. The select list "*" becomes "NM_DALVO.*", otherwise the joined table's columns would
  // come back as well.
  const QbeStatement s = QbeSqlBuilder::vqueryJoin(kBase, analysed(kBase), "1", cargoGerStateA(), true, true,
                                                   QStringLiteral(" and (NM_DALVO.PAG_ANIO=2020)"));
  EXPECT_EQ(s.final,
            "SELECT NM_DALVO.* FROM NM_DALVO, NM_CONTR  WHERE NM_DALVO.COD_EMPR =1  AND  NM_DALVO.COD_EMPR = "
            "NM_CONTR.COD_EMPR AND NM_DALVO.COD_EMPL = NM_CONTR.COD_EMPL AND NM_DALVO.NRO_CONT = "
            "NM_CONTR.NRO_CONT AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('GER%')) AND NM_CONTR.IND_ACTI in "
            "('A')  and (NM_DALVO.PAG_ANIO=2020)");
  // The two blanks are one separator from the builder plus the one that the dialog text starts
  // with.
  EXPECT_EQ(s.final, s.setup + "  and (NM_DALVO.PAG_ANIO=2020)");
}

// Without the contract number the filters move into a subquery on the employee code, and the outer
// SELECT reads NM_DALVO alone. An employee with several matching contracts therefore doesn't
// multiply the rows.
TEST(QbeSql, JoinRebuildSubqueryAndEmployeeJoin) {
  QbeFilters f;
  f.empleOn = true;
  f.emple[0] = QStringLiteral("ANA%");
  // The states alone bring in NM_CONTR, although contrOn stays false. The letters come out in the
  // builder's order, so "PA" gives ('A','P').
  f.states = QStringLiteral("PA");
  const QbeStatement s =
      QbeSqlBuilder::vqueryJoin(kBase, analysed(kBase), "1", f, false, true, QStringLiteral(" and (X=1)"));
  const QString inner =
      "SELECT DISTINCT NM_DALVO.COD_EMPL FROM NM_DALVO, NM_CONTR, BI_EMPLE  WHERE NM_DALVO.COD_EMPR =1  AND  "
      "NM_DALVO.COD_EMPR = NM_CONTR.COD_EMPR AND NM_DALVO.COD_EMPL = NM_CONTR.COD_EMPL AND "
      "NM_CONTR.IND_ACTI in ('A','P') AND  NM_DALVO.COD_EMPR = BI_EMPLE.COD_EMPR AND NM_DALVO.COD_EMPL = "
      "BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('ANA%'))";
  // In this form the setup text is the inner SELECT alone, not the start of the final statement.
  EXPECT_EQ(s.setup, inner);
  // The company is restricted outside as well as inside, because the subquery yields only employee
  // codes and the same code can exist in another company.
  EXPECT_EQ(s.final, "SELECT NM_DALVO.*  FROM NM_DALVO NM_DALVO  WHERE NM_DALVO.COD_EMPR =1  AND "
                     "NM_DALVO.COD_EMPL IN ( " + inner + ")  and (X=1)");
}

// Shows the three ways a filter value is written, depending on the column: text compared with LIKE
// under UPPER, numbers bare, dates quoted.
TEST(QbeSql, FilterConditions) {
  struct Case {
    const char* table;
    const char* column;
    const char* value;
    const char* expected;
  };
  // On number and date columns a bare value gets an equals sign, so "12" becomes "=12", while a
  // value that starts with an operator such as "> 5", "IN (1,2)" or "IS NULL" is taken over behind
  // a blank. A quote inside a bare value is doubled: "2020'01" gives '2020''01'. After an operator
  // the date keeps the quotes it was typed with. Empty or blank values give no condition at all,
  // not an empty pair of brackets.
  const Case cases[] = {
      {"NM_CONTR", "COD_CARG", "GER%", " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('GER%'))"},
      {"NM_CONTR", "TIP_CONT", "O'B%", " AND (UPPER (NM_CONTR.TIP_CONT) LIKE UPPER ('O''B%'))"},
      {"NM_CONTR", "TIP_SALA", "1", " AND (UPPER (NM_CONTR.TIP_SALA) LIKE UPPER ('1'))"},
      {"NM_CONTR", "FOR_PAGO", "E", " AND (UPPER (NM_CONTR.FOR_PAGO) LIKE UPPER ('E'))"},
      {"NM_CONTR", "IDE_ARBO", "A%", " AND (UPPER (NM_CONTR.IDE_ARBO) LIKE UPPER ('A%'))"},
      {"NM_CONTR", "COD_CCOS", "12", " AND (NM_CONTR.COD_CCOS=12)"},
      {"NM_CONTR", "COD_CCOS", "> 5", " AND (NM_CONTR.COD_CCOS > 5)"},
      {"NM_CONTR", "COD_CENP", "IN (1,2)", " AND (NM_CONTR.COD_CENP IN (1,2))"},
      {"NM_CONTR", "COD_AREA", "between 1 and 3", " AND (NM_CONTR.COD_AREA between 1 and 3)"},
      {"NM_CONTR", "COD_GPRO", "IS NULL", " AND (NM_CONTR.COD_GPRO IS NULL)"},
      {"NM_CONTR", "COD_TNOM", "3", " AND (NM_CONTR.COD_TNOM=3)"},
      {"NM_CONTR", "COD_ARBO", "4", " AND (NM_CONTR.COD_ARBO=4)"},
      {"NM_CONTR", "COD_NIV1", "1", " AND (NM_CONTR.COD_NIV1=1)"},
      {"NM_CONTR", "COD_NIV7", "<> 2", " AND (NM_CONTR.COD_NIV7 <> 2)"},
      {"NM_CONTR", "RMT_NIVE", "9", " AND (NM_CONTR.RMT_NIVE=9)"},
      {"NM_CONTR", "FEC_INGR", "2020/01/31", " AND (NM_CONTR.FEC_INGR='2020/01/31')"},
      {"NM_CONTR", "FEC_INGR", "2020'01", " AND (NM_CONTR.FEC_INGR='2020''01')"},
      {"NM_CONTR", "FEC_INGR", ">= '2020/01/31'", " AND (NM_CONTR.FEC_INGR >= '2020/01/31')"},
      {"BI_EMPLE", "NOM_EMPL", "ANA%", " AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('ANA%'))"},
      {"BI_EMPLE", "APE_EMPL", "O'NEIL", " AND (UPPER (BI_EMPLE.APE_EMPL) LIKE UPPER ('O''NEIL'))"},
      {"BI_EMPLE", "TIP_DOCU", "C", " AND (UPPER (BI_EMPLE.TIP_DOCU) LIKE UPPER ('C'))"},
      {"BI_EMPLE", "COD_INTE", "12", " AND (UPPER (BI_EMPLE.COD_INTE) LIKE UPPER ('12'))"},
      {"BI_EMPLE", "SEX_EMPL", "F", " AND (UPPER (BI_EMPLE.SEX_EMPL) LIKE UPPER ('F'))"},
      {"BI_EMPLE", "NAC_IONA", "E%", " AND (UPPER (BI_EMPLE.NAC_IONA) LIKE UPPER ('E%'))"},
      {"BI_EMPLE", "FEC_NACI", "1980/05/01", " AND (BI_EMPLE.FEC_NACI='1980/05/01')"},
      {"BI_EMPLE", "FEC_NACI", "< '1990/01/01'", " AND (BI_EMPLE.FEC_NACI < '1990/01/01')"},
      {"BI_EMPLE", "EST_CIVI", "S", " AND (UPPER (BI_EMPLE.EST_CIVI) LIKE UPPER ('S'))"},
      {"NM_CONTR", "COD_CARG", "", ""},
      {"NM_CONTR", "COD_CCOS", "   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.value);
    EXPECT_EQ(QbeSqlBuilder::filterCondition(c.table, c.column, QString::fromUtf8(c.value)),
              QString::fromUtf8(c.expected));
  }
}

// The list follows the fixed order A, I, P, J, B whatever order the letters arrive in, so equal
// selections give equal statements.
TEST(QbeSql, StateList) {
  EXPECT_EQ(QbeSqlBuilder::stateList("A"), "('A')");
  EXPECT_EQ(QbeSqlBuilder::stateList("PA"), "('A','P')");
  EXPECT_EQ(QbeSqlBuilder::stateList("BJPIA"), "('A','I','P','J','B')");
  QbeFilters f;
  // A letter outside the known states counts as no selection, which keeps an empty IN list out of
  // the statement.
  f.states = QStringLiteral("x");
  EXPECT_FALSE(f.hasStates());
}

// Follows the criteria entries through four stages: which fields are offered, how the exclusion
// list changes, how typed values are carried over, and how the references are formed for several
// tables.
TEST(QbeSql, Entries) {
  using FT = remote::FieldType;
  // The order matters: later steps reach CAS_CONT as index 9, and with several tables a field's
  // position picks its reference. NOM_EMPL and SAL_DIGN each have one of the two flags off, which
  // is enough to leave them out.
  const QVector<QbeField> fields = {
      {"COD_EMPR", "Empresa", FT::SmallInt, true, true},   {"COD_EMPL", "Empleado", FT::Integer, true, true},
      {"NRO_CONT", "Contrato", FT::String, true, true},     {"FEC_LIQU", "Fecha", FT::Date, true, true},
      {"ACT_HORA", "Hora", FT::DateTime, true, true},       {"ACT_USUA", "Usuario", FT::String, true, true},
      {"ADJ_GUID", "Guid", FT::String, true, true},         {"NOM_EMPL", "Nombre", FT::String, true, false},
      {"SAL_DIGN", "Salario", FT::Float, false, true},      {"CAS_CONT", "Caso", FT::WideString, true, true},
      {"OBS_LIQU", "Obs", FT::Memo, true, true},
  };
  // Flattens each entry to "name:type", so that one comparison checks selection, order and type
  // letter.
  auto names = [](const QVector<TArCampos>& es) {
    QStringList n;
    for (const auto& e : es) n << e.lStNombCampo + ":" + e.lStTipoCampo;
    return n;
  };
  // Passed in and changed by buildEntries(): a visible CAS_CONT is taken off the list and offered,
  // while OBS_LIQU stays excluded.
  QStringList exclude = {"CAS_CONT", "OBS_LIQU"};
  QbeAnalysis a = analysed(kBase);
  QVector<TArCampos> es = QbeSqlBuilder::buildEntries(fields, a, {}, exclude, false, false);
  // CAS_CONT is offered as "I" although its field is a WideString. COD_EMPR, the ACT_ fields and
  // ADJ_GUID are missing here with both switches off.
  EXPECT_EQ(names(es), QStringList({"COD_EMPL:I", "NRO_CONT:S", "FEC_LIQU:D", "CAS_CONT:I"}));
  EXPECT_EQ(exclude, QStringList({"OBS_LIQU"}));
  EXPECT_EQ(es[1].lStDescCampo, "Contrato");

  // Auditor and Refrescar; a hidden CAS_CONT goes back into the exclusions.
  QVector<QbeField> hidden = fields;
  hidden[9].visible = false;
  es = QbeSqlBuilder::buildEntries(hidden, a, {}, exclude, true, true);
  // The two switches add COD_EMPR and the ACT_ fields, but ADJ_GUID stays out even now.
  EXPECT_EQ(names(es),
            QStringList({"COD_EMPR:I", "COD_EMPL:I", "NRO_CONT:S", "FEC_LIQU:D", "ACT_HORA:D", "ACT_USUA:S"}));
  EXPECT_EQ(exclude, QStringList({"OBS_LIQU", "CAS_CONT"}));

  // Criterion texts come back by column name, also once an alias is used.
  es[2].lStValoCampo = QStringLiteral(" 12% ");
  QbeAnalysis aliased = analysed("SELECT A.* FROM NM_DALVO A");
  QVector<TArCampos> again = QbeSqlBuilder::buildEntries(fields, aliased, es, exclude, false, false);
  // Stops the test here if the list is too short, since the lines below index into it.
  ASSERT_GE(again.size(), 2);
  EXPECT_EQ(again[1].lStNombCampo, "A.NRO_CONT");
  EXPECT_EQ(again[1].lStValoCampo, "12%");
  // The way back: the value stored under "A.NRO_CONT" is found for the plain "NRO_CONT", so the
  // table prefix plays no part in the match.
  QVector<TArCampos> back = QbeSqlBuilder::buildEntries(fields, a, again, exclude, false, false);
  EXPECT_EQ(back[1].lStValoCampo, "12%");
  EXPECT_TRUE(QbeSqlBuilder::entriesHaveNroCont(back));

  // Several tables: references from the select list, by field position.
  const QVector<QbeField> two = {{"COD_EMPL", "E", FT::Integer, true, true}, {"NOM_EMPL", "N", FT::String, true, true}};
  // With a join the field name alone would be ambiguous, so field 0 takes the first select-list
  // reference and field 1 the second.
  QbeAnalysis j = analysed("SELECT A.COD_EMPL, B.NOM_EMPL FROM NM_DALVO A, BI_EMPLE B");
  EXPECT_EQ(names(QbeSqlBuilder::buildEntries(two, j, {}, exclude, false, false)),
            QStringList({"A.COD_EMPL:I", "B.NOM_EMPL:S"}));
  QbeAnalysis short_ = analysed("SELECT A.COD_EMPL FROM NM_DALVO A, BI_EMPLE B");
  // Two fields but only one reference: the call throws instead of pairing a field with the wrong
  // column.
  EXPECT_THROW(QbeSqlBuilder::buildEntries(two, short_, {}, exclude, false, false), std::out_of_range);
}

// True only when nothing has opened a WHERE clause yet, meaning no company (empty or "0", blanks
// ignored) and tag 0. The dialog's first condition must then begin with "where" instead of "and".
TEST(QbeSql, WhereFlag) {
  EXPECT_TRUE(QbeSqlBuilder::whereFlag("", 0));
  EXPECT_TRUE(QbeSqlBuilder::whereFlag(" 0 ", 0));
  EXPECT_FALSE(QbeSqlBuilder::whereFlag("0", 1));
  EXPECT_FALSE(QbeSqlBuilder::whereFlag("1", 0));
}

// The composed statements must be valid SQL in every case and return the
// right rows: run them on a small database.
class QbeSqlOnDatabase : public ::testing::Test {
 protected:
  // Creates the three tables afresh for each test in a private in-memory database, which
  // disappears when its connection closes.
  void SetUp() override {
    // Qt keeps connections in a registry by name, so a unique name prevents one test from
    // replacing another's connection.
    name_ = QUuid::createUuid().toString();
    db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
    db_.setDatabaseName(":memory:");
    ASSERT_TRUE(db_.open());
    // Employee 10 exists in companies 1 and 2 and has two contracts in company 1 with different
    // posts and states. This is what makes a missing company restriction or a missing contract
    // number show up as extra rows.
    const char* ddl[] = {
        "CREATE TABLE NM_DALVO (COD_EMPR INTEGER, COD_EMPL INTEGER, NRO_CONT TEXT, PAG_ANIO INTEGER, "
        "ACT_ESTA TEXT)",
        "CREATE TABLE NM_CONTR (COD_EMPR INTEGER, COD_EMPL INTEGER, NRO_CONT TEXT, COD_CARG TEXT, "
        "IND_ACTI TEXT, FEC_INGR TEXT, COD_CCOS INTEGER)",
        "CREATE TABLE BI_EMPLE (COD_EMPR INTEGER, COD_EMPL INTEGER, NOM_EMPL TEXT, FEC_NACI TEXT)",
        "INSERT INTO NM_DALVO VALUES (1,10,'1',2020,'A'),(1,10,'2',2020,'A'),(1,11,'1',2020,'T'),"
        "(1,12,'1',2021,'A'),(2,10,'1',2020,'A')",
        "INSERT INTO NM_CONTR VALUES (1,10,'1','GERENTE','A','2019/01/01',5),(1,10,'2','AUX','I','2020/01/31',6),"
        "(1,11,'1','GERENTE','A','2018/05/05',5),(1,12,'1','O''NEIL','P','2020/01/31',7),"
        "(2,10,'1','GERENTE','A','2019/01/01',5)",
        "INSERT INTO BI_EMPLE VALUES (1,10,'ANA','1980/05/01'),(1,11,'LUIS','1990/02/02'),"
        "(1,12,'ANA MARIA','1980/05/01'),(2,10,'ANA','1980/05/01')",
    };
    for (const char* s : ddl) {
      // One query object per statement, as the SQLite driver runs a single statement per exec().
      QSqlQuery q(db_);
      ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << q.lastError().text().toStdString();
    }
  }
  void TearDown() override {
    db_.close();
    // The member must let go of the connection before removeDatabase(), or Qt warns that it is
    // still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
  // Rows of a statement as "COD_EMPR/COD_EMPL/NRO_CONT" texts.
  QStringList rows(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
      // The failure is recorded without ending the test, so a rejected statement still fails a
      // case that expects no rows.
      ADD_FAILURE() << sql.toStdString() << "\n" << q.lastError().text().toStdString();
      return {};
    }
    QStringList r;
    while (q.next()) r << q.value(0).toString() + "/" + q.value(1).toString() + "/" + q.value(2).toString();
    // Most of the statements have no ORDER BY, so the rows are put into a fixed order before they
    // are compared.
    r.sort();
    return r;
  }
  QString name_;
  QSqlDatabase db_;
};

// Runs each combination of base statement, company, filters and join form, so a wrong connector
// fails as a syntax error and a wrong join as wrong rows.
TEST_F(QbeSqlOnDatabase, JoinRebuildsReturnTheRightRows) {
  struct Case {
    const char* base;
    const char* empr;
    bool nroCont;
    QbeFilters filters;
    const char* consulta;
    QStringList expected;
  };
  QbeFilters ger = cargoGerStateA();
  QbeFilters quote;
  quote.contrOn = true;
  // Lower case with a quote: it finds O'NEIL only if the quote is doubled and both sides go
  // through UPPER.
  quote.contr[0] = QStringLiteral("o'neil");
  QbeFilters ingr;
  ingr.contrOn = true;
  // Slot 19 is the FEC_INGR filter; in company 1 the date fits contract 2 of employee 10 and
  // contract 1 of employee 12.
  ingr.contr[19] = QStringLiteral("2020/01/31");
  QbeFilters naci;
  naci.empleOn = true;
  // Slot 6 of the employee filters is FEC_NACI.
  naci.emple[6] = QStringLiteral("1980/05/01");
  // Contract and employee filters must both hold: the first leaves 1/10/1 and 1/11/1, and "ana%"
  // then drops employee 11, LUIS.
  QbeFilters both = ger;
  both.empleOn = true;
  both.emple[0] = QStringLiteral("ana%");
  QbeFilters none;
  const QString base = QStringLiteral("SELECT * FROM NM_DALVO\r\n");
  const QString tagged = QStringLiteral("SELECT * FROM NM_DALVO WHERE ACT_ESTA = 'A'\r\n");
  const QString alias = QStringLiteral("SELECT A.* FROM NM_DALVO A\r\n");
  // These arrays must outlive the table below, which keeps only pointers into them.
  const QByteArray b = base.toUtf8(), t = tagged.toUtf8(), al = alias.toUtf8();
  // The date filter shows the difference between the two forms: with the contract number it gives
  // 1/10/2 and 1/12/1, without it also 1/10/1, because employee 10 qualifies as a whole. The
  // tagged base drops 1/11/1, whose ACT_ESTA is 'T'. With no company and no filters, " AND 1=0"
  // still has to end up behind a WHERE.
  const Case cases[] = {
      {b, "1", true, ger, " and (NM_DALVO.PAG_ANIO=2020)", {"1/10/1", "1/11/1"}},
      {b, "1", true, quote, "", {"1/12/1"}},
      {b, "1", true, ingr, "", {"1/10/2", "1/12/1"}},
      {b, "1", false, ingr, "", {"1/10/1", "1/10/2", "1/12/1"}},
      {b, "1", true, naci, "", {"1/10/1", "1/10/2", "1/12/1"}},
      {b, "1", true, both, "", {"1/10/1"}},
      {al, "1", false, both, " and (A.PAG_ANIO=2020)", {"1/10/1", "1/10/2"}},
      // No company: the dialog's " where " continues the one WHERE clause.
      {b, "0", true, ger, " where  (NM_DALVO.PAG_ANIO=2020)", {"1/10/1", "1/11/1", "2/10/1"}},
      {b, "", true, both, " where  (NM_DALVO.PAG_ANIO=2020)", {"1/10/1", "2/10/1"}},
      {b, "", false, both, " where  (NM_DALVO.PAG_ANIO=2020)", {"1/10/1", "1/10/2", "2/10/1"}},
      {b, "", true, none, " where  (NM_DALVO.PAG_ANIO=2021)", {"1/12/1"}},
      {b, "", true, none, " AND 1=0", {}},
      // The base statement's own WHERE clause (Tag set).
      {t, "1", true, ger, " and (NM_DALVO.PAG_ANIO=2020)", {"1/10/1"}},
      {t, "", true, both, "", {"1/10/1", "2/10/1"}},
      {t, "1", false, ger, "", {"1/10/1", "1/10/2"}},
      {t, "", false, ger, "", {"1/10/1", "1/10/2", "2/10/1"}},
  };
  for (const Case& c : cases) {
    const QString cbase = QString::fromUtf8(c.base);
    const QbeStatement s = QbeSqlBuilder::vqueryJoin(cbase, analysed(cbase), QString::fromUtf8(c.empr), c.filters,
                                                     c.nroCont, true, QString::fromUtf8(c.consulta));
    SCOPED_TRACE(s.final.toStdString());
    // The subquery form has two SELECTs and so needs two WHEREs. The count ignores case because
    // the dialog writes "where" in lower case.
    EXPECT_EQ(s.final.count(QStringLiteral("WHERE"), Qt::CaseInsensitive),
              s.final.count(QStringLiteral("SELECT"), Qt::CaseInsensitive))
        << "one WHERE per SELECT";
    EXPECT_EQ(rows(s.final), c.expected);
  }
}
