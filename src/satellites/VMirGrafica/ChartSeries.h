#pragma once
// The points of a graph over a dataset's rows: one per category value, in
// the order the categories first appear, each the sum, count or average of
// the value field over that category's rows.
#include "satellites/VMirGrafica/GraphDefinition.h"

#include <QList>
#include <QString>

class TDataSet;
class TField;

struct ChartPoint {
  QString category;
  double value = 0;
};

namespace ChartSeries {

// Fields whose values can be charted (every integer, float and money type).
bool numeric(const TField& field);

// Raises a Spanish message when a field the definition names is not in the
// dataset, or the value field is not numeric. Null values are left out of
// sums and averages; a null category is shown as "(vacío)".
QList<ChartPoint> compute(const GraphDefinition& def, TDataSet& rows);

}  // namespace ChartSeries
