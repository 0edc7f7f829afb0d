#pragma once
// The dialog shown for a change the server rejected: the server's message,
// the kind of change, the record's values (as modified, on the server, as
// fetched) and the action to take: skip, abort, merge, correct, cancel or
// refresh. Shown through the Ui service.
#include "platform/db/TClientDataSet.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QTableWidget;

class ReconcileErrorDialog : public QDialog {
  Q_OBJECT
 public:
  ReconcileErrorDialog(TClientDataSet* dataSet, const EReconcileError& error,
                       TUpdateKind updateKind, TReconcileAction initial,
                       QWidget* parent = nullptr);

  // The action chosen (the checked option).
  TReconcileAction action() const;
  void setAction(TReconcileAction action);

  // Shows the dialog modally and returns the action: the checked option
  // when accepted, raAbort when closed otherwise.
  static TReconcileAction ask(TClientDataSet* dataSet, const EReconcileError& error,
                              TUpdateKind updateKind, TReconcileAction initial);

  static QString updateKindText(TUpdateKind kind);

 private:
  QButtonGroup* m_actions;
};
