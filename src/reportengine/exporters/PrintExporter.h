#pragma once
// Sends laid-out pages to a printer (or the printer's PDF output), each page
// with its own paper and orientation, drawn on the whole sheet.
#include "reportengine/exporters/PdfExporter.h"

class QPrinter;

namespace reportengine {

class PrintExporter {
 public:
  // Returns the pages printed; EReportError when printing cannot start.
  static int print(QPrinter& printer, const PdfExporter::PageSource& next);
};

}  // namespace reportengine
