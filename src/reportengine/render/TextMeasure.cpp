#include "reportengine/render/TextMeasure.h"
#include <QFontMetricsF>
#include <QImage>

namespace reportengine {

namespace {
// A device of exactly 96 dpi: a point size measures the same on every screen.
const QPaintDevice* measuringDevice() {
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
  }();
  return &device;
}
}  // namespace

double textHeight(const QFont& font, const QString& text, double width, int flags) {
  const QFontMetricsF fm(font, measuringDevice());
  const double inner = std::max(1.0, width - 2 * kTextPadX);
  double h = fm.height();
  // Most cells hold one short line: skip the wrapping measure for them.
  if (!text.isEmpty() && (text.contains(u'\n') || fm.horizontalAdvance(text) > inner))
    h = fm.boundingRect(QRectF(0, 0, inner, 1e6), flags | Qt::TextWordWrap, text).height();
  return h + 2 * kTextPadY;
}

}  // namespace reportengine
