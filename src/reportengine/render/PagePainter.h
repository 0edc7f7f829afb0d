#pragma once
// Draws a laid-out page with QPainter on any device (screen, printer, PDF):
// the painter is scaled from report units, fonts keep their point sizes.
#include "reportengine/layout/PreparedPage.h"

class QPainter;

namespace reportengine {

// Paints page at origin, with scale device pixels per report unit.
void paintPage(QPainter& painter, const PreparedPage& page, double scale);

}  // namespace reportengine
