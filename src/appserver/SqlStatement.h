#pragma once
// Reads one client statement: checks that it is exactly one SELECT, INSERT,
// UPDATE or DELETE (quotes, comments and ";" understood), finds its tables
// and parameters, and gives the text to run with "?" in place of every
// parameter. Refusals are RemoteErrors with a Spanish reason.
#include <QString>
#include <QStringList>

namespace appserver {

class SqlStatement {
 public:
  enum Kind { Select, Insert, Update, Delete };

  static SqlStatement parse(const QString& text);   // throws remote::RemoteError
  // sql (a positional text of parse) with "AND condition" added to its
  // top-level WHERE, or a WHERE condition when it has none.
  static QString withCondition(const QString& sql, const QString& condition);
  // sql (a positional text of parse, an UPDATE) with assignments added at
  // the end of its top-level SET list; sql as it is when it has none.
  static QString withAssignments(const QString& sql, const QString& assignments);
  // sql (a positional text of parse, an UPDATE) whose top-level SET items
  // that assign to one of columns (upper case) give way to assignments, put
  // at the end of the list; dropped gets the indexes of the "?" the removed
  // items held, in order. Empty when an item is not a plain "column = value"
  // (a row value, a subscript) or sql has no SET list.
  static QString replacingAssignments(const QString& sql, const QStringList& columns, const QString& assignments,
                                      QList<int>& dropped);

  Kind kind = Select;
  QString keyword;          // "SELECT", "INSERT", "UPDATE", "DELETE"
  QString targetTable;      // INSERT INTO t, UPDATE t, DELETE [FROM] t; SELECT: first table of FROM
  QStringList words;        // every word outside quotes and comments, upper case
  QStringList paramNames;   // in order of appearance, upper case; "" for "?"
  QString positionalSql;    // parameters replaced by "?"; DELETE gets its FROM
  bool isWrite() const { return kind != Select; }
};

} // namespace appserver
