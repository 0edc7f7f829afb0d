#pragma once
// The report manager's window: the program's stored reports in a table and
// a button that runs the chosen one over the caller's rows (preview with
// print and PDF export).
#include "satellites/VMiManRepo/ReportList.h"

#include <QDialog>

class QTableWidget;
class TDataSet;

class TFrmManRepo : public QDialog {
  Q_OBJECT
 public:
  TFrmManRepo(QWidget* parent, TCustomRemoteServer* connection, QString program, TDataSet* rows);
  QTableWidget* TblReportes;

 private:
  void fill();
  void runSelected();
  TCustomRemoteServer* m_connection;
  QString m_program;
  TDataSet* m_rows;
  QList<StoredReport> m_reports;
};
