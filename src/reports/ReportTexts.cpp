/*
 * Fills in font values and creates positioned text items on a band for the report layouts.
 */
#include "reports/ReportTexts.h"

namespace reports {

reportengine::FontSpec Arial(double sizePt, bool bold, bool italic) {
  reportengine::FontSpec f;
  f.family = QStringLiteral("Arial");
  f.sizePt = sizePt;
  f.bold = bold;
  f.italic = italic;
  return f;
}

reportengine::TextItem* AddText(reportengine::Band* band, const QString& name, double left, double top,
                                double width, double height, const QString& content,
                                const reportengine::FontSpec& font) {
  // The band creates the item; the returned pointer lets the caller set further properties.
  reportengine::TextItem* m = band->add<reportengine::TextItem>(name, left, top, width, height);
  m->setText(content);
  m->setFont(font);
  return m;
}

}  // namespace reports
