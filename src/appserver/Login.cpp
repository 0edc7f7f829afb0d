/*
 * Takes a login request through the failure throttle, the password or session check, the company
 * choice and the program's rights, ending in a reply list and perhaps a session token. run drives
 * it all: findUser reads the stored account and credentialsHold judges it before anything else
 * about the user is disclosed. The refusals before the company step return with only an error and
 * the default status of 1. From there on a reply is written even for a user without rights, but
 * the session is created last, so a denied login leaves none behind.
 */
#include "appserver/Login.h"
#include "appserver/Crypto.h"
#include "contract/CommaText.h"
#include "contract/LoginReply.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace appserver {

namespace {
// One text for an unknown user and for a wrong password, so the answer does not tell them apart.
const QString kBadLogin = QStringLiteral("Usuario o clave inválidos.");
QString str(const QVariant& v) { return v.toString().trimmed(); }
} // namespace

QString serverVersion() { return QStringLiteral("1.0.0"); }

Login::Login(Database& db, SessionStore& sessions) : m_db(db), m_sessions(sessions) {}

// user must come trimmed and in upper case, as run prepares it: the query normalizes only the
// column's side.
std::optional<Login::StoredUser> Login::findUser(QSqlDatabase& c, const QString& user) {
  if (user.isEmpty()) return std::nullopt;
  QSqlQuery q = m_db.exec(c,
      QStringLiteral("SELECT COD_USUA, PAS_USUA, BLO_USUA, MEN_BLOQ, EMP_USUA FROM GN_USUAR WHERE UPPER(RTRIM(COD_USUA)) = ?"),
      {user});
  if (!q.next()) return std::nullopt;
  StoredUser u;
  u.code = str(q.value(0));
  u.hash = str(q.value(1));
  u.blocked = str(q.value(2)).toUpper() == QLatin1String("S");
  u.blockText = str(q.value(3));
  u.defaultCompany = q.value(4).toInt();
  return u;
}

// An unknown user costs the same hashing as a wrong password, so the time
// of the answer does not tell which user names exist.
bool Login::credentialsHold(const std::optional<StoredUser>& u, const QString& currentToken,
                            const QString& password) {
  // Made once, on the first call, and kept for the life of the process.
  static const QString dummyHash = crypto::hashPassword(crypto::newToken());
  if (password.isEmpty()) {
    // A host hands its own session over instead of the password.
    auto s = m_sessions.find(currentToken);
    // The session must belong to the very user named, so a token cannot be used to log in as
    // somebody else.
    return u && s && s->user.toUpper() == u->code.toUpper();
  }
  const bool matches = crypto::verifyPassword(password, u ? u->hash : dummyHash);
  // The hash is verified before u is tested; moving that call into this condition would skip it
  // for unknown users and show in the timing.
  return u && matches;
}

Login::Result Login::run(const QString& currentToken, const QString& userIn, const QString& password,
                         int requestedCompany, const QString& program, const QString& address,
                         const QString& peer) {
  Result r;
  const QString user = userIn.trimmed().toUpper();
  // The longer of the two waits counts. In-process calls have no peer and are held back by user
  // name alone.
  const qint64 wait = qMax(m_byUser.waitMs(user), peer.isEmpty() ? 0 : m_byAddress.waitMs(peer));
  if (wait > 0) {
    // Seconds are rounded up: 1 ms left shows as 1 and 1001 ms as 2, never 0. An attempt refused
    // here is not counted as a failure, so it does not lengthen the wait.
    r.error = QStringLiteral("Demasiados intentos fallidos. Intente de nuevo en %1 segundos.")
                  .arg((wait + 999) / 1000);
    return r;
  }
  QSqlDatabase c = m_db.connection();
  const std::optional<StoredUser> u = findUser(c, user);
  if (!credentialsHold(u, currentToken, password)) {
    m_byUser.failed(user);
    if (!peer.isEmpty()) m_byAddress.failed(peer);
    r.error = kBadLogin;
    return r;
  }
  // Only the name's count is cleared; the address keeps its own, so one good login does not wipe
  // the failures made there under other names.
  m_byUser.succeeded(user);
  const QString code = u->code;
  const int defaultCompany = u->defaultCompany;
  // Tested after the credentials, so only someone who passed them reads the block text.
  if (u->blocked) {
    r.error = u->blockText.isEmpty() ? QStringLiteral("El usuario %1 está bloqueado.").arg(code) : u->blockText;
    return r;
  }

  // Companies the user may work in.
  QStringList codes, names;
  QSqlQuery e = m_db.exec(c,
      QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR FROM GN_EMPRE E, GN_UEMPR U WHERE E.COD_EMPR = U.COD_EMPR "
                     "AND UPPER(RTRIM(U.COD_USUA)) = ? ORDER BY E.COD_EMPR"),
      {code.toUpper()});
  while (e.next()) { codes << QString::number(e.value(0).toInt()); names << str(e.value(1)); }
  // With companies 2 and 5 and default 5, a request for 7 ends as 5; if the default were 3, it
  // would end as 2, the first in the list.
  int company = requestedCompany > 0 ? requestedCompany : defaultCompany;
  if (company <= 0 && !codes.isEmpty()) company = codes.first().toInt();
  // A company the user is not given is never the session's: the default
  // one, else the first the user has.
  if (!codes.isEmpty() && !codes.contains(QString::number(company)))
    company = codes.contains(QString::number(defaultCompany)) ? defaultCompany : codes.first().toInt();

  // Rights for the program: the company's own row, else the row for every company (0).
  QString type, letters;
  // The descending order makes the choice: given rows for company 3 and for 0, the 3 comes first,
  // and only the first row is read.
  QSqlQuery p = m_db.exec(c,
      QStringLiteral("SELECT TIP_USUA, LET_PERM, COD_EMPR FROM GN_PERMI WHERE UPPER(RTRIM(COD_USUA)) = ? "
                     "AND UPPER(RTRIM(COD_PROG)) = ? AND (COD_EMPR = ? OR COD_EMPR = 0) ORDER BY COD_EMPR DESC"),
      {code.toUpper(), program.trimmed().toUpper(), company});
  if (p.next()) { type = str(p.value(0)).toUpper(); letters = str(p.value(1)).toUpper(); }
  p.finish();

  bool needsMarker = false;
  QSqlQuery g = m_db.exec(c, QStringLiteral("SELECT MAR_PROG FROM GN_PROGR WHERE UPPER(RTRIM(COD_PROG)) = ?"),
                        {program.trimmed().toUpper()});
  if (g.next()) needsMarker = str(g.value(0)).toUpper() == QLatin1String("S");
  g.finish();

  // A row whose TIP_USUA is blank denies just as a missing row does, whatever its letters.
  const bool denied = type.isEmpty();
  const QString blockMsg = denied ? QStringLiteral("El usuario %1 no tiene permisos para el programa %2.")
                                        .arg(code, program.trimmed())
                                  : QString();
  // Company, type and letters run together without separators: company 3, type A and letters XY
  // give "3AXY".
  r.rightsText = denied ? QString() : QString::number(company) + type + letters;
  r.company = company;

  QFileInfo exe(QCoreApplication::applicationFilePath());
  login::Reply reply;
  reply.motor = m_db.engineCode();
  reply.baseName = m_db.databaseName();
  reply.server = m_db.hostName();
  reply.blockedMessage = blockMsg;
  reply.blocked = denied;
  reply.hasCompanies = !codes.isEmpty();
  reply.codes = commatext::join(codes);
  reply.names = commatext::join(names);
  reply.svrVersion = serverVersion();
  reply.svrDate = exe.exists() ? exe.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
  reply.permisos = r.rightsText;
  // Whole minutes, the remainder dropped: 5400 seconds give 90.
  reply.unused12 = m_sessions.ttlSeconds() / 60;
  reply.dateFormat = QStringLiteral("dd/MM/yyyy");
  reply.hasThreads = true;
  reply.cantHilos = 1;
  reply.hasTrace = true;
  reply.traza = false;
  r.reply = login::writeReply(reply);
  // A denied user also gets status 0: the refusal shows in the reply's blocked fields and in the
  // empty token, not in the status.
  if (denied) { r.status = 0; return r; }
  r.token = m_sessions.create(code, program.trimmed(), company, r.rightsText, address);
  r.status = needsMarker ? 2 : 0;
  return r;
}

} // namespace appserver
