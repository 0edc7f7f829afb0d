#pragma once
// TDBCmbCodigoBox: a data-aware combo box that shows texts and stores codes.
// The field holds the Codigos line of the selected item; a field value that
// is not among the Codigos selects nothing, and writing back with nothing
// selected stores an empty text. Editing follows the data-aware controls:
// a change starts editing through the data source (AutoEdit) or is taken
// back when the record cannot be edited; leaving writes the record.
#include "platform/db/TDataSource.h"

#include <QComboBox>
#include <QStringList>

class TDBCmbCodigoBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBCmbCodigoBox(QWidget* parent = nullptr);
  ~TDBCmbCodigoBox() override;

  TDataSource* DataSource() const { return m_link.DataSource(); }
  void setDataSource(TDataSource* ds);
  QString DataField() const { return m_link.FieldName(); }
  void setDataField(const QString& name);
  TField* Field() const { return m_link.Field(); }
  bool ReadOnly() const { return m_link.ReadOnly(); }
  void setReadOnly(bool r) { m_link.setReadOnly(r); }

  QStringList Items() const;
  void setItems(const QStringList& items);
  const QStringList& Codigos() const { return m_codigos; }
  void setCodigos(const QStringList& codigos);
  int ItemIndex() const { return currentIndex(); }
  // Selects an item as the user would (refused when the record cannot be edited).
  void setItemIndex(int index);

  // Replicated layouts fix the data source; the simple style is refused then
  // with the database error "Valor no asignado".
  bool DataSourceFixed() const { return m_fixed; }
  void setDataSourceFixed(bool f) { m_fixed = f; }
  void setSimpleStyle(bool simple);

  // Writes the pending selection into the field.
  void UpdateRecord();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void showPopup() override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void showField();
  bool beginChange();
  void userSelected(int index);
  TFieldDataLink m_link;
  QStringList m_codigos;
  bool m_showing = false;
  bool m_fixed = false;
};
