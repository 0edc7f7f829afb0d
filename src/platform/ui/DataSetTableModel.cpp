/*
 * Presents a dataset as a Qt table without keeping a copy of its records. A private data link
 * turns dataset notifications into calls on the model, and rebuild compares the new columns, row
 * count and insert row with the stored ones to choose between repainting and a full reset. While a
 * record is being inserted, the model has one row more than the dataset, so row numbers go through
 * datasetRow before they reach it. Reads and writes run inside DBGuard, which keeps their
 * exceptions from passing into Qt.
 */
#include "platform/ui/DataSetTableModel.h"

#include "platform/ui/DBControlErrors.h"

// Structural notifications all go to rebuild, which works out how much really changed; moves and
// field changes take cheaper paths.
class DataSetTableModel::Link : public TDataLink {
 public:
  explicit Link(DataSetTableModel& m) : m_model(m) {}

 protected:
  void ActiveChanged() override { m_model.rebuild(); }
  void DataSetChanged() override { m_model.rebuild(); }
  void LayoutChanged() override { m_model.rebuild(); }
  void DataSetScrolled(int) override { m_model.scrolled(); }
  void RecordChanged(TField*) override { m_model.recordChanged(); }
  void EditingChanged() override { m_model.editingChanged(); }

 private:
  // The model owns the link, so this reference stays valid for the link's whole life.
  DataSetTableModel& m_model;
};

DataSetTableModel::DataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this)) {}

DataSetTableModel::~DataSetTableModel() {
  // Detaching can call back into rebuild, so signals are blocked first to keep views from querying
  // a model that is being destroyed. The members are still alive at this point.
  blockSignals(true);
  m_link->setDataSource(nullptr);
}

TDataSource* DataSetTableModel::DataSource() const { return m_link->DataSource(); }

void DataSetTableModel::setDataSource(TDataSource* ds) {
  m_link->setDataSource(ds);
  rebuild();
}

TDataSet* DataSetTableModel::dataSet() const {
  // An inactive dataset is reported as null, so callers need a single test.
  return m_link->Active() ? m_link->DataSet() : nullptr;
}

void DataSetTableModel::setColumnFields(const QStringList& names) {
  m_columnNames = names;
  rebuild();
}

void DataSetTableModel::setColumnTitles(const QStringList& titles) {
  m_titles = titles;
  // Without columns the last section would be -1, so nothing is emitted.
  if (!m_fields.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_fields.size()) - 1);
}

TField* DataSetTableModel::fieldAt(int column) const {
  return (column >= 0 && column < m_fields.size()) ? m_fields.at(column) : nullptr;
}

int DataSetTableModel::columnOf(const QString& fieldName) const {
  for (int i = 0; i < m_fields.size(); ++i)
    if (m_fields[i] && m_fields[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void DataSetTableModel::rebuild() {
  QVector<TField*> fields;
  int rows = 0;
  int insertRow = -1;
  if (TDataSet* ds = dataSet()) {
    if (m_columnNames.isEmpty()) {
      for (TField* f : ds->FieldList())
        if (f->Visible()) fields << f;
    } else {
      // A name without a field still adds a null entry, which keeps the columns in step with the
      // names and titles.
      for (const QString& n : m_columnNames) fields << ds->FindField(n);
    }
    rows = ds->RecordCount();
    if (ds->State() == dsInsert) {
      // An insert row already placed stays put. A new one goes at the last current row, or at the
      // end when there was none or the dataset is at Eof: with 5 records and last row 2 it becomes
      // row 2 of 6, at Eof row 5.
      insertRow = m_insertRow >= 0 ? m_insertRow
                                   : ((m_lastRow < 0 || ds->Eof()) ? rows : qMin(m_lastRow, rows));
      ++rows;
    }
  }
  TDataSet* ds = dataSet();
  const quint64 version = ds ? ds->contentVersion() : 0;
  if (fields == m_fields && rows == m_rows && insertRow == m_insertRow &&
      version == m_version) {
    // Only the cursor moved: the rows it left and reached are repainted.
    const int old = m_lastRow;
    repaintRow(old);
    if (currentRow() != old) repaintRow(currentRow());
  } else if (fields == m_fields && rows == m_rows && insertRow == m_insertRow) {
    // Same shape, values changed: repaint, keep the view's state.
    if (m_rows > 0 && !m_fields.isEmpty())
      emit dataChanged(index(0, 0), index(m_rows - 1, int(m_fields.size()) - 1));
    emit headerDataChanged(Qt::Vertical, 0, qMax(0, m_rows - 1));
  } else {
    // The members change only between the begin and end calls, as Qt requires. A reset makes views
    // drop their selection and open editors, hence the two lighter branches above.
    beginResetModel();
    m_fields = fields;
    m_rows = rows;
    m_insertRow = insertRow;
    endResetModel();
  }
  m_version = version;
  // Read after the members are updated, because currentRow depends on m_insertRow. The next insert
  // uses this row as its position.
  m_lastRow = currentRow();
  emit currentRowChanged(m_lastRow);
}

// Only the row's cells: a header change makes a view measure its header
// sections anew, which a move does not need (the views repaint their row
// indicator when the current row changes).
void DataSetTableModel::repaintRow(int row) {
  if (row < 0 || row >= m_rows || m_fields.isEmpty()) return;
  emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

void DataSetTableModel::scrolled() {
  const int old = m_lastRow;
  m_lastRow = currentRow();
  const int last = columnCount() - 1;
  // Only the row that was left is repainted here; the new one is announced through
  // currentRowChanged.
  if (old >= 0 && old < m_rows && last >= 0) emit dataChanged(index(old, 0), index(old, last));
  emit currentRowChanged(m_lastRow);
}

void DataSetTableModel::recordChanged() {
  const int row = currentRow();
  // The dataset may already be on a row the model has not taken in yet, so the row is checked
  // against m_rows.
  if (row >= 0 && row < m_rows && columnCount() > 0)
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetTableModel::editingChanged() {
  TDataSet* ds = dataSet();
  const bool inserting = ds && ds->State() == dsInsert;
  // Row counts are compared only outside an insert, since the extra row makes them differ then: 5
  // records, 6 model rows. A difference at any other time means records came or went.
  if (inserting != (m_insertRow >= 0) || (!inserting && ds && ds->RecordCount() != m_rows))
    rebuild();
  else
    recordChanged();
  emit stateChanged();
}

int DataSetTableModel::currentRow() const {
  if (m_insertRow >= 0) return m_insertRow;
  TDataSet* ds = dataSet();
  return ds ? ds->currentRow() : -1;
}

int DataSetTableModel::datasetRow(int row) const {
  // With the new record in row 2, model row 3 is dataset row 2, while rows 0 and 1 keep their
  // numbers. The insert row itself has no stored record, so textAt handles it before calling this.
  return (m_insertRow >= 0 && row > m_insertRow) ? row - 1 : row;
}

bool DataSetTableModel::setCurrentRow(int row) {
  TDataSet* ds = dataSet();
  if (!ds || row < 0 || row >= m_rows || row == currentRow()) return false;
  // Taken before CheckBrowseMode, because posting can rebuild the model and clear m_insertRow,
  // which changes what datasetRow returns.
  const int target = datasetRow(row);
  return DBGuard([&] {
    ds->CheckBrowseMode();
    // Posting a new record changes the rows: aim at the same record number.
    ds->setRecNo(qMin(target, ds->RecordCount() - 1) + 1);
  });
}

// Callers must have checked that the dataset is active and that f is not null.
QString DataSetTableModel::textAt(int row, TField* f, bool display) const {
  TDataSet* ds = dataSet();
  // The record being edited or inserted shows its edit buffer.
  const bool buffer = isInsertRow(row) || (row == currentRow() && ds->State() == dsEdit);
  if (buffer) return display ? f->DisplayText() : f->Text();
  const int r = datasetRow(row);
  if (display) return ds->displayTextAt(r, f);
  return f->textOf(ds->valueAt(r, f), false);
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_rows;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
  TField* f = fieldAt(index.column());
  // An invalid index has column -1, for which fieldAt returns null, so it ends here as well.
  if (!f || !dataSet() || index.row() >= m_rows) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      QString text;
      // Views ask for texts while painting; a field that raises leaves its cell empty and the
      // error goes to the handler.
      if (!DBGuard([&] { text = textAt(index.row(), f, role == Qt::DisplayRole); })) return {};
      return text;
    }
    case Qt::TextAlignmentRole:
      switch (f->Alignment()) {
        case taRightJustify: return int(Qt::AlignRight | Qt::AlignVCenter);
        case taCenter: return int(Qt::AlignCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
      }
    default:
      return {};
  }
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TField* f = fieldAt(index.column());
  TDataSet* ds = dataSet();
  if (role != Qt::EditRole || !f || !ds || m_readOnly) return false;
  // Stays false when the text is unchanged, the edit is refused or an exception is raised.
  bool written = false;
  DBGuard([&] {
    // An editor closed without a change writes nothing (and moves nothing).
    if (textAt(index.row(), f, false) == value.toString()) return;
    // A pending edit elsewhere is settled before the move. Record numbers start at 1, so row 3
    // becomes number 4 when no insert row precedes it.
    if (index.row() != currentRow()) {
      ds->CheckBrowseMode();
      ds->setRecNo(datasetRow(index.row()) + 1);
    }
    if (ds->State() != dsEdit && ds->State() != dsInsert) {
      // Typing into a browsing dataset edits it only when the source allows it.
      if (!m_link->Edit()) return;
    }
    f->setText(value.toString());
    written = true;
  });
  return written;
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  TField* f = fieldAt(index.column());
  TDataSet* ds = dataSet();
  // Whether the source lets editing start is not tested here; setData asks the link when a text is
  // committed.
  if (f && ds && !m_readOnly && ds->CanModify() && !f->ReadOnly() && !f->Calculated() &&
      !f->Lookup())
    fl |= Qt::ItemIsEditable;
  return fl;
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return {};
  // An explicit title wins, then the field's label; the bare column name is the last resort for a
  // column whose field is missing.
  if (section < m_titles.size() && !m_titles.at(section).isEmpty()) return m_titles.at(section);
  if (TField* f = fieldAt(section)) return f->DisplayLabel();
  if (section < m_columnNames.size()) return m_columnNames.at(section);
  return {};
}
