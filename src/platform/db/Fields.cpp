/*
 * Converts, formats and validates the values of dataset columns. A field holds no record data of
 * its own: reads go through Value() and writes through setValue(), and both end in the owning
 * dataset. The typed accessors (AsString, AsFloat and the like) interpret whatever variant Value()
 * returns, while the subclasses' convert turns input into the variant type of their column and
 * textOf turns a stored value into display or edit text. Null is an empty QVariant throughout, and
 * the convert overrides also reduce empty text to it. CreateField picks the class for a column
 * type.
 */
#include "platform/db/Fields.h"

#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSet.h"

#include <QFile>
#include <algorithm>
#include <cmath>

using remote::FieldType;

TField::TField(remote::FieldType type) : m_dataType(type) {}

TField::~TField() = default;

// Moves the field between datasets, and ownership with it. A null ds only detaches, after which
// the caller must delete the field or attach it again. Passing the current dataset does nothing.
void TField::setDataSet(TDataSet* ds) {
  if (ds == m_dataSet) return;
  if (m_dataSet) {
    // Detach: the caller owns the field again.
    TDataSet* old = m_dataSet;
    for (auto it = old->m_fields.begin(); it != old->m_fields.end(); ++it) {
      if (it->get() == this) {
        // The unique_ptr must let go before erase, or erasing the entry would destroy this object
        // in the middle of its own method.
        it->release();
        old->m_fields.erase(it);
        break;
      }
    }
    // m_fieldPtrs is a second, non-owning list of the same fields; it has to lose the entry too,
    // or it would keep a pointer the dataset no longer owns.
    old->m_fieldPtrs.erase(std::remove(old->m_fieldPtrs.begin(), old->m_fieldPtrs.end(), this),
                           old->m_fieldPtrs.end());
    m_dataSet = nullptr;
  }
  // The new dataset takes ownership through this unique_ptr, so the field must have been allocated
  // with new and must have no other owner.
  if (ds) ds->addField(std::unique_ptr<TField>(this));
}

// Position in the dataset's field list, found by a linear search; -1 when the field is detached or
// not in the list.
int TField::Index() const {
  if (!m_dataSet) return -1;
  const auto& list = m_dataSet->FieldList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return int(i);
  return -1;
}

// A positive explicit width wins. Otherwise strings use their size, or 20 when the size is not
// set, and other types use a fixed width: a string of size 35 gives 35, a Boolean gives 5.
int TField::DisplayWidth() const {
  if (m_displayWidth > 0) return m_displayWidth;
  switch (m_dataType) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::WideString: return m_size > 0 ? m_size : 20;
    case FieldType::Boolean: return 5;
    case FieldType::SmallInt: return 6;
    case FieldType::Word: return 5;
    case FieldType::Date:
    case FieldType::Time: return 10;
    case FieldType::DateTime: return 18;
    default: return 10;
  }
}

// ---- value access ------------------------------------------------------------

static TDataSet* requireDataSet(const TField* f) {
  // Turns access to a detached field into an EDatabaseError with the field's name instead of a
  // null pointer dereference.
  if (!f->DataSet())
    throw EDatabaseError(QStringLiteral("El campo '%1' no tiene conjunto de datos").arg(f->DisplayName()));
  return f->DataSet();
}

QVariant TField::Value() const {
  // While m_validating is set, Value() and each accessor built on it see that candidate value
  // instead of the dataset's, and no dataset is needed. OldValue() is not affected.
  if (m_validating) return *m_validating;
  return requireDataSet(this)->fieldValue(this);
}

void TField::setValue(const QVariant& v) { requireDataSet(this)->setFieldValue(this, v); }

QVariant TField::OldValue() const { return requireDataSet(this)->oldFieldValue(this); }

bool TField::IsNull() const { return Value().isNull(); }

// Only fkData fields depend on the dataset being modifiable. The other kinds can be written
// whenever they are attached and not read-only.
bool TField::CanModify() const {
  if (m_readOnly || !m_dataSet) return false;
  if (m_kind != fkData) return true;
  return m_dataSet->CanModify();
}

static QString textOfAny(const QVariant& v);

QString TField::asStringOf(const QVariant& v) const {
  if (v.isNull()) return QString();
  // Boolean text comes from the display values, so this relies on the TBooleanField override:
  // TField::textOf calls back into asStringOf.
  if (m_dataType == FieldType::Boolean) return textOf(v, false);
  return textOfAny(v);
}

QString TField::AsString() const { return asStringOf(Value()); }

void TField::setAsString(const QString& s) { setValue(s); }

qint64 TField::AsLargeInt() const {
  const QVariant v = Value();
  if (v.isNull()) return 0;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString();
    if (s.trimmed().isEmpty()) return 0;
    qint64 r = 0;
    // Whole numbers are parsed as integers first, because a double cannot hold every 64-bit value
    // exactly.
    if (TryStrToInt64(s, r)) return r;
    // Text with a fraction is rounded, halves away from zero: two and a half gives 3. Text that is
    // no number at all is left to StrToFloat.
    return qint64(std::llround(StrToFloat(s)));
  }
  if (v.typeId() == QMetaType::Double) return std::llround(v.toDouble());
  // Dates are truncated by the cast, not rounded like the doubles above: a date number of 2.75
  // gives 2.
  if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
    return qint64(DateTimeToDouble(AsDateTime()));
  return v.toLongLong();
}

void TField::setAsLargeInt(qint64 v) { setValue(QVariant(v)); }

int TField::AsInteger() const { return int(AsLargeInt()); }

void TField::setAsInteger(int v) { setValue(QVariant(v)); }

// Null and blank text read as 0, so callers that must tell them from a real zero have to ask
// IsNull() first.
double TField::AsFloat() const {
  const QVariant v = Value();
  if (v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::QString: {
      const QString s = v.toString();
      return s.trimmed().isEmpty() ? 0 : StrToFloat(s);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return DateTimeToDouble(AsDateTime());
    default: return v.toDouble();
  }
}

void TField::setAsFloat(double v) { setValue(QVariant(v)); }

// Null and blank text are false. The words accepted here are fixed and do not follow the field's
// display values, unlike TBooleanField::convert; any other text raises EConvertError.
bool TField::AsBoolean() const {
  const QVariant v = Value();
  if (v.isNull()) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
      return true;
    if (s.isEmpty() || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
      return false;
    throw EConvertError(QStringLiteral("'%1' no es un valor booleano válido").arg(s));
  }
  return v.toBool();
}

void TField::setAsBoolean(bool v) { setValue(QVariant(v)); }

QDateTime TField::AsDateTime() const {
  const QVariant v = Value();
  if (v.isNull()) return QDateTime();
  switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone is placed on 1899-12-30. TDateTimeField's convert and textOf use the same base
    // day, so the three must change together.
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: {
      const QString s = v.toString();
      return s.trimmed().isEmpty() ? QDateTime() : StrToDateTime(s);
    }
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return DoubleToDateTime(v.toDouble());
    default: return v.toDateTime();
  }
}

void TField::setAsDateTime(const QDateTime& v) {
  // An invalid date is written as null, so no invalid QDateTime reaches the dataset from here.
  setValue(v.isValid() ? QVariant(v) : QVariant());
}

QByteArray TField::AsBytes() const {
  const QVariant v = Value();
  if (v.isNull()) return QByteArray();
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  // Values not held as bytes are returned as the UTF-8 of their text; this is how a memo, which is
  // stored as a string, reaches SaveToFile.
  return AsString().toUtf8();
}

void TField::setAsBytes(const QByteArray& v) { setValue(QVariant(v)); }

QString TField::textOf(const QVariant& value, bool) const {
  if (value.isNull()) return QString();
  return asStringOf(value);
}

// The base field accepts a value as it is. Overrides return an empty QVariant for null and throw
// EConvertError or EDatabaseError for input they refuse.
QVariant TField::convert(const QVariant& value) const { return value; }

// A trial run of convert whose result is dropped, so nothing is stored. Unreadable text and an
// out-of-range number both count as invalid; exceptions outside these two families still reach the
// caller.
bool TField::IsValidText(const QString& s) const {
  try {
    convert(s);
    return true;
  } catch (const EConvertError&) {
    return false;
  } catch (const EDatabaseError&) {
    return false;
  }
}

void TField::CheckRequired() const {
  if (m_required && IsNull())
    throw EDatabaseError(QStringLiteral("El campo '%1' debe tener un valor").arg(DisplayName()));
}

void TField::FocusControl() {
  // The field's own address travels as the event's integer argument, so a receiver must cast it
  // back to a TField pointer.
  if (m_dataSet) m_dataSet->DataEvent(deFocusControl, reinterpret_cast<qintptr>(this));
}

// ---- strings -----------------------------------------------------------------

static QString textOfAny(const QVariant& v) {
  // Chooses the text by the variant's actual type, not the field's, so a value held in an
  // unexpected type still gets the matching formatter. Bytes are read as UTF-8.
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(v.toDouble());
    case QMetaType::QDate: return DateToStr(v.toDate());
    case QMetaType::QTime: return TimeToStr(v.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

QVariant TStringField::convert(const QVariant& value) const {
  if (value.isNull()) return QVariant();
  QString s = textOfAny(value);
  // Empty text becomes null, so a string column has one single form of "no value".
  if (s.isEmpty()) return QVariant();
  // Longer text is cut without an error: with size 5, "Martes" becomes "Marte". A size of 0 means
  // no limit.
  if (Size() > 0 && s.size() > Size()) s.truncate(Size());
  return s;
}

// ---- numbers -----------------------------------------------------------------

QString TNumericField::textOf(const QVariant& value, bool displayText) const {
  if (value.isNull()) return QString();
  // Edit text uses EditFormat and falls back to DisplayFormat; display text uses DisplayFormat
  // only. A format found here takes precedence over the currency rules below.
  const QString fmt = (displayText || EditFormat().isEmpty()) ? DisplayFormat() : EditFormat();
  const bool isFloat = DataType() == FieldType::Float || DataType() == FieldType::Currency ||
                       DataType() == FieldType::BCD;
  const double d = value.toDouble();
  if (!fmt.isEmpty()) return FormatFloat(fmt, d);
  // Unformatted integers are printed from the 64-bit value rather than from d, which would lose
  // digits beyond 2^53.
  if (!isFloat) return QString::number(value.toLongLong());
  if (Currency()) {
    if (displayText) return CurrToStrF(d);
    // Edit text for currency is a plain number with fixed decimals: 2 currency decimals build the
    // format "0.00", and 0 leaves "0".
    QString f = QStringLiteral("0");
    if (FormatSettings.CurrencyDecimals > 0)
      f += QLatin1Char('.') + QString(FormatSettings.CurrencyDecimals, QLatin1Char('0'));
    return FormatFloat(f, d);
  }
  return FloatToStr(d);
}

static bool blankText(const QVariant& v) {
  return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

// Input goes through three stages: parse or round to 64 bits, check against m_min and m_max, then
// narrow to the stored type. Blank text is null, not an error.
QVariant TIntegerField::convert(const QVariant& value) const {
  if (value.isNull() || blankText(value)) return QVariant();
  qint64 v = 0;
  switch (value.typeId()) {
    case QMetaType::QString: {
      const QString s = value.toString();
      if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // llround has no defined result outside the 64-bit range, whose limit is about 9.22e18, so
      // infinities, NaN and larger magnitudes are refused before it runs.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(FloatToStr(d)));
      v = std::llround(d);
      break;
    }
    case QMetaType::Bool: v = value.toBool() ? 1 : 0; break;
    default: {
      bool ok = false;
      v = value.toLongLong(&ok);
      if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(value.toString()));
    }
  }
  // The limits are inclusive. This raises EDatabaseError, not EConvertError, since the number was
  // readable but does not fit the field.
  if (v < m_min || v > m_max)
    throw EDatabaseError(QStringLiteral("%1 no es un valor válido para el campo '%2'. El rango permitido es de %3 a %4")
                             .arg(v)
                             .arg(DisplayName())
                             .arg(m_min)
                             .arg(m_max));
  // Only LargeInt keeps 64 bits. For the other types the cast to int relies on m_min and m_max
  // lying within the int range.
  if (DataType() == FieldType::LargeInt) return QVariant(v);
  return QVariant(int(v));
}

// The result is a double or null. Dates are accepted and become their numeric form, a day alone
// counting as its midnight.
QVariant TFloatField::convert(const QVariant& value) const {
  if (value.isNull() || blankText(value)) return QVariant();
  switch (value.typeId()) {
    case QMetaType::QString: return StrToFloat(value.toString());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
      QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                          : value.toDateTime();
      return DateTimeToDouble(dt);
    }
    default: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      if (!ok)
        throw EConvertError(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(value.toString()));
      return d;
    }
  }
}

// ---- Boolean -----------------------------------------------------------------

QString TBooleanField::textOf(const QVariant& value, bool) const {
  if (value.isNull()) return QString();
  const QStringList parts = m_displayValues.split(QLatin1Char(';'));
  const bool b = value.toBool();
  // The first part of m_displayValues stands for true and the second for false. value() returns an
  // empty string when a part is absent, so a list with one entry shows nothing for false.
  if (b) return parts.value(0);
  return parts.value(1);
}

QVariant TBooleanField::convert(const QVariant& value) const {
  // Blank text has to leave here: an empty string is a prefix of any text and would match the true
  // value below.
  if (value.isNull() || blankText(value)) return QVariant();
  if (value.typeId() == QMetaType::QString) {
    const QString s = value.toString().trimmed();
    const QStringList parts = m_displayValues.split(QLatin1Char(';'));
    const QString t = parts.value(0), f = parts.value(1);
    // Any prefix of a display value is enough, ignoring case: with "Alta;Baja", "a" is true and
    // "ba" is false. The true part is tested first, so a prefix common to both means true.
    if (!t.isEmpty() && t.startsWith(s, Qt::CaseInsensitive)) return true;
    if (!f.isEmpty() && f.startsWith(s, Qt::CaseInsensitive)) return false;
    // The words true and false and the digits 1 and 0 remain valid whatever the display values
    // are, unless a display value has already matched.
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
      return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
      return false;
    throw EConvertError(QStringLiteral("'%1' no es un valor booleano válido").arg(s));
  }
  return value.toBool();
}

// ---- dates -------------------------------------------------------------------

QString TDateTimeField::textOf(const QVariant& value, bool displayText) const {
  if (value.isNull()) return QString();
  QDateTime dt;
  switch (value.typeId()) {
    // A day or a time alone, as universal time: no zone to look up, and no
    // skipped local midnight to move the day.
    case QMetaType::QDate: dt = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC); break;
    case QMetaType::QTime: dt = QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC); break;
    default: dt = value.toDateTime();
  }
  QString fmt;
  // DisplayFormat applies to display text only. Edit text of a Date or Time column uses the global
  // short date or long time format.
  if (displayText && !DisplayFormat().isEmpty()) fmt = DisplayFormat();
  else if (DataType() == FieldType::Date) fmt = FormatSettings.ShortDateFormat;
  else if (DataType() == FieldType::Time) fmt = FormatSettings.LongTimeFormat;
  return FormatDateTime(fmt, dt);
}

QVariant TDateTimeField::convert(const QVariant& value) const {
  if (value.isNull() || blankText(value)) return QVariant();
  QDateTime dt;
  switch (value.typeId()) {
    case QMetaType::QString: {
      const QString s = value.toString();
      // The column type decides how text is parsed: a Date column takes a day, a Time column a
      // time on the base day, and the rest a full date and time.
      if (DataType() == FieldType::Date) dt = QDateTime(StrToDate(s), QTime(0, 0));
      else if (DataType() == FieldType::Time) dt = QDateTime(QDate(1899, 12, 30), StrToTime(s));
      else dt = StrToDateTime(s);
      break;
    }
    case QMetaType::QDate: dt = QDateTime(value.toDate(), QTime(0, 0)); break;
    case QMetaType::QTime: dt = QDateTime(QDate(1899, 12, 30), value.toTime()); break;
    case QMetaType::QDateTime: dt = value.toDateTime(); break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: dt = DoubleToDateTime(value.toDouble()); break;
    default:
      throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(value.toString()));
  }
  // An invalid date value that did not make the parser throw is stored as null.
  if (!dt.isValid()) return QVariant();
  // Years 1 to 9999 are what a date column stores and reads back.
  if (dt.date().year() < 1 || dt.date().year() > 9999)
    throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(dt.toString(Qt::ISODate)));
  // Keeps only the part the column stores: a full date and time given to a Date column loses its
  // time, and a Time column drops the day, including the 1899 base day, which passes the year
  // check.
  switch (DataType()) {
    case FieldType::Date: return dt.date();
    case FieldType::Time: return dt.time();
    default: return dt;
  }
}

// ---- blobs -------------------------------------------------------------------

QString TBlobField::textOf(const QVariant& value, bool displayText) const {
  const bool memo = DataType() == FieldType::Memo;
  if (displayText) {
    // Display text never shows the content, only a tag whose case tells whether there is any:
    // "(MEMO)" for a value, "(memo)" for null.
    const QString tag = memo ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
    return value.isNull() ? tag.toLower() : tag;
  }
  if (value.isNull()) return QString();
  if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
  return value.toString();
}

QVariant TBlobField::convert(const QVariant& value) const {
  if (value.isNull()) return QVariant();
  QByteArray b = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                          : value.toString().toUtf8();
  // Empty content is the same as null, as in the string fields.
  if (b.isEmpty()) return QVariant();
  return b;
}

// A memo is kept as a QString while TBlobField keeps bytes, so bytes are decoded as UTF-8 on the
// way in.
QVariant TMemoField::convert(const QVariant& value) const {
  if (value.isNull()) return QVariant();
  const QString s = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                             : value.toString();
  if (s.isEmpty()) return QVariant();
  return s;
}

qint64 TBlobField::BlobSize() const {
  const QVariant v = Value();
  if (v.isNull()) return 0;
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().size();
  // The size is in bytes, not characters: a memo holding "año" counts as 4, because ñ takes two
  // bytes in UTF-8.
  return v.toString().toUtf8().size();
}

void TBlobField::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EDatabaseError(QStringLiteral("No se puede abrir el archivo %1").arg(fileName));
  const QByteArray data = f.readAll();
  // Memo files are read as UTF-8 text; other blobs keep the file's bytes unchanged. Both go
  // through setValue, so the usual write rules of the dataset apply.
  if (DataType() == FieldType::Memo) setValue(QString::fromUtf8(data));
  else setValue(data);
}

void TBlobField::SaveToFile(const QString& fileName) const {
  QFile f(fileName);
  // An existing file is replaced. A null field produces an empty file, since AsBytes returns no
  // bytes for it.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EDatabaseError(QStringLiteral("No se puede crear el archivo %1").arg(fileName));
  f.write(AsBytes());
}

// ---- factory -----------------------------------------------------------------

std::unique_ptr<TField> CreateField(remote::FieldType type, int size) {
  std::unique_ptr<TField> f;
  switch (type) {
    case FieldType::String: f = std::make_unique<TStringField>(); break;
    case FieldType::FixedString: {
      auto s = std::make_unique<TStringField>();
      // Fixed-width strings share the TStringField class and differ by this flag alone.
      s->setFixedChar(true);
      f = std::move(s);
      break;
    }
    case FieldType::WideString: f = std::make_unique<TWideStringField>(); break;
    case FieldType::SmallInt: f = std::make_unique<TSmallintField>(); break;
    case FieldType::Integer: f = std::make_unique<TIntegerField>(); break;
    case FieldType::Word: f = std::make_unique<TWordField>(); break;
    case FieldType::LargeInt: f = std::make_unique<TLargeintField>(); break;
    case FieldType::Boolean: f = std::make_unique<TBooleanField>(); break;
    case FieldType::Float: f = std::make_unique<TFloatField>(); break;
    case FieldType::Currency: f = std::make_unique<TCurrencyField>(); break;
    case FieldType::BCD: f = std::make_unique<TBCDField>(); break;
    case FieldType::Date: f = std::make_unique<TDateField>(); break;
    case FieldType::Time: f = std::make_unique<TTimeField>(); break;
    case FieldType::DateTime: f = std::make_unique<TDateTimeField>(); break;
    case FieldType::Memo: f = std::make_unique<TMemoField>(); break;
    case FieldType::Blob: f = std::make_unique<TBlobField>(); break;
  }
  // Reached for a type value outside the listed ones, for example one cast from an integer; it is
  // treated as a string, so the function never returns null.
  if (!f) f = std::make_unique<TStringField>();
  // A size of 0 or less leaves a string field with the size its constructor gave it, while every
  // other type is set to 0.
  if (size > 0) f->setSize(size);
  else if (type != FieldType::String && type != FieldType::FixedString &&
           type != FieldType::WideString)
    f->setSize(0);
  return f;
}

// These names match the enumerators except for FixedString, which gives "FixedChar". A value
// outside the enumeration gives "Unknown".
QString FieldTypeName(remote::FieldType type) {
  switch (type) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::FixedString: return QStringLiteral("FixedChar");
    case FieldType::WideString: return QStringLiteral("WideString");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Word: return QStringLiteral("Word");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::BCD: return QStringLiteral("BCD");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
  }
  return QStringLiteral("Unknown");
}
