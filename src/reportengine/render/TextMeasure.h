#pragma once
// Text metrics in report units, the same for the layout, the screen and the
// PDF: fonts are measured as on a 96 pixels-per-inch device.
#include <QFont>
#include <QRectF>
#include <QString>

namespace reportengine {

// Blank kept between a text object's frame and its text.
inline constexpr double kTextPadX = 2.0;
inline constexpr double kTextPadY = 1.0;

// Height the text needs inside an object of the given width (padding included).
double textHeight(const QFont& font, const QString& text, double width, int flags);
// Where the text goes inside an object's rectangle.
inline QRectF textArea(const QRectF& r) { return r.adjusted(kTextPadX, kTextPadY, -kTextPadX, -kTextPadY); }

}  // namespace reportengine
