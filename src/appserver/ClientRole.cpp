#include "appserver/ClientRole.h"
#include "appserver/AccessRules.h"
#include "appserver/NoteRules.h"
#include <QStringList>

namespace appserver {

using remote::RemoteError;

namespace {

bool isSecretColumn(const QString& c) { return c == QLatin1String("PAS_USUA") || c == QLatin1String("PAS_MBOX"); }

QString companyArray(const QList<int>& companies) {
  QStringList parts;
  for (int e : companies) parts << QString::number(e);
  return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

// The notes as the client reads them (NoteRules): other users' own notes by
// their key only, and the files of the notes the user may read. Writes go
// through the notes providers on the server's connection.
void ClientRole::installNoteViews(const std::function<void(const QString&)>& run, const QString& schema,
                                  const QString& own, const QString& role) {
  const QString user = QStringLiteral("UPPER(RTRIM(%1.velmor_request_user()))").arg(schema);
  run(QStringLiteral("CREATE OR REPLACE VIEW %1.GN_NOTAS WITH (security_barrier) AS SELECT %2 FROM %3.GN_NOTAS")
          .arg(own, noteViewColumns(*m_catalog.table(QStringLiteral("GN_NOTAS")), user).join(QStringLiteral(", ")), schema));
  run(QStringLiteral("CREATE OR REPLACE VIEW %1.GN_NFILE WITH (security_barrier) AS SELECT F.* FROM %2.GN_NFILE F "
                     "WHERE EXISTS (SELECT 1 FROM %2.GN_NOTAS N WHERE N.FOR_NOTA = F.FOR_NOTA AND N.RMT_NOTA = F.RMT_NOTA AND %3)")
          .arg(own, schema, noteVisible(QStringLiteral("N."), user)));
  for (const char* v : {"GN_NOTAS", "GN_NFILE"}) {
    run(QStringLiteral("REVOKE ALL ON %1.%2 FROM %3").arg(own, QLatin1String(v), role));
    run(QStringLiteral("GRANT SELECT ON %1.%2 TO %3").arg(own, QLatin1String(v), role));
  }
}

// After a client UPDATE of an audited table, the rows it wrote whose stamp
// is not the session's user and this transaction's time get it. The server
// puts that stamp in the statement itself (ServerCore), so a statement as
// the server sends it only reads its changed rows once here; a stamp that
// escaped the rewrite is still written.
void ClientRole::installRestamp(const std::function<void(const QString&)>& run, const QString& schema,
                                const CatalogTable& t, const QString& role) {
  QStringList join;
  for (const QString& k : t.key) join << QStringLiteral("T.%1 = N.%1").arg(k);
  const QString stale = QStringLiteral("(N.ACT_USUA IS DISTINCT FROM U OR N.ACT_HORA IS DISTINCT FROM LOCALTIMESTAMP(3))");
  const QString fn = QStringLiteral("%1.velmor_restamp_%2").arg(schema, t.name.toLower());
  run(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                     "SET search_path = %2, pg_temp AS $f$ DECLARE U VARCHAR; BEGIN "
                     "SELECT user_code INTO U FROM %2.velmor_request WHERE pid = pg_backend_pid(); "
                     "IF EXISTS (SELECT 1 FROM velmor_changed N WHERE %3) THEN "
                     "UPDATE %2.%4 T SET ACT_USUA = U, ACT_HORA = LOCALTIMESTAMP(3) FROM velmor_changed N "
                     "WHERE %5 AND %3; END IF; RETURN NULL; END $f$")
          .arg(fn, schema, stale, t.name, join.join(QStringLiteral(" AND "))));
  run(QStringLiteral("CREATE TRIGGER velmor_restamp AFTER UPDATE ON %1.%2 REFERENCING NEW TABLE AS velmor_changed "
                     "FOR EACH STATEMENT WHEN (current_user = '%3') EXECUTE FUNCTION %4()")
          .arg(schema, t.name, role, fn));
}

void ClientRole::install() {
  if (m_db.engine() != Database::PostgreSQL) return;
  QSqlDatabase c = m_db.connection();
  QSqlQuery cur = m_db.exec(c, QStringLiteral("SELECT current_schema()"));
  const QString schema = cur.next() ? cur.value(0).toString() : QStringLiteral("public");
  const QString own = schema + QStringLiteral("_client");
  const QString role = m_db.clientRole();
  auto run = [&](const QString& sql) { m_db.exec(c, sql); };

  m_db.transaction(c, [&] {
    // The session of each client backend, written by the server only.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.velmor_request (pid INTEGER PRIMARY KEY, "
                       "companies SMALLINT[] NOT NULL, user_code VARCHAR(8) NOT NULL, station VARCHAR(64))").arg(schema));
    run(QStringLiteral("REVOKE ALL ON %1.velmor_request FROM PUBLIC").arg(schema));
    run(QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1.velmor_request_companies() RETURNS SMALLINT[] LANGUAGE sql STABLE "
        "SECURITY DEFINER SET search_path = %1, pg_temp AS $f$ SELECT COALESCE((SELECT companies FROM "
        "%1.velmor_request WHERE pid = pg_backend_pid()), '{}'::SMALLINT[]) $f$").arg(schema));
    run(QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1.velmor_request_user() RETURNS VARCHAR LANGUAGE sql STABLE "
        "SECURITY DEFINER SET search_path = %1, pg_temp AS $f$ SELECT user_code FROM %1.velmor_request "
        "WHERE pid = pg_backend_pid() $f$").arg(schema));
    run(QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1.velmor_stamp_row() RETURNS trigger LANGUAGE plpgsql "
        "SECURITY DEFINER SET search_path = %1, pg_temp AS $f$ "
        "DECLARE r %1.velmor_request%%ROWTYPE; BEGIN "
        "SELECT * INTO r FROM %1.velmor_request WHERE pid = pg_backend_pid(); "
        "IF TG_TABLE_NAME = 'gn_logbo' THEN NEW.log_usua := r.user_code; NEW.log_fech := LOCALTIMESTAMP(3); "
        "IF r.station IS NOT NULL THEN NEW.log_dipm := r.station; END IF; "
        "ELSE NEW.act_usua := r.user_code; NEW.act_hora := LOCALTIMESTAMP(3); END IF; "
        "RETURN NEW; END $f$").arg(schema).replace(QLatin1String("%%"), QLatin1String("%")));
    run(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role));
    run(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));

    for (const QString& name : m_catalog.tableNames()) {
      const CatalogTable* t = m_catalog.table(name);
      if (isHiddenTable(name)) continue;
      if (name != QLatin1String("GN_USUAR") && !isNotesTable(name))
        run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.%2 TO %3").arg(schema, name, role));
      if (t->column(QStringLiteral("COD_EMPR"))) {
        // Rows of the session's companies only, for reading and writing alike.
        run(QStringLiteral("ALTER TABLE %1.%2 ENABLE ROW LEVEL SECURITY").arg(schema, name));
        run(QStringLiteral("DROP POLICY IF EXISTS velmor_company ON %1.%2").arg(schema, name));
        run(QStringLiteral("CREATE POLICY velmor_company ON %1.%2 TO %3 "
                           "USING (COD_EMPR = ANY (CAST((SELECT %1.velmor_request_companies()) AS SMALLINT[]))) "
                           "WITH CHECK (COD_EMPR = ANY (CAST((SELECT %1.velmor_request_companies()) AS SMALLINT[])))")
                .arg(schema, name, role));
      }
      const bool audited = t->column(QStringLiteral("ACT_USUA")) && t->column(QStringLiteral("ACT_HORA"));
      if (audited || name == QLatin1String("GN_LOGBO")) {
        // An audited table's updates are stamped per statement (restamp);
        // the audit trail and a table without a key, row by row.
        const bool perStatement = audited && !t->key.isEmpty();
        run(QStringLiteral("DROP TRIGGER IF EXISTS velmor_stamp ON %1.%2").arg(schema, name));
        run(QStringLiteral("DROP TRIGGER IF EXISTS velmor_restamp ON %1.%2").arg(schema, name));
        run(QStringLiteral("CREATE TRIGGER velmor_stamp BEFORE %4 ON %1.%2 FOR EACH ROW "
                           "WHEN (current_user = '%3') EXECUTE FUNCTION %1.velmor_stamp_row()")
                .arg(schema, name, role, perStatement ? QStringLiteral("INSERT") : QStringLiteral("INSERT OR UPDATE")));
        if (perStatement) installRestamp(run, schema, *t, role);
      }
    }

    // The user table as the client sees it: the same columns in the same
    // order, no password hash, and the mailbox password of the caller's own
    // row only. The table itself stays out of the client role's reach.
    QStringList cols;
    for (const CatalogColumn& col : m_catalog.table(QStringLiteral("GN_USUAR"))->columns) {
      if (col.name == QLatin1String("PAS_USUA"))
        cols << QStringLiteral("NULL::VARCHAR(200) AS PAS_USUA");
      else if (col.name == QLatin1String("PAS_MBOX"))
        cols << QStringLiteral("CASE WHEN UPPER(RTRIM(U.COD_USUA)) = UPPER(RTRIM(%1.velmor_request_user())) "
                               "THEN U.PAS_MBOX END AS PAS_MBOX").arg(schema);
      else
        cols << QStringLiteral("U.") + col.name;
    }
    run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(own));
    run(QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM PUBLIC").arg(own));
    run(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(own, role));
    run(QStringLiteral("CREATE OR REPLACE VIEW %1.GN_USUAR WITH (security_barrier) AS SELECT %2 FROM %3.GN_USUAR U")
            .arg(own, cols.join(QStringLiteral(", ")), schema));
    run(QStringLiteral("REVOKE ALL ON %1.GN_USUAR FROM %2").arg(own, role));
    installNoteViews(run, schema, own, role);
    QStringList writable;
    for (const CatalogColumn& col : m_catalog.table(QStringLiteral("GN_USUAR"))->columns)
      if (!isSecretColumn(col.name)) writable << col.name;
    run(QStringLiteral("GRANT SELECT, DELETE, INSERT (%1), UPDATE (%1) ON %2.GN_USUAR TO %3")
            .arg(writable.join(QStringLiteral(", ")), own, role));
    return true;
  });
}

void ClientRole::publish(const Session& s) {
  if (m_db.engine() != Database::PostgreSQL) return;
  m_db.clientConnection();  // opened first, so its backend is known
  const int pid = m_db.clientBackendPid();
  if (pid == 0) throw RemoteError(QStringLiteral("No fue posible preparar la conexión del cliente."));
  QSqlDatabase c = m_db.connection();
  m_db.exec(c, QStringLiteral("INSERT INTO velmor_request (pid, companies, user_code, station) "
                              "VALUES (?, CAST(? AS SMALLINT[]), ?, ?) ON CONFLICT (pid) DO UPDATE SET "
                              "companies = EXCLUDED.companies, user_code = EXCLUDED.user_code, "
                              "station = EXCLUDED.station"),
            {pid, companyArray(s.companies), s.user.left(8),
             s.address.isEmpty() ? QVariant() : QVariant(s.address.left(64))});
}

} // namespace appserver
