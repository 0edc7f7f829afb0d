/*
 * Lets a user rename a program's stored reports and redesign their templates in a modal dialog.
 * The grid and the name edit share one data source, so the edit follows the selected row. Renames
 * and redesigns are both posted into QrDRepo, pass its BeforePost check and wait there as changes
 * until Aceptar applies them or Cancelar offers to drop them. EditarReporteDinamico has to run
 * first, because it sets the server, user, title and data set that the handlers read.
 */
#include "reports/UEditarDRepo.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Ui.h"
#include "reports/CompanyHeaderData.h"
#include "reports/FormErrors.h"
#include "reports/DynamicReportMenu.h"
#include "reportengine/Report.h"
#include "reports/DynamicReportTemplate.h"
#include "reports/ReportDesign.h"
#include "reports/UQlFrxDBComponents.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The QrDRepo handlers use widgets created further down, such as BitBtnDiseno. This works because
// the data set is not opened here but in EditarReporteDinamico, when the widgets exist.
TFrmEditarDRepo::TFrmEditarDRepo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmEditarDRepo"));
  setWindowTitle(QStringLiteral("Editar Reportes Dinámicos"));
  resize(365, 301);
  QlFrxDBComponents1 = new TQlFrxDBComponents(this);
  QrDRepo = new SClientDataSet(this);
  QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
  QrDRepo->setAutoApply(false);  // cached until "&Aceptar"
  QrDRepo->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  QrDRepo->BeforePost = [this](TDataSet* ds) { QrDRepoBeforePost(ds); };
  QrDRepo->AfterScroll = [this](TDataSet*) { updateDesignButton(); };
  QrDRepo->AfterOpen = [this](TDataSet*) { updateDesignButton(); };
  DtsDRepo = new SDataSource(this);
  DtsDRepo->setDataSet(QrDRepo);
  CdsGnEmpre = new SClientDataSet(this);
  CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));

  DBGrdDRepo = new TVelmorDBgrid(this);
  DBGrdDRepo->setObjectName(QStringLiteral("DBGrdDRepo"));
  DBGrdDRepo->setOptions({dgTitles, dgColLines, dgRowLines, dgRowSelect, dgAlwaysShowSelection});
  // The grid only picks the row; a name is changed through DBEdtNomDrep.
  DBGrdDRepo->setReadOnly(true);
  DBGrdDRepo->AddColumn(QStringLiteral("NOM_DREP"), QString(), 320);
  DBGrdDRepo->setDataSource(DtsDRepo);
  Label1 = new QLabel(QStringLiteral("Nuevo Nombre Reporte"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  DBEdtNomDrep = new TDBEdit(this);
  DBEdtNomDrep->setObjectName(QStringLiteral("DBEdtNomDrep"));
  DBEdtNomDrep->setDataSource(DtsDRepo);
  DBEdtNomDrep->setDataField(QStringLiteral("NOM_DREP"));
  // Lets eventFilter see this edit lose focus, which is when a typed name is posted.
  DBEdtNomDrep->installEventFilter(this);
  BitBtnDiseno = new QPushButton(QStringLiteral("&Diseño"), this);
  BitBtnDiseno->setObjectName(QStringLiteral("BitBtnDiseno"));
  BitBtnDiseno->setVisible(false);
  BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(DBGrdDRepo, 1);
  lay->addWidget(Label1);
  lay->addWidget(DBEdtNomDrep);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtnDiseno);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  lay->addLayout(buttons);
  connect(BitBtnDiseno, &QPushButton::clicked, this, [this] { guarded([this] { BitBtnDisenoClick(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
}

TFrmEditarDRepo::~TFrmEditarDRepo() = default;

// Qt does not support exceptions leaving an event handler, so the button and focus handlers run
// through here and their errors are shown under the caller's title.
template <class F>
void TFrmEditarDRepo::guarded(F&& f) {
  RunShowingErrors(std::forward<F>(f), ShowError, m_titulo);
}

// The connection and pCds are kept as plain pointers for the handlers, so both must stay alive
// until the modal run ends.
void TFrmEditarDRepo::EditarReporteDinamico(SDCOMConnection* pDCServidor, TDataSet* pCds, qint16 pSmCodiEmpr,
                                            const QString& pStNombProg, const QString& pStCodiUsua,
                                            const QString&, const QString& pStTituloForma) {
  QlFrxDBComponents1->setDefaultDatabase(pDCServidor);
  m_servidor = pDCServidor;
  m_programa = pStNombProg;
  m_empresa = pSmCodiEmpr;
  m_titulo = pStTituloForma;
  m_usuario = pStCodiUsua;
  m_datos = pCds;
  QrDRepo->setRemoteServer(pDCServidor);
  // The report provider may design; without it only names can change.
  try {
    // Opening is itself the test for the report provider: a standard exception here leads to the
    // second provider with the same statement and program. If that open throws too, the error goes
    // to the caller and the dialog is not shown.
    openReports(QStringLiteral("DtsPDRepo"), pStNombProg);
    BitBtnDiseno->setVisible(true);
  } catch (const std::exception&) {
    openReports(QStringLiteral("DtsPTemporal"), pStNombProg);
    BitBtnDiseno->setVisible(false);
  }
  OpenCompanyHeaderData(CdsGnEmpre, pDCServidor, pSmCodiEmpr);
  setWindowTitle(QStringLiteral("VelmoR - ") + pStTituloForma);
  platform::ui().runModal(*this);
  QrDRepo->Close();
}

// Closes first because the second attempt reuses the same data set with another provider.
void TFrmEditarDRepo::openReports(const QString& provider, const QString& program) {
  QrDRepo->Close();
  QrDRepo->setProviderName(provider);
  QrDRepo->setCommandText(dynreports::ReportsStatementOneLine());
  QrDRepo->ParamByName(QStringLiteral("FORDREP"))->setAsString(program);
  QrDRepo->Open();
}

// Visibility is settled once per run by the provider; this decides per row whether there is a
// template to design. It also runs after opening, so an empty list leaves the button disabled.
void TFrmEditarDRepo::updateDesignButton() {
  TField* plan = QrDRepo->Active() ? QrDRepo->FindField(QStringLiteral("REP_PLAN")) : nullptr;
  BitBtnDiseno->setEnabled(plan && !QrDRepo->IsEmpty() && !plan->IsNull());
}

bool TFrmEditarDRepo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBEdtNomDrep && event->type() == QEvent::FocusOut)
    guarded([this] { DBEdtNomDrepExit(); });
  // The event still goes on to the base class, so the edit handles its focus loss as usual.
  return QDialog::eventFilter(watched, event);
}

void TFrmEditarDRepo::DBEdtNomDrepExit() { postPendingEdit(); }

// Outside edit and insert states there is nothing to post, so callers may call this at any time.
void TFrmEditarDRepo::postPendingEdit() {
  if (QrDRepo->Active() && (QrDRepo->State() == dsEdit || QrDRepo->State() == dsInsert)) QrDRepo->Post();
}

// Throwing here stops the post, so a null or blank name, such as three spaces, does not become a
// pending change. A redesign is posted through here as well and needs a valid name too.
void TFrmEditarDRepo::QrDRepoBeforePost(TDataSet* ds) {
  TField* nom = ds->FieldByName(QStringLiteral("NOM_DREP"));
  if (nom->IsNull() || nom->AsString().trimmed().isEmpty())
    throw EDatabaseError(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
  // Only edits of existing rows get the change mark, time and user below.
  if (ds->State() != dsEdit) return;
  ds->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
  QVariantList none;
  // The time comes from a server call, not from this machine's clock, so posting an edit needs the
  // connection.
  ds->FieldByName(QStringLiteral("ACT_HORA"))->setValue(m_servidor->GetServer()->call(QStringLiteral("BuscarFechaServidor"), none));
  ds->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(m_usuario);
}

// Loads the row's template into a temporary report, runs the designer on it and posts the result
// to the same row. The server is not updated until Aceptar.
void TFrmEditarDRepo::BitBtnDisenoClick() {
  TField* plan = QrDRepo->FieldByName(QStringLiteral("REP_PLAN"));
  if (plan->IsNull()) return;
  reportengine::Report report;
  dynreports::ApplyReportOptions(report);  // the designer's settings
  report.bindDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
  // The master data is optional; with a null pCds the report is designed without QryDatos.
  if (m_datos) report.bindDataSet(QStringLiteral("QryDatos"), m_datos);
  report.loadFromBytes(plan->AsBytes());
  DesignDynamicReport(report, this);
  // The bytes are taken before Edit, so a failure while saving does not leave the row in edit
  // state.
  const QByteArray saved = report.saveToBytes();
  QrDRepo->Edit();
  plan->setAsBytes(saved);
  QrDRepo->Post();
}

void TFrmEditarDRepo::BitBtn1Click() {
  // A name still being typed must be posted first, or it would be missing from the change count
  // below.
  postPendingEdit();
  if (QrDRepo->ChangeCount() == 0) {
    // With nothing to apply, the dialog closes as cancelled and the caller does not get mrOk.
    done(platform::mrCancel);
    return;
  }
  const QString question =
      QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.") + QLatin1Char('\r') +
      QStringLiteral("Los cambios realizados al diseño serán irreversibles y solo podrán modificarse mediante la "
                     "opción de Edición.");
  if (platform::ui().messageBox(question, m_titulo, platform::MsgIcon::Question, platform::MsgButtons::YesNo) !=
      platform::mrYes)
    return;
  try {
    QrDRepo->ApplyUpdates(-1);
  } catch (const std::exception& e) {
    // Leaving by exception skips the done below, so the dialog stays open after the error is
    // shown.
    throw EDatabaseError(QStringLiteral("Error durante la edición de reportes dinámicos: ") + QString::fromUtf8(e.what()));
  }
  done(platform::mrOk);
}

void TFrmEditarDRepo::BitBtn2Click() {
  // Drops an unposted edit first, so the question below depends only on changes already posted.
  if (QrDRepo->Active() && QrDRepo->State() == dsEdit) QrDRepo->Cancel();
  if (QrDRepo->Active() && QrDRepo->ChangeCount() > 0) {
    const QString question =
        QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e incluso las "
                       "modificaciones realizadas a los diseños se perderán.") +
        QLatin1Char('\r') + QStringLiteral("Desea continuar?.");
    if (platform::ui().messageBox(question, m_titulo, platform::MsgIcon::Question, platform::MsgButtons::YesNo) ==
        platform::mrYes)
      QrDRepo->CancelUpdates();
  }
  done(platform::mrCancel);
}
