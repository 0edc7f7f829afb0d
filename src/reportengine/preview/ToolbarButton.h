#pragma once
// The toolbar buttons of the preview and designer windows: named for the
// window's code and tests, with a tip, never taking the keyboard focus
// from the page.
#include <QString>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace reportengine {

QToolButton* AddToolbarButton(QWidget* window, QHBoxLayout* bar, const QString& name, const QString& text,
                              const QString& tip);

}  // namespace reportengine
