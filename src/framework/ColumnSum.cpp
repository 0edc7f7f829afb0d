#include "framework/ColumnSum.h"

#include "platform/db/Fields.h"
#include "platform/db/FormatSettings.h"

namespace ColumnSum {

QString prefix(const QString& alias) {
  if (alias.isEmpty() || alias.contains(QLatin1Char('.'))) return QString();
  return alias.toUpper() + QLatin1Char('.');
}

namespace {

// The statement in capitals except its quoted texts, and a copy with those
// texts blanked out where FROM and ORDER BY are looked for: a condition on
// 'ana%' must keep selecting the rows the grid shows.
struct Capitals {
  QString sql, searchable;
};

Capitals capitalsOutsideQuotes(const QString& text) {
  Capitals c{text, text};
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('\'')) {
      quoted = !quoted;  // a doubled quote closes and opens again
      continue;
    }
    if (quoted) {
      c.searchable[i] = QLatin1Char(' ');
    } else {
      c.sql[i] = ch.toUpper();
      c.searchable[i] = c.sql[i];
    }
  }
  return c;
}

}  // namespace

QString statement(const QString& commandText, const QString& prefix, const QString& fieldName) {
  Capitals c = capitalsOutsideQuotes(commandText.trimmed());
  const int order = c.searchable.indexOf(QLatin1String("ORDER BY"));
  if (order >= 0) {
    c.sql.truncate(order);
    c.searchable.truncate(order);
  }
  const int from = c.searchable.indexOf(QLatin1String("FROM"));
  if (from >= 0) c.sql = c.sql.mid(from);
  return QStringLiteral(" SELECT SUM(") + prefix + fieldName.toUpper() + QStringLiteral(")\r\n") + c.sql;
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
