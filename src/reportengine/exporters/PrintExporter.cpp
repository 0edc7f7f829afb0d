/*
 * Prints pages pulled one by one from the source, setting each layout before its sheet is started,
 * and returns 0 without starting a job when there are no pages.
 */
#include "reportengine/exporters/PrintExporter.h"
#include "reportengine/ReportError.h"
#include "reportengine/render/PagePainter.h"
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace reportengine {

int PrintExporter::print(QPrinter& printer, const PdfExporter::PageSource& next) {
  printer.setFullPage(true);
  QPainter painter;
  PreparedPage page;
  int pages = 0;
  while (next(page)) {
    printer.setPageLayout(pageLayoutOf(page));
    if (pages == 0) {
      if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("No se pudo iniciar la impresión en \"%1\".").arg(printer.printerName()));
    } else {
      printer.newPage();
    }
    paintPage(painter, page, printer.resolution() / 96.0);
    ++pages;
  }
  // The painter is inactive here when the source gave no page.
  if (painter.isActive()) painter.end();
  return pages;
}

}  // namespace reportengine
