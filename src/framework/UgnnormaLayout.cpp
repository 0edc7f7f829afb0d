// The master form's layout: menus, toolbar, detail box, status bar, the
// grid's column menu and colours, glyphs and status-panel hints.
#include "framework/Ugnnorma.h"

#include "controls/Glyphs.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"
#include "data/USDataSource.h"
#include "notes/VNotas.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "qbe/VDBQBE.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the master form's widgets in code and ties their events to the form's handlers.
// buildLayout drives it: menus, toolbar, grid with detail box, then status bar, each stored in
// form members that later steps read. dtsFrm must exist beforehand, since the toolbar links it to
// the navigator. assignGlyphsAndHints, attachNavigatorHints and buildGridColumnMenu work on
// finished widgets and so follow the build. Mouse hints are shown in the PD panel, and m_hintPD
// holds the text it returns to.
QToolButton* speedButton(QWidget* parent, const QString& name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setAutoRaise(true);
  b->setFixedSize(30, 30);
  return b;
}

QLabel* statusPanel(QWidget* parent, const QString& name, int minWidth) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(minWidth);
  // Needed for setPanelColour: it changes the palette's Window colour, which a label paints only
  // when it fills its own background.
  l->setAutoFillBackground(true);
  return l;
}

// The menu owns the action and the form's member merely points to it. The triggered signal is left
// for the caller to connect.
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// The detail box: a scroll area at least as wide as its controls, so a wide
// grid beside it does not squeeze them.
class DetailBox : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // Adds the content's width, both frame edges and a scroll bar: 300 of content, a frame of 1 and
  // a bar of 16 give 318. The bar is counted even while hidden, so its appearance does not cover
  // the controls. Before a widget is set, the content counts as 0.
  QSize minimumSizeHint() const override {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = widget() ? widget()->sizeHint().width() : 0;
    return QSize(w + 2 * frameWidth() + bar, QScrollArea::minimumSizeHint().height());
  }
  // Asks for no more than the minimum; extra width comes from the stretch the box gets in
  // buildLayout.
  QSize sizeHint() const override { return minimumSizeHint(); }
};

}  // namespace

void TfrmFormaMaestro::buildLayout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The menus must come before the toolbar, because buildToolbar calls connectExports, which uses
  // the Texto1 and MnuIExportXML items made here.
  buildMenus();
  root->setMenuBar(MMnFrm);
  buildToolbar();
  root->addWidget(GridPanel1);

  PnlGrdFrm = new QFrame(this);
  PnlGrdFrm->setObjectName(QStringLiteral("PnlGrdFrm"));
  auto* grid = new QHBoxLayout(PnlGrdFrm);
  grid->setContentsMargins(0, 0, 0, 0);
  DBGFrm = new TVelmorDBgrid(PnlGrdFrm);
  DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
  DBGFrm->setDataSource(dtsFrm);
  // The grid asks for the width of its columns; the detail box keeps what
  // its controls need and takes whatever is left.
  grid->addWidget(DBGFrm, 0);
  // Creates ScBFrm as a child of PnlGrdFrm, so that panel has to exist, and the box can be placed
  // beside the grid only after this call.
  buildDetailBox();
  grid->addWidget(ScBFrm, 1);
  root->addWidget(PnlGrdFrm, 1);
  // The grid calls plain callbacks rather than guarded connections, so the handler is wrapped in
  // guarded here to keep its exceptions within the form's error handling.
  DBGFrm->OnDblClick = [this] { guarded([this] { DBGFrmDblClick(); }); };
  // The result goes back to the grid through handled. If DBGFrmKeyDown throws, handled keeps the
  // value it came in with.
  DBGFrm->OnKeyDown = [this](QKeyEvent* e, bool& handled) {
    guarded([&] { handled = DBGFrmKeyDown(e); });
  };
  DBGFrm->OnKeyPress = [this](QChar& key) { DBGFrmKeyPress(key); };

  // Holds the five colour commands; buildGridColumnMenu later adds a separator and the column
  // titles below them.
  PpMGrilla = new QMenu(this);
  PpMGrilla->setObjectName(QStringLiteral("PpMGrilla"));
  ColorFoco1 = menuItem(PpMGrilla, QStringLiteral("ColorFoco1"), QStringLiteral("Color Foco"));
  DesactivarColores1 = menuItem(PpMGrilla, QStringLiteral("DesactivarColores1"), QStringLiteral("Desactivar Colores"));
  ColoresDefault1 = menuItem(PpMGrilla, QStringLiteral("ColoresDefault1"), QStringLiteral("Colores Default"));
  ColorFilaA1 = menuItem(PpMGrilla, QStringLiteral("ColorFilaA1"), QStringLiteral("Color Fila A"));
  ColorFilaB1 = menuItem(PpMGrilla, QStringLiteral("ColorFilaB1"), QStringLiteral("Color Fila B"));
  guardedConnect(ColorFoco1, &QAction::triggered, this, &TfrmFormaMaestro::ColorFocoClick);
  guardedConnect(DesactivarColores1, &QAction::triggered, this, &TfrmFormaMaestro::DesactivarColoresClick);
  guardedConnect(ColoresDefault1, &QAction::triggered, this, &TfrmFormaMaestro::ColoresDefaultClick);
  guardedConnect(ColorFilaA1, &QAction::triggered, this, &TfrmFormaMaestro::ColorFilaAClick);
  guardedConnect(ColorFilaB1, &QAction::triggered, this, &TfrmFormaMaestro::ColorFilaBClick);
  // With this policy the grid emits a signal instead of handling the menu itself. The point
  // arrives in viewport coordinates, hence the mapping through the viewport and not the grid,
  // which would be off by the frame and headers.
  DBGFrm->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGFrm, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PpMGrilla->popup(DBGFrm->viewport()->mapToGlobal(p)); });

  buildStatusBar();
  root->addWidget(PnlStatus);
}

void TfrmFormaMaestro::buildMenus() {
  MMnFrm = new QMenuBar(this);
  MMnFrm->setObjectName(QStringLiteral("MMnFrm"));
  Archivo1 = MMnFrm->addMenu(QStringLiteral("&Archivo"));
  Archivo1->setObjectName(QStringLiteral("Archivo1"));
  Imprimir3 = menuItem(Archivo1, QStringLiteral("Imprimir3"), QStringLiteral("Presentacion Preliminar"));
  PrepararPgina1 = menuItem(Archivo1, QStringLiteral("PrepararPgina1"), QStringLiteral("Preparar Página ..."));
  Imprimir1 = menuItem(Archivo1, QStringLiteral("Imprimir1"), QStringLiteral("Imprimir ..."));
  GenerarReportes1 = menuItem(Archivo1, QStringLiteral("GenerarReportes1"), QStringLiteral("Generar Reportes"));

  Edicion1 = MMnFrm->addMenu(QStringLiteral("&Edición"));
  // The object name differs from the member's name, so a lookup by name has to use this spelling.
  Edicion1->setObjectName(QStringLiteral("Edicin1"));
  Cortar1 = menuItem(Edicion1, QStringLiteral("Cortar1"), QStringLiteral("Cortar Registro"));
  // Hidden but still connected below, so showing it is enough to make it work.
  Cortar1->setVisible(false);
  Copiar1 = menuItem(Edicion1, QStringLiteral("Copiar1"), QStringLiteral("Copiar Registro"));
  Pegar1 = menuItem(Edicion1, QStringLiteral("Pegar1"), QStringLiteral("Pegar Registro"));
  Edicion1->addSeparator();
  QBE1 = menuItem(Edicion1, QStringLiteral("QBE1"), QStringLiteral("QBE"));
  Tabla1 = menuItem(Edicion1, QStringLiteral("Tabla1"), QStringLiteral("Tabla"));
  Edicion1->addSeparator();
  BorradoenGrupo1 = Edicion1->addMenu(QStringLiteral("Borrado en Grupo"));
  BorradoenGrupo1->setObjectName(QStringLiteral("BorradoenGrupo1"));
  LogRegistro1 = menuItem(BorradoenGrupo1, QStringLiteral("LogRegistro1"), QStringLiteral("Log Registro"));
  LogGeneral1 = menuItem(BorradoenGrupo1, QStringLiteral("LogGeneral1"), QStringLiteral("Log General"));
  ActualizacionenGrupo1 = Edicion1->addMenu(QStringLiteral("Actualizacion en Grupo"));
  ActualizacionenGrupo1->setObjectName(QStringLiteral("ActualizacionenGrupo1"));
  // Has the same caption as the item under Borrado en Grupo; only the object name and the handler
  // tell the two apart.
  LogRegistro2 = menuItem(ActualizacionenGrupo1, QStringLiteral("LogRegistro2"), QStringLiteral("Log Registro"));
  LogGeneral2 = menuItem(ActualizacionenGrupo1, QStringLiteral("LogGeneral2"), QStringLiteral("Log General"));

  Exportar1 = MMnFrm->addMenu(QStringLiteral("E&xportar"));
  Exportar1->setObjectName(QStringLiteral("Exportar1"));
  Texto1 = menuItem(Exportar1, QStringLiteral("Texto1"), QStringLiteral("Texto"));
  MnuIExportXML = menuItem(Exportar1, QStringLiteral("MnuIExportXML"), QStringLiteral("XML"));

  Correo1 = MMnFrm->addMenu(QStringLiteral("Herramientas"));
  Correo1->setObjectName(QStringLiteral("Correo1"));

  N1 = MMnFrm->addMenu(QStringLiteral("?"));
  N1->setObjectName(QStringLiteral("N1"));
  Ayuda1 = menuItem(N1, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda"));
  // The shortcut does nothing while the item is disabled, which it is from the end of this
  // method's item setup until buildHelpItems enables it.
  Ayuda1->setShortcut(QKeySequence(Qt::Key_F1));
  N1->addSeparator()->setObjectName(QStringLiteral("N4"));
  zzz1 = menuItem(N1, QStringLiteral("zzz1"), QStringLiteral("Calculadora"));
  N1->addSeparator()->setObjectName(QStringLiteral("N5"));
  AcercadeVelmoR1 = menuItem(N1, QStringLiteral("AcercadeVelmoR1"), QStringLiteral("Acerca de VelmoR"));
  InfoBde = MMnFrm->addAction(QString());
  InfoBde->setObjectName(QStringLiteral("InfoBde"));

  // Features that arrive with their own pieces stay present and disabled.
  for (QAction* a : {Imprimir3, PrepararPgina1, Imprimir1, Ayuda1, AcercadeVelmoR1})
    a->setEnabled(false);

  guardedConnect(LogRegistro1, &QAction::triggered, this, &TfrmFormaMaestro::LogRegistro1Click);
  guardedConnect(LogGeneral1, &QAction::triggered, this, &TfrmFormaMaestro::LogGeneral1Click);
  guardedConnect(LogRegistro2, &QAction::triggered, this, &TfrmFormaMaestro::LogRegistro2Click);
  guardedConnect(LogGeneral2, &QAction::triggered, this, &TfrmFormaMaestro::LogGeneral2Click);

  guardedConnect(Cortar1, &QAction::triggered, this, &TfrmFormaMaestro::SpbCortarClick);
  guardedConnect(Copiar1, &QAction::triggered, this, &TfrmFormaMaestro::spCopiarClick);
  guardedConnect(Pegar1, &QAction::triggered, this, &TfrmFormaMaestro::SpbPegarClick);
  guardedConnect(Tabla1, &QAction::triggered, this, &TfrmFormaMaestro::Tabla1Click);
  guardedConnect(QBE1, &QAction::triggered, this, &TfrmFormaMaestro::QBE1Click);
}

// Creates the toolbar from left to right, then wires it. The wiring stands at the end because it
// reaches widgets from the whole bar as well as the export items of buildMenus.
void TfrmFormaMaestro::buildToolbar() {
  GridPanel1 = new QFrame(this);
  GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
  auto* top = new QHBoxLayout(GridPanel1);
  top->setContentsMargins(2, 2, 2, 2);
  PnlVelmoR = new QFrame(GridPanel1);
  PnlVelmoR->setObjectName(QStringLiteral("PnlVelmoR"));
  auto* logo = new QHBoxLayout(PnlVelmoR);
  logo->setContentsMargins(0, 0, 0, 0);
  ImgVelmor = new QLabel(PnlVelmoR);
  ImgVelmor->setObjectName(QStringLiteral("ImgVelmor"));
  ImgVelmor->setToolTip(QStringLiteral("Acerca de VelmoR"));
  ImgVelmor->setText(QStringLiteral("<b>VelmoR</b>"));
  logo->addWidget(ImgVelmor);
  top->addWidget(PnlVelmoR);

  PnlMenu = new QFrame(GridPanel1);
  PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
  auto* bar = new QHBoxLayout(PnlMenu);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  SpeedButton1 = speedButton(PnlMenu, QStringLiteral("SpeedButton1"), QStringLiteral("Forma / Tabla"));
  spbReporte = speedButton(PnlMenu, QStringLiteral("spbReporte"), QStringLiteral("Imprimir Reporte"));
  SpBAyuda = speedButton(PnlMenu, QStringLiteral("SpBAyuda"), QStringLiteral("Combinación con Word"));
  SpdBttnCorreo = speedButton(PnlMenu, QStringLiteral("SpdBttnCorreo"), QStringLiteral("Correo Electrónico"));
  SpeedButton2 = speedButton(PnlMenu, QStringLiteral("SpeedButton2"), QStringLiteral("Copiar Registro"));
  SpeedButton4 = speedButton(PnlMenu, QStringLiteral("SpeedButton4"), QStringLiteral("Pegar Registro"));
  spbPreview = speedButton(PnlMenu, QStringLiteral("spbPreview"), QStringLiteral("Presentación Preliminar"));
  SpdBttnGraph = speedButton(PnlMenu, QStringLiteral("SpdBttnGraph"), QStringLiteral("Cubo / Gráficas"));
  SpdBttnReportes = speedButton(PnlMenu, QStringLiteral("SpdBttnReportes"), QStringLiteral("Reportes Dinámicos"));
  SpExportaExcel = speedButton(PnlMenu, QStringLiteral("SpExportaExcel"), QStringLiteral("Exportar Excel"));
  // The order of this list is the order on the bar, whatever order the buttons were created in.
  for (QToolButton* b : {SpeedButton1, spbReporte, SpBAyuda, SpdBttnCorreo, SpeedButton2,
                         SpeedButton4, spbPreview, SpdBttnGraph, SpdBttnReportes, SpExportaExcel})
    bar->addWidget(b);
  DBQbe1 = new TVSDBQbe(PnlMenu);
  DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
  // The form owns the button even when a host embeds it: saved queries go
  // under the form's class name, where the filter drop-down looks for them.
  DBQbe1->setOwner(this);
  DBQbe1->setToolTip(QStringLiteral("Query By Example"));
  bar->addWidget(DBQbe1);
  NotasVelmor = new TVNotas(PnlMenu);
  NotasVelmor->setObjectName(QStringLiteral("NotasVelmor"));
  bar->addWidget(NotasVelmor);
  SpFiltroFecha = speedButton(PnlMenu, QStringLiteral("SpFiltroFecha"), QStringLiteral("Seleccionar X Fecha Auditoria"));
  spAccessExport = speedButton(PnlMenu, QStringLiteral("spAccessExport"), QStringLiteral("Exportar MS Access"));
  bar->addWidget(SpFiltroFecha);
  bar->addWidget(spAccessExport);
  cmbEmpresa = new TVrCmbCodigo(PnlMenu);
  cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
  // Wide enough for a company name, yet giving way to the audit-date panel
  // so the navigator stays whole on a narrow form.
  cmbEmpresa->setMinimumWidth(140);
  // The width hint comes from the 20 characters set below and not from the longest company name,
  // so one long name cannot push the navigator off the bar.
  cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cmbEmpresa->setMinimumContentsLength(20);
  {
    QPalette p = cmbEmpresa->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 225));
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    cmbEmpresa->setPalette(p);
    QFont f = cmbEmpresa->font();
    f.setBold(true);
    cmbEmpresa->setFont(f);
  }
  bar->addWidget(cmbEmpresa);
  // Stays empty and hidden until the audit-date button is first pressed; CrearFiltroFecha then
  // puts the edits and the button inside.
  PnlFecFilt = new QFrame(PnlMenu);
  PnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
  PnlFecFilt->setVisible(false);
  bar->addWidget(PnlFecFilt);
  PnlFiltQbe = new QFrame(PnlMenu);
  PnlFiltQbe->setObjectName(QStringLiteral("PnlFiltQbe"));
  auto* fl = new QHBoxLayout(PnlFiltQbe);
  fl->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(PnlFiltQbe);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  TBtnFiltro = new QToolButton(ToolBar1);
  TBtnFiltro->setObjectName(QStringLiteral("TBtnFiltro"));
  TBtnFiltro->setToolTip(QStringLiteral("Ejecutar Filtros"));
  PpFiltro = new QMenu(TBtnFiltro);
  PpFiltro->setObjectName(QStringLiteral("PpFiltro"));
  TBtnFiltro->setMenu(PpFiltro);
  // Splits the button in two: a press on the face emits clicked, which refills the list through
  // TBtnFiltroClick, and the arrow opens PpFiltro, whose items PpFiltroPopup connects just before
  // they show.
  TBtnFiltro->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar1->addWidget(TBtnFiltro);
  fl->addWidget(ToolBar1);
  bar->addWidget(PnlFiltQbe);
  VNvgdrFrm = new TVNavegador(PnlMenu);
  VNvgdrFrm->setObjectName(QStringLiteral("VNvgdrFrm"));
  VNvgdrFrm->setDataSource(dtsFrm);
  // The link is needed in both directions: the navigator acts on the data source, and the source
  // knows its navigator.
  dtsFrm->setSNavigator(VNvgdrFrm);
  // The navigator sets its buttons again after each press; the form's rule
  // for an empty dataset (no Edit) is applied after it, as after any change.
  VNvgdrFrm->OnClick = [this](TNavigateBtn) { dtsFrmDataChange(dtsFrm, nullptr); };
  bar->addWidget(VNvgdrFrm);
  bar->addStretch(1);
  top->addWidget(PnlMenu, 1);

  // Features that arrive with their own pieces stay present and disabled.
  for (QToolButton* b : {spbReporte, SpBAyuda, spbPreview, SpdBttnReportes, SpExportaExcel})
    b->setEnabled(false);
  // Stands after the loop that disables SpExportaExcel, which would otherwise undo any enabling
  // done by this wiring.
  wireExcelExport();
  connectExports();
  guardedConnect(SpeedButton1, &QToolButton::clicked, this, &TfrmFormaMaestro::SpeedButton1Click);
  guardedConnect(SpeedButton2, &QToolButton::clicked, this, &TfrmFormaMaestro::SpeedButton2Click);
  guardedConnect(SpeedButton4, &QToolButton::clicked, this, &TfrmFormaMaestro::SpeedButton4Click);
  // The activated signal comes from a choice by the user and not from code that sets the index.
  // Code that changes the company must therefore call cmbEmpresaChange itself, as
  // AplicarFiltroInicial does.
  guardedConnect(cmbEmpresa, qOverload<int>(&QComboBox::activated), this, &TfrmFormaMaestro::cmbEmpresaChange);
  // The button's own press runs inside the form's error handling; the
  // form's handler runs first, before the dialog.
  disconnect(DBQbe1, &QToolButton::clicked, DBQbe1, nullptr);
  // Replaces the connection removed above; with both in place one press would run the button's
  // action twice. The QBE menu item takes the same route, since click emits clicked.
  guardedConnect(DBQbe1, &QToolButton::clicked, this, [this] { DBQbe1->Click(); });
  DBQbe1->OnClick = [this] { DBQbe1Click(); };
  DBQbe1->setPermiteFiltro(true);
  guardedConnect(TBtnFiltro, &QToolButton::clicked, this, &TfrmFormaMaestro::TBtnFiltroClick);
  // Connected to aboutToShow so that items added since the last opening are wired before one can
  // be chosen.
  guardedConnect(PpFiltro, &QMenu::aboutToShow, this, &TfrmFormaMaestro::PpFiltroPopup);
  guardedConnect(SpFiltroFecha, &QToolButton::clicked, this, &TfrmFormaMaestro::SpFiltroFechaClick);
}

// Builds the scrolling box beside the grid: ScBFrm shows ScBFrmClient, whose vertical layout ends
// with the auditor panel. That layout is kept in ScBFrmLayout.
void TfrmFormaMaestro::buildDetailBox() {
  ScBFrm = new DetailBox(PnlGrdFrm);
  ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
  // Lets the client widget grow with the box; without it the client would stay at its own size
  // hint and leave the rest of the box blank.
  ScBFrm->setWidgetResizable(true);
  ScBFrmClient = new QWidget;
  ScBFrmClient->setObjectName(QStringLiteral("ScBFrmClient"));
  ScBFrmLayout = new QVBoxLayout(ScBFrmClient);
  // Added before the auditor panel, so spare height collects above the panel and keeps it at the
  // bottom.
  ScBFrmLayout->addStretch(1);

  pnlAuditor = new QFrame(ScBFrmClient);
  pnlAuditor->setObjectName(QStringLiteral("pnlAuditor"));
  pnlAuditor->setFrameShape(QFrame::StyledPanel);
  auto* g = new QGridLayout(pnlAuditor);
  g->addWidget(new QLabel(QStringLiteral("Usuario"), pnlAuditor), 0, 0);
  DBEdtActUsua = new TDBEdit(pnlAuditor);
  DBEdtActUsua->setObjectName(QStringLiteral("DBEdtActUsua"));
  DBEdtActUsua->setDataSource(dtsFrm);
  DBEdtActUsua->setDataField(QStringLiteral("act_usua"));
  // The three audit controls display what the record holds and are not meant for typing, so each
  // is read-only.
  DBEdtActUsua->setReadOnly(true);
  DBEdtActUsua->setMaxLength(8);
  g->addWidget(DBEdtActUsua, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Fecha/Hora"), pnlAuditor), 0, 2);
  DBEdtActHora = new TDBEdit(pnlAuditor);
  DBEdtActHora->setObjectName(QStringLiteral("DBEdtActHora"));
  DBEdtActHora->setDataSource(dtsFrm);
  DBEdtActHora->setDataField(QStringLiteral("act_hora"));
  DBEdtActHora->setReadOnly(true);
  g->addWidget(DBEdtActHora, 0, 3);
  dbrgAuditor = new TDBRadioGroup(pnlAuditor);
  dbrgAuditor->setObjectName(QStringLiteral("dbrgAuditor"));
  dbrgAuditor->setColumns(3);
  dbrgAuditor->setItems({QStringLiteral("Adicionó"), QStringLiteral("Modificó"), QStringLiteral("Temporal")});
  // Values pair with the captions above by position: a record whose act_esta is "M" selects the
  // second button, Modificó. A change to one list needs the same change in the other.
  dbrgAuditor->setValues({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")});
  dbrgAuditor->setDataSource(dtsFrm);
  dbrgAuditor->setDataField(QStringLiteral("act_esta"));
  dbrgAuditor->setReadOnly(true);
  // Takes the whole second row, across the four columns that hold the labels and edits above it.
  g->addWidget(dbrgAuditor, 1, 0, 1, 4);
  g->setColumnStretch(4, 1);  // the edits keep their fields' width
  ScBFrmLayout->addWidget(pnlAuditor);
  // Done last because the client should have its layout before it is handed over. The scroll area
  // also takes ownership here of the widget, which was created without a parent.
  ScBFrm->setWidget(ScBFrmClient);
}

void TfrmFormaMaestro::buildStatusBar() {
  PnlStatus = new QFrame(this);
  PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
  auto* s = new QHBoxLayout(PnlStatus);
  s->setContentsMargins(1, 1, 1, 1);
  s->setSpacing(2);
  Panel4 = statusPanel(PnlStatus, QStringLiteral("Panel4"), 60);
  PD = statusPanel(PnlStatus, QStringLiteral("PD"), 200);
  // Set up by hand instead of through statusPanel because it is a data-bound text: it follows the
  // INI_EMPR field of DtsGnEmpre, so no code needs to write the company into it.
  pnlEmpresa = new TDBText(PnlStatus);
  pnlEmpresa->setObjectName(QStringLiteral("pnlEmpresa"));
  pnlEmpresa->setDataSource(DtsGnEmpre);
  pnlEmpresa->setDataField(QStringLiteral("INI_EMPR"));
  pnlEmpresa->setFrameShape(QFrame::Panel);
  pnlEmpresa->setFrameShadow(QFrame::Sunken);
  pnlEmpresa->setMinimumWidth(90);
  pnlEmpresa->setAutoFillBackground(true);
  pnlUsuario = statusPanel(PnlStatus, QStringLiteral("pnlUsuario"), 120);
  pnlPrograma = statusPanel(PnlStatus, QStringLiteral("pnlPrograma"), 80);
  pnlMotor = statusPanel(PnlStatus, QStringLiteral("pnlMotor"), 60);
  s->addWidget(Panel4);
  // PD is the only panel with a stretch, so hints get all the width the others leave.
  s->addWidget(PD, 1);
  s->addWidget(pnlEmpresa);
  s->addWidget(pnlUsuario);
  s->addWidget(pnlPrograma);
  s->addWidget(pnlMotor);
  // Still empty at this point. buildHelpItems later sets the panel and m_hintPD to the same
  // caption; any code that changes the resting text must change both, or the next mouse leave
  // brings the old one back.
  m_hintPD = PD->text();
}

// Sets up the widgets that exist at the call. Tool buttons created later must install the event
// filter themselves, as CrearFiltroFecha does for SpFecFiltr.
void TfrmFormaMaestro::assignGlyphsAndHints() {
  for (TVPField* lookup : findChildren<TVPField*>()) Glyphs::assign(lookup, QStringLiteral("VPFIELD"), 2);
  Glyphs::assign(NotasVelmor, QStringLiteral("NOTAS"));
  NotasVelmor->installEventFilter(this);
  for (QToolButton* b : findChildren<QToolButton*>()) b->installEventFilter(this);
  VNvgdrFrm->setFixedHeight(28);
  // Reserves 24 pixels for each button visible now, so ten buttons give 240. The figure is not
  // worked out again when a button is shown or hidden later.
  VNvgdrFrm->setMinimumWidth(24 * int(VNvgdrFrm->VisibleButtons().size()));
  // Toolbar faces: the suite's glyph where there is one, else a short caption.
  const std::pair<QToolButton*, const char*> faces[] = {
      {SpeedButton1, "lista"}, {SpeedButton2, "copiar"}, {SpeedButton4, "pegar"},
      {spbPreview, "presentacion"}, {spbReporte, "printer"}, {SpFiltroFecha, "Fecha"}};
  for (const auto& [b, name] : faces)
    if (Glyphs::exists(QString::fromLatin1(name))) Glyphs::assign(b, QString::fromLatin1(name), 1);
  const std::pair<QToolButton*, const char*> captions[] = {
      {SpBAyuda, "W"}, {SpdBttnCorreo, "@"}, {SpdBttnGraph, "G"}, {SpdBttnReportes, "R"},
      {SpExportaExcel, "X"}, {spAccessExport, "A"}};
  // Tests the icon and not a glyph name, so a button that was given a picture elsewhere keeps it
  // and gets no letter.
  for (const auto& [b, text] : captions)
    if (b->icon().isNull()) b->setText(QString::fromLatin1(text));
}

// Appends one entry for each grid column to the colour menu. Nothing is removed first, so it
// belongs after the columns are set up and should run once; a second call would repeat the
// entries.
void TfrmFormaMaestro::buildGridColumnMenu() {
  QAction* sep = PpMGrilla->addAction(QStringLiteral("-"));
  // Turns the entry into a dividing line; its "-" text alone would show as an ordinary item.
  sep->setSeparator(true);
  QStringList titles;
  for (int i = 0; i < DBGFrm->ColumnCount(); ++i) titles << DBGFrm->ColumnTitle(i);
  // Sorting loses the link between entry and column number, which is why SetupColumnaGrilla
  // searches by title. The comparison goes by character code, so lower-case titles come after all
  // upper-case ones.
  std::sort(titles.begin(), titles.end());
  for (const QString& t : titles) {
    QAction* a = PpMGrilla->addAction(t);
    guardedConnect(a, &QAction::triggered, this, [this, a] { SetupColumnaGrilla(a); });
  }
}

// Finds the column whose trimmed title equals the menu text and moves the grid's selection there.
// If two columns share a title, both entries lead to the first; if none matches, selection and
// focus stay as they are.
void TfrmFormaMaestro::SetupColumnaGrilla(QAction* sender) {
  QString caption = sender->text().trimmed();
  const int amp = caption.indexOf('&');
  if (amp >= 0) caption.remove(amp, 1);
  for (int i = 0; i < DBGFrm->ColumnCount(); ++i)
    if (DBGFrm->ColumnTitle(i).trimmed() == caption) {
      DBGFrm->setSelectedIndex(i);
      DBGFrm->setFocus();
      return;
    }
}

// Covers the navigator buttons present at the call; any created afterwards would send no hints
// until this runs again.
void TfrmFormaMaestro::attachNavigatorHints() {
  for (QWidget* b : VNvgdrFrm->findChildren<TNavButton*>()) b->installEventFilter(this);
}

// Shows the widget's tooltip in the PD panel. A sender without a tooltip, or one that is not a
// widget, leaves the panel's text as it is.
void TfrmFormaMaestro::ObjectMouseEnter(QObject* sender) {
  auto* w = qobject_cast<QWidget*>(sender);
  if (w && !w->toolTip().isEmpty()) PD->setText(w->toolTip());
}

// Goes back to the resting text, not to whatever the panel showed before the mouse came in.
void TfrmFormaMaestro::ObjectMouseLeave(QObject*) { PD->setText(m_hintPD); }

void TfrmFormaMaestro::chooseGridColour(QChar which) {
  // The dialog starts from the colour in use: F is the focus colour, A is row A, and any other
  // letter falls to row B. The same letter tells EstablecerColores which one to change.
  QColor initial = which == 'F' ? DBGFrm->ColorFoco() : which == 'A' ? DBGFrm->ColorFilaA() : DBGFrm->ColorFilaB();
  // The choice is optional: when none is made, the grid keeps its colours.
  if (auto c = platform::ui().chooseColour(initial)) DBGFrm->EstablecerColores(false, which, QVariant(*c));
  ColorsChanged() = true;
}

void TfrmFormaMaestro::ColorFocoClick() { chooseGridColour('F'); }

void TfrmFormaMaestro::ColorFilaAClick() { chooseGridColour('A'); }

void TfrmFormaMaestro::ColorFilaBClick() { chooseGridColour('B'); }

void TfrmFormaMaestro::DesactivarColoresClick() {
  DBGFrm->EstablecerColores(true, 'G', QVariant());
  // ColorsChanged returns a reference, so this assignment sets the flag itself.
  ColorsChanged() = true;
}

// Differs from DesactivarColoresClick only in the first argument, which is true there and false
// here. Neither command picks a colour, so both pass an empty QVariant.
void TfrmFormaMaestro::ColoresDefaultClick() {
  DBGFrm->EstablecerColores(false, 'G', QVariant());
  ColorsChanged() = true;
}
