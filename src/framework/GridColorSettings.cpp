/*
 * Converts colours to and from their stored text and writes three of them to the settings file.
 * One table of names serves both directions, so a named colour reads back as the value it was
 * written from. A colour outside the table becomes "$" and eight hexadecimal digits with blue
 * above green above red. Alpha takes no part in either direction.
 */
#include "framework/GridColorSettings.h"
#include "platform/ProfileFile.h"

#include <array>

namespace gridcolors {

namespace {
// Values in the table must stay distinct: colorToString returns the first match, so a later entry
// with the same colour would never be written. clWindow is one step of blue away from clWhite and
// so keeps its own name.
struct Named { const char* name; QRgb rgb; };
// The named colours of the colour-name text form; the system colours with
// the values the grid uses for them.
const std::array<Named, 26> kNamed{{
    {"clBlack", qRgb(0, 0, 0)},         {"clMaroon", qRgb(128, 0, 0)},
    {"clGreen", qRgb(0, 128, 0)},       {"clOlive", qRgb(128, 128, 0)},
    {"clNavy", qRgb(0, 0, 128)},        {"clPurple", qRgb(128, 0, 128)},
    {"clTeal", qRgb(0, 128, 128)},      {"clGray", qRgb(128, 128, 128)},
    {"clSilver", qRgb(192, 192, 192)},  {"clRed", qRgb(255, 0, 0)},
    {"clLime", qRgb(0, 255, 0)},        {"clYellow", qRgb(255, 255, 0)},
    {"clBlue", qRgb(0, 0, 255)},        {"clFuchsia", qRgb(255, 0, 255)},
    {"clAqua", qRgb(0, 255, 255)},      {"clWhite", qRgb(255, 255, 255)},
    {"clMoneyGreen", qRgb(192, 220, 192)}, {"clSkyBlue", qRgb(166, 202, 240)},
    {"clCream", qRgb(255, 251, 240)},   {"clMedGray", qRgb(160, 160, 164)},
    {"clInfoBk", qRgb(255, 255, 225)},  {"clHighlight", qRgb(0, 120, 215)},
    {"clWindow", qRgb(255, 255, 254)},  {"clBtnFace", qRgb(240, 240, 240)},
    {"clInactiveCaption", qRgb(191, 205, 219)}, {"clScrollBar", qRgb(200, 200, 200)},
}};
} // namespace

QString colorToString(const QColor& c) {
  for (const auto& n : kNamed)
    if (QColor(n.rgb) == QColor(c.rgb())) return QString::fromLatin1(n.name);
  // Red goes into the low byte: QColor(18, 52, 86), hexadecimal 12, 34, 56, gives "$00563412".
  const uint bgr = (uint(c.blue()) << 16) | (uint(c.green()) << 8) | uint(c.red());
  return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QColor stringToColor(const QString& text) {
  const QString t = text.trimmed();
  for (const auto& n : kNamed)
    if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return QColor(n.rgb);
  bool ok = false;
  // Without "$" the text is read as a decimal number in the same byte order, so "255" is pure red.
  // Text that fails to parse, the empty one included, gives an invalid QColor, which callers can
  // test with isValid.
  const uint v = t.startsWith('$') ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok, 10);
  if (!ok) return {};
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void save(const QColor& filaA, const QColor& filaB, const QColor& foco) {
  platform::ProfileFile ini(kSettingsFile);
  ini.writeString(kSection, QStringLiteral("ColorFilaA"), colorToString(filaA));
  ini.writeString(kSection, QStringLiteral("ColorFilaB"), colorToString(filaB));
  ini.writeString(kSection, QStringLiteral("ColorFoco"), colorToString(foco));
}

} // namespace gridcolors
