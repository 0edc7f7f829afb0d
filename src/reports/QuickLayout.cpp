/*
 * Computes equal column widths and left edges for the automatic report layout, after refusing a
 * field count outside the allowed range.
 */
#include "reports/QuickLayout.h"
#include "platform/db/DbErrors.h"

namespace dynreports {

QuickLayout ComputeQuickLayout(int k) {
  if (k <= 0) throw Exception(QStringLiteral("No Ha Seleccionado ningún Campo."));
  if (k > kMaxFields)
    throw Exception(QStringLiteral(
        "Para un correcto diseño automático del reporte, solo se permite seleccionar un máximo de 13 campos. Durante "
        "el diseño del mismo podrá modificar la presentación y cantidad de campos."));
  QuickLayout l;
  // Nine fields still fit upright; from ten on the page turns and the long side of Letter becomes
  // its width.
  l.landscape = k > 9;
  const long double paper = l.landscape ? kLetterHeightMm : kLetterWidthMm;
  l.bandWidth = (paper - kMarginMm - kMarginMm) * kUnitsPerMm;
  l.columnWidth = static_cast<double>(l.bandWidth / k);
  // Four columns start at 0, 1/4, 2/4 and 3/4 of the band, so the last one ends at its right edge.
  for (int i = 0; i < k; ++i) l.lefts << i * l.columnWidth;
  return l;
}

}  // namespace dynreports
