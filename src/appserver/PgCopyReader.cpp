#include "appserver/PgCopyReader.h"
#include "platform/db/RemoteTypes.h"
#include <libpq-fe.h>
#include <cstring>

namespace appserver {

using remote::RemoteError;

PgCopyReader::~PgCopyReader() {
  freeLine();
  if (!m_running) return;
  // Stopped half-way (the client went away): the rest of the rows are not
  // wanted, and the connection must be ready for the next request.
  if (PGcancel* cancel = PQgetCancel(m_conn)) {
    char error[256];
    PQcancel(cancel, error, int(sizeof error));
    PQfreeCancel(cancel);
  }
  char* line = nullptr;
  while (PQgetCopyData(m_conn, &line, 0) > 0) PQfreemem(line);
  while (PGresult* r = PQgetResult(m_conn)) PQclear(r);
}

bool PgCopyReader::describe() {
  PGresult* r = PQdescribePrepared(m_conn, "");
  const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK && PQnfields(r) > 0;
  if (ok) {
    m_columns.resize(PQnfields(r));
    for (int i = 0; i < m_columns.size(); ++i) {
      m_columns[i].oid = PQftype(r, i);
      m_columns[i].name = QString::fromUtf8(PQfname(r, i));
    }
    m_cells.resize(m_columns.size());
  }
  PQclear(r);
  return ok;
}

bool PgCopyReader::utf8() const {
  const char* encoding = PQparameterStatus(m_conn, "client_encoding");
  return encoding && (qstricmp(encoding, "UTF8") == 0 || qstricmp(encoding, "UNICODE") == 0);
}

// Frees r; unless it has the status wanted, also the results after it,
// and throws the database's message (fallback when it gives none).
void PgCopyReader::expectResult(PGresult* r, int wanted, const QString& fallback) {
  const bool ok = r && PQresultStatus(r) == wanted;
  if (ok) {
    PQclear(r);
    return;
  }
  const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)).trimmed();
  PQclear(r);
  while (PGresult* rest = PQgetResult(m_conn)) PQclear(rest);
  throw RemoteError(why.isEmpty() ? fallback : why);
}

void PgCopyReader::start(const QString& sql) {
  // The statement on lines of its own, so that a comment closing its last
  // line cannot reach the COPY's own words; sent through the extended
  // protocol, which takes one statement only.
  const QByteArray copy = "COPY (\n" + sql.toUtf8() + "\n) TO STDOUT";
  PGresult* r = PQexecParams(m_conn, copy.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  expectResult(r, PGRES_COPY_OUT, QStringLiteral("La consulta no se pudo ejecutar."));
  m_running = true;
}

bool PgCopyReader::next() {
  freeLine();
  if (!m_running) return false;
  const int size = PQgetCopyData(m_conn, &m_line, 0);
  if (size > 0) {
    split(size);
    return true;
  }
  m_running = false;
  m_line = nullptr;
  expectResult(PQgetResult(m_conn), PGRES_COMMAND_OK, QStringLiteral("La consulta se interrumpió."));
  while (PGresult* rest = PQgetResult(m_conn)) PQclear(rest);
  return false;
}

// One line: the cells apart by tabs, "\N" for null, the line ended by a
// line feed; a tab or line feed inside a value comes escaped.
void PgCopyReader::split(int size) {
  if (size > 0 && m_line[size - 1] == '\n') --size;
  m_decoded.clear();
  int at = 0;
  for (int c = 0; c < m_cells.size(); ++c) {
    const char* tab = static_cast<const char*>(std::memchr(m_line + at, '\t', size_t(size - at)));
    const int end = tab ? int(tab - m_line) : size;
    if (!tab && c + 1 < m_cells.size()) throw RemoteError(QStringLiteral("La base de datos envió una fila incompleta."));
    Cell& cell = m_cells[c];
    cell.offset = at;
    cell.length = end - at;
    cell.decoded = false;
    cell.null = cell.length == 2 && m_line[at] == '\\' && m_line[at + 1] == 'N';
    if (!cell.null && std::memchr(m_line + at, '\\', size_t(cell.length))) decode(cell);
    at = end + 1;
  }
}

// The value of a cell holding escapes, as COPY reads them back.
void PgCopyReader::decode(Cell& cell) {
  const char* p = m_line + cell.offset;
  const char* end = p + cell.length;
  cell.offset = int(m_decoded.size());
  cell.decoded = true;
  while (p < end) {
    if (*p != '\\' || p + 1 == end) {
      m_decoded += *p++;
      continue;
    }
    const char c = p[1];
    p += 2;
    switch (c) {
      case 'b': m_decoded += '\b'; break;
      case 'f': m_decoded += '\f'; break;
      case 'n': m_decoded += '\n'; break;
      case 'r': m_decoded += '\r'; break;
      case 't': m_decoded += '\t'; break;
      case 'v': m_decoded += '\v'; break;
      default:
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int k = 0; k < 2 && p < end && *p >= '0' && *p <= '7'; ++k) v = v * 8 + (*p++ - '0');
          m_decoded += char(v);
        } else {
          m_decoded += c;  // "\\" and any other character stand for themselves
        }
    }
  }
  cell.length = int(m_decoded.size()) - cell.offset;
}

void PgCopyReader::freeLine() {
  if (m_line) PQfreemem(m_line);
  m_line = nullptr;
}

} // namespace appserver
