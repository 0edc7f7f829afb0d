// The master form's desktop-database, text and XML exports of the main
// dataset. The writers live in src/export; here the menu items and the
// toolbar button meet them.
#include "framework/Ugnnorma.h"

#include "export/FileExport.h"
#include "export/UGnExcex.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "qbe/VDBQBE.h"
#include "session/Session.h"

#include <QAction>
#include <QToolButton>

namespace {

// Wires three export commands and routes each to a writer for the form's main dataset.
// connectExports enables the two menu items and connects all three triggers. The text and XML
// handlers ask for a file name and meet in ExportarArchivo, while the toolbar button hands the
// dataset to a chooser dialog instead. The menu items and the button must exist before
// connectExports runs.
const QString kExportarTitle = QStringLiteral("VelmoR - Exportar ");

}  // namespace

void TfrmFormaMaestro::connectExports() {
  Texto1->setEnabled(true);
  MnuIExportXML->setEnabled(true);
  guardedConnect(Texto1, &QAction::triggered, this, &TfrmFormaMaestro::Texto1Click);
  guardedConnect(MnuIExportXML, &QAction::triggered, this, &TfrmFormaMaestro::MnuIExportXMLClick);
  guardedConnect(spAccessExport, &QToolButton::clicked, this, &TfrmFormaMaestro::spAccessExportClick);
}

void TfrmFormaMaestro::spAccessExportClick() {
  TDataSet* ds = MainDataSet();
  if (!ds || !ds->Active() || ds->IsEmpty())
    throw EDatabaseError(QStringLiteral("No ha seleccionado registros para Exportar."));
  TFrmExcelex chooser(this);
  chooser.AccessExport(ds, gStTipoUsuario);
}

void TfrmFormaMaestro::Texto1Click() {
  const QString file = platform::ui().saveFile(kExportarTitle, QString(), QStringLiteral("Texto (*.txt)"));
  // An empty name ends the export before any file is touched.
  if (file.isEmpty()) return;
  ExportarArchivo(1, exports::withExtension(file, QStringLiteral("txt")));
}

void TfrmFormaMaestro::MnuIExportXMLClick() {
  const QString file =
      platform::ui().saveFile(kExportarTitle, QString(), QStringLiteral("Archivos XML (*.xml)"));
  if (file.isEmpty()) return;
  ExportarArchivo(2, exports::withExtension(file, QStringLiteral("xml")));
}

void TfrmFormaMaestro::ExportarArchivo(int mode, const QString& fileName) {
  TDataSet* ds = MainDataSet();
  if (!ds) return;
  platform::BusyCursor busy;
  // Mode 1 is text and any other value is XML. DBQbe1 may be null here; the upper-case option is
  // then false.
  if (mode == 1)
    exports::writeText(*ds, fileName, {gStTipoUsuario, DBQbe1 && DBQbe1->SQLUpperCase()});
  else
    exports::writeXml(*ds, fileName);
}
