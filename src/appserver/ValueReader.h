#pragma once
// Turns a query result into a data packet: field definitions from the
// column catalog where a result column is a table column (inferred
// otherwise), and values converted once into the wire types.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SqlStatement.h"
#include <QHash>
#include <string>
#include <unordered_map>

struct pg_result;
struct sqlite3_stmt;

namespace appserver {

class PgCopyReader;

class ValueReader {
 public:
  static QVariant convert(const QVariant& v, remote::FieldType type, Database::Engine engine);

  // Reads the rows of q (forward-only, already executed) one at a time, so
  // a big result never sits whole in memory. updateTable may be null
  // (read-only packet). Values of hidden columns (password hashes) are
  // never sent. On SQLite the rows after the driver's first step are
  // stepped here from the driver's statement: q's own next() is then not
  // to be called, and error() holds what ended the rows early.
  ValueReader(QSqlQuery& q, const SchemaCatalog& catalog, const SqlStatement& st,
              const CatalogTable* updateTable, Database::Engine engine);
  // The same for the rows of a PostgreSQL COPY (described, not yet
  // started); usable() says whether every column can be read from its text.
  ValueReader(PgCopyReader& copy, const SchemaCatalog& catalog, const SqlStatement& st,
              const CatalogTable* updateTable, bool utf8);
  bool usable() const { return m_usable; }
  const QString& tableName() const { return m_tableName; }
  // The field definitions; the sizes of computed text columns are the
  // longest value read so far, final once next() has returned false.
  const QVector<remote::FieldDef>& fields() const { return m_fields; }
  bool next(remote::Row& row);
  // The engine's error that ended the rows early, "" when none (SQLite,
  // whose rows are stepped here; elsewhere the query holds it).
  const QString& error() const { return m_error; }

  // Every row of q in one packet.
  static remote::DataPacket read(QSqlQuery& q, const SchemaCatalog& catalog,
                                 const SqlStatement& st, const CatalogTable* updateTable,
                                 Database::Engine engine);

  // How a PostgreSQL column is read straight from the driver's text.
  enum class PgText : unsigned char { None, Timestamp, Integer, Double, Text, FixedText };

 private:
  struct Column {
    QString name;
    int metaType = 0;  // as the driver types the column
    unsigned oid = 0;  // PostgreSQL only
  };
  void defineFields(const QVector<Column>& columns, const SchemaCatalog& catalog, const SqlStatement& st,
                    const CatalogTable* updateTable, bool utf8);
  bool pgCell(int column, QVariant& out);
  bool pgText(int column, const char* text, int length, QVariant& out) const;
  void copyCell(int column, QVariant& out) const;
  bool nextFromCopy(remote::Row& row);
  void measure(int column, const QVariant& v);
  void fromDriver(int column, QVariant v, QVariant& out);
  bool nextFromStatement(remote::Row& row);
  void statementCell(int column, QVariant& out);
  QVariant driverValue(int column) const;
  QString statementText(int column) const;
  void statementDate(int column, QVariant& out);

  QSqlQuery* m_q = nullptr;
  PgCopyReader* m_copy = nullptr;
  bool m_usable = true;
  Database::Engine m_engine;
  QString m_tableName;
  QVector<remote::FieldDef> m_fields;
  QVector<remote::FieldType> m_types;
  QVector<bool> m_hidden, m_measure;
  // Many rows share a date: each distinct text is converted once per column.
  QVector<QHash<QString, QVariant>> m_seen;
  // PostgreSQL: the columns read from the driver's text, and the driver's
  // result holding the current row.
  QVector<PgText> m_pgText;
  // COPY: the last short text of each text or timestamp column and its
  // value; a column repeats its users, states and stamps row after row,
  // and a repeat takes the value already built.
  struct LastCell {
    bool used = false;
    std::string text;
    QVariant value;
  };
  QVector<LastCell> m_last;
  bool m_anyPgText = false;
  ::pg_result* m_pgRows = nullptr;
  int m_pgRow = 0;
  // SQLite: the driver's statement, stepped here after the driver's own
  // first step, so no value of the driver's is built for a cell.
  ::sqlite3_stmt* m_stmt = nullptr;
  bool m_onFirstRow = false;  // the driver's first step left a row to read
  bool m_stmtDone = false;
  QString m_error;
  // Each distinct date text of a column, keyed by the engine's bytes.
  QVector<std::unordered_map<std::string, QVariant>> m_seenText;
  std::string m_key;
};

} // namespace appserver
