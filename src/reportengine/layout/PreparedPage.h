#pragma once
// A laid-out page: what to draw where, with every expression already
// replaced by its value. Painters draw it on screen, on paper or into a PDF.
#include "reportengine/Units.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

namespace reportengine {

struct PreparedElement {
  enum Kind { Text, Picture } kind = Text;
  QString name;          // the object it was printed from
  QRectF rect;           // on the page, in report units
  QString text;
  QFont font;            // at 96 device pixels per inch
  QColor color = Qt::black;
  int flags = 0;         // Qt alignment and word-wrap flags
  QColor background;     // invalid: transparent
  bool frame = false;
  QImage image;
  bool centered = false;
};

struct PreparedPage {
  int number = 0;        // 1-based
  PaperSize paper;
  Orientation orientation = Orientation::Portrait;
  QSizeF size;           // report units, as printed
  QVector<PreparedElement> elements;
  // Elements printed from the object of that name (tests, previews' find).
  QVector<const PreparedElement*> elementsOf(const QString& name) const;
  QStringList texts() const;
};

}  // namespace reportengine
