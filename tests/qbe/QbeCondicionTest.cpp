// Condition and ORDER BY text built from criterion rows.
#include "qbe/QbeCondicion.h"
#include "QbeTestUtil.h"

#include <gtest/gtest.h>

namespace {

TArCampos fila(const char* ref, const char* tipo, const QString& texto) {
  return TArCampos{QString::fromLatin1(ref), QString(), QString::fromLatin1(tipo), texto};
}

QbeCondicionContexto ctx(bool where = false, const QString& tabla = "NM_DALVO.") {
  QbeCondicionContexto c;
  c.tabla = tabla;
  c.clausWhere = where;
  c.marcador = "dd/mm/yyyy";
  c.separador = '/';
  return c;
}

struct Caso {
  const char* ref;
  const char* tipo;
  const char* texto;
  const char* esperado;
};

}  // namespace

TEST(QbeCondicion, OneCriterionPerRow) {
  const Caso casos[] = {
      // the documented examples
      {"NRO_CONT", "S", "12%", " and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%'))"},
      {"PAG_ANIO", "I", "2020", " and (NM_DALVO.PAG_ANIO=2020)"},
      {"FEC_LIQU", "D", ">= '2020/01/31'", " and (NM_DALVO.FEC_LIQU >= '2020/01/31')"},
      // digit-first date: quoted; operator-first: as typed
      {"FEC_LIQU", "D", "2020/01/31", " and (NM_DALVO.FEC_LIQU = '2020/01/31')"},
      {"PAG_ANIO", "I", "between 2019 and 2021", " and (NM_DALVO.PAG_ANIO between 2019 and 2021)"},
      {"PAG_ANIO", "I", "IN (2019,2020)", " and (NM_DALVO.PAG_ANIO IN (2019,2020))"},
      // strings: NULL (exact case) is written as an operator, quotes are doubled otherwise
      {"NRO_CONT", "S", "IS NULL", " and (UPPER(NM_DALVO.NRO_CONT) IS NULL)"},
      {"NRO_CONT", "S", "is null", " and (UPPER(NM_DALVO.NRO_CONT) like UPPER('is null'))"},
      {"NRO_CONT", "S", "O'NEIL", ""},
      {"NRO_CONT", "S", "EXPR(NRO_CONT = 'O''NEIL')", " and (NRO_CONT = 'O''NEIL')"},
      // expressions, whatever the type
      {"SAL_DIGN", "I", "EXPR(SAL_DIGN > 1000)", " and (SAL_DIGN > 1000)"},
      {"SAL_DIGN", "I", "  EXPR (A.X > 5) ", " and (A.X > 5)"},
      {"SAL_DIGN", "I", "expr(SAL_DIGN > 1)", " and (SAL_DIGN > 1)"},
      // statement verbs refuse an expression
      {"SAL_DIGN", "I", "EXPR(1=1) OR DELETE FROM NM_DALVO", ""},
      {"SAL_DIGN", "I", "EXPR(1=1) or drop table x", ""},
      {"SAL_DIGN", "I", "EXPR(SAL_DIGN IN (SELECT 1))", ""},
      // ... as whole words only
      {"NRO_CONT", "S", "EXPR(NOM_EMPL LIKE '%WALTER%')", " and (NOM_EMPL LIKE '%WALTER%')"},
      {"NRO_CONT", "S", "EXPR(X = 'UPDATED' OR Y = 'DROPS')", " and (X = 'UPDATED' OR Y = 'DROPS')"},
      {"NRO_CONT", "S", "EXPR(COD_DROP = 1)", " and (COD_DROP = 1)"},
      // a verb without EXPR is an ordinary criterion
      {"NRO_CONT", "S", "DELETE%", " and (UPPER(NM_DALVO.NRO_CONT) like UPPER('DELETE%'))"},
      // date placeholders
      {"FEC_LIQU", "D", "dd/mm/yyyy", ""},
      {"FEC_LIQU", "D", "DD/MM/YYYY", ""},
      {"FEC_LIQU", "D", "dd/mm/2020", ""},
      {"FEC_LIQU", "D", "31/12/yyyy", ""},
      {"FEC_LIQU", "D", "between '01/01/2020' and dd/mm/yyyy", ""},
      // month names next to the separator are no placeholder
      {"FEC_LIQU", "D", "2020/mar/31", " and (NM_DALVO.FEC_LIQU = '2020/mar/31')"},
      {"FEC_LIQU", "D", "> '2020/dic/31'", " and (NM_DALVO.FEC_LIQU > '2020/dic/31')"},
      // references with a point keep it; an empty text gives nothing
      {"A.COD_EMPL", "I", "> 5", " and (A.COD_EMPL > 5)"},
      {"PAG_ANIO", "I", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(QbeCondicion::condiciones({fila(c.ref, c.tipo, QString::fromUtf8(c.texto))}, ctx()),
              QString::fromUtf8(c.esperado));
  }
}

TEST(QbeCondicion, WorkedExampleWithOrdering) {
  const QVector<TArCampos> filas{fila("COD_EMPL", "I", ""), fila("NRO_CONT", "S", "12%"),
                                 fila("PAG_ANIO", "I", "2020"), fila("FEC_LIQU", "D", "dd/mm/yyyy")};
  EXPECT_EQ(QbeCondicion::AsignarSQL(filas, {"COD_EMPL - ASC"}, ctx()),
            " and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and (NM_DALVO.PAG_ANIO=2020)"
            " order by NM_DALVO.COD_EMPL ASC");
  // The where-flag: the first condition opens the clause, two blanks before it.
  EXPECT_EQ(QbeCondicion::AsignarSQL(filas, {}, ctx(true)),
            " where  (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and (NM_DALVO.PAG_ANIO=2020)");
  // Nothing to write: no WHERE either.
  EXPECT_EQ(QbeCondicion::AsignarSQL({fila("PAG_ANIO", "I", "")}, {}, ctx(true)), "");
}

TEST(QbeCondicion, OrderingItems) {
  EXPECT_EQ(QbeCondicion::ordenamiento({"COD_EMPL - ASC", "PAG_ANIO - DESC", "A.NRO_CONT - ASC"}, "NM_DALVO."),
            " order by NM_DALVO.COD_EMPL ASC,NM_DALVO.PAG_ANIO DESC,A.NRO_CONT ASC");
  // Items without a direction (a damaged saved query) give nothing.
  EXPECT_EQ(QbeCondicion::ordenamiento({"basura", "COD_EMPL - DESC"}, ""), " order by COD_EMPL DESC");
  EXPECT_EQ(QbeCondicion::ordenamiento({"basura"}, ""), "");
  EXPECT_EQ(QbeCondicion::ordenamiento({}, ""), "");
}

TEST(QbeCondicion, ColumnPrefix) {
  const struct {
    const char* tabla;
    const char* prefijo;
  } casos[] = {{"", ""}, {"   ", ""}, {"NM_DALVO", "NM_DALVO."}, {"NM_DALVO.", "NM_DALVO."}, {".", ""}, {"A", "A."}};
  for (const auto& c : casos) EXPECT_EQ(QbeCondicion::prefijo(c.tabla), c.prefijo) << c.tabla;
}

TEST(QbeCondicion, OtherDateSeparator) {
  QbeCondicionContexto c = ctx(false, "");
  c.separador = '-';
  c.marcador = "yyyy-mm-dd";
  EXPECT_EQ(QbeCondicion::condiciones({fila("FEC_LIQU", "D", "2020-mm-dd")}, c), "");
  EXPECT_EQ(QbeCondicion::condiciones({fila("FEC_LIQU", "D", "2020-01-31")}, c), " and (FEC_LIQU = '2020-01-31')");
  // "." in a regular-expression sense is not special as a separator.
  c.separador = '.';
  EXPECT_EQ(QbeCondicion::condiciones({fila("FEC_LIQU", "D", "31x12x2020")}, c), " and (FEC_LIQU = '31x12x2020')");
  EXPECT_EQ(QbeCondicion::condiciones({fila("FEC_LIQU", "D", "dd.12.2020")}, c), "");
}

// The rules read UTF-16 code units as they come: a lone surrogate typed or
// pasted into a criterion (text a UTF-16 validating matcher refuses to read
// at all) neither lets a statement verb through nor hides an expression or
// a date placeholder.
TEST(QbeCondicion, LoneSurrogatesDoNotBlindTheRules) {
  for (const QChar odd : {QChar(0xD800), QChar(0xDC00)}) {
    const QString o(odd);
    EXPECT_TRUE(QbeCondicion::expresionRechazada("expr(1) ; DROP TABLE GN_USUAR" + o));
    EXPECT_TRUE(QbeCondicion::expresionRechazada(o + "EXPR(SELECT 1)"));
    EXPECT_EQ(QbeCondicion::expresion("expr (" + o + ")"), "(" + o + ")");
    EXPECT_TRUE(QbeCondicion::muestraMarcador("2020/MM" + o, '/'));
    const QVector<TArCampos> filas{fila("PAG_ANIO", "I", "expr(1=1) or exists(select 1)" + o)};
    EXPECT_EQ(QbeCondicion::condiciones(filas, ctx()), "");
  }
}
