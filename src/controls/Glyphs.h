#pragma once
// The module's bitmap resources by their resource names ("Fecha", "NOTAS",
// "dbn_PRIMERO", "copiar", ...). A button glyph with two images holds the
// normal and the disabled image side by side.
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;

namespace Glyphs {

// The whole bitmap; a null pixmap when no resource has that name.
QPixmap bitmap(const QString& name);
// True when a bitmap resource of that name exists.
bool exists(const QString& name);
// The bitmap cut into numGlyphs images of equal width: the first is the
// normal image, the second (when there is one) the disabled image.
QIcon glyph(const QString& name, int numGlyphs = 2);
// Puts the glyph on a button (QAbstractButton or any widget with an "icon"
// property) with its icon size set to one image.
void assign(QAbstractButton* button, const QString& name, int numGlyphs = 2);

}  // namespace Glyphs
