// The master form's word-processor mail merge: creating, running, deleting
// and editing definitions, and the numbered entries of its submenu.
#include "framework/Ugnnorma.h"

#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "reports/DynamicReportMenu.h"
#include "reports/UCrearWord.h"
#include "reports/UEditarWord.h"
#include "reports/UEliminarWord.h"
#include "reports/WordDefinitions.h"
#include "session/Session.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <memory>

namespace {

// Serves both to create the submenu and to recognise it, so it has to match, "&" included, the
// caption used in buildToolsMenus.
const QString kWordMenuCaption = QStringLiteral("Combinacion con &Word");

// Runs f; any error comes out with prefix before its message.
template <class F>
void withPrefix(const QString& prefix, F&& f) {
  try {
    f();
  } catch (const EAbort&) {
    // EAbort passes on with its type and message intact, so a cancelled operation can still be
    // told from an error. Anything else derived from std::exception is thrown again as Exception,
    // with the prefix in front and its original type gone.
    throw;
  } catch (const std::exception& e) {
    throw Exception(prefix + errorText(e));
  }
}

}  // namespace

// Finds the submenu by caption instead of using the CombinacionconWord1 member, so it works before
// the tools menu is built as well. A call at that stage creates the submenu, and later calls find
// that same one.
QMenu* TfrmFormaMaestro::MenuCombinacionWord() {
  for (QAction* a : Correo1->actions())
    if (a->menu() && a->text() == kWordMenuCaption) return a->menu();
  // The tools menu puts the submenu in its place; until it does, it goes last.
  QMenu* m = Correo1->addMenu(kWordMenuCaption);
  m->setObjectName(QStringLiteral("CombinacionconWord1"));
  return m;
}

void TfrmFormaMaestro::buildWordAndHelp() {
  SpBAyuda->setEnabled(true);
  guardedConnect(SpBAyuda, &QToolButton::clicked, this, &TfrmFormaMaestro::SpBAyudaClick);
  buildHelpItems();
}

void TfrmFormaMaestro::CargarMenuWord() {
  platform::BusyCursor busy;
  QMenu* menu = MenuCombinacionWord();
  menu->clear();
  // The handler type is deduced, so each fixed item can pass its own member pointer. The object
  // names are set again on every rebuild, because clear() removed the earlier items.
  auto add = [&](const QString& name, const QString& caption, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    guardedConnect(a, &QAction::triggered, this, handler);
    return a;
  };
  add(QStringLiteral("InsertarCombinacionWord1"), QStringLiteral("&Insertar"), &TfrmFormaMaestro::SpBAyudaClick);
  add(QStringLiteral("EliminarCombinacionWord1"), QStringLiteral("&Eliminar"),
      &TfrmFormaMaestro::EliminarCombinacionWord1Click);
  add(QStringLiteral("EditarCombinacionWord1"), QStringLiteral("E&ditar"),
      &TfrmFormaMaestro::EditarCombinacionWord1Click);
  // This is the same scratch dataset the graph submenu uses, so whatever it held is lost here.
  CdsTemporal->Close();
  CdsTemporal->setCommandText(QStringLiteral(" SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR "));
  CdsTemporal->ParamByName(QStringLiteral("P_FOR_CWOR"))->setAsString(gStNomProg);
  CdsTemporal->Open();
  if (!CdsTemporal->IsEmpty()) menu->addSeparator();
  for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next()) {
    // Number 3 with name "Carta" becomes "&3 Carta", from which ClickCombinacionWord gets 3 back
    // through NumeroDeMenu.
    const QString caption = QStringLiteral("&") + CdsTemporal->FieldByName(QStringLiteral("RMT_CWOR"))->AsString() +
                            ' ' + CdsTemporal->FieldByName(QStringLiteral("NOM_CWOR"))->AsString().trimmed();
    QAction* a = menu->addAction(caption);
    guardedConnect(a, &QAction::triggered, this, [this, a] { ClickCombinacionWord(a); });
  }
  CdsTemporal->Close();
}

// The creation form filled for this form and its main dataset.
static std::unique_ptr<TFrmCrearWord> newMergeForm(TfrmFormaMaestro* form) {
  // The caller owns the form through the unique_ptr, so it goes away at the end of the caller's
  // scope, also on an error. The definitions are not open yet: callers run AbrirDefiniciones
  // themselves.
  auto f = std::make_unique<TFrmCrearWord>(form, form->DCOMCnction);
  // toInt gives 0 when the company code is not a number.
  f->gSmCodiEmpr = gStCodEmpr.toInt();
  f->gStCodiUsua = gStCodUsua;
  f->gStNombProg = gStNomProg;
  f->gBoUsuaAudi = gBoUsuaAudi;
  f->gStForma = form->objectName();
  f->gQrPrinc = form->MainDataSet();
  f->gBoCreoReporte = false;
  f->gBoGeneroReporte = false;
  return f;
}

void TfrmFormaMaestro::SpBAyudaClick() {
  // Declared before the work starts, so its destructor clears the busy state on a normal close and
  // on an error alike.
  struct CursorBack {
    ~CursorBack() { platform::ui().setBusy(false); }
  } cursorBack;
  withPrefix(QStringLiteral("Se produjo un error durante la creación de la combinación de correspondencia: "), [&] {
    auto f = newMergeForm(this);
    f->AbrirDefiniciones();
    f->CargarCampos();
    f->setWindowTitle(reports::wordCaption());
    platform::ui().runModal(*f);
    // The flag starts false in newMergeForm, so closing the form without creating a definition
    // leaves the submenu as it is.
    if (f->gBoCreoReporte) CargarMenuWord();
  });
}

void TfrmFormaMaestro::ClickCombinacionWord(QAction* sender) {
  platform::BusyCursor busy;
  withPrefix(QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: "), [&] {
    auto f = newMergeForm(this);
    f->AbrirDefiniciones();
    SClientDataSet* defs = f->CdsGnCword;
    // If the definition no longer exists, for example because it was deleted after the submenu was
    // loaded, the click ends without a message.
    if (!defs->Locate(QStringLiteral("RMT_CWOR"), NumeroDeMenu(sender->text()))) return;
    const QString plan = reports::storedPath(defs->FieldByName(QStringLiteral("RUT_PLAN"))->AsString());
    const QString data = reports::storedPath(defs->FieldByName(QStringLiteral("RUT_DATA"))->AsString());
    // Both files are checked before anything is written. The data file must already exist too,
    // although it is about to be generated again.
    if (!QFileInfo(plan).isFile())
      throw Exception(QStringLiteral("Archivo de Plantilla de Word ") + plan + QStringLiteral(" no Encontrato."));
    if (!QFileInfo(data).isFile())
      throw Exception(QStringLiteral("Archivo de Datos para Combinación ") + data + QStringLiteral(" no Encontrato."));
    QStringList codes, titles;
    f->GenerarListas(codes, titles, defs->FieldByName(QStringLiteral("CAM_GENE"))->AsString());
    // The data file is written before the template is opened, so the merge finds the current rows.
    // The columns come from the field list stored in CAM_GENE.
    f->GenerarArchivoPlano(data, codes, titles);
    f->AbrirAplicacionWord(plan);
  });
}

void TfrmFormaMaestro::EliminarCombinacionWord1Click() {
  bool deleted = false;
  withPrefix(QStringLiteral("Se produjo un error durante la eliminación de la combinación de correspondencia: "), [&] {
    TFrmEliminarWord dlg(this, DCOMCnction);
    dlg.Cargar(gStNomProg);
    // This return leaves only the lambda. With deleted still false, the submenu is not reloaded
    // after a cancel or when nothing was removed.
    if (platform::ui().runModal(dlg) != platform::mrOk || !dlg.EliminoPlantilla()) return;
    deleted = true;
    SClientDataSet* defs = dlg.CdsGnCword;
    for (const QString& number : dlg.VLC->CodigosSeleccionados()) {
      // A selected number without a matching row is skipped, and the rest are still processed.
      if (!defs->Locate(QStringLiteral("RMT_CWOR"), number.toInt())) continue;
      // Both paths are read before Delete, because afterwards the dataset no longer stands on this
      // row.
      const QString plan = reports::storedPath(defs->FieldByName(QStringLiteral("RUT_PLAN"))->AsString());
      const QString data = reports::storedPath(defs->FieldByName(QStringLiteral("RUT_DATA"))->AsString());
      // The row goes first: when the server refuses it, the files stay.
      defs->Delete();
      for (const QString& path : {plan, data})
        if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
    }
  });
  if (deleted) CargarMenuWord();
}

void TfrmFormaMaestro::EditarCombinacionWord1Click() {
  struct MenuAfter {
    TfrmFormaMaestro* form;
    // Runs after the dialog is gone, also while an error is on its way out. An exception escaping
    // a destructor then would end the program, so the reload goes through guarded.
    ~MenuAfter() {
      form->guarded([this] { form->CargarMenuWord(); });
    }
  } menuAfter{this};
  withPrefix(QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: "), [&] {
    TFrmEditarWord dlg(this, DCOMCnction);
    dlg.Cargar(gStNomProg);
    platform::ui().runModal(dlg);
  });
}
