#include "appserver/ValueReader.h"
#include "appserver/PgCopyReader.h"
#include <QHash>
#include <algorithm>
#include <charconv>
#include <QSqlField>
#include <QSqlDriver>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>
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
      if (v.metaType().id() == QMetaType::QDate) return Database::localDateTime(v.toDate(), QTime(0, 0));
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

// True when v already holds what convert() would make of it, so it can go
// as it is (most text columns: no copy of the string into a new value).
static bool isWireValue(const QVariant& v, FieldType type, Database::Engine engine) {
  const int id = v.metaType().id();
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: return id == QMetaType::Int;
    case FieldType::LargeInt: return id == QMetaType::LongLong;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return id == QMetaType::Double;
    case FieldType::Boolean:
    case FieldType::DateTime:
    case FieldType::Date:
    case FieldType::Time: return false;
    case FieldType::Blob: return id == QMetaType::QByteArray;
    case FieldType::FixedString: return engine != Database::PostgreSQL && id == QMetaType::QString;
    default: return id == QMetaType::QString;
  }
}

static bool inferType(int metaType, remote::FieldDef& d) {
  switch (metaType) {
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

static ValueReader::PgText pgTextFor(int oid, FieldType type, bool utf8);

// True when the connection of q sends its texts in UTF-8 (as the driver
// then reads them).
static bool clientIsUtf8(const QSqlQuery& q) {
  const QVariant h = q.driver() ? q.driver()->handle() : QVariant();
  if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return false;
  PGconn* c = *static_cast<PGconn* const*>(h.constData());
  const char* encoding = c ? PQparameterStatus(c, "client_encoding") : nullptr;
  return encoding && (qstricmp(encoding, "UTF8") == 0 || qstricmp(encoding, "UNICODE") == 0);
}

ValueReader::ValueReader(QSqlQuery& q, const SchemaCatalog& catalog, const SqlStatement& st,
                         const CatalogTable* updateTable, Database::Engine engine)
    : m_q(&q), m_engine(engine) {
  const QSqlRecord rec = q.record();
  QVector<Column> columns(rec.count());
  for (int i = 0; i < rec.count(); ++i) {
    const QSqlField f = rec.field(i);
    columns[i] = {f.name(), f.metaType().id(), unsigned(f.typeID())};
  }
  defineFields(columns, catalog, st, updateTable, engine == Database::PostgreSQL && clientIsUtf8(q));
  if (engine != Database::SQLite || !q.isForwardOnly() || q.at() != QSql::BeforeFirstRow) return;
  const QVariant h = q.result() ? q.result()->handle() : QVariant();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return;
  m_stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
  m_seenText.resize(m_fields.size());
  // Running the statement, the driver stepped it once: still busy, it
  // stands on the first row; reset, it had none.
  if (m_stmt) {
    m_onFirstRow = sqlite3_stmt_busy(m_stmt) != 0;
    m_stmtDone = !m_onFirstRow;
  }
}

// The driver's type of a column of the PostgreSQL types read from text (0:
// another type).
static int driverMetaType(unsigned oid) {
  switch (oid) {
    case 21: case 23: return QMetaType::Int;
    case 700: case 701: return QMetaType::Double;
    case 25: case 1042: case 1043: return QMetaType::QString;
    case 1114: return QMetaType::QDateTime;
    default: return 0;
  }
}

ValueReader::ValueReader(PgCopyReader& copy, const SchemaCatalog& catalog, const SqlStatement& st,
                         const CatalogTable* updateTable, bool utf8)
    : m_copy(&copy), m_engine(Database::PostgreSQL) {
  QVector<Column> columns(copy.columns());
  bool known = true;
  for (int i = 0; i < columns.size(); ++i) {
    columns[i] = {copy.name(i), driverMetaType(copy.oid(i)), copy.oid(i)};
    known = known && columns[i].metaType != 0;
  }
  defineFields(columns, catalog, st, updateTable, utf8);
  m_usable = known;
  for (int i = 0; i < columns.size(); ++i)
    if (!m_hidden[i] && m_pgText[i] == PgText::None) m_usable = false;
}

void ValueReader::defineFields(const QVector<Column>& columns, const SchemaCatalog& catalog, const SqlStatement& st,
                               const CatalogTable* updateTable, bool utf8) {
  if (updateTable) m_tableName = updateTable->name;
  const int n = columns.size();
  QVector<const CatalogTable*> mentioned;
  if (updateTable) mentioned << updateTable;
  for (const QString& w : st.words)
    if (const CatalogTable* t = catalog.table(w); t && !mentioned.contains(t)) mentioned << t;

  m_hidden.fill(false, n);
  m_measure.fill(false, n);
  m_fields.resize(n);
  m_types.resize(n);
  m_seen.resize(n);
  for (int i = 0; i < n; ++i) {
    const QString& name = columns[i].name;
    const QString upper = name.toUpper();
    const CatalogColumn* col = nullptr;
    for (const CatalogTable* t : mentioned)
      if ((col = t->column(upper))) break;
    if (!col) col = catalog.anyColumn(upper);
    remote::FieldDef& d = m_fields[i];
    if (col) {
      d.name = col->name;
      d.type = col->type;
      d.size = col->size;
      d.required = col->required;
      d.inKey = updateTable && updateTable->column(col->name) == col && col->inKey;
    } else {
      d.name = m_engine == Database::PostgreSQL ? upper : name;
      inferType(columns[i].metaType, d);
      if (d.type == FieldType::String) {
        m_measure[i] = true;
        d.size = 1;  // the longest value read, at least one character
      }
    }
    if (!updateTable || !updateTable->column(d.name)) d.readOnly = true;
    m_hidden[i] = upper == QLatin1String("PAS_USUA");
    m_types[i] = d.type;
  }
  // The columns read from the driver's text.
  m_pgText.fill(PgText::None, n);
  if (m_engine != Database::PostgreSQL) return;
  for (int i = 0; i < n; ++i)
    if (!m_hidden[i]) m_pgText[i] = pgTextFor(int(columns[i].oid), m_types[i], utf8);
  m_anyPgText = std::any_of(m_pgText.cbegin(), m_pgText.cend(), [](PgText t) { return t != PgText::None; });
}

// The driver's own result of the current row on PostgreSQL (null
// elsewhere) and the row's place in it: one row per result when the driver
// reads row by row, every row otherwise.
static PGresult* pgResult(const QSqlQuery& q, int& row) {
  const QVariant h = q.result() ? q.result()->handle() : QVariant();
  if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0)) return nullptr;
  PGresult* r = *static_cast<PGresult* const*>(h.constData());
  if (!r) return nullptr;
  const int rows = PQntuples(r);
  row = q.at() < rows ? q.at() : 0;
  return row < rows ? r : nullptr;
}

// A cell of PostgreSQL read from the driver's text, as the driver would
// have read it: its own conversion goes through a QString for every number
// and, for timestamps, through the process-wide time-zone lock, which
// serialised every open. False when the text is left to the driver.
bool ValueReader::pgCell(int column, QVariant& out) {
  if (m_pgText[column] == PgText::None || !m_pgRows) return false;
  if (PQgetisnull(m_pgRows, m_pgRow, column)) {
    out = QVariant();
    return true;
  }
  return pgText(column, PQgetvalue(m_pgRows, m_pgRow, column), PQgetlength(m_pgRows, m_pgRow, column), out);
}

// A cell's value from its PostgreSQL text (not null); false when the text
// is left to the driver.
bool ValueReader::pgText(int column, const char* text, int length, QVariant& out) const {
  bool ok = false;
  switch (m_pgText[column]) {
    case PgText::Timestamp: {
      const QDateTime dt = Database::pgTimestamp(text, length);
      if (!dt.isValid()) return false;
      out = m_types[column] == FieldType::Date ? QVariant(dt.date()) : QVariant(dt);
      return true;
    }
    case PgText::Integer: {
      int v = 0;
      const auto [end, error] = std::from_chars(text, text + length, v);
      ok = error == std::errc() && end == text + length;
      if (ok) out = v;
      return ok;
    }
    case PgText::Double: {
      // "NaN" and "Infinity" are the driver's to read.
      if (length == 0 || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
      // Both readings round correctly, so they agree; the standard one is
      // the faster, and what it refuses goes the driver's way.
      double v = 0;
      const auto [end, error] = std::from_chars(text, text + length, v);
      if (error == std::errc() && end == text + length) {
        out = v;
        return true;
      }
      v = QByteArrayView(text, length).toDouble(&ok);
      if (ok) out = v;
      return ok;
    }
    case PgText::Text: out = QString::fromUtf8(text, length); return true;
    case PgText::FixedText:
      // Trailing spaces are single bytes in UTF-8: cut before converting.
      while (length > 0 && text[length - 1] == ' ') --length;
      out = QString::fromUtf8(text, length);
      return true;
    case PgText::None: break;
  }
  return false;
}

// A COPY cell whose text pgText() leaves to the driver, read by the
// driver's own rules: the special floating-point words, and timestamps the
// fast reading does not take (a time the clocks skipped, infinity).
void ValueReader::copyCell(int column, QVariant& out) const {
  const char* text = m_copy->text(column);
  const int length = m_copy->length(column);
  QVariant driver;
  if (m_pgText[column] == PgText::Double) {
    const QByteArray t(text, length);
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok && t.compare("NaN", Qt::CaseInsensitive) == 0) v = qQNaN(), ok = true;
    if (!ok && t.compare("Infinity", Qt::CaseInsensitive) == 0) v = qInf(), ok = true;
    if (!ok && t.compare("-Infinity", Qt::CaseInsensitive) == 0) v = -qInf(), ok = true;
    if (ok) driver = v;
  } else if (m_pgText[column] == PgText::Timestamp) {
    driver = QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODate);
  } else {
    driver = QString::fromUtf8(text, length);
  }
  out = convert(driver, m_types[column], m_engine);
}

bool ValueReader::nextFromCopy(remote::Row& row) {
  if (!m_copy->next()) return false;
  const int n = m_fields.size();
  // The last row's list is used again when no one else holds it.
  if (row.size() != n || !row.isDetached()) row = remote::Row(n);
  else std::fill(row.begin(), row.end(), QVariant());
  if (m_last.size() != n) m_last.resize(n);
  for (int i = 0; i < n; ++i) {
    if (m_hidden[i] || m_copy->isNull(i)) continue;
    const char* text = m_copy->text(i);
    const int length = m_copy->length(i);
    const bool repeats = m_pgText[i] == PgText::Text || m_pgText[i] == PgText::FixedText || m_pgText[i] == PgText::Timestamp;
    LastCell& last = m_last[i];
    if (repeats && last.used && std::string_view(last.text) == std::string_view(text, size_t(length))) {
      row[i] = last.value;
      measure(i, row[i]);
      continue;
    }
    if (!pgText(i, text, length, row[i])) copyCell(i, row[i]);
    measure(i, row[i]);
    if (repeats && length <= 64) {
      last.used = true;
      last.text.assign(text, size_t(length));
      last.value = row[i];
    }
  }
  return true;
}

void ValueReader::measure(int column, const QVariant& v) {
  if (m_measure[column]) m_fields[column].size = std::max(m_fields[column].size, int(v.toString().size()));
}

// How a PostgreSQL column of the given type is read from its text when its
// field has the given wire type (utf8: the connection's texts are UTF-8).
static ValueReader::PgText pgTextFor(int oid, FieldType type, bool utf8) {
  using T = ValueReader::PgText;
  enum { Int2 = 21, Int4 = 23, Text = 25, Float4 = 700, Float8 = 701, BpChar = 1042, VarChar = 1043, Timestamp = 1114 };
  switch (type) {
    case FieldType::DateTime:
    case FieldType::Date: return oid == Timestamp ? T::Timestamp : T::None;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: return oid == Int2 || oid == Int4 ? T::Integer : T::None;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return oid == Float4 || oid == Float8 ? T::Double : T::None;
    case FieldType::String:
    case FieldType::FixedString:
      if (!utf8 || (oid != Text && oid != BpChar && oid != VarChar)) return T::None;
      return type == FieldType::FixedString ? T::FixedText : T::Text;
    default: return T::None;
  }
}

bool ValueReader::next(remote::Row& row) {
  if (m_copy) return nextFromCopy(row);
  if (m_stmt) return nextFromStatement(row);
  if (!m_q->next()) return false;
  const int n = m_fields.size();
  row = remote::Row(n);
  m_pgRows = m_anyPgText ? pgResult(*m_q, m_pgRow) : nullptr;
  for (int i = 0; i < n; ++i) {
    if (m_hidden[i]) continue;
    if (!pgCell(i, row[i])) fromDriver(i, m_q->value(i), row[i]);
    measure(i, row[i]);
  }
  return true;
}

// The wire value of the driver's value v of a cell (out stays null for a
// null).
void ValueReader::fromDriver(int column, QVariant v, QVariant& out) {
  if (v.isNull()) return;
  const FieldType type = m_types[column];
  const int id = v.metaType().id();
  if ((type == FieldType::DateTime || type == FieldType::Date) && id == QMetaType::QString) {
    const QString& s = *static_cast<const QString*>(v.constData());
    auto it = m_seen[column].constFind(s);
    if (it == m_seen[column].constEnd()) {
      if (m_seen[column].size() > 20000) m_seen[column].clear();
      it = m_seen[column].insert(s, convert(v, type, m_engine));
    }
    out = it.value();
    return;
  }
  // SQLite hands every integer as a 64-bit one; the narrow types take it
  // as toInt() would, without the generic conversion.
  if (id == QMetaType::LongLong && (type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word))
    out = int(*static_cast<const qlonglong*>(v.constData()));
  else
    out = isWireValue(v, type, m_engine) ? std::move(v) : convert(v, type, m_engine);
}

// A text cell of the statement's row as the driver reads it (through
// UTF-16); plain ASCII, the common case, straight from the engine's bytes.
QString ValueReader::statementText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
  const int length = sqlite3_column_bytes(m_stmt, column);
  bool ascii = text != nullptr;
  for (int i = 0; ascii && i < length; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) return QString::fromLatin1(text, length);
  return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(m_stmt, column)),
                 sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(QChar)));
}

// A cell of the statement's row as the driver would have made it.
QVariant ValueReader::driverValue(int column) const {
  switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                        sqlite3_column_bytes(m_stmt, column));
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: return statementText(column);
  }
}

// A cell of the statement's row as its wire value: the common pairs of
// the engine's type and the field's type directly, the others through the
// driver's value.
void ValueReader::statementCell(int column, QVariant& out) {
  const FieldType type = m_types[column];
  switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
      if (type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word) {
        out = int(sqlite3_column_int64(m_stmt, column));
        return;
      }
      if (type == FieldType::LargeInt) {
        out = qlonglong(sqlite3_column_int64(m_stmt, column));
        return;
      }
      break;
    case SQLITE_FLOAT:
      if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD) {
        out = sqlite3_column_double(m_stmt, column);
        return;
      }
      break;
    case SQLITE_TEXT:
      if (type == FieldType::String || type == FieldType::FixedString) {
        out = statementText(column);
        return;
      }
      if (type == FieldType::DateTime || type == FieldType::Date) {
        statementDate(column, out);
        return;
      }
      break;
    default: break;
  }
  fromDriver(column, driverValue(column), out);
}

// A date stored as text, converted as the driver's text would be; many
// rows share a date, so each distinct text is converted once per column.
void ValueReader::statementDate(int column, QVariant& out) {
  m_key.assign(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
               size_t(sqlite3_column_bytes(m_stmt, column)));
  auto& seen = m_seenText[column];
  auto it = seen.find(m_key);
  if (it == seen.end()) {
    if (seen.size() > 20000) seen.clear();
    it = seen.emplace(m_key, convert(statementText(column), m_types[column], m_engine)).first;
  }
  out = it->second;
}

// The rows of the statement: the first where the driver's step left it,
// then one step each. A statement is never stepped past its end (the
// engine would run it again).
bool ValueReader::nextFromStatement(remote::Row& row) {
  if (m_stmtDone) return false;
  if (m_onFirstRow) {
    m_onFirstRow = false;
  } else if (const int rc = sqlite3_step(m_stmt); rc != SQLITE_ROW) {
    m_stmtDone = true;
    if (rc != SQLITE_DONE) m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))).trimmed();
    sqlite3_reset(m_stmt);
    return false;
  }
  const int n = m_fields.size();
  // The last row's list is used again when no one else holds it.
  if (row.size() != n || !row.isDetached()) row = remote::Row(n);
  else std::fill(row.begin(), row.end(), QVariant());
  for (int i = 0; i < n; ++i) {
    if (m_hidden[i]) continue;
    statementCell(i, row[i]);
    measure(i, row[i]);
  }
  return true;
}

remote::DataPacket ValueReader::read(QSqlQuery& q, const SchemaCatalog& catalog,
                                     const SqlStatement& st, const CatalogTable* updateTable,
                                     Database::Engine engine) {
  ValueReader reader(q, catalog, st, updateTable, engine);
  remote::DataPacket p;
  p.tableName = reader.tableName();
  remote::Row row;
  while (reader.next(row)) p.rows.push_back(std::move(row));
  // Rows cut short are an error, not a smaller packet.
  if (!reader.error().isEmpty()) throw remote::RemoteError(reader.error());
  p.fields = reader.fields();
  return p;
}

} // namespace appserver
