// The server core against a real database: SQLite always, PostgreSQL too
// when VELMOR_TEST_PG is set. One seeded database per engine for the suite.
#include "appserver/Crypto.h"
#include "appserver/Database.h"
#include "common/ServerFixture.h"
#include <QThread>
#include <gtest/gtest.h>
#include <map>

using remote::ChangeKind;
using remote::RemoteError;

namespace {

std::map<std::string, test::ServerFixture>& fixtures() {
  static std::map<std::string, test::ServerFixture> m;
  return m;
}

// The databases go before the application object does.
class ReleaseFixtures : public ::testing::Environment {
 public:
  void TearDown() override { fixtures().clear(); }
};
const auto* g_release = ::testing::AddGlobalTestEnvironment(new ReleaseFixtures);

class CoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres" && !test::ServerFixture::postgresAvailable())
      GTEST_SKIP() << "VELMOR_TEST_PG not set";
    auto& m = fixtures();
    if (!m.count(GetParam()))
      m.emplace(GetParam(), GetParam() == "sqlite" ? test::ServerFixture::sqlite(300)
                                                   : test::ServerFixture::postgres(300));
    srv = &m.at(GetParam());
  }
  std::shared_ptr<LocalAppServer> loggedIn(const QString& user, const QString& program = QStringLiteral("VNmDalvo")) {
    auto c = srv->connect();
    const int status = test::ServerFixture::login(*c, user, program);
    EXPECT_NE(status, 1) << user.toStdString();
    return c;
  }
  int count(LocalAppServer& c, const QString& where) {
    auto p = c.open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COUNT(*) AS N FROM NM_DALVO WHERE ") + where, {});
    return p.rows.at(0).at(0).toInt();
  }
  static int col(const remote::DataPacket& p, const char* name) {
    for (int i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].name == QLatin1String(name)) return i;
    return -1;
  }
  static remote::Delta deltaOf(const remote::DataPacket& p) { return remote::Delta{p.fields, {}}; }
  static remote::DeltaRow modify(const remote::Row& orig, int field, const QVariant& v) {
    remote::DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = orig;
    r.current = orig;
    r.current[field] = v;
    r.changed = QVector<bool>(orig.size(), false);
    r.changed[field] = true;
    return r;
  }
  remote::DataPacket firstRows(LocalAppServer& c, int company, int n = 5) {
    return c.open(QStringLiteral("DtsPNmDalvo"),
                  QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = :P ORDER BY COD_EMPL, NRO_CONT, FEC_LIQU LIMIT %1").arg(n),
                  {{QStringLiteral("P"), remote::FieldType::SmallInt, company}});
  }
  test::ServerFixture* srv = nullptr;
};

TEST_P(CoreTest, LoginAnswersEachCase) {
  struct Case { const char* user; const char* password; const char* program; int status; bool session; };
  const QString pw = appserver::demoPassword();
  const Case cases[] = {
      {"ADMIN", nullptr, "VNmDalvo", 0, true},
      {"admin", nullptr, "VNmDalvo", 0, true},
      {"ADMIN", "equivocada", "VNmDalvo", 1, false},
      {"NADIE", nullptr, "VNmDalvo", 1, false},
      {"BLOQUEO", nullptr, "VNmDalvo", 1, false},
      {"ADMIN", nullptr, "VNmMarca", 2, true},
  };
  for (const Case& k : cases) {
    auto c = srv->connect();
    QVariantList reply;
    QString error;
    const int status = test::ServerFixture::login(*c, QString::fromLatin1(k.user), QString::fromLatin1(k.program),
                                                  &reply, &error, k.password ? QString::fromLatin1(k.password) : pw);
    EXPECT_EQ(status, k.status) << k.user << " " << k.program;
    EXPECT_EQ(!c->token().isEmpty(), k.session) << k.user;
    if (status == 1) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_FALSE(error.contains(QLatin1String("equivocada")));
    }
  }
  auto c = srv->connect();
  QVariantList r;
  ASSERT_EQ(test::ServerFixture::login(*c, QStringLiteral("ADMIN"), QStringLiteral("VNmDalvo"), &r), 0);
  ASSERT_EQ(r.size(), 16);
  EXPECT_EQ(r[0].toString(), GetParam() == "sqlite" ? QStringLiteral("SQLITE") : QStringLiteral("PG"));
  EXPECT_FALSE(r[4].toBool());
  EXPECT_TRUE(r[6].toBool());
  EXPECT_EQ(r[7].toString(), QStringLiteral("1,2,3"));
  EXPECT_EQ(r[8].toString(), QStringLiteral("\"Velmor Demo S.A.\",\"Industrias Andinas Ltda\",\"Servicios del Valle S.A.S\""));
  EXPECT_EQ(r[11].toString(), QStringLiteral("1CSSSSSSSSS"));
  EXPECT_EQ(r[13].toString(), QStringLiteral("dd/MM/yyyy"));
  EXPECT_EQ(r[14].toInt(), 1);

  // A company the user is not given falls back to the user's default one.
  auto other = srv->connect();
  ASSERT_EQ(test::ServerFixture::login(*other, QStringLiteral("ADMIN"), QStringLiteral("VNmDalvo"), &r, nullptr,
                                       appserver::demoPassword(), 99),
            0);
  EXPECT_EQ(r[11].toString(), QStringLiteral("1CSSSSSSSSS"));
}

TEST_P(CoreTest, CallsNeedALiveSession) {
  auto anon = srv->connect();
  QVariantList none;
  try {
    anon->open(QStringLiteral("DtsPNmDalvo"), QString(), {});
    ADD_FAILURE() << "opened without session";
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Sesión inválida o vencida"));
  }
  EXPECT_THROW(anon->call(QStringLiteral("BuscarFechaServidor"), none), RemoteError);
  anon->setToken(QStringLiteral("inventado"));
  EXPECT_THROW(anon->call(QStringLiteral("BuscarFechaServidor"), none), RemoteError);

  auto core = srv->core();
  const int ttl = core->sessionTtlSeconds();
  core->setSessionTtlSeconds(0);
  auto expired = loggedIn(QStringLiteral("ADMIN"));
  core->setSessionTtlSeconds(ttl);
  EXPECT_THROW(expired->call(QStringLiteral("BuscarFechaServidor"), none), RemoteError);

  auto c = loggedIn(QStringLiteral("ADMIN"));
  EXPECT_EQ(c->call(QStringLiteral("BuscarFechaServidor"), none).typeId(), QMetaType::QDateTime);

  // Blocking a user ends the sessions already open.
  auto d = loggedIn(QStringLiteral("DIGITA"));
  EXPECT_EQ(d->call(QStringLiteral("BuscarFechaServidor"), none).typeId(), QMetaType::QDateTime);
  auto block = [&](const char* flag) {
    appserver::Database db(srv->url());
    QSqlDatabase conn = db.connection();
    db.exec(conn, QStringLiteral("UPDATE GN_USUAR SET BLO_USUA = ? WHERE COD_USUA = 'DIGITA'"), {QString::fromLatin1(flag)});
  };
  block("S");
  EXPECT_THROW(d->call(QStringLiteral("BuscarFechaServidor"), none), RemoteError);
  block("N");
}

TEST_P(CoreTest, SecondCoreOnTheSameDatabaseAcceptsTheSession) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  auto other = appserver::makeServerCore(srv->url());
  LocalAppServer second(other);
  second.setToken(c->token());
  auto p = second.open(QStringLiteral("DtsGnEmpre"), QString(),
                       {{QStringLiteral("PSM_COD_EMPR"), remote::FieldType::SmallInt, 2}});
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][col(p, "NOM_EMPR")].toString(), QStringLiteral("Industrias Andinas Ltda"));
}

TEST_P(CoreTest, PacketsCarryCatalogTypes) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  auto e = c->open(QStringLiteral("DtsGnEmpre"), QString(), {{QStringLiteral("PSM_COD_EMPR"), remote::FieldType::SmallInt, 1}});
  ASSERT_EQ(e.fields.size(), 6);
  EXPECT_EQ(e.fields[0].type, remote::FieldType::SmallInt);
  EXPECT_EQ(e.fields[1].type, remote::FieldType::FixedString);
  EXPECT_EQ(e.fields[1].size, 10);
  EXPECT_EQ(e.fields[3].type, remote::FieldType::Blob);
  EXPECT_EQ(e.fields[4].type, remote::FieldType::Float);
  EXPECT_TRUE(e.rows[0][3].toByteArray().startsWith("\x89PNG"));
  EXPECT_EQ(e.rows[0][1].toString(), QStringLiteral("VELMOR"));

  auto p = firstRows(*c, 1);
  ASSERT_FALSE(p.rows.isEmpty());
  EXPECT_EQ(p.tableName, QStringLiteral("NM_DALVO"));
  EXPECT_EQ(p.fields[col(p, "FEC_LIQU")].type, remote::FieldType::DateTime);
  EXPECT_TRUE(p.fields[col(p, "NRO_CONT")].inKey);
  EXPECT_FALSE(p.fields[col(p, "PAG_ANIO")].inKey);
  EXPECT_EQ(p.rows[0][col(p, "FEC_LIQU")].typeId(), QMetaType::QDateTime);
  EXPECT_EQ(p.rows[0][col(p, "FEC_LIQU")].toDateTime().time(), QTime(0, 0));
  EXPECT_EQ(p.rows[0][col(p, "COD_EMPL")].typeId(), QMetaType::Double);

  // Password hashes never leave the server; a joined statement keeps NM_DALVO as its table.
  EXPECT_THROW(c->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT PAS_USUA FROM GN_USUAR"), {}), RemoteError);
  auto u = c->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_USUAR"), {});
  for (const auto& row : u.rows) EXPECT_TRUE(row[col(u, "PAS_USUA")].isNull());
  auto j = c->open(QStringLiteral("DtsPNmDalvo"),
                   QStringLiteral("SELECT A.* FROM NM_DALVO A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR AND "
                                  "A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND B.IND_ACTI = 'I' AND A.COD_EMPR = 1"), {});
  EXPECT_FALSE(j.rows.isEmpty());
  EXPECT_EQ(j.tableName, QStringLiteral("NM_DALVO"));
}

TEST_P(CoreTest, ProvidersRefuseWhatTheyDoNotServe) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  struct Case { const char* provider; const char* sql; const char* reason; };
  const Case cases[] = {
      {"DtsPTemporal", "DROP TABLE NM_DALVO", "SELECT, INSERT, UPDATE o DELETE"},
      {"DtsPTemporal", "SELECT 1 FROM NM_DALVO; DELETE FROM NM_DALVO", "una sentencia"},
      {"DtsPTemporal", "PRAGMA table_info(NM_DALVO)", "PRAGMA"},
      {"DtsPTemporal", "SELECT * FROM GN_SESIO", "GN_SESIO"},
      {"DtsPTemporal", "SELECT * FROM GN_PERMI", "GN_PERMI"},
      {"DtsPTemporal", "SELECT * FROM \"gn_sesio\"", "GN_SESIO"},
      {"DtsPTemporal", "SELECT \"pas_usua\" AS X FROM GN_USUAR", "PAS_USUA"},
      {"DtsPTemporal", "SELECT S.* FROM GN_EMPRE, 'GN_SESIO' S", "GN_SESIO"},
      {"DtsPTemporal", "SELECT query_to_xml('select 1', true, false, '') FROM GN_EMPRE", "query_to_xml"},
      {"DtsPTemporal", "SELECT COD_USUA, U&\"pas\\005fusua\" AS P FROM GN_USUAR", "U&"},
      {"DtsPTemporal", "SELECT set_config('datestyle', 'ISO, MDY', false) FROM GN_EMPRE", "set_config"},
      {"DtsPNmDalvo", "SELECT * FROM GN_USUAR", "NM_DALVO"},
      {"DtsPNmDalvo", "DELETE FROM NM_DALVO", "NM_DALVO"},
      {"DtsPExpExcel", "DELETE FROM NM_DALVO", "solo atiende consultas SELECT"},
      {"DtsNoExiste", "SELECT 1", "Proveedor desconocido"},
  };
  const int before = count(*c, QStringLiteral("1=1"));
  for (const Case& k : cases) {
    try {
      c->open(QString::fromLatin1(k.provider), QString::fromLatin1(k.sql), {});
      ADD_FAILURE() << "accepted " << k.sql;
    } catch (const RemoteError& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.reason))) << k.sql << " -> " << e.message().toStdString();
    }
  }
  EXPECT_EQ(count(*c, QStringLiteral("1=1")), before);
}

TEST_P(CoreTest, ResolverInsertsModifiesAndDeletesByKey) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  auto p = firstRows(*c, 3, 2);
  ASSERT_EQ(p.rows.size(), 2);
  const int pag = col(p, "PAG_ANIO"), tip = col(p, "TIP_LIQU"), fec = col(p, "FEC_LIQU"), usu = col(p, "ACT_USUA");

  // Insert a copy under a new settlement date, modify it, then delete it.
  remote::Delta d = deltaOf(p);
  remote::DeltaRow ins;
  ins.kind = ChangeKind::Insert;
  ins.current = p.rows[0];
  ins.current[fec] = QDateTime(QDate(2030, 6, 30), QTime(0, 0));
  ins.current[usu] = QStringLiteral("ADMIN");
  d.rows = {ins};
  auto r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 0) << (r.errors.isEmpty() ? "" : r.errors[0].message.toStdString());
  const QString at2030 = QStringLiteral("COD_EMPR = 3 AND FEC_LIQU >= '2030-01-01'");
  ASSERT_EQ(count(*c, at2030), 1);

  auto q = c->open(QStringLiteral("DtsPNmDalvo"), QStringLiteral("SELECT * FROM NM_DALVO WHERE ") + at2030, {});
  ASSERT_EQ(q.rows.size(), 1);
  EXPECT_EQ(q.rows[0][fec].toDateTime(), QDateTime(QDate(2030, 6, 30), QTime(0, 0)));
  d.rows = {modify(q.rows[0], pag, 12345.5)};
  r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 0);
  EXPECT_EQ(count(*c, at2030 + QStringLiteral(" AND PAG_ANIO = 12345.5")), 1);

  auto after = q.rows[0];
  after[pag] = 12345.5;
  remote::DeltaRow del;
  del.kind = ChangeKind::Delete;
  del.original = after;
  d.rows = {del};
  r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 0);
  EXPECT_EQ(count(*c, at2030), 0);
  (void)tip;
}

TEST_P(CoreTest, StampsFinerThanMillisecondsStillLocateTheRow) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  {  // as another program writing the current time would
    appserver::Database db(srv->url());
    QSqlDatabase conn = db.connection();
    db.exec(conn, QStringLiteral("UPDATE NM_DALVO SET ACT_HORA = '2024-01-10 08:00:00.123456' WHERE COD_EMPR = 2"));
  }
  auto p = firstRows(*c, 2, 1);
  ASSERT_EQ(p.rows.size(), 1);
  const int dia = col(p, "DIA_TRAB");
  remote::Delta d = deltaOf(p);
  d.rows = {modify(p.rows[0], dia, 123)};
  const auto r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 0) << r.errors.value(0).message.toStdString();
  EXPECT_EQ(firstRows(*c, 2, 1).rows[0][dia].toInt(), 123);
}

TEST_P(CoreTest, ConcurrentChangeIsReportedNotOverwritten) {
  auto a = loggedIn(QStringLiteral("ADMIN"));
  auto b = loggedIn(QStringLiteral("DIGITA"));
  auto pa = firstRows(*a, 2, 1);
  auto pb = firstRows(*b, 2, 1);
  ASSERT_EQ(pa.rows.size(), 1);
  const int dia = col(pa, "DIA_TRAB");
  remote::Delta d = deltaOf(pa);
  d.rows = {modify(pa.rows[0], dia, 111)};
  ASSERT_EQ(a->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1).errorCount, 0);

  // b still holds the old value: its change is refused, with the server's row.
  d.rows = {modify(pb.rows[0], dia, 222)};
  auto r = b->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 1);
  EXPECT_EQ(r.errors[0].rowIndex, 0);
  EXPECT_EQ(r.errors[0].message, QStringLiteral("El registro fue modificado o borrado por otro usuario"));
  ASSERT_EQ(r.errors[0].serverValues.size(), pa.fields.size());
  EXPECT_EQ(r.errors[0].serverValues[dia].toInt(), 111);
  EXPECT_EQ(firstRows(*a, 2, 1).rows[0][dia].toInt(), 111);

  // A deletion of a row that is gone is reported the same way.
  remote::DeltaRow del;
  del.kind = ChangeKind::Delete;
  del.original = pb.rows[0];
  d.rows = {del};
  r = b->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 1);
  EXPECT_EQ(firstRows(*a, 2, 1).rows.size(), 1);
}

TEST_P(CoreTest, FailingChangesAreLeftOutAndTheOthersKept) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  auto p = firstRows(*c, 1, 3);
  ASSERT_EQ(p.rows.size(), 3);
  const int dia = col(p, "DIA_TRAB"), sal = col(p, "SAL_DIGN");
  remote::DeltaRow dup;               // same key as an existing row
  dup.kind = ChangeKind::Insert;
  dup.current = p.rows[1];
  remote::DeltaRow bad = modify(p.rows[2], sal, QVariant());  // NOT NULL column
  remote::Delta d = deltaOf(p);
  d.rows = {modify(p.rows[0], dia, 7), dup, bad};
  auto r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 2);
  EXPECT_EQ(r.errors[0].rowIndex, 1);
  EXPECT_EQ(r.errors[1].rowIndex, 2);
  EXPECT_FALSE(r.errors[0].message.isEmpty());
  EXPECT_EQ(firstRows(*c, 1, 1).rows[0][dia].toInt(), 7);  // the good change is kept

  // More failures than maxErrors stop the apply and keep nothing.
  p = firstRows(*c, 1, 3);
  d.rows = {modify(p.rows[0], dia, 8), dup, bad};
  r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, 0);
  EXPECT_EQ(r.errorCount, 1);
  EXPECT_EQ(firstRows(*c, 1, 1).rows[0][dia].toInt(), 7);
}

TEST_P(CoreTest, AChangeThatCannotBeLocatedAloneWritesNothing) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  // Without the key, one deletion would match every row of the same amount.
  auto p = c->open(QStringLiteral("DtsPNmDalvo"), QStringLiteral("SELECT SAL_DIGN FROM NM_DALVO WHERE COD_EMPR = 1"), {});
  ASSERT_GT(p.rows.size(), 1);
  const QString same = QStringLiteral("COD_EMPR = 1 AND SAL_DIGN = ") + p.rows[0][0].toString();
  const int before = count(*c, same);
  ASSERT_GT(before, 1);
  remote::Delta d = deltaOf(p);
  remote::DeltaRow del;
  del.kind = ChangeKind::Delete;
  del.original = p.rows[0];
  d.rows = {del};
  auto r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  ASSERT_EQ(r.errorCount, 1);
  EXPECT_TRUE(r.errors[0].message.contains(QStringLiteral("no trae su llave"))) << r.errors[0].message.toStdString();
  EXPECT_EQ(count(*c, same), before);

  // A change none of whose fields belongs to the table is refused, not dropped.
  d.fields = {remote::FieldDef{QStringLiteral("NO_EXISTE"), remote::FieldType::String, 10}};
  r = c->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
  EXPECT_EQ(r.errorCount, 1);
}

TEST_P(CoreTest, RightsAreEnforcedAndRefusalsWriteNothing) {
  auto consulta = loggedIn(QStringLiteral("CONSULTA"));   // browse and print only
  auto auditor = loggedIn(QStringLiteral("AUDITOR"));
  auto digita = loggedIn(QStringLiteral("DIGITA"));       // D: group update per record, group delete per record
  auto admin = loggedIn(QStringLiteral("ADMIN"));
  auto p = firstRows(*consulta, 1, 1);
  ASSERT_EQ(p.rows.size(), 1);
  const int before = count(*consulta, QStringLiteral("1=1"));

  remote::Delta d = deltaOf(p);
  remote::DeltaRow ins;
  ins.kind = ChangeKind::Insert;
  ins.current = p.rows[0];
  d.rows = {modify(p.rows[0], col(p, "DIA_TRAB"), 1), ins};
  try {
    consulta->applyUpdates(QStringLiteral("DtsPNmDalvo"), QString(), d, -1);
    ADD_FAILURE();
  } catch (const RemoteError& e) {
    EXPECT_TRUE(e.message().startsWith(QLatin1String("El usuario no tiene permiso"))) << e.message().toStdString();
  }
  EXPECT_EQ(firstRows(*consulta, 1, 1).rows[0], p.rows[0]);

  struct Case { LocalAppServer* who; const char* sql; int status; };
  const Case cases[] = {
      {auditor.get(), "DELETE FROM NM_DALVO WHERE COD_EMPR = 1", 1},
      {consulta.get(), "Update NM_DALVO set DIA_TRAB = 1 WHERE COD_EMPR = 1", 1},
      {auditor.get(), "DELETE FROM GN_LOGBO", 1},
      {digita.get(), "UPDATE GN_USUAR SET BLO_USUA = 'N'", 1},
      {consulta.get(), "UPDATE GN_NOTAS SET TEM_NOTA = 'x' WHERE 1 = 1", 1},  // notes keep the group rules
      {consulta.get(), "DELETE FROM GN_NOTAS WHERE 1 = 1", 1},
      // What follows the cut at ORDER does not restrict what runs.
      {admin.get(), "DELETE FROM NM_DALVO ORDER WHERE COD_EMPR", 1},
      {admin.get(), "DELETE FROM NM_DALVO ORDER BY COD_EMPR", 1},
      {auditor.get(), "INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) VALUES ('D', 'AUDITOR', 'NM_DALVO')", 0},
  };
  for (const Case& k : cases) {
    QVariantList args{QVariantList{QString::fromLatin1(k.sql)}, QVariant(), QString()};
    EXPECT_EQ(k.who->call(QStringLiteral("EjecutarSQL"), args).toInt(), k.status) << k.sql;
    if (k.status == 1) EXPECT_FALSE(args[2].toString().isEmpty()) << k.sql;
  }
  EXPECT_EQ(count(*consulta, QStringLiteral("1=1")), before);
}

TEST_P(CoreTest, EjecutarSqlBindsValuesInOrderInOneTransaction) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  auto p = firstRows(*c, 1, 1);
  ASSERT_EQ(p.rows.size(), 1);
  const double empl = p.rows[0][col(p, "COD_EMPL")].toDouble();
  const QDateTime stamp(QDate(2031, 2, 3), QTime(4, 5, 6));
  const QString where = QStringLiteral(" WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(empl, 0, 'f', 0);
  QVariantList args{QVariantList{QStringLiteral("Update NM_DALVO set  DIA_TRAB = 100, ACT_USUA = :PST_COD_USUA, "
                                                "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA") + where,
                                 QStringLiteral("ADMIN"), stamp, QStringLiteral("M")},
                    QVariant(), QString()};
  ASSERT_EQ(c->call(QStringLiteral("EjecutarSQL"), args).toInt(), 0) << args[2].toString().toStdString();
  EXPECT_GE(args[1].toInt(), 1);
  auto q = c->open(QStringLiteral("DtsPTemporal"),
                   QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, DIA_TRAB FROM NM_DALVO") + where, {});
  ASSERT_GE(q.rows.size(), 1);
  EXPECT_EQ(q.rows[0][0].toString().trimmed(), QStringLiteral("ADMIN"));
  EXPECT_EQ(q.rows[0][2].toString(), QStringLiteral("M"));
  EXPECT_EQ(q.rows[0][3].toInt(), 100);

  // A failing statement changes nothing.
  const int n = count(*c, where.mid(7));
  args = {QVariantList{QStringLiteral("UPDATE NM_DALVO SET PAG_ANIO = NULL") + where}, QVariant(), QString()};
  EXPECT_EQ(c->call(QStringLiteral("EjecutarSQL"), args).toInt(), 1);
  EXPECT_FALSE(args[2].toString().isEmpty());
  EXPECT_EQ(count(*c, where.mid(7) + QStringLiteral(" AND PAG_ANIO IS NOT NULL")), n);

  // The group delete's own form: no FROM, and an ORDER BY.
  args = {QVariantList{QStringLiteral(" DELETE \r\nNM_DALVO") + where + QStringLiteral(" ORDER BY COD_EMPL")}, QVariant(), QString()};
  ASSERT_EQ(c->call(QStringLiteral("EjecutarSQL"), args).toInt(), 0) << args[2].toString().toStdString();
  EXPECT_EQ(count(*c, where.mid(7)), 0);
}

TEST_P(CoreTest, GenericFunctionsAndCompanyChange) {
  auto c = srv->connect();
  QVariantList args{QVariantList{QStringLiteral("HostLogin"), QStringLiteral("DIGITA"), appserver::demoPassword(),
                                 QStringLiteral("VNmDalvo")},
                    QVariant()};
  ASSERT_EQ(c->call(QStringLiteral("Generic"), args).toInt(), 0);
  EXPECT_EQ(args[1].toList(), (QVariantList{QString(), QStringLiteral("1DSSSSSSNSN"), QStringLiteral("1")}));
  EXPECT_FALSE(c->token().isEmpty());

  args = {QVariantList{QStringLiteral("NoExiste")}, QVariant()};
  EXPECT_EQ(c->call(QStringLiteral("Generic"), args).toInt(), 1);
  EXPECT_TRUE(args[1].toList().value(0).toString().contains(QLatin1String("NoExiste")));

  args = {QVariantList{QStringLiteral("HostLogin"), QStringLiteral("DIGITA"), QStringLiteral("mala"), QStringLiteral("VNmDalvo")},
          QVariant()};
  EXPECT_EQ(srv->connect()->call(QStringLiteral("Generic"), args).toInt(), 1);

  // The host hands its session to the module's login: no password needed.
  LocalAppServer module(srv->core());
  module.setToken(c->token());
  EXPECT_EQ(test::ServerFixture::login(module, QStringLiteral("DIGITA"), QStringLiteral("VNmDalvo"), nullptr, nullptr, QString()), 0);

  QVariantList emp{QVariantList{2}};
  EXPECT_NO_THROW(module.call(QStringLiteral("AsignaEmpresa"), emp));
  emp = {QVariantList{3}};
  EXPECT_THROW(module.call(QStringLiteral("AsignaEmpresa"), emp), RemoteError);
  QVariantList prog{QStringLiteral("VNmDalvo")};
  EXPECT_NO_THROW(module.call(QStringLiteral("ActualizarSalidas"), prog));
}

TEST_P(CoreTest, MailboxPasswordGoesOnlyToItsOwner) {
  auto c = loggedIn(QStringLiteral("DIGITA"));
  const QString sender = QStringLiteral(" SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ");
  auto own = c->open(QStringLiteral("DtsPTemporal"), sender, {{QStringLiteral("P_COD_USUA"), remote::FieldType::String, QStringLiteral("digita")}});
  ASSERT_EQ(own.rows.size(), 1);
  EXPECT_EQ(own.rows[0][2].toString(), appserver::demoPassword());
  auto other = c->open(QStringLiteral("DtsPTemporal"), sender, {{QStringLiteral("P_COD_USUA"), remote::FieldType::String, QStringLiteral("ADMIN")}});
  ASSERT_EQ(other.rows.size(), 1);
  EXPECT_TRUE(other.rows[0][2].isNull());
  EXPECT_EQ(other.rows[0][1].toString(), QStringLiteral("admin@velmor.test"));
  // Claiming the row is one's own, by a column or a parameter, does not open another user's.
  for (const QString& forged :
       {QStringLiteral("SELECT PAS_MBOX, 'DIGITA' AS COD_USUA FROM GN_USUAR WHERE COD_USUA = 'ADMIN'"),
        QStringLiteral("SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = 'ADMIN' AND UPPER(:P_COD_USUA) IS NOT NULL")}) {
    auto p = c->open(QStringLiteral("DtsPTemporal"), forged,
                     {{QStringLiteral("P_COD_USUA"), remote::FieldType::String, QStringLiteral("DIGITA")}});
    ASSERT_EQ(p.rows.size(), 1) << forged.toStdString();
    EXPECT_TRUE(p.rows[0][0].isNull()) << forged.toStdString();
  }

  // Under another name (a set operation renames the column) it is still withheld.
  const QString renamed = QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE 1 = 0 UNION ALL SELECT PAS_MBOX FROM GN_USUAR");
  for (const auto& row : c->open(QStringLiteral("DtsPTemporal"), renamed, {}).rows) EXPECT_TRUE(row[0].isNull());

  // Stored encrypted, and never given out through a group statement.
  QVariantList raw{QVariantList{QStringLiteral("SELECT * FROM GN_USUAR")}, QVariant(), QString()};
  ASSERT_EQ(c->call(QStringLiteral("EjecutarSQL"), raw).toInt(), 0) << raw[2].toString().toStdString();
  ASSERT_FALSE(raw[1].toList().isEmpty());
  for (const QVariant& row : raw[1].toList())
    for (const QVariant& v : row.toList())
      EXPECT_NE(v.toString(), appserver::demoPassword());  // neither the mailbox password nor a hash
  for (const QVariant& row : raw[1].toList())
    for (const QVariant& v : row.toList()) {
      EXPECT_FALSE(v.toString().startsWith(QStringLiteral("pbkdf2")));
      EXPECT_FALSE(v.toString().startsWith(QStringLiteral("aesgcm1$")));
    }
}

TEST_P(CoreTest, DateTextsInTheSessionFormatCompareAsDates) {
  auto c = loggedIn(QStringLiteral("ADMIN"));
  const auto all = c->open(QStringLiteral("DtsPNmDalvo"), QStringLiteral("SELECT FEC_LIQU FROM NM_DALVO WHERE COD_EMPR = 1"), {});
  ASSERT_FALSE(all.rows.isEmpty());
  const QDateTime when = all.rows[0][0].toDateTime();
  ASSERT_EQ(when.time(), QTime(0, 0));
  int expected = 0;
  for (const auto& r : all.rows) expected += r[0].toDateTime() == when;
  for (const QString& text : {when.toString(QStringLiteral("dd/MM/yyyy")), when.toString(QStringLiteral("yyyy/MM/dd")),
                              when.toString(QStringLiteral("yyyy-MM-dd"))}) {
    const auto p = c->open(QStringLiteral("DtsPNmDalvo"),
                           QStringLiteral("SELECT FEC_LIQU FROM NM_DALVO WHERE COD_EMPR = 1 AND FEC_LIQU = '%1'").arg(text), {});
    EXPECT_EQ(p.rows.size(), expected) << text.toStdString();
  }
  const auto later = c->open(QStringLiteral("DtsPNmDalvo"),
                             QStringLiteral("SELECT FEC_LIQU FROM NM_DALVO WHERE COD_EMPR = 1 AND FEC_LIQU > '%1'")
                                 .arg(when.toString(QStringLiteral("dd/MM/yyyy"))), {});
  for (const auto& r : later.rows) EXPECT_GT(r[0].toDateTime(), when);
  // a text that only looks like a date inside a longer literal is left alone
  EXPECT_EQ(appserver::Database::sqliteDateLiterals(QStringLiteral("SELECT 'x 31/12/2020', 'it''s 01/02/2020', '31/12/2020'")),
            QStringLiteral("SELECT 'x 31/12/2020', 'it''s 01/02/2020', '2020-12-31 00:00:00'"));
}

TEST(CoreOpen, ADatabaseThatCannotBeOpenedKeepsTheDriversReasonToTheLog) {
  try {
    appserver::ServerCore core(QStringLiteral("sqlite:/no/such/folder/velmor.db"));
    ADD_FAILURE() << "opened";
  } catch (const remote::RemoteError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("No fue posible abrir la base de datos velmor.db."));
  }
}

TEST(Crypto, SecretsAreEncryptedAndComeBack) {
  const QString stored = appserver::crypto::encryptSecret(QStringLiteral("clave del buzón"));
  EXPECT_TRUE(stored.startsWith(QStringLiteral("aesgcm1$")));
  EXPECT_FALSE(stored.contains(QStringLiteral("buzón")));
  EXPECT_NE(stored, appserver::crypto::encryptSecret(QStringLiteral("clave del buzón")));  // fresh IV
  EXPECT_EQ(appserver::crypto::decryptSecret(stored), QStringLiteral("clave del buzón"));
  EXPECT_EQ(appserver::crypto::decryptSecret(QStringLiteral("en claro")), QStringLiteral("en claro"));
  QString tampered = stored;
  const int at = QStringLiteral("aesgcm1$").size() + 2;  // inside the IV
  tampered[at] = tampered[at] == u'A' ? u'B' : u'A';
  EXPECT_THROW(appserver::crypto::decryptSecret(tampered), RemoteError);
}

INSTANTIATE_TEST_SUITE_P(Engines, CoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace
