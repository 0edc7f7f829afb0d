/*
 * Keeps a check box and a database field in step: the field link refreshes the box, and a click
 * writes back through the same link.
 */
#include "notes/NoteCheckBox.h"
#include "platform/db/Fields.h"
#include "platform/ui/DBControlErrors.h"

NoteCheckBox::NoteCheckBox(const QString& caption, TDataSource* ds, const QString& field, QWidget* parent)
    : QCheckBox(caption, parent) {
  m_link.OnDataChange = [this] { showField(); };
  m_link.OnActiveChange = [this] { showField(); };
  m_link.setFieldName(field);
  m_link.setDataSource(ds);
  connect(this, &QCheckBox::clicked, this, &NoteCheckBox::userClicked);
  showField();
}

NoteCheckBox::~NoteCheckBox() { m_link.setDataSource(nullptr); }

void NoteCheckBox::showField() {
  m_showing = true;
  const TField* f = m_link.Field();
  setChecked(f && f->AsString() == QLatin1String("S"));
  m_showing = false;
}

void NoteCheckBox::userClicked(bool checked) {
  if (m_showing) return;
  const bool ok = DBGuard([&] {
    if (!m_link.Field() || !m_link.Edit()) return;
    m_link.Field()->setAsString(checked ? QStringLiteral("S") : QStringLiteral("N"));
  });
  // Reading the field back covers a failed guard, a refused edit and a value that did not stick;
  // in each case the box returns to what the field holds.
  if (!ok || !m_link.Field() || m_link.Field()->AsString() != (checked ? QLatin1String("S") : QLatin1String("N")))
    showField();
}
