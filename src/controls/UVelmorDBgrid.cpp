/*
 * Shows a dataset as an editable table and keeps the view's current cell and the dataset's current
 * record on the same row. Moves travel both ways: the model's currentRowChanged signal ends in
 * followDataSet, and a move in the view passes through currentChanged to the model, with
 * m_following keeping one direction from setting off the other. GridModel adds title looks and row
 * marks, and GridDelegate paints with the colours the grid works out. Keys from the grid and from
 * an open cell editor share one path: handleKey first, then transformKey, then Qt's own handling.
 * The column list is optional; changes to its names, titles or visibility must be passed on with
 * ColumnsChanged, which rebuilds what the model shows.
 */
#include "controls/UVelmorDBgrid.h"

#include "platform/db/TDataSet.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

// ---- model: the dataset model plus title looks and the row indicator --------

class TVelmorDBgrid::GridModel : public DataSetTableModel {
 public:
  // Runs while the grid's own members are still being built, so it may only store the reference
  // and must not read options or columns here.
  GridModel(TVelmorDBgrid& grid) : DataSetTableModel(&grid), m_grid(grid) {}

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The vertical header is the indicator strip. The insert row is tested first, so a new record
    // shows its star even when it is also the current row.
    if (o == Qt::Vertical) {
      if (role != Qt::DisplayRole) return {};
      if (isInsertRow(section)) return QStringLiteral("*");
      if (section == currentRow()) {
        TDataSet* ds = dataSet();
        return (ds && ds->State() == dsEdit) ? QStringLiteral("I") : QStringLiteral("▶");
      }
      return QString();
    }
    // Dynamic columns have no TColumn, so they drop through to the base model's look. The title
    // text comes from the base for both kinds.
    const TColumn* c = m_grid.ColumnAt(section);
    if (c) {
      if (role == Qt::FontRole) {
        QFont f = m_grid.horizontalHeader()->font();
        f.setBold(c->TitleBold);
        f.setUnderline(c->TitleUnderline);
        return f;
      }
      if (role == Qt::ForegroundRole) return c->TitleColor;
    }
    return DataSetTableModel::headerData(section, o, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags fl = DataSetTableModel::flags(index);
    const TColumn* c = m_grid.ColumnAt(index.column());
    // A cell is editable only if the base model allows it, its column is not read-only and
    // dgEditing is on; this code only takes the flag away and never grants it.
    if ((c && c->ReadOnly) || !m_grid.m_options.count(dgEditing)) fl &= ~Qt::ItemIsEditable;
    return fl;
  }

 private:
  TVelmorDBgrid& m_grid;
};

// ---- delegate: the grid's own cell colours --------------------------------

class TVelmorDBgrid::GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TVelmorDBgrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Default drawing bypasses the row colours and also OnDrawColumnCell.
    if (m_grid.m_defaultDrawing) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QColor bg = m_grid.CellBackground(index.row(), index.column());
    const QColor fg = m_grid.CellTextColor(index.row(), index.column());
    p->fillRect(o.rect, bg);
    // The style paints selected cells in its own highlight. Clearing State_Selected and pointing
    // the highlight colours at the grid's own keeps the chosen background and text on the current
    // row too.
    o.backgroundBrush = bg;
    o.palette.setColor(QPalette::Text, fg);
    o.palette.setColor(QPalette::HighlightedText, fg);
    o.palette.setColor(QPalette::Highlight, bg);
    o.state &= ~QStyle::State_Selected;
    bool handled = false;
    // The hook runs after the background is filled and before any content, so it can draw over the
    // colour. Setting handled skips the text and the focus frame below.
    if (m_grid.OnDrawColumnCell) {
      DBGuard([&] {
        m_grid.OnDrawColumnCell(p, o.rect, index.column(), m_grid.m_model->fieldAt(index.column()),
                                index.row() == m_grid.CurrentRow(), handled);
      });
    }
    if (!handled) {
      // The style's own focus mark is switched off because the grid draws one itself, one pixel
      // inside the cell.
      o.state &= ~QStyle::State_HasFocus;
      const QWidget* w = o.widget;
      QStyle* style = w ? w->style() : QApplication::style();
      style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
      if (index == m_grid.currentIndex() && m_grid.hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.rect = o.rect.adjusted(1, 1, -1, -1);
        fr.state = QStyle::State_KeyboardFocusChange;
        fr.backgroundColor = bg;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, p, w);
      }
    }
  }

 private:
  TVelmorDBgrid& m_grid;
};

// ---- grid -------------------------------------------------------------------

TVelmorDBgrid::TVelmorDBgrid(QWidget* parent) : QTableView(parent), m_model(new GridModel(*this)) {
  // The model has to be set before the connections and applyOptions below, since the view's
  // headers and current index work on it.
  setModel(m_model);
  setItemDelegate(new GridDelegate(*this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setFixedWidth(14);
  horizontalHeader()->setHighlightSections(false);
  // Header mouse events arrive at its viewport, so the filter goes there. Mouse tracking makes
  // moves arrive with no button held, which the title hover in eventFilter depends on.
  horizontalHeader()->viewport()->installEventFilter(this);
  horizontalHeader()->viewport()->setMouseTracking(true);
  horizontalHeader()->setSectionsClickable(true);
  // dgTitleClick is not among the default options set below, so OnTitleClick stays silent until
  // the owner adds that option.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (m_options.count(dgTitleClick) && OnTitleClick) DBGuard([&] { OnTitleClick(section); });
  });
  connect(m_model, &DataSetTableModel::currentRowChanged, this,
          [this](int row) { followDataSet(row); });
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyColumnLayout(); });
  // The platform grid's defaults, then: own drawing, no row selection,
  // editing with the editor always shown.
  m_options = {dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
               dgTabs, dgConfirmDelete, dgCancelOnExit, dgAlwaysShowEditor};
  applyOptions();
}

// The base destructors still run after this body, when the grid's members are already gone.
// Cutting the model's signals here keeps the constructor's lambdas from touching them.
TVelmorDBgrid::~TVelmorDBgrid() { disconnect(m_model, nullptr, this, nullptr); }

void TVelmorDBgrid::setDataSource(TDataSource* ds) {
  m_model->setDataSource(ds);
}

// The reference points into a vector, so it is good only until the next column is added or the
// list is cleared. A name, title or visibility changed through it reaches the model only with
// ColumnsChanged.
TColumn& TVelmorDBgrid::AddColumn(const QString& fieldName, const QString& title, int width) {
  TColumn c;
  c.FieldName = fieldName;
  c.Title = title;
  c.Width = width;
  m_columns.push_back(c);
  ColumnsChanged();
  return m_columns.back();
}

void TVelmorDBgrid::ClearColumns() {
  m_columns.clear();
  ColumnsChanged();
}

// Both lists are filled in step, so entry i of one belongs to entry i of the other. Hidden columns
// are in neither, which is why ColumnAt counts visible entries only.
void TVelmorDBgrid::ColumnsChanged() {
  QStringList names, titles;
  for (const TColumn& c : m_columns)
    if (c.Visible) {
      names << c.FieldName;
      titles << c.Title;
    }
  m_model->setColumnTitles(titles);
  m_model->setColumnFields(names);
}

// Turns a view position into a column entry by counting the visible ones. With A visible, B hidden
// and C visible, view column 1 is C, because n does not advance on B. A negative or too large
// position gives nullptr.
TColumn* TVelmorDBgrid::ColumnAt(int viewColumn) {
  int n = 0;
  for (TColumn& c : m_columns)
    if (c.Visible && n++ == viewColumn) return &c;
  return nullptr;
}

QString TVelmorDBgrid::ColumnTitle(int viewColumn) const {
  return m_model->headerData(viewColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Runs after each model reset and on FitColumns. A width above 0 is taken as it stands, in pixels;
// otherwise the width comes from the field and the title.
void TVelmorDBgrid::applyColumnLayout() {
  for (int i = 0; i < m_model->columnCount(); ++i) {
    TColumn* c = ColumnAt(i);
    if (c && c->Width > 0) {
      setColumnWidth(i, c->Width);
    } else if (TField* f = m_model->fieldAt(i)) {
      // Keeps very short fields readable and long ones from filling the grid: a display width of 2
      // counts as 4 characters, one of 200 as 40.
      const int chars = qBound(4, f->DisplayWidth(), 40);
      // The header's own measure of its title, padding and style included;
      // the current column's title is drawn bold, so it is measured bold.
      QFont bold = horizontalHeader()->font();
      bold.setBold(true);
      // Adds what bold costs to the header's own measure. With a hint of 60 pixels, a plain title
      // of 48 and a bold one of 52, the result is 60 + 52 - 48 = 64.
      const int title = horizontalHeader()->sectionSizeHint(i) +
                        QFontMetrics(bold).horizontalAdvance(ColumnTitle(i)) -
                        horizontalHeader()->fontMetrics().horizontalAdvance(ColumnTitle(i));
      // The wider of title and content wins. Ten characters averaging 7 pixels need 10 * 7 + 8 =
      // 78, so a title of 64 gives way.
      setColumnWidth(i, qMax(title, fontMetrics().averageCharWidth() * chars + 8));
    }
  }
  // A model reset leaves the view without a current index, so it is set again from the model's
  // current row.
  followDataSet(m_model->currentRow());
  updateGeometry();  // the columns make the size hint
}

QSize TVelmorDBgrid::sizeHint() const {
  int w = 2 * frameWidth() + verticalHeader()->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  for (int i = 0; i < horizontalHeader()->count(); ++i)
    if (!isColumnHidden(i)) w += columnWidth(i);
  return QSize(w, QTableView::sizeHint().height());
}

// Without a current cell the column is -1, which becomes 0, so callers get the first column and
// cannot tell the two cases apart.
int TVelmorDBgrid::SelectedIndex() const { return qMax(0, currentIndex().column()); }

void TVelmorDBgrid::setSelectedIndex(int viewColumn) {
  if (viewColumn < 0 || viewColumn >= m_model->columnCount()) return;
  // With no current record the first row is used; with no rows at all the call does nothing.
  const int row = qMax(0, m_model->currentRow());
  if (row < m_model->rowCount()) setCurrentIndex(m_model->index(row, viewColumn));
}

TField* TVelmorDBgrid::SelectedField() const { return m_model->fieldAt(SelectedIndex()); }

void TVelmorDBgrid::setOptions(const TDBGridOptions& o) {
  m_options = o;
  applyOptions();
}

void TVelmorDBgrid::applyOptions() {
  horizontalHeader()->setVisible(m_options.count(dgTitles));
  verticalHeader()->setVisible(m_options.count(dgIndicator));
  horizontalHeader()->setSectionResizeMode(m_options.count(dgColumnResize) ? QHeaderView::Interactive
                                                                           : QHeaderView::Fixed);
  // The view has a single switch for its grid lines, so either line option turns on both
  // directions.
  setShowGrid(m_options.count(dgColLines) || m_options.count(dgRowLines));
  setTabKeyNavigation(m_options.count(dgTabs));
  setSelectionBehavior(m_options.count(dgRowSelect) ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
  setSelectionMode(m_options.count(dgMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
  // dgAlwaysShowEditor counts only together with dgEditing. It adds CurrentChanged, so moving to
  // another cell opens that cell's editor at once.
  EditTriggers t = NoEditTriggers;
  if (m_options.count(dgEditing)) {
    t = AnyKeyPressed | EditKeyPressed | SelectedClicked;
    if (m_options.count(dgAlwaysShowEditor)) t |= CurrentChanged;
  }
  setEditTriggers(t);
}

void TVelmorDBgrid::setDefaultDrawing(bool d) {
  m_defaultDrawing = d;
  viewport()->update();
}

// ---- colours ------------------------------------------------------------------

void TVelmorDBgrid::setColorFilaA(const QColor& c) {
  FColorA = c;
  viewport()->update();
}
void TVelmorDBgrid::setColorFilaB(const QColor& c) {
  FColorB = c;
  viewport()->update();
}
void TVelmorDBgrid::setColorFoco(const QColor& c) {
  FColorF = c;
  viewport()->update();
}

// Accepts a QColor, a number or a colour name. The number 0xFF0000 has 0 in its low two bytes and
// 255 in the third, so it becomes pure blue, and 255 becomes pure red.
static QColor colorOf(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QColor>()) return v.value<QColor>();
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  // A text made of digits also converts to a number, so the type is checked as well; such a text
  // goes on to be read as a colour name.
  if (ok && v.metaType() != QMetaType::fromType<QString>()) {
    // A classic colour value: blue, green, red in the low three bytes.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
  }
  return QColor(v.toString());
}

// The letter may be in either case, and an unknown one changes no colour. pBoDefault matters only
// for 'G', and pColor only for the other three.
void TVelmorDBgrid::EstablecerColores(bool pBoDefault, QChar pChItem, const QVariant& pColor) {
  switch (pChItem.toUpper().unicode()) {
    case 'A': FColorA = colorOf(pColor); break;
    case 'B': FColorB = colorOf(pColor); break;
    case 'F': FColorF = colorOf(pColor); break;
    case 'G':
      // This branch leaves the focus colour as it was; only the other one resets all three.
      if (pBoDefault) {
        FColorA = vcl::clInfoBk;
        FColorB = vcl::clInfoBk;
      } else {
        FColorA = vcl::clWhite;
        FColorB = vcl::clInfoBk;
        FColorF = vcl::clHighlight;
      }
      break;
    default: break;
  }
  viewport()->update();
}

// The match is exact: clScrollBar (200, 200, 200) is fixed, while clSilver (192, 192, 192) is not.
// An unset column colour is invalid and never matches.
bool TVelmorDBgrid::EsColorFijo(const QColor& c) {
  return c.isValid() && (c == QColor(233, 233, 233) || c == vcl::clInactiveCaption ||
                         c == vcl::clScrollBar || c == vcl::clGray);
}

// The order of the tests is the priority: fixed column colour, then the current row, then the
// stripes. A column colour that is not one of the fixed ones has no effect here.
QColor TVelmorDBgrid::CellBackground(int row, int viewColumn) const {
  const TColumn* col = const_cast<TVelmorDBgrid*>(this)->ColumnAt(viewColumn);
  const bool fixed = col && EsColorFijo(col->Color);
  if (fixed) return col->Color;
  if (row == CurrentRow()) return FColorF;
  // The stripe follows the record number, not the row on screen, so record 3 takes A and record 4
  // takes B wherever they are shown.
  return (m_model->recNoOfRow(row) % 2 == 1) ? FColorA : FColorB;
}

QColor TVelmorDBgrid::CellTextColor(int row, int viewColumn) const {
  const TColumn* col = const_cast<TVelmorDBgrid*>(this)->ColumnAt(viewColumn);
  // The light text belongs to the focus colour. A fixed column keeps its own background on the
  // current row, so it keeps the dark text too.
  if (row == CurrentRow() && !(col && EsColorFijo(col->Color))) return vcl::clHighlightText;
  return vcl::clWindowText;
}

// ---- current record ---------------------------------------------------------

void TVelmorDBgrid::followDataSet(int row) {
  // Setting the current index below calls currentChanged, which would move the dataset again. The
  // flag marks the move as coming from the dataset and also stops nested calls.
  if (m_following) return;
  m_following = true;
  if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
    // The focused column is kept across records and clamped in case there are fewer columns now;
    // with no current cell it becomes 0.
    const int col = qBound(0, currentIndex().column(), m_model->columnCount() - 1);
    if (currentIndex().row() != row || !currentIndex().isValid()) {
      selectionModel()->setCurrentIndex(m_model->index(row, col),
                                        QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(m_model->index(row, col));
  }
  m_following = false;
  // The highlight follows the record: repaint everything.
  viewport()->update();
  verticalHeader()->viewport()->update();
}

void TVelmorDBgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base writes the previous cell's editor first, while the dataset is
  // still on that record; then the dataset follows the new row.
  QTableView::currentChanged(current, previous);
  // A move within the same row leaves the dataset alone. While the dataset moves, the flag holds
  // off followDataSet, since the view is already on the new row.
  if (!m_following && current.isValid() && current.row() != m_model->currentRow()) {
    m_following = true;
    const bool moved = m_model->setCurrentRow(current.row());
    m_following = false;
    // Going back waits for the event loop because the view is still in the middle of this change
    // of current cell; setting another one here would nest the two.
    if (!moved) {
      // The move failed (a pending edit was refused): stay on the record.
      QTimer::singleShot(0, this, [this] { followDataSet(m_model->currentRow()); });
    }
  }
  viewport()->update();
}

bool TVelmorDBgrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool started = QTableView::edit(index, trigger, event);
  // The filter brings the editor's keys to handleKey. Qt runs the filter installed last first, so
  // the grid sees a key before the delegate does.
  if (started)
    if (QWidget* editor = indexWidget(index)) editor->installEventFilter(this);
  return started;
}

void TVelmorDBgrid::mouseDoubleClickEvent(QMouseEvent* e) {
  // A form's hook replaces the view's own double-click handling, so the click does not also reach
  // the cell.
  if (OnDblClick) {
    DBGuard([&] { OnDblClick(); });
    e->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
}

void TVelmorDBgrid::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  // Leaving the grid drops a new record nothing was typed into.
  TDataSet* ds = DataSet();
  QWidget* now = QApplication::focusWidget();
  // An open editor is a child of the grid, so focus moving into it does not count as leaving. With
  // no focus widget at all the grid counts as left.
  const bool intoEditor = now && isAncestorOf(now);
  if (!intoEditor && m_options.count(dgCancelOnExit) && ds && ds->State() == dsInsert &&
      !ds->Modified())
    DBGuard([&] { ds->Cancel(); });
}

// ---- keys -----------------------------------------------------------------------

bool TVelmorDBgrid::transformKey(QObject* target, QKeyEvent* e) {
  // Only keys that type a printable character reach the hook; Enter, Backspace and the arrows do
  // not.
  if (!OnKeyPress || e->text().isEmpty() || !e->text().at(0).isPrint()) return false;
  QChar ch = e->text().at(0);
  const QChar before = ch;
  DBGuard([&] { OnKeyPress(ch); });
  if (ch == before) return false;
  if (ch.isNull()) return true;  // swallowed
  // The new event carries the changed text but the original key code. It comes back through the
  // same handlers, so OnKeyDown and OnKeyPress see it again and OnKeyPress must leave its own
  // result unchanged: a hook turning a into A ends the round when it gets A.
  QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(),
                    ushort(e->count()));
  QCoreApplication::sendEvent(target, &changed);
  return true;
}

// Grid keys shared by the grid and its editor; true when the key was used.
bool TVelmorDBgrid::handleKey(QKeyEvent* e, bool fromEditor) {
  // The form's hook comes before the grid's own keys and runs even without a dataset.
  if (OnKeyDown) {
    bool handled = false;
    DBGuard([&] { OnKeyDown(e, handled); });
    if (handled) return true;
  }
  TDataSet* ds = DataSet();
  if (!ds) return false;
  const bool canEdit = m_options.count(dgEditing) && ds->CanModify() && !ReadOnly();
  const int row = currentIndex().row();
  const int lastRow = m_model->rowCount() - 1;
  const int lastCol = m_model->columnCount() - 1;
  // Keypad arrows carry an extra modifier; removing it lets them work like the main ones.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  // Writes the typed text before closing the editor. It must run before any step that changes the
  // record, or the text would miss the record it was typed for.
  auto closeEditor = [&] {
    if (fromEditor)
      if (QWidget* ed = indexWidget(currentIndex())) {
        commitData(ed);
        QTableView::closeEditor(ed, QAbstractItemDelegate::NoHint);
      }
  };
  switch (e->key()) {
    case Qt::Key_Down:
      if (mods != Qt::NoModifier) return false;
      closeEditor();
      // With 5 rows, row 4 is the last and Down appends. An empty grid has row -1 and lastRow -1,
      // so Down appends there as well.
      if (row >= lastRow) {
        // Down on the last row appends a record (not while inserting one).
        if (canEdit && ds->State() != dsInsert)
          DBGuard([&] { ds->Append(); });
      } else {
        m_model->setCurrentRow(row + 1);
      }
      return true;
    case Qt::Key_Up:
      if (mods != Qt::NoModifier) return false;
      closeEditor();
      // Up on a new record that nothing was typed into drops it instead of moving away from it.
      if (ds->State() == dsInsert && !ds->Modified()) DBGuard([&] { ds->Cancel(); });
      else if (row > 0) m_model->setCurrentRow(row - 1);
      return true;
    case Qt::Key_Tab:
      if (!m_options.count(dgTabs) || mods != Qt::NoModifier) return false;
      // Before the last column Tab moves one cell to the right. On the last column it goes to the
      // first cell of the next row, or of an appended record.
      if (SelectedIndex() < lastCol) {
        if (!fromEditor) {
          setSelectedIndex(SelectedIndex() + 1);
          return true;
        }
        return false;  // the editor's delegate moves to the next cell
      }
      closeEditor();
      if (row >= lastRow) {
        if (canEdit && ds->State() != dsInsert) DBGuard([&] { ds->Append(); });
      } else {
        m_model->setCurrentRow(row + 1);
      }
      setSelectedIndex(0);
      return true;
    case Qt::Key_Insert:
      if (!canEdit || mods != Qt::NoModifier) return false;
      closeEditor();
      DBGuard([&] { ds->Insert(); });
      return true;
    case Qt::Key_Delete:
      // Only Ctrl+Delete removes a record; plain Delete is left to the cell or its editor.
      if (mods != Qt::ControlModifier || !canEdit) return false;
      closeEditor();
      DBGuard([&] {
        // Without dgConfirmDelete the question is not asked. With it, every answer but Cancel
        // deletes.
        if (!m_options.count(dgConfirmDelete) ||
            platform::ui().messageBox(QStringLiteral("¿Borrar el registro?"),
                                      QStringLiteral("Confirmar"), platform::MsgIcon::Question,
                                      platform::MsgButtons::OKCancel) != platform::mrCancel)
          ds->Delete();
      });
      return true;
    case Qt::Key_Escape:
      if (ds->State() == dsEdit || ds->State() == dsInsert) {
        // The editor is closed without a commit, so the typed text is dropped before Cancel undoes
        // the record's changes.
        if (fromEditor) {
          if (QWidget* ed = indexWidget(currentIndex()))
            QTableView::closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
        }
        DBGuard([&] { ds->Cancel(); });
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The base comes last because it may open an editor with the typed character, and by then the
// hooks must have had their chance to change or swallow it.
void TVelmorDBgrid::keyPressEvent(QKeyEvent* e) {
  if (handleKey(e, false)) {
    e->accept();
    return;
  }
  if (transformKey(this, e)) return;
  QTableView::keyPressEvent(e);
}

// Serves two kinds of watched object: the title bar's viewport for link hover and clicks, and open
// editors for keys. Returning false lets the event go on to its target.
bool TVelmorDBgrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    if (!FVincular || !isVisible()) return false;
    if (event->type() == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(event);
      // Beyond the last title the index is -1, which takes the link look off all titles.
      ResaltarTitulo(horizontalHeader()->logicalIndexAt(me->position().toPoint()));
    } else if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      const int section = horizontalHeader()->logicalIndexAt(me->position().toPoint());
      // A link opens on a plain right click, leaving the left button to sectionClicked.
      if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier &&
          linkIndex(section) >= 0) {
        TField* f = m_model->fieldAt(section);
        DBGuard([&] { AbrirVinculo(f ? f->FieldName() : FCampos.at(linkIndex(section))); });
        return true;
      }
    }
    return false;
  }
  if (event->type() == QEvent::KeyPress && qobject_cast<QWidget*>(watched) &&
      isAncestorOf(static_cast<QWidget*>(watched))) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (handleKey(ke, true)) return true;
    return transformKey(watched, ke);
  }
  return QTableView::eventFilter(watched, event);
}

// ---- link columns -------------------------------------------------------------------

void TVelmorDBgrid::CrearVinculos(const QStringList& campos, const QVariantList& paths) {
  // Lists of different length are ignored as a whole, so FCampos and FPaths stay parallel. Each
  // accepted call adds to the earlier links and does not replace them.
  if (campos.size() != paths.size()) return;
  FVincular = true;
  for (int i = 0; i < campos.size(); ++i) {
    FCampos << campos.at(i);
    FPaths << paths.at(i).toString();
  }
}

// Takes the name from the dataset's field and falls back on the column entry when there is no
// field. The comparison ignores case, and -1 means no link.
int TVelmorDBgrid::linkIndex(int viewColumn) const {
  TField* f = m_model->fieldAt(viewColumn);
  QString name = f ? f->FieldName() : QString();
  if (name.isEmpty()) {
    const auto* c = const_cast<TVelmorDBgrid*>(this)->ColumnAt(viewColumn);
    if (c) name = c->FieldName;
  }
  if (name.isEmpty()) return -1;
  for (int i = 0; i < FCampos.size(); ++i)
    if (FCampos.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TVelmorDBgrid::ResaltarTitulo(int viewColumn) {
  // The new entries copy the field names and present widths, so the layout stays as it was. The
  // list is then no longer empty, so this runs once until the columns are cleared.
  if (m_columns.empty()) {
    // Dynamic columns get column entries so their titles can change look.
    if (TDataSet* ds = DataSet()) {
      for (int i = 0; i < m_model->columnCount(); ++i)
        if (TField* f = m_model->fieldAt(i)) {
          TColumn c;
          c.FieldName = f->FieldName();
          c.Width = columnWidth(i);
          m_columns.push_back(c);
        }
      (void)ds;
      ColumnsChanged();
    }
  }
  for (int i = 0; i < m_model->columnCount(); ++i) {
    TColumn* c = ColumnAt(i);
    if (!c) continue;
    const bool link = i == viewColumn && linkIndex(i) >= 0;
    // All titles turn bold, and only the link under the mouse turns blue and underlined. Bold fits
    // because applyColumnLayout measures titles that way.
    c->TitleBold = true;
    c->TitleUnderline = link;
    c->TitleColor = link ? vcl::clBlue : vcl::clBlack;
  }
  emit m_model->headerDataChanged(Qt::Horizontal, 0, qMax(0, m_model->columnCount() - 1));
}

void TVelmorDBgrid::AbrirVinculo(const QString& fieldName) {
  int idx = -1;
  // The search runs to the end, so a field linked twice opens the path added last.
  for (int i = 0; i < FCampos.size(); ++i)
    if (FCampos.at(i).compare(fieldName, Qt::CaseInsensitive) == 0) idx = i;
  if (idx < 0) return;
  const QString target = FPaths.at(idx);
  // Stays empty when there is no dataset or it lacks the field; the link is still opened.
  QString condition;
  TDataSet* ds = DataSet();
  if (TField* f = ds ? ds->FindField(fieldName) : nullptr) {
    const bool isString = dynamic_cast<TStringField*>(f) != nullptr;
    condition = GridLink::condition(isString, f->FieldName(), f->Text());
  }
  if (!GridLink::isWebAddress(target)) {
    const GridLink::ProgramCall call = GridLink::programCall(target, condition);
    // A program that cannot be started fails silently.
    platform::ui().startProgram(call.program, call.arguments);
    return;
  }
  QString company;
  // The record's own company has priority. Without that field the application's Tag property is
  // used, and an unset property gives 0.
  if (TField* emp = ds ? ds->FindField(QStringLiteral("COD_EMPR")) : nullptr)
    company = emp->AsString();
  else
    company = QString::number(QCoreApplication::instance()->property("Tag").toInt());
  // The address is built before the marker is set, so an exception raised while building it leaves
  // the marker untouched and opens nothing.
  const QString address = GridLink::webAddress(target, company, condition);
  GridLink::setLaunchMarker(GridLink::kSuiteIdentification);
  platform::ui().shellOpen(address);
}
