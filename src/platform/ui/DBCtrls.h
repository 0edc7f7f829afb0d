#pragma once
// Data-aware controls that show and edit one field of the current record of
// a data source: TDBEdit (line edit), TDBMemo (multi-line text), TDBText
// (label), TDBImage (picture of a blob field) and TDBRadioGroup (one button
// per value). Each has DataSource/DataField and a TFieldDataLink.
// Typing into a control of a browsing dataset puts it in edit mode when the
// data source has AutoEdit; without AutoEdit (or with ReadOnly, or a field
// or dataset that cannot be modified) the control refuses the change.
// Leaving the control writes the pending edit into the field; an error
// there keeps the focus in the control and goes to the exception display.
#include "platform/db/TDataSource.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

// The link and the DataSource/DataField properties shared by the controls.
class DBFieldBinding {
 public:
  TDataSource* DataSource() const { return m_link.DataSource(); }
  QString DataField() const { return m_link.FieldName(); }
  TField* Field() const { return m_link.Field(); }
  TFieldDataLink& DataLink() { return m_link; }
  const TFieldDataLink& DataLink() const { return m_link; }

 protected:
  DBFieldBinding() = default;
  // The link detaches itself when destroyed, without calling back into a
  // control that is already half gone.
  ~DBFieldBinding() = default;
  TFieldDataLink m_link;
};

class TDBEdit : public QLineEdit, public DBFieldBinding {
  Q_OBJECT
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  void setDataSource(TDataSource* ds);
  void setDataField(const QString& name);
  bool ReadOnly() const { return m_link.ReadOnly(); }
  void setReadOnly(bool r);
  // Writes the pending edit into the field (as leaving the control does).
  void UpdateRecord();
  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  void showField();
  void fitField(const TField& f);
  void refreshReadOnly();
  bool m_showing = false;
};

class TDBMemo : public QPlainTextEdit, public DBFieldBinding {
  Q_OBJECT
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  void setDataSource(TDataSource* ds);
  void setDataField(const QString& name);
  bool ReadOnly() const { return m_link.ReadOnly(); }
  void setReadOnly(bool r);
  QString Text() const { return toPlainText(); }
  void UpdateRecord();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void showField();
  void refreshReadOnly();
  bool m_showing = false;
};

// Shows the field's display text; never edits.
class TDBText : public QLabel, public DBFieldBinding {
  Q_OBJECT
 public:
  explicit TDBText(QWidget* parent = nullptr);
  void setDataSource(TDataSource* ds);
  void setDataField(const QString& name);

 private:
  void showField();
};

// Shows the picture held in a blob field (any format Qt reads); empty when
// the field is null or not a picture.
class TDBImage : public QLabel, public DBFieldBinding {
  Q_OBJECT
 public:
  explicit TDBImage(QWidget* parent = nullptr);
  void setDataSource(TDataSource* ds);
  void setDataField(const QString& name);
  bool Stretch() const { return hasScaledContents(); }
  void setStretch(bool s) { setScaledContents(s); }
  QPixmap Picture() const;

 private:
  void showField();
};

// A captioned group of radio buttons, one per item; the field holds the
// Values line of the checked item (its Items text when Values is shorter).
// A field value that matches no item checks none.
class TDBRadioGroup : public QGroupBox, public DBFieldBinding {
  Q_OBJECT
 public:
  explicit TDBRadioGroup(QWidget* parent = nullptr);
  void setDataSource(TDataSource* ds);
  void setDataField(const QString& name);
  QString Caption() const { return title(); }
  void setCaption(const QString& c) { setTitle(c); }
  QStringList Items() const { return m_items; }
  void setItems(const QStringList& items);
  QStringList Values() const { return m_values; }
  void setValues(const QStringList& values);
  int Columns() const { return m_columns; }
  void setColumns(int c);
  bool ReadOnly() const { return m_link.ReadOnly(); }
  void setReadOnly(bool r) { m_link.setReadOnly(r); }
  int ItemIndex() const;
  // Checks an item as the user would (edits the record; refused like a click).
  void setItemIndex(int index);
  // The value of the checked item; empty when none.
  QString Value() const;
  QRadioButton* Button(int index) const;

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void rebuildButtons();
  void showField();
  void clicked(int index);
  QString valueOf(int index) const;
  QStringList m_items, m_values;
  int m_columns = 1;
  QButtonGroup* m_group;
  QGridLayout* m_layout;
  QList<QRadioButton*> m_buttons;
  bool m_showing = false;
};
