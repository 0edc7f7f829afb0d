#include "appserver/LocalAppServer.h"

LocalAppServer::LocalAppServer(std::shared_ptr<appserver::IServerCore> core)
    : m_core(std::move(core)) {}

QString LocalAppServer::token() const {
  QMutexLocker lock(&m_mutex);
  return m_token;
}

void LocalAppServer::setToken(const QString& token) {
  QMutexLocker lock(&m_mutex);
  m_token = token;
}

remote::DataPacket LocalAppServer::open(const QString& provider, const QString& commandText,
                                        const remote::Params& params) {
  return m_core->open(token(), provider, commandText, params);
}

remote::DataPacket LocalAppServer::openInto(const QString& provider, const QString& commandText,
                                            const remote::Params& params, RecordStore& records) {
  // Each row is stored as the core reads it and then let go: the rows
  // never sit whole in memory as values.
  struct Store : appserver::PacketSink {
    RecordStore& records;
    remote::DataPacket header;
    explicit Store(RecordStore& r) : records(r) {}
    void begin(const QString& table, const QVector<remote::FieldDef>&) override { header.tableName = table; }
    void row(const remote::Row& r) override { records.append(r, 0); }
    void end(const QVector<remote::FieldDef>& fields) override { header.fields = fields; }
  } store(records);
  m_core->openTo(token(), provider, commandText, params, store);
  return std::move(store.header);
}

remote::ApplyResult LocalAppServer::applyUpdates(const QString& provider,
                                                 const QString& commandText,
                                                 const remote::Delta& delta, int maxErrors) {
  return m_core->applyUpdates(token(), provider, commandText, delta, maxErrors);
}

QVariant LocalAppServer::call(const QString& method, QVariantList& args) {
  QString t = token();
  QVariant result = m_core->call(t, method, args);
  setToken(t);
  return result;
}
