#include "framework/ColumnSum.h"

#include "platform/db/Fields.h"
#include "platform/db/FormatSettings.h"

namespace ColumnSum {

QString prefix(const QString& alias) {
  if (alias.isEmpty() || alias.contains(QLatin1Char('.'))) return QString();
  return alias.toUpper() + QLatin1Char('.');
}

QString statement(const QString& commandText, const QString& prefix, const QString& fieldName) {
  QString sql = commandText.trimmed().toUpper();
  const int order = sql.indexOf(QLatin1String("ORDER BY"));
  if (order >= 0) sql.truncate(order);
  const int from = sql.indexOf(QLatin1String("FROM"));
  if (from >= 0) sql = sql.mid(from);
  return QStringLiteral(" SELECT SUM(") + prefix + fieldName.toUpper() + QStringLiteral(")\r\n") + sql;
}

bool summable(const TField& field) {
  switch (field.DataType()) {
    case remote::FieldType::SmallInt:
    case remote::FieldType::Integer:
    case remote::FieldType::Float:
      return true;
    default:
      return false;
  }
}

bool computed(const TField& field) {
  return field.FieldKind() == fkCalculated || field.FieldKind() == fkLookup;
}

QString resultText(const QString& displayLabel, double sum) {
  return displayLabel + QStringLiteral(" : ") + FormatFloat(QStringLiteral("#,###.##"), sum);
}

}  // namespace ColumnSum
