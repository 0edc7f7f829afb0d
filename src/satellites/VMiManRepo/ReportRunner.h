#pragma once
// Runs one stored report: its template over the caller's rows (bound as
// "QryDatos", the name the program's reports print from), shown in the
// report engine's preview.
#include <QByteArray>
#include <QString>

class QWidget;
class TDataSet;

namespace ReportRunner {

// Raises the engine's message for a damaged template, and a Spanish one
// when there are no rows to print.
void run(const QByteArray& templateBytes, TDataSet* rows, const QString& title, QWidget* parent);

}  // namespace ReportRunner
