#pragma once
// SClientDataSet: the client dataset of every server query of the module.
// Its statement can be written line by line through SQL, which is kept equal
// to CommandText both ways; every Post and every Delete is sent to the
// server at once (AutoApply); SMainTable names the table it edits. Changes
// the server rejects go to the reconcile dialog by default.
#include "data/TStringList.h"
#include "platform/db/TClientDataSet.h"

#include <QString>
#include <QStringList>

class SClientDataSet : public TClientDataSet {
  Q_OBJECT
 public:
  explicit SClientDataSet(QObject* owner = nullptr);
  ~SClientDataSet() override;
  QString className() const override { return QStringLiteral("SClientDataSet"); }

  // Send pending changes after every Post and Delete (default true).
  bool AutoApply() const { return m_autoApply; }
  void setAutoApply(bool value) { m_autoApply = value; }

  // Accepted from stored forms and code and ignored: reading gives 0 / empty.
  int Company() const { return 0; }
  void setCompany(int) {}
  QString Criteria() const { return QString(); }
  void setCriteria(const QString&) {}
  QString SortCriteria() const { return QString(); }
  void setSortCriteria(const QString&) {}

  // The table this dataset edits (read by the audit trail, exports, notes).
  QString SMainTable() const { return m_mainTable; }
  void setSMainTable(const QString& value) { m_mainTable = value; }
  // Stored flags.
  bool SAuditFields() const { return m_auditFields; }
  void setSAuditFields(bool value) { m_auditFields = value; }
  bool DebugMode() const { return m_debugMode; }
  void setDebugMode(bool value) { m_debugMode = value; }

  // The statement, one line per item. Editing the list in place (Clear,
  // Add...) updates CommandText after each change; setSQL with a different
  // text closes the dataset and replaces the list with one notification.
  TStringList& SQL() { return m_sql; }
  const TStringList& SQL() const { return m_sql; }
  void setSQL(const TStringList& lines);
  void setSQL(const QStringList& lines) { setSQL(TStringList(lines)); }

  // Always closes the dataset; SQL then holds the same text in lines.
  void setCommandText(const QString& sql) override;

  // After the stored properties were read: a stored CommandText that differs
  // from SQL becomes SQL.
  void Loaded();

  // The platform's post, then the auto-apply step.
  void Post() override;

  // Sends the change log; records the server rejected and the handler left
  // to correct are put in edit mode afterwards (see NimboReconcileError).
  int ApplyUpdates(int maxErrors) override;

  // Default reconcile handler: the reconcile dialog for the rejected change;
  // unless the user chooses cancel, the record is put in edit mode (once the
  // apply is over) so the user can correct and post again.
  void NimboReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                           TReconcileAction& action);
  // Alternative handler: raises EDatabaseError with the server's message.
  void VelmorReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                            TReconcileAction& action);
  // Selects the stored handler by name ("NimboReconcileError",
  // "VelmorReconcileError"); any other name leaves the handler unchanged.
  void selectReconcileHandler(const QString& name);

 protected:
  // The platform's delete of the current record, then the auto-apply step.
  void InternalDelete() override;

 private:
  void sqlChanged();
  void autoApplyStep();

  bool m_autoApply = true;
  QString m_mainTable;
  bool m_auditFields = false;
  bool m_debugMode = false;
  TStringList m_sql;
  // Record of a rejected change to reopen for editing after the apply.
  TBookmark m_editAfterApply = 0;
  int m_applyDepth = 0;
};
