/*
 * Sets the frame and title of a preview window through a callback stored on the report.
 */
#include "reports/ReportPreviewHook.h"
#include "reportengine/Report.h"
#include "reportengine/preview/PreviewWindow.h"

#include <QCoreApplication>

void QlRptPreview(reportengine::PreviewWindow& window) {
  window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  window.setWindowTitle(QCoreApplication::applicationName());
}

void HookReportPreview(reportengine::Report& report) {
  // Captures nothing, so it holds no reference back to the report.
  report.onPreview = [](reportengine::PreviewWindow& w) { QlRptPreview(w); };
}
