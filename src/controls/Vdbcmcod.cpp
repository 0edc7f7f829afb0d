/*
 * Keeps a combo box and a dataset field in step, using the item position as the index of the code.
 * Data and activation events lead to showField, which selects the position of the field's text in
 * m_codigos. In the other direction a user's choice passes beginChange, is marked as modified and
 * reaches the field through OnUpdateData. m_showing marks selections made by the code itself.
 */
#include "controls/Vdbcmcod.h"

#include "platform/db/DbErrors.h"
#include "platform/ui/DBControlErrors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* parent) : QComboBox(parent) {
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
  m_link.OnUpdateData = [this] {
    if (TField* f = Field()) {
      const int i = currentIndex();
      f->setText((i >= 0 && i < m_codigos.size()) ? m_codigos.at(i) : QString());
    }
  };
  m_link.OnFocusControl = [this] { setFocus(); };
  // Qt emits activated for user choices only, not for setCurrentIndex, which is why setItemIndex
  // calls userSelected itself.
  connect(this, &QComboBox::activated, this, [this](int index) { userSelected(index); });
}

TDBCmbCodigoBox::~TDBCmbCodigoBox() { m_link.setDataSource(nullptr); }

void TDBCmbCodigoBox::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
}

void TDBCmbCodigoBox::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
}

QStringList TDBCmbCodigoBox::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

void TDBCmbCodigoBox::setItems(const QStringList& items) {
  // Filling an empty combo box makes Qt select the first item; showField then restores the
  // selection that matches the field.
  m_showing = true;
  clear();
  addItems(items);
  m_showing = false;
  showField();
}

void TDBCmbCodigoBox::setCodigos(const QStringList& codigos) {
  m_codigos = codigos;
  showField();
}

void TDBCmbCodigoBox::showField() {
  m_showing = true;
  setUpdatesEnabled(false);
  int index = -1;
  if (TField* f = Field()) {
    const QString text = f->Text();
    if (!text.isEmpty()) index = int(m_codigos.indexOf(text));
  }
  // With codes A, B, C the text B gives index 1; if the box holds just one item, 1 is out of range
  // and nothing is selected.
  setCurrentIndex(index < count() ? index : -1);
  setUpdatesEnabled(true);
  m_showing = false;
}

bool TDBCmbCodigoBox::beginChange() {
  bool ok = false;
  // ok stays false when there is no field or when starting the edit raises an error.
  DBGuard([&] { ok = Field() && m_link.CanModify() && m_link.Edit(); });
  return ok;
}

void TDBCmbCodigoBox::userSelected(int index) {
  if (m_showing) return;
  if (!beginChange()) {
    // The record cannot be edited: take the selection back.
    showField();
    return;
  }
  // Entering edit mode showed the field again: keep the user's choice.
  m_showing = true;
  setCurrentIndex(index);
  m_showing = false;
  m_link.setModified();
}

void TDBCmbCodigoBox::setItemIndex(int index) {
  if (index < -1 || index >= count()) return;
  setCurrentIndex(index);
  userSelected(index);
}

void TDBCmbCodigoBox::setSimpleStyle(bool simple) {
  if (simple && m_fixed) DatabaseError(QStringLiteral("Valor no asignado"));
  setEditable(simple);
}

void TDBCmbCodigoBox::UpdateRecord() {
  if (m_link.Modified()) m_link.UpdateRecord();
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      m_link.Reset();
      if (lineEdit()) lineEdit()->selectAll();
      e->accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      // Editing must start before the base class moves the selection, so a refused key leaves the
      // item unchanged.
      if (!beginChange()) {
        e->accept();
        return;
      }
      break;
    default: {
      const QString t = e->text();
      if (!t.isEmpty() && t.at(0).isPrint()) {
        TField* f = Field();
        // The text is checked against the field only in an editable box; otherwise typed
        // characters just search the list.
        if (!beginChange() || (f && !f->IsValidText(t) && isEditable())) {
          QApplication::beep();
          e->accept();
          return;
        }
      }
      break;
    }
  }
  QComboBox::keyPressEvent(e);
}

void TDBCmbCodigoBox::wheelEvent(QWheelEvent* e) {
  if (!beginChange()) {
    e->accept();
    return;
  }
  QComboBox::wheelEvent(e);
}

void TDBCmbCodigoBox::showPopup() {
  // The result is ignored, so the list can be opened on a record that refuses editing;
  // userSelected then takes the choice back.
  DBGuard([this] { m_link.Edit(); });
  QComboBox::showPopup();
}

void TDBCmbCodigoBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // If writing fails, focus returns here so that the user can correct the value.
  if (!DBGuard([this] { UpdateRecord(); })) {
    if (lineEdit()) lineEdit()->selectAll();
    setFocus();
  }
}
