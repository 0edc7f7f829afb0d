/*
 * Drives a toolbar button that searches a dataset by criteria the user enters. A press captures
 * the dataset's statement if that has not happened yet, turns its fields into criterion entries,
 * runs the dialog and, once accepted, rebuilds and reopens the statement. Each rebuild starts from
 * the captured text and not from the dataset's current one, so a new search replaces the previous
 * criteria instead of adding to them. The analysis of that text is shared state: the entries, the
 * table reference and both query builders read it.
 */
#include "qbe/VDBQBE.h"

#include "controls/Glyphs.h"
#include "platform/db/DbErrors.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/DBControlErrors.h"

#include <stdexcept>

namespace {

// The function-local static is built on first use, so a dialog can be registered during static
// initialisation of another unit.
QbeDialogFn& registeredDialog() {
  static QbeDialogFn fn;
  return fn;
}

}  // namespace

TVSDBQbe::TVSDBQbe(QWidget* parent) : QToolButton(parent) {
  resize(28, 28);
  setAutoRaise(true);
  Glyphs::assign(this, QStringLiteral("QBE"), 2);
  setToolTip(QStringLiteral("Query By Example"));
  // A press never lets an error out into the event loop: a rejected
  // criterion goes to the application's error display.
  connect(this, &QToolButton::clicked, this, [this] { DBGuard([this] { Click(); }); });
}

TVSDBQbe::~TVSDBQbe() = default;

void TVSDBQbe::setQbeDialog(QbeDialogFn fn) { registeredDialog() = std::move(fn); }

QObject* TVSDBQbe::Owner() const {
  if (m_owner) return m_owner;
  return parentWidget() ? static_cast<QObject*>(parentWidget()->window()) : nullptr;
}

TClientDataSet* TVSDBQbe::clientDataSet() const { return qobject_cast<TClientDataSet*>(FDataSet); }

QString TVSDBQbe::SQLOrigText() const {
  QString text;
  for (const QString& line : FSQLOrig) text += line + QLatin1String("\r\n");
  return text;
}

// With FRefrescar set the analysis is left to Vquery and VqueryJoin, which redo it from the base
// text on each run.
void TVSDBQbe::capture() {
  TClientDataSet* cds = clientDataSet();
  if (!FRefrescar && cds) QbeSqlBuilder::analyze(cds->CommandText(), FAnalisis);
  if (cds) FSQLOrig = QStringList{cds->CommandText()};
  FInicializo = true;
}

void TVSDBQbe::Inicializar(bool Auditor) {
  FAuditor = Auditor;
  // Both flags are references into FAnalisis. They are cleared here because capture() skips the
  // analysis under FRefrescar and would leave the values of an earlier statement.
  FExJoin = false;
  FExAlias = false;
  capture();
}

void TVSDBQbe::ConstruirCampos() {
  QVector<QbeField> fields;
  if (FDataSet) {
    fields.reserve(FDataSet->FieldCount());
    for (TField* f : FDataSet->FieldList()) {
      QbeField q;
      q.name = f->FieldName();
      q.label = f->DisplayLabel();
      q.type = f->DataType();
      q.visible = f->Visible();
      q.dataField = f->FieldKind() != fkCalculated && f->FieldKind() != fkLookup;
      fields << q;
    }
  }
  try {
    // The current entries go in as the previous ones, which is how criterion texts survive from
    // one press to the next.
    gArCampos = QbeSqlBuilder::buildEntries(fields, FAnalisis, gArCampos, FCamposExcluir, FRefrescar, FAuditor);
  } catch (const std::out_of_range& e) {
    throw Exception(QString::fromUtf8(e.what()));
  }
  gSiCantCampos = qint16(gArCampos.size());
}

void TVSDBQbe::Click() {
  // Runs before the check below, so a handler that calls Inicializar itself makes the second
  // capture unnecessary.
  if (OnClick) OnClick();
  if (!FInicializo) capture();

  QbeDialogFn dialog = m_dialog ? m_dialog : registeredDialog();
  if (!dialog) return;

  FStTabla = GStTabEmpr.left(255);
  ConstruirCampos();
  QbeDialogCall call;
  call.boBiEmple = FBoBiEmple;
  call.boNmContr = FBoNmContr;
  call.permiteFiltro = FPermiteFiltro;
  call.stTabla = FStTabla;
  call.filtros = FFiltros;
  // The dialog gets a pointer, not a copy: what it writes into the entries lands directly in
  // gArCampos.
  call.campos = &gArCampos;
  call.cantCampos = gSiCantCampos;
  call.clausWhere = QbeSqlBuilder::whereFlag(FCodEmpr, int(m_tag));
  call.restingir = FRestringir;
  call.pregTodo = FPregTodo;
  call.formatoFecha = FFormatoFecha;
  call.owner = Owner();
  const bool accepted = dialog(call);
  FStTabla = call.stTabla.left(255);
  // Assigned as a whole, so the reference members bound to parts of FFiltros show the new values.
  // The next line relies on this: FStValorIndicador is FFiltros.states, and cutting it earlier
  // would be overwritten here.
  FFiltros = call.filtros;
  FStValorIndicador = FStValorIndicador.left(255);
  if (!accepted) return;
  if (FFiltros.wantsJoin())
    VqueryJoin(call.condicion);
  else
    Vquery(call.condicion);
}

// Callers must have checked that the dataset is a TClientDataSet, since the pointer is used
// untested. The hook runs while the setup text is in place, and the final text replaces it before
// opening.
void TVSDBQbe::openStatement(const QbeStatement& s) {
  TClientDataSet* cds = clientDataSet();
  cds->setCommandText(s.setup);
  if (FOnSetupParametros) FOnSetupParametros();
  cds->setCommandText(s.final);
  const QString message = AbrirConCriterio(cds, cds->CommandText());
  if (message.isEmpty()) return;
  FMensajeError = message;
  throw Exception(FMensajeError);
}

// Turns only database and remote errors into a message; any other exception passes through to the
// caller.
QString AbrirConCriterio(TClientDataSet* cds, const QString& statement) {
  QString message;
  try {
    cds->Open();
    return {};
  } catch (const EDatabaseError& e) {
    message = e.Message();
  } catch (const remote::RemoteError& e) {
    message = e.message();
  }
  if (cds->Active()) cds->Close();
  return message + QLatin1Char('\r') + QLatin1String("Criterio de Busqueda :") + QLatin1Char('\r') + statement;
}

void TVSDBQbe::Vquery(const QString& pStConsulta) {
  TClientDataSet* cds = clientDataSet();
  if (!cds) return;
  if (!FInicializo) capture();
  cds->Close();
  cds->setCommandText(QString());
  const QString base = SQLOrigText();
  cds->setCommandText(base);
  if (FRefrescar) QbeSqlBuilder::analyze(base, FAnalisis);
  openStatement(QbeSqlBuilder::vquery(base, FAnalisis, FCodEmpr, int(m_tag), pStConsulta));
}

void TVSDBQbe::VqueryJoin(const QString& pStConsulta) {
  TClientDataSet* cds = clientDataSet();
  if (!cds) return;
  if (!FInicializo) capture();
  // Looked up before the dataset is closed and its statement emptied, so the answer comes from the
  // fields it had on entry.
  const bool hasCodEmpr = cds->FindField(QStringLiteral("COD_EMPR")) != nullptr;
  cds->Close();
  cds->setCommandText(QString());
  const QString base = SQLOrigText();
  // The base statement is analysed, never the emptied statement.
  if (FRefrescar) QbeSqlBuilder::analyze(base, FAnalisis);
  openStatement(QbeSqlBuilder::vqueryJoin(base, FAnalisis, FCodEmpr, FFiltros,
                                          QbeSqlBuilder::entriesHaveNroCont(gArCampos), hasCodEmpr,
                                          pStConsulta));
}
