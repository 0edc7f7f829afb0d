#pragma once
// The program login: checks the user's password (or the session a host
// hands over), settles the company, reads the user's rights for the program
// and writes the login reply; a user with rights gets a new session.
#include "appserver/Database.h"
#include "appserver/LoginThrottle.h"
#include "appserver/SessionStore.h"
#include <optional>

namespace appserver {

// The server's version, as the login reply and ServerInfo give it.
QString serverVersion();

class Login {
 public:
  Login(Database& db, SessionStore& sessions);

  struct Result {
    int status = 1;      // 1 failure (error), 2 a launch marker is needed, 0 go on
    QString error;
    QVariantList reply;  // the login reply
    QString token;       // the new session; empty when the user has no rights
    QString rightsText;
    int company = 0;
  };

  // requestedCompany 0 takes the user's default company. address is the
  // workstation the client names (kept with the session); peer the network
  // address the call came from ("" in process), whose failures are counted.
  Result run(const QString& currentToken, const QString& user, const QString& password,
             int requestedCompany, const QString& program, const QString& address,
             const QString& peer = {});

 private:
  struct StoredUser { QString code, hash, blockText; bool blocked = false; int defaultCompany = 0; };
  std::optional<StoredUser> findUser(QSqlDatabase& c, const QString& user);
  bool credentialsHold(const std::optional<StoredUser>& u, const QString& currentToken, const QString& password);

  Database& m_db;
  SessionStore& m_sessions;
  // Failures by user name, and by address (more of them: many users may
  // share one address).
  LoginThrottle m_byUser;
  LoginThrottle m_byAddress{LoginThrottle::Limits{20}};
};

} // namespace appserver
