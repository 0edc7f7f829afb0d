/*
 * Converts datasets to and from an XML data packet, pending edits included. The write overloads
 * reduce their source to field definitions and OutRow entries, which writePacket turns into
 * FIELDS, CHANGE_LOG and ROWDATA. Reading runs the other way: parse gives a flat Parsed, then read
 * pairs the old and new versions of edited records, loads the live rows with setData and rebuilds
 * the change log on them. Row numbers in CHANGE_LOG count from 1 over the ROW elements, deleted
 * rows and old versions included, so they differ from store indexes.
 */
#include "platform/db/DataPacketXml.h"

#include "platform/db/TClientDataSet.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using remote::ChangeKind;
using remote::FieldDef;
using remote::FieldType;
using remote::Row;

namespace {

const char kHeader[] = "<?xml version=\"1.0\" standalone=\"yes\"?>";

// Row states of the format.
enum : int { rsOriginal = 1, rsDeleted = 2, rsInserted = 4, rsModified = 8 };

struct TypeName {
  QString fieldtype;
  QString subtype;
};

// The spelling written for a type when the field carries no packetType of its own. parse compares
// against it to decide whether the file's own spelling must be kept.
TypeName typeName(FieldType t) {
  switch (t) {
    case FieldType::String: return {QStringLiteral("string"), {}};
    case FieldType::FixedString: return {QStringLiteral("string"), QStringLiteral("FixedChar")};
    case FieldType::WideString: return {QStringLiteral("string.uni"), {}};
    case FieldType::SmallInt: return {QStringLiteral("i2"), {}};
    case FieldType::Integer: return {QStringLiteral("i4"), {}};
    case FieldType::Word: return {QStringLiteral("ui2"), {}};
    case FieldType::LargeInt: return {QStringLiteral("i8"), {}};
    case FieldType::Boolean: return {QStringLiteral("boolean"), {}};
    case FieldType::Float: return {QStringLiteral("r8"), {}};
    case FieldType::Currency: return {QStringLiteral("r8"), QStringLiteral("Money")};
    case FieldType::BCD: return {QStringLiteral("fixed"), {}};
    case FieldType::Date: return {QStringLiteral("date"), {}};
    case FieldType::Time: return {QStringLiteral("time"), {}};
    case FieldType::DateTime: return {QStringLiteral("dateTime"), {}};
    case FieldType::Memo: return {QStringLiteral("bin.hex"), QStringLiteral("Text")};
    case FieldType::Blob: return {QStringLiteral("bin.hex"), QStringLiteral("Binary")};
  }
  return {QStringLiteral("string"), {}};
}

// The packet's fieldtype and SUBTYPE as a field type. Types without one of
// their own here map to the nearest that holds every value (ui4 → LargeInt).
bool typeFromName(const QString& ft, const QString& sub, FieldType& out) {
  const QString t = ft.toLower();
  const auto subIs = [&](const char* s) { return sub.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
  if (t == QLatin1String("string")) out = subIs("FixedChar") ? FieldType::FixedString : FieldType::String;
  else if (t == QLatin1String("string.uni")) out = FieldType::WideString;
  else if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("ui1")) out = FieldType::SmallInt;
  else if (t == QLatin1String("i4")) out = FieldType::Integer;
  else if (t == QLatin1String("ui2")) out = FieldType::Word;
  else if (t == QLatin1String("i8") || t == QLatin1String("ui4") || t == QLatin1String("ui8")) out = FieldType::LargeInt;
  else if (t == QLatin1String("boolean")) out = FieldType::Boolean;
  else if (t == QLatin1String("r8") || t == QLatin1String("r4")) out = subIs("Money") ? FieldType::Currency : FieldType::Float;
  else if (t == QLatin1String("fixed") || t == QLatin1String("fixedfmt")) out = FieldType::BCD;
  else if (t == QLatin1String("date")) out = FieldType::Date;
  else if (t == QLatin1String("time")) out = FieldType::Time;
  else if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime")) out = FieldType::DateTime;
  else if (t == QLatin1String("bin.hex")) out = subIs("Text") || subIs("WideText") ? FieldType::Memo : FieldType::Blob;
  else return false;
  return true;
}

// Attribute names of other writers come in any case (width, subtype...).
QString attr(const QXmlStreamAttributes& a, const char* name) {
  for (const QXmlStreamAttribute& x : a)
    if (x.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return x.value().toString();
  return {};
}

// 15 digits keep 0.1 as "0.1"; when they do not read back to the same double, 17 digits do. The
// sum 0.1 + 0.2 gives "0.3" at 15 digits, which is another double, so it is written
// "0.30000000000000004".
QString doubleText(double d) {
  QString s = QString::number(d, 'g', 15);
  if (s.toDouble() != d) s = QString::number(d, 'g', 17);
  return s;
}

// A decimal number as the format writes it: optional sign, digits, point.
bool isDecimalText(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
  return re.match(s).hasMatch();
}

// Significant digits of a decimal text (leading and trailing zeros aside).
int significantDigits(const QString& s) {
  // "0012.3400" counts 4 digits (1234). Zeros at the end are dropped only when there is a decimal
  // point, so "1200" counts 4 too.
  QString digits;
  for (QChar c : s)
    if (c.isDigit()) digits.append(c);
  while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (s.contains(QLatin1Char('.')) || digits.isEmpty())
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  return int(digits.size());
}

// Gives the attribute text of a non-null value; writePacket deals with nulls before calling this.
QString encode(const QVariant& v, FieldType t) {
  switch (t) {
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt: return QString::number(v.toLongLong());
    case FieldType::BCD:
      // Decimal text kept from a file goes back digit for digit.
      if (v.typeId() == QMetaType::QString && isDecimalText(v.toString())) return v.toString();
      return doubleText(v.toDouble());
    case FieldType::Float:
    case FieldType::Currency: return doubleText(v.toDouble());
    case FieldType::Date: {
      const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
      return d.toString(QStringLiteral("yyyyMMdd"));
    }
    case FieldType::Time: {
      const QTime t2 = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
      // Milliseconds follow the seconds with no separator: 09:05:07.250 becomes "09:05:07250".
      return t2.toString(QStringLiteral("hh:mm:sszzz"));
    }
    case FieldType::DateTime: {
      QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
      return dt.toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    }
    case FieldType::Memo: return v.toString();  // memo text is plain attribute text
    // The text is Base64 although the packet calls the type bin.hex; decode expects the same.
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
  }
}

bool isText(FieldType t) {
  return t == FieldType::String || t == FieldType::FixedString || t == FieldType::WideString ||
         t == FieldType::Memo;
}

// An empty attribute is a value changed to null only in the new version of
// an edited record; elsewhere it is empty text or a zero-length blob.
bool decodeEmpty(FieldType t, bool changedFields, QVariant& out) {
  if (changedFields) out = QVariant();
  else if (isText(t)) out = QString(QLatin1String(""));
  else if (t == FieldType::Blob) out = QByteArray("", 0);
  else out = QVariant();
  // Empty text is not an error for any type, so decode can return this result directly; numbers
  // and dates become null.
  return true;
}

// Parses one attribute into out. False means that the text does not fit the type, and parse then
// rejects the whole packet. changedFields is set for rows in the modified state and matters only
// for empty text.
bool decode(const QString& s, FieldType t, bool changedFields, QVariant& out) {
  bool ok = true;
  // Has to come before the switch, because an empty number or date would fail to parse there.
  if (s.isEmpty()) return decodeEmpty(t, changedFields, out);
  switch (t) {
    case FieldType::Boolean:
      out = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
      return true;
    case FieldType::LargeInt: out = s.toLongLong(&ok); return ok;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: out = s.toInt(&ok); return ok;
    // "12.50" is held as the double 12.5, while "1234567890123456.78" has 18 digits and stays
    // text, which encode writes back unchanged.
    case FieldType::BCD: {
      const double d = s.toDouble(&ok);
      if (!ok || !isDecimalText(s)) return false;
      // A double where it holds every digit (15 significant ones); the
      // exact text where it does not, so no digit is lost on a re-save.
      out = significantDigits(s) <= 15 ? QVariant(d) : QVariant(s);
      return true;
    }
    case FieldType::Float:
    case FieldType::Currency: out = s.toDouble(&ok); return ok;
    case FieldType::Date: {
      const QDate d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
      out = d;
      return d.isValid();
    }
    case FieldType::Time: {
      QTime t2 = QTime::fromString(s, QStringLiteral("hh:mm:sszzz"));
      if (!t2.isValid()) t2 = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
      out = t2;
      return t2.isValid();
    }
    case FieldType::DateTime: {
      QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
      // The tries go from the fullest form to the barest: with milliseconds, without them, then
      // the date alone, which gives midnight.
      if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyyMMdd'T'hh:mm:ss"));
      if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
      }
      out = dt;
      return dt.isValid();
    }
    case FieldType::Memo: out = s; return true;
    case FieldType::Blob: {
      // With this option bad characters make the decoding fail instead of being skipped.
      auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!r) return false;
      out = *r;
      return true;
    }
    default: out = s; return true;
  }
}

// packetType and packetSubtype win when set, so a type read under another name goes back as it
// came: "ui4" loads as LargeInt but is written "ui4", not "i8".
void writeFields(QXmlStreamWriter& w, const QVector<FieldDef>& fields) {
  w.writeStartElement(QStringLiteral("FIELDS"));
  for (const FieldDef& f : fields) {
    const TypeName tn = typeName(f.type);
    const QString subtype = f.packetSubtype.isEmpty() ? tn.subtype : f.packetSubtype;
    w.writeStartElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), f.name);
    w.writeAttribute(QStringLiteral("fieldtype"), f.packetType.isEmpty() ? tn.fieldtype : f.packetType);
    if (f.required) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    if (f.readOnly) w.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
    if (!subtype.isEmpty()) w.writeAttribute(QStringLiteral("SUBTYPE"), subtype);
    // A size that is not set falls back to 20 characters. The WideString width counts two per
    // character: size 10 is written as 20, and parse halves it again.
    if (f.type == FieldType::String || f.type == FieldType::FixedString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size > 0 ? f.size : 20));
    else if (f.type == FieldType::WideString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(2 * (f.size > 0 ? f.size : 20)));
    else if (f.type == FieldType::BCD) {
      // WIDTH is the precision, DECIMALS the scale. A field whose precision
      // is known (read from a packet) keeps its scale as it is, 0 too.
      const bool known = f.precision > 0;
      // With the precision unknown, size 2 gives DECIMALS 2 and WIDTH 18, and size 0 gives
      // DECIMALS 4. With precision 10 and size 0, DECIMALS stays 0.
      w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(known ? f.size : (f.size > 0 ? f.size : 4)));
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(known ? f.precision : 18));
    }
    w.writeEndElement();
  }
  w.writeEndElement();
}

// One ROW element to come. Its data is the stored record when store is 0 or more, else values,
// which is not owned and must stay alive until writePacket returns. An empty only means that all
// non-null fields are written.
struct OutRow {
  const Row* values = nullptr;   // a row of its own (a change-log version, a packet row)
  int state = 0;                 // 0: unchanged
  QVector<bool> only;            // rsModified rows: the fields to write
  int store = -1;                // or the dataset's stored record at this index
};

// The values of a stored record, read one row at a time while writing.
using StoredRow = std::function<Row(int storeIndex)>;

QByteArray writePacket(const QVector<FieldDef>& fields, const QVector<OutRow>& rows,
                       const QVector<int>& changeLog, const StoredRow& storedRow = {}) {
  QByteArray body;
  QXmlStreamWriter w(&body);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(0);
  w.writeStartElement(QStringLiteral("DATAPACKET"));
  w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  w.writeStartElement(QStringLiteral("METADATA"));
  writeFields(w, fields);
  w.writeStartElement(QStringLiteral("PARAMS"));
  if (!changeLog.isEmpty()) {
    QStringList parts;
    for (int v : changeLog) parts.append(QString::number(v));
    w.writeAttribute(QStringLiteral("CHANGE_LOG"), parts.join(QLatin1Char(' ')));
  }
  w.writeEndElement();  // PARAMS
  w.writeEndElement();  // METADATA
  w.writeStartElement(QStringLiteral("ROWDATA"));
  // Holds the one stored record being written, so the store is not copied as a whole; the next
  // stored row overwrites it.
  Row stored;
  for (const OutRow& r : rows) {
    const Row* values = r.values;
    if (r.store >= 0) {
      stored = storedRow(r.store);
      values = &stored;
    }
    w.writeStartElement(QStringLiteral("ROW"));
    if (r.state) w.writeAttribute(QStringLiteral("RowState"), QString::number(r.state));
    for (int i = 0; i < fields.size(); ++i) {
      if (!r.only.isEmpty() && !r.only.value(i)) continue;
      const QVariant v = values ? values->value(i) : QVariant();
      if (v.isNull()) {
        // Only a new version can say that a value became null: empty text.
        if (!r.only.isEmpty()) w.writeAttribute(fields[i].name, QString());
        // A null is expressed by leaving out the attribute.
        continue;
      }
      w.writeAttribute(fields[i].name, encode(v, fields[i].type));
    }
    w.writeEndElement();
  }
  w.writeEndElement();  // ROWDATA
  w.writeEndElement();  // DATAPACKET
  QByteArray out(kHeader);
  out.append(body.startsWith('\n') ? body : '\n' + body);
  return out;
}

// present tells an attribute that was given, even an empty one, from one left out; read needs this
// to lay a new version over its original.
struct InRow {
  Row values;
  QVector<bool> present;
  int state = 0;
};

struct Parsed {
  QVector<FieldDef> fields;
  QVector<InRow> rows;
  QVector<int> changeLog;
};

[[noreturn]] void invalid(const QString& detail) {
  throw EDatabaseError(QStringLiteral("Formato de paquete de datos no válido: %1").arg(detail));
}

// Takes the elements in stream order without checking their nesting. The FIELD elements must come
// before the rows, as each row is sized by the fields known by then and its attributes are looked
// up among them. The first bad field, number or value throws EDatabaseError.
Parsed parse(const QByteArray& xml) {
  Parsed p;
  QXmlStreamReader r(xml);
  bool sawPacket = false;
  QHash<QString, int> index;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const QStringView name = r.name();
    if (name == QLatin1String("DATAPACKET")) {
      sawPacket = true;
    } else if (name == QLatin1String("FIELD")) {
      const auto a = r.attributes();
      FieldDef f;
      f.name = a.value(QStringLiteral("attrname")).toString();
      if (f.name.isEmpty()) invalid(QStringLiteral("campo sin nombre"));
      const QString ft = attr(a, "fieldtype");
      const QString sub = attr(a, "SUBTYPE");
      if (!typeFromName(ft, sub, f.type))
        invalid(QStringLiteral("tipo de campo '%1' no admitido").arg(ft));
      const TypeName own = typeName(f.type);
      if (ft != own.fieldtype) f.packetType = ft;
      if (sub != own.subtype) f.packetSubtype = sub;
      const int width = attr(a, "WIDTH").toInt();
      if (f.type == FieldType::String || f.type == FieldType::FixedString) f.size = width;
      else if (f.type == FieldType::WideString) f.size = width / 2;
      else if (f.type == FieldType::BCD) {
        f.size = attr(a, "DECIMALS").toInt();
        f.precision = width;
      }
      f.required = attr(a, "required").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      f.readOnly = attr(a, "readonly").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      // Keyed in upper case so that row attributes match fields in any case. With two fields of
      // the same name, the later one gets the values.
      index.insert(f.name.toUpper(), p.fields.size());
      p.fields.append(f);
      // Passes over whatever is nested in the FIELD, so its child elements are not taken for
      // fields or rows.
      r.skipCurrentElement();
    } else if (name == QLatin1String("PARAMS")) {
      const QString log = attr(r.attributes(), "CHANGE_LOG");
      for (const QString& part : log.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok) invalid(QStringLiteral("CHANGE_LOG"));
        p.changeLog.append(v);
      }
    } else if (name == QLatin1String("ROW")) {
      InRow row;
      row.values = Row(p.fields.size());
      row.present = QVector<bool>(p.fields.size(), false);
      const QXmlStreamAttributes attributes = r.attributes();
      row.state = attr(attributes, "RowState").toInt();
      const bool changedFields = row.state & rsModified;
      for (const QXmlStreamAttribute& a : attributes) {
        const QString an = a.name().toString();
        if (an.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0) continue;
        const int i = index.value(an.toUpper(), -1);
        if (i < 0) continue;
        QVariant v;
        if (!decode(a.value().toString(), p.fields[i].type, changedFields, v))
          invalid(QStringLiteral("valor '%1' del campo %2").arg(a.value().toString(), an));
        row.values[i] = v;
        row.present[i] = true;
      }
      p.rows.append(row);
      r.skipCurrentElement();
    }
  }
  // atEnd is also true after a parse error, so the loop ends quietly on bad XML and the error
  // shows up only here.
  if (r.hasError()) invalid(r.errorString());
  if (!sawPacket) invalid(QStringLiteral("no hay elemento DATAPACKET"));
  // read takes the numbers three at a time, so a partial triple is refused.
  if (p.changeLog.size() % 3 != 0) invalid(QStringLiteral("CHANGE_LOG"));
  return p;
}

} // namespace

QByteArray DataPacketXml::write(const QVector<FieldDef>& fields, const QVector<Row>& rows) {
  QVector<OutRow> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.append(OutRow{&r, 0, {}});
  return writePacket(fields, out, {});
}

// Takes a flat snapshot through the dataset's fields, with no row states and no change log. Fields
// whose kind is not fkData are left out, and taken keeps the remaining ones lined up with their
// definitions.
QByteArray DataPacketXml::write(TDataSet& ds) {
  QVector<FieldDef> fields;
  QVector<TField*> taken;
  for (TField* f : ds.FieldList()) {
    if (f->FieldKind() != fkData) continue;
    FieldDef d;
    d.name = f->FieldName();
    d.type = f->DataType();
    if (auto* s = dynamic_cast<TStringField*>(f); s && s->FixedChar() && d.type == FieldType::String)
      d.type = FieldType::FixedString;
    d.size = f->Size();
    d.required = f->Required();
    d.readOnly = f->ReadOnly();
    fields.append(d);
    taken.append(f);
  }
  QVector<Row> rows;
  const int count = ds.RecordCount();
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    Row r(taken.size());
    for (int c = 0; c < taken.size(); ++c) r[c] = ds.valueAt(i, taken[c]);
    rows.append(r);
  }
  return write(fields, rows);
}

// The layout other readers expect: the new version of an edited record
// right after its original, a deleted record where it stood.
QByteArray DataPacketXml::write(const TClientDataSet& ds) {
  const QVector<FieldDef>& fields = ds.FieldDefs();
  // Deleted records by the place they were deleted from, oldest first.
  QVector<std::pair<int, qint64>> deletedAt;
  for (qint64 id : ds.changeOrder()) {
    const auto& e = *ds.m_log.constFind(id);
    if (e.kind == ChangeKind::Delete) deletedAt.append({std::max(0, e.storeHint), id});
  }
  std::stable_sort(deletedAt.begin(), deletedAt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  int nextDeleted = 0;
  QVector<OutRow> rows;
  // Row numbers as CHANGE_LOG needs them: the size of rows right after an append is the 1-based
  // number of that row. An edited record has two, its original in rowNoOfId and its new version in
  // modifiedRowNo.
  QHash<qint64, int> rowNoOfId, modifiedRowNo;
  rows.reserve(ds.storeCount() + deletedAt.size());
  // Puts out the deleted records whose place is at or before storePos. With A and B stored and X
  // deleted from place 1, the rows are A, X, B, and X is logged as "2 0 2".
  const auto writeDeletedBefore = [&](int storePos) {
    while (nextDeleted < deletedAt.size() && deletedAt[nextDeleted].first <= storePos) {
      const qint64 id = deletedAt[nextDeleted++].second;
      rows.append(OutRow{&ds.m_log.constFind(id)->original, rsDeleted, {}});
      rowNoOfId.insert(id, rows.size());
    }
  };
  for (int i = 0; i < ds.storeCount(); ++i) {
    writeDeletedBefore(i);
    const qint64 recId = ds.storeId(i);
    auto it = ds.m_log.find(recId);
    if (it == ds.m_log.end()) {
      rows.append(OutRow{nullptr, 0, {}, i});
    } else if (it->kind == ChangeKind::Insert) {
      rows.append(OutRow{nullptr, rsInserted, {}, i});
    } else {
      rows.append(OutRow{&it->original, rsOriginal, {}});
      rowNoOfId.insert(recId, rows.size());
      // The new version carries only the changed fields.
      OutRow o{nullptr, rsModified, QVector<bool>(fields.size(), false), i};
      const Row current = ds.storeRow(i);
      for (int c = 0; c < fields.size(); ++c) {
        const QVariant a = it->original.value(c), b = current.value(c);
        // Compares the null states first, so null against null is unchanged, and null against a
        // value is changed whatever the two compare as.
        o.only[c] = a.isNull() != b.isNull() || (!a.isNull() && a != b);
      }
      rows.append(o);
      modifiedRowNo.insert(recId, rows.size());
      // Skips the insert below, which would replace the original's number with that of the new
      // version: an edited second record has to be logged as "3 2 8", not "3 3 8".
      continue;
    }
    rowNoOfId.insert(recId, rows.size());
  }
  // Flushes the deletions placed after the last stored record; with an empty store this writes all
  // of them.
  writeDeletedBefore(std::numeric_limits<int>::max());
  QVector<int> log;
  // The triples go out in order of change, not of rows, because read takes a triple's place as its
  // sequence number.
  for (qint64 id : ds.changeOrder()) {
    const auto& e = *ds.m_log.constFind(id);
    switch (e.kind) {
      case ChangeKind::Insert: log << rowNoOfId.value(id) << 0 << rsInserted; break;
      case ChangeKind::Modify: log << modifiedRowNo.value(id) << rowNoOfId.value(id) << rsModified; break;
      case ChangeKind::Delete: log << rowNoOfId.value(id) << 0 << rsDeleted; break;
    }
  }
  return writePacket(fields, rows, log, [&ds](int storeIndex) { return ds.storeRow(storeIndex); });
}

remote::DataPacket DataPacketXml::read(const QByteArray& xml) {
  TClientDataSet tmp;
  read(xml, tmp);
  return tmp.Data();
}

// Loads the packet into ds, replacing its data and change log. parse and the CHANGE_LOG checks run
// first, so a malformed packet throws while ds is still as it was.
void DataPacketXml::read(const QByteArray& xml, TClientDataSet& ds) {
  Parsed p = parse(xml);
  const int n = p.rows.size();
  // Change-log triples: (row, original row, state), rows numbered from 1.
  QHash<int, int> modifiedOf;  // original row -> row with the new values
  // An edit is filed under its original row, an insert or delete under its own row. For the log "3
  // 2 8", modifiedOf maps 2 to 3 and seqOfRow maps 2 to 1.
  QHash<int, int> seqOfRow;    // row that carries a change -> order
  for (int i = 0; i + 2 < p.changeLog.size(); i += 3) {
    const int row = p.changeLog[i], orig = p.changeLog[i + 1], state = p.changeLog[i + 2];
    if (row < 1 || row > n || orig < 0 || orig > n) invalid(QStringLiteral("CHANGE_LOG"));
    const int seq = i / 3 + 1;
    if (state & rsModified) {
      if (orig >= 1) {
        modifiedOf.insert(orig, row);
        seqOfRow.insert(orig, seq);
      }
    } else {
      seqOfRow.insert(row, seq);
    }
  }
  // Writers that put the new version right after its original may leave
  // the pair out of the change log: link them by place.
  for (int i = 2; i <= n; ++i)
    if ((p.rows[i - 1].state & rsModified) && p.rows[i - 2].state == rsOriginal &&
        !modifiedOf.contains(i - 1) && !std::count(modifiedOf.cbegin(), modifiedOf.cend(), i))
      modifiedOf.insert(i - 1, i);
  struct Pending {
    ChangeKind kind;
    int seq;
    Row original;
    int storePos;  // live: store index; delete: position hint
  };
  remote::DataPacket packet;
  packet.fields = p.fields;
  QVector<Pending> pending;
  // Changes without a log entry are numbered after the logged ones, in file order: with two
  // triples they get numbers from 3 up. Other rows use up numbers too, which leaves gaps but keeps
  // the order.
  int nextSeq = p.changeLog.size() / 3 + 1;
  for (int i = 1; i <= n; ++i) {
    InRow& row = p.rows[i - 1];
    const int state = row.state;
    const int seq = seqOfRow.value(i, 0) ? seqOfRow.value(i) : nextSeq++;
    if (state & rsModified) continue;  // folded into its original below
    if (state & rsDeleted) {
      // The count of live rows so far is the place the record was deleted from. The writer
      // compares this same measure with store positions, so the record returns to its place on a
      // re-save.
      pending.append({ChangeKind::Delete, seq, row.values, int(packet.rows.size())});
      continue;
    }
    if (state & rsInserted) {
      // The position is taken before the append, so it is the index of the row added next.
      pending.append({ChangeKind::Insert, seq, {}, int(packet.rows.size())});
      packet.rows.append(row.values);
      continue;
    }
    const int mod = modifiedOf.value(i, 0);
    // Either the row's state or a link to a new version is enough. Without a new version the
    // record is logged as modified with equal old and current values.
    if ((state & rsOriginal) || mod) {
      Row current = row.values;
      if (mod >= 1 && mod <= n) {
        const InRow& m = p.rows[mod - 1];
        // Lays the new values over the original. With NAME "a" and QTY 5, a new version that gives
        // only QTY 7 yields "a" and 7. An empty attribute counts as present and sets the field to
        // null.
        for (int c = 0; c < current.size(); ++c)
          if (m.present.value(c)) current[c] = m.values[c];
      }
      pending.append({ChangeKind::Modify, seq, row.values, int(packet.rows.size())});
      packet.rows.append(current);
      continue;
    }
    packet.rows.append(row.values);
  }
  // Must come before the ids are looked up below, and relies on the store keeping the order of
  // packet.rows, since storePos indexes it.
  ds.setData(std::move(packet));
  // Restore the change log on the records just loaded.
  ds.m_log.clear();
  int maxSeq = 0;
  for (const Pending& pe : pending) {
    TClientDataSet::LogEntry e;
    e.kind = pe.kind;
    e.seq = pe.seq;
    maxSeq = std::max(maxSeq, pe.seq);
    qint64 id;
    if (pe.kind == ChangeKind::Delete) {
      // A deleted record is not in the store, so it needs a new id as its key in the log.
      id = ds.newRecordId();
      e.original = pe.original;
      e.deletedValues = pe.original;
      e.storeHint = pe.storePos;
    } else {
      id = ds.storeId(pe.storePos);
      e.original = pe.original;
    }
    ds.m_log.insert(id, e);
  }
  ds.m_seq = maxSeq;
}
