/*
 * Runs a statement through the connection's provider: a changed text closes the query and
 * re-parses its parameters, and opening loads the returned fields and rows as read-only records.
 */
#include "data/USQuery.h"

#include "data/DataErrors.h"

namespace {
const QString kProvider = QStringLiteral("DtsPTemporal");
}

SQuery::SQuery(QObject* owner) : TDataSet(owner) {
  m_sql.OnChange = [this] { sqlChanged(); };
}

SQuery::~SQuery() { m_sql.OnChange = nullptr; }

void SQuery::sqlChanged() {
  Close();
  m_params.ParseSQL(m_sql.Text(), true);
}

remote::Params SQuery::remoteParams() const { return m_params.toRemote(); }

void SQuery::InternalOpen() {
  if (!m_connection)
    DatabaseError(Name() + QStringLiteral(": falta la conexión"));
  remote::DataPacket packet =
      m_connection->appServer()->open(kProvider, m_sql.Text(), remoteParams());
  setRecords(std::move(packet.fields), std::move(packet.rows));
  setReadOnly(true);
}

// Makes the same provider call as InternalOpen but drops the returned packet, leaving the query
// closed.
void SQuery::ExecSQL() {
  if (!m_connection)
    DatabaseError(Name() + QStringLiteral(": falta la conexión"));
  Close();
  m_connection->appServer()->open(kProvider, m_sql.Text(), remoteParams());
}
