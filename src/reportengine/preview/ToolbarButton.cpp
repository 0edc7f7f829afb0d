/*
 * Creates a tool button with the window as its parent, so Qt deletes it with that window, and
 * appends it to the bar.
 */
#include "reportengine/preview/ToolbarButton.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace reportengine {

QToolButton* AddToolbarButton(QWidget* window, QHBoxLayout* bar, const QString& name, const QString& text,
                              const QString& tip) {
  auto* b = new QToolButton(window);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(b);
  return b;
}

}  // namespace reportengine
