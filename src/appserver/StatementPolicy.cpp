#include "appserver/StatementPolicy.h"
#include "appserver/AccessRules.h"
#include "appserver/Crypto.h"
#include <QRegularExpression>
#include <QSqlRecord>

namespace appserver {

using remote::RemoteError;

namespace {

void checkReadable(const SqlStatement& st) {
  // The hidden tables and the password column, named anywhere in the text,
  // literals and comments included: SQLite takes a quoted string as a
  // table name, and PostgreSQL runs statements given as text.
  static const QRegularExpression named(QStringLiteral("\\b(GN_SESIO|GN_PERMI|PAS_USUA)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (const auto m = named.match(st.positionalSql); m.hasMatch()) {
    const QString name = m.captured(1).toUpper();
    if (isHiddenTable(name)) throw RemoteError(QStringLiteral("La tabla %1 no es accesible desde el cliente.").arg(name));
    throw RemoteError(QStringLiteral("La columna PAS_USUA no es accesible desde el cliente."));
  }
  // Names written with escapes, and functions that run a statement given as
  // text or change the connection every session shares.
  static const QRegularExpression hidden(
      QStringLiteral("(\\bU&[\"'])|\\b((QUERY|TABLE|CURSOR|SCHEMA|DATABASE)_TO_XML\\w*|TS_STAT|SET_CONFIG|"
                     "PG_READ_FILE|PG_READ_BINARY_FILE|PG_LS_DIR|LO_IMPORT|LO_EXPORT|DBLINK\\w*)\\s*\\("),
      QRegularExpression::CaseInsensitiveOption);
  if (const auto m = hidden.match(st.positionalSql); m.hasMatch())
    throw RemoteError(QStringLiteral("La sentencia usa \"%1\", que no se acepta desde el cliente.")
                          .arg(m.captured(0).trimmed()));
}

// Whatever a statement is made to call them, password hashes never leave
// the server, and a mailbox password only to its owner, decrypted. Only
// statements naming GN_USUAR can reach them.
bool mentionsUsers(const SqlStatement& st) {
  static const QRegularExpression users(QStringLiteral("\\bGN_USUAR\\b"), QRegularExpression::CaseInsensitiveOption);
  return users.match(st.positionalSql).hasMatch();
}
bool holdsSecret(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return false;
  const QString t = v.toString();
  return t.contains(QLatin1String("pbkdf2-sha256$")) || t.contains(QLatin1String("aesgcm1$"));
}

} // namespace

StatementPolicy::StatementPolicy(Database& db, const SchemaCatalog& catalog) : m_db(db), m_catalog(catalog) {}

void StatementPolicy::check(const Session& s, const SqlStatement& st) const {
  checkReadable(st);
  if (!m_catalog.table(st.targetTable))
    throw RemoteError(QStringLiteral("La tabla %1 no existe.").arg(st.targetTable));
  switch (st.kind) {
    case SqlStatement::Select: checkAccess(s.rights, st.targetTable, Access::Read, s.mainTable); break;
    case SqlStatement::Insert: checkAccess(s.rights, st.targetTable, Access::GroupInsert, s.mainTable); break;
    case SqlStatement::Update: checkAccess(s.rights, st.targetTable, Access::GroupUpdate, s.mainTable); break;
    case SqlStatement::Delete: checkAccess(s.rights, st.targetTable, Access::GroupDelete, s.mainTable); break;
  }
  // A group statement on a company table never reaches the whole table.
  if ((st.kind == SqlStatement::Update || st.kind == SqlStatement::Delete) &&
      m_catalog.table(st.targetTable)->column(QStringLiteral("COD_EMPR")) &&
      !(st.words.contains(QLatin1String("WHERE")) && st.words.contains(QLatin1String("COD_EMPR"))))
    throw RemoteError(QStringLiteral("La sentencia %1 sobre %2 debe estar restringida a una empresa (COD_EMPR).")
                          .arg(st.keyword, st.targetTable));
}

// A mailbox password goes only to its owner: a PAS_MBOX cell is decrypted
// only when it holds the very text stored for the session's user (each
// encryption is unique); every other cell holding a hash or a ciphertext,
// under whatever name, goes back null.
SecretGuard StatementPolicy::secretGuard(const QVector<remote::FieldDef>& fields, const Session& s,
                                         const SqlStatement& st) const {
  SecretGuard g;
  if (!mentionsUsers(st)) return g;
  g.m_active = true;
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].name.toUpper() == QLatin1String("PAS_MBOX")) g.m_mailbox = i;
  if (g.m_mailbox >= 0) {
    QSqlDatabase c = m_db.connection();
    QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = ?"), {s.user});
    if (q.next() && !q.value(0).isNull()) g.m_own = q.value(0).toString().trimmed();
  }
  return g;
}

void SecretGuard::protect(remote::Row& r) const {
  if (!m_active) return;
  for (int i = 0; i < r.size(); ++i) {
    if (i == m_mailbox) {
      const bool mine = !m_own.isEmpty() && !r[i].isNull() && r[i].toString().trimmed() == m_own;
      if (mine && !m_ownPlain) m_ownPlain = QVariant(crypto::decryptSecret(m_own));
      r[i] = mine ? *m_ownPlain : QVariant();
    } else if (holdsSecret(r[i])) {
      r[i] = QVariant();
    }
  }
}

void StatementPolicy::protectSecrets(remote::DataPacket& p, const Session& s, const SqlStatement& st) const {
  const SecretGuard g = secretGuard(p.fields, s, st);
  for (remote::Row& r : p.rows) g.protect(r);
}

QVariantList StatementPolicy::readRows(QSqlQuery& q, const SqlStatement& st) const {
  QVariantList rows;
  // Password columns, and any cell holding a hash or a ciphertext,
  // never leave the server through this path.
  const bool users = mentionsUsers(st);
  QVector<bool> secret;
  for (int i = 0; i < q.record().count(); ++i) {
    const QString n = q.record().fieldName(i).toUpper();
    secret << (n == QLatin1String("PAS_USUA") || n == QLatin1String("PAS_MBOX"));
  }
  while (q.next()) {
    QVariantList row;
    for (int i = 0; i < q.record().count(); ++i) {
      const QVariant v = q.value(i);
      row << (secret[i] || (users && holdsSecret(v)) ? QVariant() : v);
    }
    rows << QVariant(row);
  }
  return rows;
}

} // namespace appserver
