/*
 * Loads bitmaps by name from the compiled-in resources and cuts strips of equal images into button
 * icons, registering the resources before the first lookup.
 */
#include "controls/Glyphs.h"

#include <QAbstractButton>
#include <QFile>

// Stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initBitmaps() {
  static bool done = false;
  if (!done) {
    Q_INIT_RESOURCE(ControlBitmaps);
    done = true;
  }
}

namespace Glyphs {

static QString path(const QString& name) { return QStringLiteral(":/bitmaps/") + name; }

bool exists(const QString& name) {
  initBitmaps();
  return QFile::exists(path(name));
}

QPixmap bitmap(const QString& name) {
  initBitmaps();
  if (!exists(name)) return {};
  return QPixmap(path(name));
}

QIcon glyph(const QString& name, int numGlyphs) {
  QPixmap all = bitmap(name);
  if (all.isNull()) return {};
  if (numGlyphs < 2) return QIcon(all);
  // A strip 32 pixels wide with two images gives 16 each: columns 0 to 15 normal, 16 to 31
  // disabled.
  const int w = all.width() / numGlyphs;
  QIcon icon;
  icon.addPixmap(all.copy(0, 0, w, all.height()), QIcon::Normal);
  icon.addPixmap(all.copy(w, 0, w, all.height()), QIcon::Disabled);
  return icon;
}

void assign(QAbstractButton* button, const QString& name, int numGlyphs) {
  QPixmap all = bitmap(name);
  button->setIcon(glyph(name, numGlyphs));
  if (!all.isNull())
    button->setIconSize(QSize(all.width() / qMax(1, numGlyphs), all.height()));
}

}  // namespace Glyphs
