#pragma once
// Moves a table's current cell without its editor opening, even when every
// edit trigger (current-cell change included) is on: a search box that finds
// a row keeps the keyboard instead of losing what is typed next to the cell.
#include <QTableWidget>

namespace platform {

inline void moveCurrentCellQuietly(QTableWidget& table, int row, int col) {
  const QAbstractItemView::EditTriggers triggers = table.editTriggers();
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.setCurrentCell(row, col);
  table.setEditTriggers(triggers);
}

}  // namespace platform
