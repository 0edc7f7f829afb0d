#pragma once
// Small helpers the master form's source files share (not part of its interface).
#include "controls/UVNavegador.h"
#include "session/Session.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace masterform {

inline void setNavVisible(TVNavegador* nav, TNavigateBtn b, bool visible) {
  TButtonSet set = nav->VisibleButtons();
  if (visible) set.insert(b);
  else set.erase(b);
  nav->setVisibleButtons(set);
}

inline void setPanelColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// The current company of the module: the session value and the
// application object's Tag (read by the grid's links).
inline void setCurrentCompany(int company) {
  setAppTag(company);
  qApp->setProperty("Tag", company);
}

}  // namespace masterform
