#pragma once
// The connection component of a master form: one connection to the
// application server, identified by computer name and server class (class id
// and programmatic name), with a second identity for the managed
// implementation of the server. Client datasets use it as their RemoteServer.
// Connecting asks the process-wide connector (remote::connect) for the
// server; any failure is raised as one text that names the server.
#include "platform/db/TCustomRemoteServer.h"

#include <QObject>
#include <QString>
#include <QUuid>

class SDCOMConnection : public QObject, public TCustomRemoteServer {
  Q_OBJECT
 public:
  explicit SDCOMConnection(QObject* owner = nullptr);
  ~SDCOMConnection() override;

  // Component name (the objectName).
  QString Name() const { return objectName(); }
  void setName(const QString& name) { setObjectName(name); }

  // While set (a stored form being read), identity writes do not disconnect.
  bool Loading() const { return m_loading; }
  void setLoading(bool loading) { m_loading = loading; }

  // Server host; empty or blank is the local machine.
  QString ComputerName() const { return m_computerName; }
  void setComputerName(const QString& value);

  // Class identifier of the server in braced GUID text; empty while all zero.
  QString ServerGUID() const;
  void setServerGUID(const QString& value);
  // Programmatic identifier of the server; this is what a connection asks for.
  QString ServerName() const { return m_serverName; }
  void setServerName(const QString& value);

  // The managed server's identity, the same rules as above.
  QString ServerGUIDNet() const;
  void setServerGUIDNet(const QString& value);
  QString ServerNameNet() const { return m_serverNameNet; }
  void setServerNameNet(const QString& value);
  // Public key token of the managed server's assembly; stored only.
  QString PublicKeyToken() const { return m_publicKeyToken; }
  void setPublicKeyToken(const QString& value) { m_publicKeyToken = value; }

  bool Connected() const { return m_server != nullptr; }
  // Connects or disconnects. Failures raise Exception with the composed
  // text: "SDCOM <name>. Non successful connection Server!" ...
  void setConnected(bool value);
  void Open() { setConnected(true); }
  void Close() { setConnected(false); }

  // The server object (the open connection); connects first when needed.
  remote::AppServerPtr GetServer() { return appServer(); }

  // TCustomRemoteServer
  remote::AppServerPtr appServer() override;
  bool connected() const override { return Connected(); }

  // The text raised when connecting fails with errorMessage.
  QString connectionErrorText(const QString& errorMessage) const;

 signals:
  // After a connect or a disconnect.
  void connectedChanged(bool connected);

 private:
  void disconnectUnlessLoading();
  static QUuid parseGuid(const QString& text);

  QString m_computerName;
  QUuid m_serverGuid;
  QString m_serverName;
  QUuid m_serverGuidNet;
  QString m_serverNameNet;
  QString m_publicKeyToken;
  bool m_loading = false;
  remote::AppServerPtr m_server;
};
