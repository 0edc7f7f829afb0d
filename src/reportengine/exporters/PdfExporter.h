#pragma once
// Writes laid-out pages into a PDF file, each page with its own paper and
// orientation. The file is replaced only once the whole document is written.
#include "reportengine/layout/PreparedPage.h"
#include <functional>

class QPageLayout;

namespace reportengine {

class PdfExporter {
 public:
  // next fills the following page and returns false when there is none.
  using PageSource = std::function<bool(PreparedPage& page)>;
  // EReportError "No se pudo escribir el archivo PDF ..." when the file
  // cannot be written; the previous file then stays as it was.
  static int write(const QString& fileName, const PageSource& next, const QString& title = QString());
};

// The paper and orientation of a laid-out page, without margins.
QPageLayout pageLayoutOf(const PreparedPage& page);

}  // namespace reportengine
