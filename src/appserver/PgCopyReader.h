#pragma once
// Reads the rows of a client's SELECT on PostgreSQL the way the database's
// own client does, as COPY ... TO STDOUT sends them: one text line per row
// straight from libpq, without the driver's result object for every row.
// COPY takes no parameters, so only statements without any come this way.
#include <QString>
#include <QVector>
#include <string>

struct pg_conn;
struct pg_result;

namespace appserver {

class PgCopyReader {
 public:
  explicit PgCopyReader(pg_conn* conn) : m_conn(conn) {}
  ~PgCopyReader();
  PgCopyReader(const PgCopyReader&) = delete;
  PgCopyReader& operator=(const PgCopyReader&) = delete;

  // Reads the columns of the statement the connection has just prepared
  // as its unnamed one. False when it cannot be described.
  bool describe();
  int columns() const { return int(m_columns.size()); }
  unsigned oid(int column) const { return m_columns[column].oid; }
  const QString& name(int column) const { return m_columns[column].name; }
  // True when the connection's texts come in UTF-8.
  bool utf8() const;

  // Sends the COPY of sql; throws remote::RemoteError with the database's
  // message when it does not start.
  void start(const QString& sql);
  // The next row; false after the last one. Throws remote::RemoteError
  // when the statement fails on the way (time limit, cancel).
  bool next();
  bool isNull(int c) const { return m_cells[c].null; }
  const char* text(int c) const {
    const Cell& x = m_cells[c];
    return x.decoded ? m_decoded.data() + x.offset : m_line + x.offset;
  }
  int length(int c) const { return m_cells[c].length; }

 private:
  struct Column {
    unsigned oid = 0;
    QString name;
  };
  struct Cell {
    int offset = 0, length = 0;
    bool null = false, decoded = false;
  };
  void split(int size);
  void expectResult(pg_result* r, int wanted, const QString& fallback);
  void decode(Cell& cell);
  void freeLine();

  pg_conn* m_conn;
  QVector<Column> m_columns;
  QVector<Cell> m_cells;
  char* m_line = nullptr;   // libpq's buffer of the current row
  std::string m_decoded;    // the current row's cells that held escapes
  bool m_running = false;   // COPY rows still to come
};

} // namespace appserver
