/*
 * Holds two server identities, each a class id paired with a programmatic name, and opens one
 * connection from the computer name and m_serverName. Writing one half of an identity looks up the
 * other in ClassRegistry. Identity changes drop the open connection first, except while a stored
 * form is loading. appServer connects on demand through setConnected, which turns failures into
 * one composed text.
 */
#include "data/USDCOMConnection.h"

#include "data/ClassRegistry.h"
#include "data/DataErrors.h"
#include "platform/db/Connector.h"

#include <QRegularExpression>

SDCOMConnection::SDCOMConnection(QObject* owner) : QObject(owner) {}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::disconnectUnlessLoading() {
  if (!m_loading)
    setConnected(false);
}

// A null QUuid results both from malformed text and from a GUID of zeros, so the pattern and the
// minimum length of 36 tell them apart: "0-0" raises an error although it matches the pattern.
QUuid SDCOMConnection::parseGuid(const QString& text) {
  static const QRegularExpression zero(QStringLiteral("^\\{?[0-]+\\}?$"));
  const QString trimmed = text.trimmed();
  const QUuid id = QUuid::fromString(trimmed);
  if (id.isNull() && !(trimmed.size() >= 36 && zero.match(trimmed).hasMatch()))
    data::raiseError(QStringLiteral("'%1' no es un GUID válido").arg(text));
  return id;
}

void SDCOMConnection::setComputerName(const QString& value) {
  if (value == m_computerName)
    return;
  disconnectUnlessLoading();
  m_computerName = value;
}

static QString guidText(const QUuid& id) {
  return id.isNull() ? QString() : id.toString(QUuid::WithBraces).toUpper();
}

QString SDCOMConnection::ServerGUID() const { return guidText(m_serverGuid); }

// Disconnects even when the value is the same. Text that cannot be parsed raises after that, with
// the old id kept. Clearing the id, or giving one that is not registered, leaves the server name
// as it was.
void SDCOMConnection::setServerGUID(const QString& value) {
  disconnectUnlessLoading();
  if (value.isEmpty()) {
    m_serverGuid = QUuid();
    return;
  }
  m_serverGuid = parseGuid(value);
  if (auto progId = ClassRegistry::progIdFromClassId(m_serverGuid))
    m_serverName = *progId;
}

void SDCOMConnection::setServerName(const QString& value) {
  if (value == m_serverName)
    return;
  // While loading, the id is not looked up, so a stored id already read is kept. Otherwise a name
  // that is not registered clears the id, so that it cannot describe another server.
  if (!m_loading) {
    setConnected(false);
    m_serverGuid = ClassRegistry::classIdFromProgId(value).value_or(QUuid());
  }
  m_serverName = value;
}

QString SDCOMConnection::ServerGUIDNet() const { return guidText(m_serverGuidNet); }

void SDCOMConnection::setServerGUIDNet(const QString& value) {
  disconnectUnlessLoading();
  if (value.isEmpty()) {
    m_serverGuidNet = QUuid();
    return;
  }
  m_serverGuidNet = parseGuid(value);
  if (auto progId = ClassRegistry::progIdFromClassId(m_serverGuidNet))
    m_serverNameNet = *progId;
}

void SDCOMConnection::setServerNameNet(const QString& value) {
  if (value == m_serverNameNet)
    return;
  // Same rule as setServerName: loading keeps the stored id.
  if (!m_loading) {
    setConnected(false);
    m_serverGuidNet = ClassRegistry::classIdFromProgId(value).value_or(QUuid());
  }
  m_serverNameNet = value;
}

QString SDCOMConnection::connectionErrorText(const QString& errorMessage) const {
  const QChar cr(u'\r');
  QString text = QStringLiteral("SDCOM ") + Name() + QStringLiteral(". Non successful connection Server!") + cr + cr;
  if (!m_computerName.trimmed().isEmpty())
    text += QStringLiteral("ComputerName: ") + m_computerName;
  else
    text += QStringLiteral("ComputerName: LocalMachine");
  text += cr + QStringLiteral("Server Name: ") + m_serverName + cr + cr + QStringLiteral("Error message:") + cr +
          errorMessage;
  return text;
}

// Asking for the current state does nothing and emits no signal. A failed attempt leaves m_server
// empty, so Connected() stays false and a later call can try again.
void SDCOMConnection::setConnected(bool value) {
  if (value == Connected())
    return;
  try {
    if (value)
      m_server = remote::connect(m_computerName, m_serverName);
    else
      m_server.reset();
  } catch (const std::exception& e) {
    m_server.reset();
    data::raiseError(connectionErrorText(errorText(e)));
  }
  // A connector that returns no server without throwing is a failure too. The check is outside the
  // try, so its text cannot be caught above and composed twice.
  if (value && !m_server)
    data::raiseError(connectionErrorText(QStringLiteral("No se obtuvo el servidor de aplicaciones")));
  emit connectedChanged(value);
}

remote::AppServerPtr SDCOMConnection::appServer() {
  if (!m_server)
    setConnected(true);
  return m_server;
}
