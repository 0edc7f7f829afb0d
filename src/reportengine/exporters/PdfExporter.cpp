/*
 * Turns a stream of laid-out pages into one PDF. Pages are pulled from the source one at a time,
 * and each is painted before the next is asked for. Output goes through a QSaveFile, so an
 * exception before the commit leaves the target file untouched.
 */
#include "reportengine/exporters/PdfExporter.h"
#include "reportengine/exporters/PrintExporter.h"
#include "reportengine/ReportError.h"
#include "reportengine/render/PagePainter.h"
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace reportengine {

QPageLayout pageLayoutOf(const PreparedPage& page) {
  // ExactMatch keeps a custom size from being snapped to a nearby standard one. The size is given
  // unrotated: 210 by 297 with Landscape yields a sheet 297 wide.
  const QPageSize size(QSizeF(page.paper.widthMm, page.paper.heightMm), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
  const auto orientation =
      page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

[[noreturn]] void failWrite(const QString& fileName, const QString& reason) {
  throw EReportError(QStringLiteral("No se pudo escribir el archivo PDF \"%1\": %2").arg(fileName, reason));
}

}  // namespace

int PdfExporter::write(const QString& fileName, const PageSource& next, const QString& title) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) failWrite(fileName, file.errorString());
  int pages = 0;
  {
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Velmor"));
    writer.setTitle(title);
    QPainter painter;
    PreparedPage page;
    while (next(page)) {
      // The first layout must be set before begin, which opens page one; later layouts must
      // precede newPage, which applies them.
      if (pages == 0) {
        writer.setPageLayout(pageLayoutOf(page));
        if (!painter.begin(&writer)) failWrite(fileName, QStringLiteral("no se pudo iniciar el documento"));
      } else {
        writer.setPageLayout(pageLayoutOf(page));
        writer.newPage();
      }
      // Scale from 96 units per inch to device dots: 1200 / 96 = 12.5.
      paintPage(painter, page, writer.resolution() / 96.0);
      ++pages;
    }
    if (pages == 0) {
      file.cancelWriting();
      throw EReportError(QStringLiteral("El reporte no tiene páginas que exportar."));
    }
    // Ending the painter completes the PDF data, so it has to come before the commit.
    painter.end();
  }
  if (!file.commit()) failWrite(fileName, file.errorString());
  return pages;
}

}  // namespace reportengine
