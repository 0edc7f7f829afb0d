/*
 * Turns a text object's font and alignment settings into the QFont and Qt flags used to measure
 * and draw it.
 */
#include "reportengine/items/TextItem.h"

namespace reportengine {

QFont FontSpec::toFont() const {
  QFont f(family);
  f.setPointSizeF(sizePt);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  return f;
}

// Center, Bottom and word wrap give AlignHCenter | AlignBottom | TextWordWrap; exactly one
// horizontal and one vertical flag are set.
int TextItem::alignmentFlags() const {
  int flags = 0;
  switch (m_hAlign) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Justify: flags |= Qt::AlignJustify; break;
  }
  switch (m_vAlign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  if (m_wordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

}  // namespace reportengine
