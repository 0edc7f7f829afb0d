#pragma once
// Report geometry: positions and sizes are in report units, 96 per inch
// (3.77953 per millimetre), so stored layouts keep their numbers; paper
// and margins are in millimetres.
#include <QSizeF>

namespace reportengine {

inline constexpr double kUnitsPerMm = 3.77953;
inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;

inline double mmToUnits(double mm) { return mm * kUnitsPerMm; }

enum class Orientation { Portrait, Landscape };

// Paper codes as printers number them (1 Letter, 9 A4); 256 is a custom size.
struct PaperSize {
  int code = 9;
  double widthMm = 210.0;   // in portrait
  double heightMm = 297.0;
  static PaperSize letter() { return {1, 215.9, 279.4}; }
  static PaperSize a4() { return {9, 210.0, 297.0}; }
};

}  // namespace reportengine
