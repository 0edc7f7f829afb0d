// The field chooser's desktop-database export: the chosen data fields go
// to the database writer while the wait window is up.
#include "export/UGnExcex.h"
#include "export/UVAccessExport.h"
#include "reports/UGnEspera.h"

#include <memory>

namespace {

const char kWaitText[] = "Exportando MS Access, espere por favor.";

}  // namespace

void TFrmExcelex::AccessExport(TDataSet* FDataset, const QString& pStTipoUsuario) {
  setWindowTitle(QStringLiteral("VelmoR ZOZ - Exportar MS Access"));
  LlenarDisponibles(FDataset, pStTipoUsuario, true);
  if (!Escoger()) return;
  VAccessExport1->Campos().setLines(CamposSeleccionados());
  VAccessExport1->setDataset(FDataset);
  // The wait window lives exactly as long as the copy, on every path.
  std::unique_ptr<TFrmEspera> wait;
  VAccessExport1->OnStart = [&wait] { wait = TFrmEspera::Mostrar(QString::fromUtf8(kWaitText)); };
  VAccessExport1->OnFinish = [&wait] { wait.reset(); };
  VAccessExport1->ExportarDataSet();
}
