#include "appserver/ValueReader.h"
#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

namespace appserver {

using remote::FieldType;

static QString rtrimmed(const QString& s) {
  int n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n == s.size() ? s : s.left(n);
}

QVariant ValueReader::convert(const QVariant& v, FieldType type, Database::Engine engine) {
  if (v.isNull() || !v.isValid()) return QVariant();
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: return v.toInt();
    case FieldType::LargeInt: return v.toLongLong();
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return v.toDouble();
    case FieldType::Boolean: {
      if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("S") || s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1");
      }
      return v.toBool();
    }
    case FieldType::DateTime:
      if (v.metaType().id() == QMetaType::QString) return Database::parseDateTime(v.toString());
      if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
      return v.toDateTime();
    case FieldType::Date:
      if (v.metaType().id() == QMetaType::QString) return Database::parseDate(v.toString());
      return v.toDate();
    case FieldType::Time: return v.toTime();
    case FieldType::Blob: return v.toByteArray();
    case FieldType::FixedString:
      return engine == Database::PostgreSQL ? rtrimmed(v.toString()) : v.toString();
    default: return v.toString();
  }
}

static bool inferType(const QSqlField& f, remote::FieldDef& d) {
  switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort: d.type = FieldType::SmallInt; return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: d.type = FieldType::Integer; return true;
    case QMetaType::Double:
    case QMetaType::Float: d.type = FieldType::Float; return true;
    case QMetaType::Bool: d.type = FieldType::Boolean; return true;
    case QMetaType::QDateTime: d.type = FieldType::DateTime; return true;
    case QMetaType::QDate: d.type = FieldType::Date; return true;
    case QMetaType::QTime: d.type = FieldType::Time; return true;
    case QMetaType::QByteArray: d.type = FieldType::Blob; return true;
    default: d.type = FieldType::String; return false;
  }
}

remote::DataPacket ValueReader::read(QSqlQuery& q, const SchemaCatalog& catalog,
                                     const SqlStatement& st, const CatalogTable* updateTable,
                                     Database::Engine engine) {
  remote::DataPacket p;
  if (updateTable) p.tableName = updateTable->name;
  const QSqlRecord rec = q.record();
  const int n = rec.count();
  QVector<const CatalogTable*> mentioned;
  if (updateTable) mentioned << updateTable;
  for (const QString& w : st.words)
    if (const CatalogTable* t = catalog.table(w); t && !mentioned.contains(t)) mentioned << t;

  QVector<bool> hidden(n, false), measure(n, false);
  QVector<int> maxLen(n, 0);
  p.fields.resize(n);
  for (int i = 0; i < n; ++i) {
    const QSqlField f = rec.field(i);
    QString name = f.name();
    const QString upper = name.toUpper();
    const CatalogColumn* col = nullptr;
    for (const CatalogTable* t : mentioned)
      if ((col = t->column(upper))) break;
    if (!col) col = catalog.anyColumn(upper);
    remote::FieldDef& d = p.fields[i];
    if (col) {
      d.name = col->name;
      d.type = col->type;
      d.size = col->size;
      d.required = col->required;
      d.inKey = updateTable && updateTable->column(col->name) == col && col->inKey;
    } else {
      d.name = engine == Database::PostgreSQL ? upper : name;
      inferType(f, d);
      if (d.type == FieldType::String) measure[i] = true;
    }
    if (!updateTable || !updateTable->column(d.name)) d.readOnly = true;
    hidden[i] = upper == QLatin1String("PAS_USUA");
  }

  QVector<FieldType> types(n);
  for (int i = 0; i < n; ++i) types[i] = p.fields[i].type;
  // Many rows share a date: convert each distinct text once per column.
  QVector<QHash<QString, QVariant>> seen(n);
  while (q.next()) {
    remote::Row row(n);
    for (int i = 0; i < n; ++i) {
      if (hidden[i]) continue;
      const QVariant v = q.value(i);
      if (v.isNull()) continue;
      if ((types[i] == FieldType::DateTime || types[i] == FieldType::Date) &&
          v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString();
        auto it = seen[i].constFind(s);
        if (it == seen[i].constEnd()) {
          if (seen[i].size() > 20000) seen[i].clear();
          it = seen[i].insert(s, convert(v, types[i], engine));
        }
        row[i] = it.value();
        continue;
      }
      row[i] = convert(v, types[i], engine);
      if (measure[i]) maxLen[i] = std::max(maxLen[i], int(row[i].toString().size()));
    }
    p.rows.push_back(std::move(row));
  }
  for (int i = 0; i < n; ++i)
    if (measure[i]) p.fields[i].size = std::max(1, maxLen[i]);
  return p;
}

} // namespace appserver
