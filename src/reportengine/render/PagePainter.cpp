#include "reportengine/render/PagePainter.h"
#include "reportengine/render/TextMeasure.h"
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

namespace reportengine {

namespace {

// The picture scaled into the frame, keeping its proportions.
QRectF pictureRect(const PreparedElement& e) {
  QSizeF size = QSizeF(e.image.size()).scaled(e.rect.size(), Qt::KeepAspectRatio);
  QRectF r(e.rect.topLeft(), size);
  if (e.centered) r.moveCenter(e.rect.center());
  return r;
}

// A point size drawn on a device of deviceDpi with a scaled painter comes out
// deviceDpi/96 times too large; this undoes it.
QFont deviceFont(const QFont& font, double deviceDpi) {
  QFont f = font;
  f.setPointSizeF(font.pointSizeF() * 96.0 / deviceDpi);
  return f;
}

}  // namespace

void paintPage(QPainter& painter, const PreparedPage& page, double scale) {
  painter.save();
  painter.scale(scale, scale);
  const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
  QHash<QString, QFont> fonts;  // one device font per font key
  for (const PreparedElement& e : page.elements) {
    if (e.background.isValid()) painter.fillRect(e.rect, e.background);
    if (e.kind == PreparedElement::Picture) {
      if (!e.image.isNull()) painter.drawImage(pictureRect(e), e.image);
    } else if (!e.text.isEmpty()) {
      const QString key = e.font.key();
      auto it = fonts.find(key);
      if (it == fonts.end()) it = fonts.insert(key, deviceFont(e.font, dpi));
      painter.setFont(*it);
      painter.setPen(e.color);
      painter.drawText(textArea(e.rect), e.flags, e.text);
    }
    if (e.frame) {
      painter.setPen(QPen(Qt::black, 0));
      painter.drawRect(e.rect);
    }
  }
  painter.restore();
}

}  // namespace reportengine
