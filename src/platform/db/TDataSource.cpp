/*
 * Passes a dataset's events to the links of its data sources, then to each source's own hooks.
 * Datasets, sources and links refer to each other by raw pointers, so attaching or detaching has
 * to update both ends. deUpdateState makes links recompute their active and editing flags; other
 * events are filtered by those flags and turned into virtual calls. TFieldDataLink narrows these
 * calls to one bound field and tracks its control's unwritten edit.
 */
#include "platform/db/TDataSource.h"

// ---- TDataSource ------------------------------------------------------------------

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
  if (m_dataSet) m_dataSet->m_dataSources.removeAll(this);
  // Links can outlive the source. With the back pointer cleared, their destructors do not reach
  // for a destroyed list. The flags are set directly, so no hook runs here.
  for (TDataLink* l : m_links) {
    l->m_dataSource = nullptr;
    l->m_active = false;
    l->m_editing = false;
  }
}

void TDataSource::setDataSet(TDataSet* ds) {
  if (ds == m_dataSet) return;
  if (m_dataSet) m_dataSet->m_dataSources.removeAll(this);
  m_dataSet = ds;
  if (ds) ds->m_dataSources.append(this);
  // State goes first, so links know whether they are active when the layout event arrives.
  // Swapping one open dataset for another leaves the active flag true and calls no ActiveChanged;
  // the layout event is what makes field links look up their field again.
  dataEvent(deUpdateState, 0);
  notifyLinks(deLayoutChange, 0);
}

void TDataSource::setEnabled(bool e) {
  if (e == m_enabled) return;
  m_enabled = e;
  dataEvent(deUpdateState, 0);
}

TDataSetState TDataSource::State() const {
  if (!m_enabled || !m_dataSet) return dsInactive;
  return m_dataSet->State();
}

void TDataSource::Edit() {
  if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse) m_dataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ds) const { return ds && ds == m_dataSet; }

void TDataSource::notifyLinks(TDataEvent event, qintptr info) {
  // A hook may attach, detach or destroy links during the loop. The copy keeps the iteration
  // valid, and the lookup in m_links skips a link that has gone.
  const QList<TDataLink*> links = m_links;
  for (TDataLink* l : links)
    if (m_links.contains(l)) l->dataEvent(event, info);
}

void TDataSource::dataEvent(TDataEvent event, qintptr info) {
  if (event == deUpdateState) {
    const TDataSetState now = State();
    notifyLinks(deUpdateState, 0);
    if (now != m_lastState) {
      // From dsInactive to dsBrowse this is true and both hooks run; from dsBrowse to dsEdit it is
      // false and only OnStateChange runs. On closing it is true, but the dsInactive test holds
      // OnDataChange back.
      const bool activeChanged = (now == dsInactive) != (m_lastState == dsInactive);
      m_lastState = now;
      if (OnStateChange) OnStateChange(this);
      if (activeChanged && now != dsInactive && OnDataChange) OnDataChange(this, nullptr);
    }
    return;
  }
  if (State() == dsInactive && event != deLayoutChange) return;
  notifyLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}

// ---- TDataLink ----------------------------------------------------------------------

TDataLink::~TDataLink() {
  if (m_dataSource) m_dataSource->removeLink(this);
}

void TDataLink::setDataSource(TDataSource* ds) {
  if (ds == m_dataSource) return;
  if (m_dataSource) m_dataSource->removeLink(this);
  m_dataSource = ds;
  if (ds) ds->addLink(this);
  updateState();
}

void TDataLink::updateState() {
  const bool active = m_dataSource && m_dataSource->State() != dsInactive;
  const TDataSetState st = m_dataSource ? m_dataSource->State() : dsInactive;
  const bool editing = active && !m_readOnly && (st == dsEdit || st == dsInsert);
  if (active != m_active) {
    m_active = active;
    ActiveChanged();
  }
  if (editing != m_editing) {
    m_editing = editing;
    EditingChanged();
  }
}

bool TDataLink::Edit() {
  if (m_dataSource && !m_readOnly) m_dataSource->Edit();
  updateState();
  return m_editing;
}

void TDataLink::UpdateRecord() {
  // Writing to a field can send deFieldChange back to this link. The flag makes dataEvent ignore
  // it, since RecordChanged could clear m_modified and refresh the control mid-write. It is reset
  // on an exception too, or later field changes would be ignored.
  m_updating = true;
  try {
    UpdateData();
  } catch (...) {
    m_updating = false;
    throw;
  }
  m_updating = false;
}

void TDataLink::dataEvent(TDataEvent event, qintptr info) {
  if (event == deUpdateState) {
    updateState();
    return;
  }
  if (!m_active) {
    if (event == deLayoutChange) LayoutChanged();
    return;
  }
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!m_updating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(int(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(info)); break;
    default: break;
  }
}

// ---- TFieldDataLink -----------------------------------------------------------------

void TFieldDataLink::setFieldName(const QString& n) {
  if (n == m_fieldName) return;
  m_fieldName = n;
  updateField();
}

void TFieldDataLink::updateField() {
  TField* f = nullptr;
  if (Active() && DataSet() && !m_fieldName.isEmpty()) f = DataSet()->FindField(m_fieldName);
  if (f != m_field) {
    m_field = f;
    // A pending edit belonged to the previous field, so it is dropped before the control shows the
    // new one.
    m_modified = false;
    if (OnDataChange) OnDataChange();
  }
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly() && m_field && m_field->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  updateField();
  if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::LayoutChanged() { updateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  if (field == nullptr || field == m_field) {
    m_modified = false;
    if (OnDataChange) OnDataChange();
  }
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() {
  if (m_modified) {
    if (m_field && OnUpdateData) OnUpdateData();
    // Cleared only once the hook has returned: if it throws, the edit stays pending and the next
    // call tries again.
    m_modified = false;
  }
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field && field == m_field && OnFocusControl) OnFocusControl();
}
