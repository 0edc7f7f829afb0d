#pragma once
// The geometry of the automatic layout of a dynamic report: the page's
// orientation, the band width and one column per chosen field, in report
// units (3.77953 per millimetre) on Letter paper with 10 mm margins.
#include <QList>

namespace dynreports {

struct QuickLayout {
  bool landscape = false;
  long double bandWidth = 0;  // W: the printable width
  double columnWidth = 0;     // w = W / k
  QList<double> lefts;        // i × w
};

constexpr long double kUnitsPerMm = 3.77953L;
constexpr long double kLetterWidthMm = 215.9L;
constexpr long double kLetterHeightMm = 279.4L;
constexpr long double kMarginMm = 10;
constexpr int kMaxFields = 13;
constexpr double kCellHeight = 15.12;

// The layout for k fields. Raises the design message for more than 13 and
// "No Ha Seleccionado ningún Campo." for none.
QuickLayout ComputeQuickLayout(int k);

}  // namespace dynreports
