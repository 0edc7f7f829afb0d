#pragma once
// TVDatasetLog: the audit trail of a watched dataset. Before a record is
// deleted, or an edited record is posted, it writes one GN_LOGBO row (who,
// when, workstation, table, employee and the record's values or changes).
// Inserts are not recorded. When the row cannot be written the change in
// progress does not happen, so nothing is changed unaudited.
#include "platform/db/TDataSet.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class TVDatasetLog : public QObject {
  Q_OBJECT
 public:
  explicit TVDatasetLog(QObject* owner = nullptr);
  ~TVDatasetLog() override;

  // Binds the component: creates the log dataset of the watched dataset's
  // family and installs the BeforeDelete, BeforeEdit and BeforePost hooks,
  // keeping the handlers that were there (they run first). Bind once.
  TDataSet* DataSet() const { return m_dataSet; }
  void setDataSet(TDataSet* dataSet);

  bool Enabled() const { return m_enabled; }
  void setEnabled(bool e) { m_enabled = e; }
  int CloseTime() const { return m_closeTime; }
  void setCloseTime(int ms);
  QString FieldsToReportOnEdit() const { return m_fieldsToReportOnEdit; }
  void setFieldsToReportOnEdit(const QString& f) { m_fieldsToReportOnEdit = f; }
  QString Usuario() const { return m_usuario; }
  void setUsuario(const QString& u) { m_usuario = u; }

  // State kept between changes (read by tests and callers).
  QString TableName() const { return FTableName; }
  QString PrimaryKeyFields() const { return FFieldsPrimaryKey; }
  bool TimerActive() const { return FTimer.isActive(); }

  // Every IPv4 address of the workstation's host name, one per line.
  static QString workstationAddresses();
  // COMPUTERNAME, or the host name when the variable is not set.
  static QString workstationName();

 private:
  enum class Family { None, SClient, Client, Query };
  enum class Change { Delete, Edit };

  void hookBeforeDelete(TDataSet* ds);
  void hookBeforeEdit(TDataSet* ds);
  void hookBeforePost(TDataSet* ds);
  void prepare(Change change);
  void writeLog(const QString& type, const QString& detail);
  void armTimer();
  void timerTick();
  QDateTime serverTime();

  TDataSet* m_dataSet = nullptr;
  Family m_family = Family::None;
  bool m_enabled = true;
  int m_closeTime = 60000;
  QString m_fieldsToReportOnEdit;
  QString m_usuario;

  std::unique_ptr<TDataSet> FCds;
  QString FTableName;
  double FEmpleado = 0;
  QString FDipMachine;
  QString FNmbMachine;
  TDataSetNotifyEvent FDatasetBeforeDelete, FDatasetBeforeEdit, FDatasetBeforePost;
  QStringList FFieldsValuesBeforeEdit;
  QString FFieldsPrimaryKey;
  bool FFieldsPrimaryKeyVerified = false;
  QTimer FTimer;
  QDateTime FLastTimePosted;
};
