#pragma once
// Keeps a menu item enabled exactly while a toolbar button is: the export
// items follow their buttons, the report and graph submenus the graph
// button, whenever the rights or a feature switch the button.
#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QWidget>

class EnabledMirror : public QObject {
 public:
  EnabledMirror(QWidget* button, QAction* item) : QObject(item), m_button(button), m_item(item) {
    button->installEventFilter(this);
    item->setEnabled(button->isEnabled());
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_button && event->type() == QEvent::EnabledChange && m_item)
      m_item->setEnabled(m_button->isEnabled());
    return false;
  }

 private:
  QPointer<QWidget> m_button;
  QPointer<QAction> m_item;
};
