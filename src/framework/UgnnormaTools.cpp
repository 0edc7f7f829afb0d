// The master form's tools: the "Herramientas" menu and the export items
// built at the first show, the "&Parámetros" menu of the form's own
// creation, the calls into the graph, mail and report-manager libraries, the
// graph submenu, the column sum and the calculator.
#include "framework/Ugnnorma.h"

#include "controls/Glyphs.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/ColumnSum.h"
#include "framework/EnabledMirror.h"
#include "framework/SiblingLibrary.h"
#include "framework/ToolPrograms.h"
#include "platform/ComString.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "reports/DynamicReportMenu.h"
#include "satellites/VMiCorreo/VMiCorreo.h"
#include "satellites/VMiManRepo/VMiManRepo.h"
#include "satellites/VMirGrafica/VMirGrafica.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// The object name is kept apart from the visible caption, so code that looks the action up by name
// does not depend on its wording. An empty glyph leaves the item without an icon, as both
// "&Parámetros" items do.
QAction* toolItem(QMenu* menu, const QString& name, const QString& caption, const QString& glyph) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!glyph.isEmpty()) a->setIcon(Glyphs::glyph(glyph, 1));
  return a;
}

// The fixed start of the report, graph and Word submenus.
template <class F1, class F2, class F3>
void addFixedItems(TfrmFormaMaestro* form, QMenu* menu, F1 insert, F2 remove, F3 edit) {
  // The handlers arrive as separate template parameters, and the callers pass plain members of the
  // form. The compiler would therefore accept them in the wrong order: each call must give insert,
  // delete and edit in that sequence.
  guardedConnect(menu->addAction(QStringLiteral("&Insertar")), &QAction::triggered, form, insert);
  guardedConnect(menu->addAction(QStringLiteral("&Eliminar")), &QAction::triggered, form, remove);
  guardedConnect(menu->addAction(QStringLiteral("E&ditar")), &QAction::triggered, form, edit);
}

// Puts the default cursor back when the scope ends, on every path: a
// library that failed or returned early may leave a busy cursor behind.
struct DefaultCursorAfter {
  // Qt stacks override cursors, so a single restore would only uncover the one below. With two
  // pushed, the loop runs twice and ends when none is left. It also drops overrides that a caller
  // pushed before this scope began.
  ~DefaultCursorAfter() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
};

// A COM string for the length of one library call.
platform::ComString com(const QString& text) { return platform::ComString(text); }

}  // namespace

// ---- building the menus

void TfrmFormaMaestro::wireToolHandlers() {
  guardedConnect(SpdBttnCorreo, &QToolButton::clicked, this, &TfrmFormaMaestro::SpdBttnCorreoClick);
  guardedConnect(SpdBttnGraph, &QToolButton::clicked, this, &TfrmFormaMaestro::SpdBttnGraphClick);
  guardedConnect(GenerarReportes1, &QAction::triggered, this, &TfrmFormaMaestro::GenerarReportes1Click);
  // zzz1 stays connected even though buildToolsMenus hides it later. The "Calculadora" item built
  // there ends in the same handler.
  guardedConnect(zzz1, &QAction::triggered, this, &TfrmFormaMaestro::zzz1Click);
}

// The name goes on both the menu and its menu action, because they are separate objects: a search
// among the actions of Correo1 sees only the action, a search among menus only the menu.
QMenu* TfrmFormaMaestro::toolSubmenu(const QString& caption, const QString& name, const QString& glyph) {
  QMenu* m = Correo1->addMenu(Glyphs::glyph(glyph, 1), caption);
  m->setObjectName(name);
  m->menuAction()->setObjectName(name);
  return m;
}

void TfrmFormaMaestro::buildToolsMenus() {
  if (m_toolsBuilt) return;
  // Set before anything is built, so a second call returns at once and cannot add the items twice,
  // even when the first one stopped halfway.
  m_toolsBuilt = true;
  Correo2 = toolItem(Correo1, QStringLiteral("Correo2"), QStringLiteral("&Correo"), QStringLiteral("correo"));
  guardedConnect(Correo2, &QAction::triggered, this, &TfrmFormaMaestro::Correo2Click);
  Correo1->addSeparator();
  // Reports and graphs go with the right that governs the graph button.
  Reportes1 = toolSubmenu(QStringLiteral("&Reportes"), QStringLiteral("Reportes1"), QStringLiteral("reportes"));
  // The mirror acts on the action that opens the submenu, not on the entries inside. Those entries
  // can be cleared and rebuilt without having to be tied to the button again.
  new EnabledMirror(SpdBttnGraph, Reportes1->menuAction());
  addFixedItems(this, Reportes1, &TfrmFormaMaestro::SpdBttnReportesClick,
                &TfrmFormaMaestro::EliminarReportesDinamicos1Click, &TfrmFormaMaestro::EditarReporteDinamicos1Click);
  Graficas1 = toolSubmenu(QStringLiteral("&Graficas"), QStringLiteral("Graficas1"), QStringLiteral("graficas"));
  new EnabledMirror(SpdBttnGraph, Graficas1->menuAction());
  // "Insertar" runs the same handler as the graph button. CargarMenuGraficas repeats this call
  // with the same three handlers after clearing the submenu, so a change here must be made there
  // too.
  addFixedItems(this, Graficas1, &TfrmFormaMaestro::SpdBttnGraphClick, &TfrmFormaMaestro::Eliminar2Click,
                &TfrmFormaMaestro::EditarGraficaDinamicaClick);
  // This caption must stay equal to kWordMenuCaption in the Word code. MenuCombinacionWord finds
  // the submenu by its text and would add a second one if the two differed.
  CombinacionconWord1 = toolSubmenu(QStringLiteral("Combinacion con &Word"), QStringLiteral("CombinacionconWord1"),
                                    QStringLiteral("word"));
  // Despite its name, SpBAyudaClick opens the creation form for a mail merge, which is why it
  // serves as "Insertar" here.
  addFixedItems(this, CombinacionconWord1, &TfrmFormaMaestro::SpBAyudaClick,
                &TfrmFormaMaestro::EliminarCombinacionWord1Click, &TfrmFormaMaestro::EditarCombinacionWord1Click);
  Correo1->addSeparator();
  SumatoriaColumna1 = toolItem(Correo1, QStringLiteral("SumatoriaColumna1"), QStringLiteral("&Sumatoria Columna"),
                               QStringLiteral("sumatoria"));
  guardedConnect(SumatoriaColumna1, &QAction::triggered, this, &TfrmFormaMaestro::SumatoriaColumna);
  Calculadora1 = toolItem(Correo1, QStringLiteral("Calculadora1"), QStringLiteral("Calculadora"),
                          QStringLiteral("calculadora"));
  guardedConnect(Calculadora1, &QAction::triggered, this, &TfrmFormaMaestro::zzz1Click);
  // The calculator now lives in "Herramientas".
  zzz1->setVisible(false);
  // N4 is searched by object name among the actions of N1. When there is no such action the loop
  // simply changes nothing.
  for (QAction* a : N1->actions())
    if (a->objectName() == QLatin1String("N4")) a->setVisible(false);
  buildExportItems();
}

void TfrmFormaMaestro::buildExportItems() {
  ExportaraExcel1 = toolItem(Exportar1, QStringLiteral("ExportaraExcel1"), QStringLiteral("&Exportar a Excel"),
                             QStringLiteral("excel"));
  // The item follows the enabled state of its export button, so the right to export is decided in
  // one place. The click itself goes straight to the handler and does not pass through the button.
  new EnabledMirror(SpExportaExcel, ExportaraExcel1);
  guardedConnect(ExportaraExcel1, &QAction::triggered, this, &TfrmFormaMaestro::SpBExcelClick);
  ExportaraMSAccess1 = toolItem(Exportar1, QStringLiteral("ExportaraMSAccess1"),
                                QStringLiteral("Exportar a MS Acces&s"), QStringLiteral("TVAccessExport"));
  new EnabledMirror(spAccessExport, ExportaraMSAccess1);
  guardedConnect(ExportaraMSAccess1, &QAction::triggered, this, &TfrmFormaMaestro::spAccessExportClick);
}

// The first QBE press fills the numbered entries of the three submenus.
void TfrmFormaMaestro::buildDynamicToolMenus() {
  CargarMenuReportes();
  // The graph and Word loaders both run their query on CdsTemporal and close it when done, so they
  // have to run one after the other, never nested.
  CargarMenuGraficas();
  CargarMenuWord();
}

void TfrmFormaMaestro::GnNormaFormCreate() {
  // ComponentList returns a reference to the shared pointer, so this assignment stores the new
  // list for later callers. The first form to get here creates it and the following ones add to
  // it.
  if (!ComponentList()) ComponentList() = new TVListComponents;
  MnuParametros = new QMenu(QStringLiteral("&Parámetros"), MMnFrm);
  MnuParametros->setObjectName(QStringLiteral("MnuParametros"));
  MnuParametros->menuAction()->setObjectName(QStringLiteral("MnuParametros"));
  // insertMenu places the new menu just before the action of N1, so N1 must already be in the menu
  // bar.
  MMnFrm->insertMenu(N1->menuAction(), MnuParametros);
  MnuIGnQuenf = toolItem(MnuParametros, QStringLiteral("MnuIGnQuenf"), QStringLiteral("Quen&Flags"), QString());
  MnuParametrosDependInfo = toolItem(MnuParametros, QStringLiteral("MnuParametrosDependInfo"),
                                     QStringLiteral("Librerías Vinculadas"), QString());
  guardedConnect(MnuIGnQuenf, &QAction::triggered, this, &TfrmFormaMaestro::MnuIGnQuenfClick);
  guardedConnect(MnuParametrosDependInfo, &QAction::triggered, this,
                 &TfrmFormaMaestro::MnuParametrosDependInfoClick);
  ComponentList()->Append(MnuParametros);
  ComponentList()->Append(MnuIGnQuenf);
  ComponentList()->Append(MnuParametrosDependInfo);
}

// ---- the sibling libraries

namespace {

// The form's handle of one library, made on first use.
SiblingLibrary& libraryIn(std::unique_ptr<SiblingLibrary>& slot, const char* fileName, const char* failureMessage) {
  // The slot is a member of the form, so each form keeps its own handle, and later calls get the
  // same one back. The name and message are used only on the first call. The message is read as
  // UTF-8 because it holds accented letters.
  if (!slot)
    slot = std::make_unique<SiblingLibrary>(QString::fromLatin1(fileName), QString::fromUtf8(failureMessage));
  return *slot;
}

}  // namespace

SiblingLibrary& TfrmFormaMaestro::graphLibrary() {
  return libraryIn(m_graphLib, "VMirGrafica.dll",
                   "No se ha sido posible cargar la librería Gráficos: VMirGrafica.dll.");
}

SiblingLibrary& TfrmFormaMaestro::mailLibrary() {
  return libraryIn(m_mailLib, "VMiCorreo.dll", "No se ha sido posible cargar la librería de Correos: VMiCorreo.dll.");
}

SiblingLibrary& TfrmFormaMaestro::reportManagerLibrary() {
  return libraryIn(m_reportManagerLib, "VMiManRepo.dll",
                   "No se ha sido posible cargar la librería de Reportes: VMiManRepo.dll.");
}

// Looks the export up by name and hands its raw address to call, which is skipped when the lookup
// gives null. Each caller casts the address to the type of the function declared in the library's
// header, so that declaration and the library must agree on parameters and calling convention:
// nothing checks it at run time. The cursor is put back whether the export is missing, the call
// returns or it throws.
void TfrmFormaMaestro::callSibling(SiblingLibrary& lib, const char* exportName,
                                   const std::function<void(void*)>& call) {
  DefaultCursorAfter restore;
  if (void* fn = lib.exportNamed(exportName)) call(fn);
}

void TfrmFormaMaestro::SpdBttnCorreoClick() {
  using Fn = decltype(&FGenerarCorreo);
  auto* cds = dynamic_cast<TClientDataSet*>(MainDataSet());
  // A main dataset of another class, or none at all, makes the cast null, and the mail library
  // then gets an empty statement.
  const QString sql = cds ? cds->CommandText() : QString();
  callSibling(mailLibrary(), "FGenerarCorreo", [&](void* fn) {
    // The temporary COM strings live until the end of this full expression, that is, until the
    // library returns. The pointers passed here are not valid after that.
    reinterpret_cast<Fn>(fn)(window(), DCOMCnction, com(gStNomProg).get(), com(gStCodUsua).get(),
                             com(gStPassWord).get(), com(sql).get(), &platform::ui());
  });
}

// Going through the button keeps its state in force: click() does nothing while the button is
// disabled.
void TfrmFormaMaestro::Correo2Click() { SpdBttnCorreo->click(); }

void TfrmFormaMaestro::SpdBttnGraphClick() {
  using Fn = decltype(&FGenerarGrafica);
  callSibling(graphLibrary(), "FGenerarGrafica", [&](void* fn) {
    reinterpret_cast<Fn>(fn)(window(), DCOMCnction, MainDataSet(), com(gStNomProg).get(), com(gStCodUsua).get(),
                             &platform::ui());
    // Runs after the library returns, whatever the user did there, so a graph just added shows up
    // in the submenu. It is inside the callback, so a missing export causes no reload.
    CargarMenuGraficas();
  });
}

void TfrmFormaMaestro::Eliminar2Click() {
  using Fn = decltype(&FEliminarGraficaDinamica);
  callSibling(graphLibrary(), "FEliminarGraficaDinamica", [&](void* fn) {
    reinterpret_cast<Fn>(fn)(window(), DCOMCnction, com(gStNomProg).get(), &platform::ui());
    CargarMenuGraficas();
  });
}

void TfrmFormaMaestro::EditarGraficaDinamicaClick() {
  using Fn = decltype(&FEditarGraficaDinamica);
  callSibling(graphLibrary(), "FEditarGraficaDinamica", [&](void* fn) {
    reinterpret_cast<Fn>(fn)(window(), DCOMCnction, com(gStNomProg).get(), &platform::ui());
    CargarMenuGraficas();
  });
}

void TfrmFormaMaestro::ClickGraficaDinamica(QAction* sender) {
  using Fn = decltype(&FAbrirGraficaDinamica);
  // The number is read back from the entry's text, the only place it is kept. For "&12 Ventas",
  // NumeroDeMenu takes "&12", drops the "&" and returns 12. The library receives it as a 16-bit
  // integer.
  const auto number = static_cast<std::int16_t>(NumeroDeMenu(sender->text()));
  callSibling(graphLibrary(), "FAbrirGraficaDinamica", [&](void* fn) {
    reinterpret_cast<Fn>(fn)(window(), DCOMCnction, number, com(gStNomProg).get(), MainDataSet(),
                             &platform::ui());
  });
}

void TfrmFormaMaestro::GenerarReportes1Click() {
  using SetFn = decltype(&FijarContexto);
  using ShowFn = decltype(&MostrarPantalla);
  callSibling(reportManagerLibrary(), "MostrarPantalla", [&](void* fn) {
    // The context has to be set before the screen is shown, since MostrarPantalla takes no
    // arguments. If FijarContexto is not found, this step is skipped and the screen still opens.
    if (auto set = reportManagerLibrary().function<SetFn>("FijarContexto"))
      set(window(), DCOMCnction, com(gStNomProg).get(), MainDataSet(), &platform::ui());
    reinterpret_cast<ShowFn>(fn)();
  });
}

// ---- the graph submenu

void TfrmFormaMaestro::CargarMenuGraficas() {
  DefaultCursorAfter restore;
  // A start-up that stopped early (no company, an error) built no tools
  // menu; the graph button still works.
  if (!Graficas1) return;
  // Clearing also removes the three fixed items, so they are added again before the numbered ones.
  Graficas1->clear();
  addFixedItems(this, Graficas1, &TfrmFormaMaestro::SpdBttnGraphClick, &TfrmFormaMaestro::Eliminar2Click,
                &TfrmFormaMaestro::EditarGraficaDinamicaClick);
  // CdsTemporal is a scratch dataset shared with the Word submenu and the column sum. It is closed
  // before its text changes, and the parameter is filled between setting the text and opening.
  CdsTemporal->Close();
  CdsTemporal->setCommandText(QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "));
  CdsTemporal->ParamByName(QStringLiteral("P_FOR_DGRA"))->setAsString(gStNomProg);
  CdsTemporal->Open();
  // The separator appears only when there are entries to put below it.
  if (!CdsTemporal->IsEmpty()) Graficas1->addSeparator();
  for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next()) {
    // Number 12 with name "Ventas" gives "&12 Ventas". The blank after the number is what
    // NumeroDeMenu cuts at, so number, blank and name must stay in this order.
    QAction* a = Graficas1->addAction(QStringLiteral("&") +
                                      CdsTemporal->FieldByName(QStringLiteral("RMT_DGRA"))->AsString().trimmed() +
                                      QLatin1Char(' ') +
                                      CdsTemporal->FieldByName(QStringLiteral("NOM_DGRA"))->AsString().trimmed());
    // Each lambda keeps its own action, so the handler can read the number from the entry that was
    // clicked.
    guardedConnect(a, &QAction::triggered, this, [this, a] { ClickGraficaDinamica(a); });
  }
  CdsTemporal->Close();
}

// ---- column sum and calculator

// The field of the focused data-aware edit, or of the focused grid's
// selected column (its cell editor counts as the grid).
TField* TfrmFormaMaestro::focusedField() const {
  // Climbs from the focused widget through its parents, so a grid's cell editor leads up to the
  // grid. Each widget is tested before the window check, and the climb ends at the first window,
  // so controls of an outer form are not considered. Without focus the result is null.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* edit = qobject_cast<TDBEdit*>(w)) return edit->Field();
    if (auto* grid = qobject_cast<TVelmorDBgrid*>(w)) return grid->SelectedField();
    if (w->isWindow()) break;
  }
  return nullptr;
}

void TfrmFormaMaestro::SumatoriaColumna() {
  auto* cds = dynamic_cast<TClientDataSet*>(MainDataSet());
  if (!cds || !cds->Active() || cds->IsEmpty()) return;
  TField* field = focusedField();
  // No suitable field, or a computed one, ends the action quietly. Only a field of a type that
  // cannot be added up raises the message below.
  if (!field || ColumnSum::computed(*field)) return;
  if (!ColumnSum::summable(*field))
    throw Exception(QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
  // The sum is queried with a statement made from the main dataset's own text instead of walking
  // its rows, so the current record on screen does not move.
  const QString sql =
      ColumnSum::statement(cds->CommandText(), ColumnSum::prefix(AliasTablaPrincipal()), field->FieldName());
  platform::BusyCursor busy;
  CdsTemporal->Close();
  CdsTemporal->setCommandText(sql);
  // The new statement starts without the parameter values of the main dataset. They are copied by
  // name, not by position, and a parameter that the new statement lacks is passed over.
  for (int i = 0; i < cds->Params().Count(); ++i) {
    const TParam* from = cds->Params().Items(i);
    if (TParam* to = CdsTemporal->Params().FindParam(from->Name())) to->setValue(from->Value());
  }
  CdsTemporal->Open();
  // The value is taken before the dataset is closed, and the dataset is closed before the message
  // box, so it does not stay open while the user reads.
  const QVariant sum = CdsTemporal->Fields(0)->Value();
  CdsTemporal->Close();
  // SQL gives a null sum when there are no non-null values to add. In that case no message
  // appears, rather than a zero.
  if (sum.isNull()) return;
  platform::ui().messageBox(ColumnSum::resultText(field->DisplayLabel(), sum.toDouble()),
                            QCoreApplication::applicationName(), platform::MsgIcon::Information,
                            platform::MsgButtons::OK);
}

void TfrmFormaMaestro::zzz1Click() { ToolPrograms::startCalculator(); }

TVListComponents*& TfrmFormaMaestro::ComponentList() {
  // One pointer for the whole program, null until GnNormaFormCreate fills it. Other callers must
  // allow for null before that.
  static TVListComponents* list = nullptr;
  return list;
}
