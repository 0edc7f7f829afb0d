#pragma once
// The application server core: database connection per thread, schema,
// demo data, providers, the resolver, late-bound methods and sessions.
// Transports (in-process, gRPC) call it through IServerCore; it is
// thread-safe and keeps no state but its settings (sessions live in the
// database, so several cores can serve one PostgreSQL database). Its parts:
// SessionStore (sessions), Login (the program login), StatementPolicy (what
// a client's statement may read and change), Resolver (applied changes).
//
// Late-bound methods (call(token, method, args)):
//   "Set_Appserver"       [conexion, servidor]                  -> none
//   "ProgramLogin"        [request(8), reply, errorText]        -> status
//        request: paramInicio, user, password, userType, company (int),
//        program, workstation address, connection type. Status 1: failure,
//        args[2] = message, no session. Status 2: the program requires a
//        launch marker (reply and session are produced). args[1] = reply
//        (16 elements); token := the new session on status 0 and 2.
//        An empty password is accepted when token already holds a live
//        session of the same user (a host that hands its session over).
//   "BuscarFechaServidor" []                                    -> QDateTime
//   "AsignaEmpresa"       [QVariantList{code}]                  -> none
//   "ActualizarSalidas"   [program]                             -> none
//   "EjecutarSQL"         [QVariantList{statement, p1, p2...}, reply, errorText]
//        -> status 0/1; parameters (":name" or "?") bound in order of
//        appearance; one transaction; args[1] = affected row count.
//   "Generic"             [QVariantList{function, ...}, out]    -> status
//        out := QVariantList{errorText, results...}. Functions:
//        "Ping"      ()                        -> {"", "OK"}        (no session needed)
//        "HostLogin" (user, password, program) -> {"", rightsText, companyCode}
//                     sets token; status 1 with the message on failure.
//        "ServerInfo" ()                       -> {"", engineCode, databaseName, version}
//        "CerrarSesion" ()                     -> {""}; ends the caller's session.
#include "appserver/ServerApi.h"
#include <QDateTime>
#include <memory>

namespace appserver {

class ServerCorePrivate;

class ServerCore : public IServerCore {
 public:
  // "sqlite:PATH" or "postgresql://user[:pw]@host[:port]/db". Throws
  // remote::RemoteError when the database cannot be opened.
  explicit ServerCore(const QString& dbUrl);
  ~ServerCore() override;

  void initSchema();            // creates every table and index; idempotent
  void seedDemo(int rows);      // demo data with `rows` decent-salary rows
  bool hasSchema();             // true when the tables exist
  bool isSeeded();              // true when demo companies exist

  // Session lifetime (sliding); default 12 hours or VELMOR_SESSION_HOURS.
  void setSessionTtlSeconds(int seconds);
  int sessionTtlSeconds() const;

  QString engineCode() const;   // "PG" or "SQLITE"
  QString databaseName() const;

  // IServerCore
  remote::DataPacket open(const QString& token, const QString& provider,
                          const QString& commandText, const remote::Params& params) override;
  void openTo(const QString& token, const QString& provider, const QString& commandText,
              const remote::Params& params, PacketSink& out) override;
  remote::ApplyResult applyUpdates(const QString& token, const QString& provider,
                                   const QString& commandText, const remote::Delta& delta,
                                   int maxErrors) override;
  QVariant call(QString& token, const QString& method, QVariantList& args) override;
  QVariant callFrom(const QString& peer, QString& token, const QString& method, QVariantList& args) override;
  bool hasSession(const QString& token) override;
  std::function<void()> statementCanceller() override;

 private:
  std::unique_ptr<ServerCorePrivate> d;
};

std::shared_ptr<ServerCore> makeServerCore(const QString& dbUrl);

// The demo users' password: setting VELMOR_DEMO_PASSWORD, default "velmor".
QString demoPassword();

} // namespace appserver
