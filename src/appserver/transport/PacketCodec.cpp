/*
 * Turns remote values into a tagged binary form and back. On the way out, a WireWriter appends
 * values to the buffer of a ChunkWriter, which puts a length before each frame and hands chunks to
 * a sink; finish() must come last, since it writes the end marker that the readers wait for. On
 * the way in, StreamReader::feed() collects chunks, cuts them into frames and gives each to the
 * onFrame() of the concrete reader, whose take() is called once the stream has ended. One
 * date-time cache is shared by all frames of a stream. Each put method has a matching read, and
 * both sides must keep the same field order, because the bytes carry no names for the parts of a
 * message.
 */
#include "appserver/transport/PacketCodec.h"
#include <QDateTime>
#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace appserver {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// One tag byte starts every value.
enum Tag : unsigned char {
  TagEmpty = 0,     // QVariant(): unassigned (arguments) or null (packets)
  TagNull = 1,      // remote::nullValue()
  TagFalse = 2,
  TagTrue = 3,
  TagInt = 4,       // int, zigzag varint
  TagInt64 = 5,     // qint64, zigzag varint
  TagDouble = 6,    // 8 bytes little endian
  TagString = 7,    // UTF-8, byte length first
  TagDate = 8,      // Julian day, zigzag
  TagTime = 9,      // ms since midnight + 1, 0 when invalid
  TagDateTime = 10, // date, time, time-zone kind byte (0 local, 1 UTC, 2 offset + seconds)
  // byte length first, then the raw bytes
  TagBytes = 11,
  TagList = 12,     // count, then the values
  TagNullDateTime = 13,
};

// Stream kinds, first byte of the first frame.
constexpr unsigned char KindPacket = 'P';
constexpr unsigned char KindDelta = 'D';
constexpr unsigned char KindResult = 'R';
constexpr unsigned char KindCall = 'C';
constexpr unsigned char KindReply = 'A';
// Readers refuse any other version, save PacketReader, which also takes StreamedPacketVersion.
constexpr unsigned char WireVersion = 1;
// A data packet written while it is read: no row count in its header, a
// closing frame (marker, row count, each field's size) after its rows.
constexpr unsigned char StreamedPacketVersion = 2;
// First byte of the closing frame; no value tag comes near it.
constexpr unsigned char ClosingFrame = 0xFF;

// Bytes putVarint() would use for v, at 7 bits a byte: 127 takes one, 128 takes two. putString()
// needs it before the real length is known.
size_t varintSize(quint64 v) {
  size_t n = 1;
  while (v >= 0x80) { v >>= 7; ++n; }
  return n;
}

// The kind is read before the version, so both bytes are consumed when the header is good. Packets
// don't come through here, because they accept two versions.
void checkHeader(WireReader& in, unsigned char kind) {
  if (in.byte() != kind || in.byte() != WireVersion)
    throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
}

} // namespace

// ---------------------------------------------------------------- writer

void WireWriter::putVarint(quint64 v) {
  // 64 bits at 7 a byte need at most ten bytes.
  char tmp[10];
  size_t n = 0;
  while (v >= 0x80) { tmp[n++] = char((v & 0x7f) | 0x80); v >>= 7; }
  tmp[n++] = char(v);
  m_out.append(tmp, n);
}

void WireWriter::putDouble(double d) {
  quint64 bits;
  // The bits are copied, not cast, which avoids aliasing trouble, and then put in a fixed byte
  // order so both machines read the same number.
  std::memcpy(&bits, &d, 8);
  bits = qToLittleEndian(bits);
  m_out.append(reinterpret_cast<const char*>(&bits), 8);
}

void WireWriter::putString(const QString& s) {
  // Plain ASCII, most texts of a packet, is its own UTF-8.
  const qsizetype n = s.size();
  const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
  // The OR of all units stays under 0x80 only when every unit does, so one test after the loop
  // settles it. An empty string leaves 0 and takes this path, writing just a zero length.
  char16_t any = 0;
  for (qsizetype i = 0; i < n; ++i) any |= u[i];
  if (any < 0x80) {
    putVarint(quint64(n));
    const size_t at = m_out.size();
    m_out.resize(at + size_t(n));
    char* d = m_out.data() + at;
    for (qsizetype i = 0; i < n; ++i) d[i] = char(u[i]);
    return;
  }
  // Otherwise the byte length is written first, padded to the width of the worst
  // case (3 bytes per UTF-16 unit), so the text is encoded in place.
  const qsizetype worst = m_utf8.requiredSpace(s.size());
  // Room for the length is fixed from the worst case, so the text never has to be moved once
  // encoded. With 50 units the worst case is about 150 bytes and the width 2; if the text then
  // takes 51 bytes, the length is written as B3 00, which varint() reads as 51.
  const size_t width = varintSize(quint64(worst));
  const size_t at = m_out.size();
  m_out.resize(at + width + size_t(worst));
  // Taken only after the resize, which may move the buffer.
  char* begin = m_out.data() + at + width;
  char* end = m_utf8.appendToBuffer(begin, s);
  quint64 len = quint64(end - begin);
  char* p = m_out.data() + at;
  // Every byte but the last gets the continuation bit, even when the rest of the length is already
  // zero; that is what pads it to the fixed width.
  for (size_t i = 0; i + 1 < width; ++i) { p[i] = char((len & 0x7f) | 0x80); len >>= 7; }
  p[width - 1] = char(len);
  // Gives back the part of the worst case that the text did not use.
  m_out.resize(size_t(end - m_out.data()));
}

void WireWriter::putBytes(const char* p, size_t n) {
  putVarint(n);
  m_out.append(p, n);
}

// Writes one tag, then the payload that WireReader::value() expects for it. Exact types are read
// straight from the variant's storage; others are converted first. The original type is not always
// kept: a short comes back as int, a float as double, a string list as a plain list.
void WireWriter::putValue(const QVariant& v) {
  const int id = v.metaType().id();
  switch (id) {
    case QMetaType::UnknownType: putByte(TagEmpty); return;
    case QMetaType::Nullptr: putByte(TagNull); return;
    case QMetaType::Bool: putByte(*static_cast<const bool*>(v.constData()) ? TagTrue : TagFalse); return;
    case QMetaType::Int:
      putByte(TagInt); putSigned(*static_cast<const int*>(v.constData())); return;
    case QMetaType::LongLong:
      putByte(TagInt64); putSigned(*static_cast<const qlonglong*>(v.constData())); return;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
      putByte(TagInt); putSigned(v.toInt()); return;
    // An unsigned int can exceed the range of int, and the size of long depends on the platform,
    // so these take the 64-bit tag.
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong: case QMetaType::ULongLong:
      putByte(TagInt64); putSigned(v.toLongLong()); return;
    case QMetaType::Double:
      putByte(TagDouble); putDouble(*static_cast<const double*>(v.constData())); return;
    case QMetaType::Float:
      putByte(TagDouble); putDouble(v.toDouble()); return;
    case QMetaType::QString:
      putByte(TagString); putString(*static_cast<const QString*>(v.constData())); return;
    case QMetaType::QByteArray: {
      const auto& b = *static_cast<const QByteArray*>(v.constData());
      putByte(TagBytes); putBytes(b.constData(), size_t(b.size()));
      return;
    }
    case QMetaType::QDate:
      putByte(TagDate); putSigned(static_cast<const QDate*>(v.constData())->toJulianDay()); return;
    case QMetaType::QTime: {
      const auto& t = *static_cast<const QTime*>(v.constData());
      // Shifted by one so that 0 is free for an invalid time: midnight is 1, one second past
      // midnight is 1001.
      putByte(TagTime); putVarint(t.isValid() ? quint64(t.msecsSinceStartOfDay()) + 1 : 0);
      return;
    }
    case QMetaType::QDateTime: {
      const auto& dt = *static_cast<const QDateTime*>(v.constData());
      // Needs its own tag, because the reader refuses an invalid day under TagDateTime.
      if (!dt.isValid()) { putByte(TagNullDateTime); return; }
      putByte(TagDateTime);
      putSigned(dt.date().toJulianDay());
      putVarint(quint64(dt.time().msecsSinceStartOfDay()));
      switch (dt.timeSpec()) {
        case Qt::LocalTime: putByte(0); break;
        case Qt::UTC: putByte(1); break;
        // A date-time with a named time zone also lands here: only its offset at that moment
        // travels, and it comes back as a fixed offset.
        default: putByte(2); putSigned(dt.offsetFromUtc()); break;
      }
      return;
    }
    case QMetaType::QVariantList:
      putByte(TagList); putList(*static_cast<const QVariantList*>(v.constData())); return;
    case QMetaType::QStringList: {
      const auto& l = *static_cast<const QStringList*>(v.constData());
      putByte(TagList); putVarint(quint64(l.size()));
      // Each text gets its own tag, so the reader sees an ordinary list of values.
      for (const auto& s : l) { putByte(TagString); putString(s); }
      return;
    }
    default:
      // Anything else travels as its text, or as empty when it has none.
      if (v.canConvert<QString>()) { putByte(TagString); putString(v.toString()); }
      else putByte(TagEmpty);
      return;
  }
}

void WireWriter::putRow(const remote::Row& row) {
  // The count lets several rows share a frame, as in a delta. Rows of a data packet are written
  // without it, since there the end of the frame ends the row.
  putVarint(quint64(row.size()));
  for (const auto& v : row) putValue(v);
}

void WireWriter::putList(const QVariantList& list) {
  putVarint(quint64(list.size()));
  for (const auto& v : list) putValue(v);
}

void WireWriter::putFieldDefs(const QVector<remote::FieldDef>& fields) {
  putVarint(quint64(fields.size()));
  for (const auto& f : fields) {
    putString(f.name);
    putVarint(quint64(int(f.type)));
    // A negative size goes out as 0; cast to unsigned it would become a huge number of ten bytes.
    putVarint(quint64(qMax(0, f.size)));
    // One bit for each flag, read back by fieldDefs(): a required key field that can be written
    // gives 1 + 4 = 5.
    putByte((f.required ? 1 : 0) | (f.readOnly ? 2 : 0) | (f.inKey ? 4 : 0));
  }
}

// ---------------------------------------------------------------- reader

void WireReader::fail() {
  // Being declared noreturn, this lets varint() and value() end on a call to it without returning
  // anything.
  throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
}

unsigned char WireReader::byte() {
  if (m_p == m_end) fail();
  return static_cast<unsigned char>(*m_p++);
}

quint64 WireReader::varint() {
  quint64 v = 0;
  // Shifts run from 0 to 63, so at most ten bytes are read. If the tenth still asks for more, the
  // loop ends and the number is refused.
  for (int shift = 0; shift < 64; shift += 7) {
    if (m_p == m_end) fail();
    const auto b = static_cast<unsigned char>(*m_p++);
    v |= quint64(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  fail();
}

// Reads a count and checks that so many items of at least minBytesEach could still follow, so
// callers can reserve memory from it. It divides instead of multiplying, as a huge count could
// overflow a product. With 10 bytes left and 4 for each item, 2 passes and 3 fails.
size_t WireReader::count(size_t minBytesEach) {
  const quint64 n = varint();
  if (n > quint64(m_end - m_p) / qMax<size_t>(minBytesEach, 1)) fail();
  return size_t(n);
}

double WireReader::getDouble() {
  // Compares what is left, so no pointer beyond the end is ever formed.
  if (m_end - m_p < 8) fail();
  quint64 bits;
  std::memcpy(&bits, m_p, 8);
  m_p += 8;
  bits = qFromLittleEndian(bits);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

QString WireReader::string() {
  // With one byte for each unit of the count, this check also proves that the whole text is there.
  const size_t n = count(1);
  QString s = QString::fromUtf8(m_p, qsizetype(n));
  m_p += n;
  return s;
}

QByteArray WireReader::bytes() {
  const size_t n = count(1);
  QByteArray b(m_p, qsizetype(n));
  m_p += n;
  return b;
}

// The inverse of putValue(). Lists call back into this method through list(), which limits the
// depth; an unknown tag fails, since its length can't be known and nothing after it could be read.
QVariant WireReader::value() {
  switch (byte()) {
    case TagEmpty: return QVariant();
    case TagNull: return remote::nullValue();
    case TagFalse: return QVariant(false);
    case TagTrue: return QVariant(true);
    case TagInt: return QVariant(int(getSigned()));
    case TagInt64: return QVariant(qlonglong(getSigned()));
    case TagDouble: return QVariant(getDouble());
    case TagString: return QVariant(string());
    case TagBytes: return QVariant(bytes());
    case TagDate: {
      // The null date travels as QDate's own null day.
      const qint64 day = getSigned();
      const QDate d = QDate::fromJulianDay(day);
      // The null date is itself invalid, so its day number has to be let through by name; other
      // invalid days are refused.
      if (!d.isValid() && day != QDate().toJulianDay()) fail();
      return QVariant(d);
    }
    case TagTime: {
      const quint64 ms = varint();
      // The limit itself is allowed here because the value is shifted by one: 86400000 stands for
      // 23:59:59.999. In a date-time the time is not shifted, so there the limit is excluded.
      if (ms > quint64(kMsecsPerDay)) fail();
      return QVariant(ms == 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(int(ms - 1)));
    }
    case TagDateTime: {
      const QDate d = dateTimeDay();
      const quint64 ms = varint();
      if (ms >= quint64(kMsecsPerDay)) fail();
      const QTime t = QTime::fromMSecsSinceStartOfDay(int(ms));
      switch (byte()) {
        case 0:
          // The stream readers supply a cache. Single values, lists and params are decoded without
          // one and build the date-time directly.
          if (m_cache) return QVariant(m_cache->local(d.toJulianDay(), t.msecsSinceStartOfDay()));
          return QVariant(QDateTime(d, t, Qt::LocalTime));
        case 1: return QVariant(QDateTime(d, t, Qt::UTC));
        case 2: return QVariant(QDateTime(d, t, Qt::OffsetFromUTC, int(getSigned())));
        default: fail();
      }
    }
    case TagNullDateTime: return QVariant(QDateTime());
    case TagList: return QVariant(list());
    default: fail();
  }
}

// Adds the commonest kinds to the record without making a QVariant for them. It looks at the tag
// without consuming it, so that the remaining kinds can fall through to value(), which reads the
// tag itself. A new tag therefore works here as soon as value() knows it.
void WireReader::valueInto(RecordStore& records) {
  // The tag is read through the pointer below, without the check that byte() makes.
  if (m_p == m_end) fail();
  switch (static_cast<unsigned char>(*m_p)) {
    case TagEmpty: ++m_p; records.addEmpty(); return;
    case TagInt: ++m_p; records.addInt(int(getSigned())); return;
    case TagInt64: ++m_p; records.addInt64(qint64(getSigned())); return;
    case TagDouble: ++m_p; records.addDouble(getDouble()); return;
    case TagString: {
      ++m_p;
      const size_t n = count(1);
      // The text is handed over from where it lies in the frame; the position moves on only
      // afterwards.
      records.addUtf8(m_p, n);
      m_p += n;
      return;
    }
    case TagDateTime: {
      // Keeps the position of the tag, because the kind of time zone is known only after the day
      // and the time have been read.
      const char* start = m_p++;
      const QDate d = dateTimeDay();
      const quint64 ms = varint();
      if (ms >= quint64(kMsecsPerDay)) fail();
      // Only a look: the zone byte is consumed inside the branch, and otherwise the whole value is
      // read again from its tag.
      if (startsWith(0)) {
        ++m_p;
        records.addLocalDateTime(d.toJulianDay(), int(ms));
        return;
      }
      m_p = start;  // UTC and fixed offsets are rare: the general way
      break;
    }
    default: break;
  }
  records.addValue(value());
}

// A date-time's day: a valid date whose milliseconds, even shifted to
// another epoch, fit in 64 bits (some 140 million years either side), so no
// reckoning with it overflows.
QDate WireReader::dateTimeDay() {
  constexpr qint64 kMaxDay = std::numeric_limits<qint64>::max() / kMsecsPerDay / 2;
  const qint64 day = getSigned();
  // Tested before the day is used for anything. The limit is about 53 billion days, half of what
  // 64 bits of milliseconds can hold.
  if (day > kMaxDay || day < -kMaxDay) fail();
  const QDate d = QDate::fromJulianDay(day);
  if (!d.isValid()) fail();
  return d;
}

remote::Row WireReader::row() {
  // Every value takes at least its tag byte, so the count can't exceed the bytes left.
  const size_t n = count(1);
  remote::Row r;
  r.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i) r.append(value());
  return r;
}

QVariantList WireReader::list() {
  // Deeper nesting than any call uses is a damaged or hostile message; it
  // must not run the reader out of stack.
  if (++m_depth > 64) fail();
  const size_t n = count(1);
  QVariantList l;
  l.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i) l.append(value());
  // Lists side by side don't add up; only those still open count. After a failure the depth stays
  // raised, as the exception ends the decoding.
  --m_depth;
  return l;
}

QVector<remote::FieldDef> WireReader::fieldDefs() {
  // The smallest field takes four bytes: an empty name's length, the type, the size and the flags.
  const size_t n = count(4);
  QVector<remote::FieldDef> fields;
  fields.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i) {
    remote::FieldDef f;
    f.name = string();
    f.type = remote::FieldType(int(varint()));
    f.size = int(varint());
    const unsigned char flags = byte();
    f.required = flags & 1;
    f.readOnly = flags & 2;
    f.inKey = flags & 4;
    fields.append(f);
  }
  return fields;
}

QDateTime DateTimeCache::local(qint64 julianDay, int msecs) {
  // Unique for each day and time as long as msecs is less than a day: day 2 at 5 ms gives
  // 172800005. The product can't overflow for days that passed dateTimeDay().
  const qint64 key = julianDay * kMsecsPerDay + msecs;
  auto it = m_values.constFind(key);
  if (it != m_values.constEnd()) return it.value();
  // Keeps memory bounded in a long stream with many different stamps. Dropping everything costs
  // only new look-ups, since each entry can be built again.
  if (m_values.size() >= 50000) m_values.clear();
  QDateTime dt(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs), Qt::LocalTime);
  m_values.insert(key, dt);
  return dt;
}

// ---------------------------------------------------------------- frames

// A frame is a 4-byte little-endian length + 1, then its bytes; a length
// word of 0 ends the stream.

ChunkWriter::ChunkWriter(Sink sink, size_t chunkSize)
    : m_sink(std::move(sink)), m_chunkSize(qBound<size_t>(1024, chunkSize, maxChunk)) {
  // The extra quarter leaves room for the frame that crosses the chunk size, often sparing a
  // reallocation. The size itself is held between 1 KiB and 1 MiB.
  m_buf.reserve(m_chunkSize + m_chunkSize / 4);
}

// Leaves four bytes for the length, which endFrame() fills in. The writer returned appends to the
// same buffer. Only one start is remembered, so each frame must be ended before the next begins.
WireWriter& ChunkWriter::beginFrame() {
  m_frameStart = m_buf.size();
  m_buf.append(4, '\0');
  return m_writer;
}

void ChunkWriter::endFrame() {
  // Storing length + 1 keeps 0 for the end of the stream: an empty frame stores 1, a frame of 5
  // bytes stores 6.
  const quint32 len = qToLittleEndian(quint32(m_buf.size() - m_frameStart - 4 + 1));
  std::memcpy(m_buf.data() + m_frameStart, &len, 4);
  // Flushing waits until the length is in place, because it may empty the buffer that m_frameStart
  // points into.
  if (m_buf.size() >= m_chunkSize) flush(false);
}

// Without this the last frames may stay in the buffer, and the reader never counts the stream as
// finished.
void ChunkWriter::finish() {
  m_buf.append(4, '\0');
  flush(true);
}

// With all false, a remainder smaller than the chunk size stays in the buffer for later frames;
// with all true it goes out too.
void ChunkWriter::flush(bool all) {
  // Whole buffer when it fits one chunk; otherwise 1 MiB slices.
  size_t pos = 0;
  // A frame can be larger than a chunk and is then cut anywhere, even inside a value; FrameReader
  // joins it again. From 2.5 MiB, two slices of 1 MiB go out here and half a MiB is left for the
  // step below.
  while (m_buf.size() - pos > maxChunk) {
    std::string slice = m_buf.substr(pos, maxChunk);
    if (!m_sink(slice)) throw StreamBroken();
    pos += maxChunk;
  }
  // Erased once after the loop, so the rest is not moved down for every slice.
  if (pos > 0) m_buf.erase(0, pos);
  if (all || m_buf.size() >= m_chunkSize) {
    if (!m_buf.empty()) {
      std::string chunk;
      chunk.reserve(m_chunkSize + m_chunkSize / 4);
      // The sink gets the full string and may move it away, while m_buf goes on with the newly
      // reserved one.
      chunk.swap(m_buf);
      if (!m_sink(chunk)) throw StreamBroken();
    }
  }
}

void FrameReader::feed(std::string_view chunk) {
  // Bytes already read are dropped here and not in next(), so the last view given out holds until
  // new data arrives.
  if (m_pos > 0) { m_buf.erase(0, m_pos); m_pos = 0; }
  m_buf.append(chunk.data(), chunk.size());
}

bool FrameReader::next(std::string_view& frame) {
  // The length word itself may be split between two chunks, so fewer than four bytes means
  // waiting. Once the end marker has been read, whatever follows it is ignored.
  if (m_ended || m_buf.size() - m_pos < 4) return false;
  quint32 len;
  std::memcpy(&len, m_buf.data() + m_pos, 4);
  len = qFromLittleEndian(len);
  if (len == 0) { m_ended = true; m_pos += 4; return false; }
  // No frame of a real message comes near this: a larger length is a
  // damaged or hostile stream, refused before its bytes are held.
  if (len - 1 > kMaxFrame)
    throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
  // The position has not moved, so the next call reads the same length again once more data is
  // there.
  if (m_buf.size() - m_pos - 4 < size_t(len - 1)) return false;
  frame = std::string_view(m_buf.data() + m_pos + 4, len - 1);
  m_pos += 4 + size_t(len - 1);
  return true;
}

void StreamReader::feed(std::string_view chunk) {
  m_frames.feed(chunk);
  std::string_view frame;
  while (m_frames.next(frame)) {
    // A new reader for each frame, bounded by it, so a damaged value can't run on into the next
    // frame. The cache outlives the frames and serves the whole stream.
    WireReader in(frame, &m_dates);
    onFrame(in, m_first);
    m_first = false;
  }
}

void StreamReader::requireFinished() const {
  if (!finished())
    throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor están incompletos."));
}

// ---------------------------------------------------------------- streams

// Packet: header frame (kind, version, table name, field defs, row count),
// then one frame per row of exactly fields.size() values.

void PacketCodec::writePacket(const remote::DataPacket& packet, ChunkWriter& out) {
  WireWriter& h = out.beginFrame();
  h.putByte(KindPacket);
  h.putByte(WireVersion);
  h.putString(packet.tableName);
  h.putFieldDefs(packet.fields);
  // PacketReader::take() compares this with the rows that really came.
  h.putVarint(quint64(packet.rows.size()));
  out.endFrame();
  for (const auto& row : packet.rows) {
    WireWriter& w = out.beginFrame();
    // No count before the values: the reader takes them until the frame ends.
    for (const auto& v : row) w.putValue(v);
    out.endFrame();
  }
  out.finish();
}

// Streamed packet (version 2): header frame (kind, version, table name,
// field defs), one frame per row, then the closing frame (ClosingFrame, row
// count, the size of each field).

void PacketStreamWriter::begin(const QString& tableName, const QVector<remote::FieldDef>& fields) {
  WireWriter& h = m_out.beginFrame();
  h.putByte(KindPacket);
  // Tells the reader that no row count follows the fields and that a closing frame will come.
  h.putByte(StreamedPacketVersion);
  h.putString(tableName);
  h.putFieldDefs(fields);
  m_out.endFrame();
}

// Called between begin() and end(); the rows are counted here because the closing frame must state
// how many were sent.
void PacketStreamWriter::row(const remote::Row& row) {
  WireWriter& w = m_out.beginFrame();
  for (const auto& v : row) w.putValue(v);
  m_out.endFrame();
  ++m_rows;
}

// The fields are passed again because their sizes may have been settled only while the rows were
// read. They must be as many as in begin() and in the same order: the reader matches sizes to
// fields by position and refuses leftover bytes.
void PacketStreamWriter::end(const QVector<remote::FieldDef>& fields) {
  WireWriter& w = m_out.beginFrame();
  w.putByte(ClosingFrame);
  w.putVarint(m_rows);
  for (const auto& f : fields) w.putVarint(quint64(std::max(0, f.size)));
  m_out.endFrame();
  m_out.finish();
}

// Handles three kinds of frame: the header, the closing frame of a streamed packet, and rows. With
// a record store the rows go there, otherwise into the packet.
void PacketReader::onFrame(WireReader& in, bool first) {
  const auto invalid = [] {
    throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
  };
  if (first) {
    if (in.byte() != KindPacket) invalid();
    const unsigned char version = in.byte();
    if (version != WireVersion && version != StreamedPacketVersion) invalid();
    m_streamed = version == StreamedPacketVersion;
    m_header = true;
    m_packet.tableName = in.string();
    m_packet.fields = in.fieldDefs();
    if (m_streamed) return;
    const quint64 rows = in.varint();
    // Reserve only what is plausible; a lying header must not allocate.
    if (m_records) m_records->reserve(int(qMin<quint64>(rows, 1u << 22)));
    else m_packet.rows.reserve(qsizetype(qMin<quint64>(rows, 1u << 22)));
    // Capped like the closing frame's count, so that it fits an int.
    m_rowCount = qint64(qMin<quint64>(rows, INT_MAX));
    return;
  }
  // Nothing may follow the closing frame but the end marker.
  if (m_closed) invalid();
  // Looks without consuming, because in a row this byte is the tag of the first value. The marker
  // has a meaning only in a streamed packet.
  if (m_streamed && in.startsWith(ClosingFrame)) {
    in.byte();
    m_rowCount = qint64(qMin<quint64>(in.varint(), INT_MAX));
    // Replaces the sizes given in the header, one for each field in header order.
    for (auto& f : m_packet.fields) f.size = int(qMin<quint64>(in.varint(), INT_MAX));
    if (!in.atEnd()) invalid();
    m_closed = true;
    return;
  }
  ++m_rowsRead;
  if (m_records) {
    // One record for each frame: every value added between these two calls belongs to it.
    m_records->beginRecord();
    while (!in.atEnd()) in.valueInto(*m_records);
    m_records->endRecord(0);
    return;
  }
  const qsizetype n = m_packet.fields.size();
  remote::Row row;
  row.reserve(n);
  while (!in.atEnd()) row.append(in.value());
  m_packet.rows.append(std::move(row));
}

// Moves the packet out, so it is meant to be called once. When the rows went into a record store,
// the result has only the table name and the fields.
remote::DataPacket PacketReader::take() {
  requireFinished();
  // A missing row or closing frame is caught here even though the end marker came. Packets with
  // the count in their header have no closing frame to wait for.
  if (!m_header || (m_streamed && !m_closed) || m_rowsRead != m_rowCount)
    throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor están incompletos."));
  return std::move(m_packet);
}

// Delta: header frame (kind, version, field defs, row count), then one
// frame per changed row: kind, original, current, changed flags.

void PacketCodec::writeDelta(const remote::Delta& delta, ChunkWriter& out) {
  WireWriter& h = out.beginFrame();
  h.putByte(KindDelta);
  h.putByte(WireVersion);
  h.putFieldDefs(delta.fields);
  h.putVarint(quint64(delta.rows.size()));
  out.endFrame();
  for (const auto& r : delta.rows) {
    WireWriter& w = out.beginFrame();
    w.putByte(static_cast<unsigned char>(int(r.kind)));
    // Both rows lie in the same frame, so each needs the count that putRow() writes.
    w.putRow(r.original);
    w.putRow(r.current);
    w.putVarint(quint64(r.changed.size()));
    for (bool c : r.changed) w.putByte(c ? 1 : 0);
    out.endFrame();
  }
  out.finish();
}

void DeltaReader::onFrame(WireReader& in, bool first) {
  if (first) {
    checkHeader(in, KindDelta);
    m_delta.fields = in.fieldDefs();
    in.varint();
    return;
  }
  remote::DeltaRow r;
  r.kind = remote::ChangeKind(int(in.byte()));
  r.original = in.row();
  r.current = in.row();
  const size_t n = size_t(in.varint());
  // This count is not checked against the bytes left, so the reservation is capped; the loop
  // itself stops with an error when the frame runs out.
  r.changed.reserve(qsizetype(qMin<size_t>(n, 4096)));
  for (size_t i = 0; i < n; ++i) r.changed.append(in.byte() != 0);
  m_delta.rows.append(std::move(r));
}

remote::Delta DeltaReader::take() {
  requireFinished();
  return std::move(m_delta);
}

// Apply result: header frame (kind, version, error count), then one frame
// per rejected change.

void PacketCodec::writeApplyResult(const remote::ApplyResult& result, ChunkWriter& out) {
  WireWriter& h = out.beginFrame();
  h.putByte(KindResult);
  h.putByte(WireVersion);
  // Zigzag keeps small numbers short whatever their sign: 0, -1, 1, -2 are written as 0, 1, 2, 3.
  h.putSigned(result.errorCount);
  out.endFrame();
  for (const auto& e : result.errors) {
    WireWriter& w = out.beginFrame();
    w.putSigned(e.rowIndex);
    w.putString(e.message);
    w.putRow(e.serverValues);
    out.endFrame();
  }
  out.finish();
}

void ApplyResultReader::onFrame(WireReader& in, bool first) {
  if (first) {
    checkHeader(in, KindResult);
    m_result.errorCount = int(in.getSigned());
    return;
  }
  remote::ApplyError e;
  e.rowIndex = int(in.getSigned());
  e.message = in.string();
  e.serverValues = in.row();
  m_result.errors.append(std::move(e));
}

remote::ApplyResult ApplyResultReader::take() {
  requireFinished();
  return std::move(m_result);
}

// Method call: one frame (kind, version, arguments). Reply: one frame
// (kind, version, session flag, session, result, arguments).

void PacketCodec::writeCall(const QVariantList& args, ChunkWriter& out) {
  WireWriter& w = out.beginFrame();
  w.putByte(KindCall);
  w.putByte(WireVersion);
  w.putList(args);
  out.endFrame();
  out.finish();
}

void CallReader::onFrame(WireReader& in, bool first) {
  // A call is a single frame, so a second one means a malformed stream.
  if (!first) throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
  checkHeader(in, KindCall);
  m_args = in.list();
}

QVariantList CallReader::take() {
  requireFinished();
  return std::move(m_args);
}

void PacketCodec::writeCallReply(const CallReply& reply, ChunkWriter& out) {
  WireWriter& w = out.beginFrame();
  w.putByte(KindReply);
  w.putByte(WireVersion);
  // Sent apart from the session text, so that a session set to an empty text differs from none
  // set.
  w.putByte(reply.sessionSet ? 1 : 0);
  w.putString(reply.session);
  w.putValue(reply.result);
  w.putList(reply.args);
  out.endFrame();
  out.finish();
}

void CallReplyReader::onFrame(WireReader& in, bool first) {
  if (!first) throw remote::RemoteError(QStringLiteral("Los datos recibidos del servidor no son válidos."));
  // From here on the reads follow the order of writeCallReply() exactly.
  checkHeader(in, KindReply);
  m_reply.sessionSet = in.byte() != 0;
  m_reply.session = in.string();
  m_reply.result = in.value();
  m_reply.args = in.list();
}

CallReply CallReplyReader::take() {
  requireFinished();
  return std::move(m_reply);
}

// ---------------------------------------------------------------- whole

namespace {
// Runs a stream writer against memory. The sink always accepts, so StreamBroken can't arise here,
// and it moves each chunk out instead of copying it.
template <typename Fn>
std::vector<std::string> collect(Fn write, size_t chunkSize = ChunkWriter::defaultChunk) {
  std::vector<std::string> chunks;
  ChunkWriter out([&](std::string& c) { chunks.push_back(std::move(c)); return true; }, chunkSize);
  write(out);
  return chunks;
}
// Readers are made with their default constructor, so a packet read this way keeps its rows in
// itself. take() throws if the chunks stop before the end marker.
template <typename Reader>
auto readAll(const std::vector<std::string>& chunks) {
  Reader r;
  for (const auto& c : chunks) r.feed(c);
  return r.take();
}
} // namespace

std::vector<std::string> PacketCodec::packetChunks(const remote::DataPacket& packet, size_t chunkSize) {
  return collect([&](ChunkWriter& o) { writePacket(packet, o); }, chunkSize);
}
remote::DataPacket PacketCodec::packetFromChunks(const std::vector<std::string>& chunks) {
  return readAll<PacketReader>(chunks);
}
std::vector<std::string> PacketCodec::deltaChunks(const remote::Delta& delta) {
  return collect([&](ChunkWriter& o) { writeDelta(delta, o); });
}
remote::Delta PacketCodec::deltaFromChunks(const std::vector<std::string>& chunks) {
  return readAll<DeltaReader>(chunks);
}
std::vector<std::string> PacketCodec::applyResultChunks(const remote::ApplyResult& result) {
  return collect([&](ChunkWriter& o) { writeApplyResult(result, o); });
}
remote::ApplyResult PacketCodec::applyResultFromChunks(const std::vector<std::string>& chunks) {
  return readAll<ApplyResultReader>(chunks);
}

// A bare sequence with no frames, kind or version: the count, then name, type and value of each
// param. decodeParams() has to be given the whole text at once.
std::string PacketCodec::encodeParams(const remote::Params& params) {
  std::string out;
  WireWriter w(out);
  w.putVarint(quint64(params.size()));
  for (const auto& p : params) {
    w.putString(p.name);
    w.putVarint(quint64(int(p.type)));
    w.putValue(p.value);
  }
  return out;
}

remote::Params PacketCodec::decodeParams(std::string_view data) {
  WireReader in(data);
  const size_t n = size_t(in.varint());
  remote::Params params;
  // Nothing is reserved from the count; if it is too large, the first read past the end throws.
  for (size_t i = 0; i < n; ++i) {
    remote::Param p;
    p.name = in.string();
    p.type = remote::FieldType(int(in.varint()));
    p.value = in.value();
    params.append(std::move(p));
  }
  return params;
}

std::string PacketCodec::encodeValue(const QVariant& value) {
  std::string out;
  WireWriter(out).putValue(value);
  return out;
}

QVariant PacketCodec::decodeValue(std::string_view data) {
  // encodeValue() writes at least a tag, so it never gives empty data; here that simply stands for
  // an unassigned value.
  if (data.empty()) return QVariant();
  WireReader in(data);
  return in.value();
}

// Writes the count and the values without TagList before them, so the result must be read with
// decodeList() and not with decodeValue().
std::string PacketCodec::encodeList(const QVariantList& list) {
  std::string out;
  WireWriter(out).putList(list);
  return out;
}

QVariantList PacketCodec::decodeList(std::string_view data) {
  // An encoded empty list is one zero byte; data with no bytes at all is taken as an empty list
  // too.
  if (data.empty()) return {};
  WireReader in(data);
  return in.list();
}

} // namespace appserver
