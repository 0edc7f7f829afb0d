#include "reports/ReportDesign.h"
#include "platform/db/DbErrors.h"
#include "reportengine/Report.h"

bool DesignDynamicReport(reportengine::Report&, QWidget*) {
  throw Exception(QStringLiteral("El diseñador de reportes no está disponible en esta versión."));
}
