#pragma once
// The preview windows of the module's reports: only the system menu on
// their frame (no minimise or maximise) and the application's title.
namespace reportengine {
class Report;
class PreviewWindow;
}  // namespace reportengine

// Adjusts a preview window as it opens.
void QlRptPreview(reportengine::PreviewWindow& window);
// Makes every preview of report go through QlRptPreview.
void HookReportPreview(reportengine::Report& report);
