// The report template reader on any bytes: bytes that are no template raise
// the template error and leave the report as it was; a template that loads
// writes out in a stable form (loading what was written and writing it
// again gives the same bytes).
#include "reportengine/Report.h"
#include "reportengine/ReportError.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  reportengine::Report report;
  report.addPage("Page1")->addBand(reportengine::BandKind::MasterData, "MasterData1", 15);
  const QByteArray before = report.saveToBytes();
  try {
    report.loadFromBytes(bytes);
  } catch (const reportengine::ETemplateError&) {
    fuzz::require(report.saveToBytes() == before, "a refused template leaves the report as it was");
    return 0;
  }
  const QByteArray once = report.saveToBytes();
  reportengine::Report again;
  try {
    again.loadFromBytes(once);
  } catch (const reportengine::ETemplateError& e) {
    fuzz::broken("a written template loads again", QString::fromUtf8(once) + QStringLiteral("\n") + e.message());
  }
  fuzz::require(again.saveToBytes() == once, "a loaded template writes out in a stable form",
                QString::fromUtf8(once) + QStringLiteral("\n----\n") + QString::fromUtf8(again.saveToBytes()));
  return 0;
}
