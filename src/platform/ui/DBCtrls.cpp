/*
 * Connects Qt widgets to single dataset fields through a TFieldDataLink. Each constructor installs
 * callbacks on its link: data and activation changes lead to showField, which copies the field
 * into the widget, and in the editable controls OnUpdateData copies the widget back into the
 * field. User input has to pass beginChange before it takes effect, and then marks the link
 * modified. Edits and memos write the field when focus leaves, radio groups at the click. The
 * m_showing flag separates the controls' own updates from those of the user.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/ui/DBControlErrors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>

namespace {

// Keys that change the text of an edit control.
bool changesText(QKeyEvent* e) {
  // These shortcuts usually carry Ctrl, so they are matched before the modifier test below turns
  // such keys away: Ctrl+V counts as a change, Ctrl+C does not.
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
      e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
      e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord))
    return true;
  switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return true;
    default:
      break;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = e->text();
  // Arrow keys have no text and Tab or Escape yield control characters, so none of them starts an
  // edit.
  return !t.isEmpty() && t.at(0).isPrint();
}

// The control may change its field now: starts editing when the source has
// AutoEdit. False (and a beep) when the change must be refused.
bool beginChange(TFieldDataLink& link) {
  bool ok = false;
  // Edit() comes last because it alone changes state. If it raises, DBGuard reports the error and
  // ok stays false, so the change is refused.
  DBGuard([&] { ok = link.Field() && link.CanModify() && link.Edit(); });
  if (!ok) QApplication::beep();
  return ok;
}

}  // namespace

// ---- TDBEdit ---------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] {
    showField();
    refreshReadOnly();
  };
  m_link.OnEditingChange = [this] { refreshReadOnly(); };
  m_link.OnUpdateData = [this] {
    if (Field()) Field()->setText(text());
  };
  m_link.OnFocusControl = [this] { setFocus(); };
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!m_showing) m_link.setModified();
  });
  refreshReadOnly();
}

void TDBEdit::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
  refreshReadOnly();
}

void TDBEdit::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
  refreshReadOnly();
}

void TDBEdit::setReadOnly(bool r) {
  m_link.setReadOnly(r);
  refreshReadOnly();
}

void TDBEdit::refreshReadOnly() {
  // The base method is named explicitly: TDBEdit::setReadOnly hides it and calls this function, so
  // an unqualified call would recurse without end.
  QLineEdit::setReadOnly(!Field() || !m_link.CanModify());
}

void TDBEdit::showField() {
  m_showing = true;
  if (TField* f = Field()) {
    // The raw text appears only while the user is editing in this control; otherwise the formatted
    // display text does.
    const bool editing = hasFocus() && m_link.Editing();
    const QString shown = editing ? f->Text() : f->DisplayText();
    // Unchanged text keeps the caret and the selection.
    if (shown != text()) setText(shown);
    const bool isString = f->DataType() == remote::FieldType::String ||
                          f->DataType() == remote::FieldType::FixedString ||
                          f->DataType() == remote::FieldType::WideString;
    // Only string fields with a known size limit the input: a String of size 12 allows 12
    // characters, while other fields get 32767, QLineEdit's own default.
    const int maxLen = isString && f->Size() > 0 ? f->Size() : 32767;
    if (maxLength() != maxLen) setMaxLength(maxLen);  // setting it drops the selection
    fitField(*f);
  } else {
    clear();
  }
  m_showing = false;
  refreshReadOnly();
}

// The edit is as wide as its field's display width (a 12-character value
// does not stretch across the form) and aligned as the field says.
void TDBEdit::fitField(const TField& f) {
  Qt::Alignment align = Qt::AlignLeft;
  if (f.Alignment() == taRightJustify) align = Qt::AlignRight;
  else if (f.Alignment() == taCenter) align = Qt::AlignHCenter;
  if (alignment() != (align | Qt::AlignVCenter)) setAlignment(align | Qt::AlignVCenter);
  // The width is held between 4 and 20 characters plus one spare. With 8-pixel digits and no
  // margins, a display width of 50 gives 21 * 8 + 12 = 180 pixels, and one of 2 gives 5 * 8 + 12 =
  // 52.
  const int chars = qBound(4, f.DisplayWidth(), 20);
  const QMargins m = textMargins();
  const int width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * (chars + 1) + m.left() + m.right() + 12;
  if (maximumWidth() != width) {
    setMaximumWidth(width);
    updateGeometry();
  }
}

QSize TDBEdit::sizeHint() const {
  const QSize base = QLineEdit::sizeHint();
  // QWIDGETSIZE_MAX is Qt's "no limit" value, so the base hint applies until fitField has set a
  // width.
  return maximumWidth() < QWIDGETSIZE_MAX ? QSize(maximumWidth(), base.height()) : base;
}

void TDBEdit::keyPressEvent(QKeyEvent* e) {
  // Accepting the event keeps an enclosing dialog from closing on the same Escape. With nothing
  // pending, the key goes on to the base class.
  if (e->key() == Qt::Key_Escape && m_link.Modified()) {
    m_link.Reset();
    selectAll();
    e->accept();
    return;
  }
  // Entering edit mode can show the field again, so it has to happen before the base class applies
  // the key; afterwards it would overwrite the typed character.
  if (changesText(e) && !beginChange(m_link)) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed text counts as a change; an unfinished composition passes through without
  // starting an edit.
  if (!e->commitString().isEmpty() && !beginChange(m_link)) return;
  QLineEdit::inputMethodEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Swaps the display text for the editable text on entry. A pending edit is left alone, so text
  // the field rejected is still there to correct.
  if (!m_link.Modified() && Field() && Field()->Text() != text()) {
    m_showing = true;
    setText(Field()->Text());
    m_showing = false;
  }
}

void TDBEdit::UpdateRecord() {
  // Tabbing through an untouched control writes nothing. Errors from the field pass to the caller;
  // focusOutEvent catches them with DBGuard.
  if (m_link.Modified()) m_link.UpdateRecord();
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A failed write returns before showField, so the rejected text stays, selected for retyping.
  if (!DBGuard([this] { UpdateRecord(); })) {
    selectAll();
    setFocus();
    return;
  }
  // Focus has already gone here, so showField chooses the display text.
  if (!m_link.Modified()) showField();
}

// ---- TDBMemo ---------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
  m_link.OnEditingChange = [this] { refreshReadOnly(); };
  m_link.OnUpdateData = [this] {
    if (Field()) Field()->setAsString(toPlainText());
  };
  m_link.OnFocusControl = [this] { setFocus(); };
  // Unlike QLineEdit's textEdited, textChanged also fires for setPlainText. Without the m_showing
  // test, merely showing a record would mark it modified.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_showing) m_link.setModified();
  });
  refreshReadOnly();
}

void TDBMemo::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
}

void TDBMemo::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
}

void TDBMemo::setReadOnly(bool r) {
  m_link.setReadOnly(r);
  refreshReadOnly();
}

void TDBMemo::refreshReadOnly() {
  QPlainTextEdit::setReadOnly(!Field() || !m_link.CanModify());
}

void TDBMemo::showField() {
  m_showing = true;
  setPlainText(Field() ? Field()->AsString() : QString());
  m_showing = false;
  refreshReadOnly();
}

void TDBMemo::keyPressEvent(QKeyEvent* e) {
  // Return and Enter are added because their text is a control character, which changesText does
  // not count, yet they insert a line break here.
  const bool change = changesText(e) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (e->key() == Qt::Key_Escape && m_link.Modified()) {
    m_link.Reset();
    e->accept();
    return;
  }
  if (change && !beginChange(m_link)) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void TDBMemo::UpdateRecord() {
  if (m_link.Modified()) m_link.UpdateRecord();
}

void TDBMemo::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (!DBGuard([this] { UpdateRecord(); })) setFocus();
}

// ---- TDBText ---------------------------------------------------------------

TDBText::TDBText(QWidget* parent) : QLabel(parent) {
  // No OnUpdateData is installed, so nothing flows from the label back to the field.
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
}

void TDBText::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
}

void TDBText::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
}

void TDBText::showField() { setText(Field() ? Field()->DisplayText() : QString()); }

// ---- TDBImage --------------------------------------------------------------

TDBImage::TDBImage(QWidget* parent) : QLabel(parent) {
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
  setAlignment(Qt::AlignCenter);
}

void TDBImage::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
}

void TDBImage::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
}

QPixmap TDBImage::Picture() const { return pixmap(); }

void TDBImage::showField() {
  QPixmap pm;
  if (TField* f = Field(); f && !f->IsNull()) pm.loadFromData(f->AsBytes());
  // Data that cannot be decoded leaves pm null, as a null field does. Clearing then removes the
  // picture of the previous record.
  if (pm.isNull()) clear();
  else setPixmap(pm);
}

// ---- TDBRadioGroup ---------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this)) {
  m_group->setExclusive(true);
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
  m_link.OnUpdateData = [this] {
    if (Field()) Field()->setText(Value());
  };
  // idClicked reports clicks but not setChecked calls, which is why setItemIndex has to call
  // clicked itself.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { clicked(id); });
}

void TDBRadioGroup::setDataSource(TDataSource* ds) {
  m_link.setDataSource(ds);
  showField();
}

void TDBRadioGroup::setDataField(const QString& name) {
  m_link.setFieldName(name);
  showField();
}

void TDBRadioGroup::setItems(const QStringList& items) {
  m_items = items;
  rebuildButtons();
}

void TDBRadioGroup::setValues(const QStringList& values) {
  m_values = values;
  // Values do not affect the captions, so the buttons are kept and only the checked one is looked
  // up again.
  showField();
}

void TDBRadioGroup::setColumns(int c) {
  // rebuildButtons divides by the column count, so it must be at least 1.
  m_columns = qMax(1, c);
  rebuildButtons();
}

QRadioButton* TDBRadioGroup::Button(int index) const {
  return (index >= 0 && index < m_buttons.size()) ? m_buttons.at(index) : nullptr;
}

void TDBRadioGroup::rebuildButtons() {
  qDeleteAll(m_buttons);
  m_buttons.clear();
  // Items fill the columns top to bottom, as in a radio group.
  const int n = int(m_items.size());
  // Rounds up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows, so item 3 lands in row 0 of column
  // 1 and item 4 below it.
  const int rows = (n + m_columns - 1) / m_columns;
  for (int i = 0; i < n; ++i) {
    auto* b = new QRadioButton(m_items.at(i), this);
    b->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
    // The button id equals the item index, so checkedId() serves directly as ItemIndex(), with -1
    // when none is checked.
    m_group->addButton(b, i);
    m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    m_buttons << b;
  }
  showField();
}

// With Items "Yes", "No" and the single value "Y", index 0 gives "Y" and index 1 falls back to
// "No". Index -1 gives an empty string.
QString TDBRadioGroup::valueOf(int index) const {
  if (index < 0) return {};
  if (index < m_values.size()) return m_values.at(index);
  return index < m_items.size() ? m_items.at(index) : QString();
}

int TDBRadioGroup::ItemIndex() const { return m_group->checkedId(); }

QString TDBRadioGroup::Value() const { return valueOf(ItemIndex()); }

void TDBRadioGroup::showField() {
  m_showing = true;
  int index = -1;
  if (TField* f = Field()) {
    const QString text = f->Text();
    for (int i = 0; i < m_items.size(); ++i)
      if (valueOf(i) == text) {
        // The first match wins when several items share a value.
        index = i;
        break;
      }
  }
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while a value without a matching item clears them all.
  m_group->setExclusive(false);
  for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == index);
  m_group->setExclusive(true);
  m_showing = false;
}

void TDBRadioGroup::setItemIndex(int index) {
  if (QRadioButton* b = Button(index)) {
    b->setChecked(true);
    // A refused change ends in showField, which moves the mark back to the field's item. An index
    // out of range does nothing.
    clicked(index);
  }
}

void TDBRadioGroup::clicked(int index) {
  if (m_showing) return;
  if (!beginChange(m_link)) {
    // Qt has already checked the clicked button, so a refusal must restore the one that matches
    // the field.
    showField();
    return;
  }
  // Entering edit mode showed the field again: check the clicked item.
  m_showing = true;
  if (QRadioButton* b = Button(index)) b->setChecked(true);
  m_showing = false;
  m_link.setModified();
  // The value is written at once instead of on leaving the group; if the field rejects it, the
  // mark returns to the stored value.
  if (!DBGuard([&] { m_link.UpdateRecord(); })) showField();
}

void TDBRadioGroup::focusOutEvent(QFocusEvent* e) {
  QGroupBox::focusOutEvent(e);
  DBGuard([this] {
    if (m_link.Modified()) m_link.UpdateRecord();
  });
}
