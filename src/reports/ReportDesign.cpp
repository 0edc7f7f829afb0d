/*
 * Forwards to the report's own designer and returns its result unchanged.
 */
#include "reports/ReportDesign.h"
#include "reportengine/Report.h"

bool DesignDynamicReport(reportengine::Report& report, QWidget* parent) { return report.design(parent); }
