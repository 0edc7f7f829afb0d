/*
 * Answers the clients' calls on the database: it turns the token into a session, checks the
 * request against that session's rights and only then runs it. Queries go through open, which
 * streams rows into a PacketSink; change logs go through apply, which hands them to a Resolver;
 * single statements go through executeSql, and named methods enter at callFrom. A client's own SQL
 * is parsed, checked by the policy, given its values, adapted by clientSql and run on the
 * session's client connection, in that order. ServerCore only forwards to ServerCorePrivate, which
 * owns the database, catalog, sessions and login shared by the calls.
 */
#include "appserver/ServerCore.h"
#include "appserver/AccessRules.h"
#include "appserver/ClientRole.h"
#include "appserver/Database.h"
#include "appserver/DemoData.h"
#include "appserver/Login.h"
#include "appserver/NoteRules.h"
#include "appserver/Resolver.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SessionStore.h"
#include "appserver/SqliteClient.h"
#include "appserver/SqlStatement.h"
#include "appserver/StatementPolicy.h"
#include "appserver/PgCopyReader.h"
#include "appserver/ValueReader.h"
#include "contract/LoginReply.h"
#include <QFile>
#include <QSqlError>
#include <algorithm>

// Q_INIT_RESOURCE declares a function and so cannot be used inside a namespace, which is why this
// helper stands outside appserver.
static void initAppserverResources() { Q_INIT_RESOURCE(appserver); }

namespace appserver {

using remote::RemoteError;

namespace {

// One provider and what a client may do through it. A table named here must exist in the schema,
// because open uses its catalog entry without testing for null.
struct ProviderDef {
  const char* name;
  const char* table;       // fixed update table; "" = taken from the statement
  const char* defaultSql;  // used when the client sends no statement
  bool anyTable;           // the client's statement may read any table
  bool writable;           // applyUpdates accepted
};

// A default with WHERE 1 = 0 reads no rows, so a client without a statement of its own still gets
// the table's fields; the COUNT of DtsPExiste gives one row holding 0 instead. The default of
// DtsGnEmpre needs the parameter PSM_COD_EMPR, or namedValues refuses the call.
const ProviderDef kProviders[] = {
    {"DtsPNmDalvo", "NM_DALVO", "SELECT * FROM NM_DALVO", false, true},
    {"DtsPTemporal", "", "", true, true},
    {"DtsGnEmpre", "GN_EMPRE",
     "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR",
     false, false},
    {"DtsPExpExcel", "", "", true, false},
    {"DtsPGnNotas", "GN_NOTAS", "SELECT * FROM GN_NOTAS WHERE 1 = 0", false, true},
    {"DtsPExiste", "GN_NOTAS", "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS WHERE 1 = 0", false, false},
    {"DtsPGnUsuar", "GN_USUAR", "SELECT COD_USUA, NOM_USUA FROM GN_USUAR", false, false},
    {"DtsPGnNfile", "GN_NFILE", "SELECT * FROM GN_NFILE WHERE 1 = 0", false, true},
    {"DtsPDRepo", "GN_DREPO", "SELECT * FROM GN_DREPO WHERE 1 = 0", false, true},
    {"DtsPCWord", "GN_CWORD", "SELECT * FROM GN_CWORD WHERE 1 = 0", false, true},
};

const ProviderDef* findProvider(const QString& name) {
  for (const ProviderDef& p : kProviders)
    if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

} // namespace

class ServerCorePrivate {
 public:
  // Members are built in the order of their declaration below, not of this list. The script needs
  // the engine of db, the catalog needs the script, and login needs the sessions, so moving a
  // declaration could hand one of them an object that is not built yet.
  explicit ServerCorePrivate(const QString& url)
      : db(url), script(readSchema(db)), catalog(SchemaCatalog::fromSchema(script)), sessions(db),
        login(db, sessions), policy(db, catalog), clientRole(db, catalog) {
    // The rest of the class tests this pointer to tell the engines apart: null means PostgreSQL,
    // where client statements run through db.
    if (db.engine() == Database::SQLite)
      sqliteClient = std::make_unique<SqliteClient>(db.filePath(), catalog, Database::statementTimeoutSeconds(),
                                                    Database::busyTimeoutMs());
  }

  // The schema script in the form of the database's engine.
  static QString readSchema(const Database& db) {
    // Must come before the file is opened: when the resource is linked from a static library, it
    // is not registered by itself.
    initAppserverResources();
    QFile f(QStringLiteral(":/appserver/schema/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw RemoteError(QStringLiteral("Falta el esquema de la base de datos."));
    return SchemaCatalog::forEngine(QString::fromUtf8(f.readAll()),
                                    db.engine() == Database::SQLite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"));
  }

  Database db;
  QString script;
  SchemaCatalog catalog;
  SessionStore sessions;
  Login login;
  StatementPolicy policy;
  std::unique_ptr<SqliteClient> sqliteClient;   // SQLite only

  // Where a client's statement runs: a connection of its own under the
  // client rules, set for the session's user and companies (on SQLite the
  // authorizer and the company views, on PostgreSQL the client role with
  // the session published for its row-level security).
  QSqlDatabase clientConnection(const Session& s) {
    if (sqliteClient) return sqliteClient->connection(s.user, sessions.companies(s), s.address);
    clientRole.publish(s);
    return db.clientConnection();
  }
  // Runs sql, the client statement st as the server lets it run.
  QSqlQuery execClient(QSqlDatabase& c, const SqlStatement& st, const QString& sql, const QVariantList& values,
                       bool forwardOnly = false) {
    if (!sqliteClient) return db.execClient(c, sql, values, forwardOnly);
    // Both st and sql are needed here: st describes the statement as the client wrote it, while
    // sql may already carry the company condition.
    const QString text = st.isWrite() ? sqliteClient->forWrite(c, sql, st.keyword, st.targetTable) : sql;
    return sqliteClient->exec(db, c, text, values, forwardOnly);
  }
  // A result read to its end, or the error that cut it short (the
  // driver's, or stepError of rows stepped past the driver).
  void checkFinished(QSqlDatabase& c, const QSqlQuery& q, const QString& stepError = QString()) {
    // A read that breaks off looks like the end of the rows to a loop on next(), so callers run
    // this after the last row and before they report success. When both errors are present,
    // stepError is the one reported.
    if (!q.lastError().isValid() && stepError.isEmpty()) return;
    const QString why = stepError.isEmpty() ? db.errorText(q.lastError()) : stepError;
    throw RemoteError(sqliteClient ? sqliteClient->errorText(c, why) : why);
  }

  ClientRole clientRole;  // PostgreSQL only

  // The session's companies as a condition: every company the user is
  // given (none: no row at all).
  static QString companyCondition(const Session& s) {
    // The codes are integers, so they can stand in the text without parameters and the list of
    // values stays as it is. Companies 1 and 4 give "COD_EMPR IN (1, 4)".
    QStringList codes;
    for (int e : s.companies) codes << QString::number(e);
    return codes.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("COD_EMPR IN (%1)").arg(codes.join(QStringLiteral(", ")));
  }

  // The text a client statement runs as: a group update or delete of a
  // company table is kept to the session's companies by the server itself;
  // on PostgreSQL an UPDATE of an audited table writes the session's stamp
  // in its own write (values loses what the client's stamp items held).
  QString clientSql(const Session& s, const SqlStatement& st, QVariantList& values) const {
    // Null when the statement has no target table or one outside the catalog; the text then runs
    // unchanged.
    const CatalogTable* t = catalog.table(st.targetTable);
    QString sql = st.positionalSql;
    // The stamp is written before the condition is added, and values shrinks together with the
    // text, so the placeholders and the values still match when the condition, which has no
    // placeholders, goes in.
    if (!sqliteClient && st.kind == SqlStatement::Update && t && t->column(QStringLiteral("ACT_USUA")) &&
        t->column(QStringLiteral("ACT_HORA")))
      sql = withSessionStamp(s, sql, values);
    if ((st.kind == SqlStatement::Update || st.kind == SqlStatement::Delete) && t &&
        t->column(QStringLiteral("COD_EMPR")))
      return SqlStatement::withCondition(sql, companyCondition(s));
    return sql;
  }
  // The stamp the restamp trigger expects: the published user and the
  // transaction's time. A statement whose SET list cannot be rewritten
  // runs as sent, and the trigger stamps it.
  static QString withSessionStamp(const Session& s, const QString& sql, QVariantList& values) {
    // Cut to 8 characters before the quotes are doubled, so that the cut cannot split a doubled
    // pair: O'BRIEN12 becomes O'BRIEN1 and then O''BRIEN1 in the literal.
    QString user = s.user.left(8);
    // A backslash means something in a literal where the database is set
    // to the old string rules: such a user is stamped by the trigger alone.
    if (user.contains(QLatin1Char('\\'))) return sql;
    user.replace(QLatin1Char('\''), QLatin1String("''"));
    QList<int> dropped;
    const QString stamped = SqlStatement::replacingAssignments(
        sql, {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA")},
        QStringLiteral("ACT_USUA = '%1', ACT_HORA = LOCALTIMESTAMP(3)").arg(user), dropped);
    if (stamped.isEmpty()) return sql;
    // Goes from the back, relying on ascending indexes: with 1 and 3 dropped, removing 3 first
    // leaves 1 in place, while removing 1 first would move the other value to index 2.
    for (int i = dropped.size() - 1; i >= 0; --i)
      if (dropped[i] < values.size()) values.removeAt(dropped[i]);
    return stamped;
  }

  // Rows of other companies never leave through a company table's provider.
  // The packet's company column (-1: none): rows of other companies than
  // the session's are never sent.
  static int companyColumn(const QVector<remote::FieldDef>& fields) {
    int col = -1;
    for (int i = 0; i < fields.size(); ++i)
      if (fields[i].name.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0) col = i;
    return col;
  }

  // Every company a change touches, before and after, must be the session's.
  void checkDeltaCompanies(const Session& s, const CatalogTable& t, const remote::Delta& delta) const {
    // A table without a company column has nothing to compare, so its changes pass here.
    if (!t.column(QStringLiteral("COD_EMPR"))) return;
    int col = -1;
    for (int i = 0; i < delta.fields.size(); ++i)
      if (delta.fields[i].name.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0) col = i;
    const QString refused = QStringLiteral("El cambio toca registros de una empresa a la que el usuario no tiene acceso.");
    // Without the field, modifications and deletions are kept to the
    // session's companies by the resolver; an insert cannot be checked.
    if (col < 0) {
      for (const remote::DeltaRow& r : delta.rows)
        if (r.kind == remote::ChangeKind::Insert)
          throw RemoteError(QStringLiteral("El cambio sobre %1 debe traer la empresa (COD_EMPR).").arg(t.name));
      return;
    }
    // A missing or non-numeric value fails the conversion and counts as another company's, instead
    // of being read as company 0.
    auto mine = [&](const remote::Row& r) {
      const QVariant v = r.value(col);
      bool ok = false;
      const int e = v.toInt(&ok);
      return ok && s.companies.contains(e);
    };
    // With companies 1 and 2, a change that moves a row from 2 to 3 passes the test of the
    // original and fails the last one; a deletion of a row of company 3 fails the first. For a
    // modification the new value is looked at only when the column is marked as changed.
    for (const remote::DeltaRow& r : delta.rows) {
      if (r.kind != remote::ChangeKind::Insert && !mine(r.original)) throw RemoteError(refused);
      if (r.kind == remote::ChangeKind::Insert && !mine(r.current)) throw RemoteError(refused);
      if (r.kind == remote::ChangeKind::Modify && col < r.changed.size() && r.changed[col] && !mine(r.current))
        throw RemoteError(refused);
    }
  }

  // Builds one value for each placeholder of the statement, in its order. Named ones take the
  // first parameter of that name, and nameless ones count only among themselves: for A, ?, A, ?
  // the question marks take params 0 and 1, while A is looked up by name both times. Parameters
  // that no placeholder uses are ignored.
  QVariantList namedValues(const SqlStatement& st, const remote::Params& params) {
    QVariantList out;
    int positional = 0;
    for (const QString& name : st.paramNames) {
      const remote::Param* found = nullptr;
      if (name.isEmpty()) {
        if (positional < params.size()) found = &params[positional];
        ++positional;
      } else {
        for (const remote::Param& p : params)
          if (p.name.compare(name, Qt::CaseInsensitive) == 0) { found = &p; break; }
      }
      if (!found)
        throw RemoteError(QStringLiteral("No se asignó valor al parámetro %1.").arg(name.isEmpty() ? QStringLiteral("?") : name));
      out << db.bindValue(found->value, found->type, true);
    }
    return out;
  }

  QVariantList orderedValues(const SqlStatement& st, const QVariantList& given) {
    // Values follow the parameters in order of appearance; a name used
    // again takes the value of its first appearance.
    QStringList keys, distinct;
    for (int i = 0; i < st.paramNames.size(); ++i) {
      // The position makes each nameless placeholder a key of its own, so two question marks do
      // not share a value.
      const QString k = st.paramNames[i].isEmpty() ? QStringLiteral("?%1").arg(i) : st.paramNames[i];
      keys << k;
      if (!distinct.contains(k)) distinct << k;
    }
    QVariantList out;
    // One value per placeholder is bound straight through. For :A, :B, :A three values go this
    // way, two are spread as first, second, first, and a single one is refused below.
    if (given.size() == keys.size()) {
      for (const QVariant& v : given) out << db.bindValue(v);
      return out;
    }
    if (given.size() < distinct.size())
      throw RemoteError(QStringLiteral("La sentencia tiene %1 parámetros y se recibieron %2 valores.")
                            .arg(distinct.size()).arg(given.size()));
    for (const QString& k : keys) out << db.bindValue(given[distinct.indexOf(k)]);
    return out;
  }

  // Refusals are thrown before out.begin, so a sink sees nothing of them. An error while reading
  // comes after begin and leaves out end, so a sink that got no end holds an incomplete packet.
  void open(const QString& token, const QString& providerName, const QString& commandText,
            const remote::Params& params, PacketSink& out) {
    const Session s = sessions.require(token);
    const ProviderDef* pd = findProvider(providerName);
    if (!pd) throw RemoteError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    const QString text = commandText.trimmed().isEmpty() ? QString::fromLatin1(pd->defaultSql) : commandText;
    if (text.trimmed().isEmpty())
      throw RemoteError(QStringLiteral("El proveedor %1 necesita una sentencia.").arg(pd->name));
    const SqlStatement st = SqlStatement::parse(text);
    // A provider bound to a table takes no writes as statements, even when it is writable; its
    // changes come in through apply.
    if (!pd->anyTable) {
      if (st.kind != SqlStatement::Select || st.targetTable != QLatin1String(pd->table))
        throw RemoteError(QStringLiteral("El proveedor %1 solo atiende consultas SELECT de la tabla %2.")
                              .arg(pd->name, pd->table));
    } else if (st.isWrite() && QLatin1String(pd->name) != QLatin1String("DtsPTemporal")) {
      throw RemoteError(QStringLiteral("El proveedor %1 solo atiende consultas SELECT.").arg(pd->name));
    }
    // The check works on the parsed statement, before any connection is set up. The values come
    // next because clientSql may remove some of them.
    policy.check(s, st);
    QVariantList values = namedValues(st, params);
    QSqlDatabase c = clientConnection(s);
    const QString sql = clientSql(s, st, values);
    if (st.isWrite()) {
      db.transaction(c, [&] {
        execClient(c, st, sql, values);
        return true;
      });
      // The sink gets an empty packet, and only once the transaction call has returned, so a
      // failed write reaches the client as an error.
      out.begin({}, {});
      out.end({});
      return;
    }
    // The table whose rows the client may send back as changes. A read-only provider hands the
    // reader null instead.
    const CatalogTable* upd = catalog.table(*pd->table ? QString::fromLatin1(pd->table) : st.targetTable);
    if (!pd->writable) upd = nullptr;
    // Only providers with a fixed table filter the rows by company here; for the others that is
    // left to the rules of the client connection.
    const bool companyTable = *pd->table && catalog.table(QString::fromLatin1(pd->table))->column(QStringLiteral("COD_EMPR"));
    // Rows go on to out as they are read, none kept here.
    auto stream = [&](ValueReader& reader) {
      const int companyCol = companyTable ? companyColumn(reader.fields()) : -1;
      // Built once from the packet's fields, then applied to each row before it goes out. The same
      // row object is filled again in each round, so a sink that keeps rows has to copy them.
      const SecretGuard secrets = policy.secretGuard(reader.fields(), s, st);
      out.begin(reader.tableName(), reader.fields());
      remote::Row row;
      while (reader.next(row)) {
        if (companyCol >= 0 && !s.companies.contains(row.value(companyCol).toInt())) continue;
        secrets.protect(row);
        out.row(row);
      }
    };
    // PostgreSQL without parameters: as COPY sends the rows, when every
    // column can be read from its text.
    if (values.isEmpty() && !sqliteClient) {
      if (std::unique_ptr<PgCopyReader> copy = db.copyClient(c, sql)) {
        ValueReader reader(*copy, catalog, st, upd, copy->utf8());
        // Nothing has been started or sent at this point, so a reader that cannot use COPY simply
        // falls through to the ordinary query below.
        if (reader.usable()) {
          copy->start(sql);
          stream(reader);
          out.end(reader.fields());
          return;
        }
      }
    }
    // Forward-only: the rows come from the cursor one at a time.
    QSqlQuery q = execClient(c, st, sql, values, true);
    ValueReader reader(q, catalog, st, upd, db.engine());
    stream(reader);
    // Must stay before out.end, which tells the sink that the packet is whole.
    checkFinished(c, q, reader.error());
    out.end(reader.fields());
  }

  remote::DataPacket open(const QString& token, const QString& providerName, const QString& commandText,
                          const remote::Params& params) {
    // Gathers the stream into one packet. The fields are taken from end and not from begin,
    // because only then do they carry the sizes measured while reading.
    struct Collect : PacketSink {
      remote::DataPacket p;
      void begin(const QString& table, const QVector<remote::FieldDef>&) override { p.tableName = table; }
      void row(const remote::Row& r) override { p.rows.push_back(r); }
      void end(const QVector<remote::FieldDef>& fields) override { p.fields = fields; }
    } collect;
    open(token, providerName, commandText, params, collect);
    return std::move(collect.p);
  }

  // Writes a change log to the provider's table. The commandText is not run here: it is only
  // parsed to find the table when the provider has no fixed one.
  remote::ApplyResult apply(const QString& token, const QString& providerName, const QString& commandText,
                            const remote::Delta& delta, int maxErrors) {
    const Session s = sessions.require(token);
    const ProviderDef* pd = findProvider(providerName);
    if (!pd) throw RemoteError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    if (!pd->writable) throw RemoteError(QStringLiteral("El proveedor %1 es de solo lectura.").arg(pd->name));
    QString tableName = QString::fromLatin1(pd->table);
    if (tableName.isEmpty()) {
      if (commandText.trimmed().isEmpty())
        throw RemoteError(QStringLiteral("No se puede actualizar: la consulta no tiene tabla principal."));
      tableName = SqlStatement::parse(commandText).targetTable;
    }
    const CatalogTable* t = catalog.table(tableName);
    if (!t) throw RemoteError(QStringLiteral("La tabla %1 no existe.").arg(tableName));
    // Every change must be within the session's rights before anything is written.
    for (const remote::DeltaRow& r : delta.rows) {
      // One row beyond the session's rights refuses the whole log, including the rows that would
      // have been allowed.
      const Access a = r.kind == remote::ChangeKind::Insert ? Access::RowInsert
                     : r.kind == remote::ChangeKind::Modify ? Access::RowModify : Access::RowDelete;
      checkAccess(s.rights, t->name, a, s.mainTable);
    }
    checkDeltaCompanies(s, *t, delta);
    // The caller's delta is const, so checkNoteChanges gets a copy to work on, and it is this copy
    // that the resolver must apply.
    remote::Delta checked = delta;
    QSqlDatabase own = db.connection();
    checkNoteChanges(db, own, s, *t, checked);
    Resolver resolver(db, *t);
    // The stamp and the companies have to be set before apply; otherwise the resolver's flags for
    // them stay false. The time is the server's clock, not the client's.
    resolver.setStamp({s.user, QDateTime::currentDateTime(), s.address});
    resolver.setCompanies(s.companies);
    return resolver.apply(checked, maxErrors);
  }

  // Takes the statement in request[0] and its values after it. A RemoteError does not leave this
  // method: it becomes status 1 with its text in error, and reply then has no meaning.
  int executeSql(const QString& token, const QVariantList& request, QVariant& reply, QString& error) {
    try {
      const Session s = sessions.require(token);
      if (request.isEmpty()) throw RemoteError(QStringLiteral("La sentencia está vacía."));
      const SqlStatement st = SqlStatement::parse(request[0].toString());
      policy.check(s, st);
      QVariantList values = orderedValues(st, request.mid(1));
      QSqlDatabase c = clientConnection(s);
      const QString sql = clientSql(s, st, values);
      // A SELECT runs in a transaction too; the last argument tells db.transaction whether the
      // statement writes.
      db.transaction(c, [&] {
        QSqlQuery q = execClient(c, st, sql, values);
        if (st.kind == SqlStatement::Select) {
          reply = policy.readRows(q, st);
          checkFinished(c, q);
        } else {
          reply = sqliteClient ? int(sqliteClient->rowsAffected(c)) : q.numRowsAffected();
        }
        // Releases the result before the transaction ends, so that no open cursor outlasts it.
        q.finish();
        return true;
      }, st.isWrite());
      error.clear();
      return 0;
    } catch (const RemoteError& e) {
      error = e.message();
      return 1;
    }
  }

  // The first item of out is the error text, empty on success, and any results follow it. Ping and
  // HostLogin are answered before the session is required; whatever comes after needs a live one.
  int generic(QString& token, const QVariantList& in, QVariantList& out, const QString& peer) {
    const QString fn = in.value(0).toString().trimmed();
    try {
      if (fn.compare(QLatin1String("Ping"), Qt::CaseInsensitive) == 0) {
        out = {QString(), QStringLiteral("OK")};
        return 0;
      }
      if (fn.compare(QLatin1String("HostLogin"), Qt::CaseInsensitive) == 0) {
        Login::Result r = login.run(token, in.value(1).toString(), in.value(2).toString(), 0, in.value(3).toString(), QString(), peer);
        // A login can fail in two ways: with status 1 and a text in error, or without a token and
        // with the message in item 3 of the reply. Both leave here as status 1, and the caller's
        // token is not touched.
        if (r.status == 1) { out = {r.error}; return 1; }
        if (r.token.isEmpty()) { out = {r.reply.value(3).toString()}; return 1; }
        token = r.token;
        out = {QString(), r.rightsText, QString::number(r.company)};
        return 0;
      }
      const Session s = sessions.require(token);
      if (fn.compare(QLatin1String("ServerInfo"), Qt::CaseInsensitive) == 0) {
        out = {QString(), db.engineCode(), db.databaseName(), serverVersion()};
        return 0;
      }
      if (fn.compare(QLatin1String("CerrarSesion"), Qt::CaseInsensitive) == 0) {
        sessions.end(s);
        // The token is passed by reference, so the caller loses it together with the session.
        token.clear();
        out = {QString()};
        return 0;
      }
      out = {QStringLiteral("Función remota desconocida: %1").arg(fn)};
      return 1;
    } catch (const RemoteError& e) {
      out = {e.message()};
      return 1;
    }
  }
};

ServerCore::ServerCore(const QString& dbUrl) : d(std::make_unique<ServerCorePrivate>(dbUrl)) {}
ServerCore::~ServerCore() = default;

// Runs the script one statement at a time in its own order. The client role is installed last,
// when the tables already exist.
void ServerCore::initSchema() {
  QSqlDatabase c = d->db.connection();
  for (const QString& st : SchemaCatalog::statements(d->script)) d->db.exec(c, st);
  d->clientRole.install();
}

// Probes one table of the schema. Any failure of the query gives false, so a database that cannot
// be reached looks the same as one without tables.
bool ServerCore::hasSchema() {
  QSqlDatabase c = d->db.connection();
  QSqlQuery q(c);
  return q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_SESIO"));
}

// True once there is at least one company; a missing table fails the query and gives false as
// well.
bool ServerCore::isSeeded() {
  QSqlDatabase c = d->db.connection();
  QSqlQuery q(c);
  return q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")) && q.next() && q.value(0).toInt() > 0;
}

void ServerCore::seedDemo(int rows) { DemoData(d->db).seed(rows); }

void ServerCore::setSessionTtlSeconds(int s) { d->sessions.setTtlSeconds(s); }
int ServerCore::sessionTtlSeconds() const { return d->sessions.ttlSeconds(); }
QString ServerCore::engineCode() const { return d->db.engineCode(); }
QString ServerCore::databaseName() const { return d->db.databaseName(); }

remote::DataPacket ServerCore::open(const QString& token, const QString& provider,
                                    const QString& commandText, const remote::Params& params) {
  return d->open(token, provider, commandText, params);
}

void ServerCore::openTo(const QString& token, const QString& provider, const QString& commandText,
                        const remote::Params& params, PacketSink& out) {
  d->open(token, provider, commandText, params, out);
}

remote::ApplyResult ServerCore::applyUpdates(const QString& token, const QString& provider,
                                             const QString& commandText, const remote::Delta& delta,
                                             int maxErrors) {
  return d->apply(token, provider, commandText, delta, maxErrors);
}

QVariant ServerCore::call(QString& token, const QString& method, QVariantList& args) {
  return callFrom(QString(), token, method, args);
}

bool ServerCore::hasSession(const QString& token) {
  // Uses find, which allows for no result, so a dead token gives false where require would throw.
  return !token.isEmpty() && d->sessions.find(token).has_value();
}

std::function<void()> ServerCore::statementCanceller() {
  // Has to be asked for on the thread that will run the statements, because the connections are
  // taken from the calling thread; the function returned may then be called from another one. On
  // SQLite it stops both connections, since either could be the busy one.
  auto server = d->db.statementCanceller();
  if (!d->sqliteClient) return server;
  // On SQLite client statements run on the client connection of this thread.
  auto client = Database::cancellerFor(d->sqliteClient->threadConnection(), Database::SQLite);
  return [server, client] {
    server();
    client();
  };
}

// Items 1 and 2 of args carry results back, so args is padded to three before use. ProgramLogin,
// Generic and EjecutarSQL deal with the token themselves and report failures by status, while the
// methods after them throw.
QVariant ServerCore::callFrom(const QString& peer, QString& token, const QString& method, QVariantList& args) {
  const QString m = method.trimmed();
  auto is = [&](const char* name) { return m.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  while (args.size() < 3) args << QVariant();

  if (is("Set_Appserver")) return QVariant();  // the server is reached directly; nothing to forward
  if (is("ProgramLogin")) {
    const login::Request req = login::readRequest(args[0].toList());
    auto r = d->login.run(token, req.codUsua, req.passWord, req.codEmpr.toInt(), req.nomProg, req.ipLocal, peer);
    args[1] = r.reply;
    args[2] = r.error;
    // A failed login creates no token, and the one the caller already had stays.
    if (!r.token.isEmpty()) token = r.token;
    return r.status;
  }
  if (is("Generic")) {
    QVariantList out;
    const int status = d->generic(token, args[0].toList(), out, peer);
    args[1] = out;
    return status;
  }
  if (is("EjecutarSQL")) {
    QString error;
    QVariant reply;
    const int status = d->executeSql(token, args[0].toList(), reply, error);
    args[1] = reply;
    args[2] = error;
    return status;
  }

  // From here on a live session is needed, so an unknown method name without one gets the session
  // error first.
  const Session s = d->sessions.require(token);
  if (is("BuscarFechaServidor")) return QDateTime::currentDateTime();
  if (is("AsignaEmpresa")) {
    // The company may come bare or as the first item of a list; an empty list reads as 0.
    const QVariant v = args[0].typeId() == QMetaType::QVariantList ? args[0].toList().value(0) : args[0];
    d->sessions.setCompany(s, v.toInt());
    return QVariant();
  }
  if (is("ActualizarSalidas")) {
    d->sessions.markExit(s);
    return QVariant();
  }
  throw RemoteError(QStringLiteral("Método desconocido del servidor: %1").arg(method));
}

std::shared_ptr<ServerCore> makeServerCore(const QString& dbUrl) {
  return std::make_shared<ServerCore>(dbUrl);
}

QString demoPassword() {
  // A variable that is set but empty counts as not set.
  const QString v = qEnvironmentVariable("VELMOR_DEMO_PASSWORD");
  return v.isEmpty() ? QStringLiteral("velmor") : v;
}

} // namespace appserver
