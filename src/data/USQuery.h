#pragma once
// SQuery: a direct query. Its SQL runs, with its parameters, through a
// server connection's generic statement provider ("DtsPTemporal"), and the
// rows come back read-only. It carries the stored table and log properties
// of the module's queries; of these only SMainTable is read (by the audit
// trail, which accepts an SQuery as a watched dataset).
#include "data/TStringList.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TParams.h"

class SQuery : public TDataSet {
  Q_OBJECT
 public:
  explicit SQuery(QObject* owner = nullptr);
  ~SQuery() override;
  QString className() const override { return QStringLiteral("SQuery"); }

  // Where the statement runs; required to open.
  TCustomRemoteServer* Connection() const { return m_connection; }
  void setConnection(TCustomRemoteServer* connection) { m_connection = connection; }

  // The statement; a change closes the query and re-reads its parameters.
  TStringList& SQL() { return m_sql; }
  const TStringList& SQL() const { return m_sql; }
  void setSQL(const QStringList& lines) { m_sql.setLines(lines); }
  // Parameters of the statement (":NAME"), values kept across SQL changes.
  TParams& Params() { return m_params; }
  TParam* ParamByName(const QString& name) const { return m_params.ParamByName(name); }

  // Runs a statement that returns no rows (through the same provider).
  void ExecSQL();

  // Stored properties.
  QString SMainTable() const { return m_mainTable; }
  void setSMainTable(const QString& v) { m_mainTable = v; }
  int Company() const { return m_company; }
  void setCompany(int v) { m_company = v; }
  QString Criteria() const { return m_criteria; }
  void setCriteria(const QString& v) { m_criteria = v; }
  QString SortCriteria() const { return m_sortCriteria; }
  void setSortCriteria(const QString& v) { m_sortCriteria = v; }
  bool DebugMode() const { return m_debugMode; }
  void setDebugMode(bool v) { m_debugMode = v; }
  QString SProgramName() const { return m_programName; }
  void setSProgramName(const QString& v) { m_programName = v; }
  QString SUser() const { return m_user; }
  void setSUser(const QString& v) { m_user = v; }
  QString OriginalSQL() const { return m_originalSql; }
  void setOriginalSQL(const QString& v) { m_originalSql = v; }
  QString SIPcliente() const { return m_ipCliente; }
  void setSIPcliente(const QString& v) { m_ipCliente = v; }
  QString SMaquinaCliente() const { return m_maquinaCliente; }
  void setSMaquinaCliente(const QString& v) { m_maquinaCliente = v; }
  bool SLogSQL() const { return m_logSql; }
  void setSLogSQL(bool v) { m_logSql = v; }
  QString SFiltrarUsuarioLog() const { return m_filtrarUsuarioLog; }
  void setSFiltrarUsuarioLog(const QString& v) { m_filtrarUsuarioLog = v; }
  QString SFiltrarProgramaLog() const { return m_filtrarProgramaLog; }
  void setSFiltrarProgramaLog(const QString& v) { m_filtrarProgramaLog = v; }
  QString STiempoLog() const { return m_tiempoLog; }
  void setSTiempoLog(const QString& v) { m_tiempoLog = v; }
  QString SHostNameLog() const { return m_hostNameLog; }
  void setSHostNameLog(const QString& v) { m_hostNameLog = v; }
  QString SDataBaseLog() const { return m_dataBaseLog; }
  void setSDataBaseLog(const QString& v) { m_dataBaseLog = v; }
  QString SUserDataBaseLog() const { return m_userDataBaseLog; }
  void setSUserDataBaseLog(const QString& v) { m_userDataBaseLog = v; }
  QString SPasswordDataBaseLog() const { return m_passwordDataBaseLog; }
  void setSPasswordDataBaseLog(const QString& v) { m_passwordDataBaseLog = v; }

 protected:
  void InternalOpen() override;

 private:
  void sqlChanged();
  remote::Params remoteParams() const;

  TCustomRemoteServer* m_connection = nullptr;
  TStringList m_sql;
  TParams m_params;
  QString m_mainTable;
  int m_company = 0;
  QString m_criteria;
  QString m_sortCriteria;
  bool m_debugMode = false;
  QString m_programName;
  QString m_user;
  QString m_originalSql;
  QString m_ipCliente;
  QString m_maquinaCliente;
  bool m_logSql = false;
  QString m_filtrarUsuarioLog;
  QString m_filtrarProgramaLog;
  QString m_tiempoLog;
  QString m_hostNameLog;
  QString m_dataBaseLog;
  QString m_userDataBaseLog;
  QString m_passwordDataBaseLog;
};
