/*
 * Deletes or updates the whole selection of the main dataset, either record by record or as one
 * statement run by the server. Each handler checks the user's right, asks for confirmation and
 * only then changes data. The one-statement runs send their text through ejecutarSql, where status
 * 1 means failure, then write a summary row with GrabarLogGrupo and close the dataset, whose rows
 * no longer match the table. The record runs stop at the first record that does not go through.
 */
#include "framework/GroupOperations.h"

#include "data/USClientDataSet.h"
#include "framework/GroupStatements.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/ui/Ui.h"

#include <QProgressDialog>
#include <memory>

using platform::MsgButtons;
using platform::MsgIcon;
using platform::ui;

namespace {

const QString kNoDeleteRight = QStringLiteral("Usuario No Tiene Permiso De Borrado");
const QString kNoUpdateRight = QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo");

// The text of a string list: every line followed by a line break.
QString listText(const QStringList& lines) {
  QString t;
  for (const QString& l : lines) t += l + QStringLiteral("\r\n");
  return t;
}

// Progress of a record-by-record run; shown only for long selections.
class Progress {
 public:
  Progress(const QString& title, int total, QWidget* parent) {
    // Below 50 records no dialog exists, and step then only lets pending messages through and
    // returns true.
    if (total < 50) return;
    m_dlg = std::make_unique<QProgressDialog>(title, QStringLiteral("Detener"), 0, total, parent);
    m_dlg->setWindowModality(Qt::NonModal);
    m_dlg->setMinimumDuration(0);
  }
  // False when the user stopped the run.
  bool step(int done) {
    if (m_dlg) {
      m_dlg->setValue(done);
      if (m_dlg->wasCanceled()) return false;
    }
    // The dialog is not modal, so a click on its button is only noticed once messages are
    // processed. That happens on every twentieth record, and the step after it sees the
    // cancellation.
    if (done % 20 == 0) ui().processMessages();
    return true;
  }
 private:
  std::unique_ptr<QProgressDialog> m_dlg;
};

// Restores the controls of a dataset when the scope ends, also on error.
struct ControlsFrozen {
  explicit ControlsFrozen(TDataSet* d) : ds(d) { ds->DisableControls(); }
  ~ControlsFrozen() { ds->EnableControls(); }
  TDataSet* ds;
};

} // namespace

bool GroupOperations::warnIfDenied(const QString& right, const QString& message) {
  // True tells the caller to stop, and the user has already been told why. Only the exact text "N"
  // denies.
  if (right != u"N") return false;
  ui().messageBox(message, m_c.titulo, MsgIcon::Warning, MsgButtons::OK);
  return true;
}

QVariant GroupOperations::serverTime() {
  QVariantList none;
  return m_c.server->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

int GroupOperations::ejecutarSql(const QVariantList& request, QString& error) {
  // args has to be a variable: the server's error text is read back from its third slot after the
  // call.
  QVariantList args{request, QVariant(), QString()};
  const int status = m_c.server->appServer()->call(QStringLiteral("EjecutarSQL"), args).toInt();
  error = args.value(2).toString();
  return status;
}

void GroupOperations::LogRegistro1Click() {
  if (warnIfDenied(m_c.permBorrar, kNoDeleteRight)) return;
  if (ui().messageBox(QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), m_c.titulo, MsgIcon::Question,
                      MsgButtons::OKCancel) != platform::mrOk)
    return;
  TClientDataSet* ds = m_c.mainDataSet;
  // The total is taken before the loop because RecordCount falls with each deletion.
  Progress progress(QStringLiteral("Borrando registros..."), ds->RecordCount(), m_c.parent);
  int done = 0;
  // Each deletion takes the dataset's own path: the form's question, the
  // audit row and the immediate sending; the first refusal or error ends it.
  while (!ds->Eof() && !ds->IsEmpty()) {
    const int before = ds->RecordCount();
    // No Next follows, since after a deletion the cursor already stands on the following record
    // and a further move would skip one.
    ds->Delete();
    // A deletion the server refused stays pending, or is undone by the
    // reconcile choice: either way the run ends there.
    if (ds->ChangeCount() > 0 || ds->RecordCount() >= before) break;
    if (!progress.step(++done)) break;
  }
}

void GroupOperations::LogGeneral1Click() {
  if (warnIfDenied(m_c.permBorrar, kNoDeleteRight)) return;
  // Built before the question, so a query that cannot become a group statement is refused without
  // asking the user anything.
  const QString statement = listText(groupsql::generarSqlBorrado(m_c.mainDataSet->CommandText()));
  if (ui().messageBox(QStringLiteral("Realmente Desea Borrar Toda La Selección?"), m_c.titulo, MsgIcon::Question,
                      MsgButtons::YesNo) != platform::mrYes)
    return;
  QString error;
  // trimmed removes the leading blank of " DELETE " and the final line break; the break between
  // the two lines stays.
  if (ejecutarSql({statement.trimmed()}, error) == 1)
    throw Exception(QStringLiteral("Error al borrar los Registros seleccionados: \r") + error);
  // Logged only once the server has accepted the statement, so a failed delete leaves no summary
  // row.
  GrabarLogGrupo(statement, QStringLiteral("D"));
  m_c.mainDataSet->Close();
}

void GroupOperations::LogRegistro2Click() {
  if (warnIfDenied(m_c.permModificar, kNoUpdateRight)) return;
  QString changes;
  {
    // The inner block destroys the dialog before the confirmation question appears.
    TFrmGnUpdate dlg(m_c.parent);
    if (!dlg.FboGn_EstructurarCambios(*m_c.lista, changes, false)) return;
  }
  if (ui().messageBox(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), m_c.titulo,
                      MsgIcon::Question, MsgButtons::OKCancel) != platform::mrOk)
    return;
  const auto pairs = groupsql::splitChangeList(changes);
  TClientDataSet* ds = m_c.mainDataSet;
  ui().processMessages();
  {
    // The block ends before Close, so the controls are enabled again by then, and also on the
    // early return that leaves the dataset open.
    ControlsFrozen frozen(ds);
    Progress progress(QStringLiteral("Actualizando registros..."), ds->RecordCount(), m_c.parent);
    int done = 0;
    ds->First();
    while (!ds->Eof()) {
      ds->Edit();
      for (const auto& [name, value] : pairs) ds->FieldByName(name)->setAsString(value);
      ds->Post();
      // A post the server refused leaves the record pending or back in
      // edit: the run ends there, the dataset stays open on that record.
      if (ds->ChangeCount() > 0 || ds->State() != dsBrowse) return;
      ds->Next();
      // A stop by the user keeps the records already posted and still reaches Close, unlike a
      // refused post, which returns with the dataset open.
      if (!progress.step(++done)) break;
    }
  }
  ds->Close();
}

void GroupOperations::LogGeneral2Click() {
  if (warnIfDenied(m_c.permModificar, kNoUpdateRight)) return;
  // Checked before the dialog opens, so the user does not type values for a query that cannot be
  // written as one statement.
  if (!groupsql::esTablaUnica(m_c.mainDataSet->CommandText())) throw Exception(groupsql::kSingleTable);
  QString statement;
  {
    TFrmGnUpdate dlg(m_c.parent);
    if (!dlg.FboGn_EstructurarUpdate(*m_c.lista, QString(), m_c.mainDataSet, statement, m_c.usuario, false))
      return;
  }
  if (ui().messageBox(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), m_c.titulo,
                      MsgIcon::Question, MsgButtons::OKCancel) != platform::mrOk)
    return;
  QString error;
  try {
    // After the statement come the user, the time and the state "M", in the order in which
    // buildGroupUpdate names its three parameters. The time is the server's, not the
    // workstation's.
    const QVariantList request{statement.trimmed(), m_c.usuario, serverTime(), QStringLiteral("M")};
    if (ejecutarSql(request, error) == 1)
      throw Exception(QStringLiteral("Error al actualizar los Registros seleccionados: \r") + error);
    GrabarLogGrupo(statement, QStringLiteral("E"));
  } catch (const std::exception& e) {
    // error is still empty here when serverTime failed, because that call runs before the
    // statement is sent.
    throw Exception(QStringLiteral("No fue posible actualizar la selección: \r") + error + QStringLiteral("\r") +
                    errorText(e));
  }
  m_c.mainDataSet->Close();
}

void GroupOperations::GrabarLogGrupo(const QString& statement, const QString& type) {
  SClientDataSet* cds = m_c.cdsTemporal;
  try {
    cds->Close();
    // The condition 1 = 0 brings the columns without any row, which is all that Append needs.
    cds->setCommandText(QStringLiteral("SELECT LOG_TIPO,LOG_USUA,LOG_FECH,LOG_TABL,LOG_REGI FROM GN_LOGBO WHERE 1 = 0"));
    cds->Open();
    cds->Append();
    cds->FieldByName(QStringLiteral("LOG_TIPO"))->setAsString(type);
    cds->FieldByName(QStringLiteral("LOG_USUA"))->setAsString(m_c.usuario);
    cds->FieldByName(QStringLiteral("LOG_FECH"))->setValue(serverTime());
    cds->FieldByName(QStringLiteral("LOG_TABL"))->setAsString(groupsql::tablaDeLog(statement, type));
    cds->FieldByName(QStringLiteral("LOG_REGI"))->setAsString(statement);
    cds->Post();
    // With -1 there is no limit on the number of errors, so a rejected row does not by itself stop
    // the sending.
    cds->ApplyUpdates(-1);
  } catch (const std::exception&) {
    // The group operation has already been carried out.
    if (cds->State() == dsInsert) cds->Cancel();
    // Cancel above ends a row still being inserted; CancelUpdates drops one that was posted but
    // not sent, so it cannot go out with a later use of this auxiliary dataset.
    cds->CancelUpdates();
  }
  cds->Close();
}
