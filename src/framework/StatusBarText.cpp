/*
 * Pure functions that turn the engine code and connection names into the status line's text and
 * panel colour; codes are compared case-sensitively.
 */
#include "framework/StatusBarText.h"

namespace statusbar {

QString engineText(const QString& motor, const QString& element1, const QString& element2,
                   const QString& conexion) {
  QString s = QStringLiteral("    Motor :") + motor;
  // ORA leaves the base blank and ignores element2: element1 "X" gives "Base :  Servidor : X".
  if (motor == QLatin1String("ORA"))
    s += QStringLiteral("  Base :") + QStringLiteral("  Servidor : ") + element1;
  else
    s += QStringLiteral("  Base :") + element1 + QStringLiteral("  Servidor : ") + element2;
  s += QStringLiteral("     Protocolo: ") + conexion;
  return s;
}

std::optional<QColor> engineColour(const QString& motor, bool traza) {
  // Tested first, so tracing overrides the engine's own colour.
  if (traza) return QColor(255, 255, 6);
  if (motor == QLatin1String("ORA")) return QColor(255, 0, 0);
  if (motor == QLatin1String("MSSQL")) return QColor(0, 0, 255);
  if (motor == QLatin1String("PG")) return QColor(0, 128, 0);
  return std::nullopt;
}

} // namespace statusbar
