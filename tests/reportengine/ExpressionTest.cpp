/*
 * Checks how bracketed expressions inside report texts are compiled and evaluated. The fixture
 * gives the report a dataset standing on its second row, variables that refer to one another, and
 * a user function answered by an event. Each test expands a text against that report and compares
 * either the resulting string or the message of the error raised.
 */
#include "ReportFixture.h"
#include "common/QStringPrinter.h"
#include "reportengine/ReportError.h"
#include "reportengine/expressions/TextTemplate.h"
#include "reportengine/layout/RunContext.h"
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fillRows(rows, 3);
    rows.Next();  // row 2 is current
    report.bindDataSet("Rows", &rows);
    // The expression names gStNombre, which is added only on the next line, so it cannot be
    // resolved when it is added; evaluation later gives Listado de filas.
    report.variables().add(" Globales", "gStTitulo", "'Listado ' + gStNombre");
    report.variables().add(" Globales", "gStNombre", "'de filas'");
    report.variables().add(" Reporte", "gStVacia");
    report.addFunction("Function Doble(pExValor:Extended):string;", "Funciones", "El doble");
    report.onUserFunction = [](const QString& name, const QVariantList& args, QVariant& result) {
      // The name is compared in upper case, so both Doble and doble are answered. For 21 the
      // result is the string 42; other names leave result untouched.
      if (name.toUpper() == "DOBLE") result = QString::number(args.value(0).toDouble() * 2);
    };
  }
  // Each call compiles the text and builds a fresh context outside any page layout, which is why
  // [PAGE#] expands to 0 here.
  QString expand(const QString& text) {
    RunContext context(report);
    return TextTemplate::compile(text).expand(context);
  }
  TClientDataSet rows;
  Report report;
};

TEST_F(ExpressionTest, TextsExpandTheirBracketedParts) {
  // Row 2 supplies the data: N is 2 and AMOUNT is 3, so AMOUNT * 2 gives 6 and the test for N
  // above or below 2 falls to y. A bracket that is never closed stays plain text, and one inside a
  // quoted string does not end the expression.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"sin expresiones", "sin expresiones"},
      {"[1 + 2 * 3]", "7"},
      {"[(1 + 2) * 3] y [7 / 2]", "9 y 3.5"},
      {"[-4 + 1]", "-3"},
      {"['a' + 'b' + 1]", "ab1"},
      {"['it''s']", "it's"},
      {"Nombre: [Rows.\"NAME\"]", "Nombre: Fila 2"},
      {"[Rows.NAME]", "Fila 2"},
      {"[Rows.\"AMOUNT\" * 2]", "6"},
      {"[gStTitulo]", "Listado de filas"},
      {"<[gStVacia]>", "<>"},
      {"[IIF(Rows.\"N\" = 2, 'dos', 'otro')]", "dos"},
      {"[IIF(Rows.\"N\" > 2 or Rows.\"N\" < 2, 'x', 'y')]", "y"},
      {"[UpperCase('abc')] [Trim('  b ')]", "ABC b"},
      {"[FormatFloat('#,##0.00', 1234.5)]", "1,234.50"},
      {"[Doble(21)]", "42"},
      {"[doble(1.5)]", "3"},
      {"a [ b", "a [ b"},
      {"[IIF(1 = 1, '[x]', 'y')]", "[x]"},
      {"[PAGE#]", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text), QString(c.expected)) << c.text;
}

TEST_F(ExpressionTest, TheValueEventAnswersBeforeTheVariables) {
  report.onGetValue = [](const QString& name, QVariant& value) {
    // For other names value is left unset, and the lookup goes on to the report's variables.
    if (name == "gStTitulo") value = QStringLiteral("del evento");
  };
  EXPECT_EQ(expand("[gStTitulo]|[gStNombre]"), "del evento|de filas");
  // Names are exact: another case is another (unknown) variable.
  EXPECT_THROW(expand("[gsttitulo]"), EReportError);
}

TEST_F(ExpressionTest, BadExpressionsAndUnknownNamesRaiseSpanishErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[1 +]", "Expresión no válida: 1 +"},
      {"[(1 + 2]", "Expresión no válida: (1 + 2"},
      {"[NoExiste]", "Variable desconocida en el reporte: \"NoExiste\"."},
      {"[Otra.\"NAME\"]", "El conjunto de datos \"Otra\" no está enlazado al reporte."},
      {"[Rows.\"NADA\"]", "El campo \"NADA\" no existe en \"Rows\"."},
      {"[Triple(1)]", "Función desconocida en el reporte: \"Triple\"."},
      {"[1 / 0]", "División por cero"},
  };
  for (const Case& c : cases) {
    try {
      expand(c.text);
      // Reached only if nothing was thrown. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << c.text << " did not fail";
    } catch (const EReportError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
    }
  }
}

TEST_F(ExpressionTest, AVariableThatUsesItselfStopsWithAnError) {
  // Evaluating the variable needs its own value first, so the evaluator has to detect the cycle
  // and raise an error instead of recursing without end.
  report.variables().add("", "gLoop", "gLoop + 1");
  EXPECT_THROW(expand("[gLoop]"), EReportError);
}

}  // namespace
