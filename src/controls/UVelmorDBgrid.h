#pragma once
// TVelmorDBgrid: the data grid of the forms. Alternating record colours
// (odd/even record numbers), a focus colour for the current row, columns
// with one of the fixed colours that keep it, optional link columns whose
// title opens another program of the suite or a web page with the current
// record as condition, and hooks for the form's own drawing and keys.
#include "controls/GridLink.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/DataSetTableModel.h"

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <set>
#include <vector>

// The classic system colours the grid and its settings use.
namespace vcl {
inline const QColor clWhite(255, 255, 255);
inline const QColor clBlack(0, 0, 0);
inline const QColor clWindow(255, 255, 255);
inline const QColor clWindowText(0, 0, 0);
inline const QColor clInfoBk(255, 255, 225);
inline const QColor clHighlight(0, 120, 215);
inline const QColor clHighlightText(255, 255, 255);
inline const QColor clInactiveCaption(191, 205, 219);
inline const QColor clScrollBar(200, 200, 200);
inline const QColor clGray(128, 128, 128);
inline const QColor clSilver(192, 192, 192);
inline const QColor clBtnFace(240, 240, 240);
inline const QColor clBlue(0, 0, 255);
}  // namespace vcl

enum TDBGridOption {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
  dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
  dgMultiSelect, dgTitleClick, dgTitleHotTrack
};
using TDBGridOptions = std::set<TDBGridOption>;

// One grid column: the field it shows and how.
struct TColumn {
  QString FieldName;
  QString Title;          // empty: the field's display label
  int Width = 0;          // 0: as wide as the field's display width and its title
  bool Visible = true;
  QColor Color;           // invalid: no colour of its own (the row colours apply)
  bool ReadOnly = false;
  // Title look (the link-column hover changes it).
  bool TitleBold = false;
  bool TitleUnderline = false;
  QColor TitleColor = vcl::clWindowText;
};

class TVelmorDBgrid : public QTableView {
  Q_OBJECT
 public:
  explicit TVelmorDBgrid(QWidget* parent = nullptr);
  ~TVelmorDBgrid() override;

  // ---- data
  TDataSource* DataSource() const { return m_model->DataSource(); }
  void setDataSource(TDataSource* ds);
  DataSetTableModel* Model() const { return m_model; }
  TDataSet* DataSet() const { return m_model->dataSet(); }

  // ---- columns (empty: one column per visible field)
  std::vector<TColumn>& Columns() { return m_columns; }
  const std::vector<TColumn>& Columns() const { return m_columns; }
  TColumn& AddColumn(const QString& fieldName, const QString& title = {}, int width = 0);
  void ClearColumns();
  // Applies changed Columns (field names, titles, widths, visibility).
  void ColumnsChanged();
  // Sizes the columns without a width of their own to their field and title
  // again (after the titles change).
  void FitColumns() { applyColumnLayout(); }
  // The column shown at a view column; nullptr for dynamic columns.
  TColumn* ColumnAt(int viewColumn);
  int ColumnCount() const { return m_model->columnCount(); }
  QString ColumnTitle(int viewColumn) const;
  // The focused column and its field.
  int SelectedIndex() const;
  void setSelectedIndex(int viewColumn);
  TField* SelectedField() const;

  // ---- options
  TDBGridOptions Options() const { return m_options; }
  void setOptions(const TDBGridOptions& o);
  bool ReadOnly() const { return m_model->ReadOnly(); }
  void setReadOnly(bool r) { m_model->setReadOnly(r); }
  // False: the grid paints its own colours (the default after creation).
  bool DefaultDrawing() const { return m_defaultDrawing; }
  void setDefaultDrawing(bool d);
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }

  // ---- colours
  QColor ColorFilaA() const { return FColorA; }
  void setColorFilaA(const QColor& c);
  QColor ColorFilaB() const { return FColorB; }
  void setColorFilaB(const QColor& c);
  QColor ColorFoco() const { return FColorF; }
  void setColorFoco(const QColor& c);
  // 'A' odd records, 'B' even records, 'F' focus := colour; 'G' resets: with
  // pBoDefault both record colours become clInfoBk, otherwise the defaults
  // come back. Repaints.
  void EstablecerColores(bool pBoDefault, QChar pChItem, const QVariant& pColor);
  // The four column colours that are kept on every row.
  static bool EsColorFijo(const QColor& c);
  // Background and text colour of a cell as the grid paints it.
  QColor CellBackground(int row, int viewColumn) const;
  QColor CellTextColor(int row, int viewColumn) const;

  // ---- link columns
  // Switches link mode on when campos and paths have the same length.
  void CrearVinculos(const QStringList& campos, const QVariantList& paths);
  bool Vincular() const { return FVincular; }
  const QStringList& Campos() const { return FCampos; }
  const QStringList& Paths() const { return FPaths; }
  // Opens the link of a link field for the current record (raises the
  // parameters library error for web links when it is missing).
  void AbrirVinculo(const QString& fieldName);
  // The mouse is over a title: link titles blue, bold and underlined.
  void ResaltarTitulo(int viewColumn);

  // ---- hooks of the owning form
  // Called for every cell after the grid chose its colours; set handled to
  // skip the default content drawing.
  std::function<void(QPainter* p, const QRect& rect, int viewColumn, TField* field,
                     bool currentRow, bool& handled)>
      OnDrawColumnCell;
  std::function<void()> OnDblClick;
  // A key pressed in the grid or its editor; set handled to swallow it.
  std::function<void(QKeyEvent* e, bool& handled)> OnKeyDown;
  // A typed character; change it, or set it to 0 to swallow it.
  std::function<void(QChar& key)> OnKeyPress;
  std::function<void(int viewColumn)> OnTitleClick;

  // Row that follows the dataset's current record (-1 when none).
  int CurrentRow() const { return m_model->currentRow(); }

  // Wide enough for every column, so a layout can give the grid the room
  // its columns need when there is room to give.
  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  class GridModel;
  class GridDelegate;
  friend class GridDelegate;
  void followDataSet(int row);
  void applyOptions();
  void applyColumnLayout();
  bool handleKey(QKeyEvent* e, bool fromEditor);
  bool transformKey(QObject* target, QKeyEvent* e);
  int linkIndex(int viewColumn) const;

  DataSetTableModel* m_model;  // a GridModel
  std::vector<TColumn> m_columns;
  TDBGridOptions m_options;
  QColor FColorA = vcl::clWhite;
  QColor FColorB = vcl::clInfoBk;
  QColor FColorF = vcl::clHighlight;
  QStringList FCampos;
  QStringList FPaths;
  bool FVincular = false;
  bool m_defaultDrawing = false;
  bool m_following = false;
  qintptr m_tag = 0;
};
