/*
 * Checks that rows put into the record store come back exactly, down to the variant type, the
 * difference between null and empty, and the time zone of a date-time. Two comparison helpers
 * carry the strictness, and the tests feed them rows read back after appends, inserts,
 * replacements and removals. The last test goes one level up and follows values through a
 * dataset's edit, cancel, delete and undo. One test switches the TZ variable of the whole process
 * and must put it back.
 */
#include "platform/db/RecordStore.h"
#include "platform/db/TClientDataSet.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>

using remote::FieldType;
using remote::Row;

namespace {

// Same type, same value, same null-ness and, for date-times, the same
// time-zone kind and offset.
void expectSame(const QVariant& got, const QVariant& want, int column) {
  SCOPED_TRACE(column);
  // The cases below convert by the expected type, so a mismatch ends this helper. It ends the
  // helper alone; the calling test goes on to the next column.
  ASSERT_EQ(got.metaType(), want.metaType()) << got.typeName() << " vs " << want.typeName();
  EXPECT_EQ(got, want);
  // Qt's == calls a null string equal to an empty one, and two date-times equal when they name the
  // same instant in different zones, so these types need the further checks here.
  switch (want.typeId()) {
    case QMetaType::QString: EXPECT_EQ(got.toString().isNull(), want.toString().isNull()); break;
    case QMetaType::QByteArray: EXPECT_EQ(got.toByteArray().isNull(), want.toByteArray().isNull()); break;
    case QMetaType::QDateTime: {
      const QDateTime a = got.toDateTime(), b = want.toDateTime();
      EXPECT_EQ(a.isValid(), b.isValid());
      // With both sides invalid there is no zone, date or time worth comparing.
      if (!b.isValid()) break;
      EXPECT_EQ(a.timeSpec(), b.timeSpec());
      EXPECT_EQ(a.offsetFromUtc(), b.offsetFromUtc());
      EXPECT_EQ(a.date(), b.date());
      EXPECT_EQ(a.time(), b.time());
      EXPECT_EQ(a.timeZone(), b.timeZone());
      break;
    }
    default: break;
  }
}

void expectSameRow(const Row& got, const Row& want) {
  // The loop indexes got by the size of want, so the sizes must agree first.
  ASSERT_EQ(got.size(), want.size());
  for (int c = 0; c < want.size(); ++c) expectSame(got[c], want[c], c);
}

// One value of every kind a record may hold, with the edge cases of each.
Row everyKind() {
  // The length is given because the literal starts with a zero byte; measured as a C string it
  // would be empty.
  QByteArray blob("\0\x01\xff blob", 8);
  // Neighbouring values differ in just one trait, such as null against empty text, int against
  // qint64, or midnight against an invalid time. The 70000-byte array is longer than a 16-bit
  // length can express.
  return {QVariant(),
          remote::nullValue(),
          true,
          false,
          0,
          -2147483647 - 1,
          qint64(1) << 53,
          qint64(-1),
          3.25,
          -0.0,
          1e-300,
          QString(),
          QString(""),
          QString("ADMIN"),
          QString::fromUtf8("Peña Ñandú áé"),
          QString::fromUtf8("€ 100 — 日本"),
          QString(300, QChar('x')),
          QString("12345678901234567890.123456"),  // BCD beyond a double, as text
          QByteArray(),
          QByteArray(""),
          blob,
          QByteArray(70000, '\x7f'),
          QDate(),
          QDate(2024, 2, 29),
          QDate(-4713, 1, 1),
          QTime(),
          QTime(0, 0),
          QTime(23, 59, 59, 999),
          QDateTime(),
          QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 999), Qt::LocalTime),
          QDateTime(QDate(2024, 10, 27), QTime(12, 0, 0, 1), Qt::LocalTime),
          QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
          QDateTime(QDate(2025, 6, 1), QTime(8, 30), Qt::OffsetFromUTC, -5 * 3600),
          QDateTime(QDate(2025, 6, 1), QTime(8, 30), QTimeZone("America/Bogota")),
          QDateTime(QDate(50000000, 1, 1), QTime(0, 0), Qt::UTC),  // beyond the packed form
          QVariant(float(1.5f)),
          QVariant(short(-7)),
          QVariant(uint(4000000000u)),
          QVariantList{1, QString("a"), QVariant()}};
}

} // namespace

TEST(RecordStoreTest, EveryKindOfValueComesBackAsItWent) {
  RecordStore store;
  const Row values = everyKind();
  store.append(values, 1);
  expectSameRow(store.row(0), values);
  // The same values are read again one at a time, since a single-column read must find its place
  // among fields of very different lengths.
  for (int c = 0; c < values.size(); ++c) expectSame(store.value(0, c), values[c], c);
  // Past the end of the row, and a row shorter than others.
  EXPECT_FALSE(store.value(0, int(values.size())).isValid());
  EXPECT_FALSE(store.value(0, -1).isValid());
  store.append(Row{QString("solo")}, 2);
  EXPECT_EQ(store.row(1).size(), 1);
  EXPECT_FALSE(store.value(1, 3).isValid());
  store.append(Row{}, 3);
  EXPECT_TRUE(store.row(2).isEmpty());
}

TEST(RecordStoreTest, InsertReplaceRemoveKeepIdsAndNeighbours) {
  RecordStore store;
  // Ids 10 to 14 sit at positions 0 to 4, so an id can't be mistaken for a position.
  for (int i = 0; i < 5; ++i) store.append(Row{i, QString::number(i)}, 10 + i);
  store.insert(0, Row{QString("primero")}, 99);
  // Position 6 equals the size at this point, so this insert adds at the end.
  store.insert(6, Row{QString("último")}, 98);
  store.replace(3, Row{QVariant(), QString::fromUtf8("cambiado ñ")});
  // The ids were 99, 10, 11, 12, 13, 14, 98. Removing position 1 drops id 10, so the row replaced
  // at position 3, id 12, moves to position 2.
  store.remove(1);
  ASSERT_EQ(store.size(), 6);
  EXPECT_EQ(store.id(0), 99);
  EXPECT_EQ(store.id(2), 12);
  EXPECT_EQ(store.indexOfId(98), 5);
  EXPECT_EQ(store.indexOfId(10), -1);
  EXPECT_EQ(store.indexOfId(0), -1);
  expectSameRow(store.row(2), Row{QVariant(), QString::fromUtf8("cambiado ñ")});
  expectSameRow(store.row(3), Row{3, QString("3")});
  EXPECT_EQ(store.value(5, 0).toString(), QString::fromUtf8("último"));
  store.clear();
  EXPECT_TRUE(store.isEmpty());
}

TEST(RecordStoreTest, ARowOfTheSalaryTableTakesLittleMoreThanItsValues) {
  RecordStore store;
  const QDateTime stamp(QDate(2024, 5, 2), QTime(10, 11, 12, 345), Qt::LocalTime);
  const Row row{QString("ADMIN"), stamp, QString("A"), 17, 1, 1234.0, QString("000000000123"), 2024.0,
                30, 1500000.0, 12.5, QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::LocalTime), QString("N"),
                98765.4321, 123.0};
  store.append(row, 1);
  // Fifteen values in 130 bytes leaves under nine bytes each, overhead included. Whole numbers
  // such as 1234.0 must still come back as doubles, because the comparison checks the type.
  EXPECT_LE(store.byteSize(0), 130);
  expectSameRow(store.row(0), row);
}

// Local date-times are built again from their day and time on the clock of
// the moment, as the wire does; the store keeps some it built.
TEST(RecordStoreTest, LocalDateTimesAcrossTheClockChanges) {
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Madrid");
  // The C library reads TZ again when told to, so each change of the variable is followed by this
  // call.
  tzset();
  {
    // The inner block destroys the store and its date-times before the old zone returns.
    RecordStore store;
    Row row;
    // In Madrid the clock skips 02:30 on 31 March 2024 and shows it twice on 27 October, so the 24
    // hours cover a missing time and a doubtful one.
    for (int h = 0; h < 24; ++h) {
      row.append(QDateTime(QDate(2024, 3, 31), QTime(h, 30, 0, 123), Qt::LocalTime));
      row.append(QDateTime(QDate(2024, 10, 27), QTime(h, 30), Qt::LocalTime));
    }
    for (int i = 0; i < 300; ++i) store.append(row, i + 1);
    for (int i : {0, 150, 299}) expectSameRow(store.row(i), row);
  }
  // A null result means TZ was unset, which differs from set but empty, so it is unset again
  // instead of being given an empty value.
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  tzset();
}

// The dataset over the store: what an edit, a cancel, a delete and an undo
// leave is exactly what was there.
TEST(RecordStoreTest, DataSetEditCancelDeleteUndoKeepValuesExactly) {
  remote::DataPacket p;
  p.fields = {{"ACT_USUA", FieldType::String, 8},
              {"ACT_HORA", FieldType::DateTime},
              {"CAS_CONT", FieldType::Integer},
              {"NOTA", FieldType::Memo},
              {"FOTO", FieldType::Blob},
              {"SAL_DIGN", FieldType::Float}};
  // The two rows cross null and empty: this one has an empty memo and a null integer, the other a
  // null string, date-time and blob.
  const Row first{QString("ADMIN"), QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::LocalTime), QVariant(),
                  QString(""), QByteArray("\0\x01", 2), 1.5};
  const Row second{QString(), QDateTime(), 7, QString(5000, QChar(0x00f1)), QByteArray(), 0.0};
  p.rows = {first, second};
  TClientDataSet ds;
  ds.setData(p);

  ds.Edit();
  ds.FieldByName("ACT_USUA")->setAsString("OTRO");
  ds.FieldByName("CAS_CONT")->setAsInteger(3);
  ds.Cancel();
  expectSameRow(ds.Data().rows[0], first);

  ds.Edit();
  ds.FieldByName("NOTA")->setAsString("texto");
  ds.Post();
  EXPECT_EQ(ds.Data().rows[0][3].toString(), "texto");
  ds.Next();
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 1);
  // One posted edit and one deletion; the cancelled edit leaves no change behind.
  EXPECT_EQ(ds.ChangeCount(), 2);
  const remote::Delta delta = ds.Delta();
  // The original is the row as loaded, not as it stood after the post.
  expectSameRow(delta.rows[0].original, first);
  expectSameRow(delta.rows[1].original, second);

  ds.CancelUpdates();
  ASSERT_EQ(ds.RecordCount(), 2);
  // Undo must also put the deleted row back in its old position, since rows are compared by index.
  expectSameRow(ds.Data().rows[0], first);
  expectSameRow(ds.Data().rows[1], second);
  EXPECT_EQ(ds.ChangeCount(), 0);
}
