/*
 * Packs the values of a row into one heap buffer, a varint count followed by a tag byte and
 * payload per value, and unpacks them again on demand. putValue writes the format, decode reads it
 * and skipValue steps over it, so a new tag or a changed payload size has to be made in all three.
 * Whole rows go in through encode; a row built piecemeal goes beginRecord, add calls, endRecord.
 * Both routes share m_scratch, so append, insert or replace must not run while a record is being
 * built. Reading a column walks past the ones before it, since no offsets are stored.
 */
#include "platform/db/RecordStore.h"
#include "platform/db/LocalDateTimes.h"
#include <QDataStream>
#include <QIODevice>
#include <cstring>

namespace {

// One tag byte starts every value; the bytes after it depend on the tag.
enum Tag : unsigned char {
  // No method hands the raw bytes out, so these numbers matter only inside the running process and
  // are not a file format.
  TagEmpty = 0,          // QVariant(): null
  TagNullValue,          // remote::nullValue()
  TagFalse,
  TagTrue,
  TagInt,                // int, 4 bytes
  TagInt64,              // qint64, 8 bytes
  TagDouble,             // 8 bytes
  TagNullString,         // QString()
  TagLatin1,             // length, one byte per character
  TagUtf16,              // length, two bytes per character
  TagNullBytes,          // QByteArray()
  TagBytes,              // length, the bytes
  TagDate,               // Julian day, 8 bytes (QDate's own null day for the null date)
  TagTime,               // ms since midnight + 1, 4 bytes; 0 when invalid
  TagInvalidDateTime,
  TagLocalDateTime,      // packed day and time, 8 bytes
  TagUtcDateTime,        // packed day and time, 8 bytes
  TagOffsetDateTime,     // packed day and time, 8 bytes, then offset seconds, 4 bytes
  TagOther,              // length, the value as QDataStream writes it
};

// A date-time's day and milliseconds in one word: the day above 27 bits
// (a day has fewer than 2^27 ms), which holds any day within some 90
// million years; days beyond go as TagOther.
constexpr int kMsBits = 27;
// 63 - 27 leaves 36 bits for the size of the day, the sign taking the last one.
constexpr qint64 kMaxPackedDay = (qint64(1) << (63 - kMsBits)) - 1;

// Day 1 at 1000 ms packs to 1 * 134217728 + 1000 = 134218728. The shift is done unsigned so that a
// day before day 0 keeps its bit pattern. Returns false, with packed untouched, when the day does
// not fit.
bool packDateTime(const QDateTime& dt, qint64& packed) {
  const qint64 day = dt.date().toJulianDay();
  if (day > kMaxPackedDay || day < -kMaxPackedDay) return false;
  packed = qint64((quint64(day) << kMsBits) | quint64(dt.time().msecsSinceStartOfDay()));
  return true;
}

// The shift is on the signed word, so a negative day comes back negative.
QDate packedDay(qint64 packed) { return QDate::fromJulianDay(packed >> kMsBits); }
QTime packedTime(qint64 packed) {
  return QTime::fromMSecsSinceStartOfDay(int(packed & ((qint64(1) << kMsBits) - 1)));
}

// Copies the value in the machine's own byte order; getRaw must be called with the same type to
// read it back.
template <class T>
void putRaw(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Seven bits per byte, lowest first, the top bit meaning that more follow. 300 becomes AC 02: the
// low seven bits (2C) with the top bit set, then 300 >> 7 = 2. Anything below 128 takes one byte,
// which covers most column counts and short texts.
void putVarint(std::string& out, quint64 v) {
  while (v >= 0x80) {
    out.push_back(char(v | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}

// Goes through memcpy because a payload starts wherever the previous value ended, with no
// alignment for T.
template <class T>
T getRaw(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

// Stops at the first byte whose top bit is clear. There is no end to check against, so p must
// stand on a number written by putVarint.
quint64 getVarint(const char*& p) {
  quint64 v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= quint64(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
}

// A null string and an empty one stay apart: null is a bare tag, empty is TagLatin1 with length 0.
// The length counts UTF-16 units in both encodings, so a character outside the basic plane counts
// as two.
void putString(std::string& out, const QString& s) {
  if (s.isNull()) {
    out.push_back(char(TagNullString));
    return;
  }
  // Written as Latin-1 while it is; started again as UTF-16 at the first
  // character beyond it.
  const size_t start = out.size();
  out.push_back(char(TagLatin1));
  putVarint(out, quint64(s.size()));
  const size_t at = out.size();
  out.resize(at + size_t(s.size()));
  char* d = out.data() + at;
  for (QChar c : s) {
    if (c.unicode() > 0xff) {
      // Drops the tag, the length and the characters copied so far, leaving the earlier values of
      // the record in place.
      out.resize(start);
      out.push_back(char(TagUtf16));
      putVarint(out, quint64(s.size()));
      out.append(reinterpret_cast<const char*>(s.utf16()), size_t(s.size()) * 2);
      return;
    }
    *d++ = char(c.unicode());
  }
}

// The stream writes the variant's type along with its value, so decode gets both back. The length
// in front lets skipValue pass it without reading the stream.
void putOther(std::string& out, const QVariant& v) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << v;
  out.push_back(char(TagOther));
  putVarint(out, quint64(bytes.size()));
  out.append(bytes.constData(), size_t(bytes.size()));
}

// v must hold a QDateTime, as its storage is read directly. The packed forms keep the wall-clock
// day and time plus the kind of time, not an instant.
void putDateTime(std::string& out, const QVariant& v) {
  const auto& dt = *static_cast<const QDateTime*>(v.constData());
  // A local time in the gap of a clock change is not valid but keeps its
  // day and time, and is built again the same from them.
  if (!dt.isValid() && !(dt.timeSpec() == Qt::LocalTime && dt.date().isValid())) {
    out.push_back(char(TagInvalidDateTime));
    return;
  }
  qint64 packed = 0;
  const Qt::TimeSpec spec = dt.timeSpec();
  // A named time zone has no place in the packed forms, nor has a day out of range, so both are
  // streamed whole.
  if (spec == Qt::TimeZone || !packDateTime(dt, packed)) {
    putOther(out, v);
    return;
  }
  out.push_back(char(spec == Qt::LocalTime ? TagLocalDateTime : spec == Qt::UTC ? TagUtcDateTime : TagOffsetDateTime));
  putRaw(out, packed);
  if (spec == Qt::OffsetFromUTC) putRaw(out, qint32(dt.offsetFromUtc()));
}

// Switches on the exact type held and reads the storage without converting, so an int and a qint64
// keep separate tags.
void putValue(std::string& out, const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::UnknownType: out.push_back(char(TagEmpty)); return;
    case QMetaType::Nullptr: out.push_back(char(TagNullValue)); return;
    case QMetaType::Bool:
      out.push_back(char(*static_cast<const bool*>(v.constData()) ? TagTrue : TagFalse));
      return;
    case QMetaType::Int:
      out.push_back(char(TagInt));
      putRaw(out, qint32(*static_cast<const int*>(v.constData())));
      return;
    case QMetaType::LongLong:
      out.push_back(char(TagInt64));
      putRaw(out, qint64(*static_cast<const qlonglong*>(v.constData())));
      return;
    case QMetaType::Double:
      out.push_back(char(TagDouble));
      putRaw(out, *static_cast<const double*>(v.constData()));
      return;
    case QMetaType::QString: putString(out, *static_cast<const QString*>(v.constData())); return;
    case QMetaType::QByteArray: {
      const auto& b = *static_cast<const QByteArray*>(v.constData());
      if (b.isNull()) {
        out.push_back(char(TagNullBytes));
        return;
      }
      out.push_back(char(TagBytes));
      putVarint(out, quint64(b.size()));
      out.append(b.constData(), size_t(b.size()));
      return;
    }
    case QMetaType::QDate:
      out.push_back(char(TagDate));
      putRaw(out, qint64(static_cast<const QDate*>(v.constData())->toJulianDay()));
      return;
    case QMetaType::QTime: {
      const auto& t = *static_cast<const QTime*>(v.constData());
      out.push_back(char(TagTime));
      // One is added so that 0 can mean invalid: midnight is stored as 1, one second past it as
      // 1001.
      putRaw(out, qint32(t.isValid() ? t.msecsSinceStartOfDay() + 1 : 0));
      return;
    }
    case QMetaType::QDateTime: putDateTime(out, v); return;
    default: putOther(out, v); return;  // rare types keep their exact type
  }
}

// Moves p past one value.
void skipValue(const char*& p) {
  // The fixed sizes repeat what putValue writes: a date-time with an offset is 8 bytes plus 4. A
  // wrong size here would make every later column of the row be read from the wrong place.
  switch (static_cast<unsigned char>(*p++)) {
    case TagInt: case TagTime: p += 4; return;
    case TagInt64: case TagDouble: case TagDate: case TagLocalDateTime: case TagUtcDateTime: p += 8; return;
    case TagOffsetDateTime: p += 12; return;
    case TagLatin1: case TagBytes: case TagOther: {
      const quint64 n = getVarint(p);
      p += n;
      return;
    }
    case TagUtf16: {
      const quint64 n = getVarint(p);
      p += 2 * n;
      return;
    }
    default: return;  // tags without bytes
  }
}

} // namespace

// Emptying the vector alone would keep its capacity; shrink_to_fit asks for that memory back too.
void RecordStore::clear() {
  m_records.clear();
  m_records.shrink_to_fit();
}

// Scans from the start, so the cost grows with the number of records. Ids of 0 or less mean no
// identity (rows arrive from a transport with id 0) and are not looked up.
int RecordStore::indexOfId(qint64 id) const {
  if (id <= 0) return -1;
  for (size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i].id == id) return int(i);
  return -1;
}

// Encodes into m_scratch first, as the size is known only at the end, then copies to a buffer of
// exactly that size. The scratch string keeps its capacity from row to row, leaving one allocation
// per record in the usual case.
std::unique_ptr<char[]> RecordStore::encode(const remote::Row& values) {
  m_scratch.clear();
  putVarint(m_scratch, quint64(values.size()));
  for (const QVariant& v : values) putValue(m_scratch, v);
  auto data = std::make_unique_for_overwrite<char[]>(m_scratch.size());
  std::memcpy(data.get(), m_scratch.data(), m_scratch.size());
  return data;
}

// Reads one value and leaves p on the tag of the next, which is what lets row call it in a loop.
QVariant RecordStore::decode(const char*& p) const {
  switch (static_cast<unsigned char>(*p++)) {
    case TagEmpty: return QVariant();
    case TagNullValue: return remote::nullValue();
    case TagFalse: return QVariant(false);
    case TagTrue: return QVariant(true);
    case TagInt: return QVariant(int(getRaw<qint32>(p)));
    case TagInt64: return QVariant(qlonglong(getRaw<qint64>(p)));
    case TagDouble: return QVariant(getRaw<double>(p));
    case TagNullString: return QVariant(QString());
    case TagLatin1: {
      const auto n = qsizetype(getVarint(p));
      // A length of 0 still gives an empty, not a null, string because p itself is not null.
      QString s = QString::fromLatin1(p, n);
      p += n;
      return QVariant(std::move(s));
    }
    case TagUtf16: {
      const auto n = qsizetype(getVarint(p));
      QString s(n, Qt::Uninitialized);
      std::memcpy(s.data(), p, size_t(n) * 2);
      p += 2 * n;
      return QVariant(std::move(s));
    }
    case TagNullBytes: return QVariant(QByteArray());
    case TagBytes: {
      const auto n = qsizetype(getVarint(p));
      QByteArray b(p, n);
      p += n;
      return QVariant(std::move(b));
    }
    case TagDate: return QVariant(QDate::fromJulianDay(getRaw<qint64>(p)));
    case TagTime: {
      const qint32 ms = getRaw<qint32>(p);
      return QVariant(ms == 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(ms - 1));
    }
    case TagInvalidDateTime: return QVariant(QDateTime());
    case TagLocalDateTime: {
      const qint64 packed = getRaw<qint64>(p);
      return QVariant(platform::localDateTime(packedDay(packed), packedTime(packed)));
    }
    case TagUtcDateTime: {
      const qint64 packed = getRaw<qint64>(p);
      return QVariant(QDateTime(packedDay(packed), packedTime(packed), Qt::UTC));
    }
    case TagOffsetDateTime: {
      const qint64 packed = getRaw<qint64>(p);
      const qint32 offset = getRaw<qint32>(p);
      return QVariant(QDateTime(packedDay(packed), packedTime(packed), Qt::OffsetFromUTC, offset));
    }
    default: {  // TagOther
      const auto n = qsizetype(getVarint(p));
      // The stream reads straight from the record's buffer without a copy, which holds because it
      // is gone before this block ends.
      QDataStream stream(QByteArray::fromRawData(p, n));
      QVariant v;
      stream >> v;
      p += n;
      return v;
    }
  }
}

// i must be a valid index, while column may be anything: a negative one, or one past the row's own
// count, gives QVariant(). For column 3 the values 0, 1 and 2 are skipped undecoded.
QVariant RecordStore::value(int i, int column) const {
  const char* p = m_records[size_t(i)].data.get();
  const quint64 n = getVarint(p);
  if (column < 0 || quint64(column) >= n) return QVariant();
  for (int c = 0; c < column; ++c) skipValue(p);
  return decode(p);
}

remote::Row RecordStore::row(int i) const {
  const char* p = m_records[size_t(i)].data.get();
  const auto n = qsizetype(getVarint(p));
  remote::Row values;
  values.reserve(n);
  for (qsizetype c = 0; c < n; ++c) values.append(decode(p));
  return values;
}

// The buffer does not record its own length, so it is found by walking to the end of the last
// value; the leading count is included.
int RecordStore::byteSize(int i) const {
  const char* start = m_records[size_t(i)].data.get();
  const char* p = start;
  const quint64 n = getVarint(p);
  for (quint64 c = 0; c < n; ++c) skipValue(p);
  return int(p - start);
}

void RecordStore::append(const remote::Row& values, qint64 id) {
  m_records.push_back(Entry{id, encode(values)});
}

// Only the records change hands; each store keeps its scratch buffer and its cached date-times.
void RecordStore::swap(RecordStore& other) {
  m_records.swap(other.m_records);
}

// Discards whatever was left of a record that was begun and not ended.
void RecordStore::beginRecord() {
  m_scratch.clear();
  m_building = 0;
}

void RecordStore::addEmpty() {
  m_scratch.push_back(char(TagEmpty));
  ++m_building;
}

void RecordStore::addInt(int v) {
  m_scratch.push_back(char(TagInt));
  putRaw(m_scratch, qint32(v));
  ++m_building;
}

void RecordStore::addInt64(qint64 v) {
  m_scratch.push_back(char(TagInt64));
  putRaw(m_scratch, v);
  ++m_building;
}

void RecordStore::addDouble(double v) {
  m_scratch.push_back(char(TagDouble));
  putRaw(m_scratch, v);
  ++m_building;
}

// size is in bytes and text needs no terminating zero.
void RecordStore::addUtf8(const char* text, size_t size) {
  // Plain ASCII is its own Latin-1; anything else, and the empty text
  // (whose null-ness is QString's to say), goes through QString.
  bool ascii = size > 0;
  for (size_t i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (!ascii) {
    putString(m_scratch, QString::fromUtf8(text, qsizetype(size)));
  } else {
    m_scratch.push_back(char(TagLatin1));
    putVarint(m_scratch, quint64(size));
    m_scratch.append(text, size);
  }
  ++m_building;
}

// Passing through QDate turns a day outside its range into the null day, the same bytes putValue
// would give for that QDate.
void RecordStore::addDate(qint64 julianDay) {
  m_scratch.push_back(char(TagDate));
  putRaw(m_scratch, qint64(QDate::fromJulianDay(julianDay).toJulianDay()));
  ++m_building;
}

// msecs has to stay below 86400000, which makes the key different for each day and time.
void RecordStore::addLocalDateTime(qint64 julianDay, int msecs) {
  // Building the date-time asks the time-zone rules (a time the clocks
  // skip comes out moved); its bytes are kept for the stamps that repeat.
  if (!m_addedDates) m_addedDates = std::make_unique<std::array<EncodedDateTime, 256>>();
  const qint64 key = julianDay * 86400000 + msecs;
  // The top 8 bits of the product pick one of the 256 slots. Two stamps may share a slot, so the
  // full key is compared and the newcomer replaces the older one.
  EncodedDateTime& c = (*m_addedDates)[size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> 56)];
  if (!c.used || c.key != key) {
    std::string bytes;
    putDateTime(bytes, QVariant(QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs),
                                          Qt::LocalTime)));
    // A local date-time normally takes 9 bytes, tag and packed word. One streamed by putOther may
    // not fit a slot, so it goes to the record directly and the slot stays as it was.
    if (bytes.size() > sizeof c.bytes) {
      m_scratch += bytes;
      ++m_building;
      return;
    }
    c.key = key;
    c.used = true;
    c.size = static_cast<unsigned char>(bytes.size());
    std::memcpy(c.bytes, bytes.data(), bytes.size());
  }
  m_scratch.append(c.bytes, c.size);
  ++m_building;
}

void RecordStore::addValue(const QVariant& v) {
  putValue(m_scratch, v);
  ++m_building;
}

// The count comes first in the buffer but is known only now, hence the two copies: after three add
// calls the record is the byte 03 followed by the scratch bytes.
void RecordStore::endRecord(qint64 id) {
  std::string count;  // a few bytes: kept inside the string itself
  putVarint(count, quint64(m_building));
  auto data = std::make_unique_for_overwrite<char[]>(count.size() + m_scratch.size());
  std::memcpy(data.get(), count.data(), count.size());
  std::memcpy(data.get() + count.size(), m_scratch.data(), m_scratch.size());
  m_records.push_back(Entry{id, std::move(data)});
}

// pos may equal size(), which appends. Records from pos on move up one index, so an index held
// across the call may name another record while the ids stay put.
void RecordStore::insert(int pos, const remote::Row& values, qint64 id) {
  m_records.insert(m_records.begin() + pos, Entry{id, encode(values)});
}

// The record keeps its id and index; only its values change.
void RecordStore::replace(int i, const remote::Row& values) { m_records[size_t(i)].data = encode(values); }

void RecordStore::remove(int i) { m_records.erase(m_records.begin() + i); }
