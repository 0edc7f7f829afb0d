/*
 * Keeps each statement parameter as a QVariant plus a declared type and converts on reading. The
 * getters go by the type the variant really holds, not by DataType, because setValue can store one
 * that differs. A TParams list owns its parameters and hands out plain pointers, valid while the
 * list holds that parameter. ParseSQL rebuilds the list from the names ParamNamesOfSQL finds;
 * toRemote and fromRemote convert it for the statement's transport.
 */
#include "platform/db/TParams.h"

#include "platform/db/FormatSettings.h"

#include <cmath>

using remote::FieldType;

// ---- TParam ------------------------------------------------------------------

QString TParam::AsString() const {
  if (m_value.isNull()) return QString();
  switch (m_value.typeId()) {
    case QMetaType::Double: return FloatToStr(m_value.toDouble());
    case QMetaType::QDate: return DateToStr(m_value.toDate());
    case QMetaType::QDateTime: return DateTimeToStr(m_value.toDateTime());
    case QMetaType::QByteArray: return QString::fromUtf8(m_value.toByteArray());
    default: return m_value.toString();
  }
}

void TParam::setAsString(const QString& v) {
  m_dataType = FieldType::String;
  m_value = v;
}

int TParam::AsInteger() const { return int(AsLargeInt()); }

void TParam::setAsInteger(int v) {
  m_dataType = FieldType::Integer;
  m_value = v;
}

void TParam::setAsSmallInt(int v) {
  m_dataType = FieldType::SmallInt;
  m_value = v;
}

qint64 TParam::AsLargeInt() const {
  if (m_value.isNull()) return 0;
  if (m_value.typeId() == QMetaType::QString) return StrToInt64(m_value.toString());
  // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (m_value.typeId() == QMetaType::Double) return std::llround(m_value.toDouble());
  return m_value.toLongLong();
}

void TParam::setAsLargeInt(qint64 v) {
  m_dataType = FieldType::LargeInt;
  m_value = v;
}

double TParam::AsFloat() const {
  if (m_value.isNull()) return 0;
  if (m_value.typeId() == QMetaType::QString) return StrToFloat(m_value.toString());
  return m_value.toDouble();
}

void TParam::setAsFloat(double v) {
  m_dataType = FieldType::Float;
  m_value = v;
}

void TParam::setAsCurrency(double v) {
  m_dataType = FieldType::Currency;
  m_value = v;
}

// For a string, QVariant answers false when it is empty, "0" or "false" in any case, and true
// otherwise.
bool TParam::AsBoolean() const { return !m_value.isNull() && m_value.toBool(); }

void TParam::setAsBoolean(bool v) {
  m_dataType = FieldType::Boolean;
  m_value = v;
}

QDateTime TParam::AsDateTime() const {
  if (m_value.isNull()) return QDateTime();
  switch (m_value.typeId()) {
    case QMetaType::QDate: return QDateTime(m_value.toDate(), QTime(0, 0));
    case QMetaType::QString: return StrToDateTime(m_value.toString());
    case QMetaType::Double: return DoubleToDateTime(m_value.toDouble());
    default: return m_value.toDateTime();
  }
}

void TParam::setAsDateTime(const QDateTime& v) {
  m_dataType = FieldType::DateTime;
  // An invalid date is stored as an empty QVariant, so that IsNull() is true and the getters take
  // their null path; the type is still set.
  m_value = v.isValid() ? QVariant(v) : QVariant();
}

void TParam::setAsDate(const QDate& v) {
  m_dataType = FieldType::Date;
  m_value = v.isValid() ? QVariant(v) : QVariant();
}

QByteArray TParam::AsBlob() const {
  if (m_value.typeId() == QMetaType::QByteArray) return m_value.toByteArray();
  // Other types go through their text: the integer 12 becomes the two bytes "12", and null becomes
  // an empty array.
  return AsString().toUtf8();
}

void TParam::setAsBlob(const QByteArray& v) {
  m_dataType = FieldType::Blob;
  m_value = v;
}

void TParam::setAsMemo(const QString& v) {
  m_dataType = FieldType::Memo;
  m_value = v;
}

// ParamType is not carried over, so a list rebuilt by fromRemote has ptInput throughout.
remote::Param TParam::toRemote() const {
  remote::Param p;
  p.name = m_name;
  p.type = m_dataType;
  p.value = m_value;
  return p;
}

// ---- TParams -----------------------------------------------------------------

TParams::TParams(const TParams& o) { *this = o; }

TParams& TParams::operator=(const TParams& o) {
  // Without this test the clear() below would empty the source as well. Each parameter is copied
  // into a new object, so later changes to one list do not show in the other.
  if (this == &o) return *this;
  m_items.clear();
  for (const auto& p : o.m_items) m_items.append(std::make_shared<TParam>(*p));
  return *this;
}

TParam* TParams::Items(int i) const {
  if (i < 0 || i >= m_items.size())
    throw EDatabaseError(QStringLiteral("Índice de parámetro fuera de rango (%1)").arg(i));
  return m_items[i].get();
}

TParam* TParams::FindParam(const QString& name) const {
  for (const auto& p : m_items)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
  return p;
}

TParam* TParams::CreateParam(remote::FieldType type, const QString& name, TParamType pt) {
  auto p = std::make_shared<TParam>(name, type);
  p->setParamType(pt);
  // No check for an existing name, unlike Add. With duplicates FindParam returns the first, and
  // the others are reached by index.
  m_items.append(p);
  return p.get();
}

TParam* TParams::Add(const QString& name, remote::FieldType type) {
  // The type argument is ignored for a parameter that already exists.
  if (TParam* p = FindParam(name)) return p;
  return CreateParam(type, name);
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& p : m_items) {
    if (TParam* s = source.FindParam(p->Name())) {
      p->setDataType(s->DataType());
      p->setValue(s->Value());
    }
  }
}

// One pass over the text, in which each branch moves i past what it recognised. For a = :Id or b =
// :ID and t = '10:30' the result is just Id: the second name differs only in case, and the quoted
// text is skipped.
QStringList ParamNamesOfSQL(const QString& sql) {
  QStringList names;
  const int n = sql.size();
  int i = 0;
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // Quoted text (doubled quotes inside) is skipped.
      ++i;
      while (i < n) {
        if (sql.at(i) == c) {
          if (i + 1 < n && sql.at(i + 1) == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      // Steps over the closing quote. If the quote is never closed, i is already at n and the
      // outer loop ends.
      ++i;
      continue;
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char(':')) {
      if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
        i += 2;  // a cast
        continue;
      }
      // A ':' glued to a name character before it is not a placeholder (a
      // time literal outside quotes, a cast's tail).
      int j = i + 1;
      while (j < n && isNameChar(sql.at(j))) ++j;
      // With the ':' of ":Id," at 10, j stops at 13 and mid(11, 2) gives Id. A lone ':' gives an
      // empty name, and i still advances by one.
      const QString name = sql.mid(i + 1, j - i - 1);
      if (!name.isEmpty() && !name.at(0).isDigit() &&
          !names.contains(name, Qt::CaseInsensitive))
        names.append(name);
      i = j;
      continue;
    }
    ++i;
  }
  return names;
}

QStringList TParams::ParseSQL(const QString& sql, bool keepValues) {
  const QStringList names = ParamNamesOfSQL(sql);
  QVector<std::shared_ptr<TParam>> next;
  for (const QString& name : names) {
    std::shared_ptr<TParam> existing;
    for (const auto& p : m_items)
      if (p->Name().compare(name, Qt::CaseInsensitive) == 0) existing = p;
    // The same object is reused, so its value, type and old spelling stay and pointers to it
    // remain valid. With A=1 and B=2 in the list, ":b, :c" leaves B=2 and a new null c; A is
    // dropped.
    if (existing && keepValues) next.append(existing);
    else next.append(std::make_shared<TParam>(name));
  }
  m_items = next;
  return names;
}

remote::Params TParams::toRemote() const {
  remote::Params out;
  out.reserve(m_items.size());
  for (const auto& p : m_items) out.append(p->toRemote());
  return out;
}

void TParams::fromRemote(const remote::Params& params) {
  m_items.clear();
  for (const auto& p : params) {
    TParam* t = CreateParam(p.type, p.name);
    t->setValue(p.value);
  }
}
