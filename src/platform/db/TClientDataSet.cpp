/*
 * Keeps a dataset's rows in memory, along with a log of what the user changed since they were
 * loaded. Rows come from the server through fetch or from a packet left in m_pending, and either
 * way loading them starts a fresh log. Posting and deleting add entries to m_log, keyed by record
 * id and numbered by m_seq; the new values stay in the store and the log holds the originals.
 * Delta turns the log into rows for the server, ApplyUpdates sends them and settles the rejected
 * ones, and undoChange takes a single entry back.
 */
#include "platform/db/TClientDataSet.h"

#include "platform/db/DataPacketXml.h"

#include <QFile>
#include <QSet>
#include <algorithm>

using remote::ChangeKind;
using remote::Row;

TClientDataSet::TClientDataSet(QObject* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::setCommandText(const QString& sql) {
  m_commandText = sql;
  // The statement's ":NAME" placeholders become the parameters (values of
  // parameters that stay are kept).
  m_params.ParseSQL(sql, true);
}

// Works from the statement text alone; the server is not asked.
void TClientDataSet::FetchParams() { m_params.ParseSQL(m_commandText, true); }

// ---- fetching ----------------------------------------------------------------------

remote::DataPacket TClientDataSet::fetch(RecordStore& records) {
  // The code after each check relies on fail not returning.
  if (!m_remoteServer || m_providerName.isEmpty())
    fail(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));
  // Holding the shared pointer keeps the connection object alive for the whole call.
  remote::AppServerPtr server = m_remoteServer->appServer();
  if (!server) fail(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
  try {
    // The rows land in records; the packet returned serves as a header with the fields and the
    // table name.
    return server->openInto(m_providerName, m_commandText, m_params.toRemote(), records);
  } catch (const remote::RemoteError& e) {
    // The server's own message, as a dataset error.
    throw EDatabaseError(e.message());
  }
}

// takeHeader must run first, since the next statement moves the fields out of the packet. The log
// goes because its ids belong to the records just replaced.
void TClientDataSet::loadPacket(remote::DataPacket packet, bool) {
  takeHeader(packet);
  setRecords(std::move(packet.fields), std::move(packet.rows));
  m_log.clear();
  m_seq = 0;
}

void TClientDataSet::loadPacket(remote::DataPacket header, RecordStore& records) {
  takeHeader(header);
  setRecords(std::move(header.fields), records);
  m_log.clear();
  m_seq = 0;
}

// Key fields A and B become the index expression "A;B", in field order. Without key fields, or
// with a primary index already there, the definitions are left alone.
void TClientDataSet::takeHeader(const remote::DataPacket& packet) {
  m_tableName = packet.tableName;
  // The update table's key comes with the packet: it is the dataset's
  // primary index unless one was defined already.
  QStringList key;
  for (const auto& d : packet.fields)
    if (d.inKey) key << d.name;
  bool hasPrimary = false;
  for (int i = 0; i < IndexDefs().Count(); ++i) hasPrimary |= (IndexDefs()[i].Options & ixPrimary) != 0;
  if (!key.isEmpty() && !hasPrimary) IndexDefs().Add(QStringLiteral("PRIMARY"), key.join(u';'), ixPrimary);
}

// A packet left by setData is used once: the flag is cleared and the packet moved out before
// loading, so the next open asks the server again.
void TClientDataSet::InternalOpen() {
  if (m_havePending) {
    m_havePending = false;
    remote::DataPacket p = std::move(m_pending);
    m_pending = remote::DataPacket();
    loadPacket(std::move(p));
    return;
  }
  RecordStore records;
  remote::DataPacket header = fetch(records);
  loadPacket(std::move(header), records);
}

// Changes not yet applied are lost here, without a question.
void TClientDataSet::InternalClose() {
  m_log.clear();
  m_seq = 0;
}

// Loading the new rows clears the log, so pending changes are refused first. The fetch fills a
// local store, and if it throws, the current rows are still untouched.
void TClientDataSet::InternalRefresh() {
  if (ChangeCount() > 0) fail(QStringLiteral("Se deben aplicar los cambios antes de refrescar los datos"));
  if (!m_remoteServer || m_providerName.isEmpty()) {
    TDataSet::InternalRefresh();
    return;
  }
  RecordStore records;
  remote::DataPacket p = fetch(records);
  // Both name lists are taken before loadPacket, which replaces the definitions and empties p.
  // Names are compared in order and without case; only when they differ are the fields bound
  // again.
  QStringList before, after;
  for (const auto& d : FieldDefs()) before.append(d.name.toUpper());
  for (const auto& d : p.fields) after.append(d.name.toUpper());
  loadPacket(std::move(p), records);
  if (before != after) {
    bindFields();
    DataEvent(deLayoutChange);
  }
}

// ---- in memory ---------------------------------------------------------------------

remote::DataPacket TClientDataSet::Data() const {
  // The rows are the current ones, unapplied changes included, but nothing in the packet tells
  // which were changed.
  remote::DataPacket p;
  p.fields = FieldDefs();
  p.tableName = m_tableName;
  p.rows.reserve(storeCount());
  for (int i = 0; i < storeCount(); ++i) p.rows.append(storeRow(i));
  return p;
}

// Copies the packet so that the overload below can consume it.
void TClientDataSet::setData(const remote::DataPacket& packet) { setData(remote::DataPacket(packet)); }

// The packet is parked for InternalOpen to take up. If opening fails it is dropped again,
// otherwise a later Open would load it instead of asking the server.
void TClientDataSet::setData(remote::DataPacket&& packet) {
  Close();
  m_pending = std::move(packet);
  m_havePending = true;
  try {
    Open();
  } catch (...) {
    m_havePending = false;
    m_pending = remote::DataPacket();
    throw;
  }
}

// Opens on a packet with no rows, so no provider is needed. Definitions already present win over
// those derived from the fields, and the update table's name ends up empty.
void TClientDataSet::CreateDataSet() {
  Close();
  if (FieldDefs().isEmpty()) FieldDefs() = fieldDefsFromFields();
  if (FieldDefs().isEmpty()) fail(QStringLiteral("No hay definiciones de campos"));
  remote::DataPacket p;
  p.fields = FieldDefs();
  setData(std::move(p));
}

// Nothing is logged as deleted, so a later ApplyUpdates does not remove these rows on the server.
void TClientDataSet::EmptyDataSet() {
  if (!Active()) fail(QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado"));
  if (State() == dsEdit || State() == dsInsert) Cancel();
  setRecords(FieldDefs(), {});
  m_log.clear();
  m_seq = 0;
  resetCursor();
}

// ---- change log ----------------------------------------------------------------------

int TClientDataSet::ChangeCount() const { return int(m_log.size()); }

// An edit is logged before the base class stores the new values, while the old ones can still be
// read; an insert is logged after, when the record is in the store and has its id. A record
// already in the log is left as it is, so an inserted one that is edited later remains an insert.
void TClientDataSet::InternalPost() {
  if (State() == dsEdit) {
    const int s = currentStoreIndex();
    const qint64 id = storeId(s);
    if (m_logChanges && !m_log.contains(id)) {
      LogEntry e;
      e.kind = ChangeKind::Modify;
      e.seq = ++m_seq;
      // A value fetched as 5, posted as 7 and then as 9 is sent as 5 changing to 9.
      e.original = storeRow(s);  // the first original is kept
      m_log.insert(id, e);
    }
    TDataSet::InternalPost();
  } else if (State() == dsInsert) {
    TDataSet::InternalPost();
    if (m_logChanges) {
      const int s = currentStoreIndex();
      if (s >= 0) {
        LogEntry e;
        e.kind = ChangeKind::Insert;
        e.seq = ++m_seq;
        m_log.insert(storeId(s), e);
      }
    }
  }
}

// The log entry is made before the base class removes the record, as it needs the values and the
// position.
void TClientDataSet::InternalDelete() {
  const int s = currentStoreIndex();
  if (s < 0) return;
  const qint64 id = storeId(s);
  if (m_logChanges) {
    auto it = m_log.find(id);
    if (it != m_log.end() && it->kind == ChangeKind::Insert) {
      // Never reached the server: the record just goes.
      m_log.erase(it);
    } else {
      LogEntry e;
      e.kind = ChangeKind::Delete;
      e.seq = ++m_seq;
      e.deletedValues = storeRow(s);
      // After an earlier edit the server still holds the fetched values, so those are the original
      // to send, not the edited ones. The insert below then replaces the Modify entry under the
      // same id.
      e.original = it != m_log.end() ? it->original : e.deletedValues;
      e.storeHint = s;
      m_log.insert(id, e);
    }
  }
  TDataSet::InternalDelete();
}

// Sorted by seq, the number given when the entry was made. Edit A (1), insert B (2), edit A again
// (still 1), delete A (3): the order is B, A.
QVector<qint64> TClientDataSet::changeOrder() const {
  QVector<qint64> ids;
  ids.reserve(m_log.size());
  for (auto it = m_log.begin(); it != m_log.end(); ++it) ids.append(it.key());
  std::sort(ids.begin(), ids.end(),
            [this](qint64 a, qint64 b) { return m_log.value(a).seq < m_log.value(b).seq; });
  return ids;
}

// Null is settled before values are compared: null against 0 differs, null against null does not,
// whatever their types.
static bool differs(const QVariant& a, const QVariant& b) {
  if (a.isNull() != b.isNull()) return true;
  if (a.isNull()) return false;
  return a != b;
}

// The rows follow changeOrder, which lets ApplyUpdates match an error's rowIndex to a record id.
// Current values are read from the store at this moment.
remote::Delta TClientDataSet::Delta() const {
  remote::Delta d;
  d.fields = FieldDefs();
  const int cols = d.fields.size();
  for (qint64 id : changeOrder()) {
    const LogEntry& e = m_log[id];
    remote::DeltaRow r;
    r.kind = e.kind;
    if (e.kind != ChangeKind::Insert) {
      r.original = e.original;
      // A stored row may be shorter than the field list; padding it with nulls makes the column
      // indexes below valid.
      r.original.resize(cols);
    }
    if (e.kind != ChangeKind::Delete) {
      const int s = findStoreById(id);
      if (s >= 0) r.current = storeRow(s);
      r.current.resize(cols);
    }
    if (e.kind == ChangeKind::Modify) {
      r.changed.resize(cols);
      for (int i = 0; i < cols; ++i) r.changed[i] = differs(r.original[i], r.current[i]);
    }
    d.rows.append(r);
  }
  return d;
}

// Takes one change out of the log and puts the store back as it was before it. An id that is not
// logged does nothing. The entry is copied first because erasing it ends the iterator.
void TClientDataSet::undoChange(qint64 id) {
  auto it = m_log.find(id);
  if (it == m_log.end()) return;
  const LogEntry e = *it;
  m_log.erase(it);
  switch (e.kind) {
    case ChangeKind::Insert: {
      const int s = findStoreById(id);
      if (s >= 0) removeStoreRecord(s);
      break;
    }
    case ChangeKind::Modify: {
      const int s = findStoreById(id);
      if (s >= 0) {
        setStoreRow(s, e.original);
        invalidateCalc(s);
      }
      break;
    }
    case ChangeKind::Delete:
      // The record returns under its old id with the values from before any edit. Its position is
      // limited to the present end: hint 9 in a store of 5 records goes to 5, and a negative hint
      // also goes to the end.
      insertStoreRecord(std::min(e.storeHint < 0 ? storeCount() : e.storeHint, storeCount()),
                        e.original, id);
      break;
  }
}

void TClientDataSet::CancelUpdates() {
  if (!Active()) return;
  if (State() == dsEdit || State() == dsInsert) Cancel();
  // Undone from last to first so the remembered positions fit. Deleting index 3 twice logs 3 and
  // 3; going backwards, the second record returns to 3, then the first takes 3 and pushes it to 4.
  QVector<qint64> order = changeOrder();
  std::reverse(order.begin(), order.end());
  for (qint64 id : order) undoChange(id);
  m_log.clear();
  m_seq = 0;
  resetCursor(true);
}

// The present rows become the new baseline: later edits take their originals from them, and the
// earlier changes can no longer be undone.
void TClientDataSet::MergeChangeLog() {
  m_log.clear();
  m_seq = 0;
}

void TClientDataSet::RevertRecord() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  const int s = currentStoreIndex();
  if (s < 0) return;
  undoChange(storeId(s));
  resetCursor(true);
}

// A record being inserted is not logged until it is posted, so the state is checked before the
// log.
TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (State() == dsInsert) return usInserted;
  const int s = currentStoreIndex();
  if (s < 0) return usUnmodified;
  auto it = m_log.find(storeId(s));
  if (it == m_log.end()) return usUnmodified;
  switch (it->kind) {
    case ChangeKind::Insert: return usInserted;
    case ChangeKind::Modify: return usModified;
    case ChangeKind::Delete: return usDeleted;
  }
  return usUnmodified;
}

// Returns the number of rejected changes, 0 when the log is empty or everything went through. That
// number does not drop when the handler settles some of them.
int TClientDataSet::ApplyUpdates(int maxErrors) {
  if (!Active()) fail(QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado"));
  CheckBrowseMode();
  if (m_log.isEmpty()) return 0;
  if (!m_remoteServer || m_providerName.isEmpty())
    fail(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));
  // Delta builds its rows from the same order and the log does not change in between, so order[i]
  // is the id of delta row i.
  const QVector<qint64> order = changeOrder();
  const remote::Delta delta = Delta();
  remote::AppServerPtr server = m_remoteServer->appServer();
  if (!server) fail(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
  const remote::ApplyResult result =
      server->applyUpdates(m_providerName, m_commandText, delta, maxErrors);
  // A count without a list, or a list without a count, is enough for the apply not to be taken as
  // complete.
  const int errorCount = std::max(result.errorCount, int(result.errors.size()));
  if (errorCount == 0) {
    MergeChangeLog();
    return 0;
  }
  // Within maxErrors the server kept every change it did not report: those
  // leave the log. Beyond it nothing was committed and every change stays.
  // A reported change stays unless the handler undoes it here.
  if (maxErrors < 0 || errorCount <= maxErrors) {
    // With ids 4, 9 and 12 in order and an error for row 1, the entries of 4 and 12 go and 9
    // stays.
    QSet<qint64> failed;
    for (const remote::ApplyError& err : result.errors)
      if (err.rowIndex >= 0 && err.rowIndex < order.size()) failed.insert(order[err.rowIndex]);
    for (qint64 id : order)
      if (!failed.contains(id)) m_log.remove(id);
  }
  bool touched = false;
  for (const remote::ApplyError& err : result.errors) {
    // rowIndex is -1 by default, which names no change.
    if (err.rowIndex < 0 || err.rowIndex >= order.size()) continue;
    const qint64 id = order[err.rowIndex];
    // An earlier error for the same record, or the handler, may already have removed the entry.
    if (!m_log.contains(id)) continue;
    const LogEntry entry = m_log.value(id);
    const TUpdateKind kind = entry.kind == ChangeKind::Insert   ? ukInsert
                             : entry.kind == ChangeKind::Delete ? ukDelete
                                                                : ukModify;
    // Without a handler this stands, and the change simply waits in the log.
    TReconcileAction action = raSkip;
    if (OnReconcileError) {
      // Moves to the rejected record so the handler sees its values; a deleted one has no row to
      // move to.
      if (kind != ukDelete && State() == dsBrowse) {
        const int s = findStoreById(id);
        if (s >= 0 && gotoStore(s)) DataEvent(deDataSetChange);
      }
      EReconcileError e(err.message, err.serverValues);
      OnReconcileError(this, e, kind, action);
    }
    // Tested outside the switch, where break leaves the loop: the remaining errors are not
    // reported and their changes stay logged.
    if (action == raAbort) break;
    switch (action) {
      case raCancel:
        undoChange(id);
        touched = true;
        break;
      case raRefresh: {
        // Undoing first removes the log entry and, for a deletion, brings the record back for the
        // server's values to be written on. An undone insert has no record left, so nothing is
        // written.
        undoChange(id);
        const int s = findStoreById(id);
        if (s >= 0 && !err.serverValues.isEmpty()) {
          Row v = err.serverValues;
          v.resize(FieldDefs().size());
          setStoreRow(s, v);
          invalidateCalc(s);
        }
        touched = true;
        break;
      }
      case raMerge:
        // Only the original is replaced, so the user's values remain and are compared with the
        // server's next time: original 5, user 7, server 6 is sent again as 6 changing to 7.
        if (entry.kind == ChangeKind::Modify && !err.serverValues.isEmpty()) {
          Row v = err.serverValues;
          v.resize(FieldDefs().size());
          m_log[id].original = v;
        }
        break;
      default: break;  // raSkip, raCorrect: the change stays for the next apply
    }
  }
  if (touched && State() == dsBrowse) resetCursor(true);
  else DataEvent(deDataSetChange);
  return errorCount;
}

// ---- files ----------------------------------------------------------------------------

QByteArray TClientDataSet::XMLData() const { return DataPacketXml::write(*this); }

void TClientDataSet::SaveToStream(QIODevice& stream, TDataPacketFormat format) const {
  QByteArray xml = DataPacketXml::write(*this);
  // Only the declaration is altered; the rest of the bytes are the same in both formats.
  if (format == dfXMLUTF8)
    xml.replace("<?xml version=\"1.0\" standalone=\"yes\"?>",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  // A short write counts as a failure too.
  if (stream.write(xml) != xml.size())
    throw EDatabaseError(QStringLiteral("No se pudo escribir el paquete de datos"));
}

void TClientDataSet::SaveToFile(const QString& fileName, TDataPacketFormat format) const {
  // An empty name falls back on m_fileName, and an existing file is overwritten.
  QFile f(fileName.isEmpty() ? m_fileName : fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EDatabaseError(QStringLiteral("No se puede crear el archivo %1").arg(f.fileName()));
  SaveToStream(f, format);
}

void TClientDataSet::setXMLData(const QByteArray& xml) { DataPacketXml::read(xml, *this); }

// Reads from the stream's current position to its end and holds the whole text in memory before
// parsing.
void TClientDataSet::LoadFromStream(QIODevice& stream) { setXMLData(stream.readAll()); }

void TClientDataSet::LoadFromFile(const QString& fileName) {
  QFile f(fileName.isEmpty() ? m_fileName : fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EDatabaseError(QStringLiteral("No se puede abrir el archivo %1").arg(f.fileName()));
  LoadFromStream(f);
}
