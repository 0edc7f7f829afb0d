/*
 * Turns a dataset's Before events into audit rows. setDataSet picks a log dataset of the matching
 * family and chains the three hooks. The edit hook only takes a snapshot of the field values; the
 * post hook compares it with the current ones, and the delete hook lists the values as they stand.
 * Those two then go through prepare, which settles connection, table, user, key and workstation,
 * and writeLog, which stores the row. An exception from either leaves through the hook and so
 * stops the change. The user must be set before the first audited change.
 */
#include "audit/VDatasetLog.h"

#include "data/USClientDataSet.h"
#include "data/USQuery.h"
#include "platform/db/TClientDataSet.h"

#include "platform/WorkstationAddress.h"

#include <QPointer>
#include <QSysInfo>

namespace {

// The condition matches no row, so opening this brings the columns of GN_LOGBO and none of its
// records.
const QString kLogSelect = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
const QString kNotUpdatable =
    QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla");

QString displayName(const TField* f) { return f->DisplayLabel(); }

} // namespace

TVDatasetLog::TVDatasetLog(QObject* owner) : QObject(owner) {
  FTimer.setInterval(m_closeTime);
  connect(&FTimer, &QTimer::timeout, this, [this] { timerTick(); });
}

TVDatasetLog::~TVDatasetLog() = default;

void TVDatasetLog::setCloseTime(int ms) {
  m_closeTime = ms;
  FTimer.setInterval(ms);
}

void TVDatasetLog::setDataSet(TDataSet* dataSet) {
  m_dataSet = dataSet;
  FCds.reset();
  // Stays None for a dataset of any other class. The hooks are installed all the same, and prepare
  // then throws on the first audited change.
  m_family = Family::None;
  if (!dataSet) return;
  // SClientDataSet is tested first because it is also a TClientDataSet, which the casts in prepare
  // rely on. In the other order it would be taken for the Client family.
  if (dynamic_cast<SClientDataSet*>(dataSet)) {
    auto cds = std::make_unique<SClientDataSet>();
    cds->setCommandText(kLogSelect);
    cds->setAutoApply(true);
    FCds = std::move(cds);
    m_family = Family::SClient;
  } else if (dynamic_cast<TClientDataSet*>(dataSet)) {
    auto cds = std::make_unique<TClientDataSet>();
    cds->setCommandText(kLogSelect);
    FCds = std::move(cds);
    m_family = Family::Client;
  } else if (dynamic_cast<SQuery*>(dataSet)) {
    auto q = std::make_unique<SQuery>();
    q->setSQL({kLogSelect});
    FCds = std::move(q);
    m_family = Family::Query;
  }
  // The watched dataset may outlive this component: once it is gone, each
  // hook hands over to the handler it replaced.
  QPointer<TVDatasetLog> self(this);
  // The earlier handler is kept twice: the member serves the hook method, and the lambda's own
  // copy serves once this object, and its members with it, is gone.
  FDatasetBeforeDelete = dataSet->BeforeDelete;
  dataSet->BeforeDelete = [self, before = FDatasetBeforeDelete](TDataSet* ds) {
    if (self) self->hookBeforeDelete(ds);
    else if (before) before(ds);
  };
  FDatasetBeforeEdit = dataSet->BeforeEdit;
  dataSet->BeforeEdit = [self, before = FDatasetBeforeEdit](TDataSet* ds) {
    if (self) self->hookBeforeEdit(ds);
    else if (before) before(ds);
  };
  FDatasetBeforePost = dataSet->BeforePost;
  dataSet->BeforePost = [self, before = FDatasetBeforePost](TDataSet* ds) {
    if (self) self->hookBeforePost(ds);
    else if (before) before(ds);
  };
}

// Runs before each row. The table name and the key are worked out once and kept; the connection,
// the user check and the workstation data are renewed on each call, so a new connection on the
// watched dataset is followed.
void TVDatasetLog::prepare(Change change) {
  // 1. connection of the log dataset
  switch (m_family) {
    case Family::SClient:
    case Family::Client: {
      auto* log = static_cast<TClientDataSet*>(FCds.get());
      log->setProviderName(QStringLiteral("DtsPTemporal"));
      log->setRemoteServer(static_cast<TClientDataSet*>(m_dataSet)->RemoteServer());
      break;
    }
    case Family::Query:
      static_cast<SQuery*>(FCds.get())->setConnection(static_cast<SQuery*>(m_dataSet)->Connection());
      break;
    case Family::None:
      throw EDatabaseError(QStringLiteral("El componente ") + m_dataSet->className() +
                           QStringLiteral(" no tiene programación"));
  }
  // 2. table
  if (FTableName.isEmpty()) {
    if (m_dataSet->ReadOnly()) throw EDatabaseError(kNotUpdatable);
    if (m_family == Family::SClient) {
      FTableName = static_cast<SClientDataSet*>(m_dataSet)->SMainTable().trimmed();
      if (FTableName.isEmpty())
        throw EDatabaseError(QStringLiteral("La consulta no tiene asignada la tabla principal"));
    } else if (m_family == Family::Client) {
      const QString text = static_cast<TClientDataSet*>(m_dataSet)->CommandText();
      const int from = text.toUpper().indexOf(QStringLiteral("FROM"));
      FTableName = from >= 0 ? text.mid(from + 4, 10).trimmed() : QString();
    } else {
      FTableName = static_cast<SQuery*>(m_dataSet)->SMainTable().trimmed();
      if (FTableName.isEmpty())
        throw EDatabaseError(QStringLiteral("VDataSetLog: La consulta no tiene asignada la tabla principal"));
    }
  }
  // 3. user
  if (m_usuario.isEmpty())
    throw EDatabaseError(QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria"));
  // 4. key (edits, once)
  if (change == Change::Edit && !FFieldsPrimaryKeyVerified) {
    // The first primary or unique index wins. Its field names, in upper case, make the post hook
    // report those fields even when unchanged. The flag is set also when no index qualifies, so
    // the search is not repeated.
    const TIndexDefs& defs = m_dataSet->IndexDefs();
    for (int i = 0; i < defs.Count(); ++i) {
      if (defs[i].Options & (ixPrimary | ixUnique)) {
        FFieldsPrimaryKey = defs[i].Fields.toUpper();
        break;
      }
    }
    FFieldsPrimaryKeyVerified = true;
  }
  // 5. workstation
  FNmbMachine = workstationName();
  FDipMachine = workstationAddresses();
}

void TVDatasetLog::hookBeforeDelete(TDataSet* ds) {
  // The replaced handler goes first: if it throws, no row is written for a delete that will not
  // happen.
  if (FDatasetBeforeDelete) FDatasetBeforeDelete(ds);
  if (!m_enabled) return;
  prepare(Change::Delete);
  // Cleared so that a record without COD_EMPL does not inherit the employee of the previous
  // change.
  FEmpleado = 0;
  QString detail;
  for (TField* f : ds->FieldList()) {
    if (f->FieldKind() == fkData) detail += displayName(f) + QStringLiteral(" = ") + f->AsString() + QStringLiteral("\r\n");
    if (f->FieldName().toUpper() == u"COD_EMPL") FEmpleado = f->IsNull() ? 0 : f->AsFloat();
  }
  writeLog(QStringLiteral("D"), detail);
  armTimer();
}

void TVDatasetLog::hookBeforeEdit(TDataSet* ds) {
  if (FDatasetBeforeEdit) FDatasetBeforeEdit(ds);
  if (!m_enabled) return;
  FFieldsValuesBeforeEdit.clear();
  // Fields of every kind are stored, not just fkData, because hookBeforePost looks the old values
  // up by their position in FieldList.
  for (TField* f : ds->FieldList()) FFieldsValuesBeforeEdit << f->AsString();
}

void TVDatasetLog::hookBeforePost(TDataSet* ds) {
  if (FDatasetBeforePost) FDatasetBeforePost(ds);
  // Inserts pass through BeforePost too; dsEdit singles out the posts that have earlier values to
  // compare with.
  if (!m_enabled || ds->State() != dsEdit) return;
  prepare(Change::Edit);
  FEmpleado = 0;
  const QString listed = m_fieldsToReportOnEdit.toUpper();
  QString detail;
  const auto& fields = ds->FieldList();
  for (int i = 0; i < int(fields.size()); ++i) {
    TField* f = fields[i];
    if (f->FieldKind() != fkData) continue;
    const QString name = f->FieldName().toUpper();
    const QString before = i < FFieldsValuesBeforeEdit.size() ? FFieldsValuesBeforeEdit[i] : QString();
    const QString now = f->AsString();
    // Key and listed fields are written even when unchanged, so the row still tells which record
    // it was. A price going from 10 to 12 under the label Precio gives "Precio: Anterior = 10,
    // Actual = 12".
    if (before != now || FFieldsPrimaryKey.contains(name) || listed.contains(name))
      detail += displayName(f) + QStringLiteral(": Anterior = ") + before + QStringLiteral(", Actual = ") + now +
                QStringLiteral("\r\n");
    if (name == u"COD_EMPL") FEmpleado = f->IsNull() ? 0 : f->AsFloat();
  }
  writeLog(QStringLiteral("E"), detail);
  armTimer();
}

QDateTime TVDatasetLog::serverTime() {
  // A direct query has no application server to ask, so this machine's clock is used. The other
  // families take the server's time, whatever the workstation's clock says.
  if (m_family == Family::Query) return QDateTime::currentDateTime();
  TCustomRemoteServer* rs = static_cast<TClientDataSet*>(m_dataSet)->RemoteServer();
  if (!rs) throw EDatabaseError(QStringLiteral("El conjunto de datos no tiene servidor remoto"));
  QVariantList args;
  return rs->appServer()->call(QStringLiteral("BuscarFechaServidor"), args).toDateTime();
}

void TVDatasetLog::writeLog(const QString& type, const QString& detail) {
  if (m_family == Family::None) return;
  // The order is binding: it matches P0 to P7 in the INSERT, and the client families write it by
  // column position in GN_LOGBO.
  const QVariant values[8] = {type, m_usuario, serverTime(), FTableName, detail,
                              FDipMachine, FNmbMachine, FEmpleado};
  if (m_family == Family::Query) {
    // A direct query is read-only: the row goes in as one INSERT.
    auto* q = static_cast<SQuery*>(FCds.get());
    q->setSQL({QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_FECH, LOG_TABL, LOG_REGI, "
                              "LOG_DIPM, LOG_NMBM, LOG_EMPL) VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7)")});
    for (int i = 0; i < 8; ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->setValue(values[i]);
    q->ExecSQL();
    q->setSQL({kLogSelect});
    return;
  }
  auto* log = static_cast<TClientDataSet*>(FCds.get());
  log->Close();
  log->setCommandText(kLogSelect);
  log->Open();
  log->Append();
  for (int i = 0; i < 8; ++i) log->Fields(i)->setValue(values[i]);
  try {
    log->Post();  // an SClientDataSet sends the row here
  } catch (...) {
    // Cancel applies only if the record is still being inserted; CancelUpdates then drops what is
    // pending, so a failed row is not sent along with a later one.
    if (log->State() == dsInsert) log->Cancel();
    log->CancelUpdates();
    throw;
  }
  if (m_family == Family::Client) {
    // The row must reach the server before the change goes on.
    if (log->ApplyUpdates(-1) > 0) {
      log->CancelUpdates();
      throw EDatabaseError(QStringLiteral("No fue posible grabar la pista de auditoría en GN_LOGBO"));
    }
  }
  log->Close();
}

void TVDatasetLog::armTimer() {
  FLastTimePosted = QDateTime::currentDateTime();
  if (!FTimer.isActive()) FTimer.start();
}

void TVDatasetLog::timerTick() {
  // New rows move FLastTimePosted but do not restart a running timer. With 60000 ms and rows at 0
  // s and 30 s, the tick at 60 s sees 30 s and lets it run; the one at 120 s sees 90 s and stops
  // it.
  if (FLastTimePosted.msecsTo(QDateTime::currentDateTime()) > m_closeTime) FTimer.stop();
}

QString TVDatasetLog::workstationName() {
  const QString name = qEnvironmentVariable("COMPUTERNAME");
  return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString TVDatasetLog::workstationAddresses() {
  return workstation::ipv4Addresses().join(QStringLiteral("\r\n")).trimmed();
}
