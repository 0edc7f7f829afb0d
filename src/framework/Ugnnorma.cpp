#include "framework/Ugnnorma.h"

#include "controls/Glyphs.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"
#include "data/ClassRegistry.h"
#include "data/DataErrors.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "contract/CommaText.h"
#include "framework/FilterRules.h"
#include "framework/GridColorSettings.h"
#include "framework/GroupOperations.h"
#include "framework/GroupStatements.h"
#include "framework/LaunchMarker.h"
#include "framework/PendingComponents.h"
#include "audit/VDatasetLog.h"
#include "framework/RecordClipboard.h"
#include "framework/StatusBarText.h"
#include "platform/WorkstationAddress.h"
#include "session/Session.h"
#include "platform/LibraryLoader.h"
#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Ui.h"
#include "qbe/QbeConsultas.h"
#include "qbe/VDBQBE.h"
#include "satellites/VMiError/VMiError.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <new>

namespace {

const QString kAppTitleFallback = QStringLiteral("VelmoR");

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
  l->setAutoFillBackground(true);
  return l;
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

void setNavVisible(TVNavegador* nav, TNavigateBtn b, bool visible) {
  TButtonSet set = nav->VisibleButtons();
  if (visible) set.insert(b);
  else set.erase(b);
  nav->setVisibleButtons(set);
}

void setPanelColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// The current company of the module: the session value and the
// application object's Tag (read by the grid's links).
void setCurrentCompany(int company) {
  setAppTag(company);
  qApp->setProperty("Tag", company);
}

bool isStringField(const TField* f) {
  const remote::FieldType t = f->DataType();
  return t == remote::FieldType::String || t == remote::FieldType::FixedString ||
         t == remote::FieldType::WideString;
}

bool isDateField(const TField* f) {
  const remote::FieldType t = f->DataType();
  return t == remote::FieldType::Date || t == remote::FieldType::DateTime;
}

// The detail box: a scroll area at least as wide as its controls, so a wide
// grid beside it does not squeeze them.
class DetailBox : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize minimumSizeHint() const override {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = widget() ? widget()->sizeHint().width() : 0;
    return QSize(w + 2 * frameWidth() + bar, QScrollArea::minimumSizeHint().height());
  }
  QSize sizeHint() const override { return minimumSizeHint(); }
};

// Hands the audit-date edits' key presses and focus losses to the form.
class DateEditWatcher : public QObject {
 public:
  DateEditWatcher(QObject* parent, std::function<void(QChar&)> keyPress, std::function<void(QLineEdit*)> exit)
      : QObject(parent), m_keyPress(std::move(keyPress)), m_exit(std::move(exit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    if (event->type() == QEvent::KeyPress) {
      auto* ev = static_cast<QKeyEvent*>(event);
      // Shortcuts (select all, copy, paste, undo) are the edit's own; the
      // exit check judges what they leave.
      if (ev->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
      const QString text = ev->text();
      if (text.size() == 1) {
        QChar key = text[0];
        m_keyPress(key);
        if (key.isNull()) return true;
        // A full edit takes no further character: say so instead of losing it.
        if (key.isPrint() && !edit->hasSelectedText() && edit->text().size() >= edit->maxLength())
          QApplication::beep();
      }
    } else if (event->type() == QEvent::FocusIn) {
      // Entering the edit selects its date, so a new one typed replaces it
      // (after the mouse press has placed the cursor).
      QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the edit for another control of the form; a window that
      // takes over (a message box, a menu) is no exit.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_exit(edit);
    }
    return false;
  }

 private:
  std::function<void(QChar&)> m_keyPress;
  std::function<void(QLineEdit*)> m_exit;
};

}  // namespace

// ---------------------------------------------------------------- layout

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent) {
  setObjectName(QStringLiteral("frmFormaMaestro"));
  dtsFrm = new SDataSource(this);
  dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
  VDtstLgFrm = new TVDatasetLog(this);
  VDtstLgFrm->setObjectName(QStringLiteral("VDtstLgFrm"));
  VDtstLgFrm->setEnabled(true);
  VDtstLgFrm->setCloseTime(60000);
  DCOMCnction = new SDCOMConnection(this);
  DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
  CdsGnEmpre = new SClientDataSet(this);
  CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
  CdsGnEmpre->setProviderName(QStringLiteral("DtsGnEmpre"));
  CdsGnEmpre->setRemoteServer(DCOMCnction);
  CdsGnEmpre->Params().CreateParam(remote::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"));
  DtsGnEmpre = new SDataSource(this);
  DtsGnEmpre->setObjectName(QStringLiteral("DtsGnEmpre"));
  DtsGnEmpre->setDataSet(CdsGnEmpre);
  CdsTemporal = new SClientDataSet(this);
  CdsTemporal->setObjectName(QStringLiteral("CdsTemporal"));
  CdsTemporal->setProviderName(QStringLiteral("DtsPTemporal"));
  CdsTemporal->setRemoteServer(DCOMCnction);
  CdsTmpExpExcel = new SClientDataSet(this);
  CdsTmpExpExcel->setObjectName(QStringLiteral("CdsTmpExpExcel"));
  CdsTmpExpExcel->setProviderName(QStringLiteral("DtsPExpExcel"));
  CdsTmpExpExcel->setRemoteServer(DCOMCnction);
  buildLayout();
  dtsFrm->OnDataChange = [this](QObject* s, TField* f) { dtsFrmDataChange(s, f); };
}

TfrmFormaMaestro::~TfrmFormaMaestro() {
  qApp->removeEventFilter(this);
  if (m_exceptionDisplayInstalled) setDBExceptionHandler(m_previousDbHandler);
  FormDestroy();
}

void TfrmFormaMaestro::buildLayout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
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
  buildDetailBox();
  grid->addWidget(ScBFrm, 1);
  root->addWidget(PnlGrdFrm, 1);
  DBGFrm->OnDblClick = [this] { guarded([this] { DBGFrmDblClick(); }); };
  DBGFrm->OnKeyDown = [this](QKeyEvent* e, bool& handled) {
    guarded([&] { handled = DBGFrmKeyDown(e); });
  };
  DBGFrm->OnKeyPress = [this](QChar& key) { DBGFrmKeyPress(key); };

  PpMGrilla = new QMenu(this);
  PpMGrilla->setObjectName(QStringLiteral("PpMGrilla"));
  ColorFoco1 = menuItem(PpMGrilla, QStringLiteral("ColorFoco1"), QStringLiteral("Color Foco"));
  DesactivarColores1 = menuItem(PpMGrilla, QStringLiteral("DesactivarColores1"), QStringLiteral("Desactivar Colores"));
  ColoresDefault1 = menuItem(PpMGrilla, QStringLiteral("ColoresDefault1"), QStringLiteral("Colores Default"));
  ColorFilaA1 = menuItem(PpMGrilla, QStringLiteral("ColorFilaA1"), QStringLiteral("Color Fila A"));
  ColorFilaB1 = menuItem(PpMGrilla, QStringLiteral("ColorFilaB1"), QStringLiteral("Color Fila B"));
  connect(ColorFoco1, &QAction::triggered, this, [this] { guarded([this] { ColorFocoClick(); }); });
  connect(DesactivarColores1, &QAction::triggered, this, [this] { guarded([this] { DesactivarColoresClick(); }); });
  connect(ColoresDefault1, &QAction::triggered, this, [this] { guarded([this] { ColoresDefaultClick(); }); });
  connect(ColorFilaA1, &QAction::triggered, this, [this] { guarded([this] { ColorFilaAClick(); }); });
  connect(ColorFilaB1, &QAction::triggered, this, [this] { guarded([this] { ColorFilaBClick(); }); });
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
  Edicion1->setObjectName(QStringLiteral("Edicin1"));
  Cortar1 = menuItem(Edicion1, QStringLiteral("Cortar1"), QStringLiteral("Cortar Registro"));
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
  Ayuda1->setShortcut(QKeySequence(Qt::Key_F1));
  N1->addSeparator()->setObjectName(QStringLiteral("N4"));
  zzz1 = menuItem(N1, QStringLiteral("zzz1"), QStringLiteral("Calculadora"));
  N1->addSeparator()->setObjectName(QStringLiteral("N5"));
  AcercadeVelmoR1 = menuItem(N1, QStringLiteral("AcercadeVelmoR1"), QStringLiteral("Acerca de VelmoR"));
  InfoBde = MMnFrm->addAction(QString());
  InfoBde->setObjectName(QStringLiteral("InfoBde"));

  // Features that arrive with their own pieces stay present and disabled.
  for (QAction* a : {Imprimir3, PrepararPgina1, Imprimir1, GenerarReportes1, Texto1, MnuIExportXML,
                     Ayuda1, zzz1, AcercadeVelmoR1})
    a->setEnabled(false);

  connect(LogRegistro1, &QAction::triggered, this, [this] { guarded([this] { LogRegistro1Click(); }); });
  connect(LogGeneral1, &QAction::triggered, this, [this] { guarded([this] { LogGeneral1Click(); }); });
  connect(LogRegistro2, &QAction::triggered, this, [this] { guarded([this] { LogRegistro2Click(); }); });
  connect(LogGeneral2, &QAction::triggered, this, [this] { guarded([this] { LogGeneral2Click(); }); });

  connect(Cortar1, &QAction::triggered, this, [this] { guarded([this] { SpbCortarClick(); }); });
  connect(Copiar1, &QAction::triggered, this, [this] { guarded([this] { spCopiarClick(); }); });
  connect(Pegar1, &QAction::triggered, this, [this] { guarded([this] { SpbPegarClick(); }); });
  connect(Tabla1, &QAction::triggered, this, [this] { guarded([this] { Tabla1Click(); }); });
  connect(QBE1, &QAction::triggered, this, [this] { guarded([this] { QBE1Click(); }); });
}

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
  NotasVelmor = new NotesButtonStandIn(PnlMenu);
  NotasVelmor->setObjectName(QStringLiteral("NotasVelmor"));
  NotasVelmor->setAutoRaise(true);
  NotasVelmor->setFixedSize(30, 30);
  NotasVelmor->setEnabled(false);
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
  TBtnFiltro->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar1->addWidget(TBtnFiltro);
  fl->addWidget(ToolBar1);
  bar->addWidget(PnlFiltQbe);
  VNvgdrFrm = new TVNavegador(PnlMenu);
  VNvgdrFrm->setObjectName(QStringLiteral("VNvgdrFrm"));
  VNvgdrFrm->setDataSource(dtsFrm);
  dtsFrm->setSNavigator(VNvgdrFrm);
  // The navigator sets its buttons again after each press; the form's rule
  // for an empty dataset (no Edit) is applied after it, as after any change.
  VNvgdrFrm->OnClick = [this](TNavigateBtn) { dtsFrmDataChange(dtsFrm, nullptr); };
  bar->addWidget(VNvgdrFrm);
  bar->addStretch(1);
  top->addWidget(PnlMenu, 1);

  // Features that arrive with their own pieces stay present and disabled.
  for (QToolButton* b : {spbReporte, SpBAyuda, SpdBttnCorreo, spbPreview, SpdBttnGraph,
                         SpdBttnReportes, SpExportaExcel, spAccessExport})
    b->setEnabled(false);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
  connect(cmbEmpresa, qOverload<int>(&QComboBox::activated), this,
          [this](int) { guarded([this] { cmbEmpresaChange(); }); });
  // The button's own press runs inside the form's error handling; the
  // form's handler runs first, before the dialog.
  disconnect(DBQbe1, &QToolButton::clicked, DBQbe1, nullptr);
  connect(DBQbe1, &QToolButton::clicked, this, [this] { guarded([this] { DBQbe1->Click(); }); });
  DBQbe1->OnClick = [this] { DBQbe1Click(); };
  DBQbe1->setPermiteFiltro(true);
  connect(TBtnFiltro, &QToolButton::clicked, this, [this] { guarded([this] { TBtnFiltroClick(); }); });
  connect(PpFiltro, &QMenu::aboutToShow, this, [this] { guarded([this] { PpFiltroPopup(); }); });
  connect(SpFiltroFecha, &QToolButton::clicked, this, [this] { guarded([this] { SpFiltroFechaClick(); }); });
}

void TfrmFormaMaestro::buildDetailBox() {
  ScBFrm = new DetailBox(PnlGrdFrm);
  ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
  ScBFrm->setWidgetResizable(true);
  ScBFrmClient = new QWidget;
  ScBFrmClient->setObjectName(QStringLiteral("ScBFrmClient"));
  ScBFrmLayout = new QVBoxLayout(ScBFrmClient);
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
  dbrgAuditor->setValues({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")});
  dbrgAuditor->setDataSource(dtsFrm);
  dbrgAuditor->setDataField(QStringLiteral("act_esta"));
  dbrgAuditor->setReadOnly(true);
  g->addWidget(dbrgAuditor, 1, 0, 1, 4);
  ScBFrmLayout->addWidget(pnlAuditor);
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
  s->addWidget(PD, 1);
  s->addWidget(pnlEmpresa);
  s->addWidget(pnlUsuario);
  s->addWidget(pnlPrograma);
  s->addWidget(pnlMotor);
  m_hintPD = PD->text();
}

// ---------------------------------------------------------------- process-wide values

QStringList& TfrmFormaMaestro::ProgramFlags() {
  static QStringList flags;
  return flags;
}

bool& TfrmFormaMaestro::ColorsChanged() {
  static bool changed = false;
  return changed;
}

TfrmFormaMaestro::SavedHandlers& TfrmFormaMaestro::Saved() {
  static SavedHandlers saved;
  return saved;
}

TDataSet* TfrmFormaMaestro::MainDataSet() const { return dtsFrm->DataSet(); }

QString TfrmFormaMaestro::TituloForma() const { return NotasVelmor->TituloForma(); }

// ---------------------------------------------------------------- start-up

void TfrmFormaMaestro::GnNormaFormCreate() {}

void TfrmFormaMaestro::defaultErrorBox(const QString& text) {
  platform::ui().messageBox(text, QCoreApplication::applicationName(), platform::MsgIcon::Error,
                            platform::MsgButtons::OK);
}

void TfrmFormaMaestro::FormCreate() {
  try {
    // 1 to 5
    QCoreApplication::setApplicationName(NotasVelmor->TituloForma());
    ProgramFlags().clear();
    gStIpLocal = workstation::firstIPv4Address();
    gStSqlExcel.clear();
    assignGlyphsAndHints();
    // 6
    parseSession();
    // 7
    wireEvents();
    // 8, 9
    DCOMCnction->Open();
    remote::AppServerPtr server = DCOMCnction->GetServer();
    if (gStConexion != QLatin1String("DCOM")) {
      QVariantList a{gStConexion, gStServidor};
      server->call(QStringLiteral("Set_Appserver"), a);
    }
    // Without a user the login cannot succeed: the access check below
    // refuses it with its own message instead of the server's.
    if (gStCodUsua.isEmpty()) {
      platform::ui().messageBox(QStringLiteral("VelmoR\rNo Existe Usuario de Conexión a VelmoR!!"),
                                QCoreApplication::applicationName(), platform::MsgIcon::Error,
                                platform::MsgButtons::OK);
      m_quitRequested = true;
      QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
      return;
    }
    // 10
    login::Request req{gStParamInicio, gStCodUsua, gStPassWord, gStTipoUsuario,
                       gStCodEmpr,     gStNomProg, gStIpLocal,  gStConexion};
    QVariantList args{login::buildRequest(req), QVariant(), QString()};
    m_loginStatus = server->call(QStringLiteral("ProgramLogin"), args).toInt();
    if (m_loginStatus == 1)
      throw Exception(QStringLiteral("Error al iniciar sesión: ") + args.value(2).toString());
    m_reply = login::readReply(args.value(1));
    // 11, 12
    pnlPrograma->setText(gStNomProg);
    Lista.clear();
    ListaBeforePost.clear();
    RecordClipboard::instance().reset();
    Bandera = true;
    // 13
    const LaunchMarker::Result marker = LaunchMarker::readAndClear();
    if (m_loginStatus == 2 && !marker.present())
      throw Exception(QStringLiteral(
          "No ha ejecutado el programa a través del Menú VELMOR ZOZ o el tiempo de sesión ha sido superado."));
    // 14
    bool denied = false;
    if (gStCodUsua.isEmpty()) {
      platform::ui().messageBox(QStringLiteral("VelmoR\rNo Existe Usuario de Conexión a VelmoR!!"),
                                QCoreApplication::applicationName(), platform::MsgIcon::Error,
                                platform::MsgButtons::OK);
      denied = true;
    } else if (m_reply.blocked) {
      QString text = QStringLiteral("VelmoR\r") + m_reply.blockedMessage;
      if (m_reply.blockedMessage.isEmpty())
        text = QStringLiteral("VelmoR\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!");
      platform::ui().messageBox(text, TituloForma(), platform::MsgIcon::Error,
                                platform::MsgButtons::OK);
      denied = true;
    }
    if (denied) {
      m_quitRequested = true;
      QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
      return;
    }
    // 15, 16, 17
    gStMotor = m_reply.motor;
    gStPermisos = m_reply.permisos;
    applyRights();
    wireComponents();
    // 18
    if (!m_reply.hasCompanies) {
      platform::ui().messageBox(QStringLiteral("El Usuario \"") + gStCodUsua +
                                    QStringLiteral("\" no tiene permisos para la(s) empresa(s) del sistema."),
                                QCoreApplication::applicationName(), platform::MsgIcon::Error,
                                platform::MsgButtons::OK);
    } else {
      // 19, 20
      fillCompanies();
      // 21, 22
      ColorsChanged() = false;
      applySessionDateFormat();
      // 23
      AplicarFiltroInicial();
      // 24, 25
      gBoCopyPaste = false;
      if (TDataSet* ds = MainDataSet()) {
        VDtstLgFrm->setDataSet(ds);
        VDtstLgFrm->setEnabled(true);
        VDtstLgFrm->setUsuario(gStCodUsua);
      }
      // 26: notes and menu glyphs; the tools menus come with their own piece.
      Glyphs::assign(NotasVelmor, NotasVelmor->ExistenNotas() ? QStringLiteral("NOTASB")
                                                              : QStringLiteral("NOTAS"));
      const std::pair<QAction*, const char*> menuGlyphs[] = {
          {Copiar1, "copiar"}, {Pegar1, "pegar"},   {Cortar1, "cortar"},
          {QBE1, "qbe"},       {Tabla1, "lista"},   {Imprimir3, "presentacion"},
          {PrepararPgina1, "confprint"}, {Imprimir1, "printer"}, {Ayuda1, "ayuda"}};
      for (const auto& [action, name] : menuGlyphs)
        action->setIcon(Glyphs::glyph(QString::fromLatin1(name), 1));
      // 27
      {
        TFrmGnUpdate dlg(this);
        dlg.PLsGn_GenerarEstructura(MainDataSet(), Lista, DBQbe1->SQLUpperCase());
      }
      // 28
      buildGridColumnMenu();
      // 29
      CrearFiltroFecha();
      // 30, 31
      gStSvrVersion = m_reply.svrVersion;
      gStSvrDate = m_reply.svrDate;
      gSmCantHilos = login::threadCount(m_reply);
      if (m_reply.hasTrace) gBoTraza = m_reply.traza;
      showEngineStatus();
    }
    // 32
    attachNavigatorHints();
  } catch (...) {
    handleCurrentException();
  }
}

void TfrmFormaMaestro::assignGlyphsAndHints() {
  for (TVPField* lookup : findChildren<TVPField*>()) Glyphs::assign(lookup, QStringLiteral("VPFIELD"), 2);
  Glyphs::assign(NotasVelmor, QStringLiteral("NOTAS"));
  NotasVelmor->installEventFilter(this);
  for (QToolButton* b : findChildren<QToolButton*>()) b->installEventFilter(this);
  VNvgdrFrm->setFixedHeight(28);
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
  for (const auto& [b, text] : captions)
    if (b->icon().isNull()) b->setText(QString::fromLatin1(text));
}

void TfrmFormaMaestro::parseSession() {
  gStUsuarioRed = platform::SuitePaths::userName();
  gBoFiltroInicial = false;
  if (!gStFiltro.trimmed().isEmpty()) {
    if (TDataSet* ds = MainDataSet()) {
      const QString f = gStFiltro.trimmed().toUpper();
      for (TField* field : ds->FieldList())
        if (f.contains(field->FieldName().toUpper())) {
          gBoFiltroInicial = true;
          break;
        }
    }
  }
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
    const session::PermisosParts p = session::parsePermisos(gStPermisos);
    gStCodEmpr = p.codEmpr;
    gStCodEmprIni = p.codEmpr;
    gStTipoUsuario = p.tipoUsuario;
  }
  // The module's server classes, as an installation registers them.
  ClassRegistry::registerClass(QUuid::fromString(gStServerGUID), gStServerName);
  ClassRegistry::registerClass(QUuid::fromString(gStServerGUIDNet), gStServerNameNet);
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

int TfrmFormaMaestro::ExecRemoteFunction(const QString& FunctionName, const QVariant& pDataIn,
                                         QVariant& pDataOut, QString& pStError) {
  return TFrmCliAncestro::ExecRemoteFunction(DCOMCnction, FunctionName, pDataIn, pDataOut, pStError);
}

void TfrmFormaMaestro::wireEvents() {
  m_exceptionDisplayInstalled = true;
  // Errors raised inside the data-aware controls go to the same display.
  QPointer<TfrmFormaMaestro> form(this);
  m_previousDbHandler = setDBExceptionHandler([form](const std::exception& e) {
    if (form) form->showControlException(e);
  });
  gBoActivarSound = false;
  VNvgdrFrm->setConfirmDelete(false);
  qApp->installEventFilter(this);
  TDataSet* ds = DBQbe1->Dataset();
  if (!ds) return;
  SavedHandlers& s = Saved();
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

void TfrmFormaMaestro::applyRights() {
  m_rights = session::deriveRights(gStPermisos);
  gBoUsuaAudi = m_rights.auditor;
  const auto& r = m_rights;
  auto isN = [&](int i) { return r.r[i] != QLatin1String("S"); };
  if (isN(3)) {
    for (auto b : {nbFirst, nbPrior, nbNext, nbLast}) setNavVisible(VNvgdrFrm, b, false);
    DBQbe1->setEnabled(false);
  }
  if (isN(0)) {
    dtsFrm->setAutoEdit(false);
    setNavVisible(VNvgdrFrm, nbEdit, false);
  }
  if (isN(1)) setNavVisible(VNvgdrFrm, nbInsert, false);
  if (isN(2)) setNavVisible(VNvgdrFrm, nbDelete, false);
  if (isN(4))
    for (QWidget* w : std::initializer_list<QWidget*>{spbReporte, spbPreview, SpdBttnGraph,
                                                       SpdBttnReportes, SpExportaExcel, spAccessExport})
      w->setEnabled(false);
  if (isN(4)) {
    Imprimir3->setEnabled(false);
    Imprimir1->setEnabled(false);
  }
  // Every navigator of the detail box follows the same four rights.
  for (TVNavegador* nav : ScBFrm->findChildren<TVNavegador*>()) {
    try {
      if (isN(3))
        for (auto b : {nbFirst, nbPrior, nbNext, nbLast}) setNavVisible(nav, b, false);
      if (isN(0)) {
        if (nav->DataSource()) nav->DataSource()->setAutoEdit(false);
        setNavVisible(nav, nbEdit, false);
      }
      if (isN(1)) setNavVisible(nav, nbInsert, false);
      if (isN(2)) setNavVisible(nav, nbDelete, false);
      if (isN(0) && isN(1) && isN(2)) {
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
  if (isN(0) && isN(1) && isN(2)) {
    setNavVisible(VNvgdrFrm, nbPost, false);
    setNavVisible(VNvgdrFrm, nbCancel, false);
    if (TDataSet* ds = MainDataSet()) ds->setReadOnly(true);
  }
  BorradoenGrupo1->menuAction()->setVisible(!isN(7) || !isN(8));
  LogRegistro1->setVisible(!isN(7));
  LogGeneral1->setVisible(!isN(8));
  ActualizacionenGrupo1->menuAction()->setVisible(!isN(5) || !isN(6));
  LogRegistro2->setVisible(!isN(5));
  LogGeneral2->setVisible(!isN(6));
  gStPermBorrar = r.r[2];
  gStPermModificar = r.r[0];
  gStPermInsertar = r.r[1];
  gStPermConsultar = r.r[3];
  gStPermImprimir = r.r[4];
  BtnNavigator = VNvgdrFrm->VisibleButtons();
}

void TfrmFormaMaestro::wireComponents() {
  for (TVPField* lookup : findChildren<TVPField*>()) lookup->setServidor(DCOMCnction);
  NotasVelmor->setServidor(DCOMCnction);
  NotasVelmor->setUsuario(gStCodUsua);
  NotasVelmor->setForma(objectName());
  NotasVelmor->setToolTip(QStringLiteral("Notas ") + QCoreApplication::applicationName());
}

void TfrmFormaMaestro::fillCompanies() {
  const QStringList codes = commatext::parse(m_reply.codes);
  const QStringList names = commatext::parse(m_reply.names);
  cmbEmpresa->setItems(names);
  cmbEmpresa->setCodigos(codes);
  int index = codes.indexOf(gStCodEmpr);
  if (index < 0) index = codes.isEmpty() ? -1 : 0;
  cmbEmpresa->setItemIndex(index);
  const QString code = cmbEmpresa->CodigoSeleccionado();
  setCurrentCompany(code.toInt());
}

void TfrmFormaMaestro::applySessionDateFormat() {
  QDateTime remembered;
  const bool hadDate = TryStrToDateTime(gStFechaCliente, remembered);
  FormatSettings.ShortDateFormat = m_reply.dateFormat;
  DBQbe1->setFormatoFecha(m_reply.dateFormat);
  // The query buttons of every window of the application (forms and
  // dialogs already made) take the session format too.
  for (QWidget* top : QApplication::topLevelWidgets())
    for (TVSDBQbe* q : top->findChildren<TVSDBQbe*>()) q->setFormatoFecha(m_reply.dateFormat);
  if (hadDate) gStFechaCliente = DateTimeToStr(remembered);
}

// ---------------------------------------------------------------- company and filters

void TfrmFormaMaestro::cmbEmpresaChange() {
  const QString selected = cmbEmpresa->CodigoSeleccionado().trimmed();
  // Company codes go into statements as numbers only.
  const int company = selected.isEmpty() ? 0 : StrToInt(selected);
  const QString code = QString::number(company);
  DBQbe1->FCodEmpr = code;
  CdsGnEmpre->Close();
  CdsGnEmpre->Params().ParamByName(QStringLiteral("PSM_COD_EMPR"))->setAsSmallInt(company);
  CdsGnEmpre->Open();
  if (company != 0) {
    gStCodEmpr = code;
    setCurrentCompany(company);
    if (VNvgdrFrm->Tag() != 0) {
      setNavVisible(VNvgdrFrm, nbInsert, true);
      VNvgdrFrm->setTag(0);
    }
    if (!gBoFiltroInicial) DBQbe1->Vquery(QStringLiteral(" AND 1=0"));
    const QColor c = code != gStCodEmprIni ? QColor(255, 255, 225) : palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{Panel4, PD, pnlUsuario, pnlPrograma, pnlEmpresa})
      setPanelColour(w, c);
  } else {
    setCurrentCompany(0);
    // No records can be added without a company.
    if (VNvgdrFrm->Tag() == 0) {
      VNvgdrFrm->setTag(VNvgdrFrm->VisibleButtons().count(nbInsert) > 0 ? 1 : 0);
      setNavVisible(VNvgdrFrm, nbInsert, false);
    }
    if (!gBoFiltroInicial)
      DBQbe1->Vquery(DBQbe1->Tag() != 0 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
  }
  QVariantList a{QVariant(QVariantList{AppTag()})};
  DCOMCnction->GetServer()->call(QStringLiteral("AsignaEmpresa"), a);
  if (auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet())) m_companySnapshot = cds->CommandText();
  reloadProgramFlags();
}

void TfrmFormaMaestro::reloadProgramFlags() {
  QStringList& flags = ProgramFlags();
  flags.clear();
  auto reset = [this] {
    CdsTemporal->Close();
    CdsTemporal->setFilter(QString());
    CdsTemporal->setFiltered(false);
    CdsTemporal->setCommandText(QString());
  };
  try {
    CdsTemporal->Close();
    CdsTemporal->setCommandText(QStringLiteral(" SELECT COD_VARI FROM GN_DQUEN \r\n"
                                               " WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    CdsTemporal->ParamByName(QStringLiteral("P_COD_PROG"))->setAsString(gStNomProg.trimmed().toUpper());
    CdsTemporal->Open();
    for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next())
      flags << CdsTemporal->FieldByName(QStringLiteral("COD_VARI"))->AsString().trimmed().toUpper();
  } catch (...) {
    reset();
    throw;
  }
  reset();
}

QString TfrmFormaMaestro::AliasTablaPrincipal() const {
  auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet());
  if (!cds) return QString();
  return FilterRules::aliasTablaPrincipal(cds->CommandText(), cds->SMainTable());
}

void TfrmFormaMaestro::HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStValo, QString& pStVari) {
  FilterRules::HallarVariyValor(pCadena, pBoCade, pStValo, pStVari);
}

void TfrmFormaMaestro::AplicarFiltroInicial() {
  DBQbe1->Inicializar(gBoUsuaAudi);
  cmbEmpresaChange();
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!gBoFiltroInicial || !cds) {
    // The normal opening: the (empty) company selection.
    if (ds && !ds->Active()) ds->Open();
    return;
  }
  // The host's condition is used once, whatever happens to it.
  gBoFiltroInicial = false;
  const QString alias = AliasTablaPrincipal();
  const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QString sql = cds->CommandText();
  sql += (DBQbe1->Tag() != 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + prefix +
         QStringLiteral("COD_EMPR = ") + QString::number(AppTag());
  sql += QLatin1Char(' ') + FilterRules::hostConditionText(gStFiltro, prefix);
  cds->Close();
  openFiltered(cds, sql);
  if (!cds->IsEmpty()) return;
  // Nothing found: a new record with the condition's values.
  cds->Append();
  QString cadena = gStFiltro;
  bool more = true;
  while (more) {
    QString valor, campo;
    HallarVariyValor(cadena, more, valor, campo);
    TField* f = campo.isEmpty() ? nullptr : cds->FindField(campo);
    if (!f) continue;
    if (isStringField(f)) f->setAsString(valor);
    else f->setAsFloat(StrToFloat(valor));
  }
}

void TfrmFormaMaestro::openFiltered(TDataSet* ds, const QString& statement) {
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds) return;
  cds->setCommandText(statement);
  const QString message = AbrirConCriterio(cds, statement);
  if (!message.isEmpty()) throw EDatabaseError(message);
}

void TfrmFormaMaestro::DBQbe1Click() {
  if (Bandera) {
    buildDynamicToolMenus();
    Bandera = false;
    addAuditorColumns();
  }
  DBGFrm->setFocusPolicy(DBGFrm->focusPolicy() == Qt::StrongFocus ? Qt::ClickFocus : Qt::StrongFocus);
  ScBFrm->setVisible(false);
  DBGFrm->setVisible(true);
  DBGFrm->setFocus();
  DBGFrm->update();
  DBGFrm->viewport()->update();
}

void TfrmFormaMaestro::addAuditorColumns() {
  TDataSet* ds = DBGFrm->DataSource() ? DBGFrm->DataSource()->DataSet() : nullptr;
  if (!ds) return;
  if (!ds->Active()) ds->Open();
  // A grid without its own columns already shows every field.
  if (!gBoUsuaAudi || DBGFrm->Columns().empty()) return;
  for (const QString name : {QStringLiteral("act_usua"), QStringLiteral("act_hora"), QStringLiteral("act_esta")}) {
    const auto& columns = DBGFrm->Columns();
    const bool present = std::any_of(columns.begin(), columns.end(), [&](const TColumn& c) {
      return c.FieldName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!present) DBGFrm->AddColumn(name);
  }
}

void TfrmFormaMaestro::QBE1Click() { DBQbe1->click(); }

QString TfrmFormaMaestro::SavedQueryFolder() const {
  return QbeConsultas(QStringLiteral("T") + objectName()).carpeta();
}

void TfrmFormaMaestro::TBtnFiltroClick() {
  m_savedQueryForm = QStringLiteral("T") + objectName();
  const QbeConsultas consultas(m_savedQueryForm);
  PpFiltro->clear();
  for (const QString& name : consultas.lista()) {
    QAction* item = PpFiltro->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setData(name);
  }
}

void TfrmFormaMaestro::PpFiltroPopup() {
  for (QAction* item : PpFiltro->actions()) {
    if (item->property("velmorWired").toBool()) continue;
    item->setProperty("velmorWired", true);
    connect(item, &QAction::triggered, this, [this, item] { guarded([this, item] { MyPopupHandler(item); }); });
  }
}

void TfrmFormaMaestro::MyPopupHandler(QAction* sender) {
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds || !sender) return;
  const QString alias = AliasTablaPrincipal();
  cds->Close();
  QString name = sender->data().toString();
  if (name.isEmpty()) {
    name = sender->text();
    const int amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0) name.remove(amp, 1);
  }
  // The query's file in the folder of the last listing (a name no file
  // can carry names no file).
  if (m_savedQueryForm.isEmpty()) m_savedQueryForm = QStringLiteral("T") + objectName();
  const QString path = QbeConsultas(m_savedQueryForm).archivo(name);
  QStringList conditions, order;
  if (!path.isEmpty()) {
    const platform::ProfileFile file(path);
    auto kindOf = [cds](const QString& field) {
      const TField* f = cds->FieldByName(field);
      if (isDateField(f)) return FilterRules::FieldKind::Date;
      if (isStringField(f)) return FilterRules::FieldKind::String;
      return FilterRules::FieldKind::Other;
    };
    for (const QString& line : file.readSectionValues(QStringLiteral("SQL"))) {
      const int eq = line.indexOf(QLatin1Char('='));
      const QString c = FilterRules::savedCondition(line.left(eq).trimmed(), line.mid(eq + 1), alias, kindOf);
      if (!c.isEmpty()) conditions << c;
    }
    for (const QString& line : file.readSectionValues(QStringLiteral("ORDER")))
      order << line.mid(line.indexOf(QLatin1Char('=')) + 1);
  }
  const int company = AppTag();
  const QString statement =
      FilterRules::composeFromSnapshot(m_companySnapshot, alias, company, FilterRules::savedWhere(conditions, alias, company),
                                       FilterRules::savedOrder(order));
  openFiltered(cds, statement);
  if (ds->AfterScroll) ds->AfterScroll(ds);
  DBGFrm->setFocus();
}

// ---------------------------------------------------------------- audit-date filter

void TfrmFormaMaestro::CrearFiltroFecha() {
  if (SpFecFiltr) return;
  // The drop-down's face.
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolTip(QString());
  if (Glyphs::exists(QStringLiteral("EJECFILTRO"))) TBtnFiltro->setIcon(Glyphs::glyph(QStringLiteral("EJECFILTRO"), 1));
  else TBtnFiltro->setText(QStringLiteral("F"));
  PnlFecFilt->setFixedSize(207, 26);
  SpFecFiltr = new QToolButton(PnlFecFilt);
  SpFecFiltr->setObjectName(QStringLiteral("SpFecFiltr"));
  SpFecFiltr->setGeometry(182, 2, 23, 22);
  SpFecFiltr->setAutoRaise(true);
  SpFecFiltr->installEventFilter(this);
  auto* watcher = new DateEditWatcher(
      this, [this](QChar& key) { EdtFecFiltKeyPress(key); },
      [this](QLineEdit* edit) {
        // One check at a time: taking the focus back makes the other edit
        // lose it. The error window takes the focus too: it comes back after.
        if (m_checkingDate) return;
        m_checkingDate = true;
        bool rejected = false;
        guarded([&] {
          try {
            EdtFecFiltExit(edit);
          } catch (...) {
            rejected = true;
            throw;
          }
        });
        if (rejected) edit->setFocus();
        m_checkingDate = false;
      });
  auto dateEdit = [&](const char* name, int left) {
    auto* e = new QLineEdit(PnlFecFilt);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, 2, 87, 22);
    e->setMaxLength(10);
    e->installEventFilter(watcher);
    return e;
  };
  EdtFecIfil = dateEdit("EdtFecIfil", 2);
  EdtFecFfil = dateEdit("EdtFecFfil", 92);
}

void TfrmFormaMaestro::SpFiltroFechaClick() {
  if (!SpFecFiltr) CrearFiltroFecha();
  const QString today = DateToStr(QDate::currentDate());
  for (QLineEdit* e : {EdtFecIfil, EdtFecFfil}) {
    e->setEnabled(true);
    e->setText(today);
  }
  Glyphs::assign(SpFecFiltr, QStringLiteral("FECHA1"), 1);
  SpFecFiltr->disconnect(this);
  connect(SpFecFiltr, &QToolButton::clicked, this, [this] { guarded([this] { SpFecFiltrClick(); }); });
  PnlFecFilt->setVisible(true);
}

void TfrmFormaMaestro::EdtFecFiltKeyPress(QChar& key) {
  const ushort k = key.unicode();
  if (k == 7 || k == 8 || k == 9 || k == 13 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
      key == FormatSettings.DateSeparator)
    return;
  key = QChar();
}

void TfrmFormaMaestro::EdtFecFiltExit(QLineEdit* sender) {
  if (!sender || !PnlFecFilt->isVisible()) return;
  QDate d;
  if (TryStrToDate(sender->text(), d)) return;
  sender->setFocus();
  throw Exception(QStringLiteral("Formato de Fecha no Válido"));
}

void TfrmFormaMaestro::SpFecFiltrClick() {
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds) return;
  const QString alias = AliasTablaPrincipal();
  QDate start, end;
  if (!TryStrToDate(EdtFecIfil->text(), start)) {
    EdtFecIfil->setFocus();
    throw Exception(QStringLiteral("Formato de Fecha no válido"));
  }
  if (!TryStrToDate(EdtFecFfil->text(), end)) {
    PnlFecFilt->setFocus();
    throw Exception(QStringLiteral("Formato de Fecha no válido"));
  }
  if (end < start)
    throw Exception(QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));
  const FilterRules::AuditSql sql = FilterRules::auditDateSql(alias);

  // The values of the statement's parameters survive the new statement.
  enum class Kind { Text, Small, Integer, Boolean, Number, DateTime, Other };
  struct Saved {
    QString name;
    Kind kind;
    QVariant value;
  };
  QVector<Saved> saved;
  for (int i = 0; i < cds->Params().Count(); ++i) {
    const TParam* p = cds->Params().Items(i);
    Kind k = Kind::Other;
    switch (p->DataType()) {
      case remote::FieldType::String:
      case remote::FieldType::FixedString:
      case remote::FieldType::WideString:
      case remote::FieldType::Memo: k = Kind::Text; break;
      case remote::FieldType::SmallInt: k = Kind::Small; break;
      case remote::FieldType::Integer: k = Kind::Integer; break;
      case remote::FieldType::Boolean: k = Kind::Boolean; break;
      case remote::FieldType::Float:
      case remote::FieldType::Currency:
      case remote::FieldType::BCD: k = Kind::Number; break;
      case remote::FieldType::Date:
      case remote::FieldType::Time:
      case remote::FieldType::DateTime: k = Kind::DateTime; break;
      default: break;
    }
    saved.push_back({p->Name(), k, p->Value()});
  }

  cds->Close();
  cds->setCommandText(FilterRules::composeFromSnapshot(m_companySnapshot, alias, AppTag(), sql.where, sql.order));
  for (const Saved& s : saved) {
    TParam* p = cds->Params().FindParam(s.name);
    if (!p) continue;
    if (s.value.isNull()) {
      p->Clear();
      continue;
    }
    switch (s.kind) {
      case Kind::Text: p->setAsString(s.value.toString()); break;
      case Kind::Small: p->setAsSmallInt(s.value.toInt()); break;
      case Kind::Integer: p->setAsInteger(s.value.toInt()); break;
      case Kind::Boolean: p->setAsBoolean(s.value.toBool()); break;
      case Kind::Number: p->setAsFloat(s.value.toDouble()); break;
      case Kind::DateTime: p->setAsDateTime(s.value.toDateTime()); break;
      case Kind::Other: p->setValue(s.value); break;
    }
  }
  // The whole last day: up to the start of the next one.
  cds->ParamByName(QStringLiteral("PDT_ACT_HORA_INIC"))->setAsDateTime(QDateTime(start, QTime(0, 0)));
  cds->ParamByName(QStringLiteral("PDT_ACT_HORA_FINA"))->setAsDateTime(QDateTime(end.addDays(1), QTime(0, 0)));
  cds->ParamByName(QStringLiteral("P_COD_EMPR"))->setAsSmallInt(AppTag());
  openFiltered(cds, cds->CommandText());
  if (ds->AfterScroll) ds->AfterScroll(ds);
  PnlFecFilt->setVisible(false);
}

void TfrmFormaMaestro::buildGridColumnMenu() {
  QAction* sep = PpMGrilla->addAction(QStringLiteral("-"));
  sep->setSeparator(true);
  QStringList titles;
  for (int i = 0; i < DBGFrm->ColumnCount(); ++i) titles << DBGFrm->ColumnTitle(i);
  std::sort(titles.begin(), titles.end());
  for (const QString& t : titles) {
    QAction* a = PpMGrilla->addAction(t);
    connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { SetupColumnaGrilla(a); }); });
  }
}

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

void TfrmFormaMaestro::showEngineStatus() {
  const QString text = statusbar::engineText(m_reply.motor, m_reply.baseName, m_reply.server, gStConexion);
  InfoBde->setText(text);
  pnlMotor->setText(m_reply.motor);
  pnlMotor->setToolTip(text);
  if (auto c = statusbar::engineColour(m_reply.motor, gBoTraza)) setPanelColour(pnlMotor, *c);
}

void TfrmFormaMaestro::attachNavigatorHints() {
  for (QWidget* b : VNvgdrFrm->findChildren<TNavButton*>()) b->installEventFilter(this);
}

void TfrmFormaMaestro::ObjectMouseEnter(QObject* sender) {
  auto* w = qobject_cast<QWidget*>(sender);
  if (w && !w->toolTip().isEmpty()) PD->setText(w->toolTip());
}

void TfrmFormaMaestro::ObjectMouseLeave(QObject*) { PD->setText(m_hintPD); }

// ---------------------------------------------------------------- dataset hooks

void TfrmFormaMaestro::setEditButtonEnabled(bool enabled) {
  VNvgdrFrm->Button(nbEdit)->setEnabled(enabled);
}

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet* dataSet) {
  dtsFrm->setAutoEdit(true);
  if (dataSet->IsEmpty()) {
    setEditButtonEnabled(false);
    dtsFrm->setAutoEdit(false);
  }
  Panel4->setText(QString::number(dataSet->RecordCount()));
  if (Saved().AfterOpen) Saved().AfterOpen(dataSet);
}

void TfrmFormaMaestro::dtsFrmDataChange(QObject*, TField*) {
  TDataSet* ds = MainDataSet();
  if (!ds || !ds->Active()) return;
  dtsFrm->setAutoEdit(true);
  if (ds->IsEmpty()) {
    setEditButtonEnabled(false);
    dtsFrm->setAutoEdit(false);
  }
}

void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet* dataSet) {
  if (gStPermInsertar == QLatin1String("N")) Abort();
  if (Saved().BeforeInsert) Saved().BeforeInsert(dataSet);
}

void TfrmFormaMaestro::BeforeEditMaestro(TDataSet* dataSet) {
  if (gStPermModificar == QLatin1String("N")) Abort();
  if (Saved().BeforeEdit) Saved().BeforeEdit(dataSet);
}

void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet* dataSet) {
  if (gStPermBorrar == QLatin1String("N")) Abort();
  const int answer = platform::ui().messageBox(QStringLiteral("Eliminar Registro ?"),
                                               QCoreApplication::applicationName(),
                                               platform::MsgIcon::Question, platform::MsgButtons::OKCancel);
  if (answer != platform::mrOk) Abort();
  if (Saved().BeforeDelete) Saved().BeforeDelete(dataSet);
}

// ---------------------------------------------------------------- record clipboard

namespace {
// The focused control's share of cut and copy: the selected text of a text
// edit (one line or several) or the picture of a data-bound image goes to
// the system clipboard.
void copyFocusedSelection(bool cut) {
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    cut ? e->cut() : e->copy();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    cut ? m->cut() : m->copy();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    cut ? t->cut() : t->copy();
  } else if (auto* img = qobject_cast<TDBImage*>(w)) {
    const QPixmap picture = img->Picture();
    if (!picture.isNull()) QApplication::clipboard()->setPixmap(picture);
    if (cut && img->Field() && !img->Field()->IsNull()) img->Field()->Clear();
  }
}

// Paste's share: the system clipboard goes into the focused text edit, or
// its picture into the field of the focused data-bound image.
void pasteIntoFocused() {
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->paste();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->paste();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    t->paste();
  } else if (auto* img = qobject_cast<TDBImage*>(w)) {
    const QImage picture = QApplication::clipboard()->image();
    if (picture.isNull() || !img->Field()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    img->Field()->setValue(bytes);
  }
}
}  // namespace

void TfrmFormaMaestro::SpbCortarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  ds->Edit();
  RecordClipboard& clip = RecordClipboard::instance();
  // Sized like Copy does, so every value of a wider record is kept.
  clip.resize(ds->FieldCount());
  for (int i = 0; i < ds->FieldCount(); ++i) clip.set(i, ds->Fields(i)->Value());
  for (int i = 0; i < ds->FieldCount(); ++i) {
    try {
      ds->Fields(i)->Clear();
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // A field that cannot be cleared (read-only, calculated) keeps its
      // value; the others are still cut.
    }
  }
  copyFocusedSelection(true);
}

void TfrmFormaMaestro::spCopiarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  gBoCopyPaste = true;
  RecordClipboard& clip = RecordClipboard::instance();
  clip.resize(ds->FieldCount());
  for (int i = 0; i < ds->FieldCount(); ++i) clip.set(i, ds->Fields(i)->Value());
  copyFocusedSelection(false);
}

QVariant TfrmFormaMaestro::serverDateTime() {
  QVariantList none;
  return DCOMCnction->GetServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

void TfrmFormaMaestro::SpbPegarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  // Without the insert right pasting does not start, silently.
  if (gStPermInsertar == QLatin1String("N")) return;
  if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
  ds->Insert();
  const RecordClipboard& clip = RecordClipboard::instance();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields(i);
    const QString name = f->FieldName().toUpper();
    try {
      if (name == QLatin1String("ACT_USUA")) {
        f->setAsString(gStCodUsua);
      } else if (name == QLatin1String("ACT_HORA")) {
        f->setValue(serverDateTime());
      } else if (name == QLatin1String("ACT_ESTA")) {
        f->setAsString(QStringLiteral("A"));
      } else {
        QVariant v;
        if (!clip.at(i, v)) continue;
        if (f->Calculated() || f->Lookup() || f->ReadOnly()) continue;
        f->setValue(v);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // A field that does not take the value keeps its own.
    }
  }
  pasteIntoFocused();
}

// ---------------------------------------------------------------- views and keys

void TfrmFormaMaestro::DBGFrmKeyPress(QChar& key) {
  TField* f = DBGFrm->SelectedField();
  if (f && f->Tag() == 1 && key >= 'a' && key <= 'z') key = key.toUpper();
}

void TfrmFormaMaestro::SpeedButton1Click() {
  DBGFrm->setFocusPolicy(DBGFrm->focusPolicy() == Qt::StrongFocus ? Qt::ClickFocus : Qt::StrongFocus);
  if (ScBFrm->isVisible() || !ScBFrm->isHidden()) {
    ScBFrm->setVisible(false);
    DBGFrm->setVisible(true);
    DBGFrm->setFocus();
  } else {
    ScBFrm->setVisible(true);
    DBGFrm->setVisible(false);
    ScBFrm->setFocus();
  }
}

void TfrmFormaMaestro::Tabla1Click() {
  ScBFrm->setVisible(ScBFrm->isHidden());
  if (ScBFrm->isHidden()) DBGFrm->setVisible(true);
}

bool TfrmFormaMaestro::isInsideForm(QObject* o) const {
  for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

bool TfrmFormaMaestro::DBGFrmKeyDown(QKeyEvent* ev) {
  if (gStPermInsertar != QLatin1String("N")) return false;
  TDataSet* ds = MainDataSet();
  if (!ds || !ds->Active()) return false;
  const bool lastColumn = DBGFrm->SelectedIndex() >= DBGFrm->ColumnCount() - 1;
  if (!(ev->key() == Qt::Key_Down || (ev->key() == Qt::Key_Tab && lastColumn))) return false;
  ds->DisableControls();
  bool swallow = false;
  try {
    ds->Next();
    if (ds->Eof()) swallow = true;
    else ds->Prior();
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return swallow;
}

bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (watched != this && isInsideForm(watched)) ObjectMouseEnter(watched);
      break;
    case QEvent::Leave:
      if (watched != this && isInsideForm(watched)) ObjectMouseLeave(watched);
      break;
    case QEvent::WindowBlocked:
      if (watched == window()) ApplicationEventsModalBegin();
      break;
    case QEvent::WindowUnblocked:
      if (watched == window()) ApplicationEventsModalEnd();
      break;
    case QEvent::KeyPress: {
      auto* ev = static_cast<QKeyEvent*>(event);
      // Any grid of the form (the main grid or one of a derived form's
      // detail box), or its cell editor, handles Tab itself.
      bool inGrid = false;
      for (auto* w = qobject_cast<QWidget*>(watched); w && w != this && !inGrid; w = w->parentWidget())
        inGrid = qobject_cast<QTableView*>(w) != nullptr;
      if (inGrid) break;
      // Only the form's own controls: a dialog it owns moves its own focus.
      auto* target = qobject_cast<QWidget*>(watched);
      if (target && isInsideForm(target) && target->window() == window() &&
          (ev->key() == Qt::Key_Tab || ev->key() == Qt::Key_Backtab)) {
        const bool back = ev->key() == Qt::Key_Backtab || (ev->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return TFrmCliAncestro::eventFilter(watched, event);
}

// ---------------------------------------------------------------- grid colours

void TfrmFormaMaestro::chooseGridColour(QChar which) {
  QColor initial = which == 'F' ? DBGFrm->ColorFoco() : which == 'A' ? DBGFrm->ColorFilaA() : DBGFrm->ColorFilaB();
  if (auto c = platform::ui().chooseColour(initial)) DBGFrm->EstablecerColores(false, which, QVariant(*c));
  ColorsChanged() = true;
}

void TfrmFormaMaestro::ColorFocoClick() { chooseGridColour('F'); }
void TfrmFormaMaestro::ColorFilaAClick() { chooseGridColour('A'); }
void TfrmFormaMaestro::ColorFilaBClick() { chooseGridColour('B'); }

void TfrmFormaMaestro::DesactivarColoresClick() {
  DBGFrm->EstablecerColores(true, 'G', QVariant());
  ColorsChanged() = true;
}

void TfrmFormaMaestro::ColoresDefaultClick() {
  DBGFrm->EstablecerColores(false, 'G', QVariant());
  ColorsChanged() = true;
}

// ---------------------------------------------------------------- errors

void TfrmFormaMaestro::showControlException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  try {
    AppException(&e);
  } catch (const std::exception& inner) {
    defaultErrorBox(errorText(inner));
  }
}

void TfrmFormaMaestro::handleCurrentException() {
  platform::ui().setBusy(false);
  try {
    throw;
  } catch (const EAbort&) {
    return;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    if (!m_exceptionDisplayInstalled) {
      defaultErrorBox(errorText(e));
      return;
    }
    try {
      AppException(&e);
    } catch (const std::exception& inner) {
      defaultErrorBox(errorText(inner));
    }
  } catch (...) {
    if (!m_exceptionDisplayInstalled) return;
    try {
      AppException(nullptr);
    } catch (const std::exception& inner) {
      defaultErrorBox(errorText(inner));
    }
  }
}

void TfrmFormaMaestro::AppException(const std::exception* e) {
  if (e && dynamic_cast<const EAbort*>(e)) return;
  if (e && dynamic_cast<const std::bad_alloc*>(e)) throw std::bad_alloc();
  if (!m_errorLib) m_errorLib = std::make_unique<platform::LibraryLoader>(QStringLiteral("VMiError.dll"));
  if (!m_errorLib->load())
    throw Exception(QStringLiteral("No se ha sido posible cargar la librería de Errores: VMiError.dll."));
  using ShowFn = void (*)(void*, const char16_t*, const char16_t*, const VMiErrorInfo*, std::intptr_t);
  auto show = m_errorLib->function<ShowFn>("PGnMostrarError");
  if (!show) return;
  QString kind = QStringLiteral("X");
  QString className = QStringLiteral("Exception");
  if (!e) {
    kind = QStringLiteral("G");
  } else if (dynamic_cast<const EDatabaseError*>(e)) {
    kind = QStringLiteral("D");
    className = QStringLiteral("EDatabaseError");
  } else if (dynamic_cast<const EConvertError*>(e)) {
    kind = QStringLiteral("C");
    className = QStringLiteral("EConvertError");
  } else if (dynamic_cast<const std::system_error*>(e)) {
    kind = QStringLiteral("R");
    className = QStringLiteral("EOutOfResources");
  }
  const QString title = TituloForma();
  const QString message = e ? errorText(*e) : QString();
  VMiErrorInfo info{};
  info.size = sizeof(VMiErrorInfo);
  info.className = reinterpret_cast<const char16_t*>(className.utf16());
  info.message = reinterpret_cast<const char16_t*>(message.utf16());
  info.details = nullptr;
  info.ui = &platform::ui();
  show(this, reinterpret_cast<const char16_t*>(title.utf16()),
       reinterpret_cast<const char16_t*>(kind.utf16()), e ? &info : nullptr, 0);
}

// ---------------------------------------------------------------- modal, close, destroy

namespace {
// Whether a window (a dialog, a menu, a calendar) lives under this widget:
// disabling the widget would disable that window too.
bool holdsWindow(const QWidget* w) {
  const QList<QWidget*> all = w->findChildren<QWidget*>();
  return std::any_of(all.begin(), all.end(), [](const QWidget* c) { return c->isWindow(); });
}

// Whether w lies under ancestor, across the windows between them.
bool liesUnder(const QWidget* w, const QWidget* ancestor) {
  for (; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}
}  // namespace

// Disables the form's own controls below parent, but never a window the form
// owns nor a control holding one: a modal dialog is usually the form's child,
// and disabling its ancestor would disable the dialog itself.
void TfrmFormaMaestro::disableForModal(QWidget* parent, const QWidget* modal) {
  for (QObject* o : parent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || c->isWindow() || c == modal) continue;
    if (holdsWindow(c)) {
      disableForModal(c, modal);
    } else if (c->isEnabled()) {
      c->setEnabled(false);
      m_modalDisabled << c;
    }
  }
}

void TfrmFormaMaestro::ApplicationEventsModalBegin() {
  QWidget* modal = QApplication::activeModalWidget();
  disableForModal(this, modal);
  // Grids in other windows the form owns go too, unless they are the modal
  // window's own or hold it.
  for (TVelmorDBgrid* g : findChildren<TVelmorDBgrid*>()) {
    if (!g->isEnabled() || holdsWindow(g)) continue;
    if (modal && liesUnder(g, modal)) continue;
    g->setEnabled(false);
    m_modalDisabled << g;
  }
}

void TfrmFormaMaestro::ApplicationEventsModalEnd() {
  const QList<QPointer<QWidget>> disabled = std::exchange(m_modalDisabled, {});
  for (const QPointer<QWidget>& w : disabled)
    if (w) w->setEnabled(true);
}

void TfrmFormaMaestro::FormClose() {
  if (m_closed) return;
  m_closed = true;
  if (ColorsChanged()) {
    const int answer = platform::ui().messageBox(
        QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
        QCoreApplication::applicationName(), platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    if (answer == platform::mrYes)
      gridcolors::save(DBGFrm->ColorFilaA(), DBGFrm->ColorFilaB(), DBGFrm->ColorFoco());
  }
  try {
    if (DCOMCnction->Connected()) {
      QVariantList a{gStNomProg};
      DCOMCnction->GetServer()->call(QStringLiteral("ActualizarSalidas"), a);
    }
  } catch (...) {
    // Noting the exit is best effort: a server that is gone or refuses must
    // not keep the form from closing.
  }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event) {
  guarded([this] { FormClose(); });
  event->accept();
}

void TfrmFormaMaestro::FormDestroy() {
  Lista.clear();
  ListaBeforePost.clear();
}

// ---- group delete and group update

namespace {
GroupContext groupContext(TfrmFormaMaestro* f, TDataSet* main, SClientDataSet* temporal,
                          TCustomRemoteServer* server, const TListaCampos& lista) {
  GroupContext c;
  c.mainDataSet = dynamic_cast<TClientDataSet*>(main);
  c.cdsTemporal = temporal;
  c.server = server;
  c.titulo = f->TituloForma();
  c.usuario = gStCodUsua;
  c.permBorrar = gStPermBorrar;
  c.permModificar = gStPermModificar;
  c.lista = &lista;
  c.parent = f;
  if (!c.mainDataSet) throw Exception(QStringLiteral("La forma no tiene un conjunto de datos principal."));
  return c;
}
} // namespace

void TfrmFormaMaestro::LogRegistro1Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogRegistro1Click();
}

void TfrmFormaMaestro::LogGeneral1Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogGeneral1Click();
}

void TfrmFormaMaestro::LogRegistro2Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogRegistro2Click();
}

void TfrmFormaMaestro::LogGeneral2Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogGeneral2Click();
}

void TfrmFormaMaestro::GenerarSqlBorrado(QStringList& pStSql) const {
  auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet());
  if (!cds) {
    pStSql << QStringLiteral(" DELETE ");
    return;
  }
  pStSql << groupsql::generarSqlBorrado(cds->CommandText());
}

bool TfrmFormaMaestro::EsTablaUnica() const {
  auto* cds = dynamic_cast<TClientDataSet*>(MainDataSet());
  return groupsql::esTablaUnica(cds ? cds->CommandText() : QString());
}

void TfrmFormaMaestro::GrabarLogGrupo(const QString& statement, const QString& type) {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista))
      .GrabarLogGrupo(statement, type);
}
