// The graph library's definitions and chart points, on a small dataset of
// rows with repeated categories, a null category and null values.
#include "platform/db/DbErrors.h"
#include "platform/db/TClientDataSet.h"
#include "satellites/VMirGrafica/ChartSeries.h"

#include <gtest/gtest.h>

namespace {

using remote::FieldType;

// GoogleTest builds a new fixture object for each test, so SetUp always fills an empty dataset.
class ChartSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows.FieldDefs().append({"TIPO", FieldType::String, 5});
    rows.FieldDefs().append({"VALOR", FieldType::Float, 0});
    rows.FieldDefs().append({"NOTA", FieldType::String, 10});
    rows.CreateDataSet();
    // N appears three times, once with a null VALOR, so counting rows and counting values give
    // different results.
    const QList<QVariantList> data = {{"N", 10.0, "a"}, {"R", 4.0, "b"}, {"N", QVariant(), "c"},
                                      {"N", 20.0, "d"}, {QVariant(), 1.0, "e"}};
    for (const QVariantList& r : data) rows.AppendRecord(r);
  }
  // Flattens each point to "category=value", so one list comparison checks order, labels and
  // numbers; QString::number prints 30.0 as "30".
  QStringList points(GraphDefinition::Function f, const QString& value = "VALOR") {
    GraphDefinition d;
    d.categoryField = "TIPO";
    d.valueField = value;
    d.function = f;
    QStringList out;
    for (const ChartPoint& p : ChartSeries::compute(d, rows)) out << p.category + "=" + QString::number(p.value);
    return out;
  }
  TClientDataSet rows;
};

}  // namespace

TEST_F(ChartSeriesTest, OnePointPerCategoryInTheOrderTheyFirstAppear) {
  using F = GraphDefinition::Function;
  // N is 10 + 20, the null adding nothing; the null category keeps its own point, labelled
  // (vacío).
  EXPECT_EQ(points(F::Sum), (QStringList{"N=30", "R=4", "(vacío)=1"}));
  // With no value field, Count counts rows, so N's null VALOR still counts.
  EXPECT_EQ(points(F::Count, ""), (QStringList{"N=3", "R=1", "(vacío)=1"}));
  // Nulls stay out of the divisor too: N is 30 / 2 = 15, not 30 / 3 = 10.
  EXPECT_EQ(points(F::Average), (QStringList{"N=15", "R=4", "(vacío)=1"}));
}

TEST_F(ChartSeriesTest, FieldsMissingFromTheQueryOrNotNumericAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"NOEXISTE", "La gráfica usa el campo NOEXISTE, que no está en la consulta actual."},
      {"NOTA", "El campo NOTA no es numérico: no se puede graficar su valor."}};
  for (const auto& [field, message] : cases) {
    try {
      points(GraphDefinition::Function::Sum, field);
      // Reached only when nothing was thrown; ADD_FAILURE does not stop the loop, so the other
      // case still runs.
      ADD_FAILURE() << field;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), message);
    }
  }
}

TEST(GraphDefinitionText, RoundTripsAndToleratesUnknownLines) {
  GraphDefinition d;
  d.kind = GraphDefinition::Kind::Pie;
  d.categoryField = "TIP_LIQU";
  d.valueField = "DIF_SALA";
  // Average differs from the Sum that fromText yields when no function is given, so losing it in
  // the text would show.
  d.function = GraphDefinition::Function::Average;
  const GraphDefinition back = GraphDefinition::fromText(d.toText());
  EXPECT_EQ(back.kind, d.kind);
  EXPECT_EQ(back.categoryField, d.categoryField);
  EXPECT_EQ(back.valueField, d.valueField);
  EXPECT_EQ(back.function, d.function);
  // The key is matched despite lower case and spaces around the equals sign, while the lines
  // before and after it are ignored.
  const GraphDefinition odd = GraphDefinition::fromText("otra cosa\r\ntipo = lineas\r\nCOLOR=AZUL\r\n");
  EXPECT_EQ(odd.kind, GraphDefinition::Kind::Lines);
  EXPECT_EQ(odd.function, GraphDefinition::Function::Sum);
}
