#pragma once
// The dataset: an in-memory table of records with a cursor, the classic
// states (inactive, browse, edit, insert, calc-fields), navigation, editing
// with Before/After events, filters, bookmarks, lazy calculated fields and
// notification of the data sources (and through them the controls) bound to it.
//
// Conventions as in Fields.h: documented members keep their classic names
// (Open(), First(), FieldByName(), RecordCount()...), setters are "set" + name,
// events are public std::function members (save one, install yours, call the
// saved one from yours). Errors are EDatabaseError with Spanish messages;
// handlers may call Abort() to stop an operation silently.
//
// Records: the rows of a data packet are kept in a RecordStore (one compact
// buffer per record, one value per packet column); data fields address
// their column. Only the edit buffer holds a record as QVariant values. Calculated and lookup fields are computed per record only
// when one of them is read (the current record, or a record a grid shows
// through valueAt), cached, and recomputed after the record changes or on
// Refresh/Resync.
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/RecordStore.h"
#include "platform/db/RemoteTypes.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class FilterExpression;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

// What a dataset tells its data sources.
enum TDataEvent {
  deFieldChange,      // info: the TField* that changed
  deRecordChange,     // info: a TField* or nullptr (whole record)
  deDataSetChange,    // records added/removed/reloaded, or a jump
  deDataSetScroll,    // the cursor moved; info: distance
  deLayoutChange,     // fields added/removed/visibility
  deUpdateRecord,     // controls must write their pending edits (UpdateRecord)
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // about to leave edit mode: controls write pending edits
  deFocusControl,     // info: the TField* whose control should take focus
  deDisableControls,  // no notifications until EnableControls
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
using TIndexOptions = int;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

struct TIndexDef {
  QString Name;
  QString Fields;   // ';'-separated field names
  TIndexOptions Options = 0;
};

class TIndexDefs {
 public:
  int Count() const { return int(m_items.size()); }
  const TIndexDef& Items(int i) const { return m_items.at(i); }
  const TIndexDef& operator[](int i) const { return m_items.at(i); }
  void Add(const QString& name, const QString& fields, TIndexOptions options);
  const TIndexDef* Find(const QString& name) const;
  void Clear() { m_items.clear(); }
 private:
  QVector<TIndexDef> m_items;
};

// A position remembered by GetBookmark; 0 is no bookmark.
using TBookmark = qint64;

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

class TDataSet : public QObject {
  Q_OBJECT
 public:
  explicit TDataSet(QObject* owner = nullptr);
  ~TDataSet() override;

  // "TDataSet", "TClientDataSet", ... (subclasses override).
  virtual QString className() const { return QStringLiteral("TDataSet"); }
  // The component name (objectName).
  QString Name() const { return objectName(); }
  void setName(const QString& n) { setObjectName(n); }
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }

  // ---- open and close
  void Open();
  void Close();
  bool Active() const { return m_state != dsInactive; }
  void setActive(bool a) { a ? Open() : Close(); }
  TDataSetState State() const { return m_state; }
  // Reloads the records (subclasses refetch), keeping the cursor position
  // when the record still exists; calculated values are recomputed.
  virtual void Refresh();
  // Drops cached calculated values and tells the controls to repaint.
  void Resync();

  // ---- fields
  // The column definitions of the records (packet fields, or those given
  // for CreateDataSet).
  QVector<remote::FieldDef>& FieldDefs() { return m_fieldDefs; }
  const QVector<remote::FieldDef>& FieldDefs() const { return m_fieldDefs; }
  int FieldCount() const { return int(m_fields.size()); }
  TField* Fields(int i) const;                  // EDatabaseError when out of range
  const std::vector<TField*>& FieldList() const { return m_fieldPtrs; }
  TField* FindField(const QString& name) const; // case-insensitive; nullptr
  // EDatabaseError "<dataset name>: Campo '<name>' no encontrado".
  TField* FieldByName(const QString& name) const;
  QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
  void setFieldValues(const QString& name, const QVariant& v) { FieldByName(name)->setValue(v); }
  // Takes ownership; the field is appended to the field list. Only while closed.
  TField* addField(std::unique_ptr<TField> field);
  // Creates and adds a persistent field of class F.
  template <class F>
  F* addField(const QString& name, int size = 0, TFieldKind kind = fkData, bool required = false) {
    auto f = std::make_unique<F>();
    f->setFieldName(name);
    if (size > 0) f->setSize(size);
    f->setFieldKind(kind);
    f->setRequired(required);
    return static_cast<F*>(addField(std::move(f)));
  }
  void removeField(TField* field);  // deletes it
  void clearFields();                // only while closed
  // True when the fields were created by code (persistent), not from the packet.
  bool HasPersistentFields() const { return m_persistentFields; }
  // Names of all fields, in order.
  QStringList GetFieldNames() const;

  // ---- navigation (cursor positions are of the visible records)
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return m_eof; }
  bool Bof() const { return m_bof; }
  // 1-based; 0 when empty or inactive, -1 while inserting.
  int RecNo() const;
  void setRecNo(int recNo);
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }

  // keyFields ';'-separated; keyValues one QVariant or a QVariantList (one
  // per key field). Moves to the first match (with scroll events) and
  // returns true; otherwise stays and returns false.
  bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
  // Value(s) of resultFields at the first exact match, without moving;
  // QVariant() when none. Several result fields give a QVariantList.
  QVariant Lookup(const QString& keyFields, const QVariant& keyValues,
                  const QString& resultFields);

  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark b);   // EDatabaseError "Registro no encontrado" when gone
  bool BookmarkValid(TBookmark b) const;
  void FreeBookmark(TBookmark) {}
  // Bookmark of the current record, as the classic Bookmark property.
  TBookmark Bookmark() const { return GetBookmark(); }
  void setBookmark(TBookmark b) { GotoBookmark(b); }
  int CompareBookmarks(TBookmark a, TBookmark b) const;

  // ---- editing
  void Insert();
  void Append();
  void Edit();
  virtual void Post();
  void Cancel();
  void Delete();
  // Posts when editing with changes, cancels when nothing was changed.
  void CheckBrowseMode();
  // Asks the controls to write their pending edits into the fields.
  void UpdateRecord();
  // A field was written since Edit/Insert.
  bool Modified() const { return m_modified; }
  bool CanModify() const { return !m_readOnly; }
  bool ReadOnly() const { return m_readOnly; }
  void setReadOnly(bool r) { m_readOnly = r; }
  // Values for a new record: Insert + setValue for each + Post.
  void InsertRecord(const QVariantList& values);
  void AppendRecord(const QVariantList& values);
  // Writes values into the current record (Edit + values + Post).
  void SetFields(const QVariantList& values);
  void ClearFields();
  virtual TUpdateStatus UpdateStatus() const { return usUnmodified; }

  // ---- controls
  void DisableControls();
  void EnableControls();   // at the last one: one DataSetChanged to the controls
  bool ControlsDisabled() const { return m_disableCount > 0; }

  // ---- filter
  // Expressions: field op value (op = <> < > <= >=, value 'text' or number
  // or NULL), combined with AND, OR, NOT and parentheses; 'abc*' matches a
  // prefix unless foNoPartialCompare.
  QString Filter() const { return m_filter; }
  void setFilter(const QString& f);
  bool Filtered() const { return m_filtered; }
  void setFiltered(bool f);
  TFilterOptions FilterOptions() const { return m_filterOptions; }
  void setFilterOptions(TFilterOptions o);

  TIndexDefs& IndexDefs() { return m_indexDefs; }
  const TIndexDefs& IndexDefs() const { return m_indexDefs; }

  // ---- access for grids and exporters (no cursor move, no scroll events)
  // Value of field at visible record row (0-based); calculated values are
  // computed for that record if needed. While inserting, the new record is
  // not one of these rows.
  QVariant valueAt(int row, const TField* field);
  QString displayTextAt(int row, const TField* field);
  // Visible row of the current record (0-based; -1 when none).
  int currentRow() const { return RecordCount() == 0 ? -1 : m_cur; }
  // Changes whenever the visible records, their values or the fields may
  // have changed; a cursor move leaves it. No two datasets share a version. Lets controls and indexes built
  // over the rows tell a move from a change.
  quint64 contentVersion() const { return m_contentVersion; }
  // How many times OnCalcFields ran (for tests).
  int calcFieldsRuns() const { return m_calcRuns; }

  // ---- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

  // ---- data sources bound to this dataset (managed by TDataSource)
  const QList<TDataSource*>& DataSources() const { return m_dataSources; }
  void DataEvent(TDataEvent event, qintptr info = 0);

 protected:
  // Fills m_fieldDefs and the records. The base opens with what is already
  // there (setRecords / CreateDataSet).
  virtual void InternalOpen();
  virtual void InternalClose();
  // Stores the edit buffer (edit) or the new record (insert).
  virtual void InternalPost();
  // Removes the current record.
  virtual void InternalDelete();
  virtual void InternalCancel() {}
  virtual void InternalRefresh();
  // Called after a field of the active buffer changed.
  virtual void FieldChanged(TField*) {}

  // Replaces the records (moved in) and their column definitions.
  void setRecords(QVector<remote::FieldDef> defs, QVector<remote::Row> rows);
  // The same with records already stored: they move here, and records
  // gets what was here before.
  void setRecords(QVector<remote::FieldDef> defs, RecordStore& records);
  // Creates fields from m_fieldDefs when there are no persistent ones, and
  // binds persistent data fields to their columns (EDatabaseError
  // "<name>: Campo '<field>' no encontrado" when a column is missing).
  void bindFields();
  // Column definitions taken from the persistent data fields.
  QVector<remote::FieldDef> fieldDefsFromFields() const;

  int storeIndex(int row) const { return m_useView ? m_view[row] : row; }
  int currentStoreIndex() const;
  // The stored records, by store index; ids are stable for a record's life.
  qint64 storeId(int i) const { return m_store.id(i); }
  remote::Row storeRow(int i) const { return m_store.row(i); }
  QVariant storeValue(int i, int column) const { return m_store.value(i, column); }
  void setStoreRow(int i, const remote::Row& values) { m_store.replace(i, values); }
  int storeCount() const { return m_store.size(); }
  int findStoreById(qint64 id) const;
  // Inserts a record at store position (and into the visible rows); returns its store index.
  int insertStoreRecord(int storePos, remote::Row values, qint64 id = 0);
  void removeStoreRecord(int storeIdx);
  qint64 newRecordId() { return ++m_lastId; }
  // Edit buffer while editing or inserting.
  remote::Row& editBuffer() { return m_buffer; }
  // Moves the cursor to a store record (no events); false when not visible.
  bool gotoStore(int storeIdx);
  void setState(TDataSetState s);
  // Rebuilds the visible rows from the filter.
  void applyFilter();
  void invalidateCalc(int storeIdx);
  void invalidateAllCalc();
  bool hasCalcFields() const { return m_calcCount > 0; }
  void notifyScroll(int distance);
  void notifyJump();
  void contentChanged();
  // After the records were replaced or removed in bulk: cursor to the first
  // record (or kept at row when keepRow), filter re-applied, controls told.
  void resetCursor(bool keepRow = false);
  // Throws "<name>: message" as EDatabaseError.
  [[noreturn]] void fail(const QString& message) const;

 private:
  friend class TField;
  QVariant fieldValue(const TField* f) const;
  QVariant oldFieldValue(const TField* f) const;
  void setFieldValue(TField* f, const QVariant& v);
  QVariant calcValue(int storeIdx, const TField* f);
  void computeCalc(const remote::Row& values, remote::Row& out);
  void checkActive() const;
  void checkCanModify() const;
  void checkRequiredFields();
  void beginInsertAppend(bool append);
  bool recordMatchesFilter(int storeIdx);
  int findRecord(const QStringList& keyFields, const QVariantList& keyValues,
                 TLocateOptions options);
  void doScrollTo(int row);
  void reapplyFilter();
  QString prefixed(const QString& message) const;
  int columnCount() const;

  std::vector<std::unique_ptr<TField>> m_fields;
  std::vector<TField*> m_fieldPtrs;
  QVector<remote::FieldDef> m_fieldDefs;
  RecordStore m_store;
  QHash<qint64, remote::Row> m_calc;  // calculated/lookup values by record id, once computed
  QVector<int> m_view;       // visible store indices while filtered
  bool m_useView = false;
  remote::Row m_buffer;      // edit/insert buffer
  remote::Row m_bufferCalc;
  bool m_bufferCalcValid = false;
  int m_insertStorePos = -1; // where the new record goes on Post
  int m_rowBeforeInsert = 0;
  bool m_appending = false;
  const remote::Row* m_calcValues = nullptr;  // record being calculated
  remote::Row* m_calcOut = nullptr;           // its calculated values
  int m_filterStore = -1;                     // record being filtered
  TDataSetState m_state = dsInactive;
  TDataSetState m_stateBeforeCalc = dsInactive;
  int m_cur = 0;
  bool m_eof = true;
  bool m_bof = true;
  bool m_modified = false;
  bool m_readOnly = false;
  bool m_persistentFields = false;
  bool m_opening = false;
  int m_calcCount = 0;
  int m_calcRuns = 0;
  int m_disableCount = 0;
  bool m_changedWhileDisabled = false;
  qint64 m_lastId = 0;
  quint64 m_contentVersion = 0;
  bool m_jumping = false;
  qintptr m_tag = 0;
  QString m_filter;
  bool m_filtered = false;
  TFilterOptions m_filterOptions = 0;
  std::shared_ptr<FilterExpression> m_filterExpr;
  TIndexDefs m_indexDefs;
  QList<TDataSource*> m_dataSources;
  friend class TDataSource;
};
