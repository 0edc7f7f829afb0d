/*
 * Draws combo items as an icon followed by text, through one routine for both places where they
 * appear. The delegate calls it for each row of the open list, and an event filter calls it for
 * the closed box in place of the combo's own painting.
 */
#include "notes/PriorityDrawing.h"
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

void PriorityItemDelegate::drawItem(QPainter* p, const QRect& r, const QIcon& icon, const QString& text,
                                    const QPalette& pal, bool selected) {
  if (selected) p->fillRect(r, pal.highlight());
  // The icon shrinks with a low row and is centred: height 20 gives side 16 at offset 2, height 12
  // gives side 12 at offset 0.
  const int side = qMin(16, r.height());
  icon.paint(p, QRect(r.left() + 2, r.top() + (r.height() - side) / 2, side, side));
  p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
  p->drawText(r.adjusted(kTextOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PriorityItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The view's painter serves other rows too, so the pen set by drawItem must not leak out.
  p->save();
  drawItem(p, option.rect, index.data(Qt::DecorationRole).value<QIcon>(), index.data(Qt::DisplayRole).toString(),
           option.palette, option.state & QStyle::State_Selected);
  p->restore();
}

namespace {

// Paints the closed box: the style's frame and arrow without its label, then
// the current item as the list draws it.
class ClosedBoxPainter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* combo = static_cast<QComboBox*>(o);
    // Other events go on to the combo; the true returned after a paint keeps the combo from
    // painting over this.
    if (e->type() != QEvent::Paint) return false;
    QStylePainter p(combo);
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = false;
    opt.frame = true;
    opt.subControls = QStyle::SC_All;
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // With nothing selected the index is -1 and only the frame and arrow are drawn.
    if (combo->currentIndex() >= 0)
      PriorityItemDelegate::drawItem(&p, field, combo->itemIcon(combo->currentIndex()), combo->currentText(),
                                     combo->palette(), false);
    return true;
  }
};

} // namespace

void drawPrioritiesWithIcons(QComboBox* combo) {
  // The combo does not take ownership of a delegate or filter; being its children is what gets
  // both deleted.
  combo->setItemDelegate(new PriorityItemDelegate(combo));
  combo->installEventFilter(new ClosedBoxPainter(combo));
}
