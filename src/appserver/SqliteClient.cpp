#include "appserver/SqliteClient.h"
#include "appserver/AccessRules.h"
#include "appserver/NoteRules.h"
#include "appserver/SqlStatement.h"
#include "platform/db/RemoteTypes.h"
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>
#include <cstring>

namespace appserver {

using remote::RemoteError;

namespace {

QAtomicInt g_nextClient{1};

const QString kCompanies = QStringLiteral("VM_EMPRS");
const QString kUser = QStringLiteral("VM_USUAR");
const char* const kStampFunction = "vm_stamp";

// Tables whose rows carry who changed them and when: the audited tables
// (ACT_USUA, ACT_HORA) and the audit trail itself (GN_LOGBO).
bool isStampedTable(const CatalogTable& t) {
  return t.name == QLatin1String("GN_LOGBO") ||
         (t.column(QStringLiteral("ACT_USUA")) && t.column(QStringLiteral("ACT_HORA")));
}

// The audited tables: their stamp can go in the statement's own write.
bool isAuditedTable(const CatalogTable& t) {
  return t.column(QStringLiteral("ACT_USUA")) && t.column(QStringLiteral("ACT_HORA"));
}

bool isSecretColumn(const QString& table, const QString& column) {
  return table == QLatin1String("GN_USUAR") &&
         (column == QLatin1String("PAS_USUA") || column == QLatin1String("PAS_MBOX"));
}

// What a client statement may name, and the state of the request it runs
// for. The authorizer is consulted while a statement is compiled; the
// progress handler while it runs.
struct Rules {
  bool clientMode = false;      // off while the server runs its own set-up
  QString schema;               // the attached file's name (lower case)
  QSet<QString> views;          // client views, upper case (temp schema)
  QSet<QString> triggers;       // company triggers, upper case
  QString writeTarget;          // the table a client write may change
  QSet<QString> stampTriggers;  // stamp triggers, upper case
  QString stampUser, stampStation, stampTime;  // written into stamped rows
  QByteArray stampUserUtf8, stampTimeUtf8;     // the same, as the engine holds them
  bool stamping = false;        // the stamps' own update is running
  QHash<QString, QList<qint64>> written;  // rows to stamp, by table
  qint64 clientChanges = 0;     // rows the client statement itself changed
  QElapsedTimer clock;
  qint64 limitMs = 0;           // 0 = no limit
  bool timedOut = false;
};

QString up(const char* s) { return s ? QString::fromUtf8(s).toUpper() : QString(); }

int authorize(void* arg, int action, const char* a1, const char* a2, const char* dbName, const char* inner) {
  Rules& r = *static_cast<Rules*>(arg);
  if (!r.clientMode) return SQLITE_OK;
  const QString table = up(a1), column = up(a2), db = QString::fromUtf8(dbName ? dbName : "").toLower();
  const QString within = up(inner);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (r.stampTriggers.contains(within) && QString::fromUtf8(a2) == QLatin1String(kStampFunction)) return SQLITE_OK;
      return SqliteClient::allowedFunctions().contains(QString::fromUtf8(a2).toLower()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
      // Without a database: a WITH table, or a table counted without a
      // column. What a WITH table reads is checked itself; a count of a
      // hidden or internal table is refused.
      if (!dbName)
        return isHiddenTable(table) || table.startsWith(QLatin1String("SQLITE_")) || table == kCompanies ||
                       table == kUser
                   ? SQLITE_DENY
                   : SQLITE_OK;
      if (db == QLatin1String("temp")) {
        if (r.views.contains(table)) return SQLITE_OK;
        // The session's companies and user, read by the views and triggers.
        if ((table == kCompanies || table == kUser) && (r.views.contains(within) || r.triggers.contains(within)))
          return SQLITE_OK;
        return SQLITE_DENY;
      }
      if (db == r.schema) {
        if (isSecretColumn(table, column) && !(table == within && column == QLatin1String("PAS_MBOX")))
          return SQLITE_IGNORE;  // reads as NULL
        if ((within == table && r.views.contains(within)) || r.triggers.contains(within)) return SQLITE_OK;
        // COUNT(*) over a view that keeps every row (a table without
        // companies) is answered from the table itself, with no column and
        // no view named; the view would give the same number.
        if (column.isEmpty() && within.isEmpty() && r.views.contains(table) &&
            !r.triggers.contains(QStringLiteral("VM_%1_I").arg(table)))
          return SQLITE_OK;
        // The files' view reads the notes it belongs to.
        if (within == QLatin1String("GN_NFILE") && table == QLatin1String("GN_NOTAS")) return SQLITE_OK;
        if (!r.writeTarget.isEmpty() && table == r.writeTarget) return SQLITE_OK;
      }
      return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
      return db == r.schema && !r.writeTarget.isEmpty() && table == r.writeTarget ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:
      if (isSecretColumn(table, column)) return SQLITE_DENY;
      return db == r.schema && !r.writeTarget.isEmpty() && table == r.writeTarget ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;  // pragmas, attach, schema changes, transactions
  }
}

int progress(void* arg) {
  Rules& r = *static_cast<Rules*>(arg);
  if (r.limitMs <= 0 || !r.clock.isValid() || r.clock.elapsed() < r.limitMs) return 0;
  r.timedOut = true;
  return 1;  // the statement ends with SQLITE_INTERRUPT
}

// True when the engine value v holds exactly the text want.
bool holds(sqlite3_value* v, const QByteArray& want) {
  if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
  const int n = sqlite3_value_bytes(v);
  return n == want.size() && std::memcmp(sqlite3_value_text(v), want.constData(), size_t(n)) == 0;
}

// vm_stamp(table, rowid[, ACT_USUA, ACT_HORA]), called by the stamp
// triggers after a client statement wrote a row, notes the row; once the
// statement is done, its rows get the session's user and station and the
// server's time in one update, whatever the statement put there. A
// temporary trigger cannot do it itself: in its UPDATE the table's name
// finds the client view. Each row costs a note here, not a statement of its
// own; a row of an audited table that already holds the session's stamp
// (an UPDATE the server gave the stamp's assignments) needs none.
void noteRow(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Rules& r = *static_cast<Rules*>(sqlite3_user_data(ctx));
  if (r.stamping) return;  // the stamps' own update fires the trigger again
  if (argc == 4 && holds(argv[2], r.stampUserUtf8) && holds(argv[3], r.stampTimeUtf8)) return;
  const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  r.written[table].append(sqlite3_value_int64(argv[1]));
}

struct StampContext {
  Rules* rules = nullptr;
  sqlite3* db = nullptr;
  QHash<QString, sqlite3_stmt*> updates;  // by table, prepared once
  void finalize() {
    for (sqlite3_stmt* st : std::as_const(updates)) sqlite3_finalize(st);
    updates.clear();
  }
};

sqlite3_stmt* stampUpdate(StampContext& sc, const QString& table) {
  if (sqlite3_stmt* st = sc.updates.value(table)) return st;
  const QString set = table == QLatin1String("GN_LOGBO")
                          ? QStringLiteral("LOG_USUA = ?1, LOG_FECH = ?2, LOG_DIPM = COALESCE(?3, LOG_DIPM)")
                          : QStringLiteral("ACT_USUA = ?1, ACT_HORA = ?2");
  const QByteArray sql = QStringLiteral("UPDATE %1.%2 SET %3 WHERE rowid IN (SELECT value FROM json_each(?4))")
                             .arg(sc.rules->schema, table, set).toUtf8();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(sc.db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  sc.updates.insert(table, st);
  return st;
}

void bindText(sqlite3_stmt* st, int i, const QByteArray& v) {
  if (v.isEmpty()) sqlite3_bind_null(st, i);
  else sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Stamps the rows the last client statement wrote; the engine's error text
// when it cannot.
QString stampWritten(StampContext& sc) {
  Rules& r = *sc.rules;
  r.clientChanges = sqlite3_changes64(sc.db);
  if (r.written.isEmpty()) return QString();
  const bool wasClient = r.clientMode;
  r.clientMode = false;
  r.stamping = true;
  QString error;
  for (auto it = r.written.cbegin(); it != r.written.cend() && error.isEmpty(); ++it) {
    QByteArray ids = "[";
    for (qint64 id : it.value()) ids += QByteArray::number(id) + ',';
    ids.back() = ']';
    sqlite3_stmt* st = stampUpdate(sc, it.key());
    int rc = SQLITE_ERROR;
    if (st) {
      bindText(st, 1, r.stampUser.toUtf8());
      bindText(st, 2, r.stampTime.toUtf8());
      bindText(st, 3, r.stampStation.toUtf8());
      bindText(st, 4, ids);
      rc = sqlite3_step(st);
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
    if (rc != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(sc.db));
  }
  r.written.clear();
  r.stamping = false;
  r.clientMode = wasClient;
  return error;
}

sqlite3* nativeHandle(const QSqlDatabase& db) {
  const QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

// A client statement's SQL: spaces and comments as the engine reads them.
int skipSpace(const QString& s, int i) {
  while (i < s.size()) {
    const QChar c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') { ++i; continue; }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const int end = s.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? s.size() : end + 2;
      continue;
    }
    break;
  }
  return i;
}

bool isWordChar(QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == '_' || c == '$'); }

// A bare word at i (ASCII letters, digits, '_', '$'); empty when none.
QString wordAt(const QString& s, int i, int& end) {
  end = i;
  if (i >= s.size() || !isWordChar(s[i]) || s[i].isDigit()) return QString();
  while (end < s.size() && isWordChar(s[end])) ++end;
  // A character the engine also takes for a name: not a plain word.
  if (end < s.size() && s[end].unicode() >= 128) return QString();
  return s.mid(i, end - i);
}

// A table name at i, bare or quoted ("", [], ``); empty when none.
QString nameAt(const QString& s, int i, int& end) {
  if (i >= s.size()) return QString();
  const QChar open = s[i];
  const QChar close = open == '"' ? QChar('"') : open == '[' ? QChar(']') : open == '`' ? QChar('`') : QChar();
  if (close.isNull()) return wordAt(s, i, end);
  QString name;
  int j = i + 1;
  while (j < s.size()) {
    if (s[j] == close) {
      if (close != ']' && j + 1 < s.size() && s[j + 1] == close) { name += close; j += 2; continue; }
      end = j + 1;
      return name;
    }
    name += s[j++];
  }
  return QString();
}

// value as an SQL string literal (NULL when empty, as the stamps bind it).
QString sqlLiteral(const QString& value) {
  if (value.isEmpty()) return QStringLiteral("NULL");
  return u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool expectWord(const QString& s, int& i, const char* word) {
  int end = 0;
  i = skipSpace(s, i);
  if (wordAt(s, i, end).compare(QLatin1String(word), Qt::CaseInsensitive) != 0) return false;
  i = end;
  return true;
}

} // namespace

struct SqliteClient::Handle {
  QString name;
  Rules rules;
  StampContext stamp{};
  QString user;
  QList<int> companies;
  bool fresh = true;
};

namespace {
// Client connections opened by this thread, removed when it ends.
struct ThreadHandles {
  QHash<int, SqliteClient::Handle*>* byClient = new QHash<int, SqliteClient::Handle*>;
  ~ThreadHandles();
};
}

struct HandleAccess {
  static void release(SqliteClient::Handle* h);
};

namespace {
thread_local bool t_handlesGone = false;
ThreadHandles::~ThreadHandles() {
  t_handlesGone = true;
  for (SqliteClient::Handle* h : std::as_const(*byClient)) HandleAccess::release(h);
  delete byClient;
}
thread_local ThreadHandles t_handles;
}

void HandleAccess::release(SqliteClient::Handle* h) {
  h->stamp.finalize();  // before the connection closes
  // At process exit (after the application object) the drivers may be gone.
  if (QCoreApplication::instance()) QSqlDatabase::removeDatabase(h->name);
  delete h;
}

SqliteClient::SqliteClient(const QString& path, const SchemaCatalog& catalog, int timeoutSeconds, int busyMs)
    : m_path(path), m_catalog(catalog), m_timeoutMs(timeoutSeconds * 1000), m_busyMs(busyMs),
      m_id(g_nextClient.fetchAndAddRelaxed(1)) {
  // Unguessable, so a statement cannot name the file's tables past the views.
  m_schema = QStringLiteral("vm%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QChar('0'));
}

SqliteClient::~SqliteClient() {
  if (t_handlesGone) return;
  if (Handle* h = t_handles.byClient->take(m_id)) HandleAccess::release(h);
}

const QStringList& SqliteClient::allowedFunctions() {
  // Plain value, text, date and aggregate functions: nothing that reads the
  // schema, loads code, returns a pointer or builds a huge value.
  static const QStringList names = {
      "abs", "avg", "coalesce", "count", "current_date", "current_time", "current_timestamp", "date",
      "datetime", "glob", "group_concat", "ifnull", "iif", "instr", "julianday", "length", "like",
      "likely", "lower", "ltrim", "max", "min", "nullif", "replace", "round", "rtrim", "strftime",
      "substr", "substring", "sum", "time", "total", "trim", "typeof", "unlikely", "upper"};
  return names;
}

QString SqliteClient::setUpScript() const {
  // One statement per line.
  QStringList out;
  out << QStringLiteral("CREATE TEMP TABLE %1 (COD_EMPR INTEGER PRIMARY KEY)").arg(kCompanies)
      << QStringLiteral("CREATE TEMP TABLE %1 (COD_USUA TEXT)").arg(kUser);
  const QString inCompanies = QStringLiteral("(SELECT COD_EMPR FROM %1)").arg(kCompanies);
  for (const QString& t : m_catalog.tableNames()) {
    // A hidden table's name finds an empty view the rules never let be read.
    if (isHiddenTable(t)) {
      out << QStringLiteral("CREATE TEMP VIEW %1 AS SELECT NULL AS COD_USUA WHERE 0").arg(t);
      continue;
    }
    const CatalogTable* table = m_catalog.table(t);
    QStringList cols;
    for (const CatalogColumn& c : table->columns) {
      if (t == QLatin1String("GN_USUAR") && c.name == QLatin1String("PAS_USUA"))
        cols << QStringLiteral("NULL AS PAS_USUA");
      else if (t == QLatin1String("GN_USUAR") && c.name == QLatin1String("PAS_MBOX"))
        cols << QStringLiteral("CASE WHEN UPPER(RTRIM(COD_USUA)) = (SELECT COD_USUA FROM %1) THEN PAS_MBOX END AS PAS_MBOX")
                    .arg(kUser);
      else
        cols << c.name;
    }
    const bool company = table->column(QStringLiteral("COD_EMPR")) != nullptr;
    const QString user = QStringLiteral("(SELECT COD_USUA FROM %1)").arg(kUser);
    // "+" keeps the company index out of it: a whole-table read goes as
    // one scan instead of an index walk with a seek for every row.
    QString where = company ? QStringLiteral(" WHERE +COD_EMPR IN ") + inCompanies : QString();
    if (t == QLatin1String("GN_NOTAS")) cols = noteViewColumns(*table, user);
    if (t == QLatin1String("GN_NFILE"))
      where = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM %1.GN_NOTAS N WHERE N.FOR_NOTA = GN_NFILE.FOR_NOTA "
                             "AND N.RMT_NOTA = GN_NFILE.RMT_NOTA AND %2)").arg(m_schema, noteVisible(QStringLiteral("N."), user));
    const QString stampArgs = isAuditedTable(*table) ? QStringLiteral(", NEW.ACT_USUA, NEW.ACT_HORA") : QString();
    if (isStampedTable(*table))
      for (const char* when : {"INSERT", "UPDATE"})
        out << QStringLiteral("CREATE TEMP TRIGGER VM_%1_S%2 AFTER %3 ON %4.%1 BEGIN SELECT %5('%1', NEW.rowid%6); END")
                   .arg(t, QLatin1String(when).left(1), QLatin1String(when), m_schema, QLatin1String(kStampFunction),
                        stampArgs);
    out << QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM %3.%1%4")
               .arg(t, cols.join(QStringLiteral(", ")), m_schema, where);
    if (!company) continue;
    // Rows of other companies are left alone, as if absent; a row may not
    // be written into one.
    const QString refuse =
        QStringLiteral("SELECT RAISE(ABORT, 'La fila pertenece a una empresa que la sesión no tiene asignada.') "
                       "WHERE NEW.COD_EMPR IS NULL OR NEW.COD_EMPR NOT IN %1;").arg(inCompanies);
    const QString skip = QStringLiteral("SELECT RAISE(IGNORE) WHERE OLD.COD_EMPR NOT IN %1;").arg(inCompanies);
    out << QStringLiteral("CREATE TEMP TRIGGER VM_%1_I BEFORE INSERT ON %2.%1 BEGIN %3 END").arg(t, m_schema, refuse)
        << QStringLiteral("CREATE TEMP TRIGGER VM_%1_U BEFORE UPDATE ON %2.%1 BEGIN %3 %4 END").arg(t, m_schema, skip, refuse)
        << QStringLiteral("CREATE TEMP TRIGGER VM_%1_D BEFORE DELETE ON %2.%1 BEGIN %3 END").arg(t, m_schema, skip);
  }
  return out.join(u'\n');
}

SqliteClient::Handle& SqliteClient::open(const QString& name) {
  auto fail = [&](const QString& why) -> RemoteError {
    qWarning("velmor-appserver: cannot open the client connection: %s", qUtf8Printable(why));
    QSqlDatabase::removeDatabase(name);
    return RemoteError(QStringLiteral("No fue posible abrir la base de datos %1.").arg(QFileInfo(m_path).fileName()));
  };
  auto h = std::make_unique<Handle>();
  h->name = name;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyMs));
    if (!db.open()) throw fail(db.lastError().text());
    sqlite3* native = nativeHandle(db);
    if (!native) throw fail(QStringLiteral("no native handle"));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(m_schema));
    q.addBindValue(m_path);
    if (!q.exec()) throw fail(q.lastError().text());
    // Triggers run for a REPLACE's deletions too.
    q.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
    for (const QString& st : setUpScript().split(u'\n'))
      if (!q.exec(st)) throw fail(q.lastError().text() + QStringLiteral(": ") + st);
    Rules& r = h->rules;
    r.schema = m_schema;
    for (const QString& t : m_catalog.tableNames()) {
      if (isHiddenTable(t)) continue;
      r.views << t;
      if (m_catalog.table(t)->column(QStringLiteral("COD_EMPR")))
        r.triggers << QStringLiteral("VM_%1_I").arg(t) << QStringLiteral("VM_%1_U").arg(t)
                   << QStringLiteral("VM_%1_D").arg(t);
    }
    for (const QString& t : m_catalog.tableNames())
      if (!isHiddenTable(t) && isStampedTable(*m_catalog.table(t)))
        r.stampTriggers << QStringLiteral("VM_%1_SI").arg(t) << QStringLiteral("VM_%1_SU").arg(t);
    h->stamp.rules = &r;
    h->stamp.db = native;
    if (sqlite3_create_function(native, kStampFunction, -1, SQLITE_UTF8, &r, noteRow, nullptr, nullptr) != SQLITE_OK)
      throw fail(QString::fromUtf8(sqlite3_errmsg(native)));
    sqlite3_set_authorizer(native, authorize, &r);
    sqlite3_progress_handler(native, 1000, progress, &r);
  }
  Handle* raw = h.release();
  t_handles.byClient->insert(m_id, raw);
  return *raw;
}

SqliteClient::Handle& SqliteClient::threadHandle() {
  Handle* h = t_handles.byClient->value(m_id);
  if (h && !QSqlDatabase::database(h->name, false).isOpen()) {
    t_handles.byClient->remove(m_id);
    HandleAccess::release(h);
    h = nullptr;
  }
  if (!h)
    h = &open(QStringLiteral("velmor-client-%1-%2").arg(m_id).arg(reinterpret_cast<quintptr>(QThread::currentThreadId())));
  return *h;
}

QSqlDatabase SqliteClient::threadConnection() { return QSqlDatabase::database(threadHandle().name, false); }

QSqlDatabase SqliteClient::connection(const QString& user, const QList<int>& companies, const QString& station) {
  Handle* h = &threadHandle();
  QSqlDatabase db = QSqlDatabase::database(h->name, false);
  Rules& r = h->rules;
  r.clientMode = false;
  r.writeTarget.clear();
  // The session's user and companies, rewritten only when they change.
  const QString who = user.trimmed().toUpper();
  if (h->fresh || h->user != who || h->companies != companies) {
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("DELETE FROM %1").arg(kCompanies)) && q.exec(QStringLiteral("DELETE FROM %1").arg(kUser));
    for (int e : companies) {
      ok = ok && q.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (COD_EMPR) VALUES (?)").arg(kCompanies));
      q.addBindValue(e);
      ok = ok && q.exec();
    }
    ok = ok && q.prepare(QStringLiteral("INSERT INTO %1 (COD_USUA) VALUES (?)").arg(kUser));
    q.addBindValue(who);
    ok = ok && q.exec();
    if (!ok) throw RemoteError(q.lastError().text());
    h->fresh = false;
    h->user = who;
    h->companies = companies;
  }
  r.stampUser = user;
  r.stampStation = station;
  r.timedOut = false;
  r.limitMs = m_timeoutMs;
  r.clock.start();
  return db;
}

QString SqliteClient::forWrite(QSqlDatabase& c, const QString& sql, const QString& keyword, const QString& table) {
  const RemoteError refused(QStringLiteral("La sentencia %1 debe nombrar la tabla %2 directamente, sin esquema.")
                                .arg(keyword, table));
  int i = 0;
  if (!expectWord(sql, i, keyword.toLatin1().constData())) throw refused;
  const bool insert = keyword.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0;
  const bool update = keyword.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0;
  if (insert || update) {
    int at = i;
    if (expectWord(sql, at, "OR")) {
      int end = 0;
      at = skipSpace(sql, at);
      if (wordAt(sql, at, end).isEmpty()) throw refused;
      i = end;
    }
  }
  if (insert && !expectWord(sql, i, "INTO")) throw refused;
  if (!insert && !update && !expectWord(sql, i, "FROM")) throw refused;
  const int start = skipSpace(sql, i);
  int end = 0;
  const QString name = nameAt(sql, start, end);
  if (name.compare(table, Qt::CaseInsensitive) != 0 || skipSpace(sql, end) < sql.size() && sql[skipSpace(sql, end)] == '.')
    throw refused;
  Handle* h = t_handles.byClient->value(m_id);
  if (!h || h->name != c.connectionName()) throw refused;
  // Only a table the client sees may be written: never a hidden one.
  if (!h->rules.views.contains(table.toUpper()))
    throw RemoteError(QStringLiteral("La tabla %1 no es accesible desde el cliente.").arg(table.toUpper()));
  Rules& r = h->rules;
  r.writeTarget = table.toUpper();
  // One time for every row the statement stamps, from the server's clock.
  r.stampTime = Database::dateTimeText(QDateTime::currentDateTime());
  r.stampTimeUtf8 = r.stampTime.toUtf8();
  r.stampUserUtf8 = r.stampUser.toUtf8();
  const QString text = sql.left(start) + m_schema + u'.' + sql.mid(start);
  const CatalogTable* t = m_catalog.table(r.writeTarget);
  if (!update || !t || !isAuditedTable(*t)) return text;
  // The stamp in the UPDATE's own write: the last assignment of a column
  // is the one the engine keeps, whatever the client set it to; the stamp
  // triggers then find the rows already stamped.
  return SqlStatement::withAssignments(text, QStringLiteral("ACT_USUA = %1, ACT_HORA = %2")
                                                 .arg(sqlLiteral(r.stampUser), sqlLiteral(r.stampTime)));
}

QSqlQuery SqliteClient::exec(Database& db, QSqlDatabase& c, const QString& sql, const QVariantList& values,
                             bool forwardOnly) {
  Handle* h = t_handles.byClient->value(m_id);
  if (!h || h->name != c.connectionName()) throw RemoteError(QStringLiteral("Conexión de cliente no válida."));
  Rules& r = h->rules;
  // The rules hold while the statement is compiled; the clock while it runs.
  struct Mode {
    Rules& r;
    explicit Mode(Rules& rules) : r(rules) { r.clientMode = true; }
    ~Mode() { r.clientMode = false; }
  } mode(r);
  r.written.clear();
  r.clientChanges = 0;
  try {
    QSqlQuery q = db.exec(c, sql, values, forwardOnly);
    const QString stampError = stampWritten(h->stamp);
    if (!stampError.isEmpty()) throw RemoteError(stampError);
    return q;
  } catch (const RemoteError& e) {
    r.written.clear();
    throw RemoteError(errorText(c, e.message()));
  }
}

qint64 SqliteClient::rowsAffected(QSqlDatabase& c) const {
  const Handle* h = t_handles.byClient->value(m_id);
  return h && h->name == c.connectionName() ? h->rules.clientChanges : 0;
}

QString SqliteClient::errorText(QSqlDatabase& c, const QString& engineText) const {
  const Handle* h = t_handles.byClient->value(m_id);
  if (h && h->name == c.connectionName() && h->rules.timedOut)
    return QStringLiteral("La sentencia superó el tiempo máximo de %1 segundos y se detuvo.").arg(m_timeoutMs / 1000);
  if (engineText.contains(QLatin1String("not authorized")) || engineText.contains(QLatin1String("prohibited")))
    return QStringLiteral("La sentencia usa una tabla, columna o función que no se acepta desde el cliente.");
  // The attached file's name stays on the server.
  QString t = engineText;
  return t.replace(m_schema + u'.', QString());
}

} // namespace appserver
