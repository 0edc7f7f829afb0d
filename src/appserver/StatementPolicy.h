#pragma once
// What a client's statement may do: the hidden tables, the password column
// and the functions it may not name, the rights its kind needs, the company
// limit of group statements, and the secrets withheld from what it reads.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlStatement.h"

namespace appserver {

class StatementPolicy {
 public:
  StatementPolicy(Database& db, const SchemaCatalog& catalog);

  // Throws RemoteError with the refusal when the session may not run st.
  void check(const Session& s, const SqlStatement& st) const;
  // Withholds the hashes and ciphertexts a packet read by st holds; a
  // mailbox password goes to its owner only, decrypted.
  void protectSecrets(remote::DataPacket& p, const Session& s, const SqlStatement& st) const;
  // The rows of a query run for st, each a QVariantList, secrets withheld.
  QVariantList readRows(QSqlQuery& q, const SqlStatement& st) const;

 private:
  Database& m_db;
  const SchemaCatalog& m_catalog;
};

} // namespace appserver
