#pragma once
// The sessions of the server: kept in GN_SESIO under the hash of their token
// (so several cores can serve one database), with a sliding lifetime. A
// session ends once it expires or its user is blocked or removed.
#include "appserver/Database.h"
#include "contract/RightsText.h"
#include <optional>

namespace appserver {

struct Session {
  QString hash, user, program, rightsText;
  int company = 0;
  session::Rights rights;
  QString mainTable;   // the program's own table
  QList<int> companies;  // the companies the user is given (GN_UEMPR)
  QString address;       // the workstation address given at login
};

class SessionStore {
 public:
  // Lifetime: VELMOR_SESSION_HOURS when set, else 12 hours.
  explicit SessionStore(Database& db);

  int ttlSeconds() const { return m_ttl; }
  void setTtlSeconds(int seconds) { m_ttl = seconds; }

  // The live session of token, its lifetime extended; none when unknown,
  // expired or its user is blocked or gone.
  std::optional<Session> find(const QString& token);
  // As find, but throws RemoteError "Sesión inválida o vencida" instead of none.
  Session require(const QString& token);
  // A new session; returns its token. Expired sessions are cleared first.
  QString create(const QString& user, const QString& program, int company, const QString& rightsText,
                 const QString& address);
  void end(const Session& s);
  // The session's company; 0, or one the user is given (else RemoteError).
  void setCompany(const Session& s, int company);
  // The companies the session's user is given (GN_UEMPR), lowest first.
  QList<int> companies(const Session& s);
  // Notes the time the program was left.
  void markExit(const Session& s);

 private:
  QString programTable(QSqlDatabase& c, const QString& program);
  QList<int> userCompanies(QSqlDatabase& c, const QString& user);

  Database& m_db;
  int m_ttl = 12 * 3600;
};

} // namespace appserver
