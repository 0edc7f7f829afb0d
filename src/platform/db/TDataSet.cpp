/*
 * Holds a table of records in memory and gives one-record-at-a-time access to it: a cursor, an
 * edit buffer, calculated values, search and filtering. Records live in m_store under ids, m_view
 * lists the store positions that pass the filter, and m_cur is a row of that view, or of the store
 * when no filter is in use. m_state decides where a field read goes: the store, the edit buffer,
 * the row being calculated or the record being filtered. Edits stay in m_buffer until Post hands
 * them to InternalPost. Changes are announced through DataEvent, which also renews the content
 * version and passes the event to the attached data sources.
 */
#include "platform/db/TDataSet.h"

#include "platform/db/FilterExpression.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSource.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cmath>

using remote::FieldType;
using remote::Row;

// ---- index definitions ---------------------------------------------------------

void TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options) {
  m_items.append(TIndexDef{name, fields, options});
}

// Names compare without regard to case and the first match wins. The result points into m_items,
// so it must not be kept across a change of that list.
const TIndexDef* TIndexDefs::Find(const QString& name) const {
  for (const auto& d : m_items)
    if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

// ---- life ----------------------------------------------------------------------

TDataSet::TDataSet(QObject* owner) : QObject(owner) { contentChanged(); }

// The data sources can outlive the dataset, so their links are switched off by hand. No event is
// sent, because a handler would then be working with a half-destroyed dataset.
TDataSet::~TDataSet() {
  for (TDataSource* s : m_dataSources) {
    s->m_dataSet = nullptr;
    for (TDataLink* l : s->m_links) {
      l->m_active = false;
      l->m_editing = false;
    }
  }
  m_dataSources.clear();
}

QString TDataSet::prefixed(const QString& message) const {
  return Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message;
}

void TDataSet::checkActive() const {
  if (!Active())
    throw EDatabaseError(prefixed(QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado")));
}

void TDataSet::checkCanModify() const {
  if (!CanModify())
    throw EDatabaseError(prefixed(QStringLiteral("No se puede modificar un conjunto de datos de sólo lectura")));
}

// A data field may be bound to a column beyond the definitions, and rows must be wide enough for
// it: with 3 definitions and a field on column 4 the result is 5.
int TDataSet::columnCount() const {
  int n = m_fieldDefs.size();
  for (TField* f : m_fieldPtrs)
    if (f->m_kind == fkData && f->m_column >= n) n = f->m_column + 1;
  return n;
}

// ---- fields --------------------------------------------------------------------

TField* TDataSet::Fields(int i) const {
  if (i < 0 || i >= int(m_fieldPtrs.size()))
    throw EDatabaseError(prefixed(QStringLiteral("Índice de campo fuera de límites (%1)").arg(i)));
  return m_fieldPtrs[size_t(i)];
}

TField* TDataSet::FindField(const QString& name) const {
  for (TField* f : m_fieldPtrs)
    if (f->m_fieldName.compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(prefixed(QStringLiteral("Campo '%1' no encontrado").arg(name)));
  return f;
}

// Takes ownership of the field. A call outside opening marks the field list as persistent, so
// bindFields keeps it instead of rebuilding it from the definitions.
TField* TDataSet::addField(std::unique_ptr<TField> field) {
  if (!field) return nullptr;
  // bindFields raises m_opening so that its own additions pass this check and are not taken for
  // persistent fields.
  if (Active() && !m_opening)
    throw EDatabaseError(prefixed(QStringLiteral("No se puede realizar esta operación en un conjunto de datos abierto")));
  if (!field->m_fieldName.isEmpty() && FindField(field->m_fieldName))
    throw EDatabaseError(prefixed(QStringLiteral("Nombre de campo duplicado '%1'").arg(field->m_fieldName)));
  if (field->m_dataSet && field->m_dataSet != this) field->setDataSet(nullptr);
  TField* f = field.release();
  f->m_dataSet = this;
  m_fields.emplace_back(f);
  m_fieldPtrs.push_back(f);
  if (!m_opening) {
    m_persistentFields = true;
    DataEvent(deLayoutChange);
  }
  return f;
}

// The raw pointer leaves m_fieldPtrs before the owning entry is erased, since that erase destroys
// the field. The caller's pointer is dead afterwards.
void TDataSet::removeField(TField* field) {
  if (!field || field->m_dataSet != this) return;
  m_fieldPtrs.erase(std::remove(m_fieldPtrs.begin(), m_fieldPtrs.end(), field), m_fieldPtrs.end());
  for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
    if (it->get() == field) {
      m_fields.erase(it);
      break;
    }
  }
  // With no field left, the next open builds the fields from the definitions again.
  if (m_fields.empty()) m_persistentFields = false;
  DataEvent(deLayoutChange);
}

void TDataSet::clearFields() {
  if (Active())
    throw EDatabaseError(prefixed(QStringLiteral("No se puede realizar esta operación en un conjunto de datos abierto")));
  m_fieldPtrs.clear();
  m_fields.clear();
  m_persistentFields = false;
  DataEvent(deLayoutChange);
}

QStringList TDataSet::GetFieldNames() const {
  QStringList out;
  for (TField* f : m_fieldPtrs) out.append(f->m_fieldName);
  return out;
}

// Only data fields yield a definition, as calculated and lookup fields have no column in the
// records. Size is filled in for the text types and is 0 for the rest.
QVector<remote::FieldDef> TDataSet::fieldDefsFromFields() const {
  QVector<remote::FieldDef> defs;
  for (TField* f : m_fieldPtrs) {
    if (f->m_kind != fkData) continue;
    remote::FieldDef d;
    d.name = f->m_fieldName;
    d.type = f->m_dataType;
    if (d.type == FieldType::String) {
      if (auto* s = dynamic_cast<TStringField*>(f); s && s->FixedChar()) d.type = FieldType::FixedString;
    }
    d.size = (d.type == FieldType::String || d.type == FieldType::FixedString ||
              d.type == FieldType::WideString)
                 ? f->m_size
                 : 0;
    d.required = f->m_required;
    d.readOnly = f->m_readOnly;
    d.inKey = f->m_inKey;
    defs.append(d);
  }
  return defs;
}

// Gives each field its m_column, which has two meanings. For a data field it is the index in
// m_fieldDefs, for any other field a slot in the calculated row. With definitions A, B and fields
// B, X (calculated), A the columns become 1, 0, 0.
void TDataSet::bindFields() {
  const bool wasOpening = m_opening;
  m_opening = true;
  if (!m_persistentFields) {
    m_fieldPtrs.clear();
    m_fields.clear();
    for (const auto& d : m_fieldDefs) {
      auto f = CreateField(d.type, d.size);
      f->setFieldName(d.name);
      f->setRequired(d.required);
      f->setReadOnly(d.readOnly);
      f->setInKey(d.inKey);
      addField(std::move(f));
    }
    m_persistentFields = false;
  }
  m_opening = wasOpening;
  int slot = 0;
  for (TField* f : m_fieldPtrs) {
    if (f->m_kind == fkData) {
      int col = -1;
      for (int i = 0; i < m_fieldDefs.size(); ++i) {
        if (m_fieldDefs[i].name.compare(f->m_fieldName, Qt::CaseInsensitive) == 0) {
          col = i;
          break;
        }
      }
      // A persistent data field without a matching column makes the whole open fail, since there
      // would be nothing to read its values from.
      if (col < 0)
        throw EDatabaseError(prefixed(QStringLiteral("Campo '%1' no encontrado").arg(f->m_fieldName)));
      f->m_column = col;
      if (m_fieldDefs[col].inKey) f->m_inKey = true;
    } else {
      f->m_column = slot++;
    }
  }
  // computeCalc sizes its output row with this count, so it has to match the slots handed out
  // above.
  m_calcCount = slot;
}

// ---- open / close --------------------------------------------------------------

void TDataSet::InternalOpen() {
  // With no definitions at hand, the persistent fields describe the columns, which allows opening
  // an empty dataset.
  if (m_fieldDefs.isEmpty()) m_fieldDefs = fieldDefsFromFields();
}

void TDataSet::InternalClose() {}

// Replaces all records. Ids go on from m_lastId instead of restarting, so a bookmark taken on the
// old records does not hit a new one by accident.
void TDataSet::setRecords(QVector<remote::FieldDef> defs, QVector<Row> rows) {
  m_fieldDefs = std::move(defs);
  contentChanged();
  m_store.clear();
  m_calc.clear();
  m_store.reserve(int(rows.size()));
  for (Row& r : rows) {
    m_store.append(r, ++m_lastId);
    r = Row();  // each row goes as soon as it is stored, so the two never add up
  }
}

// Takes the rows by swapping stores, without copying them. The caller's store is left with the
// previous records, and the ids it brought are overwritten with fresh ones.
void TDataSet::setRecords(QVector<remote::FieldDef> defs, RecordStore& records) {
  m_fieldDefs = std::move(defs);
  contentChanged();
  m_calc.clear();
  m_store.swap(records);
  for (int i = 0; i < m_store.size(); ++i) m_store.setId(i, ++m_lastId);
}

// The order matters: InternalOpen supplies definitions and records, bindFields ties the fields to
// them, and only then can the filter look fields up by name. A failure in one of these steps
// empties the store and leaves the dataset inactive before the exception goes on.
void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(this);
  m_opening = true;
  try {
    InternalOpen();
    bindFields();
    m_opening = false;
    m_state = dsBrowse;
    m_cur = 0;
    applyFilter();
  } catch (...) {
    m_opening = false;
    m_state = dsInactive;
    m_store.clear();
    m_calc.clear();
    m_view.clear();
    m_useView = false;
    throw;
  }
  m_bof = true;
  // An empty dataset is at both ends at once, so a loop that runs until the end does not start.
  m_eof = RecordCount() == 0;
  m_modified = false;
  DataEvent(deUpdateState);
  if (AfterOpen) AfterOpen(this);
  if (!IsEmpty() && AfterScroll) AfterScroll(this);
}

// A pending edit is dropped here, not posted. A caller that wants to keep it must post before
// closing.
void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(this);
  m_buffer.clear();
  m_bufferCalc.clear();
  m_bufferCalcValid = false;
  InternalClose();
  contentChanged();
  m_store.clear();
  m_calc.clear();
  m_view.clear();
  m_useView = false;
  m_cur = 0;
  m_bof = m_eof = true;
  m_modified = false;
  m_state = dsInactive;
  DataEvent(deUpdateState);
  if (!m_persistentFields) {
    // Fields made from the packet go with the records.
    m_fieldPtrs.clear();
    m_fields.clear();
    DataEvent(deLayoutChange);
  }
  if (AfterClose) AfterClose(this);
}

void TDataSet::InternalRefresh() {}

// The cursor keeps its row number, not its record: at row 7 with 5 records left it ends on row 4.
// A pending edit is posted or cancelled first, because the records under it may be replaced.
void TDataSet::Refresh() {
  checkActive();
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(this);
  const int row = m_cur;
  InternalRefresh();
  invalidateAllCalc();
  applyFilter();
  const int count = RecordCount();
  m_cur = count == 0 ? 0 : std::clamp(row, 0, count - 1);
  m_bof = count == 0 || m_cur == 0;
  m_eof = count == 0;
  DataEvent(deDataSetChange);
  if (AfterRefresh) AfterRefresh(this);
}

// Discards the cached calculated values, including those of the edit buffer, so they are computed
// again when the controls reread.
void TDataSet::Resync() {
  invalidateAllCalc();
  m_bufferCalcValid = false;
  DataEvent(deDataSetChange);
}

void TDataSet::setState(TDataSetState s) {
  if (m_state == s) return;
  m_state = s;
  DataEvent(deUpdateState);
}

// ---- record store ----------------------------------------------------------------

int TDataSet::RecordCount() const {
  // Counts the visible rows when a filter is in use, not the stored records.
  if (!Active()) return 0;
  return m_useView ? int(m_view.size()) : m_store.size();
}

// Translates the cursor into a position in m_store. With the view 2, 5, 7 and m_cur 1 the result
// is 5; without records it is -1.
int TDataSet::currentStoreIndex() const {
  if (!Active() || RecordCount() == 0) return -1;
  return storeIndex(std::clamp(m_cur, 0, RecordCount() - 1));
}

int TDataSet::findStoreById(qint64 id) const { return m_store.indexOfId(id); }

// A positive id is kept, which lets a record come back under its old identity; otherwise a new one
// is drawn. m_lastId is raised to a larger given id so that later records cannot collide with it.
int TDataSet::insertStoreRecord(int storePos, Row values, qint64 id) {
  storePos = std::clamp(storePos, 0, m_store.size());
  const qint64 recordId = id > 0 ? id : newRecordId();
  if (id > m_lastId) m_lastId = id;
  contentChanged();
  m_store.insert(storePos, values, recordId);
  if (m_useView) {
    // Positions from the insertion point on move up by one, then the new one goes in at its sorted
    // place. Inserting at 3 turns the view 1, 3, 5 into 1, 4, 6 and then 1, 3, 4, 6. The new
    // record is shown whether or not it matches the filter.
    for (int& v : m_view)
      if (v >= storePos) ++v;
    auto it = std::lower_bound(m_view.begin(), m_view.end(), storePos);
    m_view.insert(it, storePos);
  }
  return storePos;
}

void TDataSet::removeStoreRecord(int storeIdx) {
  if (storeIdx < 0 || storeIdx >= m_store.size()) return;
  contentChanged();
  // The cache is keyed by record id, and the id can only be read while the record is still at this
  // position.
  m_calc.remove(m_store.id(storeIdx));
  m_store.remove(storeIdx);
  if (m_useView) {
    // Removing 3 from the view 1, 3, 4 leaves 1, 4, and closing the gap in the store makes it 1,
    // 3.
    m_view.removeAll(storeIdx);
    for (int& v : m_view)
      if (v > storeIdx) --v;
  }
}

// Puts the cursor on a store position. Returns false and leaves the cursor alone when the position
// is negative, past the end or hidden by the filter. The binary search relies on m_view being in
// ascending order.
bool TDataSet::gotoStore(int storeIdx) {
  if (storeIdx < 0) return false;
  if (!m_useView) {
    if (storeIdx >= m_store.size()) return false;
    m_cur = storeIdx;
  } else {
    auto it = std::lower_bound(m_view.begin(), m_view.end(), storeIdx);
    if (it == m_view.end() || *it != storeIdx) return false;
    m_cur = int(it - m_view.begin());
  }
  m_bof = m_eof = false;
  return true;
}

// ---- values ------------------------------------------------------------------------

QVariant TDataSet::fieldValue(const TField* f) const {
  checkActive();
  if (f->m_kind == fkData) {
    // The state selects the source, so the same field object works in every handler: the row being
    // calculated, the record under test, the edit buffer, or else the stored current record.
    switch (m_state) {
      case dsCalcFields: return m_calcValues ? m_calcValues->value(f->m_column) : QVariant();
      case dsFilter: return m_filterStore < 0 ? QVariant() : m_store.value(m_filterStore, f->m_column);
      case dsEdit:
      case dsInsert: return m_buffer.value(f->m_column);
      default: {
        const int i = currentStoreIndex();
        return i < 0 ? QVariant() : m_store.value(i, f->m_column);
      }
    }
  }
  // Reading is const for the caller, yet calculated values are produced on first use and cached,
  // which needs a writable object.
  auto* self = const_cast<TDataSet*>(this);
  switch (m_state) {
    case dsCalcFields:
      return m_calcOut && f->m_column < m_calcOut->size() ? m_calcOut->at(f->m_column) : QVariant();
    // Calculated and lookup fields read as null while filtering; only data fields can take part in
    // a filter.
    case dsFilter: return QVariant();
    case dsEdit:
    case dsInsert:
      // The buffer's calculated values are computed at the first read after a data field changed.
      // Working on a local row keeps the cache unmarked if the handler throws.
      if (!m_bufferCalcValid) {
        Row out;
        self->computeCalc(m_buffer, out);
        self->m_bufferCalc = std::move(out);
        self->m_bufferCalcValid = true;
      }
      return m_bufferCalc.value(f->m_column);
    default: {
      const int i = currentStoreIndex();
      return i < 0 ? QVariant() : self->calcValue(i, f);
    }
  }
}

// While editing, the store still holds the record as it was before the edit, because the buffer is
// written back only on posting. A record being inserted has no old values.
QVariant TDataSet::oldFieldValue(const TField* f) const {
  if (f->m_kind == fkData && m_state == dsEdit) {
    const int i = currentStoreIndex();
    if (i >= 0) return m_store.value(i, f->m_column);
  }
  if (m_state == dsInsert && f->m_kind == fkData) return QVariant();
  return fieldValue(f);
}

void TDataSet::setFieldValue(TField* f, const QVariant& v) {
  checkActive();
  if (f->m_kind != fkData) {
    // Inside a calculation the value goes straight into the output row, without events or
    // OnChange. Data fields cannot be written in this state: they fall through to the edit mode
    // check below and throw.
    if (m_state == dsCalcFields) {
      if (m_calcOut && f->m_column >= 0 && f->m_column < m_calcOut->size())
        (*m_calcOut)[f->m_column] = f->convert(v);
      return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
      throw EDatabaseError(prefixed(QStringLiteral("El conjunto de datos no está en modo de edición o inserción")));
    // The whole calculated row is filled before one slot is overwritten. Otherwise the next read
    // would run the calculation and lose the assigned value. It does not set m_modified and lasts
    // only until a data field changes.
    if (!m_bufferCalcValid) {
      Row out;
      computeCalc(m_buffer, out);
      m_bufferCalc = std::move(out);
      m_bufferCalcValid = true;
    }
    const QVariant nv = f->convert(v);
    if (f->m_column >= 0 && f->m_column < m_bufferCalc.size()) m_bufferCalc[f->m_column] = nv;
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(f));
    if (f->OnChange) f->OnChange(f);
    return;
  }
  if (m_state != dsEdit && m_state != dsInsert)
    throw EDatabaseError(prefixed(QStringLiteral("El conjunto de datos no está en modo de edición o inserción")));
  if (f->m_readOnly)
    throw EDatabaseError(QStringLiteral("El campo '%1' no se puede modificar").arg(f->DisplayName()));
  const QVariant nv = f->convert(v);
  // The handler sees the candidate value before it is stored, and an exception from it leaves the
  // buffer unchanged. m_validating points at a local variable, so it must be cleared on both ways
  // out.
  if (f->OnValidate) {
    f->m_validating = &nv;
    try {
      f->OnValidate(f);
    } catch (...) {
      f->m_validating = nullptr;
      throw;
    }
    f->m_validating = nullptr;
  }
  if (m_buffer.size() <= f->m_column) m_buffer.resize(f->m_column + 1);
  m_buffer[f->m_column] = nv;
  m_modified = true;
  // Calculated values may depend on the field just written, so they have to be stale before the
  // handlers and controls below read them.
  m_bufferCalcValid = false;
  FieldChanged(f);
  DataEvent(deFieldChange, reinterpret_cast<qintptr>(f));
  if (f->OnChange) f->OnChange(f);
}

// ---- calculated fields ---------------------------------------------------------------

QVariant TDataSet::calcValue(int storeIdx, const TField* f) {
  // Caching by id instead of position keeps the values valid when records before this one are
  // inserted or removed.
  const qint64 id = m_store.id(storeIdx);
  auto it = m_calc.constFind(id);
  if (it == m_calc.constEnd()) {
    Row out;
    const Row values = m_store.row(storeIdx);  // the handler may touch the store
    computeCalc(values, out);
    const QVariant v = out.value(f->m_column);
    // The handler may have deleted the record, in which case its values are returned but not
    // cached.
    if (m_store.indexOfId(id) >= 0) m_calc.insert(id, std::move(out));
    return v;
  }
  return it->value(f->m_column);
}

// Fills one calculated row from the given data values. Switching the state redirects field reads
// to these values and calculated writes to out. The previous state and pointers are saved and
// restored, also on an exception, because a calculation can start in the middle of an edit or
// another calculation.
void TDataSet::computeCalc(const Row& values, Row& out) {
  out = Row(m_calcCount);
  const TDataSetState prevState = m_state;
  const Row* prevValues = m_calcValues;
  Row* prevOut = m_calcOut;
  m_state = dsCalcFields;
  m_calcValues = &values;
  m_calcOut = &out;
  auto restore = [&] {
    m_state = prevState;
    m_calcValues = prevValues;
    m_calcOut = prevOut;
  };
  try {
    // Lookup fields come first so that OnCalcFields can use their results.
    for (TField* f : m_fieldPtrs) {
      if (f->m_kind != fkLookup || !f->m_lookupDataSet) continue;
      const QStringList keys = f->m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
      QVariantList keyValues;
      for (const QString& k : keys) keyValues.append(FieldByName(k.trimmed())->Value());
      // A closed lookup dataset leaves the field null instead of failing the calculation.
      if (!f->m_lookupDataSet->Active()) continue;
      // A single key is passed as a plain value and several keys as a list, the two forms keyList
      // accepts.
      const QVariant key = keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues);
      out[f->m_column] =
          f->m_lookupDataSet->Lookup(f->m_lookupKeyFields, key, f->m_lookupResultField);
    }
    if (OnCalcFields) {
      ++m_calcRuns;
      OnCalcFields(this);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TDataSet::invalidateCalc(int storeIdx) {
  if (storeIdx >= 0 && storeIdx < m_store.size()) m_calc.remove(m_store.id(storeIdx));
}

// Without calculated fields there is nothing cached, so the content version is not touched either.
void TDataSet::invalidateAllCalc() {
  if (m_calcCount == 0) return;
  contentChanged();
  m_calc.clear();
}

// Reads a visible row without moving the cursor. A missing field or a row out of range gives null.
QVariant TDataSet::valueAt(int row, const TField* field) {
  checkActive();
  if (!field || row < 0 || row >= RecordCount()) return QVariant();
  // The row being edited shows its buffer. A record being inserted has no row yet, so in that
  // state the rows show stored values.
  if (m_state == dsEdit && row == m_cur) return fieldValue(field);
  const int s = storeIndex(row);
  if (field->m_kind == fkData) return m_store.value(s, field->m_column);
  return calcValue(s, field);
}

QString TDataSet::displayTextAt(int row, const TField* field) {
  return field ? field->textOf(valueAt(row, field), true) : QString();
}

// ---- navigation --------------------------------------------------------------------

void TDataSet::notifyScroll(int distance) { DataEvent(deDataSetScroll, distance); }

// The counter is shared by all datasets, so a version identifies both the dataset and its content:
// two datasets never hold the same number.
void TDataSet::contentChanged() {
  static std::atomic<quint64> last{0};
  m_contentVersion = ++last;
}

// A jump tells the controls as a dataset change (they reread the current
// record) but leaves the content version: the records are the same.
void TDataSet::notifyJump() {
  m_jumping = true;
  DataEvent(deDataSetChange);
}

void TDataSet::First() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  m_cur = 0;
  m_bof = true;
  m_eof = RecordCount() == 0;
  notifyJump();
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::Last() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  const int count = RecordCount();
  m_cur = count == 0 ? 0 : count - 1;
  m_eof = true;
  m_bof = count == 0;
  notifyJump();
  if (AfterScroll) AfterScroll(this);
}

// Returns the rows really moved. From row 3 of 5 a distance of 4 aims at 7, stops at row 4, sets
// the end flag and returns 1.
int TDataSet::MoveBy(int distance) {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  int moved = 0;
  if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
    const int count = RecordCount();
    m_bof = m_eof = false;
    int target = m_cur + distance;
    // Reaching the last row does not set the end flag; only trying to go past it does. That lets a
    // loop with Next visit the last record before it stops.
    if (target >= count) {
      target = count - 1;
      m_eof = true;
    }
    if (target < 0) {
      target = 0;
      m_bof = true;
    }
    moved = target - m_cur;
    m_cur = target;
    notifyScroll(moved);
    if (AfterScroll) AfterScroll(this);
  }
  return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Counts from 1. The result is 0 without records and -1 while inserting, as the new record has no
// number yet.
int TDataSet::RecNo() const {
  if (!Active() || RecordCount() == 0) return m_state == dsInsert ? -1 : 0;
  if (m_state == dsInsert) return -1;
  return m_cur + 1;
}

// Both end flags are cleared, even when the target is the first or last row.
void TDataSet::doScrollTo(int row) {
  if (BeforeScroll) BeforeScroll(this);
  m_cur = row;
  m_bof = m_eof = false;
  notifyJump();
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::setRecNo(int recNo) {
  checkActive();
  CheckBrowseMode();
  const int count = RecordCount();
  if (count == 0) return;
  // Numbers out of range go to the nearest record: with 5 records, 9 becomes row 4 and 0 becomes
  // row 0.
  doScrollTo(std::clamp(recNo, 1, count) - 1);
}

// A bookmark is the record's id, so it survives inserts, deletes and filter changes around it. It
// is 0 when there is no current record.
TBookmark TDataSet::GetBookmark() const {
  const int i = currentStoreIndex();
  return i < 0 ? 0 : m_store.id(i);
}

// Looks in the store, not the view: a record hidden by the filter counts as valid here, although
// GotoBookmark throws for it.
bool TDataSet::BookmarkValid(TBookmark b) const { return Active() && findStoreById(b) >= 0; }

void TDataSet::GotoBookmark(TBookmark b) {
  checkActive();
  CheckBrowseMode();
  const int s = findStoreById(b);
  int row = -1;
  if (s >= 0) {
    if (!m_useView) row = s;
    else {
      auto it = std::lower_bound(m_view.begin(), m_view.end(), s);
      if (it != m_view.end() && *it == s) row = int(it - m_view.begin());
    }
  }
  if (row < 0) throw EDatabaseError(prefixed(QStringLiteral("Registro no encontrado")));
  doScrollTo(row);
}

// Orders by position in the store, not by id, since an inserted record can have a high id and an
// early position.
int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
  const int x = findStoreById(a), y = findStoreById(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- search -------------------------------------------------------------------------

static bool isText(const TField* f) {
  switch (f->DataType()) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::WideString:
    case FieldType::Memo: return true;
    default: return false;
  }
}

static bool sameValue(const TField* f, const QVariant& stored, const QVariant& key,
                      TLocateOptions options) {
  // A null key matches only null values. For fields that are not text an empty string counts as
  // null too, while for text it is an ordinary value to compare.
  if (key.isNull() || (key.typeId() == QMetaType::QString && key.toString().isEmpty() && !isText(f)))
    return stored.isNull();
  if (stored.isNull()) return false;
  if (isText(f)) {
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString a = stored.toString(), b = key.toString();
    // An empty key is a prefix of everything, so with loPartialKey it matches the first text that
    // is not null.
    if (options & loPartialKey) return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
  }
  QVariant k;
  try {
    // The key is brought to the field's type before comparing. One that cannot be converted is
    // simply not found, so searching for letters in a numeric field gives no match instead of an
    // error.
    k = f->convert(key);
  } catch (const Exception&) {
    return false;
  }
  if (k.isNull()) return false;
  switch (f->DataType()) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return stored.toDouble() == k.toDouble();
    case FieldType::Boolean: return stored.toBool() == k.toBool();
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
      // Brings dates, times and timestamps to one comparable type: a plain date counts as
      // midnight, and a plain time is placed on a fixed day.
      auto dt = [](const QVariant& v) {
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
        return v.toDateTime();
      };
      return dt(stored) == dt(k);
    }
    case FieldType::Blob: return stored.toByteArray() == k.toByteArray();
    default: return stored.toLongLong() == k.toLongLong();
  }
}

// Scans the visible rows in order and returns the row of the first full match, not its store
// position, or -1. It compares stored values, so changes still in the edit buffer are not seen. An
// unknown field or a wrong number of values throws.
int TDataSet::findRecord(const QStringList& keyFields, const QVariantList& keyValues,
                         TLocateOptions options) {
  QVector<TField*> fields;
  for (const QString& k : keyFields) fields.append(FieldByName(k.trimmed()));
  if (fields.size() != keyValues.size())
    throw EDatabaseError(prefixed(QStringLiteral("El número de valores no coincide con el de campos")));
  const int count = RecordCount();
  for (int row = 0; row < count; ++row) {
    const int s = storeIndex(row);
    bool ok = true;
    for (int i = 0; i < fields.size() && ok; ++i) {
      const TField* f = fields[i];
      const QVariant stored =
          f->m_kind == fkData ? m_store.value(s, f->m_column) : calcValue(s, f);
      ok = sameValue(f, stored, keyValues[i], options);
    }
    if (ok) return row;
  }
  return -1;
}

static QVariantList keyList(const QStringList& keys, const QVariant& values) {
  // Spreads the list over several keys, so "A;B" with the list 1, 2 gives one value per field. A
  // single value for two keys stays one value, and findRecord then reports the mismatch.
  if (keys.size() > 1 && values.typeId() == QMetaType::QVariantList) return values.toList();
  if (keys.size() == 1 && values.typeId() == QMetaType::QVariantList && values.toList().size() == 1)
    return values.toList();
  return QVariantList{values};
}

// A miss leaves the cursor where it was, but a pending edit has already been posted or cancelled
// by then.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
  checkActive();
  CheckBrowseMode();
  const QStringList keys = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const int row = findRecord(keys, keyList(keys, keyValues), options);
  if (row < 0) return false;
  doScrollTo(row);
  return true;
}

// Neither moves the cursor nor ends an edit, which lets computeCalc call it on another dataset.
// One result field gives its value, several give a list, and no match gives null.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                          const QString& resultFields) {
  checkActive();
  const QStringList keys = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const int row = findRecord(keys, keyList(keys, keyValues), 0);
  if (row < 0) return QVariant();
  const QStringList results = resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  QVariantList out;
  for (const QString& r : results) out.append(valueAt(row, FieldByName(r.trimmed())));
  if (out.size() == 1) return out.first();
  return out;
}

// ---- editing -----------------------------------------------------------------------

void TDataSet::beginInsertAppend(bool append) {
  checkActive();
  CheckBrowseMode();
  checkCanModify();
  if (BeforeInsert) BeforeInsert(this);
  if (BeforeScroll) BeforeScroll(this);
  const int count = RecordCount();
  // Kept so that Cancel can return to the row the user came from.
  m_rowBeforeInsert = m_cur;
  m_appending = append;
  // An insert goes directly before the current record in the store, also when hidden records lie
  // between it and the previous visible one. With the view 2, 5 and the cursor on row 1 the
  // position is 5. Nothing is stored until posting.
  if (append || count == 0) m_insertStorePos = storeCount();
  else m_insertStorePos = storeIndex(std::clamp(m_cur, 0, count - 1));
  m_buffer = Row(columnCount());
  m_bufferCalc.clear();
  m_bufferCalcValid = false;
  // The state changes before OnNewRecord runs, because the handler can assign default values only
  // in insert mode.
  setState(dsInsert);
  try {
    if (OnNewRecord) OnNewRecord(this);
  } catch (...) {
    m_buffer.clear();
    m_state = dsBrowse;
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    throw;
  }
  // Defaults set by the handler do not count as changes, so leaving an untouched new record
  // cancels it instead of posting it.
  m_modified = false;
  DataEvent(deDataSetChange);
  if (AfterInsert) AfterInsert(this);
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::Insert() { beginInsertAppend(false); }
void TDataSet::Append() { beginInsertAppend(true); }

void TDataSet::Edit() {
  if (m_state == dsEdit || m_state == dsInsert) return;
  checkActive();
  // With no record to edit, a new one is started instead.
  if (RecordCount() == 0) {
    Insert();
    return;
  }
  checkCanModify();
  if (BeforeEdit) BeforeEdit(this);
  const int s = currentStoreIndex();
  // The buffer is a copy. The store keeps the old values, which oldFieldValue reads and which make
  // cancelling an edit a matter of dropping the buffer.
  m_buffer = m_store.row(s);
  const int cols = columnCount();
  if (m_buffer.size() < cols) m_buffer.resize(cols);
  const auto calc = m_calc.constFind(m_store.id(s));
  // The buffer still equals the stored record, so values already calculated for it are reused and
  // the handler need not run again.
  m_bufferCalcValid = calc != m_calc.constEnd();
  m_bufferCalc = m_bufferCalcValid ? *calc : Row();
  m_modified = false;
  setState(dsEdit);
  DataEvent(deRecordChange, 0);
  if (AfterEdit) AfterEdit(this);
}

void TDataSet::checkRequiredFields() {
  for (TField* f : m_fieldPtrs) {
    // Read-only fields are skipped, since setFieldValue would refuse a value for them.
    if (f->m_kind == fkData && f->m_required && !f->m_readOnly && f->IsNull()) {
      f->FocusControl();
      f->CheckRequired();
    }
  }
}

// Runs while the state is still dsEdit or dsInsert, which is how it tells the two apart. An
// override has to rely on the same thing, and Post changes the state only afterwards.
void TDataSet::InternalPost() {
  if (m_state == dsEdit) {
    const int s = currentStoreIndex();
    m_store.replace(s, m_buffer);
    contentChanged();
    invalidateCalc(s);
  } else if (m_state == dsInsert) {
    const int s = insertStoreRecord(m_insertStorePos, m_buffer);
    if (!gotoStore(s)) m_cur = std::clamp(m_rowBeforeInsert, 0, qMax(0, RecordCount() - 1));
  }
}

// An exception from BeforePost, the required check or InternalPost leaves state and buffer as they
// are, so the record can be corrected and posted again. The filter is not run again, so a record
// that stopped matching stays visible until the next applyFilter.
void TDataSet::Post() {
  checkActive();
  if (m_state != dsEdit && m_state != dsInsert) return;
  // Asks the controls to write their contents into the buffer; this must come before BeforePost
  // and the required check look at the values.
  UpdateRecord();
  DataEvent(deCheckBrowseMode);
  if (BeforePost) BeforePost(this);
  checkRequiredFields();
  InternalPost();
  m_buffer.clear();
  m_bufferCalc.clear();
  m_bufferCalcValid = false;
  m_modified = false;
  m_bof = m_eof = false;
  setState(dsBrowse);
  DataEvent(deDataSetChange);
  if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
  if (m_state != dsEdit && m_state != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  if (BeforeCancel) BeforeCancel(this);
  const bool wasInsert = m_state == dsInsert;
  InternalCancel();
  m_buffer.clear();
  m_bufferCalc.clear();
  m_bufferCalcValid = false;
  m_modified = false;
  // Only an insert needs its position restored; an edit never left its row.
  if (wasInsert) {
    const int count = RecordCount();
    m_cur = count == 0 ? 0 : std::clamp(m_rowBeforeInsert, 0, count - 1);
    m_eof = count == 0;
    m_bof = count == 0;
  }
  setState(dsBrowse);
  DataEvent(deDataSetChange);
  if (AfterCancel) AfterCancel(this);
}

void TDataSet::InternalDelete() { removeStoreRecord(currentStoreIndex()); }

void TDataSet::Delete() {
  checkActive();
  // The new record is not in the store yet, so deleting it means cancelling the insert.
  if (m_state == dsInsert) {
    Cancel();
    return;
  }
  if (RecordCount() == 0)
    throw EDatabaseError(prefixed(QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío")));
  checkCanModify();
  DataEvent(deCheckBrowseMode);
  if (BeforeDelete) BeforeDelete(this);
  if (BeforeScroll) BeforeScroll(this);
  InternalDelete();
  m_buffer.clear();
  m_bufferCalc.clear();
  m_bufferCalcValid = false;
  m_modified = false;
  const int count = RecordCount();
  // The row number stays, so the record after the deleted one becomes current. Deleting the last
  // of 5 records leaves 4 and moves the cursor from row 4 to row 3.
  if (m_cur >= count) m_cur = qMax(0, count - 1);
  m_eof = count == 0;
  m_bof = count == 0;
  setState(dsBrowse);
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(this);
  if (AfterScroll) AfterScroll(this);
}

// Ends a pending edit before the cursor or the records change: posted if something was modified,
// cancelled if not. Posting can throw, and then the caller's operation does not take place.
void TDataSet::CheckBrowseMode() {
  checkActive();
  DataEvent(deCheckBrowseMode);
  if (m_state == dsEdit || m_state == dsInsert) {
    // Has to come before the test of m_modified, because a control may deliver its change only
    // now.
    UpdateRecord();
    if (m_modified) Post();
    else Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (m_state != dsEdit && m_state != dsInsert)
    throw EDatabaseError(prefixed(QStringLiteral("El conjunto de datos no está en modo de edición o inserción")));
  DataEvent(deUpdateRecord);
}

static void assignValues(TDataSet* ds, const QVariantList& values) {
  // Values go by field position. A calculated field is skipped but uses up its value: for fields
  // A, X (calculated), B the values 1, 2, 3 set A to 1 and B to 3. Surplus values are ignored, and
  // fields without a value keep what they have.
  for (int i = 0; i < values.size() && i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields(i);
    if (f->FieldKind() == fkData) f->setValue(values[i]);
  }
}

// If an assignment or the post throws, the dataset remains in insert mode and the caller has to
// correct or cancel the record.
void TDataSet::InsertRecord(const QVariantList& values) {
  Insert();
  assignValues(this, values);
  Post();
}

void TDataSet::AppendRecord(const QVariantList& values) {
  Append();
  assignValues(this, values);
  Post();
}

void TDataSet::SetFields(const QVariantList& values) {
  Edit();
  assignValues(this, values);
  Post();
}

void TDataSet::ClearFields() {
  if (m_state != dsEdit && m_state != dsInsert)
    throw EDatabaseError(prefixed(QStringLiteral("El conjunto de datos no está en modo de edición o inserción")));
  // Writes the buffer directly, so read-only flags, OnValidate and OnChange play no part here.
  for (QVariant& v : m_buffer) v = QVariant();
  m_modified = true;
  m_bufferCalcValid = false;
  DataEvent(deDataSetChange);
}

// ---- controls ----------------------------------------------------------------------

void TDataSet::DisableControls() {
  if (m_disableCount == 0) m_changedWhileDisabled = false;
  ++m_disableCount;
}

void TDataSet::EnableControls() {
  if (m_disableCount == 0) return;
  // Calls nest, and only the outermost one notifies. The two events make the controls reread state
  // and data in place of those held back.
  if (--m_disableCount == 0) {
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
  }
}

// Renews the content version for events that mean changed data, then passes the event to the data
// sources.
void TDataSet::DataEvent(TDataEvent event, qintptr info) {
  // Only the jump's own event is a move; what its handlers send is not.
  const bool jump = m_jumping;
  m_jumping = false;
  switch (event) {
    // These events move the cursor or ask the controls for something; the records themselves stay
    // the same.
    case deDataSetScroll:
    case deUpdateRecord:
    case deCheckBrowseMode:
    case deFocusControl:
    case deDisableControls: break;
    case deDataSetChange:
      if (!jump) contentChanged();
      break;
    default: contentChanged();  // a record, a field, the layout or the state changed
  }
  // Events are dropped, not queued, and that includes deUpdateRecord. The content version above
  // has already been renewed by then.
  if (m_disableCount > 0) {
    m_changedWhileDisabled = true;
    return;
  }
  // Iterates over a copy, since a handler may attach or detach a data source during the loop.
  const QList<TDataSource*> sources = m_dataSources;
  for (TDataSource* s : sources) s->dataEvent(event, info);
}

// ---- filter ------------------------------------------------------------------------

void TDataSet::reapplyFilter() {
  CheckBrowseMode();
  try {
    applyFilter();
  } catch (...) {
    // A filter that cannot be used leaves the dataset unfiltered.
    m_filtered = false;
    // With m_filtered off this call returns before parsing, so it cannot fail for the same reason.
    // The caller still gets the exception, after the cursor has gone to the first record.
    applyFilter();
    First();
    throw;
  }
  First();
}

void TDataSet::setFilter(const QString& f) {
  if (f == m_filter) return;
  m_filter = f;
  // On a closed dataset the text is only stored; Open applies it.
  if (Active() && m_filtered) reapplyFilter();
}

void TDataSet::setFiltered(bool f) {
  if (f == m_filtered) return;
  m_filtered = f;
  if (Active()) reapplyFilter();
}

void TDataSet::setFilterOptions(TFilterOptions o) {
  if (o == m_filterOptions) return;
  m_filterOptions = o;
  if (Active() && m_filtered) reapplyFilter();
}

// The dsFilter state makes field reads in OnFilterRecord return the record under test instead of
// the current one. State and target are restored on an exception too, or later reads would go on
// using the tested record.
bool TDataSet::recordMatchesFilter(int storeIdx) {
  const TDataSetState prev = m_state;
  const int prevTarget = m_filterStore;
  m_state = dsFilter;
  m_filterStore = storeIdx;
  bool accept = true;
  try {
    if (m_filterExpr) {
      accept = m_filterExpr->matches([&](const TField* f) {
        return f->m_kind == fkData ? m_store.value(storeIdx, f->m_column) : QVariant();
      });
    }
    // Expression and handler must both accept. The handler is not called for records the
    // expression has already rejected.
    if (accept && OnFilterRecord) OnFilterRecord(this, accept);
  } catch (...) {
    m_state = prev;
    m_filterStore = prevTarget;
    throw;
  }
  m_state = prev;
  m_filterStore = prevTarget;
  return accept;
}

// Rebuilds the view from the whole store. The cursor is not adjusted, so callers have to put m_cur
// into the new range themselves.
void TDataSet::applyFilter() {
  contentChanged();
  m_view.clear();
  m_useView = false;
  m_filterExpr.reset();  // field references change when the fields are rebuilt
  if (!m_filtered) return;
  const bool hasText = !m_filter.trimmed().isEmpty();
  // Filtering switched on without a text or a handler shows every record.
  if (!hasText && !OnFilterRecord) return;
  if (hasText) {
    m_filterExpr = std::make_shared<FilterExpression>(
        m_filter, [this](const QString& name) { return FindField(name); },
        (m_filterOptions & foCaseInsensitive) != 0, (m_filterOptions & foNoPartialCompare) == 0);
  }
  // Collected in store order, which gives the ascending view that the binary searches need. It is
  // installed only when complete, so an exception midway leaves no partial view.
  QVector<int> view;
  for (int i = 0; i < m_store.size(); ++i)
    if (recordMatchesFilter(i)) view.append(i);
  m_view = std::move(view);
  m_useView = true;
}

// For use after the records changed. Either keeps the row number, limited to the new count, or
// goes to the first row, and runs the filter again in both cases.
void TDataSet::resetCursor(bool keepRow) {
  if (!Active()) return;
  const int row = m_cur;
  applyFilter();
  const int count = RecordCount();
  m_cur = keepRow && count > 0 ? std::clamp(row, 0, count - 1) : 0;
  m_bof = count == 0 || m_cur == 0;
  m_eof = count == 0;
  DataEvent(deDataSetChange);
}

void TDataSet::fail(const QString& message) const { throw EDatabaseError(prefixed(message)); }
