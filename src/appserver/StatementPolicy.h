#pragma once
// What a client's statement may do: the hidden tables, the password column
// and the functions it may not name, the rights its kind needs, the company
// limit of group statements, and the secrets withheld from what it reads.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlStatement.h"
#include <optional>

namespace appserver {

// Withholds the secrets of a packet's rows one row at a time; what to keep
// is decided once, from the packet's fields, before its rows are read.
class SecretGuard {
 public:
  void protect(remote::Row& row) const;

 private:
  friend class StatementPolicy;
  bool m_active = false;  // only statements naming the users' table reach secrets
  int m_mailbox = -1;     // the PAS_MBOX column
  QString m_own;          // the session user's stored mailbox password
  mutable std::optional<QVariant> m_ownPlain;  // the same, decrypted when first sent
};

class StatementPolicy {
 public:
  StatementPolicy(Database& db, const SchemaCatalog& catalog);

  // Throws RemoteError with the refusal when the session may not run st.
  void check(const Session& s, const SqlStatement& st) const;
  // Withholds the hashes and ciphertexts a packet read by st holds; a
  // mailbox password goes to its owner only, decrypted.
  void protectSecrets(remote::DataPacket& p, const Session& s, const SqlStatement& st) const;
  // The same, for rows read one at a time with these fields.
  SecretGuard secretGuard(const QVector<remote::FieldDef>& fields, const Session& s,
                          const SqlStatement& st) const;
  // The rows of a query run for st, each a QVariantList, secrets withheld.
  QVariantList readRows(QSqlQuery& q, const SqlStatement& st) const;

 private:
  Database& m_db;
  const SchemaCatalog& m_catalog;
};

} // namespace appserver
