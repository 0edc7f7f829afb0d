#pragma once
// The report manager's window: the program's stored reports in a table and
// a button that runs the chosen one.
#include "satellites/VMiManRepo/ReportList.h"

#include <QDialog>

class QTableWidget;

class TFrmManRepo : public QDialog {
  Q_OBJECT
 public:
  TFrmManRepo(QWidget* parent, TCustomRemoteServer* connection, QString program);
  QTableWidget* TblReportes;

 private:
  void fill();
  void runSelected();
  TCustomRemoteServer* m_connection;
  QString m_program;
  QList<StoredReport> m_reports;
};
