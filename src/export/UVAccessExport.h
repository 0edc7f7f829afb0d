#pragma once
// TVAccessExport: copies the chosen fields of a dataset into one table of a
// new desktop database file (SQLite stands in for the Access file: the same
// CREATE TABLE and row copy), with the dataset's scroll and calculation
// handlers set aside meanwhile.
#include "data/TStringList.h"
#include "platform/db/TDataSet.h"

#include <QObject>
#include <QString>
#include <functional>

class TVAccessExport : public QObject {
  Q_OBJECT
 public:
  explicit TVAccessExport(QObject* owner = nullptr);

  TDataSet* Dataset() const { return m_dataset; }
  void setDataset(TDataSet* ds) { m_dataset = ds; }
  TStringList& Campos() { return m_campos; }

  // Asks for the file (a cancel ends silently) and exports Dataset
  // restricted to Campos.
  void ExportarDataSet();
  // The export into fileName, without the dialog. Errors carry the user's
  // message; rows already copied stay in the file.
  void exportTo(const QString& fileName);

  // The save dialog: what it offers and what a name without suffix gets.
  static QString dialogFilter();
  static QString dialogTitle();
  static QString defaultExtension() { return QStringLiteral("sqlite"); }
  // The column of a field ("NAME VARCHAR (20)"...); empty: no column.
  static QString columnDefinition(const TField& field);
  // "CREATE TABLE <dataset name> (<columns>)" for the chosen fields.
  QString createStatement() const;

  // Shown while the export runs (the wait window); set by the caller.
  std::function<void()> OnStart, OnFinish;

 private:
  // The chosen fields that get a column, in Campos order.
  std::vector<TField*> exportedFields() const;
  void copyRows(class QSqlDatabase& db, const std::vector<TField*>& fields);

  TDataSet* m_dataset = nullptr;
  TStringList m_campos;
  TDataSetNotifyEvent FDataSetAfterScroll, FDataSetBeforeScroll, FDataSetCalcFields;
};
