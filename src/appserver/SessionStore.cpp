#include "appserver/SessionStore.h"
#include "appserver/Crypto.h"
#include "appserver/ValueReader.h"
#include <algorithm>

namespace appserver {

using remote::RemoteError;

namespace {
QString str(const QVariant& v) { return v.toString().trimmed(); }
} // namespace

SessionStore::SessionStore(Database& db) : m_db(db) {
  const int hours = qEnvironmentVariableIntValue("VELMOR_SESSION_HOURS");
  if (hours > 0) m_ttl = hours * 3600;
}

std::optional<Session> SessionStore::find(const QString& token) {
  if (token.isEmpty()) return std::nullopt;
  QSqlDatabase c = m_db.connection();
  const QString hash = crypto::sha256Hex(token);
  // A user blocked or removed since the login loses the session at once.
  QSqlQuery q = m_db.exec(c,
      QStringLiteral("SELECT S.COD_USUA, S.COD_PROG, S.COD_EMPR, S.PER_SESI, S.FEC_VENC, S.FEC_ULTI, U.BLO_USUA, "
                     "U.COD_USUA, S.IPC_SESI FROM GN_SESIO S LEFT JOIN GN_USUAR U "
                     "ON UPPER(RTRIM(U.COD_USUA)) = UPPER(RTRIM(S.COD_USUA)) WHERE S.HAS_SESI = ?"),
      {hash});
  if (!q.next()) return std::nullopt;
  if (q.value(7).isNull() || str(q.value(6)).toUpper() == QLatin1String("S")) return std::nullopt;
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime venc = ValueReader::convert(q.value(4), remote::FieldType::DateTime, m_db.engine()).toDateTime();
  const QDateTime last = ValueReader::convert(q.value(5), remote::FieldType::DateTime, m_db.engine()).toDateTime();
  if (!venc.isValid() || now >= venc) return std::nullopt;
  Session s;
  s.hash = hash;
  s.user = str(q.value(0));
  s.program = str(q.value(1));
  s.company = q.value(2).toInt();
  s.rightsText = str(q.value(3));
  s.rights = session::deriveRights(s.rightsText);
  s.address = str(q.value(8));
  q.finish();
  // Sliding expiry, written at most every minute (or tenth of the lifetime).
  const qint64 every = std::min<qint64>(60, m_ttl / 10);
  if (!last.isValid() || last.secsTo(now) >= every) {
    m_db.exec(c, QStringLiteral("UPDATE GN_SESIO SET FEC_ULTI = ?, FEC_VENC = ? WHERE HAS_SESI = ?"),
              {Database::dateTimeText(now), Database::dateTimeText(now.addSecs(m_ttl)), hash});
  }
  s.mainTable = programTable(c, s.program);
  s.companies = userCompanies(c, s.user);
  return s;
}

QList<int> SessionStore::userCompanies(QSqlDatabase& c, const QString& user) {
  QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE UPPER(RTRIM(COD_USUA)) = ? ORDER BY COD_EMPR"),
                          {user.toUpper()});
  QList<int> out;
  while (q.next()) out << q.value(0).toInt();
  return out;
}

Session SessionStore::require(const QString& token) {
  auto s = find(token);
  if (!s) throw RemoteError(QStringLiteral("Sesión inválida o vencida"));
  return *s;
}

QString SessionStore::programTable(QSqlDatabase& c, const QString& program) {
  QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT TAB_PROG FROM GN_PROGR WHERE UPPER(RTRIM(COD_PROG)) = ?"),
                          {program.trimmed().toUpper()});
  return q.next() ? str(q.value(0)).toUpper() : QString();
}

QString SessionStore::create(const QString& user, const QString& program, int company,
                             const QString& rightsText, const QString& address) {
  QSqlDatabase c = m_db.connection();
  const QDateTime now = QDateTime::currentDateTime();
  // Old sessions are cleared as new ones are made.
  m_db.exec(c, QStringLiteral("DELETE FROM GN_SESIO WHERE FEC_VENC < ?"), {Database::dateTimeText(now)});
  const QString token = crypto::newToken();
  m_db.exec(c, QStringLiteral("INSERT INTO GN_SESIO (HAS_SESI, COD_USUA, COD_PROG, COD_EMPR, PER_SESI, IPC_SESI, "
                              "FEC_CREA, FEC_VENC, FEC_ULTI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {crypto::sha256Hex(token), user, program, company, rightsText, address.left(64),
             Database::dateTimeText(now), Database::dateTimeText(now.addSecs(m_ttl)),
             Database::dateTimeText(now)});
  return token;
}

void SessionStore::end(const Session& s) {
  QSqlDatabase c = m_db.connection();
  m_db.exec(c, QStringLiteral("DELETE FROM GN_SESIO WHERE HAS_SESI = ?"), {s.hash});
}

void SessionStore::setCompany(const Session& s, int company) {
  QSqlDatabase c = m_db.connection();
  if (company != 0) {
    QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE UPPER(RTRIM(COD_USUA)) = ? AND COD_EMPR = ?"),
                            {s.user.toUpper(), company});
    if (!q.next() || q.value(0).toInt() == 0)
      throw RemoteError(QStringLiteral("El usuario %1 no tiene acceso a la empresa %2.").arg(s.user).arg(company));
  }
  m_db.exec(c, QStringLiteral("UPDATE GN_SESIO SET COD_EMPR = ? WHERE HAS_SESI = ?"), {company, s.hash});
}

QList<int> SessionStore::companies(const Session& s) {
  QSqlDatabase c = m_db.connection();
  QSqlQuery q = m_db.exec(c, QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE UPPER(RTRIM(COD_USUA)) = ? ORDER BY COD_EMPR"),
                          {s.user.toUpper()});
  QList<int> out;
  while (q.next()) out << q.value(0).toInt();
  return out;
}

void SessionStore::markExit(const Session& s) {
  QSqlDatabase c = m_db.connection();
  m_db.exec(c, QStringLiteral("UPDATE GN_SESIO SET FEC_SALI = ? WHERE HAS_SESI = ?"),
            {Database::dateTimeText(QDateTime::currentDateTime()), s.hash});
}

} // namespace appserver
