/*
 * Groups a dataset's rows by the displayed text of one field and reduces each group to one number.
 * The fields are checked first, then a single pass over the rows adds up the values, and averages
 * are divided out at the end.
 */
#include "satellites/VMirGrafica/ChartSeries.h"

#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/TDataSet.h"

#include <QHash>

namespace {

TField* requireField(TDataSet& rows, const QString& name) {
  TField* f = rows.FindField(name);
  if (!f)
    throw Exception(QStringLiteral("La gráfica usa el campo %1, que no está en la consulta actual.").arg(name));
  return f;
}

}  // namespace

bool ChartSeries::numeric(const TField& f) {
  switch (f.DataType()) {
    case remote::FieldType::SmallInt:
    case remote::FieldType::Integer:
    case remote::FieldType::Word:
    case remote::FieldType::LargeInt:
    case remote::FieldType::Float:
    case remote::FieldType::Currency:
    case remote::FieldType::BCD:
      return true;
    default:
      return false;
  }
}

namespace ChartSeries {

QList<ChartPoint> compute(const GraphDefinition& def, TDataSet& rows) {
  using F = GraphDefinition::Function;
  TField* category = requireField(rows, def.categoryField);
  // Counting needs no value field; the null pointer also marks that case in the row loop.
  TField* value = def.function == F::Count ? nullptr : requireField(rows, def.valueField);
  if (value && !numeric(*value))
    throw Exception(QStringLiteral("El campo %1 no es numérico: no se puede graficar su valor.").arg(def.valueField));

  QList<ChartPoint> points;
  QList<int> counts;
  // Maps a category's text to its position in both points and counts, which therefore must grow
  // together.
  QHash<QString, int> index;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    QString key = rows.displayTextAt(row, category).trimmed();
    if (key.isEmpty()) key = QStringLiteral("(vacío)");
    auto it = index.find(key);
    if (it == index.end()) {
      it = index.insert(key, int(points.size()));
      points.append({key, 0});
      counts.append(0);
    }
    if (!value) {
      points[*it].value += 1;
      continue;
    }
    const QVariant v = rows.valueAt(row, value);
    // Skipped after the category was added, so a category with only nulls still appears, with
    // value 0. Values 10, null and 20 average (10 + 20) / 2 = 15, while Count gives 3.
    if (v.isNull()) continue;
    points[*it].value += v.toDouble();
    counts[*it] += 1;
  }
  if (def.function == F::Average)
    for (int i = 0; i < points.size(); ++i) points[i].value = counts[i] ? points[i].value / counts[i] : 0;
  return points;
}

}  // namespace ChartSeries
