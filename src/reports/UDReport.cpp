/*
 * Lets the user choose fields and turns them into a report that can be previewed, designed and
 * stored as bytes. IniciarReporteDinamico has to come first, as it supplies the connection, the
 * program name and the data; CargarCampos then fills the available list. frxRptInicial holds the
 * built-in template, and frxRptDesign is the working report that generating, designing, loading,
 * previewing and saving act on. The button and list handlers, apart from closing, run through
 * guarded, so the methods report problems by raising exceptions. Stored reports are read and
 * written through QrDRepo, with QrTemporal kept for the maximum query.
 */
#include "reports/UDReport.h"
#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/db/DbErrors.h"
#include "platform/db/TParams.h"
#include "platform/ui/Ui.h"
#include "reportengine/Report.h"
#include "reports/CompanyHeaderData.h"
#include "reports/FormErrors.h"
#include "reports/DynamicReportMenu.h"
#include "reports/DynamicReportTemplate.h"
#include "reports/MontoEscrito.h"
#include "reports/QuickLayout.h"
#include "reports/ReportDesign.h"
#include "reports/UQlFrxDBComponents.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

using reportengine::Report;

namespace {

// Removes entry i of a code list, giving back its text and code.
std::pair<QString, QString> takeEntry(TVrListCodigo* list, int i) {
  // i must be a valid index. The code leaves the code list before the item leaves the widget, and
  // both removals happen here so texts and codes stay matched by index.
  QStringList codes = list->Codigos();
  const QString code = codes.value(i);
  codes.removeAt(i);
  list->setCodigos(codes);
  QListWidgetItem* item = list->takeItem(i);
  const QString text = item ? item->text() : QString();
  // takeItem hands the item over to the caller, so it has to be deleted here once its text is
  // copied.
  delete item;
  return {text, code};
}

void appendEntry(TVrListCodigo* list, const QString& text, const QString& code) {
  list->addItem(text);
  QStringList codes = list->Codigos();
  codes << code;
  list->setCodigos(codes);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QToolButton* flatButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(caption);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TFrmUDRepor::TFrmUDRepor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      frxRptInicial(std::make_unique<Report>()),
      frxRptDesign(std::make_unique<Report>()) {
  setObjectName(QStringLiteral("FrmUDRepor"));
  setWindowTitle(QStringLiteral("VelmoR - Reportes Dinámicos"));
  setFixedSize(441, 377);
  QlFrxDBComponents1 = new TQlFrxDBComponents(this);
  for (auto [member, name] : {std::pair{&QrDRepo, "QrDRepo"}, std::pair{&QrTemporal, "QrTemporal"},
                              std::pair{&CdsGnEmpre, "CdsGnEmpre"}}) {
    *member = new SClientDataSet(this);
    (*member)->setObjectName(QLatin1String(name));
  }
  QrDRepo->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  buildWidgets();
  // Built once; FormaQuickDesigner copies it into the design report each time.
  dynreports::BuildInitialTemplate(*frxRptInicial);
  // The design report starts empty on a Letter page with 10 mm margins.
  dynreports::ApplyReportOptions(*frxRptDesign);
  reportengine::ReportPage* page = frxRptDesign->addPage(QStringLiteral("Page1"));
  page->setPaper(reportengine::PaperSize::letter());
  page->setMargins(10);
  // Both reports declare the function, but only frxRptDesign gets the handler that answers it, as
  // it is the one prepared and shown.
  for (Report* r : {frxRptInicial.get(), frxRptDesign.get()})
    r->addFunction(QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"),
                   QStringLiteral("Funciones Velmor"), QStringLiteral("Convierte un valor numérico a Letras"));
  installHandlers(*frxRptDesign);
}

// unique_ptr needs the complete type to delete a Report, and this file has it through
// reportengine/Report.h.
TFrmUDRepor::~TFrmUDRepor() = default;

void TFrmUDRepor::buildWidgets() {
  VLCDisp = new TVrListCodigo(this);
  VLCDisp->setObjectName(QStringLiteral("VLCDisp"));
  VLCSele = new TVrListCodigo(this);
  VLCSele->setObjectName(QStringLiteral("VLCSele"));
  for (TVrListCodigo* l : {VLCDisp, VLCSele}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  EdtNomRepo = new QLineEdit(QStringLiteral("Reporte Dinámico 1"), this);
  EdtNomRepo->setObjectName(QStringLiteral("EdtNomRepo"));
  BitBtn5 = button(this, "BitBtn5", QStringLiteral("&Generar"));
  BitBtnPreview = button(this, "BitBtnPreview", QStringLiteral("&Preview"));
  BitBtnPreview->setDefault(true);
  BitBtnDiseno = button(this, "BitBtnDiseno", QStringLiteral("&Diseño"));
  BitBtnGuardar = button(this, "BitBtnGuardar", QStringLiteral("&Guardar"));
  BitBtnGuardar->setToolTip(QStringLiteral("Guardar en el Menú"));
  BitBtn2 = button(this, "BitBtn2", QStringLiteral("&Salir"));
  SpeedButton1 = flatButton(this, "SpeedButton1", QStringLiteral(">"));
  SpeedButton2 = flatButton(this, "SpeedButton2", QStringLiteral(">>"));
  SpeedButton3 = flatButton(this, "SpeedButton3", QStringLiteral("<"));
  SpeedButton4 = flatButton(this, "SpeedButton4", QStringLiteral("<<"));
  setReportButtons(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), this), 0, 2);
  grid->addWidget(VLCDisp, 1, 0);
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) moves->addWidget(b);
  moves->addStretch();
  grid->addLayout(moves, 1, 1);
  grid->addWidget(VLCSele, 1, 2);
  auto* name = new QHBoxLayout;
  name->addWidget(new QLabel(QStringLiteral("Nombre :"), this));
  name->addWidget(EdtNomRepo, 1);
  grid->addLayout(name, 2, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn5, BitBtnPreview, BitBtnDiseno, BitBtnGuardar, BitBtn2}) buttons->addWidget(b);
  grid->addLayout(buttons, 3, 0, 1, 3);

  // Connects a signal to a method of the form inside guarded. The slot takes no arguments, so Qt
  // drops those of the signal and one helper serves both clicks and double clicks. With this as
  // context the connection ends with the form.
  auto on = [this](auto* sender, auto signal, void (TFrmUDRepor::*handler)()) {
    connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
  };
  on(BitBtn5, &QPushButton::clicked, &TFrmUDRepor::BitBtn5Click);
  on(BitBtnPreview, &QPushButton::clicked, &TFrmUDRepor::BitBtnPreviewClick);
  on(BitBtnDiseno, &QPushButton::clicked, &TFrmUDRepor::BitBtnDisenoClick);
  on(BitBtnGuardar, &QPushButton::clicked, &TFrmUDRepor::BitBtnGuardarClick);
  on(SpeedButton1, &QToolButton::clicked, &TFrmUDRepor::SpeedButton1Click);
  on(SpeedButton2, &QToolButton::clicked, &TFrmUDRepor::SpeedButton2Click);
  on(SpeedButton3, &QToolButton::clicked, &TFrmUDRepor::SpeedButton3Click);
  on(SpeedButton4, &QToolButton::clicked, &TFrmUDRepor::SpeedButton4Click);
  on(VLCDisp, &QListWidget::itemDoubleClicked, &TFrmUDRepor::SpeedButton1Click);
  on(VLCSele, &QListWidget::itemDoubleClicked, &TFrmUDRepor::SpeedButton3Click);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

template <class F>
void TFrmUDRepor::guarded(F&& f) {
  RunShowingErrors(std::forward<F>(f), ShowError, gStTituloForma);
}

// The callbacks keep the form's this pointer, so a report given here must not be run after the
// form is gone.
void TFrmUDRepor::installHandlers(Report& r) {
  r.onGetValue = [this](const QString& name, QVariant& value) { frxRptDesignGetValue(name, value); };
  r.onUserFunction = [this](const QString& m, const QVariantList& args, QVariant& result) {
    frxRptDesignUserFunction(m, args, result);
  };
}

// Only stores the connection and the dataset, without owning them; both must outlive their use
// here. Call it before CargarCampos, which reads gBoUsuaAudi, and before showing the form, because
// FormShow queries with gStNombProg.
void TFrmUDRepor::IniciarReporteDinamico(SDCOMConnection* pDCServidor, qint16 pSmCodiEmpr,
                                         const QString& pStNombProg, const QString& pStCodiUsua,
                                         const QString& pNombreForma, const QString& pStTituloForma,
                                         bool pBoUsuaAudi, TDataSet* pQr) {
  gStCodiUsua = pStCodiUsua;
  gStNombProg = pStNombProg;
  gBoUsuaAudi = pBoUsuaAudi;
  gSmCodiEmpr = pSmCodiEmpr;
  gStForma = pNombreForma;
  gStTituloForma = pStTituloForma;
  gBoCreoReporte = false;
  gBoGeneroReporte = false;
  m_servidor = pDCServidor;
  m_datos = pQr;
  for (SClientDataSet* q : {QrDRepo, QrTemporal}) {
    q->setRemoteServer(pDCServidor);
    q->setProviderName(QStringLiteral("DtsPTemporal"));
  }
  QlFrxDBComponents1->setDefaultDatabase(pDCServidor);
  bindReportData(*frxRptDesign);
  OpenCompanyHeaderData(CdsGnEmpre, pDCServidor, pSmCodiEmpr);
  setWindowTitle(QStringLiteral("VelmoR - ") + pStTituloForma);
}

void TFrmUDRepor::bindReportData(Report& r) {
  r.bindDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
  if (m_datos) r.bindDataSet(QStringLiteral("QryDatos"), m_datos);
}

// Empties both lists, so a selection made earlier is lost. pDataset must not be null. Fields that
// are not visible are left out, and the audit columns appear only when gBoUsuaAudi is set.
void TFrmUDRepor::CargarCampos(TDataSet* pDataset) {
  VLCDisp->clear();
  VLCDisp->setCodigos({});
  VLCSele->clear();
  VLCSele->setCodigos({});
  static const QStringList auditFields = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                          QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
  for (TField* f : pDataset->FieldList()) {
    const QString n = f->FieldName().trimmed().toUpper();
    if (n == QLatin1String("CAS_CONT") || !f->Visible()) continue;
    if (!gBoUsuaAudi && auditFields.contains(n)) continue;
    appendEntry(VLCDisp, f->DisplayLabel(), f->FieldName());
  }
}

void TFrmUDRepor::SeleccionarCampo(int pSmItem) {
  const auto [text, code] = takeEntry(VLCDisp, pSmItem);
  appendEntry(VLCSele, text, code);
}

// The entry is taken out before the check, so it leaves the selected list even when it is not
// offered again. SpeedButton4Click needs this for its loop to end.
void TFrmUDRepor::DisponerCampo(int pSmItem) {
  const auto [text, code] = takeEntry(VLCSele, pSmItem);
  // The employee's names are not offered again until the form is reopened.
  if (code == QLatin1String("DtfNmbEmpleado") || code == QLatin1String("DtfApeEmpleado")) return;
  appendEntry(VLCDisp, text, code);
}

// Moving entry i brings the next one to i, so the index advances only past unmarked entries. With
// entries 0 and 1 both marked, two moves happen at index 0.
void TFrmUDRepor::moveMarked(TVrListCodigo* from, void (TFrmUDRepor::*move)(int)) {
  int i = 0;
  while (i < from->count()) {
    if (from->item(i)->isSelected())
      (this->*move)(i);
    else
      ++i;
  }
}

void TFrmUDRepor::SpeedButton1Click() { moveMarked(VLCDisp, &TFrmUDRepor::SeleccionarCampo); }
void TFrmUDRepor::SpeedButton3Click() { moveMarked(VLCSele, &TFrmUDRepor::DisponerCampo); }
void TFrmUDRepor::SpeedButton2Click() {
  while (VLCDisp->count() > 0) SeleccionarCampo(0);
}
void TFrmUDRepor::SpeedButton4Click() {
  while (VLCSele->count() > 0) DisponerCampo(0);
}

// Centres by subtracting half the form's size: on an available area of 1920 × 1080 at the origin,
// (959, 539) minus (220, 188) moves the 441 × 377 form to (739, 351). FormShow runs inside guarded
// because an exception must not leave a Qt event handler.
void TFrmUDRepor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the screen, not over the form that opened it.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  guarded([this] { FormShow(); });
}

// Closes and reopens, so callers work on the current rows of the program and not on an earlier
// result.
void TFrmUDRepor::openStoredReports() {
  QrDRepo->Close();
  QrDRepo->setCommandText(dynreports::ReportsStatement());
  QrDRepo->ParamByName(QStringLiteral("FORDREP"))->setAsString(gStNombProg);
  QrDRepo->Open();
}

// Gathers the numbers in use and lets SuggestedNumber pick the one for the default name. The
// number actually stored comes from MaximoForma.
void TFrmUDRepor::FormShow() {
  openStoredReports();
  QList<int> numbers;
  for (QrDRepo->First(); !QrDRepo->Eof(); QrDRepo->Next())
    numbers << QrDRepo->FieldByName(QStringLiteral("RMT_DREP"))->AsInteger();
  EdtNomRepo->setText(QStringLiteral("Reporte Dinámico ") + QString::number(dynreports::SuggestedNumber(numbers)));
}

void TFrmUDRepor::setReportButtons(bool enabled) {
  for (QPushButton* b : {BitBtnPreview, BitBtnDiseno, BitBtnGuardar}) b->setEnabled(enabled);
}

// The buttons and the flag change only after FormaQuickDesigner has finished, so a failure leaves
// them as they were.
void TFrmUDRepor::BitBtn5Click() {
  platform::BusyCursor busy;
  if (VLCSele->count() == 0) throw Exception(QStringLiteral("No Ha Seleccionado ningún Campo."));
  FormaQuickDesigner();
  gBoGeneroReporte = true;
  setReportButtons(true);
}

void TFrmUDRepor::FormaQuickDesigner() {
  dynreports::ComputeQuickLayout(VLCSele->count());  // the field-count messages, before anything changes
  // Starting again from the template keeps columns of an earlier run, and changes made in the
  // designer, out of the new report.
  frxRptDesign->assign(*frxRptInicial);
  dynreports::QuickDesign(*frxRptDesign, VLCSele->Items(), VLCSele->Codigos());
  frxRptDesign->prepare();
}

void TFrmUDRepor::BitBtnPreviewClick() { frxRptDesign->showPreview(this); }

void TFrmUDRepor::BitBtnDisenoClick() {
  // The result is ignored: the report is prepared again whether or not the user saved the design,
  // so the preview matches what frxRptDesign holds.
  DesignDynamicReport(*frxRptDesign, this);
  frxRptDesign->prepare();
}

void TFrmUDRepor::BitBtnGuardarClick() {
  // An exception raised here skips the clearing below, so after a failed save the selection and
  // the buttons remain for another try.
  GuardarReporte();
  // The saved fields do not go back to the available list.
  VLCSele->clear();
  VLCSele->setCodigos({});
  setReportButtons(false);
}

// Uses QrTemporal so that QrDRepo keeps its rows. An empty or null maximum counts as 0, giving 1
// for the first report; a maximum of 4 gives 5.
int TFrmUDRepor::MaximoForma(const QString& pStForma) {
  QrTemporal->Close();
  QrTemporal->setCommandText(dynreports::MaximumStatement());
  QrTemporal->ParamByName(QStringLiteral("FORDREP"))->setAsString(pStForma);
  QrTemporal->Open();
  TField* max = QrTemporal->FieldByName(QStringLiteral("MAXIMO"));
  const int n = (QrTemporal->IsEmpty() || max->IsNull() ? 0 : max->AsInteger()) + 1;
  QrTemporal->Close();
  return n;
}

void TFrmUDRepor::GuardarReporte() {
  if (platform::ui().messageBox(QStringLiteral("Desea Guardar Este Diseño de Reporte?"), gStTituloForma,
                                platform::MsgIcon::Question, platform::MsgButtons::YesNo) != platform::mrYes)
    return;
  const int n = MaximoForma(gStNombProg);
  try {
    // Serialised before Append, so a failure here happens while no new row is open.
    const QByteArray plan = frxRptDesign->saveToBytes();
    openStoredReports();
    QrDRepo->Append();
    QVariantList none;
    QrDRepo->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    QrDRepo->FieldByName(QStringLiteral("ACT_HORA"))
        ->setValue(m_servidor->GetServer()->call(QStringLiteral("BuscarFechaServidor"), none));
    QrDRepo->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
    QrDRepo->FieldByName(QStringLiteral("FOR_DREP"))->setAsString(gStNombProg);
    QrDRepo->FieldByName(QStringLiteral("RMT_DREP"))->setAsInteger(n);
    QrDRepo->FieldByName(QStringLiteral("NOM_DREP"))->setAsString(EdtNomRepo->text());
    QrDRepo->FieldByName(QStringLiteral("RUT_DREP"))->setAsString(dynreports::TemplatePathConstant());
    QrDRepo->FieldByName(QStringLiteral("REP_PLAN"))->setAsBytes(plan);
    QrDRepo->Post();
    gBoCreoReporte = true;
  } catch (const std::exception& e) {
    gBoCreoReporte = false;
    // Nothing of the failed row stays behind.
    if (QrDRepo->Active()) {
      // Cancel drops a row still being inserted, for instance when the server call for ACT_HORA
      // fails; CancelUpdates removes one that Post had already left among the pending changes.
      if (QrDRepo->State() == dsInsert) QrDRepo->Cancel();
      QrDRepo->CancelUpdates();
    }
    throw Exception(QStringLiteral("Error al guardar el Reporte Dinámico: ") + QString::fromUtf8(e.what()));
  }
}

// Replaces the contents of frxRptDesign with the stored plan. An unknown number, a null plan or an
// empty one ends the method quietly, with no preview and frxRptDesign unchanged.
void TFrmUDRepor::AbrirReporteDinamico(int pInRmt) {
  openStoredReports();
  if (!QrDRepo->Locate(QStringLiteral("RMT_DREP"), pInRmt)) return;
  TField* plan = QrDRepo->FieldByName(QStringLiteral("REP_PLAN"));
  if (plan->IsNull() || plan->AsBytes().isEmpty()) return;
  frxRptDesign->loadFromBytes(plan->AsBytes());
  frxRptDesign->prepare();
  // The report is ready: no wait cursor over the preview the user reads.
  platform::ui().setBusy(false);
  frxRptDesign->showPreview(this);
}

void TFrmUDRepor::frxRptDesignGetValue(const QString& VarName, QVariant& Value) const {
  if (VarName == QLatin1String("gStCodUsua"))
    Value = gStCodiUsua;
  else if (VarName == QLatin1String("gStDateFormat"))
    ;  // stays empty
  else if (VarName == QLatin1String("gStNomProg"))
    Value = gStNombProg;
  else if (VarName == QLatin1String("gSmCodEmpr"))
    ;  // stays empty
  else if (VarName == QLatin1String("gStTitulo"))
    Value = QStringLiteral("Reporte Dinámico ") + gStTituloForma;
  else if (VarName == QLatin1String("gStDefinicion"))
    Value = QString();
}

void TFrmUDRepor::frxRptDesignUserFunction(const QString& MethodName, const QVariantList& Params,
                                           QVariant& Result) const {
  // The name is compared in upper case, so its spelling in the report may vary.
  if (MethodName.toUpper() != QLatin1String("VALORESCRITO")) return;
  // value(0) gives an invalid QVariant when there is no argument, and that converts to 0, so a
  // call without arguments spells out zero instead of reading past the list.
  Result = MontoEnLetras(static_cast<long double>(Params.value(0).toDouble()));
}
