#pragma once
// Opens the report designer on a report of the module, modally.
#include <QWidget>

namespace reportengine {
class Report;
}

// True when the user saved the design back into the report.
bool DesignDynamicReport(reportengine::Report& report, QWidget* parent);
