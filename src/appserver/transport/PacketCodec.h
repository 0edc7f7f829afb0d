#pragma once
// Compact binary form of the values that cross the wire (data packets,
// deltas, apply results, params, method arguments), written as a stream of
// length-prefixed frames cut into chunks, and read back chunk by chunk so a
// big packet is decoded while it is still arriving.
#include "platform/db/RecordStore.h"
#include "platform/db/RemoteTypes.h"
#include <QDateTime>
#include <QHash>
#include <QStringEncoder>
#include <QVariantList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace appserver {

// Raised when the peer stops reading a stream that is being written.
class StreamBroken : public std::runtime_error {
 public:
  StreamBroken() : std::runtime_error("stream closed by the peer") {}
};

// Appends encoded values to a byte string.
class WireWriter {
 public:
  explicit WireWriter(std::string& out) : m_out(out) {}
  void putByte(unsigned char b) { m_out.push_back(char(b)); }
  void putVarint(quint64 v);
  void putSigned(qint64 v) { putVarint((quint64(v) << 1) ^ quint64(v >> 63)); }
  void putDouble(double d);
  void putString(const QString& s);
  void putBytes(const char* p, size_t n);
  void putValue(const QVariant& v);
  void putRow(const remote::Row& row);  // count, then the values
  void putList(const QVariantList& list);
  void putFieldDefs(const QVector<remote::FieldDef>& fields);
  std::string& buffer() { return m_out; }

 private:
  std::string& m_out;
  QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Local date-times already built while reading one stream, by their wall
// clock value: building a local QDateTime costs a time-zone look-up, and
// packets repeat the same dates and stamps many times.
class DateTimeCache {
 public:
  QDateTime local(qint64 julianDay, int msecs);
 private:
  QHash<qint64, QDateTime> m_values;
};

// Reads encoded values from a byte range; throws remote::RemoteError when
// the data is cut short or malformed.
class WireReader {
 public:
  explicit WireReader(std::string_view data, DateTimeCache* cache = nullptr)
      : m_p(data.data()), m_end(data.data() + data.size()), m_cache(cache) {}
  unsigned char byte();
  bool startsWith(unsigned char b) const { return m_p != m_end && static_cast<unsigned char>(*m_p) == b; }
  quint64 varint();
  qint64 getSigned() { quint64 v = varint(); return qint64(v >> 1) ^ -qint64(v & 1); }
  double getDouble();
  QString string();
  QByteArray bytes();
  QVariant value();
  // The next value added to the record being built, as value() would
  // give it to RecordStore::append().
  void valueInto(RecordStore& records);
  remote::Row row();
  QVariantList list();
  QVector<remote::FieldDef> fieldDefs();
  bool atEnd() const { return m_p == m_end; }

 private:
  size_t count(size_t minBytesEach);  // a length that must fit in what is left
  [[noreturn]] static void fail();
  QDate dateTimeDay();
  const char* m_p;
  const char* m_end;
  DateTimeCache* m_cache;
  int m_depth = 0;  // lists inside lists; a message nests only a few levels
};

// Collects frames into chunks of about chunkSize bytes (never above
// maxChunk) and hands each chunk to the sink. The sink returns false when
// the peer is gone; the writer then throws StreamBroken.
class ChunkWriter {
 public:
  using Sink = std::function<bool(std::string& chunk)>;
  static constexpr size_t defaultChunk = 256 * 1024;
  static constexpr size_t maxChunk = 1024 * 1024;

  explicit ChunkWriter(Sink sink, size_t chunkSize = defaultChunk);
  WireWriter& beginFrame();
  void endFrame();
  void finish();  // end marker, then the last chunk

 private:
  void flush(bool all);
  Sink m_sink;
  size_t m_chunkSize;
  std::string m_buf;
  WireWriter m_writer{m_buf};
  size_t m_frameStart = 0;
};

// Splits arriving chunks back into whole frames.
class FrameReader {
 public:
  static constexpr quint32 kMaxFrame = 256u * 1024 * 1024;  // one row, blobs included
  void feed(std::string_view chunk);
  // The next complete frame; false when more data is needed or the stream
  // ended. The view stays valid until the next feed().
  bool next(std::string_view& frame);
  bool ended() const { return m_ended; }

 private:
  std::string m_buf;
  size_t m_pos = 0;
  bool m_ended = false;
};

// Base of the readers below: feeds chunks, decodes every complete frame.
class StreamReader {
 public:
  virtual ~StreamReader() = default;
  void feed(std::string_view chunk);
  bool finished() const { return m_frames.ended(); }

 protected:
  virtual void onFrame(WireReader& in, bool first) = 0;
  void requireFinished() const;

 private:
  FrameReader m_frames;
  DateTimeCache m_dates;
  bool m_first = true;
};

class PacketReader : public StreamReader {
 public:
  PacketReader() = default;
  // Rows go straight into records (ids 0), not into the packet.
  explicit PacketReader(RecordStore* records) : m_records(records) {}
  remote::DataPacket take();
 protected:
  void onFrame(WireReader& in, bool first) override;
 private:
  remote::DataPacket m_packet;
  RecordStore* m_records = nullptr;
  qint64 m_rowsRead = 0;
  qint64 m_rowCount = 0;
  bool m_header = false;    // the header frame has come
  bool m_streamed = false;  // the count and sizes come after the rows
  bool m_closed = false;    // a streamed packet's closing frame has come
};

// Writes a data packet while its rows are read: the header names the
// table and fields, each row is a frame, and a closing frame gives the
// row count and the fields' final sizes. Memory stays at one chunk.
class PacketStreamWriter {
 public:
  explicit PacketStreamWriter(ChunkWriter& out) : m_out(out) {}
  void begin(const QString& tableName, const QVector<remote::FieldDef>& fields);
  void row(const remote::Row& row);
  void end(const QVector<remote::FieldDef>& fields);

 private:
  ChunkWriter& m_out;
  quint64 m_rows = 0;
};

class DeltaReader : public StreamReader {
 public:
  remote::Delta take();
 protected:
  void onFrame(WireReader& in, bool first) override;
 private:
  remote::Delta m_delta;
};

class ApplyResultReader : public StreamReader {
 public:
  remote::ApplyResult take();
 protected:
  void onFrame(WireReader& in, bool first) override;
 private:
  remote::ApplyResult m_result;
};

// A method call's arguments.
class CallReader : public StreamReader {
 public:
  QVariantList take();
 protected:
  void onFrame(WireReader& in, bool first) override;
 private:
  QVariantList m_args;
};

// What a method call returns: result, arguments, new session.
struct CallReply {
  QVariant result;
  QVariantList args;
  bool sessionSet = false;
  QString session;
};

class CallReplyReader : public StreamReader {
 public:
  CallReply take();
 protected:
  void onFrame(WireReader& in, bool first) override;
 private:
  CallReply m_reply;
};

// Encoding of each remote type, whole or as a chunked stream.
class PacketCodec {
 public:
  static void writePacket(const remote::DataPacket& packet, ChunkWriter& out);
  static void writeDelta(const remote::Delta& delta, ChunkWriter& out);
  static void writeApplyResult(const remote::ApplyResult& result, ChunkWriter& out);
  static void writeCall(const QVariantList& args, ChunkWriter& out);
  static void writeCallReply(const CallReply& reply, ChunkWriter& out);

  // Whole payloads as lists of chunks (for small payloads: one chunk).
  static std::vector<std::string> packetChunks(const remote::DataPacket& packet,
                                               size_t chunkSize = ChunkWriter::defaultChunk);
  static remote::DataPacket packetFromChunks(const std::vector<std::string>& chunks);
  static std::vector<std::string> deltaChunks(const remote::Delta& delta);
  static remote::Delta deltaFromChunks(const std::vector<std::string>& chunks);
  static std::vector<std::string> applyResultChunks(const remote::ApplyResult& result);
  static remote::ApplyResult applyResultFromChunks(const std::vector<std::string>& chunks);

  // Small payloads, in one buffer.
  static std::string encodeParams(const remote::Params& params);
  static remote::Params decodeParams(std::string_view data);
  static std::string encodeValue(const QVariant& value);
  static QVariant decodeValue(std::string_view data);
  static std::string encodeList(const QVariantList& list);
  static QVariantList decodeList(std::string_view data);
};

} // namespace appserver
