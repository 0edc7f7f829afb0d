#pragma once
// TscExcelExport: writes the chosen fields of a dataset's records to a
// spreadsheet workbook. With a spreadsheet program on the desktop the
// workbook gets typed, formatted columns and is shown in that program at the
// end; without one the user names the file and it is written with the
// plainer row rules.
#include "export/ExcelFormats.h"
#include "platform/db/TDataSet.h"

#include <QObject>
#include <QStringList>
#include <memory>

class XlsxSheet;
struct lxw_format;

class TscExcelExport : public QObject {
  Q_OBJECT
 public:
  explicit TscExcelExport(QObject* owner = nullptr);
  ~TscExcelExport() override;

  TDataSet* Dataset() const { return m_dataset; }
  void setDataset(TDataSet* ds) { m_dataset = ds; }
  const QStringList& Campos() const { return m_campos; }
  void setCampos(const QStringList& c) { m_campos = c; }
  // Kept for stored settings; the workbook is written off screen either way.
  bool ExcelVisible() const { return m_excelVisible; }
  void setExcelVisible(bool v) { m_excelVisible = v; }
  QString FileName() const { return m_fileName; }
  void setFileName(const QString& f) { m_fileName = f; }
  QString WorkSheetTitle() const { return m_title; }
  void setWorkSheetTitle(const QString& t) { m_title = t; }
  bool ShowExcelAfterExport() const { return m_show; }
  void setShowExcelAfterExport(bool s) { m_show = s; }

  // Exports Dataset restricted to Campos.
  void ExportDataSet();

  // After an export: the workbook written (empty when none), the version
  // found and its limits, and whether the spreadsheet program was there.
  QString ArchivoGenerado() const { return m_written; }
  int FIntExcelVersion = 99;
  RecRestriccionesExcel FRecExcelRestrictions;
  bool gBoExcelInstalled = false;

  // Records between two requests to give memory back to the system.
  static constexpr int kTrimEvery = 40000;
  // Rows gathered before they go to the sheet together.
  static constexpr int kBlockRows = 20;

 private:
  void checkArguments() const;
  QVector<TField*> chosenFields() const;
  QString sheetTitle() const;
  void exportWithProgram();
  // A column of the typed route: its field, how its cells are written, its format.
  struct Column {
    TField* field;
    enum Kind { Text, Number, Date, Boolean } kind;
    bool memo;
    lxw_format* format;
  };
  void writeHeadersAndFormats(const QVector<TField*>& fields, QVector<Column>& columns);
  void writeRows(const QVector<Column>& columns);
  void writeCell(int row, int col, const Column& column, const QVariant& v);
  void finishWithProgram();
  void exportWithoutProgram();
  void writePlainRow(const QVector<TField*>& fields, int row);

  TDataSet* m_dataset = nullptr;
  QStringList m_campos;
  bool m_excelVisible = false;
  QString m_fileName;
  QString m_title;
  bool m_show = true;
  QString m_written;
  std::unique_ptr<XlsxSheet> FExcelWorksheet;
};
