#pragma once
// TfrmFormaMaestro: the master form every maintenance form derives from. It
// lays out the toolbar, grid, detail box, auditor panel, status bar and
// menus; its start-up (FormCreate) logs the program in, checks the launch
// marker and the user's access, applies the rights and fills the company
// list; around the main dataset it checks rights before insert, edit and
// delete, confirms deletes, shows the record count, copies and pastes whole
// records with fresh audit stamps, and shows errors through the suite's
// error library. It chooses the company and filters the grid: query by
// example, the saved-query drop-down, the audit-date filter and the host's
// record condition.
#include "controls/UVNavegador.h"
#include "data/UCliAncestro.h"
#include "contract/RightsText.h"
#include "contract/LoginReply.h"
#include "framework/UGnUpdate.h"
#include "platform/db/IAppServer.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/DBControlErrors.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QGridLayout;
class QKeyEvent;
class QLineEdit;

class SClientDataSet;
class SDataSource;
class SDCOMConnection;
class TVelmorDBgrid;
class TVNavegador;
class TVrCmbCodigo;
class TVSDBQbe;
class TDBEdit;
class TDBRadioGroup;
class TDBText;
class TVNotas;
class TVDatasetLog;

namespace platform {
class LibraryLoader;
}
namespace reportengine {
class Report;
}
class SiblingLibrary;
class TField;

class TfrmFormaMaestro : public TFrmCliAncestro {
  Q_OBJECT
 public:
  explicit TfrmFormaMaestro(QWidget* parent = nullptr);
  ~TfrmFormaMaestro() override;

  // ---- start-up
  // The master form's own creation handler (bare master forms only).
  void GnNormaFormCreate();
  // The start-up sequence. Errors are shown (through AppException once it
  // is installed, else the default error box) and end the start-up early.
  virtual void FormCreate();
  // The generic remote call over the form's own connection DCOMCnction.
  using TFrmCliAncestro::ExecRemoteFunction;
  int ExecRemoteFunction(const QString& FunctionName, const QVariant& pDataIn, QVariant& pDataOut,
                         QString& pStError);
  // Status-panel hints of buttons.
  void ObjectMouseEnter(QObject* sender);
  void ObjectMouseLeave(QObject* sender);
  // Focuses the grid column named by a column item of the grid's pop-up menu.
  void SetupColumnaGrilla(QAction* sender);

  // ---- main dataset hooks
  void AfterOpenMaestro(TDataSet* dataSet);
  void BeforeDeleteMaestro(TDataSet* dataSet);
  void BeforeEditMaestro(TDataSet* dataSet);
  void BeforeInsertMaestro(TDataSet* dataSet);
  void dtsFrmDataChange(QObject* sender, TField* field);

  // ---- editing commands
  void SpbCortarClick();
  void spCopiarClick();
  void SpeedButton2Click() { spCopiarClick(); }
  void SpbPegarClick();
  void SpeedButton4Click() { SpbPegarClick(); }
  void SpeedButton1Click();
  void DBGFrmDblClick() { SpeedButton1Click(); }
  void Tabla1Click();
  // Grid keys: without the insert right, Down (or Tab in the last column)
  // on the last row is swallowed; letters typed into a Tag-1 field go upper case.
  bool DBGFrmKeyDown(QKeyEvent* ev);
  void DBGFrmKeyPress(QChar& key);

  // ---- company and filters
  // Company change: reopens the company record, empties the grid, colours
  // the status panels, announces the company to the server, keeps the
  // statement as the company snapshot and reloads the program's flags.
  void cmbEmpresaChange();
  // Runs first when the QBE button is pressed (before its dialog).
  void DBQbe1Click();
  // Presses the QBE button.
  void QBE1Click();
  // Saved-query drop-down: the face lists the form's saved queries, the
  // pop-up wires its items, an item applies its query.
  void TBtnFiltroClick();
  void PpFiltroPopup();
  void MyPopupHandler(QAction* sender);
  // Audit-date filter: shows the panel, applies the dates, checks them.
  void SpFiltroFechaClick();
  void SpFecFiltrClick();
  // Raises "Formato de Fecha no Válido" (the edit keeps the focus) when the
  // edit's text is not a date.
  void EdtFecFiltExit(QLineEdit* sender);
  // Only digits, the date separator and editing keys pass; others become 0.
  void EdtFecFiltKeyPress(QChar& key);
  // Next "AND name = value" piece of pCadena (see FilterRules).
  void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStValo, QString& pStVari);
  // The alias of the main table in the main dataset's statement; empty when none.
  QString AliasTablaPrincipal() const;
  // The main statement as it was right after the last company change.
  const QString& CompanySnapshot() const { return m_companySnapshot; }
  // Local folder of the form's saved queries.
  QString SavedQueryFolder() const;

  // Grid colour commands of the pop-up menu.
  void ColorFocoClick();
  void ColorFilaAClick();
  void ColorFilaBClick();
  void DesactivarColoresClick();
  void ColoresDefaultClick();

  // ---- exports
  // Spreadsheet export of the main dataset, or of gStSqlExcel when a form sets it.
  void SpBExcelClick();
  // Tree-level columns of the export query's records.
  void ExpExcelOnCalcFields(TDataSet* DataSet);

  // ---- errors, modal windows, close
  // Shows an error through the suite's error library (EAbort: nothing).
  // Raises "No se ha sido posible cargar la librería de Errores:
  // VMiError.dll." when the library cannot be loaded.
  void AppException(const std::exception* e);
  // Runs a handler and shows what it raises (the application's exception
  // handling of every event of the form).
  template <class F>
  void guarded(F&& f) {
    try {
      f();
    } catch (...) {
      handleCurrentException();
    }
  }
  void handleCurrentException();
  // An error a data-aware control raised while handling the user (EAbort: nothing).
  void showControlException(const std::exception& e);
  void ApplicationEventsModalBegin();
  void ApplicationEventsModalEnd();
  // Close handler: colour settings, then ActualizarSalidas on the server.
  void FormClose();
  void FormDestroy();

  // ---- exports: desktop database (chosen fields), text and XML files
  void spAccessExportClick();
  void Texto1Click();
  void MnuIExportXMLClick();
  // Writes the main dataset to fileName: mode 1 text, mode 2 XML.
  void ExportarArchivo(int mode, const QString& fileName);

  // ---- group delete and group update
  void LogRegistro1Click();  // group delete, record by record
  void LogGeneral1Click();   // group delete, one statement
  void LogRegistro2Click();  // group update, record by record
  void LogGeneral2Click();   // group update, one statement
  // Appends the group DELETE of the main query to pStSql.
  void GenerarSqlBorrado(QStringList& pStSql) const;
  // True when the main query reads exactly one table.
  bool EsTablaUnica() const;
  void GrabarLogGrupo(const QString& statement, const QString& type);

  // ---- word-processor mail merge (UgnnormaWord.cpp)
  void SpBAyudaClick();
  void ClickCombinacionWord(QAction* sender);
  void EliminarCombinacionWord1Click();
  void EditarCombinacionWord1Click();
  void CargarMenuWord();
  // The "Combinacion con &Word" submenu of "Herramientas" (added last when missing).
  QMenu* MenuCombinacionWord();

  // ---- help and information (UgnnormaHelp.cpp)
  void Ayuda1Click();
  void AcercadeVelmoR1Click();
  void ImgVelmoRClick() { AcercadeVelmoR1Click(); }
  void MnuParametrosDependInfoClick();  // "Librerías Vinculadas"
  void MnuIGnQuenfClick();              // "Quen&Flags"
  // Shows a hint in the status panel (the fixed caption when empty).
  void MostrarAyuda(const QString& hint);

  // ---- dynamic reports (UgnnormaReports.cpp)
  void SpdBttnReportesClick();
  void ClickReporteDinamico(QAction* item);
  void EliminarReportesDinamicos1Click();
  void EditarReporteDinamicos1Click();
  // Rebuilds the "&Reportes" submenu: the fixed items, then the program's
  // stored reports.
  void CargarMenuReportes();
  // Hooks the preview windows of every report the given components own (a
  // derived form calls it with its data modules).
  void QlAsignarRptPreview(const QList<QObject*>& components);

  // ---- tools menus (UgnnormaTools.cpp): "Herramientas", the export items,
  // "&Parámetros", the sibling libraries, the column sum, the calculator
  void SpdBttnCorreoClick();
  void Correo2Click();
  void SpdBttnGraphClick();
  void Eliminar2Click();
  void EditarGraficaDinamicaClick();
  // A numbered item of "&Graficas": opens that graph.
  void ClickGraficaDinamica(QAction* sender);
  void CargarMenuGraficas();
  void GenerarReportes1Click();
  void SumatoriaColumna();
  void zzz1Click();

  // The main dataset (the dataset of dtsFrm).
  TDataSet* MainDataSet() const;
  QString TituloForma() const;
  // The current rights of the session.
  const session::Rights& Rights() const { return m_rights; }
  // True once the start-up asked the host's message loop to end.
  bool QuitRequested() const { return m_quitRequested; }
  // The login reply as read at start-up.
  const login::Reply& LoginReply() const { return m_reply; }

  // ---- components (objectName = the member's name)
  QMenuBar* MMnFrm = nullptr;
  QFrame* GridPanel1 = nullptr;
  QFrame* PnlVelmoR = nullptr;
  QLabel* ImgVelmor = nullptr;
  QFrame* PnlMenu = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* spbReporte = nullptr;
  QToolButton* SpBAyuda = nullptr;
  QToolButton* SpdBttnCorreo = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* spbPreview = nullptr;
  QToolButton* SpdBttnGraph = nullptr;
  QToolButton* SpdBttnReportes = nullptr;
  QToolButton* SpExportaExcel = nullptr;
  TVSDBQbe* DBQbe1 = nullptr;
  TVNotas* NotasVelmor = nullptr;
  QToolButton* SpFiltroFecha = nullptr;
  QToolButton* spAccessExport = nullptr;
  TVrCmbCodigo* cmbEmpresa = nullptr;
  QFrame* PnlFecFilt = nullptr;
  QFrame* PnlFiltQbe = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* TBtnFiltro = nullptr;
  QMenu* PpFiltro = nullptr;
  // Audit-date controls (CrearFiltroFecha).
  QToolButton* SpFecFiltr = nullptr;
  QLineEdit* EdtFecIfil = nullptr;
  QLineEdit* EdtFecFfil = nullptr;
  TVNavegador* VNvgdrFrm = nullptr;

  QFrame* PnlGrdFrm = nullptr;
  TVelmorDBgrid* DBGFrm = nullptr;
  QScrollArea* ScBFrm = nullptr;
  // The detail box's contents: derived forms add their groups here,
  // above the auditor panel.
  QWidget* ScBFrmClient = nullptr;
  QVBoxLayout* ScBFrmLayout = nullptr;
  QFrame* pnlAuditor = nullptr;
  TDBEdit* DBEdtActUsua = nullptr;
  TDBEdit* DBEdtActHora = nullptr;
  TDBRadioGroup* dbrgAuditor = nullptr;

  QFrame* PnlStatus = nullptr;
  QLabel* Panel4 = nullptr;
  QLabel* PD = nullptr;
  TDBText* pnlEmpresa = nullptr;
  QLabel* pnlUsuario = nullptr;
  QLabel* pnlPrograma = nullptr;
  QLabel* pnlMotor = nullptr;

  QMenu* PpMGrilla = nullptr;
  QAction* ColorFoco1 = nullptr;
  QAction* DesactivarColores1 = nullptr;
  QAction* ColoresDefault1 = nullptr;
  QAction* ColorFilaA1 = nullptr;
  QAction* ColorFilaB1 = nullptr;

  QMenu* Archivo1 = nullptr;
  QAction* Imprimir3 = nullptr;
  QAction* PrepararPgina1 = nullptr;
  QAction* Imprimir1 = nullptr;
  QAction* GenerarReportes1 = nullptr;
  QMenu* Edicion1 = nullptr;
  QAction* Cortar1 = nullptr;
  QAction* Copiar1 = nullptr;
  QAction* Pegar1 = nullptr;
  QAction* QBE1 = nullptr;
  QAction* Tabla1 = nullptr;
  QMenu* BorradoenGrupo1 = nullptr;
  QAction* LogRegistro1 = nullptr;
  QAction* LogGeneral1 = nullptr;
  QMenu* ActualizacionenGrupo1 = nullptr;
  QAction* LogRegistro2 = nullptr;
  QAction* LogGeneral2 = nullptr;
  QMenu* Exportar1 = nullptr;
  QAction* Texto1 = nullptr;
  QAction* MnuIExportXML = nullptr;
  QMenu* Correo1 = nullptr;
  QMenu* N1 = nullptr;
  QAction* Ayuda1 = nullptr;
  QAction* zzz1 = nullptr;
  QAction* AcercadeVelmoR1 = nullptr;
  QAction* InfoBde = nullptr;
  // Tools menus (built at the first show) and "&Parámetros" (GnNormaFormCreate).
  QAction* Correo2 = nullptr;
  QMenu* Reportes1 = nullptr;
  QMenu* Graficas1 = nullptr;
  QMenu* CombinacionconWord1 = nullptr;
  QAction* SumatoriaColumna1 = nullptr;
  QAction* Calculadora1 = nullptr;
  QAction* ExportaraExcel1 = nullptr;
  QAction* ExportaraMSAccess1 = nullptr;
  QMenu* MnuParametros = nullptr;
  QAction* MnuIGnQuenf = nullptr;
  QAction* MnuParametrosDependInfo = nullptr;

  SDataSource* dtsFrm = nullptr;
  TVDatasetLog* VDtstLgFrm = nullptr;
  SDataSource* DtsGnEmpre = nullptr;
  SClientDataSet* CdsGnEmpre = nullptr;
  SClientDataSet* CdsTemporal = nullptr;
  SClientDataSet* CdsTmpExpExcel = nullptr;
  SDCOMConnection* DCOMCnction = nullptr;

  // ---- form fields
  QString gStSvrVersion;
  QString gStSvrDate;
  bool gBoTraza = false;
  qint16 gSmCantHilos = 1;
  TButtonSet BtnNavigator;  // the navigator's visible buttons after the rights
  TListaCampos Lista;  // updatable fields of the main dataset (group update)
  QStringList ListaBeforePost;
  bool Bandera = false;
  bool gBoCopyPaste = false;
  bool gBoActivarSound = false;
  QString gStSqlExcel;

  // Process-wide: the program's flag codes, the colours-changed flag and the
  // main dataset's handlers that the hooks replaced.
  static QStringList& ProgramFlags();
  static bool& ColorsChanged();
  struct SavedHandlers {
    TDataSetNotifyEvent AfterOpen, BeforeDelete, BeforeEdit, BeforeInsert;
  };
  static SavedHandlers& Saved();
  // Process-wide: the components GnNormaFormCreate registers by name (none
  // for a form that binds its own creation handler).
  static TVListComponents*& ComponentList();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // Start-up pieces, in their order.
  void parseSession();
  void wireEvents();
  void applyRights();
  void wireComponents();
  void fillCompanies();
  void applySessionDateFormat();
  // Start-up opening: the company change, then the host's record
  // condition when it names a field of the main dataset.
  void AplicarFiltroInicial();
  // Creates the audit-date controls.
  void CrearFiltroFecha();
  // Connects the export items and button to their handlers.
  void connectExports();
  // Builds the dynamic tool menus (first QBE press).
  virtual void buildDynamicToolMenus();
  // First QBE press: opens the grid's dataset when closed and, for an
  // auditor, appends the grid columns of the three audit fields.
  void addAuditorColumns();
  void buildGridColumnMenu();
  void showEngineStatus();
  void attachNavigatorHints();
  void assignGlyphsAndHints();
  // Shows an error with the default box (before the exception display is installed).
  void defaultErrorBox(const QString& text);
  // Export buttons and menu items: their handlers and the print/export right.
  void wireExcelExport();
  void applyExportRights();

 private:
  // Start-up steps, in the order FormCreate runs them.
  void identifyProgram();
  remote::AppServerPtr connectToServer();
  bool checkUser();  // false (and the host asked to quit) without a user
  void logIn(const remote::AppServerPtr& server);
  void resetFormLists();
  void checkLaunchMarker();
  bool checkAccess();  // false (and the host asked to quit) when access is blocked
  void requestQuit();
  void takeEngineAndRights();
  void reportNoCompany();
  void openCompanyData();
  void startAuditTrail();
  void assignMenuGlyphs();
  void buildGroupUpdateList();
  void readServerInfo();

  void exportThroughQuery();
  void buildExportFields(SClientDataSet& tmp, const QVector<remote::FieldDef>& defs);

  void buildLayout();
  void wireReports();
  void CargarMenuReportesFixedItems();
  void buildMenus();
  void buildToolbar();
  void buildStatusBar();
  void buildWordAndHelp();
  void buildHelpItems();
  void buildDetailBox();
  void setEditButtonEnabled(bool enabled);
  void chooseGridColour(QChar which);
  QVariant serverDateTime();
  bool isInsideForm(QObject* o) const;

  session::Rights m_rights;
  login::Reply m_reply;
  int m_loginStatus = 0;
  bool m_exceptionDisplayInstalled = false;
  DBExceptionHandler m_previousDbHandler;  // the controls' error display before this form's
  bool m_quitRequested = false;
  bool m_closed = false;
  // The controls the open modal window disabled, to enable again at its end.
  QList<QPointer<QWidget>> m_modalDisabled;
  void disableForModal(QWidget* parent, const QWidget* modal);
  std::unique_ptr<platform::LibraryLoader> m_errorLib;
  // Tools menus: built once at the first show; the sibling libraries.
  void buildToolsMenus();
  void buildExportItems();
  void wireToolHandlers();
  QMenu* toolSubmenu(const QString& caption, const QString& name, const QString& glyph);
  // Calls an export of a sibling library (nothing when it is missing).
  void callSibling(SiblingLibrary& lib, const char* exportName, const std::function<void(void*)>& call);
  SiblingLibrary& graphLibrary();
  SiblingLibrary& mailLibrary();
  SiblingLibrary& reportManagerLibrary();
  TField* focusedField() const;
  bool m_toolsBuilt = false;
  std::unique_ptr<SiblingLibrary> m_graphLib, m_mailLib, m_reportManagerLib;
  QString m_hintPD;  // the fixed caption of PD
  void reloadProgramFlags();
  void openFiltered(TDataSet* ds, const QString& statement);
  QString m_companySnapshot;
  QString m_savedQueryForm;  // folder name ("T" + form name) of the last drop-down listing
  bool m_checkingDate = false;
};
