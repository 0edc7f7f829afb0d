#pragma once
// The server's database: parses the URL ("sqlite:PATH" or
// "postgresql://user[:pw]@host[:port]/db[?schema=NAME]"), hands each thread
// its own open connection, and converts values between the wire types and
// what each engine stores (SQLite keeps dates as ISO text).
#include "platform/db/RemoteTypes.h"
#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace appserver {

class PgCopyReader;

class Database {
 public:
  enum Engine { SQLite, PostgreSQL };

  explicit Database(const QString& url);   // opens a first connection; throws RemoteError
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Engine engine() const { return m_engine; }
  QString engineCode() const;                   // "PG" or "SQLITE", as clients are told
  QString databaseName() const { return m_dbName; }
  QString hostName() const { return m_host; }
  QString schema() const { return m_schema; }   // PostgreSQL schema, "" = default
  QString filePath() const { return m_path; }   // SQLite file, "" on PostgreSQL

  // The longest a client statement may run: VELMOR_STATEMENT_SECONDS,
  // default 30 (0 = no limit).
  static int statementTimeoutSeconds();
  // How long an SQLite writer waits for the lock: past the statement time
  // limit, so a writer behind the longest statement still gets its turn.
  static int busyTimeoutMs();

  QSqlDatabase connection();                    // this thread's connection
  // A function that stops the statement this thread's connection is running
  // when it is called (from any thread); nothing when none runs.
  std::function<void()> statementCanceller();
  // The same for one connection of the given engine.
  static std::function<void()> cancellerFor(const QSqlDatabase& c, Engine engine);

  // Client-supplied statements run on a connection of their own. On
  // PostgreSQL it logs in as the client role: the setting VELMOR_CLIENT_DB
  // (a full URL), else the role VELMOR_CLIENT_ROLE (default "velmor_client",
  // password VELMOR_CLIENT_PASSWORD) on the server's host, database and
  // schema. On SQLite it is this thread's connection.
  QSqlDatabase clientConnection();
  QString clientRole() const { return m_clientUser; }
  // The backend of this thread's client connection (PostgreSQL), 0 if none.
  int clientBackendPid() const;
  // Runs a client statement, always prepared: PostgreSQL's extended protocol
  // then refuses a text holding a second statement.
  QSqlQuery execClient(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                       bool forwardOnly = true);
  // PostgreSQL: a client SELECT without parameters, checked as execClient
  // checks it and described, ready to be read as COPY sends it; null on
  // SQLite or when it cannot be described (execClient then runs it).
  std::unique_ptr<PgCopyReader> copyClient(QSqlDatabase& db, const QString& sql);

  // Runs sql with positional values; throws RemoteError with the database's message.
  // SQLite has no date conversion: a literal holding a date in the session's
  // format (dd/MM/yyyy, with an optional time), yyyy/MM/dd or yyyy-MM-dd becomes the
  // stored form "yyyy-MM-dd HH:mm:ss", so criteria typed by users compare
  // as they do on a database that converts them.
  static QString sqliteDateLiterals(const QString& sql);
  QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                 bool forwardOnly = true);
  QVariant bindValue(const QVariant& v, remote::FieldType columnType = remote::FieldType::String,
                     bool typed = false) const;
  QString errorText(const QSqlError& e) const;

  // Runs work in one transaction on c: committed when work returns true,
  // rolled back when it returns false or throws (the exception goes on). A
  // begin or commit the database refuses throws RemoteError. On SQLite a
  // transaction that writes takes the write lock at its start (waiting its
  // turn), so it cannot fail half-way because another writer went first;
  // the server's writers of one file wait for each other at a gate of this
  // process, woken as soon as the one before is done, not by the engine's
  // busy handler that polls with sleeps of up to 100 ms.
  void transaction(QSqlDatabase& c, const std::function<bool()>& work, bool writes = true);

  static QString dateTimeText(const QDateTime& dt);
  static QDateTime parseDateTime(const QString& s);
  // The local date-time of a wall-clock value. Building one takes the
  // process-wide time-zone lock, which serialised every thread reading
  // dates; each thread keeps the last ones it built (platform's
  // localDateTime: 4 096, some 100 KB, so 256 server threads hold at most
  // about 25 MB of them).
  static QDateTime localDateTime(const QDate& d, const QTime& t);
  // A PostgreSQL timestamp text ("yyyy-MM-dd HH:mm:ss[.ffffff]") as the
  // local date-time the driver would make of it (fraction rounded to the
  // millisecond, carrying into the next second or day); an invalid value
  // for any other text, which the caller leaves to the driver.
  static QDateTime pgTimestamp(const char* s, int length);
  static QDate parseDate(const QString& s);

 private:
  QSqlDatabase openNew(const QString& name, bool client = false);
  void readClientSettings(const QString& url);
  void checkOneStatement(QSqlDatabase& db, const QString& sql) const;
  Engine m_engine = SQLite;
  QString m_path, m_host, m_user, m_password, m_dbName, m_schema;
  QString m_clientHost, m_clientUser, m_clientPassword, m_clientDbName;
  int m_clientPort = 5432;
  int m_port = 5432;
  int m_id = 0;
  QMutex m_mutex;
  QStringList m_names;
  std::shared_ptr<std::recursive_timed_mutex> m_writeGate;  // SQLite: shared by every Database of the file
};

} // namespace appserver
