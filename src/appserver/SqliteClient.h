#pragma once
// The connection client statements run on over SQLite, apart from the
// server's own: the database file is attached under a name only the server
// knows, the client sees it through temporary views (company tables limited
// to the session's companies, GN_USUAR without its secrets), and the
// engine's authorizer allows only those views, the target of a write and a
// list of plain functions. A progress handler stops a statement at its time
// limit; temporary triggers keep writes inside the session's companies and
// stamp who wrote a row and when.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace appserver {

class SqliteClient {
 public:
  // path: the database file; timeoutSeconds: the longest a client
  // statement may run (0 = no limit).
  SqliteClient(const QString& path, const SchemaCatalog& catalog, int timeoutSeconds, int busyMs);
  ~SqliteClient();
  SqliteClient(const SqliteClient&) = delete;
  SqliteClient& operator=(const SqliteClient&) = delete;

  // This thread's client connection, set for one request of user, who may
  // see the rows of companies, from the workstation station ("" when not
  // known); its statement clock starts now. Rows its statements write to an
  // audited table or the audit trail are stamped with user, station and
  // the server's time. Throws RemoteError when it cannot be opened.
  QSqlDatabase connection(const QString& user, const QList<int>& companies, const QString& station = QString());
  // This thread's client connection, opened if need be (without a session:
  // for the statement canceller, before a call runs).
  QSqlDatabase threadConnection();

  // The text of a client's INSERT, UPDATE or DELETE (keyword) on table with
  // its target pointed at the attached file: the one place a client reaches
  // a table itself. Only that table may then be written, on that connection.
  // Throws RemoteError when the target is not written plainly after the
  // keyword (quoted names are fine, a schema prefix is not).
  QString forWrite(QSqlDatabase& c, const QString& sql, const QString& keyword, const QString& table);

  // Runs a client statement on c (from connection()) under the rules. The
  // rows a write changed in an audited table or the audit trail are then
  // stamped; a write runs in the caller's transaction, so the two stand or
  // fall together.
  QSqlQuery exec(Database& db, QSqlDatabase& c, const QString& sql, const QVariantList& values = {},
                 bool forwardOnly = true);

  // Rows the last client statement on c changed itself (the stamps' own
  // update is not counted).
  qint64 rowsAffected(QSqlDatabase& c) const;

  // The refusal for an error of a client statement: the engine's own text,
  // or the time limit's when the statement was stopped for it.
  QString errorText(QSqlDatabase& c, const QString& engineText) const;

  // Names of the functions a client statement may call (lower case).
  static const QStringList& allowedFunctions();

  struct Handle;   // one thread's client connection and its rules

 private:
  Handle& open(const QString& name);
  Handle& threadHandle();
  QString setUpScript() const;

  QString m_path, m_schema;
  const SchemaCatalog& m_catalog;
  int m_timeoutMs, m_busyMs, m_id;
};

} // namespace appserver
