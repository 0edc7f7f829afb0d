#pragma once
// How the priority combo of the notes window draws its items, in the list
// and in the closed box: the item's icon at the left, its text 22 pixels to
// the right of the item's left edge.
#include <QStyledItemDelegate>

class QComboBox;

class PriorityItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kTextOffset = 22;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Icon and text of one item inside r (the closed box draws its current item so).
  static void drawItem(QPainter* p, const QRect& r, const QIcon& icon, const QString& text, const QPalette& pal,
                       bool selected);
};

// Gives the combo the delegate above for its list and draws the closed box's
// current item the same way.
void drawPrioritiesWithIcons(QComboBox* combo);
