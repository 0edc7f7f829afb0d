/*
 * Keeps a statement in two forms, a line list and a command text, and sends local changes to the
 * server as they are made. Each form writes the other on a change and stops once both texts are
 * equal. Post and delete end in autoApplyStep, which runs ApplyUpdates. While that runs, the
 * reconcile dialog may note one rejected record in m_editAfterApply, and the outermost
 * ApplyUpdates reopens it for editing when the apply is over. m_applyDepth tells an outer apply
 * from one made inside a delete.
 */
#include "data/USClientDataSet.h"

#include "data/DataErrors.h"
#include "data/UReconcileErrorDialog.h"

SClientDataSet::SClientDataSet(QObject* owner) : TClientDataSet(owner) {
  m_autoApply = true;
  OnReconcileError = [this](TClientDataSet* dataSet, EReconcileError& e, TUpdateKind kind,
                            TReconcileAction& action) {
    NimboReconcileError(dataSet, e, kind, action);
  };
  m_sql.OnChange = [this] { sqlChanged(); };
}

// The callback captures this, so it is detached before the members are destroyed.
SClientDataSet::~SClientDataSet() { m_sql.OnChange = nullptr; }

void SClientDataSet::sqlChanged() { setCommandText(m_sql.Text()); }

void SClientDataSet::setSQL(const TStringList& lines) {
  if (lines.Text() == m_sql.Text())
    return;
  Close();
  m_sql.BeginUpdate();
  m_sql.setLines(lines.lines());
  m_sql.EndUpdate();
  if (CommandText() != m_sql.Text())
    setCommandText(m_sql.Text());
}

void SClientDataSet::setCommandText(const QString& sql) {
  TClientDataSet::setCommandText(sql);
  Close();
  // Setting the list calls back through sqlChanged with the list's own text, so the nested call
  // finds both equal and the recursion ends.
  if (m_sql.Text() != sql)
    m_sql.setText(sql);
}

void SClientDataSet::Loaded() {
  // An empty stored CommandText does not wipe a statement that was stored as SQL.
  if (!CommandText().isEmpty() && CommandText() != m_sql.Text())
    m_sql.setText(CommandText());
}

void SClientDataSet::autoApplyStep() {
  if (!m_autoApply || ChangeCount() == 0)
    return;
  try {
    // An EAbort passes on unchanged; other exceptions are raised again with the dataset's name in
    // front.
    ApplyUpdates(-1);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    data::raiseError(Name() + QStringLiteral(": ") + errorText(e));
  }
}

void SClientDataSet::Post() {
  TClientDataSet::Post();
  autoApplyStep();
}

void SClientDataSet::InternalDelete() {
  // Taken before the delete, because the error path needs the old position: after deleting row 4
  // of rows 0 to 4, four records remain and the cursor goes to row 3.
  const int row = currentRow();
  TClientDataSet::InternalDelete();
  // The delete is not over yet: a rejected record is not reopened here.
  ++m_applyDepth;
  try {
    autoApplyStep();
  } catch (...) {
    --m_applyDepth;
    m_editAfterApply = 0;
    // The record is gone here even though the server did not take the
    // delete: leave the cursor on a record that exists and let the controls
    // show the records as they are before the error reaches the caller.
    const int count = RecordCount();
    if (count > 0)
      gotoStore(storeIndex(qBound(0, row, count - 1)));
    DataEvent(deDataSetChange);
    throw;
  }
  --m_applyDepth;
  m_editAfterApply = 0;
}

int SClientDataSet::ApplyUpdates(int maxErrors) {
  const bool outer = m_applyDepth == 0;
  if (outer)
    m_editAfterApply = 0;
  int errors = 0;
  try {
    errors = TClientDataSet::ApplyUpdates(maxErrors);
  } catch (...) {
    if (outer)
      m_editAfterApply = 0;
    throw;
  }
  if (outer && m_editAfterApply != 0) {
    // Copied and cleared first, so no request stays behind if moving or editing throws.
    const TBookmark record = m_editAfterApply;
    m_editAfterApply = 0;
    // The apply may have removed the record, so the bookmark is checked before use.
    if (BookmarkValid(record)) {
      GotoBookmark(record);
      Edit();
    }
  }
  return errors;
}

void SClientDataSet::NimboReconcileError(TClientDataSet* dataSet, EReconcileError& e,
                                         TUpdateKind updateKind, TReconcileAction& action) {
  // The incoming action is the dialog's initial choice and is replaced by the answer. A bookmark
  // is taken just for this dataset, since it means nothing in another one.
  action = ReconcileErrorDialog::ask(dataSet, e, updateKind, action);
  // Only one record can be edited: the first one the user is to correct.
  if (action != raCancel && updateKind != ukDelete && dataSet == this && m_editAfterApply == 0)
    m_editAfterApply = GetBookmark();
}

void SClientDataSet::VelmorReconcileError(TClientDataSet*, EReconcileError& e, TUpdateKind,
                                          TReconcileAction&) {
  throw EDatabaseError(e.Message());
}

void SClientDataSet::selectReconcileHandler(const QString& name) {
  if (name.compare(QLatin1String("NimboReconcileError"), Qt::CaseInsensitive) == 0)
    OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                              TReconcileAction& a) { NimboReconcileError(ds, e, k, a); };
  else if (name.compare(QLatin1String("VelmorReconcileError"), Qt::CaseInsensitive) == 0)
    OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                              TReconcileAction& a) { VelmorReconcileError(ds, e, k, a); };
}
