#pragma once
// Types that travel between a client dataset and the application server:
// field definitions, data packets, deltas (the change log) and apply results.
// The in-process and the gRPC transport both carry exactly these values.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include "platform/db/DbErrors.h"

namespace remote {

// Column types of a data packet; the dataset maps each one to its field class.
enum class FieldType : int {
  String = 1,      // TStringField (variable width, Size chars)
  FixedString,     // TStringField with FixedChar (CHAR(n))
  WideString,      // TWideStringField
  SmallInt,        // TSmallintField
  Integer,         // TIntegerField
  Word,            // TWordField
  LargeInt,        // TLargeintField
  Boolean,         // TBooleanField
  Float,           // TFloatField
  Currency,        // TCurrencyField
  BCD,             // TBCDField
  Date,            // TDateField
  Time,            // TTimeField
  DateTime,        // TDateTimeField
  Memo,            // TMemoField
  Blob,            // TBlobField
};

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;          // characters for strings, 0 otherwise
  bool required = false; // NOT NULL on the server
  bool readOnly = false;
  bool inKey = false;    // part of the table's primary key
  int precision = 0;     // BCD: total digits (0: not known)
  // The XML data packet's own fieldtype and SUBTYPE when they differ from
  // what this type is written as (ui4, fixedFMT, r4, WideText...), so a
  // file read and saved again keeps them.
  QString packetType, packetSubtype;
};

// Values: QVariant() is null. Strings are QString, integers qint64 or int,
// floats/currency double, BCD double (or its exact decimal text, a QString,
// when a double cannot hold every digit), Boolean bool, Date QDate, Time QTime,
// DateTime QDateTime, Memo QString, Blob QByteArray.
using Row = QVector<QVariant>;

struct DataPacket {
  QVector<FieldDef> fields;
  QVector<Row> rows;
  QString tableName;     // the provider's update table, empty when read-only
};

enum class ChangeKind : int { Insert = 1, Modify = 2, Delete = 3 };

struct DeltaRow {
  ChangeKind kind = ChangeKind::Modify;
  Row original;          // values as fetched (Modify, Delete); empty for Insert
  Row current;           // new values (Insert, Modify); empty for Delete
  QVector<bool> changed; // Modify: which fields the client changed
};

struct Delta {
  QVector<FieldDef> fields; // same order as the rows' values
  QVector<DeltaRow> rows;
};

struct ApplyError {
  int rowIndex = -1;     // index into Delta::rows
  QString message;       // the server's message for that change
  Row serverValues;      // current values on the server, when the row exists
};

struct ApplyResult {
  int errorCount = 0;
  QVector<ApplyError> errors; // one per rejected change, in delta order
};

// Late-bound method arguments distinguish "empty" (unassigned) from SQL null:
// QVariant() is empty, nullValue() is null. Arrays are QVariantList (nested
// freely). In data packets and params QVariant() means null.
inline QVariant nullValue() { return QVariant(QMetaType::fromType<std::nullptr_t>()); }
inline bool isNullValue(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

struct Param {
  QString name;          // without the colon
  FieldType type = FieldType::String;
  QVariant value;        // null when invalid
};
using Params = QVector<Param>;

// Raised by transports and by the server core: a refusal or a failure
// whose message is the user's text. One of the platform's errors.
class RemoteError : public Exception {
 public:
  using Exception::Exception;
};

} // namespace remote
