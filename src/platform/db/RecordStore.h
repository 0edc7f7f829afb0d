#pragma once
// The records of a dataset, each kept as one compact buffer of tagged values
// instead of a QVariant per column, so a row of numbers, short texts and
// dates takes little more than its values. Records keep a stable id.
//
// A record gives back exactly the values it was given: the same types
// (int or qint64, double, null or empty text, the date-time's time-zone
// kind...), and its own length (a row may be shorter than the columns).
#include "platform/db/RemoteTypes.h"
#include <QDateTime>
#include <QVariant>
#include <array>
#include <memory>
#include <string>
#include <vector>

class RecordStore {
 public:
  RecordStore() = default;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  int size() const { return int(m_records.size()); }
  bool isEmpty() const { return m_records.empty(); }
  void reserve(int n) { m_records.reserve(size_t(n)); }
  void clear();

  qint64 id(int i) const { return m_records[size_t(i)].id; }
  // Store index of the record with that id; -1 when none.
  int indexOfId(qint64 id) const;
  // The value at column of record i; QVariant() past the end of its row.
  QVariant value(int i, int column) const;
  remote::Row row(int i) const;
  // Bytes the record's values take in the store (for tests and benchmarks).
  int byteSize(int i) const;

  void append(const remote::Row& values, qint64 id);
  // Hands the records over to other, whose own records come here.
  void swap(RecordStore& other);
  void setId(int i, qint64 id) { m_records[size_t(i)].id = id; }

  // A record built value by value, without a QVariant per cell: what a
  // reader of another encoding appends. Each add...() stores the same bytes
  // as append() does for the QVariant named beside it.
  void beginRecord();
  void addEmpty();                              // QVariant()
  void addInt(int v);                           // QVariant(int)
  void addInt64(qint64 v);                      // QVariant(qlonglong)
  void addDouble(double v);                     // QVariant(double)
  void addUtf8(const char* text, size_t size);  // QString::fromUtf8(text, size)
  void addDate(qint64 julianDay);               // QDate::fromJulianDay(julianDay)
  void addLocalDateTime(qint64 julianDay, int msecs);  // QDateTime(day, time, Qt::LocalTime)
  void addValue(const QVariant& v);
  void endRecord(qint64 id);
  void insert(int pos, const remote::Row& values, qint64 id);
  void replace(int i, const remote::Row& values);
  void remove(int i);

 private:
  struct Entry {
    qint64 id = 0;
    std::unique_ptr<char[]> data;  // a varint column count, then tag + bytes per value
  };
  std::unique_ptr<char[]> encode(const remote::Row& values);
  QVariant decode(const char*& p) const;

  std::vector<Entry> m_records;
  std::string m_scratch;  // reused while encoding a record
  int m_building = 0;     // values added to the record being built
  // The stored bytes of the last local date-times added, by wall clock.
  struct EncodedDateTime {
    qint64 key = 0;
    bool used = false;
    unsigned char size = 0;
    char bytes[12];
  };
  std::unique_ptr<std::array<EncodedDateTime, 256>> m_addedDates;
};
