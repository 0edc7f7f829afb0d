#pragma once
// The template format: the whole design of a report as UTF-8 XML (described
// in README.md). Reading builds a new content and fails as a whole, so a
// damaged template never half-replaces a report.
#include "reportengine/Report.h"
#include <QByteArray>

namespace reportengine {

// Everything a template holds.
struct TemplateContent {
  ReportOptions options;
  std::vector<std::unique_ptr<ReportPage>> pages;
  QStringList dataSetNames;
  Variables variables;
  std::vector<std::unique_ptr<CustomQuery>> queries;
};

class TemplateXml {
 public:
  static QByteArray write(const Report& report);
  // ETemplateError with the reason in Spanish.
  static TemplateContent read(const QByteArray& bytes);
};

}  // namespace reportengine
