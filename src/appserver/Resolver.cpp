#include "appserver/Resolver.h"
#include "appserver/ValueReader.h"
#include <QSqlError>

namespace appserver {

using remote::ApplyResult;
using remote::ChangeKind;
using remote::FieldType;
using remote::RemoteError;

static const QString kChangedByOther =
    QStringLiteral("El registro fue modificado o borrado por otro usuario");

static QVariant at(const remote::Row& r, int i) { return i < r.size() ? r[i] : QVariant(); }
static bool isNull(const QVariant& v) { return !v.isValid() || v.isNull() || remote::isNullValue(v); }

// A date-time matches to the millisecond the client holds: a finer stamp
// written by another program (PostgreSQL keeps microseconds) is the same value.
void Resolver::matchValue(const Col& c, const QVariant& v, QStringList& where, QVariantList& values) {
  const QString& name = c.column->name;
  if (isNull(v)) {
    where << name + QStringLiteral(" IS NULL");
  } else if (c.column->type == FieldType::DateTime && v.typeId() == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    where << name + QStringLiteral(" >= ?") << name + QStringLiteral(" < ?");
    values << m_db.bindValue(dt, c.column->type, true) << m_db.bindValue(dt.addMSecs(1), c.column->type, true);
  } else {
    where << name + QStringLiteral(" = ?");
    values << m_db.bindValue(v, c.column->type, true);
  }
}

void Resolver::whereKey(const remote::Row& original, const QVector<Col>& cols, QStringList& where,
                        QVariantList& values) {
  for (const QString& k : m_table.key)
    for (const Col& c : cols)
      if (c.column->name == k) matchValue(c, at(original, c.deltaIndex), where, values);
}

remote::Row Resolver::currentValues(QSqlDatabase& c, const remote::Row& original,
                                    const QVector<Col>& cols, int width) {
  QStringList where, names;
  QVariantList values;
  whereKey(original, cols, where, values);
  for (const Col& col : cols) names << col.column->name;
  remote::Row out;
  if (where.isEmpty() || names.isEmpty()) return out;
  try {
    QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                   .arg(names.join(QStringLiteral(", ")), m_table.name,
                                        where.join(QStringLiteral(" AND "))),
                            values);
    if (!q.next()) return out;
    out.resize(width);
    for (int i = 0; i < cols.size(); ++i)
      out[cols[i].deltaIndex] = ValueReader::convert(q.value(i), cols[i].column->type, m_db.engine());
  } catch (const RemoteError&) {
    // The current values only help the client resolve the conflict; the
    // change is refused either way, with or without them.
  }
  return out;
}

QVector<QPair<const CatalogColumn*, QVariant>> Resolver::stamps(ChangeKind k) const {
  QVector<QPair<const CatalogColumn*, QVariant>> out;
  if (!m_stamped || k == ChangeKind::Delete) return out;
  auto add = [&](const char* name, const QVariant& v) {
    if (const CatalogColumn* c = m_table.column(QLatin1String(name))) out.push_back({c, v});
  };
  if (m_table.name == QLatin1String("GN_LOGBO")) {
    if (k != ChangeKind::Insert) return out;  // the audit trail is never rewritten
    add("LOG_USUA", m_stamp.user);
    add("LOG_FECH", m_stamp.when);
    if (!m_stamp.station.isEmpty()) add("LOG_DIPM", m_stamp.station);
  } else if (m_table.column(QStringLiteral("ACT_USUA")) && m_table.column(QStringLiteral("ACT_HORA"))) {
    add("ACT_USUA", m_stamp.user);
    add("ACT_HORA", m_stamp.when);
  }
  return out;
}

bool Resolver::isStamped(const CatalogColumn* c, ChangeKind k) const {
  for (const auto& s : stamps(k))
    if (s.first == c) return true;
  return false;
}

QString Resolver::applyRow(QSqlDatabase& c, const remote::DeltaRow& row, const QVector<Col>& cols) {
  QString sql;
  QVariantList values;
  if (row.kind == ChangeKind::Insert) {
    QStringList names, marks;
    for (const Col& col : cols) {
      const QVariant v = at(row.current, col.deltaIndex);
      if (isStamped(col.column, row.kind)) continue;
      if (isNull(v) && col.column->hasDefault) continue;  // let the default apply
      names << col.column->name;
      marks << QStringLiteral("?");
      values << m_db.bindValue(v, col.column->type, true);
    }
    for (const auto& st : stamps(row.kind)) {
      names << st.first->name;
      marks << QStringLiteral("?");
      values << m_db.bindValue(st.second, st.first->type, true);
    }
    if (names.isEmpty()) return QStringLiteral("El registro no tiene valores para insertar.");
    sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(m_table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  } else {
    if (m_table.key.isEmpty())
      return QStringLiteral("La tabla %1 no tiene llave primaria: no se puede ubicar el registro.").arg(m_table.name);
    QStringList sets, where;
    QVariantList setValues, whereValues;
    whereKey(row.original, cols, where, whereValues);
    for (const Col& col : cols) {
      const bool changed = row.kind == ChangeKind::Modify && col.deltaIndex < row.changed.size() &&
                           row.changed[col.deltaIndex];
      if (row.kind == ChangeKind::Modify) {
        if (!changed) continue;
        // The stamp is the server's: neither what the client set nor what it
        // last saw of it counts (it may hold its own guess of the stamp).
        if (isStamped(col.column, row.kind)) continue;
        sets << col.column->name + QStringLiteral(" = ?");
        setValues << m_db.bindValue(at(row.current, col.deltaIndex), col.column->type, true);
      }
      // The original value must still be there (null-safe); blobs are not
      // compared, nor the server's own stamp.
      if (col.column->inKey || col.column->type == FieldType::Blob) continue;
      if (isStamped(col.column, ChangeKind::Modify)) continue;
      matchValue(col, at(row.original, col.deltaIndex), where, whereValues);
    }
    if (row.kind == ChangeKind::Modify && sets.isEmpty()) return QString();
    if (m_companyBound && m_table.column(QStringLiteral("COD_EMPR"))) {
      QStringList codes;
      for (int e : m_companies) codes << QString::number(e);
      where << (codes.isEmpty() ? QStringLiteral("1 = 0")
                                : QStringLiteral("COD_EMPR IN (%1)").arg(codes.join(QStringLiteral(", "))));
    }
    if (row.kind == ChangeKind::Modify)
      for (const auto& st : stamps(row.kind)) {
        sets << st.first->name + QStringLiteral(" = ?");
        setValues << m_db.bindValue(st.second, st.first->type, true);
      }
    if (row.kind == ChangeKind::Modify)
      sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(m_table.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    else
      sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table.name, where.join(QStringLiteral(" AND ")));
    values = setValues + whereValues;
  }
  QSqlQuery q(c);
  if (!q.prepare(sql)) return m_db.errorText(q.lastError());
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) return m_db.errorText(q.lastError());
  if (row.kind != ChangeKind::Insert && q.numRowsAffected() == 0) return kChangedByOther;
  // A statement without the table's key may match several rows alike: the
  // change is for one record, so it is undone (the caller rolls back).
  if (row.kind != ChangeKind::Insert && q.numRowsAffected() > 1)
    return QStringLiteral("El registro no se puede ubicar de forma única en %1: la consulta no trae su llave.")
        .arg(m_table.name);
  return QString();
}

ApplyResult Resolver::apply(const remote::Delta& delta, int maxErrors) {
  ApplyResult result;
  QVector<Col> cols;
  for (int i = 0; i < delta.fields.size(); ++i)
    if (const CatalogColumn* col = m_table.column(delta.fields[i].name)) cols.push_back({i, col});
  if (delta.rows.isEmpty()) return result;
  if (cols.isEmpty()) {  // nothing of the change can be written: every row is refused
    for (int i = 0; i < delta.rows.size(); ++i)
      result.errors.push_back({i, QStringLiteral("Ningún campo del cambio pertenece a la tabla %1.").arg(m_table.name), {}});
    result.errorCount = delta.rows.size();
    return result;
  }

  QSqlDatabase c = m_db.connection();
  // Too many failures undo everything; otherwise the changes that went
  // through are kept (each failing one was undone at its savepoint).
  m_db.transaction(c, [&] {
    for (int i = 0; i < delta.rows.size(); ++i) {
      QSqlQuery sp(c);
      sp.exec(QStringLiteral("SAVEPOINT velmor_row"));
      remote::Row server;
      const QString err = applyRow(c, delta.rows[i], cols);
      if (err.isEmpty()) {
        sp.exec(QStringLiteral("RELEASE SAVEPOINT velmor_row"));
        continue;
      }
      sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT velmor_row"));
      sp.exec(QStringLiteral("RELEASE SAVEPOINT velmor_row"));
      if (err == kChangedByOther)  // the row as it is now, in the delta's field order
        server = currentValues(c, delta.rows[i].original, cols, delta.fields.size());
      result.errors.push_back({i, err, server});
      ++result.errorCount;
      if (maxErrors >= 0 && result.errorCount > maxErrors) break;
    }
    return !(maxErrors >= 0 && result.errorCount > maxErrors);
  });
  return result;
}

} // namespace appserver
