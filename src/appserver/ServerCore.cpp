#include "appserver/ServerCore.h"
#include "appserver/AccessRules.h"
#include "appserver/Crypto.h"
#include "appserver/Database.h"
#include "appserver/DemoData.h"
#include "appserver/Resolver.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SqlStatement.h"
#include "appserver/ValueReader.h"
#include "contract/CommaText.h"
#include "contract/LoginReply.h"
#include "contract/RightsText.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

static void initAppserverResources() { Q_INIT_RESOURCE(appserver); }

namespace appserver {

using remote::RemoteError;

namespace {

const QString kBadSession = QStringLiteral("Sesión inválida o vencida");
const QString kBadLogin = QStringLiteral("Usuario o clave inválidos.");
const QString kVersion = QStringLiteral("1.0.0");

struct Session {
  QString hash, user, program, rightsText;
  int company = 0;
  session::Rights rights;
  QString mainTable;
};

struct ProviderDef {
  const char* name;
  const char* table;       // fixed update table; "" = taken from the statement
  const char* defaultSql;  // used when the client sends no statement
  bool anyTable;           // the client's statement may read any table
  bool writable;           // applyUpdates accepted
};

const ProviderDef kProviders[] = {
    {"DtsPNmDalvo", "NM_DALVO", "SELECT * FROM NM_DALVO", false, true},
    {"DtsPTemporal", "", "", true, true},
    {"DtsGnEmpre", "GN_EMPRE",
     "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR",
     false, false},
    {"DtsPExpExcel", "", "", true, false},
    {"DtsPGnNotas", "GN_NOTAS", "SELECT * FROM GN_NOTAS WHERE 1 = 0", false, true},
    {"DtsPExiste", "GN_NOTAS", "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS WHERE 1 = 0", false, false},
    {"DtsPGnUsuar", "GN_USUAR", "SELECT COD_USUA, NOM_USUA FROM GN_USUAR", false, false},
    {"DtsPGnNfile", "GN_NFILE", "SELECT * FROM GN_NFILE WHERE 1 = 0", false, true},
    {"DtsPDRepo", "GN_DREPO", "SELECT * FROM GN_DREPO WHERE 1 = 0", false, true},
    {"DtsPCWord", "GN_CWORD", "SELECT * FROM GN_CWORD WHERE 1 = 0", false, true},
};

const ProviderDef* findProvider(const QString& name) {
  for (const ProviderDef& p : kProviders)
    if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

QString str(const QVariant& v) { return v.toString().trimmed(); }

} // namespace

class ServerCorePrivate {
 public:
  explicit ServerCorePrivate(const QString& url) : db(url) {
    initAppserverResources();
    QFile f(QStringLiteral(":/appserver/schema/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw RemoteError(QStringLiteral("Falta el esquema de la base de datos."));
    script = SchemaCatalog::forEngine(QString::fromUtf8(f.readAll()),
                                      db.engine() == Database::SQLite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"));
    catalog = SchemaCatalog::fromSchema(script);
    const int hours = qEnvironmentVariableIntValue("VELMOR_SESSION_HOURS");
    if (hours > 0) ttl = hours * 3600;
  }

  Database db;
  QString script;
  SchemaCatalog catalog;
  int ttl = 12 * 3600;

  // ---- sessions ----
  std::optional<Session> findSession(const QString& token) {
    if (token.isEmpty()) return std::nullopt;
    QSqlDatabase c = db.connection();
    const QString hash = crypto::sha256Hex(token);
    // A user blocked or removed since the login loses the session at once.
    QSqlQuery q = db.exec(c,
        QStringLiteral("SELECT S.COD_USUA, S.COD_PROG, S.COD_EMPR, S.PER_SESI, S.FEC_VENC, S.FEC_ULTI, U.BLO_USUA, "
                       "U.COD_USUA FROM GN_SESIO S LEFT JOIN GN_USUAR U "
                       "ON UPPER(RTRIM(U.COD_USUA)) = UPPER(RTRIM(S.COD_USUA)) WHERE S.HAS_SESI = ?"),
        {hash});
    if (!q.next()) return std::nullopt;
    if (q.value(7).isNull() || str(q.value(6)).toUpper() == QLatin1String("S")) return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime venc = ValueReader::convert(q.value(4), remote::FieldType::DateTime, db.engine()).toDateTime();
    const QDateTime last = ValueReader::convert(q.value(5), remote::FieldType::DateTime, db.engine()).toDateTime();
    if (!venc.isValid() || now >= venc) return std::nullopt;
    Session s;
    s.hash = hash;
    s.user = str(q.value(0));
    s.program = str(q.value(1));
    s.company = q.value(2).toInt();
    s.rightsText = str(q.value(3));
    s.rights = session::deriveRights(s.rightsText);
    q.finish();
    // Sliding expiry, written at most every minute (or tenth of the lifetime).
    const qint64 every = std::min<qint64>(60, ttl / 10);
    if (!last.isValid() || last.secsTo(now) >= every) {
      db.exec(c, QStringLiteral("UPDATE GN_SESIO SET FEC_ULTI = ?, FEC_VENC = ? WHERE HAS_SESI = ?"),
              {Database::dateTimeText(now), Database::dateTimeText(now.addSecs(ttl)), hash});
    }
    s.mainTable = programTable(c, s.program);
    return s;
  }

  Session requireSession(const QString& token) {
    auto s = findSession(token);
    if (!s) throw RemoteError(kBadSession);
    return *s;
  }

  QString programTable(QSqlDatabase& c, const QString& program) {
    QSqlQuery q = db.exec(c, QStringLiteral("SELECT TAB_PROG FROM GN_PROGR WHERE UPPER(RTRIM(COD_PROG)) = ?"),
                          {program.trimmed().toUpper()});
    return q.next() ? str(q.value(0)).toUpper() : QString();
  }

  QString createSession(const QString& user, const QString& program, int company,
                        const QString& rightsText, const QString& address) {
    QSqlDatabase c = db.connection();
    const QDateTime now = QDateTime::currentDateTime();
    // Old sessions are cleared as new ones are made.
    db.exec(c, QStringLiteral("DELETE FROM GN_SESIO WHERE FEC_VENC < ?"), {Database::dateTimeText(now)});
    const QString token = crypto::newToken();
    db.exec(c, QStringLiteral("INSERT INTO GN_SESIO (HAS_SESI, COD_USUA, COD_PROG, COD_EMPR, PER_SESI, IPC_SESI, "
                              "FEC_CREA, FEC_VENC, FEC_ULTI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {crypto::sha256Hex(token), user, program, company, rightsText, address.left(64),
             Database::dateTimeText(now), Database::dateTimeText(now.addSecs(ttl)),
             Database::dateTimeText(now)});
    return token;
  }

  // ---- login ----
  struct LoginResult {
    int status = 1;
    QString error;
    QVariantList reply;
    QString token;
    QString rightsText;
    int company = 0;
  };

  LoginResult login(const QString& currentToken, const QString& userIn, const QString& password,
                    int requestedCompany, const QString& program, const QString& address) {
    LoginResult r;
    const QString user = userIn.trimmed().toUpper();
    QSqlDatabase c = db.connection();
    QSqlQuery q = db.exec(c,
        QStringLiteral("SELECT COD_USUA, PAS_USUA, BLO_USUA, MEN_BLOQ, EMP_USUA FROM GN_USUAR WHERE UPPER(RTRIM(COD_USUA)) = ?"),
        {user});
    if (user.isEmpty() || !q.next()) { r.error = kBadLogin; return r; }
    const QString code = str(q.value(0));
    const QString stored = str(q.value(1));
    const bool blocked = str(q.value(2)).toUpper() == QLatin1String("S");
    const QString blockText = str(q.value(3));
    const int defaultCompany = q.value(4).toInt();
    q.finish();

    bool ok = false;
    if (password.isEmpty()) {
      // A host hands its own session over instead of the password.
      auto s = findSession(currentToken);
      ok = s && s->user.toUpper() == code.toUpper();
    } else {
      ok = crypto::verifyPassword(password, stored);
    }
    if (!ok) { r.error = kBadLogin; return r; }
    if (blocked) {
      r.error = blockText.isEmpty() ? QStringLiteral("El usuario %1 está bloqueado.").arg(code) : blockText;
      return r;
    }

    // Companies the user may work in.
    QStringList codes, names;
    QSqlQuery e = db.exec(c,
        QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR FROM GN_EMPRE E, GN_UEMPR U WHERE E.COD_EMPR = U.COD_EMPR "
                       "AND UPPER(RTRIM(U.COD_USUA)) = ? ORDER BY E.COD_EMPR"),
        {code.toUpper()});
    while (e.next()) { codes << QString::number(e.value(0).toInt()); names << str(e.value(1)); }
    int company = requestedCompany > 0 ? requestedCompany : defaultCompany;
    if (company <= 0 && !codes.isEmpty()) company = codes.first().toInt();
    // A company the user is not given is never the session's: the default
    // one, else the first the user has.
    if (!codes.isEmpty() && !codes.contains(QString::number(company)))
      company = codes.contains(QString::number(defaultCompany)) ? defaultCompany : codes.first().toInt();

    // Rights for the program: the company's own row, else the row for every company (0).
    QString type, letters;
    QSqlQuery p = db.exec(c,
        QStringLiteral("SELECT TIP_USUA, LET_PERM, COD_EMPR FROM GN_PERMI WHERE UPPER(RTRIM(COD_USUA)) = ? "
                       "AND UPPER(RTRIM(COD_PROG)) = ? AND (COD_EMPR = ? OR COD_EMPR = 0) ORDER BY COD_EMPR DESC"),
        {code.toUpper(), program.trimmed().toUpper(), company});
    if (p.next()) { type = str(p.value(0)).toUpper(); letters = str(p.value(1)).toUpper(); }
    p.finish();

    bool needsMarker = false;
    QSqlQuery g = db.exec(c, QStringLiteral("SELECT MAR_PROG FROM GN_PROGR WHERE UPPER(RTRIM(COD_PROG)) = ?"),
                          {program.trimmed().toUpper()});
    if (g.next()) needsMarker = str(g.value(0)).toUpper() == QLatin1String("S");
    g.finish();

    const bool denied = type.isEmpty();
    const QString blockMsg = denied ? QStringLiteral("El usuario %1 no tiene permisos para el programa %2.")
                                          .arg(code, program.trimmed())
                                    : QString();
    r.rightsText = denied ? QString() : QString::number(company) + type + letters;
    r.company = company;

    QFileInfo exe(QCoreApplication::applicationFilePath());
    login::Reply reply;
    reply.motor = db.engine() == Database::PostgreSQL ? QStringLiteral("PG") : QStringLiteral("SQLITE");
    reply.baseName = db.databaseName();
    reply.server = db.hostName();
    reply.blockedMessage = blockMsg;
    reply.blocked = denied;
    reply.hasCompanies = !codes.isEmpty();
    reply.codes = commatext::join(codes);
    reply.names = commatext::join(names);
    reply.svrVersion = kVersion;
    reply.svrDate = exe.exists() ? exe.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    reply.permisos = r.rightsText;
    reply.unused12 = ttl / 60;
    reply.dateFormat = QStringLiteral("dd/MM/yyyy");
    reply.hasThreads = true;
    reply.cantHilos = 1;
    reply.hasTrace = true;
    reply.traza = false;
    r.reply = login::writeReply(reply);
    if (denied) { r.status = 0; return r; }
    r.token = createSession(code, program.trimmed(), company, r.rightsText, address);
    r.status = needsMarker ? 2 : 0;
    return r;
  }

  // ---- statements ----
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
  static bool mentionsUsers(const SqlStatement& st) {
    static const QRegularExpression users(QStringLiteral("\\bGN_USUAR\\b"), QRegularExpression::CaseInsensitiveOption);
    return users.match(st.positionalSql).hasMatch();
  }
  static bool holdsSecret(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return false;
    const QString t = v.toString();
    return t.contains(QLatin1String("pbkdf2-sha256$")) || t.contains(QLatin1String("aesgcm1$"));
  }

  void checkStatementAccess(const Session& s, const SqlStatement& st) {
    checkReadable(st);
    if (!catalog.table(st.targetTable))
      throw RemoteError(QStringLiteral("La tabla %1 no existe.").arg(st.targetTable));
    switch (st.kind) {
      case SqlStatement::Select: checkAccess(s.rights, st.targetTable, Access::Read, s.mainTable); break;
      case SqlStatement::Insert: checkAccess(s.rights, st.targetTable, Access::GroupInsert, s.mainTable); break;
      case SqlStatement::Update: checkAccess(s.rights, st.targetTable, Access::GroupUpdate, s.mainTable); break;
      case SqlStatement::Delete: checkAccess(s.rights, st.targetTable, Access::GroupDelete, s.mainTable); break;
    }
    // A group statement on a company table never reaches the whole table.
    if ((st.kind == SqlStatement::Update || st.kind == SqlStatement::Delete) &&
        catalog.table(st.targetTable)->column(QStringLiteral("COD_EMPR")) &&
        !(st.words.contains(QLatin1String("WHERE")) && st.words.contains(QLatin1String("COD_EMPR"))))
      throw RemoteError(QStringLiteral("La sentencia %1 sobre %2 debe estar restringida a una empresa (COD_EMPR).")
                            .arg(st.keyword, st.targetTable));
  }

  QVariantList namedValues(const SqlStatement& st, const remote::Params& params) {
    QVariantList out;
    int positional = 0;
    for (const QString& name : st.paramNames) {
      const remote::Param* found = nullptr;
      if (name.isEmpty()) {
        if (positional < params.size()) found = &params[positional];
        ++positional;
      } else {
        for (const remote::Param& p : params)
          if (p.name.compare(name, Qt::CaseInsensitive) == 0) { found = &p; break; }
      }
      if (!found)
        throw RemoteError(QStringLiteral("No se asignó valor al parámetro %1.").arg(name.isEmpty() ? QStringLiteral("?") : name));
      out << db.bindValue(found->value, found->type, true);
    }
    return out;
  }

  QVariantList orderedValues(const SqlStatement& st, const QVariantList& given) {
    // Values follow the parameters in order of appearance; a name used
    // again takes the value of its first appearance.
    QStringList keys, distinct;
    for (int i = 0; i < st.paramNames.size(); ++i) {
      const QString k = st.paramNames[i].isEmpty() ? QStringLiteral("?%1").arg(i) : st.paramNames[i];
      keys << k;
      if (!distinct.contains(k)) distinct << k;
    }
    QVariantList out;
    if (given.size() == keys.size()) {
      for (const QVariant& v : given) out << db.bindValue(v);
      return out;
    }
    if (given.size() < distinct.size())
      throw RemoteError(QStringLiteral("La sentencia tiene %1 parámetros y se recibieron %2 valores.")
                            .arg(distinct.size()).arg(given.size()));
    for (const QString& k : keys) out << db.bindValue(given[distinct.indexOf(k)]);
    return out;
  }

  remote::DataPacket open(const QString& token, const QString& providerName, const QString& commandText,
                          const remote::Params& params) {
    const Session s = requireSession(token);
    const ProviderDef* pd = findProvider(providerName);
    if (!pd) throw RemoteError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    const QString text = commandText.trimmed().isEmpty() ? QString::fromLatin1(pd->defaultSql) : commandText;
    if (text.trimmed().isEmpty())
      throw RemoteError(QStringLiteral("El proveedor %1 necesita una sentencia.").arg(pd->name));
    const SqlStatement st = SqlStatement::parse(text);
    if (!pd->anyTable) {
      if (st.kind != SqlStatement::Select || st.targetTable != QLatin1String(pd->table))
        throw RemoteError(QStringLiteral("El proveedor %1 solo atiende consultas SELECT de la tabla %2.")
                              .arg(pd->name, pd->table));
    } else if (st.isWrite() && QLatin1String(pd->name) != QLatin1String("DtsPTemporal")) {
      throw RemoteError(QStringLiteral("El proveedor %1 solo atiende consultas SELECT.").arg(pd->name));
    }
    checkStatementAccess(s, st);
    const QVariantList values = namedValues(st, params);
    QSqlDatabase c = db.connection();
    if (st.isWrite()) {
      if (!c.transaction()) throw RemoteError(db.errorText(c.lastError()));
      try { db.exec(c, st.positionalSql, values); } catch (...) { c.rollback(); throw; }
      if (!c.commit()) { const QString why = db.errorText(c.lastError()); c.rollback(); throw RemoteError(why); }
      return {};
    }
    QSqlQuery q = db.exec(c, st.positionalSql, values, true);
    const CatalogTable* upd = catalog.table(*pd->table ? QString::fromLatin1(pd->table) : st.targetTable);
    if (!pd->writable) upd = nullptr;
    remote::DataPacket packet = ValueReader::read(q, catalog, st, upd, db.engine());
    if (mentionsUsers(st)) protectSecrets(packet, s);
    return packet;
  }

  // A mailbox password goes only to its owner: a PAS_MBOX cell is decrypted
  // only when it holds the very text stored for the session's user (each
  // encryption is unique); every other cell holding a hash or a ciphertext,
  // under whatever name, goes back null.
  void protectSecrets(remote::DataPacket& p, const Session& s) {
    int col = -1;
    for (int i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].name.toUpper() == QLatin1String("PAS_MBOX")) col = i;
    QString own;
    if (col >= 0) {
      QSqlDatabase c = db.connection();
      QSqlQuery q = db.exec(c, QStringLiteral("SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = ?"), {s.user});
      if (q.next() && !q.value(0).isNull()) own = q.value(0).toString().trimmed();
    }
    for (remote::Row& r : p.rows)
      for (int i = 0; i < r.size(); ++i) {
        if (i == col) {
          const bool mine = !own.isEmpty() && !r[i].isNull() && r[i].toString().trimmed() == own;
          r[i] = mine ? QVariant(crypto::decryptSecret(own)) : QVariant();
        } else if (holdsSecret(r[i])) {
          r[i] = QVariant();
        }
      }
  }

  remote::ApplyResult apply(const QString& token, const QString& providerName, const QString& commandText,
                            const remote::Delta& delta, int maxErrors) {
    const Session s = requireSession(token);
    const ProviderDef* pd = findProvider(providerName);
    if (!pd) throw RemoteError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    if (!pd->writable) throw RemoteError(QStringLiteral("El proveedor %1 es de solo lectura.").arg(pd->name));
    QString tableName = QString::fromLatin1(pd->table);
    if (tableName.isEmpty()) {
      if (commandText.trimmed().isEmpty())
        throw RemoteError(QStringLiteral("No se puede actualizar: la consulta no tiene tabla principal."));
      tableName = SqlStatement::parse(commandText).targetTable;
    }
    const CatalogTable* t = catalog.table(tableName);
    if (!t) throw RemoteError(QStringLiteral("La tabla %1 no existe.").arg(tableName));
    // Every change must be within the session's rights before anything is written.
    for (const remote::DeltaRow& r : delta.rows) {
      const Access a = r.kind == remote::ChangeKind::Insert ? Access::RowInsert
                     : r.kind == remote::ChangeKind::Modify ? Access::RowModify : Access::RowDelete;
      checkAccess(s.rights, t->name, a, s.mainTable);
    }
    Resolver resolver(db, *t);
    return resolver.apply(delta, maxErrors);
  }

  int executeSql(const QString& token, const QVariantList& request, QVariant& reply, QString& error) {
    try {
      const Session s = requireSession(token);
      if (request.isEmpty()) throw RemoteError(QStringLiteral("La sentencia está vacía."));
      const SqlStatement st = SqlStatement::parse(request[0].toString());
      checkStatementAccess(s, st);
      const QVariantList values = orderedValues(st, request.mid(1));
      QSqlDatabase c = db.connection();
      if (!c.transaction()) throw RemoteError(db.errorText(c.lastError()));
      try {
        QSqlQuery q = db.exec(c, st.positionalSql, values);
        if (st.kind == SqlStatement::Select) {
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
          reply = rows;
        } else {
          reply = q.numRowsAffected();
        }
        q.finish();
      } catch (...) {
        c.rollback();
        throw;
      }
      if (!c.commit()) { const QString why = db.errorText(c.lastError()); c.rollback(); throw RemoteError(why); }
      error.clear();
      return 0;
    } catch (const RemoteError& e) {
      error = e.message();
      return 1;
    }
  }

  int generic(QString& token, const QVariantList& in, QVariantList& out) {
    const QString fn = in.value(0).toString().trimmed();
    try {
      if (fn.compare(QLatin1String("Ping"), Qt::CaseInsensitive) == 0) {
        out = {QString(), QStringLiteral("OK")};
        return 0;
      }
      if (fn.compare(QLatin1String("HostLogin"), Qt::CaseInsensitive) == 0) {
        LoginResult r = login(token, in.value(1).toString(), in.value(2).toString(), 0, in.value(3).toString(), QString());
        if (r.status == 1) { out = {r.error}; return 1; }
        if (r.token.isEmpty()) { out = {r.reply.value(3).toString()}; return 1; }
        token = r.token;
        out = {QString(), r.rightsText, QString::number(r.company)};
        return 0;
      }
      const Session s = requireSession(token);
      if (fn.compare(QLatin1String("ServerInfo"), Qt::CaseInsensitive) == 0) {
        out = {QString(), db.engine() == Database::PostgreSQL ? QStringLiteral("PG") : QStringLiteral("SQLITE"),
               db.databaseName(), kVersion};
        return 0;
      }
      if (fn.compare(QLatin1String("CerrarSesion"), Qt::CaseInsensitive) == 0) {
        QSqlDatabase c = db.connection();
        db.exec(c, QStringLiteral("DELETE FROM GN_SESIO WHERE HAS_SESI = ?"), {s.hash});
        token.clear();
        out = {QString()};
        return 0;
      }
      out = {QStringLiteral("Función remota desconocida: %1").arg(fn)};
      return 1;
    } catch (const RemoteError& e) {
      out = {e.message()};
      return 1;
    }
  }
};

ServerCore::ServerCore(const QString& dbUrl) : d(std::make_unique<ServerCorePrivate>(dbUrl)) {}
ServerCore::~ServerCore() = default;

void ServerCore::initSchema() {
  QSqlDatabase c = d->db.connection();
  for (const QString& st : SchemaCatalog::statements(d->script)) d->db.exec(c, st);
}

bool ServerCore::hasSchema() {
  QSqlDatabase c = d->db.connection();
  QSqlQuery q(c);
  return q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_SESIO"));
}

bool ServerCore::isSeeded() {
  QSqlDatabase c = d->db.connection();
  QSqlQuery q(c);
  return q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")) && q.next() && q.value(0).toInt() > 0;
}

void ServerCore::seedDemo(int rows) { DemoData(d->db).seed(rows); }

void ServerCore::setSessionTtlSeconds(int s) { d->ttl = s; }
int ServerCore::sessionTtlSeconds() const { return d->ttl; }
QString ServerCore::engineCode() const {
  return d->db.engine() == Database::PostgreSQL ? QStringLiteral("PG") : QStringLiteral("SQLITE");
}
QString ServerCore::databaseName() const { return d->db.databaseName(); }

remote::DataPacket ServerCore::open(const QString& token, const QString& provider,
                                    const QString& commandText, const remote::Params& params) {
  return d->open(token, provider, commandText, params);
}

remote::ApplyResult ServerCore::applyUpdates(const QString& token, const QString& provider,
                                             const QString& commandText, const remote::Delta& delta,
                                             int maxErrors) {
  return d->apply(token, provider, commandText, delta, maxErrors);
}

QVariant ServerCore::call(QString& token, const QString& method, QVariantList& args) {
  const QString m = method.trimmed();
  auto is = [&](const char* name) { return m.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  while (args.size() < 3) args << QVariant();

  if (is("Set_Appserver")) return QVariant();  // the server is reached directly; nothing to forward
  if (is("ProgramLogin")) {
    const login::Request req = login::readRequest(args[0].toList());
    auto r = d->login(token, req.codUsua, req.passWord, req.codEmpr.toInt(), req.nomProg, req.ipLocal);
    args[1] = r.reply;
    args[2] = r.error;
    if (!r.token.isEmpty()) token = r.token;
    return r.status;
  }
  if (is("Generic")) {
    QVariantList out;
    const int status = d->generic(token, args[0].toList(), out);
    args[1] = out;
    return status;
  }
  if (is("EjecutarSQL")) {
    QString error;
    QVariant reply;
    const int status = d->executeSql(token, args[0].toList(), reply, error);
    args[1] = reply;
    args[2] = error;
    return status;
  }

  const Session s = d->requireSession(token);
  if (is("BuscarFechaServidor")) return QDateTime::currentDateTime();
  if (is("AsignaEmpresa")) {
    const QVariant v = args[0].typeId() == QMetaType::QVariantList ? args[0].toList().value(0) : args[0];
    const int company = v.toInt();
    QSqlDatabase c = d->db.connection();
    if (company != 0) {
      QSqlQuery q = d->db.exec(c, QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE UPPER(RTRIM(COD_USUA)) = ? AND COD_EMPR = ?"),
                               {s.user.toUpper(), company});
      if (!q.next() || q.value(0).toInt() == 0)
        throw RemoteError(QStringLiteral("El usuario %1 no tiene acceso a la empresa %2.").arg(s.user).arg(company));
    }
    d->db.exec(c, QStringLiteral("UPDATE GN_SESIO SET COD_EMPR = ? WHERE HAS_SESI = ?"), {company, s.hash});
    return QVariant();
  }
  if (is("ActualizarSalidas")) {
    QSqlDatabase c = d->db.connection();
    d->db.exec(c, QStringLiteral("UPDATE GN_SESIO SET FEC_SALI = ? WHERE HAS_SESI = ?"),
               {Database::dateTimeText(QDateTime::currentDateTime()), s.hash});
    return QVariant();
  }
  throw RemoteError(QStringLiteral("Método desconocido del servidor: %1").arg(method));
}

std::shared_ptr<ServerCore> makeServerCore(const QString& dbUrl) {
  return std::make_shared<ServerCore>(dbUrl);
}

QString demoPassword() {
  const QString v = qEnvironmentVariable("VELMOR_DEMO_PASSWORD");
  return v.isEmpty() ? QStringLiteral("velmor") : v;
}

} // namespace appserver
