// The data-access units against the real server core (seeded SQLite,
// in-process connection): open, post, delete and insert applied at once,
// rejected changes through both reconcile handlers, rights refusals, the
// direct query and the generic remote call.
#include "common/ServerFixture.h"
#include "appserver/transport/GrpcAppServer.h"
#include "appserver/transport/GrpcServer.h"
#include "data/UCliAncestro.h"
#include "data/UReconcileErrorDialog.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USQuery.h"
#include "platform/db/Connector.h"
#include "platform/db/Fields.h"
#include "platform/ui/Ui.h"

#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <map>

namespace {

// The filter on COD_EMPR = 1 is repeated in the direct query test, which compares its count with
// the rows this statement returns.
const QString kSelect = QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
// Field names in the form Locate takes them. keyOf splits the same string, so the values it
// returns are in matching order.
const QString kKey = QStringLiteral("COD_EMPR;COD_EMPL;NRO_CONT;FEC_LIQU;TIP_LIQU");

// One seeded database per backend, served in-process or over gRPC.
struct Backend {
  // The gRPC server is built on this fixture's core. Members are destroyed in reverse order, so
  // declaring the fixture first makes the gRPC server go away before the core it uses.
  std::unique_ptr<test::ServerFixture> server;
  std::unique_ptr<appserver::GrpcServer> grpc;
};

// The names are more than labels: backend() reads the database from the postgres prefix and the
// transport from the grpc part. PostgreSQL is added only when it is available, so the set of tests
// can differ between machines.
std::vector<std::string> backends() {
  std::vector<std::string> names{"sqlite_embedded", "sqlite_grpc"};
  if (test::ServerFixture::postgresAvailable())
    names.push_back("postgres_embedded");
  return names;
}

class WithServer : public ::testing::TestWithParam<std::string> {
 protected:
  // The databases live for a whole test suite, so changes made by one test are still there for the
  // next one on the same backend. They are released here, after the last test.
  static void TearDownTestSuite() { s_backends.clear(); }

  void SetUp() override { useUser(QStringLiteral("ADMIN")); }
  // Clearing the connector keeps its captured backend pointer from being used after the suite has
  // released the backends.
  void TearDown() override { remote::setConnector(nullptr); }

  static Backend& backend(const std::string& name) {
    // Creates an empty entry on first use, and the check below fills it. References to map
    // elements stay valid when others are inserted, so the pointer taken in useUser holds until
    // the map is cleared.
    Backend& b = s_backends[name];
    if (!b.server) {
      b.server = std::make_unique<test::ServerFixture>(
          name.rfind("postgres", 0) == 0 ? test::ServerFixture::postgres(40)
                                         : test::ServerFixture::sqlite(40));
      if (name.find("grpc") != std::string::npos) {
        // Port 0 lets the system pick a free port, so clients must ask address() for the real one
        // after the start.
        b.grpc = std::make_unique<appserver::GrpcServer>(b.server->core(), QStringLiteral("127.0.0.1:0"));
        b.grpc->start();
      }
    }
    return b;
  }

  // New connections (over this test's transport) log in as user.
  void useUser(const QString& user) {
    Backend* b = &backend(GetParam());
    // Replaces the connector for later connections only. A component that is already connected
    // keeps the user it logged in with, so call this before the first Open.
    remote::setConnector([b, user](const QString&, const QString&) -> remote::AppServerPtr {
      remote::AppServerPtr conn;
      if (b->grpc)
        conn = std::make_shared<appserver::GrpcAppServer>(b->grpc->address());
      else
        conn = b->server->connect();
      // The first element carries the login data. The third receives the message, which becomes
      // the error text when the call returns 1.
      QVariantList args{QVariantList{QString(), user, appserver::demoPassword(), QStringLiteral("C"), 1,
                                     QStringLiteral("VNmDalvo"), QStringLiteral("127.0.0.1"),
                                     QStringLiteral("LOCAL")},
                        QVariantList{}, QString()};
      if (conn->call(QStringLiteral("ProgramLogin"), args).toInt() == 1)
        throw remote::RemoteError(args[2].toString());
      return conn;
    });
  }

  // The main dataset as the decent-salary data module sets it up.
  std::unique_ptr<SClientDataSet> salaryDataSet(SDCOMConnection& conn,
                                                const QString& name = QStringLiteral("QryNmDalvo")) {
    // The dataset is returned closed and is given the address of the connection, so the connection
    // must be declared before the dataset in order to outlive it.
    auto ds = std::make_unique<SClientDataSet>();
    ds->setName(name);
    ds->setProviderName(QStringLiteral("DtsPNmDalvo"));
    ds->setRemoteServer(&conn);
    ds->setSMainTable(QStringLiteral("NM_DALVO"));
    ds->setSQL(QStringList{kSelect});
    return ds;
  }

  static QVariantList keyOf(TDataSet& ds) {
    QVariantList key;
    for (const QString& f : kKey.split(QLatin1Char(';')))
      key << ds.FieldByName(f)->Value();
    return key;
  }

  // The row as the server has it now, read through a fresh dataset.
  QVariant serverValue(const QVariantList& key, const QString& field) {
    // A connection and dataset of its own keep the check from seeing values that exist only in the
    // dataset under test. It logs in through whatever connector is installed at that moment.
    SDCOMConnection conn;
    auto ds = salaryDataSet(conn, QStringLiteral("QryCheck"));
    ds->Open();
    // A missing row gives a marker text instead of a failure, which lets the delete test assert
    // that the row is gone.
    if (!ds->Locate(kKey, key))
      return QStringLiteral("<no existe>");
    return ds->FieldByName(field)->Value();
  }

  static inline std::map<std::string, Backend> s_backends;
};

}  // namespace

// With the dataset's default settings, each Post or Delete must reach the server without a
// separate apply call, which shows as a change count of 0 and a matching value read back.
TEST_P(WithServer, PostDeleteAndInsertReachTheServerAtOnce) {
  SDCOMConnection conn;
  conn.setName(QStringLiteral("DCOMCnction"));
  auto ds = salaryDataSet(conn);
  ds->Open();
  ASSERT_GT(ds->RecordCount(), 2);
  // Each SQL line is followed by a line break, so even a single line ends with one.
  EXPECT_EQ(ds->CommandText(), kSelect + QStringLiteral("\r\n"));

  // Edit and post.
  ds->First();
  // The key is saved before editing so that the same row can be found again later, from this
  // dataset and from others.
  const QVariantList edited = keyOf(*ds);
  ds->Edit();
  ds->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(123);
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(serverValue(edited, QStringLiteral("DIA_TRAB")).toInt(), 123);

  // Insert a copy of the record with another settlement type.
  const QVariantList values = [&] {
    // The values are copied before Append, because Append moves the cursor to the new record and
    // the field objects then show that one.
    QVariantList v;
    for (TField* f : ds->FieldList())
      v << f->Value();
    return v;
  }();
  ds->Append();
  for (int i = 0; i < ds->FieldCount(); ++i)
    ds->Fields(i)->setValue(values[i]);
  // TIP_LIQU is part of the key, so changing it keeps the copy from colliding with the row it was
  // taken from.
  ds->FieldByName(QStringLiteral("TIP_LIQU"))->setAsString(QStringLiteral("X"));
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 0);
  const QVariantList inserted = keyOf(*ds);
  EXPECT_EQ(serverValue(inserted, QStringLiteral("TIP_LIQU")).toString(), QStringLiteral("X"));

  // Delete it again.
  const int before = ds->RecordCount();
  // The cursor is still on the inserted record, so that is the one deleted and the seeded rows are
  // untouched.
  ds->Delete();
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(ds->RecordCount(), before - 1);
  EXPECT_EQ(serverValue(inserted, QStringLiteral("TIP_LIQU")).toString(), QStringLiteral("<no existe>"));

  // Without AutoApply the change stays here.
  ds->setAutoApply(false);
  // The cursor has moved since the first edit, so the saved key is used to return to that row.
  ds->Locate(kKey, edited);
  ds->Edit();
  ds->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(200);
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 1);
  // The server still has the 123 posted at the start. The 200 exists only in this dataset until
  // ApplyUpdates sends it.
  EXPECT_EQ(serverValue(edited, QStringLiteral("DIA_TRAB")).toInt(), 123);
  EXPECT_EQ(ds->ApplyUpdates(-1), 0);
  EXPECT_EQ(serverValue(edited, QStringLiteral("DIA_TRAB")).toInt(), 200);
}

TEST_P(WithServer, RefusedChangeKeepsTheChangeAndNamesTheDataset) {
  // SetUp installed the administrator's connector, so this must run before the dataset opens its
  // connection.
  useUser(QStringLiteral("CONSULTA"));  // may query, may not modify
  SDCOMConnection conn;
  auto ds = salaryDataSet(conn);
  ds->Open();
  ds->Edit();
  ds->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(5);
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message is the server's refusal with the dataset name in front, which tells the user
    // which dataset failed.
    EXPECT_EQ(e.Message(),
              QStringLiteral("QryNmDalvo: El usuario no tiene permiso para modificar registros"));
  }
  // The record was posted locally before the server refused it, so the dataset is back in browse
  // mode with the change still pending.
  EXPECT_EQ(ds->ChangeCount(), 1);
  EXPECT_EQ(ds->State(), dsBrowse);
}

// Two users edit the same record; the second post is rejected by the server.
class Conflict : public WithServer {
 protected:
  // The order matters: both datasets are opened before either edits, so the second keeps the old
  // values when the first post changes the row. Each test starts with the second dataset in edit
  // mode, holding 302 but not yet posted.
  void SetUp() override {
    WithServer::SetUp();
    first = salaryDataSet(conn, QStringLiteral("QryPrimero"));
    second = salaryDataSet(conn, QStringLiteral("QrySegundo"));
    first->Open();
    second->Open();
    // The last record is used so that a test can move to the first one and have a different row to
    // change.
    first->Last();
    key = keyOf(*first);
    ASSERT_TRUE(second->Locate(kKey, key));
    // A value the record never had, so the first post is a real change.
    firstValue = 1000 + ++s_round;
    first->Edit();
    first->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(firstValue);
    first->Post();
    second->Edit();
    second->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(302);
  }
  // Declared before the datasets, which refer to it, so that it is destroyed after them.
  SDCOMConnection conn;
  std::unique_ptr<SClientDataSet> first, second;
  QVariantList key;
  int firstValue = 0;
  // Static because each test gets a new fixture object while the database lives on. Successive
  // rounds write 1001, 1002 and so on.
  static inline int s_round = 0;
};

TEST_P(Conflict, ASkippedChangeDoesNotHoldBackLaterOnes) {
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  // Answers the dialog as a user would: it picks the skip button by its object name and accepts.
  // One queued answer serves one dialog.
  auto skip = [](QDialog& dlg) {
    dlg.findChild<QRadioButton*>(QStringLiteral("RbSkip"))->setChecked(true);
    return int(QDialog::Accepted);
  };
  ui.queueModal(skip);
  second->Post();  // rejected and skipped: it stays pending
  // Cancel ends any open edit but does not discard the skipped change, which still counts as
  // pending.
  second->Cancel();
  EXPECT_EQ(second->ChangeCount(), 1);

  // The next record's change reaches the server although the skipped one is sent again.
  ui.queueModal(skip);
  second->First();
  const QVariantList other = keyOf(*second);
  // Were both rows the same, the test could not tell the skipped change from the later one.
  ASSERT_NE(other, key);
  second->Edit();
  second->FieldByName(QStringLiteral("DIA_TRAB"))->setAsInteger(303);
  second->Post();
  EXPECT_EQ(serverValue(other, QStringLiteral("DIA_TRAB")).toInt(), 303);
  EXPECT_EQ(serverValue(key, QStringLiteral("DIA_TRAB")).toInt(), firstValue);
  // This is conditional because the test does not fix which state the second rejection leaves
  // behind.
  if (second->State() != dsBrowse) second->Cancel();
  EXPECT_EQ(second->ChangeCount(), 1);  // only the skipped change is left
}

// This handler reports the conflict as an exception, so no scripted dialog is installed. The
// change stays pending and the server keeps the first user's value.
TEST_P(Conflict, AlternativeHandlerRaisesTheServersMessage) {
  second->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  try {
    second->Post();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("QrySegundo: El registro fue modificado o borrado por otro usuario"));
  }
  EXPECT_EQ(second->ChangeCount(), 1);
  EXPECT_EQ(serverValue(key, QStringLiteral("DIA_TRAB")).toInt(), firstValue);
}

TEST_P(Conflict, DefaultHandlerAsksAndReopensTheRecordForEditing) {
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  QString shownMessage;
  ui.queueModal([&](QDialog& dlg) {
    shownMessage = dlg.findChild<QLabel*>(QStringLiteral("ErrorMsg"))->text();
    dlg.findChild<QRadioButton*>(QStringLiteral("RbCorrect"))->setChecked(true);
    return int(QDialog::Accepted);
  });
  second->Post();  // the handler decides; no error reaches the caller
  EXPECT_EQ(shownMessage, QStringLiteral("El registro fue modificado o borrado por otro usuario"));
  // Exactly one dialog may appear, and it is identified by its form name.
  EXPECT_EQ(ui.modals, std::vector<QString>{QStringLiteral("ReconcileErrorForm")});
  // Choosing to correct puts the user back on the conflicting row in edit mode, with the 302 they
  // had typed still there.
  EXPECT_EQ(second->State(), dsEdit);
  EXPECT_EQ(keyOf(*second), key);
  EXPECT_EQ(second->FieldByName(QStringLiteral("DIA_TRAB"))->AsInteger(), 302);
  // Cancelling this edit drops only what was changed since the record was reopened. The earlier
  // rejected change remains, so the count is still 1.
  second->Cancel();
  EXPECT_EQ(second->ChangeCount(), 1);
}

TEST_P(Conflict, DefaultHandlerCancelLeavesBrowseMode) {
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  ui.queueModal([&](QDialog& dlg) {
    dlg.findChild<QRadioButton*>(QStringLiteral("RbCancel"))->setChecked(true);
    return int(QDialog::Accepted);
  });
  second->Post();
  EXPECT_EQ(second->State(), dsBrowse);
  EXPECT_EQ(second->ChangeCount(), 0);  // the change was undone here
  // Confirms that the dialog was really shown, since the other checks do not prove that the answer
  // was used.
  EXPECT_TRUE(ui.allUsed());
}

TEST_P(WithServer, DirectQueryRunsThroughTheGenericProvider) {
  SDCOMConnection conn;
  SQuery q;
  q.setName(QStringLiteral("QryCuenta"));
  q.setConnection(&conn);
  q.setSMainTable(QStringLiteral("NM_DALVO"));
  q.SQL().Add(QStringLiteral("SELECT COUNT(*) AS CUANTOS FROM NM_DALVO"));
  q.SQL().Add(QStringLiteral("WHERE COD_EMPR = :EMPRESA"));
  // The parameter list follows the SQL text: adding the line with :EMPRESA is enough to create the
  // parameter, before anything is opened.
  ASSERT_NE(q.Params().FindParam(QStringLiteral("EMPRESA")), nullptr);
  q.ParamByName(QStringLiteral("EMPRESA"))->setAsInteger(1);
  q.Open();
  SDCOMConnection other;
  auto ds = salaryDataSet(other);
  ds->Open();
  // The server's count must equal the number of rows the dataset loads for the same company, so no
  // seeded total is written into the test.
  EXPECT_EQ(q.FieldByName(QStringLiteral("CUANTOS"))->AsInteger(), ds->RecordCount());
  EXPECT_EQ(q.SMainTable(), QStringLiteral("NM_DALVO"));
  q.SQL().Add(QStringLiteral("AND 1 = 1"));
  // Any results held would no longer match the statement, so changing the SQL text closes the
  // query.
  EXPECT_FALSE(q.Active());
}

TEST_P(WithServer, GenericCallReachesNamedServerFunctions) {
  SDCOMConnection conn;
  QVariant out;
  QString error;
  EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunction(&conn, QStringLiteral("Ping"), QVariant(), out, error), 0);
  EXPECT_EQ(error, QString());
  // The results arrive as a list even when there is only one value.
  EXPECT_EQ(out, QVariant(QVariantList{QStringLiteral("OK")}));

  const int status = TFrmCliAncestro::ExecRemoteFunction(&conn, QStringLiteral("NoExiste"),
                                                         QVariantList{1}, out, error);
  // An unknown function must give a failing status and some text. The exact values are left open.
  EXPECT_NE(status, 0);
  EXPECT_FALSE(error.trimmed().isEmpty());
}

TEST_P(WithServer, GenericCallToAnUnreachableServer) {
  // Replaces the connector from SetUp and uses the computer name itself as the address, so the
  // name set below decides where the call goes.
  remote::setConnector([](const QString& computer, const QString&) -> remote::AppServerPtr {
    return std::make_shared<appserver::GrpcAppServer>(computer);
  });
  SDCOMConnection conn;
  conn.setName(QStringLiteral("DCOMCnction"));
  conn.setComputerName(QStringLiteral("127.0.0.1:1"));
  QVariant out;
  QString error;
  EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(&conn, QStringLiteral("Ping"), QVariant(), out, error), 1);
  const QString prefix = QStringLiteral("Error al llamar la función remota 'Ping'\r\nError: ");
  EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
  // The reason depends on the transport, so it is enough that some text follows the prefix.
  EXPECT_GT(error.size(), prefix.size());
}

// The backend name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, WithServer, ::testing::ValuesIn(backends()),
                         [](const auto& info) { return info.param; });
// A derived fixture is a suite of its own and needs its own instantiation; without it the conflict
// tests would not run.
INSTANTIATE_TEST_SUITE_P(Backends, Conflict, ::testing::ValuesIn(backends()),
                         [](const auto& info) { return info.param; });
