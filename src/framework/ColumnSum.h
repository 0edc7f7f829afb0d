#pragma once
// The column sum of the tools menu: which fields it sums and the statement
// that sums one column over the main query (without its ORDER BY).
#include <QString>

class TField;

namespace ColumnSum {

// "A." for the alias A of the main table; empty without alias or when the
// alias holds a ".".
QString prefix(const QString& alias);

// " SELECT SUM(<prefix><FIELD>)", a line break, and the main statement
// (trimmed, in capitals but for its quoted texts) from its first FROM up to
// its ORDER BY.
QString statement(const QString& commandText, const QString& prefix, const QString& fieldName);

// Small integer, integer and floating-point fields can be summed.
bool summable(const TField& field);

// Calculated and lookup fields are not columns of the statement.
bool computed(const TField& field);

// What the user is shown: "<label> : <sum as #,###.##>".
QString resultText(const QString& displayLabel, double sum);

}  // namespace ColumnSum
