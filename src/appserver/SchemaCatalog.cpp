/*
 * Builds the column catalog by reading the CREATE TABLE statements of the schema script as text,
 * without asking the database. The script goes through forEngine first, then fromSchema cuts it
 * with statements, reads one column per line and lets typeOf map each declared type to a field
 * type. Names are stored in upper case, and lookups raise the name asked for in the same way, so
 * they ignore case. The lookups return pointers into the catalog itself, which stay good only
 * while that catalog lives and is not changed.
 */
#include "appserver/SchemaCatalog.h"
#include <QRegularExpression>

namespace appserver {

using remote::FieldType;

int CatalogTable::indexOf(const QString& c) const {
  const QString u = c.trimmed().toUpper();
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name == u) return i;
  return -1;
}

const CatalogColumn* CatalogTable::column(const QString& c) const {
  const int i = indexOf(c);
  return i < 0 ? nullptr : &columns[i];
}

// The cut knows nothing of quotes: the script must keep "--" and ";" out of its literals. Comments
// go first, so a ";" inside one does not split a statement.
QStringList SchemaCatalog::statements(const QString& script) {
  QStringList lines;
  for (const QString& line : script.split('\n')) {
    const int dash = line.indexOf(QLatin1String("--"));
    lines << (dash >= 0 ? line.left(dash) : line);
  }
  QStringList out;
  for (const QString& s : lines.join('\n').split(';')) {
    const QString t = s.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Works by prefix, and an unknown type keeps the defaults, String with size 0. "VARCHAR(40) NOT
// NULL" gives String and 40, while the 12 of "NUMERIC(12,2)" is matched but not stored, as only
// the two character types keep a size.
static void typeOf(const QString& decl, CatalogColumn& c) {
  static const QRegularExpression sized(QStringLiteral("^(\\w+)\\s*\\((\\d+)"));
  const QString t = decl.toUpper();
  const auto m = sized.match(t);
  const int size = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (t.startsWith(QLatin1String("CHAR"))) { c.type = FieldType::FixedString; c.size = size; }
  else if (t.startsWith(QLatin1String("VARCHAR"))) { c.type = FieldType::String; c.size = size; }
  else if (t.startsWith(QLatin1String("SMALLINT"))) c.type = FieldType::SmallInt;
  else if (t.startsWith(QLatin1String("BIGINT"))) c.type = FieldType::LargeInt;
  else if (t.startsWith(QLatin1String("INTEGER"))) c.type = FieldType::Integer;
  else if (t.startsWith(QLatin1String("DOUBLE")) || t.startsWith(QLatin1String("FLOAT")) ||
           t.startsWith(QLatin1String("REAL")) || t.startsWith(QLatin1String("NUMERIC")))
    c.type = FieldType::Float;
  else if (t.startsWith(QLatin1String("TIMESTAMP"))) c.type = FieldType::DateTime;
  else if (t.startsWith(QLatin1String("DATE"))) c.type = FieldType::Date;
  else if (t.startsWith(QLatin1String("TEXT"))) c.type = FieldType::Memo;
  else if (t.startsWith(QLatin1String("BLOB")) || t.startsWith(QLatin1String("BYTEA")))
    c.type = FieldType::Blob;
  else if (t.startsWith(QLatin1String("BOOLEAN"))) c.type = FieldType::Boolean;
}

QString SchemaCatalog::forEngine(const QString& script, const QString& binaryType) {
  return QString(script).replace(QLatin1String("@BINARY@"), binaryType);
}

SchemaCatalog SchemaCatalog::fromSchema(const QString& script) {
  SchemaCatalog cat;
  static const QRegularExpression head(
      QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)\\s*\\((.*)\\)$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // Matches only a PRIMARY KEY clause on a line of its own; one written behind a column's type
  // does not reach the key.
  static const QRegularExpression pk(QStringLiteral("^PRIMARY\\s+KEY\\s*\\(([^)]*)\\)"),
                                     QRegularExpression::CaseInsensitiveOption);
  for (const QString& st : statements(script)) {
    const auto m = head.match(st);
    if (!m.hasMatch()) continue;
    CatalogTable t;
    t.name = m.captured(1).toUpper();
    for (const QString& rawLine : m.captured(2).split('\n')) {
      QString line = rawLine.trimmed();
      if (line.endsWith(',')) line.chop(1);
      if (line.isEmpty()) continue;
      const auto k = pk.match(line);
      if (k.hasMatch()) {
        for (const QString& c : k.captured(1).split(',')) t.key << c.trimmed().toUpper();
        continue;
      }
      const int sp = line.indexOf(' ');
      if (sp < 0) continue;
      CatalogColumn c;
      c.name = line.left(sp).toUpper();
      const QString rest = line.mid(sp + 1).trimmed();
      typeOf(rest, c);
      c.required = rest.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive);
      c.hasDefault = rest.contains(QLatin1String("DEFAULT"), Qt::CaseInsensitive);
      t.columns << c;
    }
    // Has to wait until all lines are read, since the PRIMARY KEY line usually follows the columns
    // it names.
    for (auto& c : t.columns) c.inKey = t.key.contains(c.name);
    for (const auto& c : t.columns)
      if (!cat.m_anyColumn.contains(c.name)) cat.m_anyColumn.insert(c.name, c);
    cat.m_order << t.name;
    cat.m_tables.insert(t.name, t);
  }
  return cat;
}

const CatalogTable* SchemaCatalog::table(const QString& name) const {
  auto it = m_tables.constFind(name.trimmed().toUpper());
  return it == m_tables.constEnd() ? nullptr : &it.value();
}

const CatalogColumn* SchemaCatalog::anyColumn(const QString& name) const {
  auto it = m_anyColumn.constFind(name.toUpper());
  return it == m_anyColumn.constEnd() ? nullptr : &it.value();
}

} // namespace appserver
