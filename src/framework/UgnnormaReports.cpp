// The master form's dynamic reports: the generator, running a stored
// report from its numbered menu item, the delete and edit dialogs, and the
// "&Reportes" submenu that lists the program's stored reports.
#include "framework/Ugnnorma.h"

#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "notes/VNotas.h"
#include "platform/db/TParams.h"
#include "platform/ui/Ui.h"
#include "reports/DynamicReportMenu.h"
#include "reportengine/Report.h"
#include "reports/ReportPreviewHook.h"
#include "reports/UDReport.h"
#include "reports/UEditarDRepo.h"
#include "reports/UEliminarDRepo.h"
#include "session/Session.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

// Puts the main dataset on its first row with its controls quiet for the
// length of a report, and back where it was afterwards, on every path.
class MainRowsForReport {
 public:
  explicit MainRowsForReport(TDataSet* ds) : ds_(ds) {
    if (!ds_) return;
    ds_->DisableControls();
    if (ds_->Active()) {
      mark_ = ds_->GetBookmark();
      ds_->First();
    }
  }
  ~MainRowsForReport() {
    platform::ui().setBusy(false);
    if (!ds_) return;
    if (ds_->Active() && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    ds_->EnableControls();
  }
  MainRowsForReport(const MainRowsForReport&) = delete;
  MainRowsForReport& operator=(const MainRowsForReport&) = delete;

 private:
  TDataSet* ds_;
  TBookmark mark_ = 0;
};

}  // namespace

// The "&Reportes" submenu itself belongs to the tools menu, built at the
// first show; its numbered entries come from CargarMenuReportes.
void TfrmFormaMaestro::wireReports() {
  // Present from here on; the rights may disable them again at start-up.
  SpdBttnReportes->setEnabled(true);
  spbPreview->setEnabled(true);
  connect(SpdBttnReportes, &QToolButton::clicked, this, [this] { guarded([this] { SpdBttnReportesClick(); }); });
}

void TfrmFormaMaestro::CargarMenuReportesFixedItems() {
  Reportes1->clear();
  auto add = [this](const QString& caption, void (TfrmFormaMaestro::*handler)()) {
    QAction* a = Reportes1->addAction(caption);
    connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
  };
  add(QStringLiteral("&Insertar"), &TfrmFormaMaestro::SpdBttnReportesClick);
  add(QStringLiteral("&Eliminar"), &TfrmFormaMaestro::EliminarReportesDinamicos1Click);
  add(QStringLiteral("E&ditar"), &TfrmFormaMaestro::EditarReporteDinamicos1Click);
}

void TfrmFormaMaestro::CargarMenuReportes() {
  if (!Reportes1) return;
  CargarMenuReportesFixedItems();
  CdsTemporal->Close();
  CdsTemporal->setCommandText(dynreports::MenuStatement());
  CdsTemporal->ParamByName(QStringLiteral("P_FOR_DREP"))->setAsString(gStNomProg);
  CdsTemporal->Open();
  if (!CdsTemporal->IsEmpty()) {
    Reportes1->addSeparator();
    for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next()) {
      QAction* a = Reportes1->addAction(
          dynreports::MenuCaption(CdsTemporal->FieldByName(QStringLiteral("RMT_DREP"))->AsInteger(),
                                  CdsTemporal->FieldByName(QStringLiteral("NOM_DREP"))->AsString()));
      connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { ClickReporteDinamico(a); }); });
    }
  }
  CdsTemporal->Close();
  platform::ui().setBusy(false);
}

void TfrmFormaMaestro::SpdBttnReportesClick() {
  TFrmUDRepor frm(this);
  MainRowsForReport rows(MainDataSet());
  frm.IniciarReporteDinamico(DCOMCnction, qint16(AppTag()), gStNomProg, gStCodUsua, NotasVelmor->Forma(),
                             NotasVelmor->TituloForma(), gBoUsuaAudi, MainDataSet());
  frm.CargarCampos(MainDataSet());
  frm.ShowError = [this](std::exception_ptr e) { guarded([&e] { std::rethrow_exception(e); }); };
  platform::ui().runModal(frm);
  if (frm.CreoReporte()) CargarMenuReportes();
}

void TfrmFormaMaestro::ClickReporteDinamico(QAction* item) {
  platform::ui().setBusy(true);
  TFrmUDRepor frm(this);
  MainRowsForReport rows(MainDataSet());
  const int n = NumeroDeMenu(item->text());
  frm.IniciarReporteDinamico(DCOMCnction, qint16(AppTag()), gStNomProg, gStCodUsua, NotasVelmor->Forma(),
                             NotasVelmor->TituloForma(), gBoUsuaAudi, MainDataSet());
  frm.AbrirReporteDinamico(n);
}

void TfrmFormaMaestro::EliminarReportesDinamicos1Click() {
  TFrmEliminarDRepo dlg(this);
  bool deleted = false;
  try {
    dlg.EliminarReporteDinamico(DCOMCnction, qint16(AppTag()), gStNomProg, gStCodUsua, gStPassWord,
                                NotasVelmor->Forma(), NotasVelmor->TituloForma(), deleted);
  } catch (...) {
    if (deleted) CargarMenuReportes();  // some reports may be gone already
    throw;
  }
  if (deleted) CargarMenuReportes();
}

void TfrmFormaMaestro::EditarReporteDinamicos1Click() {
  TFrmEditarDRepo dlg(this);
  dlg.ShowError = [this](std::exception_ptr e) { guarded([&e] { std::rethrow_exception(e); }); };
  try {
    dlg.EditarReporteDinamico(DCOMCnction, MainDataSet(), qint16(AppTag()), gStNomProg, gStCodUsua,
                              objectName(), NotasVelmor->TituloForma());
  } catch (...) {
    CargarMenuReportes();
    throw;
  }
  CargarMenuReportes();
}

void TfrmFormaMaestro::QlAsignarRptPreview(const QList<QObject*>& components) {
  for (QObject* c : components)
    if (c)
      for (reportengine::Report* r : c->findChildren<reportengine::Report*>(Qt::FindDirectChildrenOnly))
        HookReportPreview(*r);
}
