// The master form's start-up: FormCreate and its steps, session parsing,
// rights, the company list, the session date format and the engine status.
#include "framework/Ugnnorma.h"
#include "framework/UgnnormaHelpers.h"

#include "contract/CommaText.h"
#include "controls/Glyphs.h"
#include "controls/UVNavegador.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"
#include "data/ClassRegistry.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/LaunchMarker.h"
#include "notes/VNotas.h"
#include "framework/RecordClipboard.h"
#include "framework/StatusBarText.h"
#include "audit/VDatasetLog.h"
#include "platform/SuitePaths.h"
#include "platform/WorkstationAddress.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"
#include "qbe/VDBQBE.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <utility>

using namespace masterform;

// Runs the start-up in a fixed order, each step feeding the next: parseSession sets the connection
// identity that connectToServer opens, and the login reply supplies the access check, the rights
// and the company data. A failed check returns early after asking the application to quit. An
// exception from any step skips the remaining ones and goes to handleCurrentException.
void TfrmFormaMaestro::FormCreate() {
  try {
    identifyProgram();
    parseSession();
    wireEvents();
    const remote::AppServerPtr server = connectToServer();
    if (!checkUser()) return;
    logIn(server);
    resetFormLists();
    checkLaunchMarker();
    if (!checkAccess()) return;
    takeEngineAndRights();
    applyRights();
    wireComponents();
    if (m_reply.hasCompanies) openCompanyData();
    else reportNoCompany();
    attachNavigatorHints();
  } catch (...) {
    handleCurrentException();
  }
}

// The application name set here later titles the delete question and appears in the notes tooltip.
// The local address is read now because logIn sends it with the request.
void TfrmFormaMaestro::identifyProgram() {
  QCoreApplication::setApplicationName(NotasVelmor->TituloForma());
  ProgramFlags().clear();
  gStIpLocal = workstation::firstIPv4Address();
  gStSqlExcel.clear();
  assignGlyphsAndHints();
}

// The connection must be open before its server is asked for. When the connection is not DCOM, the
// real host is passed on through Set_Appserver, and this has to happen before the login call goes
// out.
remote::AppServerPtr TfrmFormaMaestro::connectToServer() {
  DCOMCnction->Open();
  remote::AppServerPtr server = DCOMCnction->GetServer();
  if (gStConexion != QLatin1String("DCOM")) {
    QVariantList a{gStConexion, gStServidor};
    server->call(QStringLiteral("Set_Appserver"), a);
  }
  return server;
}

// Without a user the login cannot succeed: the access check's own message
// refuses it here, instead of the server's.
bool TfrmFormaMaestro::checkUser() {
  if (!gStCodUsua.isEmpty()) return true;
  defaultErrorBox(QStringLiteral("VelmoR\rNo Existe Usuario de Conexión a VelmoR!!"));
  requestQuit();
  return false;
}

void TfrmFormaMaestro::logIn(const remote::AppServerPtr& server) {
  login::Request req{gStParamInicio, gStCodUsua, gStPassWord, gStTipoUsuario,
                     gStCodEmpr,     gStNomProg, gStIpLocal,  gStConexion};
  // Slot 0 carries the request; slots 1 and 2 are filled in by the call with the reply and the
  // error text, so the list must be a named variable that can be written to. Status 1 throws with
  // the text of slot 2, while other statuses go on to read the reply.
  QVariantList args{login::buildRequest(req), QVariant(), QString()};
  m_loginStatus = server->call(QStringLiteral("ProgramLogin"), args).toInt();
  if (m_loginStatus == 1)
    throw Exception(QStringLiteral("Error al iniciar sesión: ") + args.value(2).toString());
  m_reply = login::readReply(args.value(1));
}

// Lista is emptied here and passed to the group update dialog later in the start-up. The record
// clipboard is a shared instance, so the reset also drops a record copied before this form
// started.
void TfrmFormaMaestro::resetFormLists() {
  pnlPrograma->setText(gStNomProg);
  Lista.clear();
  ListaBeforePost.clear();
  RecordClipboard::instance().reset();
  Bandera = true;
}

void TfrmFormaMaestro::checkLaunchMarker() {
  // The marker is read and cleared at every start that gets this far, whatever the login status,
  // so it cannot serve a later start. Its absence matters only for status 2.
  const LaunchMarker::Result marker = LaunchMarker::readAndClear();
  if (m_loginStatus == 2 && !marker.present())
    throw Exception(QStringLiteral(
        "No ha ejecutado el programa a través del Menú VELMOR ZOZ o el tiempo de sesión ha sido superado."));
}

// An empty user was refused before the login; a blocked one is refused here.
bool TfrmFormaMaestro::checkAccess() {
  // A blocked user sees the server's message, or a general one if the server sent none, and the
  // start-up stops before any rights are applied.
  if (!m_reply.blocked) return true;
  QString text = QStringLiteral("VelmoR\r") + m_reply.blockedMessage;
  if (m_reply.blockedMessage.isEmpty())
    text = QStringLiteral("VelmoR\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!");
  platform::ui().messageBox(text, TituloForma(), platform::MsgIcon::Error,
                            platform::MsgButtons::OK);
  requestQuit();
  return false;
}

// Ends the host's message loop once the start-up has returned.
void TfrmFormaMaestro::requestQuit() {
  // The quit is posted rather than called because QCoreApplication::quit does nothing while no
  // event loop runs. The queued event waits for the loop, and Qt deletes it after delivery.
  m_quitRequested = true;
  QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
}

// Replaces the rights string that parseSession read with the one from the login reply. It must run
// before applyRights, which derives the rights from gStPermisos; the company and user type taken
// from the earlier string stay as they are.
void TfrmFormaMaestro::takeEngineAndRights() {
  gStMotor = m_reply.motor;
  gStPermisos = m_reply.permisos;
}

void TfrmFormaMaestro::reportNoCompany() {
  defaultErrorBox(QStringLiteral("El Usuario \"") + gStCodUsua +
                  QStringLiteral("\" no tiene permisos para la(s) empresa(s) del sistema."));
}

// The rest of the start-up, once the user may work in a company.
void TfrmFormaMaestro::openCompanyData() {
  // The company is chosen first, and the session date format is in force before the initial filter
  // is applied.
  fillCompanies();
  ColorsChanged() = false;
  applySessionDateFormat();
  AplicarFiltroInicial();
  gBoCopyPaste = false;
  startAuditTrail();
  assignMenuGlyphs();
  buildToolsMenus();
  buildGroupUpdateList();
  buildGridColumnMenu();
  CrearFiltroFecha();
  // Has to come before showEngineStatus, which uses gBoTraza to choose the panel colour.
  readServerInfo();
  showEngineStatus();
}

// The log is switched on only when the form has a main dataset; otherwise the component keeps its
// present state.
void TfrmFormaMaestro::startAuditTrail() {
  if (TDataSet* ds = MainDataSet()) {
    VDtstLgFrm->setDataSet(ds);
    VDtstLgFrm->setEnabled(true);
    VDtstLgFrm->setUsuario(gStCodUsua);
  }
}

// Notes and menu glyphs; the tools menus come with their own piece.
void TfrmFormaMaestro::assignMenuGlyphs() {
  NotasVelmor->showIndicator(NotasVelmor->ExistenNotas());
  const std::pair<QAction*, const char*> menuGlyphs[] = {
      {Copiar1, "copiar"}, {Pegar1, "pegar"},   {Cortar1, "cortar"},
      {QBE1, "qbe"},       {Tabla1, "lista"},   {Imprimir3, "presentacion"},
      {PrepararPgina1, "confprint"}, {Imprimir1, "printer"}, {Ayuda1, "ayuda"}};
  for (const auto& [action, name] : menuGlyphs)
    action->setIcon(Glyphs::glyph(QString::fromLatin1(name), 1));
}

// The fields a group update may change.
void TfrmFormaMaestro::buildGroupUpdateList() {
  // The dialog object lives only for this call. Lista is what remains, and groupContext hands it
  // to every group operation.
  TFrmGnUpdate dlg(this);
  dlg.PLsGn_GenerarEstructura(MainDataSet(), Lista, DBQbe1->SQLUpperCase());
}

void TfrmFormaMaestro::readServerInfo() {
  gStSvrVersion = m_reply.svrVersion;
  gStSvrDate = m_reply.svrDate;
  gSmCantHilos = login::threadCount(m_reply);
  // Without a trace value in the reply, gBoTraza keeps its earlier setting.
  if (m_reply.hasTrace) gBoTraza = m_reply.traza;
}

// Turns the values left by the host in the session globals into the user, password, company and
// connection identity. It only prepares: nothing is opened or sent here, but connectToServer and
// logIn depend on the result.
void TfrmFormaMaestro::parseSession() {
  gStUsuarioRed = platform::SuitePaths::userName();
  gBoFiltroInicial = false;
  if (!gStFiltro.trimmed().isEmpty()) {
    if (TDataSet* ds = MainDataSet()) {
      // Both sides are raised to upper case and compared as plain text: the filter "cod_cli = 5"
      // contains the field COD_CLI, so the flag becomes true. The first match is enough. Without a
      // dataset or a matching field it stays false.
      const QString f = gStFiltro.trimmed().toUpper();
      for (TField* field : ds->FieldList())
        if (f.contains(field->FieldName().toUpper())) {
          gBoFiltroInicial = true;
          break;
        }
    }
  }
  // Cleared first so that a value the host did not supply ends up empty instead of keeping an old
  // one; checkUser then refuses an empty user.
  gStCodUsua.clear();
  gStPassWord.clear();
  gStCodEmpr.clear();
  if (!gStUsuarioHost.isEmpty()) {
    gStCodUsua = gStUsuarioHost;
    pnlUsuario->setText(gStUsuarioRed + QStringLiteral(":") + gStCodUsua);
    NotasVelmor->setUsuario(gStCodUsua);
  }
  if (!gStClaveHost.isEmpty()) gStPassWord = gStClaveHost;
  if (!gStPermisos.isEmpty()) {
    // The company goes into two globals: gStCodEmpr is the code fillCompanies looks up, and
    // gStCodEmprIni records the same starting code.
    const session::PermisosParts p = session::parsePermisos(gStPermisos);
    gStCodEmpr = p.codEmpr;
    gStCodEmprIni = p.codEmpr;
    gStTipoUsuario = p.tipoUsuario;
  }
  // The module's server classes, as an installation registers them.
  ClassRegistry::registerClass(QUuid::fromString(gStServerGUID), gStServerName);
  ClassRegistry::registerClass(QUuid::fromString(gStServerGUIDNet), gStServerNameNet);
  // The two branches set the same six properties, so no value of one identity is left behind when
  // the other is used.
  if (gStConexion == QLatin1String("DCOM")) {
    DCOMCnction->setComputerName(gStServidor);
    DCOMCnction->setServerGUID(gStServerGUID);
    DCOMCnction->setServerName(gStServerName);
    DCOMCnction->setServerGUIDNet(QString());
    DCOMCnction->setServerNameNet(QString());
    DCOMCnction->setPublicKeyToken(QString());
  } else {
    // The bridge identity runs on this machine (an empty computer); the
    // server host travels in Set_Appserver.
    DCOMCnction->setComputerName(QString());
    DCOMCnction->setServerGUID(gStServerGUIDNet);
    DCOMCnction->setServerName(gStServerNameNet);
    DCOMCnction->setServerGUIDNet(gStServerGUIDNet);
    DCOMCnction->setServerNameNet(gStServerNameNet);
    DCOMCnction->setPublicKeyToken(gStPublicKeyToken);
  }
}

// Installs the error display, the application event filter and the dataset hooks. It must run only
// once for a dataset: a second run would save the form's own hooks as the previous handlers, and
// each would then call itself without end.
void TfrmFormaMaestro::wireEvents() {
  m_exceptionDisplayInstalled = true;
  // Errors raised inside the data-aware controls go to the same display.
  QPointer<TfrmFormaMaestro> form(this);
  // The QPointer becomes null when the form is destroyed, so a handler still installed does
  // nothing instead of using a dead form. The handler it replaces is kept in m_previousDbHandler.
  m_previousDbHandler = setDBExceptionHandler([form](const std::exception& e) {
    if (form) form->showControlException(e);
  });
  gBoActivarSound = false;
  // BeforeDeleteMaestro asks for confirmation itself; with the navigator's own question on, the
  // user would be asked twice.
  VNvgdrFrm->setConfirmDelete(false);
  qApp->installEventFilter(this);
  TDataSet* ds = DBQbe1->Dataset();
  if (!ds) return;
  SavedHandlers& s = Saved();
  // Starting from an empty set drops handlers of an earlier dataset. The dataset's handlers must
  // be saved before the assignments below overwrite them, because the form's hooks call them
  // afterwards.
  s = SavedHandlers{};
  if (ds->AfterOpen) s.AfterOpen = ds->AfterOpen;
  if (ds->BeforeDelete) s.BeforeDelete = ds->BeforeDelete;
  if (ds->BeforeEdit) s.BeforeEdit = ds->BeforeEdit;
  if (ds->BeforeInsert) s.BeforeInsert = ds->BeforeInsert;
  QPointer<TfrmFormaMaestro> self(this);
  ds->AfterOpen = [self](TDataSet* d) { if (self) self->AfterOpenMaestro(d); };
  ds->BeforeDelete = [self](TDataSet* d) { if (self) self->BeforeDeleteMaestro(d); };
  ds->BeforeEdit = [self](TDataSet* d) { if (self) self->BeforeEditMaestro(d); };
  ds->BeforeInsert = [self](TDataSet* d) { if (self) self->BeforeInsertMaestro(d); };
}

// Turns the rights string into what the user sees and into the strings the dataset hooks test.
// Navigator buttons and tool buttons are only hidden or disabled, never brought back, so a granted
// right leaves them as they were; the group menu entries are set both ways.
void TfrmFormaMaestro::applyRights() {
  m_rights = session::deriveRights(gStPermisos);
  gBoUsuaAudi = m_rights.isAuditor();
  const auto& r = m_rights;
  if (!r.mayBrowse()) {
    for (auto b : {nbFirst, nbPrior, nbNext, nbLast}) setNavVisible(VNvgdrFrm, b, false);
    DBQbe1->setEnabled(false);
  }
  if (!r.mayModify()) {
    // Hiding the button is not enough by itself, since with AutoEdit on, typing in a bound control
    // starts an edit.
    dtsFrm->setAutoEdit(false);
    setNavVisible(VNvgdrFrm, nbEdit, false);
  }
  if (!r.mayInsert()) setNavVisible(VNvgdrFrm, nbInsert, false);
  if (!r.mayDelete()) setNavVisible(VNvgdrFrm, nbDelete, false);
  if (!r.mayPrint())
    for (QWidget* w : std::initializer_list<QWidget*>{spbReporte, spbPreview, SpdBttnGraph,
                                                       SpdBttnReportes, SpExportaExcel, spAccessExport})
      w->setEnabled(false);
  applyExportRights();
  if (!r.mayPrint()) {
    Imprimir3->setEnabled(false);
    Imprimir1->setEnabled(false);
  }
  // Every navigator of the detail box follows the same four rights.
  for (TVNavegador* nav : ScBFrm->findChildren<TVNavegador*>()) {
    try {
      if (!r.mayBrowse())
        for (auto b : {nbFirst, nbPrior, nbNext, nbLast}) setNavVisible(nav, b, false);
      if (!r.mayModify()) {
        // A detail navigator may have no data source, and a source may have no dataset, so both
        // are checked before use.
        if (nav->DataSource()) nav->DataSource()->setAutoEdit(false);
        setNavVisible(nav, nbEdit, false);
      }
      if (!r.mayInsert()) setNavVisible(nav, nbInsert, false);
      if (!r.mayDelete()) setNavVisible(nav, nbDelete, false);
      // Post and Cancel are still needed while one kind of change is allowed. A user who may
      // insert but not modify or delete loses Edit and Delete and keeps these two, and the dataset
      // stays writable.
      if (!r.mayModify() && !r.mayInsert() && !r.mayDelete()) {
        setNavVisible(nav, nbPost, false);
        setNavVisible(nav, nbCancel, false);
        if (nav->DataSource() && nav->DataSource()->DataSet())
          nav->DataSource()->DataSet()->setReadOnly(true);
      }
    } catch (...) {
      // A detail navigator whose dataset refuses the change keeps going with
      // the others; the server checks every change against the rights anyway.
    }
  }
  if (!r.mayModify() && !r.mayInsert() && !r.mayDelete()) {
    setNavVisible(VNvgdrFrm, nbPost, false);
    setNavVisible(VNvgdrFrm, nbCancel, false);
    // Read-only is set only when all three rights are refused, because it would also block a
    // change that is still granted.
    if (TDataSet* ds = MainDataSet()) ds->setReadOnly(true);
  }
  // The parent menu disappears only when both of its entries are refused, so the user never meets
  // an empty submenu.
  BorradoenGrupo1->menuAction()->setVisible(r.mayGroupDeleteRecord() || r.mayGroupDeleteGeneral());
  LogRegistro1->setVisible(r.mayGroupDeleteRecord());
  LogGeneral1->setVisible(r.mayGroupDeleteGeneral());
  ActualizacionenGrupo1->menuAction()->setVisible(r.mayGroupUpdateRecord() || r.mayGroupUpdateGeneral());
  LogRegistro2->setVisible(r.mayGroupUpdateRecord());
  LogGeneral2->setVisible(r.mayGroupUpdateGeneral());
  // The dataset hooks, the paste and the grid's key handler compare these strings with "N", so a
  // refused action is also stopped when it does not come from a navigator button.
  gStPermBorrar = r.borrar();
  gStPermModificar = r.modificar();
  gStPermInsertar = r.insertar();
  gStPermConsultar = r.consultar();
  gStPermImprimir = r.imprimir();
  // Taken last, so it records the set of buttons left after the rights have been applied.
  BtnNavigator = VNvgdrFrm->VisibleButtons();
}

void TfrmFormaMaestro::wireComponents() {
  // findChildren searches the whole tree below the form, so controls inside nested panels get the
  // connection too. Controls created after this step are not reached.
  for (TVPField* lookup : findChildren<TVPField*>()) lookup->setServidor(DCOMCnction);
  for (TVNotas* notes : findChildren<TVNotas*>()) {
    notes->setServidor(DCOMCnction);
    notes->setUsuario(gStCodUsua);
    // Notes are tied to the form by its object name, not by the visible title.
    notes->setForma(objectName());
    notes->setToolTip(QStringLiteral("Notas ") + QCoreApplication::applicationName());
  }
}

void TfrmFormaMaestro::fillCompanies() {
  // The two lists are parallel: the name at a position belongs to the code at the same position.
  const QStringList codes = commatext::parse(m_reply.codes);
  const QStringList names = commatext::parse(m_reply.names);
  cmbEmpresa->setItems(names);
  cmbEmpresa->setCodigos(codes);
  // With codes 3, 7 and 9, a session company of 7 selects index 1; a company of 5 is not found and
  // falls back to index 0, company 3. An empty list gives -1, so nothing is selected.
  int index = codes.indexOf(gStCodEmpr);
  if (index < 0) index = codes.isEmpty() ? -1 : 0;
  cmbEmpresa->setItemIndex(index);
  const QString code = cmbEmpresa->CodigoSeleccionado();
  // toInt yields 0 for text that is not a number, an empty code included.
  setCurrentCompany(code.toInt());
}

void TfrmFormaMaestro::applySessionDateFormat() {
  QDateTime remembered;
  // The stored date must be read under the old format and written back under the new one. Left as
  // text, 5/3 saved as day and month would be read as the third of May once the month comes first.
  const bool hadDate = TryStrToDateTime(gStFechaCliente, remembered);
  FormatSettings.ShortDateFormat = m_reply.dateFormat;
  DBQbe1->setFormatoFecha(m_reply.dateFormat);
  // The query buttons of every window of the application (forms and
  // dialogs already made) take the session format too.
  for (QWidget* top : QApplication::topLevelWidgets())
    for (TVSDBQbe* q : top->findChildren<TVSDBQbe*>()) q->setFormatoFecha(m_reply.dateFormat);
  // Text that could not be read as a date is left untouched.
  if (hadDate) gStFechaCliente = DateTimeToStr(remembered);
}

void TfrmFormaMaestro::showEngineStatus() {
  const QString text = statusbar::engineText(m_reply.motor, m_reply.baseName, m_reply.server, gStConexion);
  InfoBde->setText(text);
  pnlMotor->setText(m_reply.motor);
  pnlMotor->setToolTip(text);
  // engineColour may return nothing, and then the panel keeps its present colour.
  if (auto c = statusbar::engineColour(m_reply.motor, gBoTraza)) setPanelColour(pnlMotor, *c);
}
