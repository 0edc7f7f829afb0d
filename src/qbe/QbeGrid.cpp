/*
 * Subclasses QTableWidget so that callers address cells as (column, row) while Qt gets (row,
 * column). The delegate records each line edit it creates in the grid, which is how InplaceEditor
 * and commitEditor find the open editor later. Current-cell changes, new editors and popup
 * requests emit enUso, so a listener can tell which of several grids was used last.
 */
#include "qbe/QbeGrid.h"

#include "platform/ui/CurrentCell.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

class QbeGridDelegate : public QStyledItemDelegate {
 public:
  explicit QbeGridDelegate(QbeGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // The QPointer becomes null when the view deletes the editor, so no dangling pointer is
      // kept.
      m_grid->m_editor = edit;
      // Without this policy the line edit would show its own standard context menu instead of the
      // grid's popup.
      edit->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(edit, &QWidget::customContextMenuRequested, m_grid,
                       [grid = m_grid, edit](const QPoint& p) { grid->showPopup(edit->mapToGlobal(p)); });
      emit m_grid->enUso(m_grid);
    }
    return w;
  }

 private:
  QbeGrid* m_grid;
};

QbeGrid::QbeGrid(QWidget* parent) : QTableWidget(parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(18);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new QbeGridDelegate(this));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { showPopup(viewport()->mapToGlobal(p)); });
  connect(this, &QTableWidget::currentCellChanged, this, [this] { emit enUso(this); });
  setEditing(true);
}

QString QbeGrid::Cells(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void QbeGrid::setCells(int col, int row, const QString& text) {
  // Cells outside the table are ignored, so the row and column counts must be set before text is
  // written.
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    // Title cells lack the editable and selectable flags; these are set once, when the item is
    // created.
    if (row == 0 || col == 0) {
      it->setFlags(Qt::ItemIsEnabled);
      it->setBackground(palette().button());
    }
    setItem(row, col, it);
  }
  it->setText(text);
}

void QbeGrid::selectCell(int col, int row) { setCurrentCell(row, col); }

void QbeGrid::moveTo(int col, int row) { platform::moveCurrentCellQuietly(*this, row, col); }

void QbeGrid::setTopRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

void QbeGrid::setColWidths(const QList<int>& widths) {
  for (int i = 0; i < widths.size() && i < columnCount(); ++i) setColumnWidth(i, widths.at(i));
}

void QbeGrid::fitTitleRow() {
  const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
  for (int c = 0; c < columnCount(); ++c) {
    const int need = fontMetrics().horizontalAdvance(Cells(c, 0)) + padding;
    if (columnWidth(c) < need) setColumnWidth(c, need);
  }
}

void QbeGrid::setEditing(bool on) {
  m_editing = on;
  // AllEditTriggers opens an editor on a mere change of the current cell, which is why moveTo
  // exists beside selectCell.
  setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

QLineEdit* QbeGrid::InplaceEditor() const {
  // A closed editor is deleted later by the event loop, so m_editor can still be set after editing
  // ends; the state test filters that case.
  return m_editor && state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

void QbeGrid::commitEditor() {
  if (QLineEdit* e = InplaceEditor()) commitData(e);
}

void QbeGrid::showPopup(const QPoint& globalPos) {
  emit enUso(this);
  if (m_popup) m_popup->popup(globalPos);
}
