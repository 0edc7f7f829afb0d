#include "appserver/Database.h"
#include "appserver/PgCopyReader.h"
#include "platform/db/LocalDateTimes.h"

#include <QRegularExpression>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace appserver {

using remote::FieldType;
using remote::RemoteError;

namespace {

// One write gate per SQLite file (by its absolute path), for the life of
// the process.
std::shared_ptr<std::recursive_timed_mutex> writeGateOf(const QString& path) {
  static std::mutex guard;
  static QHash<QString, std::shared_ptr<std::recursive_timed_mutex>> gates;
  const std::lock_guard lock(guard);
  auto& gate = gates[QFileInfo(path).absoluteFilePath()];
  if (!gate) gate = std::make_shared<std::recursive_timed_mutex>();
  return gate;
}
QAtomicInt g_nextId{1};

// Set once this thread's connection table is destroyed: a core released
// later (say by a static at process exit) must not touch it.
thread_local bool t_connsGone = false;

// Connections opened by this thread, removed when the thread ends.
struct ThreadConnections {
  QHash<int, QString> byDb;
  ~ThreadConnections() {
    t_connsGone = true;
    // At process exit (after the application object) the drivers may be gone.
    if (!QCoreApplication::instance()) return;
    for (const QString& n : std::as_const(byDb)) QSqlDatabase::removeDatabase(n);
  }
};
thread_local ThreadConnections t_conns;
// This thread's client connections, and the backend each one was given.
thread_local ThreadConnections t_clientConns;
thread_local QHash<QString, int> t_clientPids;

int num(const QString& s, int from, int len, bool& ok) {
  int v = 0;
  for (int i = from; i < from + len; ++i) {
    const QChar c = s[i];
    if (!c.isDigit()) { ok = false; return 0; }
    v = v * 10 + c.digitValue();
  }
  return v;
}

// SQLite counts the memory it uses under one mutex of the whole process,
// taken on every allocation (each text cell read takes one): threads
// reading at once then wait on each other. Nothing here reads the count,
// so it is switched off, before the library's first connection (later the
// library refuses the setting and keeps counting).
void stopSqliteMemoryCount() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
} // namespace

Database::Database(const QString& url) : m_id(g_nextId.fetchAndAddRelaxed(1)) {
  if (url.startsWith(QLatin1String("sqlite:"))) {
    stopSqliteMemoryCount();
    m_engine = SQLite;
    m_path = url.mid(7);
    if (m_path.startsWith(QLatin1String("//"))) m_path = m_path.mid(2);
    if (m_path.isEmpty()) throw RemoteError(QStringLiteral("Falta la ruta de la base de datos SQLite."));
    m_dbName = QFileInfo(m_path).fileName();
    m_host = QStringLiteral("localhost");
    m_writeGate = writeGateOf(m_path);
  } else if (url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"))) {
    m_engine = PostgreSQL;
    const QUrl u(url);
    m_host = u.host().isEmpty() ? QStringLiteral("127.0.0.1") : u.host();
    m_port = u.port(5432);
    m_user = u.userName();
    m_password = u.password();
    m_dbName = u.path().mid(1);
    m_schema = QUrlQuery(u).queryItemValue(QStringLiteral("schema")).toLower();
    for (QChar c : m_schema)
      if (!(c.isLetterOrNumber() || c == '_'))
        throw RemoteError(QStringLiteral("Nombre de esquema inválido."));
    if (m_dbName.isEmpty()) throw RemoteError(QStringLiteral("Falta el nombre de la base de datos."));
    readClientSettings(url);
  } else {
    throw RemoteError(QStringLiteral("Dirección de base de datos no reconocida (use sqlite:RUTA o postgresql://...)."));
  }
  connection();  // fails early when the database cannot be opened
}

void Database::readClientSettings(const QString& url) {
  const QString clientUrl = qEnvironmentVariable("VELMOR_CLIENT_DB");
  const QUrl u(clientUrl.isEmpty() ? url : clientUrl);
  m_clientHost = u.host().isEmpty() ? m_host : u.host();
  m_clientPort = u.port(m_port);
  m_clientDbName = u.path().mid(1).isEmpty() ? m_dbName : u.path().mid(1);
  if (!clientUrl.isEmpty()) {
    m_clientUser = u.userName();
    m_clientPassword = u.password();
  } else {
    m_clientUser = qEnvironmentVariable("VELMOR_CLIENT_ROLE", QStringLiteral("velmor_client"));
    m_clientPassword = qEnvironmentVariable("VELMOR_CLIENT_PASSWORD");
  }
  // The name is written into grants and policies: a plain identifier only.
  static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
  if (!plain.match(m_clientUser).hasMatch())
    throw RemoteError(QStringLiteral("Nombre del rol de cliente inválido: use minúsculas, dígitos y \"_\"."));
  if (m_clientUser == m_user)
    throw RemoteError(QStringLiteral("El rol de cliente debe ser distinto del rol del servidor."));
}

QSqlDatabase Database::clientConnection() {
  if (m_engine == SQLite) return connection();
  auto it = t_clientConns.byDb.constFind(m_id);
  if (it != t_clientConns.byDb.constEnd()) {
    QSqlDatabase db = QSqlDatabase::database(it.value(), false);
    if (db.isOpen()) return db;
    QSqlDatabase::removeDatabase(it.value());
    t_clientConns.byDb.remove(m_id);
  }
  const QString name = QStringLiteral("velmor-client-%1-%2")
                           .arg(m_id)
                           .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
  QSqlDatabase db = openNew(name, true);
  t_clientConns.byDb.insert(m_id, name);
  return db;
}

int Database::clientBackendPid() const {
  const auto it = t_clientConns.byDb.constFind(m_id);
  return it == t_clientConns.byDb.constEnd() ? 0 : t_clientPids.value(it.value());
}

namespace {
// The text the PostgreSQL driver prepares: each "?" outside quotes becomes
// $1, $2, ... (the driver's own rule, repeated here so the check below sees
// exactly what runs).
QString numberedPlaceholders(const QString& sql) {
  QString out;
  QChar closing;
  int count = 1;
  for (QChar ch : sql) {
    if (!closing.isNull()) {
      if (ch == closing) closing = QChar();
      out += ch;
    } else if (ch == u'?') {
      out += QLatin1Char('$') + QString::number(count++);
    } else {
      if (ch == u'\'' || ch == u'"' || ch == u'`') closing = ch;
      out += ch;
    }
  }
  return out;
}
} // namespace

// The driver prepares with an SQL PREPARE sent as plain text, which runs
// whatever follows a ";" the text hides from the statement checks. The
// database's own parser, through the extended protocol, refuses a text of
// more than one statement before anything runs.
void Database::checkOneStatement(QSqlDatabase& db, const QString& sql) const {
  const QVariant h = db.driver()->handle();
  PGconn* pg = h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0) ? *static_cast<PGconn* const*>(h.constData()) : nullptr;
  if (!pg) throw RemoteError(QStringLiteral("No fue posible preparar la sentencia."));
  PGresult* r = PQprepare(pg, "", numberedPlaceholders(sql).toUtf8().constData(), 0, nullptr);
  const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
  const QString why = ok ? QString() : QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
  PQclear(r);
  if (!ok) throw RemoteError(why.isEmpty() ? QStringLiteral("La sentencia no se pudo preparar.") : why);
}

QSqlQuery Database::execClient(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                               bool forwardOnly) {
  const QString sql = m_engine == SQLite ? sqliteDateLiterals(statement) : statement;
  if (m_engine == PostgreSQL) checkOneStatement(db, sql);
  QSqlQuery q(db);
  q.setForwardOnly(forwardOnly);
  if (!q.prepare(sql)) throw RemoteError(errorText(q.lastError()));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throw RemoteError(errorText(q.lastError()));
  return q;
}

std::unique_ptr<PgCopyReader> Database::copyClient(QSqlDatabase& db, const QString& sql) {
  if (m_engine != PostgreSQL) return nullptr;
  checkOneStatement(db, sql);
  const QVariant h = db.driver()->handle();
  PGconn* pg = *static_cast<PGconn* const*>(h.constData());
  auto copy = std::make_unique<PgCopyReader>(pg);
  return copy->describe() ? std::move(copy) : nullptr;
}

Database::~Database() {
  if (!t_connsGone) {
    auto it = t_clientConns.byDb.find(m_id);
    if (it != t_clientConns.byDb.end()) {
      const QString n = it.value();
      t_clientConns.byDb.erase(it);
      if (QCoreApplication::instance()) QSqlDatabase::removeDatabase(n);
    }
  }
  if (t_connsGone) return;
  auto it = t_conns.byDb.find(m_id);
  if (it != t_conns.byDb.end()) {
    const QString n = it.value();
    t_conns.byDb.erase(it);
    if (QCoreApplication::instance()) QSqlDatabase::removeDatabase(n);
  }
}

QSqlDatabase Database::openNew(const QString& name, bool client) {
  QSqlDatabase db = QSqlDatabase::addDatabase(
      m_engine == SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
  if (m_engine == SQLite) {
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
  } else {
    db.setHostName(client ? m_clientHost : m_host);
    db.setPort(client ? m_clientPort : m_port);
    db.setUserName(client ? m_clientUser : m_user);
    db.setPassword(client ? m_clientPassword : m_password);
    db.setDatabaseName(client ? m_clientDbName : m_dbName);
  }
  if (!db.open()) {
    // The driver's reason (host, user; never the password) goes to the
    // server's log: this message may reach a client.
    qWarning("velmor-appserver: cannot open database %s: %s", qUtf8Printable(m_dbName),
             qUtf8Printable(db.lastError().text()));
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw RemoteError(QStringLiteral("No fue posible abrir la base de datos %1.").arg(m_dbName));
  }
  QSqlQuery q(db);
  if (m_engine == SQLite) {
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  } else {
    // Date texts typed by users (criteria, group updates) come in the
    // session's day-first format.
    q.exec(QStringLiteral("SET DateStyle TO 'ISO, DMY'"));
    if (client) {
      // The client's own view of the user table comes first (see ClientRole).
      const QString base = m_schema.isEmpty() ? QStringLiteral("public") : m_schema;
      q.exec(QStringLiteral("SET search_path TO %1_client, %1").arg(base));
      if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next()) t_clientPids.insert(name, q.value(0).toInt());
    } else if (!m_schema.isEmpty()) {
      q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(m_schema));
      q.exec(QStringLiteral("SET search_path TO %1").arg(m_schema));
    }
  }
  return db;
}

QString Database::sqliteDateLiterals(const QString& sql) {
  // dd/MM/yyyy [HH:mm[:ss]] (the session's format), yyyy/MM/dd or yyyy-MM-dd
  static const QRegularExpression dayFirst(
      QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
  if (!sql.contains(u'\'')) return sql;  // no literal at all: the common case
  QString out;
  out.reserve(sql.size());
  int i = 0;
  while (i < sql.size()) {
    if (sql[i] != u'\'') {
      out += sql[i++];
      continue;
    }
    // a literal: up to the closing quote ('' is a quote inside it)
    int j = i + 1;
    QString body;
    while (j < sql.size()) {
      if (sql[j] == u'\'') {
        if (j + 1 < sql.size() && sql[j + 1] == u'\'') { body += u'\''; j += 2; continue; }
        break;
      }
      body += sql[j++];
    }
    if (j >= sql.size()) {  // unterminated: leave the rest as it is
      out += sql.mid(i);
      break;
    }
    QDateTime dt;
    if (const auto m = dayFirst.match(body); m.hasMatch())
      dt = QDateTime(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()),
                     QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    else if (const auto y = yearFirst.match(body); y.hasMatch())
      dt = QDateTime(QDate(y.captured(1).toInt(), y.captured(2).toInt(), y.captured(3).toInt()), QTime(0, 0));
    if (dt.isValid())
      out += u'\'' + dateTimeText(dt) + u'\'';
    else
      out += sql.mid(i, j - i + 1);
    i = j + 1;
  }
  return out;
}

QSqlDatabase Database::connection() {
  auto it = t_conns.byDb.constFind(m_id);
  if (it != t_conns.byDb.constEnd()) {
    QSqlDatabase db = QSqlDatabase::database(it.value(), false);
    if (db.isOpen()) return db;
    QSqlDatabase::removeDatabase(it.value());
    t_conns.byDb.remove(m_id);
  }
  const QString name = QStringLiteral("velmor-%1-%2")
                           .arg(m_id)
                           .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
  QSqlDatabase db = openNew(name);
  t_conns.byDb.insert(m_id, name);
  return db;
}

QString Database::engineCode() const {
  return m_engine == PostgreSQL ? QStringLiteral("PG") : QStringLiteral("SQLITE");
}

int Database::statementTimeoutSeconds() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("VELMOR_STATEMENT_SECONDS", &ok);
  return ok && v >= 0 ? v : 30;
}

int Database::busyTimeoutMs() {
  const int limit = statementTimeoutSeconds();
  return (limit > 0 ? limit + 15 : 60) * 1000;
}

void Database::transaction(QSqlDatabase& c, const std::function<bool()>& work, bool writes) {
  std::unique_lock<std::recursive_timed_mutex> gate;
  if (m_engine == SQLite && writes) {
    gate = std::unique_lock(*m_writeGate, std::defer_lock);
    if (!gate.try_lock_for(std::chrono::milliseconds(busyTimeoutMs())))
      throw RemoteError(QStringLiteral("La base de datos está ocupada: otra escritura no terminó a tiempo."));
    QSqlQuery begin(c);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw RemoteError(errorText(begin.lastError()));
  } else if (!c.transaction()) {
    throw RemoteError(errorText(c.lastError()));
  }
  bool keep = false;
  try {
    keep = work();
  } catch (...) {
    c.rollback();  // nothing of a failed piece of work stays; the caller gets its error
    throw;
  }
  if (!keep) {
    c.rollback();
    return;
  }
  if (!c.commit()) {
    const QString why = errorText(c.lastError());
    c.rollback();
    throw RemoteError(why);
  }
}

QString Database::errorText(const QSqlError& e) const {
  QString t = e.databaseText().trimmed();
  if (t.isEmpty()) t = e.text().trimmed();
  return t;
}

QSqlQuery Database::exec(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                         bool forwardOnly) {
  const QString sql = m_engine == SQLite ? sqliteDateLiterals(statement) : statement;
  QSqlQuery q(db);
  q.setForwardOnly(forwardOnly);
  if (values.isEmpty()) {
    if (!q.exec(sql)) throw RemoteError(errorText(q.lastError()));
    return q;
  }
  if (!q.prepare(sql)) throw RemoteError(errorText(q.lastError()));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throw RemoteError(errorText(q.lastError()));
  return q;
}

QString Database::dateTimeText(const QDateTime& dt) {
  const QTime t = dt.time();
  return t.msec() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                  : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Database::parseDateTime(const QString& s) {
  // yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]]
  bool ok = true;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') {
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt;
  }
  const int y = num(s, 0, 4, ok), mo = num(s, 5, 2, ok), d = num(s, 8, 2, ok);
  int h = 0, mi = 0, se = 0, ms = 0;
  if (s.size() >= 16) { h = num(s, 11, 2, ok); mi = num(s, 14, 2, ok); }
  if (s.size() >= 19) se = num(s, 17, 2, ok);
  if (s.size() >= 21 && s[19] == '.') {
    int digits = 0;
    for (int i = 20; i < s.size() && i < 23 && s[i].isDigit(); ++i, ++digits) ms = ms * 10 + s[i].digitValue();
    while (digits++ < 3) ms *= 10;
  }
  if (!ok) return QDateTime::fromString(s, Qt::ISODateWithMs);
  return localDateTime(QDate(y, mo, d), QTime(h, mi, se, ms));
}

QDateTime Database::pgTimestamp(const char* s, int n) {
  if (n < 19 || n == 20 || n > 26 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':' ||
      (n > 19 && s[19] != '.'))
    return {};
  auto digits = [&](int from, int len, int& out) {
    out = 0;
    for (int i = from; i < from + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, se, fraction = 0;
  if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) || !digits(14, 2, mi) ||
      !digits(17, 2, se) || (n > 19 && !digits(20, n - 20, fraction)))
    return {};
  for (int i = n > 19 ? n - 20 : 0; i < 6; ++i) fraction *= 10;  // microseconds
  QDate day(y, mo, d);
  if (!day.isValid() || h > 23 || mi > 59 || se > 59) return {};
  constexpr int kMsecsPerDay = 86400000;
  int msecs = ((h * 60 + mi) * 60 + se) * 1000 + (fraction + 500) / 1000;
  if (msecs >= kMsecsPerDay) {
    day = day.addDays(1);
    msecs -= kMsecsPerDay;
  }
  return localDateTime(day, QTime::fromMSecsSinceStartOfDay(msecs));
}

QDateTime Database::localDateTime(const QDate& d, const QTime& t) { return platform::localDateTime(d, t); }

QDate Database::parseDate(const QString& s) {
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    bool ok = true;
    const QDate d(num(s, 0, 4, ok), num(s, 5, 2, ok), num(s, 8, 2, ok));
    if (ok) return d;
  }
  return QDate::fromString(s.left(10), Qt::ISODate);
}

QVariant Database::bindValue(const QVariant& v, FieldType columnType, bool typed) const {
  if (!v.isValid() || v.isNull() || remote::isNullValue(v)) return QVariant();
  const int id = v.metaType().id();
  switch (id) {
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      if (typed && columnType == FieldType::Date) return dt.date().toString(Qt::ISODate);
      return dateTimeText(dt);
    }
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      if (typed && columnType == FieldType::DateTime) return dateTimeText(QDateTime(d, QTime(0, 0)));
      return d.toString(Qt::ISODate);
    }
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
      if (m_engine == PostgreSQL) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
      return v.toDouble();
    case QMetaType::Bool:
      if (typed && (columnType == FieldType::String || columnType == FieldType::FixedString))
        return v.toBool() ? QStringLiteral("S") : QStringLiteral("N");
      return m_engine == PostgreSQL ? QVariant(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                    : QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QByteArray: return v;
    default: break;
  }
  if (typed && m_engine == SQLite && id == QMetaType::QString) {
    // Date texts sent by a client are stored in the one sortable form.
    if (columnType == FieldType::DateTime) {
      const QDateTime dt = parseDateTime(v.toString());
      if (dt.isValid()) return dateTimeText(dt);
    } else if (columnType == FieldType::Date) {
      const QDate d = parseDate(v.toString());
      if (d.isValid()) return d.toString(Qt::ISODate);
    }
  }
  return v;
}

// The driver's handle of this thread's connection. Interrupting from
// another thread is what both engines' libraries allow: sqlite3_interrupt
// on the open handle, PQcancel with a cancel object taken beforehand. The
// handle stays open while the thread runs its statement, the only time the
// function is meant to be called.
std::function<void()> Database::cancellerFor(const QSqlDatabase& c, Engine engine) {
  const QVariant h = c.isValid() ? c.driver()->handle() : QVariant();
  if (!h.isValid() || !h.data()) return [] {};
  void* raw = *static_cast<void* const*>(h.constData());
  if (!raw) return [] {};
  if (engine == SQLite && qstrcmp(h.typeName(), "sqlite3*") == 0) {
    auto* handle = static_cast<sqlite3*>(raw);
    return [handle] { sqlite3_interrupt(handle); };
  }
  if (engine == PostgreSQL && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)) {
    std::shared_ptr<PGcancel> cancel(PQgetCancel(static_cast<PGconn*>(raw)), PQfreeCancel);
    if (!cancel) return [] {};
    return [cancel] {
      char error[256];
      PQcancel(cancel.get(), error, int(sizeof error));
    };
  }
  return [] {};
}

std::function<void()> Database::statementCanceller() {
  auto server = cancellerFor(connection(), m_engine);
  if (m_engine != PostgreSQL) return server;
  // Client statements run on the client role's connection of this thread.
  auto client = cancellerFor(clientConnection(), m_engine);
  return [server, client] {
    server();
    client();
  };
}

} // namespace appserver
