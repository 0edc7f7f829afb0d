#pragma once
// The grid colours of a master form in the settings file
// "c:\Velmor\Version\textos.ini", section "GRILLA" (keys "ColorFilaA",
// "ColorFilaB", "ColorFoco"), written in the colour-name text form: a name
// such as clWhite or clInfoBk, else "$00BBGGRR" in hexadecimal.
#include <QColor>
#include <QString>

namespace gridcolors {

inline const QString kSettingsFile = QStringLiteral("c:\\Velmor\\Version\\textos.ini");
inline const QString kSection = QStringLiteral("GRILLA");

// Colour-name text of a colour, and back (an invalid colour for a text that
// is neither a known name nor a hexadecimal value).
QString colorToString(const QColor& c);
QColor stringToColor(const QString& text);

// Writes the three colours to the settings file.
void save(const QColor& filaA, const QColor& filaB, const QColor& foco);

} // namespace gridcolors
