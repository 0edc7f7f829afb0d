#pragma once
// A check box bound to an "S"/"N" field of the notes: ticked when the field
// holds "S"; a click edits the record (AutoEdit) and writes "S" or "N", or
// is taken back when the record cannot be edited.
#include "platform/db/TDataSource.h"
#include <QCheckBox>

class NoteCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  NoteCheckBox(const QString& caption, TDataSource* ds, const QString& field, QWidget* parent = nullptr);
  ~NoteCheckBox() override;
  TField* Field() const { return m_link.Field(); }

 private:
  void showField();
  void userClicked(bool checked);
  TFieldDataLink m_link;
  bool m_showing = false;
};
