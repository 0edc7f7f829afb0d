#pragma once
// TVrFecha: the flat 28x28 date button. A press opens the calendar window
// and keeps the chosen date as text in Fecha ("Unknown" after a cancel); a
// button linked to a field (DataSource + DatField) also writes the date into
// the field, in the process-wide short date format.
#include "platform/db/TDataSource.h"

#include <QPointer>
#include <QToolButton>
#include <functional>

class TVrFecha : public QToolButton {
  Q_OBJECT
 public:
  explicit TVrFecha(QWidget* parent = nullptr);
  ~TVrFecha() override;

  QString Fecha() const { return FFecha; }
  void setFecha(const QString& f) { FFecha = f; }
  QString DatField() const { return FDataLink.FieldName(); }
  void setDatField(const QString& name) { FDataLink.setFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void setDataSource(TDataSource* ds);

  // Presses the button: the date choice, then OnClick. An error writing
  // the field goes to the exception display (Fecha already holds the text)
  // and OnClick does not run.
  void Click();
  // Runs after the date choice of every press.
  std::function<void()> OnClick;

 private:
  void ElegirFecha();
  QString FFecha;
  TFieldDataLink FDataLink;
};
