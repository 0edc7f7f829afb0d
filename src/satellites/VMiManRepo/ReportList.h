#pragma once
// The program's stored reports (GN_DREPO) as the report manager lists them.
#include <QList>
#include <QString>

class TCustomRemoteServer;

struct StoredReport {
  int number = 0;
  QString name;
  QString path;
};

namespace ReportList {

// The program's reports by number (the templates stay on the server).
QList<StoredReport> read(TCustomRemoteServer* connection, const QString& program);

// The stored template (REP_PLAN) of one report; raises when it is gone.
QByteArray readTemplate(TCustomRemoteServer* connection, const QString& program, int number);

}  // namespace ReportList
