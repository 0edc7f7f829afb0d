// The connection component (identities, connect and its error text) and the
// generic remote-function call.
#include "data/ClassRegistry.h"
#include "data/UCliAncestro.h"
#include "data/USDCOMConnection.h"
#include "platform/db/Connector.h"
#include "platform/db/DbErrors.h"

#include <gtest/gtest.h>

namespace {

// A server that answers "Generic" with a scripted reply and records what it got.
class ScriptedServer : public remote::IAppServer {
 public:
  // Opening and applying return empty results, because these tests exercise only connecting and
  // call().
  remote::DataPacket open(const QString&, const QString&, const remote::Params&) override {
    return {};
  }
  remote::ApplyResult applyUpdates(const QString&, const QString&, const remote::Delta&,
                                   int) override {
    return {};
  }
  // The method and arguments are recorded before the scripted failure is thrown, so a test can
  // inspect the request even when the call fails. The reply goes back through the second argument,
  // in place, and the status is the return value.
  QVariant call(const QString& method, QVariantList& args) override {
    methods.append(method);
    received = args;
    if (!failWith.isEmpty())
      throw remote::RemoteError(failWith);
    // The guard keeps a call with fewer than two arguments from writing past the end of the list.
    if (args.size() > 1)
      args[1] = reply;
    return status;
  }
  QString peerName() const override { return QStringLiteral("scripted"); }

  QStringList methods;
  QVariantList received;
  QVariant reply;
  QVariant status = 0;
  QString failWith;
};

// Installs a connector for the life of a scope. The destructor clears the connector and does not
// restore an earlier one, so a second scope in the same test replaces the first, and none is left
// once either of them ends.
struct ConnectorScope {
  explicit ConnectorScope(remote::ConnectorFn fn) { remote::setConnector(std::move(fn)); }
  ~ConnectorScope() { remote::setConnector(nullptr); }
};

// Braces and upper case match the form in which the connection reads its class ids back, so the
// getters can be compared with these constants directly.
const QString kGuid = QStringLiteral("{8E3B7C21-4D2A-4F0B-9C6E-1A2B3C4D5E6F}");
const QString kGuidNet = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

}  // namespace

TEST(SDCOMConnection, ConnectsThroughTheConnectorWithComputerAndServerName) {
  auto server = std::make_shared<ScriptedServer>();
  QString askedComputer, askedProgId;
  // Captures by reference, so the strings must be declared before the scope object, which is
  // destroyed first.
  ConnectorScope scope([&](const QString& computer, const QString& progId) {
    askedComputer = computer;
    askedProgId = progId;
    return server;
  });
  SDCOMConnection conn;
  conn.setName(QStringLiteral("DCOMCnction"));
  conn.setComputerName(QStringLiteral("srv:50051"));
  conn.setServerName(QStringLiteral("VNmDalvo.VNmDalvoDmr"));
  // Setting the name, computer and server must not connect by itself; only asking for the server
  // does.
  EXPECT_FALSE(conn.Connected());
  EXPECT_EQ(conn.appServer(), server);  // connects on first use
  EXPECT_TRUE(conn.Connected());
  EXPECT_EQ(askedComputer, QStringLiteral("srv:50051"));
  EXPECT_EQ(askedProgId, QStringLiteral("VNmDalvo.VNmDalvoDmr"));
  conn.setConnected(false);
  EXPECT_FALSE(conn.Connected());
}

// The connector's exception must surface as an Exception whose text names the component, the
// computer, the server and the underlying reason.
TEST(SDCOMConnection, FailureRaisesTheComposedText) {
  ConnectorScope scope([](const QString&, const QString&) -> remote::AppServerPtr {
    throw remote::RemoteError(QStringLiteral("connection refused"));
  });
  // An empty or blank computer name is shown as LocalMachine, while any other name is shown as
  // given.
  struct Case {
    QString computer;
    QString shown;
  } cases[] = {{QString(), QStringLiteral("LocalMachine")},
               {QStringLiteral("   "), QStringLiteral("LocalMachine")},
               {QStringLiteral("apps01:50051"), QStringLiteral("apps01:50051")}};
  for (const Case& c : cases) {
    SDCOMConnection conn;
    conn.setName(QStringLiteral("DCOMCnction"));
    conn.setComputerName(c.computer);
    conn.setServerName(QStringLiteral("VNmDalvoBD.VNmDalvo"));
    try {
      conn.setConnected(true);
      // Reached only if connecting did not throw. FAIL leaves the test at once, so the remaining
      // cases are not run.
      FAIL() << "no error";
    } catch (const Exception& e) {
      // The parts are separated by single carriage returns without line feeds, and the whole text
      // is compared, so a change to any label or separator breaks this check.
      EXPECT_EQ(e.Message(), QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\r"
                                            "ComputerName: ") +
                                 c.shown +
                                 QStringLiteral("\rServer Name: VNmDalvoBD.VNmDalvo\r\r"
                                                "Error message:\rconnection refused"));
    }
    // A failed attempt must not leave the component marked as connected.
    EXPECT_FALSE(conn.Connected());
  }
}

TEST(SDCOMConnection, IdentityWritesLookUpTheRegistryAndDisconnect) {
  // The registry is static and shared by the whole process, so it is emptied here and again at the
  // end to keep entries from leaking between tests.
  ClassRegistry::clear();
  ClassRegistry::registerClass(QUuid::fromString(kGuid), QStringLiteral("VNmDalvo.VNmDalvoDmr"));
  ClassRegistry::registerClass(QUuid::fromString(kGuidNet), QStringLiteral("VNmDalvoBD.VNmDalvo"));
  // Counts calls to the connector, which makes an unexpected reconnection visible in the total at
  // the end.
  int connects = 0;
  ConnectorScope scope([&](const QString&, const QString&) {
    ++connects;
    return std::make_shared<ScriptedServer>();
  });
  SDCOMConnection conn;

  // Class id -> programmatic name, and back.
  conn.setServerGUID(kGuid.toLower());
  // The id was written in lower case and is read back in upper case with its braces.
  EXPECT_EQ(conn.ServerGUID(), kGuid);
  EXPECT_EQ(conn.ServerName(), QStringLiteral("VNmDalvo.VNmDalvoDmr"));
  conn.setServerGUIDNet(kGuidNet);
  EXPECT_EQ(conn.ServerNameNet(), QStringLiteral("VNmDalvoBD.VNmDalvo"));
  conn.setServerNameNet(QStringLiteral("Otro.Servidor"));
  EXPECT_EQ(conn.ServerGUIDNet(), QString());  // unknown: all zero, read as empty
  conn.setServerNameNet(QStringLiteral("vnmdalvobd.vnmdalvo"));
  // The name lookup ignores case, so a lower-case name still finds the registered class id.
  EXPECT_EQ(conn.ServerGUIDNet(), kGuidNet);
  // An unregistered class id leaves the name as it was.
  conn.setServerGUIDNet(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
  // The name is still the lower-case text written last, not the spelling in the registry.
  EXPECT_EQ(conn.ServerNameNet(), QStringLiteral("vnmdalvobd.vnmdalvo"));
  conn.setServerGUIDNet(QString());
  EXPECT_EQ(conn.ServerGUIDNet(), QString());
  conn.setPublicKeyToken(QStringLiteral("0123456789ABCDEF"));
  EXPECT_EQ(conn.PublicKeyToken(), QStringLiteral("0123456789ABCDEF"));
  // Text that cannot be parsed as a class id raises an error. It is not treated as an unknown id.
  EXPECT_THROW(conn.setServerGUID(QStringLiteral("no-es-un-guid")), Exception);

  // Writing the current name keeps the connection; another name drops it.
  conn.setConnected(true);
  conn.setServerNameNet(conn.ServerNameNet());
  EXPECT_TRUE(conn.Connected());
  conn.setServerNameNet(QStringLiteral("VNmDalvoBD.VNmDalvo"));
  EXPECT_FALSE(conn.Connected());

  // While a stored form is read, identity writes keep the connection and
  // a stored class id is not replaced by a lookup.
  conn.setConnected(true);
  // The loading flag has to be set before the writes below, because the same kind of write drops
  // the connection when the flag is off.
  conn.setLoading(true);
  conn.setServerGUIDNet(kGuidNet);
  conn.setServerName(QStringLiteral("Sin.Registro"));
  conn.setComputerName(QStringLiteral("otro"));
  EXPECT_TRUE(conn.Connected());
  // Sin.Registro has no registry entry. Outside loading, an unregistered name clears the class id,
  // as the Net pair showed above, but here the stored id survives.
  EXPECT_EQ(conn.ServerGUID(), kGuid);
  conn.setLoading(false);
  // The class id is the one already held, but loading is over and the name is still the
  // unregistered one, so this write ends the connection.
  conn.setServerGUID(kGuid);
  EXPECT_FALSE(conn.Connected());
  // One connection for each setConnected(true) above. The writes made while loading caused no
  // further one.
  EXPECT_EQ(connects, 2);
  ClassRegistry::clear();
}

// The request is one list holding the function name followed by the arguments. In the reply list,
// element 0 is the error text and the rest are results. For example {"", 10, "x"} gives an empty
// error and the output {10, "x"}, while the status comes from the return value of the call.
TEST(ExecRemoteFunctionTS, FramesTheRequestAndSplitsTheReply) {
  auto server = std::make_shared<ScriptedServer>();
  ConnectorScope scope([&](const QString&, const QString&) { return server; });
  SDCOMConnection conn;

  struct Case {
    const char* what;
    QVariant in;
    QVariantList expectedRequest;
    QVariant reply;
    QVariant status;
    int expectedStatus;
    QString expectedError;
    QVariant expectedOut;
  } cases[] = {
      {"no arguments: only the function name", QVariant(), {QStringLiteral("Fn")},
       QVariantList{QStringLiteral("")}, 0, 0, QString(), QVariantList()},
      {"arguments follow the name", QVariantList{1, QStringLiteral("b")},
       {QStringLiteral("Fn"), 1, QStringLiteral("b")},
       QVariantList{QString(), 10, QStringLiteral("x")}, 0, 0, QString(),
       QVariantList{10, QStringLiteral("x")}},
      {"error text only: empty results", QVariantList{}, {QStringLiteral("Fn")},
       QVariantList{QStringLiteral("falló")}, 3, 3, QStringLiteral("falló"), QVariantList()},
      {"no reply array: empty results", QVariantList{7}, {QStringLiteral("Fn"), 7}, QVariant(),
       0, 0, QString(), QVariantList()},
      {"a scalar argument is not sent", QVariant(5), {QStringLiteral("Fn")},
       QVariantList{QString()}, 0, 0, QString(), QVariantList()},
  };
  for (const Case& c : cases) {
    server->reply = c.reply;
    server->status = c.status;
    // Both outputs start with leftover text to prove that each call overwrites them, even when
    // there is no error and no result.
    QVariant out = QStringLiteral("stale");
    QString error = QStringLiteral("stale");
    const int status =
        TFrmCliAncestro::ExecRemoteFunctionTS(&conn, QStringLiteral("Fn"), c.in, out, error);
    // The remote method is Generic in each case; the function wanted travels inside the first
    // argument.
    EXPECT_EQ(server->methods.last(), QStringLiteral("Generic")) << c.what;
    EXPECT_EQ(server->received.value(0).toList(), c.expectedRequest) << c.what;
    EXPECT_EQ(status, c.expectedStatus) << c.what;
    EXPECT_EQ(error, c.expectedError) << c.what;
    // The type is checked apart from the value so that no results means an empty list and not an
    // invalid variant, also when the server returned no array.
    EXPECT_EQ(out.metaType().id(), QMetaType::QVariantList) << c.what;
    EXPECT_EQ(out, c.expectedOut) << c.what;
  }
}

// Failures of different origin, in the call, in connecting, or from a null connection, must all
// come back as status 1 with a text and must not escape as exceptions.
TEST(ExecRemoteFunctionTS, ErrorsBecomeStatusOneWithTheMessage) {
  auto server = std::make_shared<ScriptedServer>();
  server->failWith = QStringLiteral("se cayó el servidor");
  ConnectorScope scope([&](const QString&, const QString&) { return server; });
  SDCOMConnection conn;
  QVariant out;
  QString error;
  EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunction(&conn, QStringLiteral("Fn'X"), QVariant(), out, error),
            1);
  // A quote inside the function name is doubled within the quoted text, so Fn'X appears as
  // 'Fn''X'.
  EXPECT_EQ(error, QStringLiteral("Error al llamar la función remota 'Fn''X'\r\nError: se cayó el servidor"));
  EXPECT_FALSE(out.isValid());

  // A server that cannot be reached: the connection's own text is the reason.
  ConnectorScope unreachable([](const QString&, const QString&) -> remote::AppServerPtr {
    throw remote::RemoteError(QStringLiteral("failed to connect to all addresses"));
  });
  // A new component is needed because conn has already obtained its server from the first
  // connector and would not ask the second one.
  SDCOMConnection offline;
  offline.setName(QStringLiteral("DCOMCnction"));
  // Passing the base class pointer checks that the call also works for callers that know only the
  // general server type.
  TCustomRemoteServer* any = &offline;
  EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(any, QStringLiteral("Fn"), QVariant(), out, error), 1);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error al llamar la función remota 'Fn'\r\nError: SDCOM DCOMCnction.")))
      << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral("Error message:\rfailed to connect to all addresses")));

  // No connection at all is reported the same way, not a crash.
  EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(static_cast<SDCOMConnection*>(nullptr),
                                                  QStringLiteral("Fn"), QVariant(), out, error),
            1);
  // Only the common prefix is checked, as the reason that follows it is not fixed by this test.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error al llamar la función remota 'Fn'\r\nError: ")));
}
