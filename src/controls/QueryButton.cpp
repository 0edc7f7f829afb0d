/*
 * Swaps a placeholder button for one built by the registered maker, which must be set before the
 * first swap; the placeholder is gone afterwards, so callers must drop their pointers to it.
 */
#include "controls/QueryButton.h"

#include <QLayout>
#include <QToolButton>
#include <stdexcept>

namespace {

QueryButtonMaker& registeredMaker() {
  static QueryButtonMaker maker;
  return maker;
}

void takePlace(QToolButton* placeholder, QToolButton* button) {
  QWidget* parent = placeholder->parentWidget();
  button->setParent(parent);
  button->setObjectName(placeholder->objectName());
  button->setGeometry(placeholder->geometry());
  button->setSizePolicy(placeholder->sizePolicy());
  button->setMinimumSize(placeholder->minimumSize());
  button->setMaximumSize(placeholder->maximumSize());
  button->setText(placeholder->text());
  button->setToolTip(placeholder->toolTip());
  button->setToolButtonStyle(placeholder->toolButtonStyle());
  // replaceWidget hands back the old layout item, which the caller owns and must delete.
  if (parent && parent->layout()) delete parent->layout()->replaceWidget(placeholder, button);
  // Needs the placeholder alive, since the button goes right after it in the tab order.
  QWidget::setTabOrder(placeholder, button);
  delete placeholder;
}

}  // namespace

void setQueryButtonMaker(QueryButtonMaker maker) { registeredMaker() = std::move(maker); }

std::unique_ptr<QueryButton> makeQueryButtonInPlaceOf(QToolButton* placeholder) {
  if (!registeredMaker()) throw std::logic_error("no query button is registered for the value-list window");
  std::unique_ptr<QueryButton> button = registeredMaker()(placeholder->parentWidget());
  takePlace(placeholder, button->widget());
  return button;
}
