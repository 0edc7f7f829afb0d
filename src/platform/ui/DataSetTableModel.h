#pragma once
// A table model over the dataset of a data source, for grids: one column per
// listed field (or per visible field when no list is given), one row per
// visible record, plus the new record while the dataset inserts one. Texts
// come from the fields (display format); only the rows a view asks for are
// read, so calculated fields are computed only for the rows shown. Editing
// goes through the dataset (Edit, then the field's text); the view's current
// row follows the dataset's record number and moves it.
#include "platform/db/TDataSource.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>

class DataSetTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetTableModel(QObject* parent = nullptr);
  ~DataSetTableModel() override;

  TDataSource* DataSource() const;
  void setDataSource(TDataSource* ds);
  TDataSet* dataSet() const;

  // Field names of the columns; empty: the dataset's visible fields.
  void setColumnFields(const QStringList& names);
  QStringList columnFields() const { return m_columnNames; }
  // Header texts per column; an empty text (or none) shows the field's label.
  void setColumnTitles(const QStringList& titles);
  // The field of a column; nullptr when the column's field is missing.
  TField* fieldAt(int column) const;
  // Column of the field (case-insensitive); -1 when not shown.
  int columnOf(const QString& fieldName) const;

  // The model refuses edits (the dataset is still edited by others).
  void setReadOnly(bool r) { m_readOnly = r; }
  bool ReadOnly() const { return m_readOnly; }

  // Row of the current record (the new record while inserting); -1 when none.
  int currentRow() const;
  // Moves the dataset to the record of a row (posting a pending edit
  // first). False when the move failed (the error went to the exception
  // display) or the row is the current one already.
  bool setCurrentRow(int row);
  // The row holds the record being inserted.
  bool isInsertRow(int row) const { return m_insertRow >= 0 && row == m_insertRow; }
  // The record number (1-based) shown in a row; the new record counts at its place.
  int recNoOfRow(int row) const { return row + 1; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // The dataset's current record moved (or the records changed).
  void currentRowChanged(int row);
  // The dataset's state changed (browse, edit, insert, inactive).
  void stateChanged();

 private:
  class Link;
  friend class Link;
  void rebuild();
  void recordChanged();
  void editingChanged();
  void scrolled();
  void repaintRow(int row);
  int datasetRow(int row) const;
  QString textAt(int row, TField* f, bool display) const;

  std::unique_ptr<Link> m_link;
  QStringList m_columnNames;
  QStringList m_titles;
  QVector<TField*> m_fields;
  int m_rows = 0;
  int m_insertRow = -1;
  int m_lastRow = -1;
  // The dataset's content version at the last repaint: a change that leaves
  // it is a cursor move.
  quint64 m_version = 0;
  bool m_readOnly = false;
};
