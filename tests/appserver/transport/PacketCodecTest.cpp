// The wire encoding: every value type round-trips with its type, streams
// decode from chunks cut anywhere, damaged streams raise instead of crashing.
#include "appserver/transport/PacketCodec.h"
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

using namespace appserver;

namespace {

QVariant roundTrip(const QVariant& v) { return PacketCodec::decodeValue(PacketCodec::encodeValue(v)); }

// The type ids are compared first because QVariant equality converts between numeric types: int 0
// and qlonglong 0 compare equal, so a value that came back with another type would go unnoticed.
// Lists recurse, so nested elements get the same strict check. When a is invalid or the remote
// null, the type id is the whole comparison.
void expectSame(const QVariant& a, const QVariant& b) {
  ASSERT_EQ(a.metaType().id(), b.metaType().id()) << a.typeName();
  if (a.metaType().id() == QMetaType::QVariantList) {
    const auto la = a.toList(), lb = b.toList();
    // A size mismatch returns here, before the loop could index past the end of lb.
    ASSERT_EQ(la.size(), lb.size());
    for (int i = 0; i < la.size(); ++i) expectSame(la[i], lb[i]);
  } else if (a.isValid() && !remote::isNullValue(a)) {
    EXPECT_EQ(a, b) << a.typeName();
  }
}

// The content depends only on the row count, so a test can call this twice and get equal packets.
// Column 4 holds bytes in rows divisible by three (row 3 has three bytes of value 3) and an
// invalid variant in the others. Odd rows share 08:00, so rows 1 and 11 both carry 2 January
// 08:00, while row 2 carries 3 January 08:00:02.
remote::DataPacket samplePacket(int rows) {
  remote::DataPacket p;
  p.tableName = "NM_DALVO";
  p.fields = {{"COD_EMPR", remote::FieldType::SmallInt, 0, true, false, true},
              {"NOM_EMPL", remote::FieldType::String, 60, false, false, false},
              {"VAL_DALV", remote::FieldType::Float, 0, false, true, false},
              {"FEC_LIQU", remote::FieldType::Date, 0, false, false, false},
              {"IMG_LOGO", remote::FieldType::Blob, 0, false, false, false},
              {"ACT_HORA", remote::FieldType::DateTime, 0, false, false, false}};
  for (int i = 0; i < rows; ++i)
    p.rows.append({i, QString("Empleado %1 ñandú").arg(i), i * 1.5, QDate(2024, 1, 1).addDays(i),
                   i % 3 ? QVariant() : QVariant(QByteArray(i % 7, char(i))),
                   // repeated and distinct local stamps
                   QDateTime(QDate(2024, 1, 1).addDays(i % 5), QTime(8, 0).addSecs(i % 2 ? 0 : i))});
  return p;
}

// The ASSERT lines guard the indexing that follows them. They end this helper only, so the calling
// test goes on after a mismatch.
void expectSamePacket(const remote::DataPacket& a, const remote::DataPacket& b) {
  EXPECT_EQ(a.tableName, b.tableName);
  ASSERT_EQ(a.fields.size(), b.fields.size());
  for (int i = 0; i < a.fields.size(); ++i) {
    EXPECT_EQ(a.fields[i].name, b.fields[i].name);
    EXPECT_EQ(a.fields[i].type, b.fields[i].type);
    EXPECT_EQ(a.fields[i].size, b.fields[i].size);
    EXPECT_EQ(a.fields[i].required, b.fields[i].required);
    EXPECT_EQ(a.fields[i].readOnly, b.fields[i].readOnly);
    EXPECT_EQ(a.fields[i].inKey, b.fields[i].inKey);
  }
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (int r = 0; r < a.rows.size(); ++r) {
    ASSERT_EQ(a.rows[r].size(), b.rows[r].size());
    for (int c = 0; c < a.rows[r].size(); ++c) expectSame(a.rows[r][c], b.rows[r][c]);
  }
}

} // namespace

TEST(PacketCodec, EveryValueTypeRoundTripsWithItsType) {
  // The values sit on the edges of their types: -5000000000 does not fit in 32 bits, and the byte
  // array is built with an explicit length of 4 so that its zero byte does not end it. Null, empty
  // and invalid forms stand beside ordinary ones because each has to keep its type.
  const QVariant cases[] = {
      QVariant(), remote::nullValue(), true, false, 0, -1, INT_MAX, INT_MIN,
      QVariant(qlonglong(0)), QVariant(qlonglong(-5000000000LL)), QVariant(std::numeric_limits<qlonglong>::min()),
      0.0, -3.25, 1e300, QString(), QString("Salario Digno: año, ñ, €"),
      QString(300, QChar(0x20AC)),  // long text: length prefix wider than one byte
      QDate(2024, 2, 29), QDate(), QTime(0, 0), QTime(23, 59, 59, 999), QTime(),
      QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::LocalTime),
      QDateTime(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC),
      QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -5 * 3600), QDateTime(),
      QByteArray("a\0b\xff", 4), QByteArray(),
      QVariantList{}, QVariantList{QVariant(), remote::nullValue(), QVariantList{1, QVariantList{"x"}}}};
  for (const auto& v : cases) {
    SCOPED_TRACE(v.typeName() ? v.typeName() : "empty");
    expectSame(v, roundTrip(v));
  }
  // QDateTime equality compares instants, so 17:00 UTC would equal 12:00 at five hours behind. The
  // loop above could not tell them apart, hence the separate check of the offset.
  const QDateTime offset = roundTrip(QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -18000)).toDateTime();
  EXPECT_EQ(offset.offsetFromUtc(), -18000);
  // Some types are widened on the wire: a string list comes back as a list of variants, and an
  // unsigned int as a 64-bit integer.
  EXPECT_EQ(roundTrip(QStringList{"a", "b"}).toList(), (QVariantList{"a", "b"}));
  EXPECT_EQ(roundTrip(QVariant(uint(7))).metaType().id(), QMetaType::LongLong);
}

TEST(PacketCodec, PacketDecodesFromChunksCutAnywhere) {
  const remote::DataPacket packet = samplePacket(3000);
  const auto chunks = PacketCodec::packetChunks(packet, 4096);
  // More than ten chunks shows that the 4096-byte limit really split the packet, so the joined
  // stream has chunk borders inside it.
  EXPECT_GT(chunks.size(), 10u);
  std::string all;
  for (const auto& c : chunks) all += c;
  // One-byte pieces cut inside every multi-byte length and value, seven-byte pieces drift across
  // the frame borders, and 65536 bytes hand over several chunks in one call.
  for (size_t piece : {size_t(1), size_t(7), size_t(65536)}) {
    SCOPED_TRACE(piece);
    PacketReader reader;
    for (size_t at = 0; at < all.size(); at += piece)
      reader.feed(std::string_view(all).substr(at, piece));
    // This has to hold before take(), which raises on a stream that has not reached its end.
    ASSERT_TRUE(reader.finished());
    expectSamePacket(packet, reader.take());
  }
  expectSamePacket(samplePacket(0), PacketCodec::packetFromChunks(PacketCodec::packetChunks(samplePacket(0))));
}

TEST(PacketCodec, NoChunkExceedsOneMebibyteEvenForAHugeRow) {
  remote::DataPacket p = samplePacket(2);
  // Column 4 is the blob. Three MiB plus 17 bytes cannot fit in three chunks of one MiB, so at
  // least four must come out and this single row has to span them.
  p.rows[1][4] = QByteArray(3 * 1024 * 1024 + 17, 'z');
  const auto chunks = PacketCodec::packetChunks(p);
  EXPECT_GE(chunks.size(), 4u);
  for (const auto& c : chunks) EXPECT_LE(c.size(), ChunkWriter::maxChunk);
  expectSamePacket(p, PacketCodec::packetFromChunks(chunks));
}

TEST(PacketCodec, DamagedStreamsRaiseRemoteError) {
  const auto chunks = PacketCodec::packetChunks(samplePacket(50));
  std::string all;
  for (const auto& c : chunks) all += c;
  // Cut short: no end marker.
  EXPECT_THROW(PacketCodec::packetFromChunks({all.substr(0, all.size() / 2)}), remote::RemoteError);
  // A header announcing rows that never come.
  {
    // The frame is written by hand because the packet functions take the row count from the rows
    // themselves. It announces five rows, and finish() then ends the stream in the regular way, so
    // the absent rows are what the reader has to notice.
    std::vector<std::string> out;
    ChunkWriter w([&](std::string& c) { out.push_back(c); return true; });
    WireWriter& h = w.beginFrame();
    h.putByte('P');
    h.putByte(1);
    h.putString("NM_DALVO");
    h.putFieldDefs({});
    h.putVarint(5);
    w.endFrame();
    w.finish();
    EXPECT_THROW(PacketCodec::packetFromChunks(out), remote::RemoteError);
  }
  // Garbage inside a frame, and a lying length in a value.
  std::string bad = all;
  // Forty bytes from offset 40 become 0xff. In a varint that byte always says another one follows,
  // so lengths read from this stretch run on or grow huge.
  for (size_t i = 40; i < 80 && i < bad.size(); ++i) bad[i] = char(0xff);
  EXPECT_THROW(PacketCodec::packetFromChunks({bad}), remote::RemoteError);
  // Varints carry seven bits per byte, lowest group first. After the type byte the length reads
  // 33,554,431 with nothing behind it, and the list on the next line claims 4,294,967,295 entries
  // in the same way.
  EXPECT_THROW(PacketCodec::decodeValue(std::string("\x07\xff\xff\xff\x0f", 5)), remote::RemoteError);
  EXPECT_THROW(PacketCodec::decodeList(std::string("\xff\xff\xff\xff\x0f", 5)), remote::RemoteError);
  // A frame announcing more than any row holds is refused before it is read.
  EXPECT_THROW(PacketCodec::packetFromChunks({std::string("\xff\xff\xff\x7f", 4)}), remote::RemoteError);
  // Lists nested without end are refused before the stack runs out; a few levels are fine.
  std::string deep;
  // Each pair of bytes opens a list with one element, so 400,000 bytes describe 200,000 levels.
  // The explicit length of 2 fixes how many bytes are appended.
  for (int i = 0; i < 200000; ++i) deep += std::string("\x0c\x01", 2);
  EXPECT_THROW(PacketCodec::decodeValue(deep), remote::RemoteError);
  QVariant nested = QVariantList{1};
  // Ten wraps around a one-element list make eleven levels, which the depth limit must still let
  // through.
  for (int i = 0; i < 10; ++i) nested = QVariantList{nested};
  EXPECT_EQ(PacketCodec::decodeValue(PacketCodec::encodeValue(nested)), nested);
}

TEST(PacketCodec, DatesOutOfRangeAreRefusedAndTheLimitsRoundTrip) {
  DateTimeCache cache;  // local date-times go through it, as in a call
  // The reader gets the cache explicitly, so the cached path for local date-times faces the same
  // limits as plain dates and times.
  auto decode = [&](const std::string& bytes) {
    WireReader r(bytes, &cache);
    return r.value();
  };
  // Day 2^40 (zigzag 2^41) as a local date-time, as a date; a time past midnight.
  const std::string refused[] = {
      std::string("\x0a\x80\x80\x80\x80\x80\x40\x00\x00", 9),
      std::string("\x0a\xfe\xff\xff\xff\xff\xff\xff\xff\xff\x01\x00\x00", 13),
      std::string("\x0a\x02\x80\xb8\x99\x29\x00", 7),
      std::string("\x08\x80\x80\x80\x80\x80\x40", 7),
      std::string("\x09\xff\xff\xff\xff\x0f", 6),
  };
  // The second string holds 2^64 - 2, which zigzag turns into day 2^63 - 1, the largest signed
  // 64-bit number. The third holds day 1 with a time of 86,400,000 ms, one more than the last
  // millisecond of a day, 86,399,999. The last is a bare time of 4,294,967,295 ms.
  for (const std::string& bytes : refused) EXPECT_THROW(decode(bytes), remote::RemoteError);
  const QVariant kept[] = {QVariant(QDate()), QVariant(QDate(1, 1, 1)),
                           QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))),
                           QVariant(QDateTime(QDate(-4713, 1, 2), QTime(0, 0)))};
  for (const QVariant& v : kept) EXPECT_EQ(decode(PacketCodec::encodeValue(v)), v) << v.toString().toStdString();
}

TEST(PacketCodec, DeltaResultAndParamsRoundTrip) {
  // The three rows cover the shapes a change can take: an insert has only current values, a delete
  // only original ones, and a modification has both plus one changed flag per field. The absent
  // parts must come back empty.
  remote::Delta d;
  d.fields = samplePacket(0).fields;
  const QDateTime stamp(QDate(2024, 5, 1), QTime(9, 30));
  d.rows.append({remote::ChangeKind::Insert, {}, {1, "nuevo", 2.5, QDate(2024, 5, 1), QVariant(), stamp}, {}});
  d.rows.append({remote::ChangeKind::Modify, {2, "viejo", 1.0, QDate(), QVariant(), stamp},
                 {2, "cambiado", 1.0, QDate(), QVariant(), stamp}, {false, true, false, false, false, false}});
  d.rows.append({remote::ChangeKind::Delete, {3, "borrar", QVariant(), QDate(), QByteArray("x"), QVariant()}, {}, {}});
  const remote::Delta back = PacketCodec::deltaFromChunks(PacketCodec::deltaChunks(d));
  ASSERT_EQ(back.fields.size(), d.fields.size());
  ASSERT_EQ(back.rows.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.rows[i].kind, d.rows[i].kind);
    EXPECT_EQ(back.rows[i].original, d.rows[i].original);
    EXPECT_EQ(back.rows[i].current, d.rows[i].current);
    EXPECT_EQ(back.rows[i].changed, d.rows[i].changed);
  }

  remote::ApplyResult r;
  r.errorCount = 2;
  // The first error carries the server's values for the row and the second carries none, so both
  // forms of serverValues are exercised.
  r.errors.append({1, "El registro fue modificado por otro usuario.", {2, "otro", 1.0, QDate(), QVariant(), stamp}});
  r.errors.append({2, "Registro no encontrado", {}});
  const remote::ApplyResult rb = PacketCodec::applyResultFromChunks(PacketCodec::applyResultChunks(r));
  EXPECT_EQ(rb.errorCount, 2);
  ASSERT_EQ(rb.errors.size(), 2);
  EXPECT_EQ(rb.errors[0].rowIndex, 1);
  EXPECT_EQ(rb.errors[0].message, r.errors[0].message);
  EXPECT_EQ(rb.errors[0].serverValues, r.errors[0].serverValues);
  EXPECT_TRUE(rb.errors[1].serverValues.isEmpty());

  const remote::Params params{{"PSM_COD_EMPR", remote::FieldType::SmallInt, 3},
                              {"PST_NOMB", remote::FieldType::String, QVariant()}};
  const remote::Params pb = PacketCodec::decodeParams(PacketCodec::encodeParams(params));
  ASSERT_EQ(pb.size(), 2);
  EXPECT_EQ(pb[0].name, "PSM_COD_EMPR");
  EXPECT_EQ(pb[0].type, remote::FieldType::SmallInt);
  EXPECT_EQ(pb[0].value, QVariant(3));
  // A parameter without a value must come back as an invalid variant, not as an empty string of
  // its declared type.
  EXPECT_FALSE(pb[1].value.isValid());
}

namespace {
// A packet written while it is read: sizes known only after the rows.
std::string streamed(const remote::DataPacket& p, const QVector<remote::FieldDef>& finalFields, int closeAt = -1) {
  std::string all;
  ChunkWriter out([&](std::string& c) { all += c; return true; }, 4096);
  PacketStreamWriter w(out);
  // The header goes out with the field sizes known at the start, and end() sends the final ones
  // after the rows. With the default closeAt of -1 no row index matches, so the whole packet is
  // written.
  w.begin(p.tableName, p.fields);
  for (int i = 0; i < p.rows.size(); ++i) {
    if (i == closeAt) return all;  // cut off: no closing frame, no end marker
    w.row(p.rows[i]);
  }
  w.end(finalFields);
  return all;
}
} // namespace

TEST(PacketCodec, StreamedPacketCarriesItsCountAndSizesAfterTheRows) {
  remote::DataPacket p = samplePacket(3000);
  QVector<remote::FieldDef> measured = p.fields;
  measured[1].size = 77;
  const std::string all = streamed(p, measured);
  PacketReader reader;
  for (size_t at = 0; at < all.size(); at += 7) reader.feed(std::string_view(all).substr(at, 7));
  remote::DataPacket got = reader.take();
  EXPECT_EQ(got.fields[1].size, 77);
  // The size 77 came from the closing frame and replaced the 60 of the header. Putting 60 back
  // lets the rest of the packet be compared as a whole.
  got.fields[1].size = p.fields[1].size;
  expectSamePacket(p, got);
  expectSamePacket(samplePacket(0), PacketCodec::packetFromChunks({streamed(samplePacket(0), samplePacket(0).fields)}));
}

TEST(PacketCodec, DamagedStreamedPacketsRaiseRemoteError) {
  const remote::DataPacket p = samplePacket(20), big = samplePacket(3000);
  // Rows, a closing frame claiming count rows, then more rows.
  const auto handMade = [&](int before, quint64 count, int after) {
    std::string all;
    ChunkWriter out([&](std::string& c) { all += c; return true; });
    // The stream writer is used for the header only. Rows and closing frame go straight to the
    // chunk writer, so the announced count can differ from the number of rows written.
    PacketStreamWriter(out).begin(p.tableName, p.fields);
    const auto row = [&] {
      WireWriter& w = out.beginFrame();
      for (const auto& v : p.rows[0]) w.putValue(v);
      out.endFrame();
    };
    for (int i = 0; i < before; ++i) row();
    // The closing frame starts with 0xFF where a row frame starts with its first value, and
    // continues with the row count and one size per field.
    WireWriter& close = out.beginFrame();
    close.putByte(0xFF);
    close.putVarint(count);
    for (int i = 0; i < p.fields.size(); ++i) close.putVarint(1);
    out.endFrame();
    for (int i = 0; i < after; ++i) row();
    out.finish();
    return all;
  };
  // A consistent hand-made stream must be accepted first; otherwise the refusals below could come
  // from a mistake in the helper instead of the wrong count or order.
  EXPECT_EQ(PacketCodec::packetFromChunks({handMade(2, 2, 0)}).rows.size(), 2);
  struct Case { const char* what; std::string data; };
  const Case cases[] = {
      {"cut before the closing frame", streamed(big, big.fields, 2000)},
      {"end marker without the closing frame", streamed(big, big.fields, 2000) + std::string(4, '\0')},
      {"an end marker and nothing else", std::string(4, '\0')},
      {"a row after the closing frame", handMade(0, 0, 1)},
      {"a count the rows do not match", handMade(2, 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(PacketCodec::packetFromChunks({c.data}), remote::RemoteError);
  }
}

// Rows read straight into records are the records the decoded values make:
// the same type, value, null-ness and time-zone kind, local date-times
// across both clock changes included.
TEST(PacketCodec, RowsReadIntoRecordsAreTheRecordsOfTheDecodedValues) {
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Madrid");
  // The C library keeps the zone it read earlier, so tzset() has to follow each change of TZ.
  tzset();
  remote::DataPacket p = samplePacket(40);
  p.rows.append({QVariant(), remote::nullValue(), true, false, INT_MIN, QVariant(qlonglong(-5000000000LL)),
                 -0.0, QString(), QString(""), QString("ADMIN"), QString::fromUtf8("Peña Ñandú"),
                 QString::fromUtf8("€ — 日本"), QString(300, QChar('x')), QDate(), QDate(2024, 2, 29),
                 QTime(), QTime(23, 59, 59, 999), QDateTime(), QByteArray(), QByteArray("a\0b", 3),
                 QDateTime(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC),
                 QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -5 * 3600),
                 QVariantList{1, QString("a"), QVariant()}});
  remote::Row clock;
  // In Madrid the clock jumps from 02:00 to 03:00 on 31 March 2024 and falls back from 03:00 to
  // 02:00 on 27 October. The half-hour steps therefore include a 02:30 that does not exist and one
  // that happens twice.
  for (int h = 0; h < 24; ++h) {
    clock.append(QDateTime(QDate(2024, 3, 31), QTime(h, 30, 0, 123), Qt::LocalTime));
    clock.append(QDateTime(QDate(2024, 10, 27), QTime(h, 30), Qt::LocalTime));
  }
  p.rows.append(clock);
  p.rows.append(remote::Row{});
  const std::string all = [&] {
    std::string out;
    for (const auto& c : PacketCodec::packetChunks(p, 4096)) out += c;
    return out;
  }();
  RecordStore direct, viaValues;
  // Given a store, the reader appends each row to it as it is decoded, so take() returns a packet
  // with the header and no rows.
  PacketReader into(&direct);
  for (size_t at = 0; at < all.size(); at += 1000) into.feed(std::string_view(all).substr(at, 1000));
  const remote::DataPacket header = into.take();
  EXPECT_TRUE(header.rows.isEmpty());
  EXPECT_EQ(header.fields.size(), p.fields.size());
  for (const remote::Row& r : PacketCodec::packetFromChunks({all}).rows) viaValues.append(r, 0);
  ASSERT_EQ(direct.size(), p.rows.size());
  ASSERT_EQ(viaValues.size(), p.rows.size());
  for (int i = 0; i < direct.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(direct.byteSize(i), viaValues.byteSize(i));
    const remote::Row a = direct.row(i), b = viaValues.row(i);
    ASSERT_EQ(a.size(), b.size());
    for (int c = 0; c < a.size(); ++c) {
      SCOPED_TRACE(c);
      expectSame(a[c], b[c]);
      // A null and an empty QString compare equal, and so do the two forms of QByteArray, so
      // null-ness needs its own check.
      if (b[c].typeId() == QMetaType::QString) EXPECT_EQ(a[c].toString().isNull(), b[c].toString().isNull());
      if (b[c].typeId() == QMetaType::QByteArray) EXPECT_EQ(a[c].toByteArray().isNull(), b[c].toByteArray().isNull());
      if (b[c].typeId() == QMetaType::QDateTime) {
        // Equal date-times may still differ in time specification and clock reading, since
        // equality looks at the instant. The parts are therefore compared one by one.
        const QDateTime x = a[c].toDateTime(), y = b[c].toDateTime();
        EXPECT_EQ(x.isValid(), y.isValid());
        EXPECT_EQ(x.timeSpec(), y.timeSpec());
        EXPECT_EQ(x.date(), y.date());
        EXPECT_EQ(x.time(), y.time());
        if (y.isValid()) EXPECT_EQ(x.offsetFromUtc(), y.offsetFromUtc());
      }
    }
  }
  // A stream cut short is refused, and holds whole records only.
  RecordStore cut;
  PacketReader damaged(&cut);
  damaged.feed(std::string_view(all).substr(0, 2000));
  EXPECT_THROW(damaged.take(), remote::RemoteError);
  // Without at least one stored record the loop below would pass without checking anything. A
  // record cut in the middle would show up there with fewer values than the six fields.
  ASSERT_GT(cut.size(), 0);
  for (int i = 0; i < cut.size(); ++i) EXPECT_EQ(cut.row(i).size(), p.fields.size());
  // A null array means TZ was not set at all, which is different from set but empty, so the
  // variable is removed in that case.
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  tzset();
}
