/*
 * Looks up the elements of a laid-out page by object name, or collects their texts.
 */
#include "reportengine/layout/PreparedPage.h"
#include <QStringList>

namespace reportengine {

// The pointers refer into elements, so changing that vector can invalidate them.
QVector<const PreparedElement*> PreparedPage::elementsOf(const QString& name) const {
  QVector<const PreparedElement*> out;
  for (const PreparedElement& e : elements)
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) out << &e;
  return out;
}

QStringList PreparedPage::texts() const {
  QStringList out;
  for (const PreparedElement& e : elements)
    if (e.kind == PreparedElement::Text) out << e.text;
  return out;
}

}  // namespace reportengine
