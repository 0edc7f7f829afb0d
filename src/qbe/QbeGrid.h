#pragma once
// The text grid of the query dialog: cells addressed as (column, row) with
// row 0 and column 0 as fixed title cells, an in-place editor that carries
// the grid's popup menu, and the editor's text committed on request.
#include <QPointer>
#include <QTableWidget>

class QLineEdit;
class QMenu;

class QbeGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit QbeGrid(QWidget* parent = nullptr);

  QString Cells(int col, int row) const;
  void setCells(int col, int row, const QString& text);
  int Row() const { return currentRow(); }
  int Col() const { return currentColumn(); }
  // Selects the cell (col, row).
  void selectCell(int col, int row);
  // Scrolls so that row is the first row shown below the title row.
  void setTopRow(int row);
  void setColWidths(const QList<int>& widths);
  // Widens the columns whose title (the fixed first row) would be cut.
  void fitTitleRow();
  // Moves the current cell without opening its editor, so a search box
  // keeps the keyboard.
  void moveTo(int col, int row);

  // Editing of the criterion cells on or off (the title cells never edit).
  void setEditing(bool on);
  bool editing() const { return m_editing; }

  // The open in-place editor, or null.
  QLineEdit* InplaceEditor() const;
  // Writes the open editor's text into its cell.
  void commitEditor();

  // The grid's popup menu, also shown by its in-place editor.
  void setPopupMenu(QMenu* menu) { m_popup = menu; }
  QMenu* popupMenu() const { return m_popup; }

 signals:
  // The user works with this grid (a cell, the popup menu, the editor).
  void enUso(QbeGrid* grid);

 private:
  friend class QbeGridDelegate;
  void showPopup(const QPoint& globalPos);
  QPointer<QLineEdit> m_editor;
  QMenu* m_popup = nullptr;
  bool m_editing = true;
};
