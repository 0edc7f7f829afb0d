/*
 * Loads a stored template into the report engine, binds the caller's rows to it, prepares the
 * pages and shows the preview.
 */
#include "satellites/VMiManRepo/ReportRunner.h"

#include "platform/db/DbErrors.h"
#include "platform/db/TDataSet.h"
#include "reportengine/Report.h"

namespace ReportRunner {

void run(const QByteArray& templateBytes, TDataSet* rows, const QString& title, QWidget* parent) {
  if (templateBytes.isEmpty()) throw Exception(QStringLiteral("El reporte no tiene diseño guardado."));
  // The dataset must be open already; it is not opened here.
  if (!rows || !rows->Active()) throw Exception(QStringLiteral("No hay datos para el reporte: haga una consulta."));
  reportengine::Report report;
  report.loadFromBytes(templateBytes);
  report.bindDataSet(QStringLiteral("QryDatos"), rows);
  // Answers only the variable gStTitulo, with the report's name; for other names value stays as
  // the engine passed it.
  report.onGetValue = [&](const QString& name, QVariant& value) {
    if (name == QLatin1String("gStTitulo")) value = title;
  };
  report.prepare();
  report.showPreview(parent);
}

}  // namespace ReportRunner
