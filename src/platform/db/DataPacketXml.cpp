#include "platform/db/DataPacketXml.h"

#include "platform/db/TClientDataSet.h"

#include <QHash>
#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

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

bool typeFromName(const QString& ft, const QString& sub, FieldType& out) {
  const QString t = ft.toLower();
  if (t == QLatin1String("string"))
    out = sub.compare(QLatin1String("FixedChar"), Qt::CaseInsensitive) == 0 ? FieldType::FixedString
                                                                            : FieldType::String;
  else if (t == QLatin1String("string.uni")) out = FieldType::WideString;
  else if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("ui1")) out = FieldType::SmallInt;
  else if (t == QLatin1String("i4") || t == QLatin1String("ui4")) out = FieldType::Integer;
  else if (t == QLatin1String("ui2")) out = FieldType::Word;
  else if (t == QLatin1String("i8") || t == QLatin1String("ui8")) out = FieldType::LargeInt;
  else if (t == QLatin1String("boolean")) out = FieldType::Boolean;
  else if (t == QLatin1String("r8") || t == QLatin1String("r4"))
    out = sub.compare(QLatin1String("Money"), Qt::CaseInsensitive) == 0 ? FieldType::Currency
                                                                        : FieldType::Float;
  else if (t == QLatin1String("fixed") || t == QLatin1String("fixedfmt")) out = FieldType::BCD;
  else if (t == QLatin1String("date")) out = FieldType::Date;
  else if (t == QLatin1String("time")) out = FieldType::Time;
  else if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime")) out = FieldType::DateTime;
  else if (t == QLatin1String("bin.hex"))
    out = (sub.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ||
           sub.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0)
              ? FieldType::Memo
              : FieldType::Blob;
  else return false;
  return true;
}

QString doubleText(double d) {
  QString s = QString::number(d, 'g', 15);
  if (s.toDouble() != d) s = QString::number(d, 'g', 17);
  return s;
}

QString encode(const QVariant& v, FieldType t) {
  switch (t) {
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt: return QString::number(v.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return doubleText(v.toDouble());
    case FieldType::Date: {
      const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
      return d.toString(QStringLiteral("yyyyMMdd"));
    }
    case FieldType::Time: {
      const QTime t2 = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
      return t2.toString(QStringLiteral("hh:mm:sszzz"));
    }
    case FieldType::DateTime: {
      QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
      return dt.toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    }
    case FieldType::Memo: return QString::fromLatin1(v.toString().toUtf8().toBase64());
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
  }
}

bool decode(const QString& s, FieldType t, QVariant& out) {
  bool ok = true;
  if (s.isEmpty()) {  // a value changed to null (new versions of modified rows)
    out = QVariant();
    return true;
  }
  switch (t) {
    case FieldType::Boolean:
      out = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
      return true;
    case FieldType::LargeInt: out = s.toLongLong(&ok); return ok;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: out = s.toInt(&ok); return ok;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: out = s.toDouble(&ok); return ok;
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
      if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyyMMdd'T'hh:mm:ss"));
      if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
      }
      out = dt;
      return dt.isValid();
    }
    case FieldType::Memo: out = QString::fromUtf8(QByteArray::fromBase64(s.toLatin1())); return true;
    case FieldType::Blob: out = QByteArray::fromBase64(s.toLatin1()); return true;
    default: out = s; return true;
  }
}

void writeFields(QXmlStreamWriter& w, const QVector<FieldDef>& fields) {
  w.writeStartElement(QStringLiteral("FIELDS"));
  for (const FieldDef& f : fields) {
    const TypeName tn = typeName(f.type);
    w.writeStartElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), f.name);
    w.writeAttribute(QStringLiteral("fieldtype"), tn.fieldtype);
    if (f.required) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    if (f.readOnly) w.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
    if (!tn.subtype.isEmpty()) w.writeAttribute(QStringLiteral("SUBTYPE"), tn.subtype);
    if (f.type == FieldType::String || f.type == FieldType::FixedString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size > 0 ? f.size : 20));
    else if (f.type == FieldType::WideString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(2 * (f.size > 0 ? f.size : 20)));
    else if (f.type == FieldType::BCD) {
      w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(f.size > 0 ? f.size : 4));
      w.writeAttribute(QStringLiteral("WIDTH"), QStringLiteral("18"));
    }
    w.writeEndElement();
  }
  w.writeEndElement();
}

struct OutRow {
  const Row* values = nullptr;
  int state = 0;                 // 0: unchanged
  QVector<bool> only;            // rsModified rows: the fields to write
};

QByteArray writePacket(const QVector<FieldDef>& fields, const QVector<OutRow>& rows,
                       const QVector<int>& changeLog) {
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
  for (const OutRow& r : rows) {
    w.writeStartElement(QStringLiteral("ROW"));
    if (r.state) w.writeAttribute(QStringLiteral("RowState"), QString::number(r.state));
    for (int i = 0; i < fields.size(); ++i) {
      if (!r.only.isEmpty() && !r.only.value(i)) continue;
      const QVariant v = r.values ? r.values->value(i) : QVariant();
      if (v.isNull()) {
        // Only a new version can say that a value became null: empty text.
        if (!r.only.isEmpty()) w.writeAttribute(fields[i].name, QString());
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
      const QString ft = a.value(QStringLiteral("fieldtype")).toString();
      const QString sub = a.value(QStringLiteral("SUBTYPE")).toString();
      if (!typeFromName(ft, sub, f.type))
        invalid(QStringLiteral("tipo de campo '%1' no admitido").arg(ft));
      const int width = a.value(QStringLiteral("WIDTH")).toInt();
      if (f.type == FieldType::String || f.type == FieldType::FixedString) f.size = width;
      else if (f.type == FieldType::WideString) f.size = width / 2;
      else if (f.type == FieldType::BCD) f.size = a.value(QStringLiteral("DECIMALS")).toInt();
      f.required = a.value(QStringLiteral("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      f.readOnly = a.value(QStringLiteral("readonly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      index.insert(f.name.toUpper(), p.fields.size());
      p.fields.append(f);
      r.skipCurrentElement();
    } else if (name == QLatin1String("PARAMS")) {
      const QString log = r.attributes().value(QStringLiteral("CHANGE_LOG")).toString();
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
      for (const QXmlStreamAttribute& a : r.attributes()) {
        const QString an = a.name().toString();
        if (an == QLatin1String("RowState")) {
          row.state = a.value().toInt();
          continue;
        }
        const int i = index.value(an.toUpper(), -1);
        if (i < 0) continue;
        QVariant v;
        if (!decode(a.value().toString(), p.fields[i].type, v))
          invalid(QStringLiteral("valor '%1' del campo %2").arg(a.value().toString(), an));
        row.values[i] = v;
        row.present[i] = true;
      }
      p.rows.append(row);
      r.skipCurrentElement();
    }
  }
  if (r.hasError()) invalid(r.errorString());
  if (!sawPacket) invalid(QStringLiteral("no hay elemento DATAPACKET"));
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

QByteArray DataPacketXml::write(const TClientDataSet& ds) {
  const QVector<FieldDef>& fields = ds.FieldDefs();
  QVector<OutRow> rows;
  QHash<qint64, int> rowNoOfId;
  rows.reserve(ds.storeCount());
  for (int i = 0; i < ds.storeCount(); ++i) {
    const auto& rec = ds.recordAtStore(i);
    auto it = ds.m_log.find(rec.id);
    OutRow o;
    if (it == ds.m_log.end()) {
      o.values = &rec.values;
    } else if (it->kind == ChangeKind::Insert) {
      o.values = &rec.values;
      o.state = rsInserted;
    } else {
      o.values = &it->original;  // Modify: the original where the record is
      o.state = rsOriginal;
    }
    rows.append(o);
    rowNoOfId.insert(rec.id, rows.size());
  }
  // Deleted records keep their original values.
  for (auto it = ds.m_log.begin(); it != ds.m_log.end(); ++it) {
    if (it->kind != ChangeKind::Delete) continue;
    rows.append(OutRow{&it->original, rsDeleted, {}});
    rowNoOfId.insert(it.key(), rows.size());
  }
  // New versions of modified records carry only the changed fields.
  QHash<qint64, int> modifiedRowNo;
  for (int i = 0; i < ds.storeCount(); ++i) {
    const auto& rec = ds.recordAtStore(i);
    auto it = ds.m_log.find(rec.id);
    if (it == ds.m_log.end() || it->kind != ChangeKind::Modify) continue;
    OutRow o;
    o.values = &rec.values;
    o.state = rsModified;
    o.only = QVector<bool>(fields.size(), false);
    for (int c = 0; c < fields.size(); ++c) {
      const QVariant a = it->original.value(c), b = rec.values.value(c);
      o.only[c] = a.isNull() != b.isNull() || (!a.isNull() && a != b);
    }
    rows.append(o);
    modifiedRowNo.insert(rec.id, rows.size());
  }
  QVector<int> log;
  for (qint64 id : ds.changeOrder()) {
    const auto& e = ds.m_log[id];
    switch (e.kind) {
      case ChangeKind::Insert: log << rowNoOfId.value(id) << 0 << rsInserted; break;
      case ChangeKind::Modify: log << modifiedRowNo.value(id) << rowNoOfId.value(id) << rsModified; break;
      case ChangeKind::Delete: log << rowNoOfId.value(id) << 0 << rsDeleted; break;
    }
  }
  return writePacket(fields, rows, log);
}

remote::DataPacket DataPacketXml::read(const QByteArray& xml) {
  TClientDataSet tmp;
  read(xml, tmp);
  return tmp.Data();
}

void DataPacketXml::read(const QByteArray& xml, TClientDataSet& ds) {
  Parsed p = parse(xml);
  const int n = p.rows.size();
  // Change-log triples: (row, original row, state), rows numbered from 1.
  QHash<int, int> modifiedOf;  // original row -> row with the new values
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
  struct Pending {
    ChangeKind kind;
    int seq;
    Row original;
    int storePos;  // live: store index; delete: position hint
  };
  remote::DataPacket packet;
  packet.fields = p.fields;
  QVector<Pending> pending;
  int nextSeq = p.changeLog.size() / 3 + 1;
  for (int i = 1; i <= n; ++i) {
    InRow& row = p.rows[i - 1];
    const int state = row.state;
    const int seq = seqOfRow.value(i, 0) ? seqOfRow.value(i) : nextSeq++;
    if (state & rsModified) continue;  // folded into its original below
    if (state & rsDeleted) {
      pending.append({ChangeKind::Delete, seq, row.values, int(packet.rows.size())});
      continue;
    }
    if (state & rsInserted) {
      pending.append({ChangeKind::Insert, seq, {}, int(packet.rows.size())});
      packet.rows.append(row.values);
      continue;
    }
    const int mod = modifiedOf.value(i, 0);
    if ((state & rsOriginal) || mod) {
      Row current = row.values;
      if (mod >= 1 && mod <= n) {
        const InRow& m = p.rows[mod - 1];
        for (int c = 0; c < current.size(); ++c)
          if (m.present.value(c)) current[c] = m.values[c];
      }
      pending.append({ChangeKind::Modify, seq, row.values, int(packet.rows.size())});
      packet.rows.append(current);
      continue;
    }
    packet.rows.append(row.values);
  }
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
      id = ds.newRecordId();
      e.original = pe.original;
      e.deletedValues = pe.original;
      e.storeHint = pe.storePos;
    } else {
      id = ds.recordAtStore(pe.storePos).id;
      e.original = pe.original;
    }
    ds.m_log.insert(id, e);
  }
  ds.m_seq = maxSeq;
}
