#pragma once
// What client-supplied statements may do on PostgreSQL, held by the database
// itself: the client role's grants (no session or rights table, the user
// table through a view without password hashes and with only the caller's
// own mailbox password), row-level security by the request's companies, and
// triggers that stamp who and when on its writes. Before each client
// statement the server publishes the session for the client connection's
// backend in a table the client role cannot reach.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SessionStore.h"
#include <functional>

namespace appserver {

class ClientRole {
 public:
  ClientRole(Database& db, const SchemaCatalog& catalog) : m_db(db), m_catalog(catalog) {}

  // Creates the request table, the functions, view, grants, policies and
  // triggers; idempotent. PostgreSQL only (nothing on SQLite).
  void install();
  // Publishes s as the session of this thread's client connection.
  void publish(const Session& s);

 private:
  void installNoteViews(const std::function<void(const QString&)>& run, const QString& schema, const QString& own,
                        const QString& role);
  static void installRestamp(const std::function<void(const QString&)>& run, const QString& schema,
                             const CatalogTable& t, const QString& role);
  Database& m_db;
  const SchemaCatalog& m_catalog;
};

} // namespace appserver
