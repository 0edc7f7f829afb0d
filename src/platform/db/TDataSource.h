#pragma once
// TDataSource connects a dataset to data-aware controls: it forwards the
// dataset's notifications to the data links registered with it, starts
// editing on a control's request when AutoEdit is on, and raises
// OnDataChange / OnStateChange / OnUpdateData.
// TDataLink is the base a control derives from to hear a data source;
// TFieldDataLink is the link of a control that shows one field.
// Notifications are synchronous; while the dataset's controls are disabled
// nothing is sent, and EnableControls sends one DataSetChanged.
#include "platform/db/TDataSet.h"
#include <QObject>
#include <QList>
#include <functional>

class TDataLink;

using TDataChangeEvent = std::function<void(QObject* sender, TField* field)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(QObject* owner = nullptr);
  ~TDataSource() override;
  virtual QString className() const { return QStringLiteral("TDataSource"); }
  QString Name() const { return objectName(); }
  void setName(const QString& n) { setObjectName(n); }

  TDataSet* DataSet() const { return m_dataSet; }
  void setDataSet(TDataSet* ds);
  bool AutoEdit() const { return m_autoEdit; }
  void setAutoEdit(bool a) { m_autoEdit = a; }
  bool Enabled() const { return m_enabled; }
  void setEnabled(bool e);
  // dsInactive when there is no dataset or the source is disabled.
  TDataSetState State() const;
  // Puts the dataset into edit mode when AutoEdit and browsing (a control
  // is being typed into); nothing otherwise.
  void Edit();
  // A link of this source refers to the given dataset (directly or not).
  bool IsLinkedTo(TDataSet* ds) const;
  const QList<TDataLink*>& DataLinks() const { return m_links; }

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void dataEvent(TDataEvent event, qintptr info);
  void addLink(TDataLink* l) { m_links.append(l); }
  void removeLink(TDataLink* l) { m_links.removeAll(l); }
  void notifyLinks(TDataEvent event, qintptr info);

  TDataSet* m_dataSet = nullptr;
  QList<TDataLink*> m_links;
  TDataSetState m_lastState = dsInactive;
  bool m_autoEdit = true;
  bool m_enabled = true;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return m_dataSource; }
  void setDataSource(TDataSource* ds);
  TDataSet* DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }
  // Source enabled and its dataset open.
  bool Active() const { return m_active; }
  // The dataset is in edit or insert mode (through this link's source).
  bool Editing() const { return m_editing; }
  bool ReadOnly() const { return m_readOnly; }
  void setReadOnly(bool r) { m_readOnly = r; }
  // Starts editing through the source (AutoEdit); returns Editing().
  bool Edit();
  // Asks the control to write its pending edit (calls UpdateData).
  void UpdateRecord();

  // Number of records the control shows (grids); the dataset keeps none.
  int BufferCount() const { return m_bufferCount; }
  void setBufferCount(int n) { m_bufferCount = n; }

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  virtual void UpdateData() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void FocusControl(TField* /*field*/) {}
  virtual void CheckBrowseMode() {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void dataEvent(TDataEvent event, qintptr info);
  void updateState();
  TDataSource* m_dataSource = nullptr;
  bool m_active = false;
  bool m_editing = false;
  bool m_readOnly = false;
  bool m_updating = false;
  int m_bufferCount = 1;
};

// Link of a control that shows and edits one field of the current record.
class TFieldDataLink : public TDataLink {
 public:
  QString FieldName() const { return m_fieldName; }
  void setFieldName(const QString& n);
  // The bound field, nullptr when the dataset is closed or has no such field.
  TField* Field() const { return m_field; }
  // The field can be written: link and field not read-only, dataset modifiable.
  bool CanModify() const;
  // Starts editing (AutoEdit); true when the dataset is editing afterwards.
  bool Edit();
  // The control changed its text and has not written it yet.
  bool Modified() const { return m_modified; }
  void setModified() { m_modified = true; }
  void Reset();   // discards the control's pending edit (RecordChanged)

  // Hooks the control installs (instead of deriving).
  std::function<void()> OnDataChange;     // show the field's value again
  std::function<void()> OnUpdateData;     // write the pending edit into Field()
  std::function<void()> OnEditingChange;
  std::function<void()> OnActiveChange;
  std::function<void()> OnFocusControl;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;
  void FocusControl(TField* field) override;

 private:
  void updateField();
  QString m_fieldName;
  TField* m_field = nullptr;
  bool m_modified = false;
};
