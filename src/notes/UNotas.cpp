/*
 * Runs the dialog in which a user browses, edits, deletes, prints and mails the notes of a form or
 * of one field value. PGenerarNotas connects the datasets, stores the context, loads the users,
 * opens the notes and then blocks in the modal loop. From there dataset events drive the work:
 * scrolling reloads the attached files, posting checks, numbers and sends the note and may mail
 * it, and deleting removes its files first. File rows are sent as soon as they are posted or
 * deleted, except while m_reloading is set. The server must be assigned before anything is opened.
 */
#include "notes/UNotas.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/Vdbcmcod.h"
#include "controls/VrFecha.h"
#include "controls/Glyphs.h"
#include "data/USClientDataSet.h"
#include "notes/NoteCheckBox.h"
#include "notes/NoteCount.h"
#include "notes/NoteMail.h"
#include "notes/NotesQueries.h"
#include "notes/PriorityDrawing.h"
#include "platform/LibraryLoader.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/db/IAppServer.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Ui.h"
#include "satellites/VMiNota/VMiNota.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionTab>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaptionArchivos = QStringLiteral("Notas Velmor ZOZ");

// A data-aware widget made in one line: the notes' data source and field.
template <class W>
W* bound(QWidget* parent, const char* name, TDataSource* ds, const char* field) {
  // W needs setDataSource and setDataField. The parent owns the new widget, so the returned
  // pointer is only for reference.
  auto* w = new W(parent);
  w->setObjectName(QLatin1String(name));
  w->setDataSource(ds);
  w->setDataField(QLatin1String(field));
  return w;
}

QIcon priorityIcon(const QColor& c) {
  QPixmap pm(16, 16);
  // A new pixmap has undefined content, so it is cleared first; the 12-pixel circle then leaves a
  // margin of 2 on each side of the 16.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(c);
  p.setPen(c.darker());
  p.drawEllipse(2, 2, 12, 12);
  return QIcon(pm);
}

// Columns missing from the dataset are skipped. The labels are read as UTF-8, which accented ones
// such as "Descripción" need.
void setLabels(TDataSet& d, const QList<QPair<const char*, const char*>>& labels) {
  for (const auto& l : labels)
    if (TField* f = d.FindField(QLatin1String(l.first))) f->setDisplayLabel(QString::fromUtf8(l.second));
}

} // namespace

void NotesTabBar::paintEvent(QPaintEvent*) {
  // Every tab in the notes' colour; the current one is open to its page.
  QPainter p(this);
  for (int i = 0; i < count(); ++i) {
    // One pixel is given up at the right and bottom, so neighbours do not touch: a tab 50 wide
    // starting at 0 is drawn from 0 to 48.
    const QRect r = tabRect(i).adjusted(0, 0, -1, -1);
    p.fillRect(r, QColor(203, 219, 234));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.drawLine(r.topRight(), r.bottomRight());
    if (i != currentIndex()) p.drawLine(r.bottomLeft(), r.bottomRight());
    p.setPen(Qt::black);
    p.drawText(tabRect(i).adjusted(6, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
  }
}

// The page control with the drawn tabs.
class NotesPages : public QTabWidget {
 public:
  // setTabBar is protected in QTabWidget, hence the subclass, and it has to be called before the
  // first page is added.
  explicit NotesPages(QWidget* parent) : QTabWidget(parent) { setTabBar(new NotesTabBar(this)); }
};

TFrmNotas::TFrmNotas(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmNotas"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(375, 466);
  // The datasets and data sources come first, because the widgets below are bound to them as they
  // are built.
  crearDatos();

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 0);
  top->setSpacing(3);
  auto* bar = new QHBoxLayout;
  DBNvgNotas = new TVNavegador(this);
  DBNvgNotas->setObjectName(QStringLiteral("DBNvgNotas"));
  DBNvgNotas->setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
  // The navigator does not ask, because QryGnNotasBeforeDelete puts its own questions.
  DBNvgNotas->setConfirmDelete(false);
  DBNvgNotas->setDataSource(DtsGnNotas);
  DBNvgNotas->setFixedHeight(28);
  // Room for nine buttons of 26 pixels, 234 in all; adding a button to the list above means
  // changing the 9.
  DBNvgNotas->setMinimumWidth(9 * 26);
  SpdBttnGrilla = new QToolButton(this);
  SpdBttnGrilla->setObjectName(QStringLiteral("SpdBttnGrilla"));
  SpdBttnGrilla->setToolTip(QStringLiteral("Lista de notas / detalle"));
  Glyphs::assign(SpdBttnGrilla, QStringLiteral("lista"));
  SpdBttnGrilla->setCheckable(true);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setToolTip(QStringLiteral("Imprimir notas"));
  Glyphs::assign(SpeedButton1, QStringLiteral("printer"));
  for (QToolButton* b : {SpdBttnGrilla, SpeedButton1}) {
    b->setAutoRaise(true);
    b->setFixedSize(28, 28);
  }
  bar->addWidget(DBNvgNotas);
  bar->addStretch();
  bar->addWidget(SpdBttnGrilla);
  bar->addWidget(SpeedButton1);
  top->addLayout(bar);

  auto* tema = new QHBoxLayout;
  tema->addWidget(new QLabel(QStringLiteral("Tema"), this));
  DBETEM_NOTA = bound<TDBEdit>(this, "DBETEM_NOTA", DtsGnNotas, "TEM_NOTA");
  tema->addWidget(DBETEM_NOTA);
  top->addLayout(tema);

  PnlVistas = new QStackedWidget(this);
  DBGrid1 = new TVelmorDBgrid(PnlVistas);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSource(DtsGnNotas);
  DBGrid1->setReadOnly(true);
  DBGrid1->AddColumn(QStringLiteral("TEM_NOTA"));
  DBGrid1->AddColumn(QStringLiteral("ALE_NOTA"));
  DBGrid1->AddColumn(QStringLiteral("FEC_ALER"));
  DBGrid1->AddColumn(QStringLiteral("CUM_ALER"));
  DBGrid1->AddColumn(QStringLiteral("PRI_ALER"), {}, 77);
  DBGrid1->AddColumn(QStringLiteral("COR_ALER"), {}, 87);
  DBGrid1->AddColumn(QStringLiteral("FEC_NOTA"));
  for (int i = 1; i <= 5; ++i) DBGrid1->AddColumn(QStringLiteral("DES_NOT%1").arg(i));
  PageControl1 = new NotesPages(PnlVistas);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // This call creates the alert controls that ActualizarControlesAlerta uses, so it must come
  // before m_alertLink is attached.
  PageControl1->addTab(crearPaginaNotas(), QStringLiteral("Notas"));
  DBMLIT_NOTA = bound<TDBMemo>(PageControl1, "DBMLIT_NOTA", DtsGnNotas, "LIT_NOTA");
  PageControl1->addTab(DBMLIT_NOTA, QStringLiteral("Texto"));
  PageControl1->addTab(crearPaginaArchivos(), QStringLiteral("Archivos"));
  // A stacked widget shows the first page it is given. The detail pages go in before the grid so
  // that the window opens on them, matching the unchecked list button.
  PnlVistas->addWidget(PageControl1);
  PnlVistas->addWidget(DBGrid1);
  top->addWidget(PnlVistas, 1);

  SttsBrNotas = new QStatusBar(this);
  SttsBrNotas->setObjectName(QStringLiteral("SttsBrNotas"));
  SttsBrNotas->setSizeGripEnabled(false);
  const int widths[] = {80, 170, 90};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(SttsBrNotas);
    // The digit at the end of the name is what ponerEstado uses to tell the panels apart.
    l->setObjectName(QStringLiteral("SttsBrNotasPanel%1").arg(i));
    l->setFixedWidth(widths[i]);
    if (i == 0) l->setAlignment(Qt::AlignCenter);
    SttsBrNotas->addWidget(l);
  }
  top->addWidget(SttsBrNotas);

  // The link follows ALE_NOTA both when its value or record changes and when the dataset opens or
  // closes, so the alert controls never depend on the click alone.
  m_alertLink.OnDataChange = [this] { ActualizarControlesAlerta(); };
  m_alertLink.OnActiveChange = [this] { ActualizarControlesAlerta(); };
  m_alertLink.setFieldName(QStringLiteral("ALE_NOTA"));
  m_alertLink.setDataSource(DtsGnNotas);

  // These two slots let exceptions out and need DBGuard around them; the file slots below catch
  // their own.
  connect(SpdBttnGrilla, &QToolButton::clicked, this, [this] { DBGuard([this] { SpdBttnGrillaClick(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { DBGuard([this] { SpeedButton1Click(); }); });
  connect(SpdBttnArchivo, &QToolButton::clicked, this, [this] { SpdBttnArchivoClick(); });
  connect(BtnAbrir, &QPushButton::clicked, this, [this] { BtnAbrirClick(); });
  DBGrdArchivos->OnDblClick = [this] { BtnAbrirClick(); };
  // No dataset is open yet, so this first call leaves the alert controls disabled.
  ActualizarControlesAlerta();
}

// The link is detached here, while the window and its controls still exist, so that a late
// notification cannot reach a half-destroyed window.
TFrmNotas::~TFrmNotas() { m_alertLink.setDataSource(nullptr); }

// Creates the five datasets and two data sources as children of the window and wires the events.
// Nothing is opened here, since the server is not known until conectar.
void TFrmNotas::crearDatos() {
  auto make = [this](const char* name, const char* provider) {
    auto* d = new SClientDataSet(this);
    d->setObjectName(QLatin1String(name));
    d->setProviderName(QLatin1String(provider));
    return d;
  };
  QryGnNotas = make("QryGnNotas", "DtsPGnNotas");
  QryGnNotas->setSMainTable(QStringLiteral("GN_NOTAS"));
  QryGnNotas->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  QryExiste = make("QryExiste", "DtsPExiste");
  QryTemporal = make("QryTemporal", "DtsPTemporal");
  QryUsuarios = make("QryUsuarios", "DtsPGnUsuar");
  QryUsuarios->setCommandText(QStringLiteral("select cod_usua,nom_usua from gn_usuar"));
  QryGnNfile = make("QryGnNfile", "DtsPGnNfile");
  QryGnNfile->setSMainTable(QStringLiteral("GN_NFILE"));
  // File rows are sent by EnviarArchivos or by the note's deletion, so the dataset must not send
  // them by itself.
  QryGnNfile->setAutoApply(false);
  QryGnNfile->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  DtsGnNotas = new TDataSource(this);
  DtsGnNotas->setObjectName(QStringLiteral("DtsGnNotas"));
  DtsGnNotas->setDataSet(QryGnNotas);
  DtsGnNfile = new TDataSource(this);
  DtsGnNfile->setObjectName(QStringLiteral("DtsGnNfile"));
  DtsGnNfile->setDataSet(QryGnNfile);

  QryGnNotas->AfterOpen = [this](TDataSet*) { QryGnNotasAfterOpen(); };
  QryGnNotas->OnNewRecord = [this](TDataSet*) { QryGnNotasNewRecord(); };
  QryGnNotas->BeforePost = [this](TDataSet*) { QryGnNotasBeforePost(); };
  QryGnNotas->AfterPost = [this](TDataSet*) { QryGnNotasAfterPost(); };
  QryGnNotas->BeforeDelete = [this](TDataSet*) { QryGnNotasBeforeDelete(); };
  QryGnNotas->AfterScroll = [this](TDataSet*) { QryGnNotasAfterScroll(); };
  QryGnNfile->OnNewRecord = [this](TDataSet*) { QryGnNfileNewRecord(); };
  QryGnNfile->BeforePost = [this](TDataSet*) { QryGnNfileBeforePost(); };
  // Posting and deleting a file row share one handler: both send the change at once and then
  // reload the list.
  QryGnNfile->AfterPost = [this](TDataSet*) { EnviarArchivos(); };
  QryGnNfile->AfterDelete = [this](TDataSet*) { EnviarArchivos(); };
}

// Builds the page without a parent; addTab takes it over. The controls created here are kept in
// members because other methods read or enable them.
QWidget* TFrmNotas::crearPaginaNotas() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabNotas"));
  auto* g = new QGridLayout(page);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(2);
  DBRdGrpTipo = bound<TDBRadioGroup>(page, "DBRdGrpTipo", DtsGnNotas, "TIP_ALER");
  DBRdGrpTipo->setCaption(QStringLiteral("  Tipo  "));
  DBRdGrpTipo->setItems({QStringLiteral("Genérica"), QStringLiteral("Usuario")});
  // Values pair with the captions by position: choosing "Genérica" stores "G", the type that the
  // queries show to every user.
  DBRdGrpTipo->setValues({QStringLiteral("G"), QStringLiteral("U")});
  DBRdGrpTipo->setColumns(2);
  g->addWidget(DBRdGrpTipo, 0, 0, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Usuario Alterno"), page), 1, 0);
  DBLCBUsuAlte = bound<TDBCmbCodigoBox>(page, "DBLCBUsuAlte", DtsGnNotas, "USU_ALTE");
  DBLCBUsuAlte->view()->setMinimumWidth(350);
  g->addWidget(DBLCBUsuAlte, 1, 1);
  for (int i = 0; i < 5; ++i) {
    g->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), page), 2 + i, 0, Qt::AlignRight);
    // Both names are kept in locals because bound receives plain pointers into them. For i = 0
    // they are "DBEDES_NOT1" and "DES_NOT1".
    const QByteArray name = "DBEDES_NOT" + QByteArray::number(i + 1), field = "DES_NOT" + QByteArray::number(i + 1);
    DBEDES_NOT[i] = bound<TDBEdit>(page, name.constData(), DtsGnNotas, field.constData());
    g->addWidget(DBEDES_NOT[i], 2 + i, 1);
  }
  auto* alert = new QGroupBox(page);
  alert->setObjectName(QStringLiteral("GrpBxAlerta"));
  auto* a = new QGridLayout(alert);
  a->setContentsMargins(4, 4, 4, 4);
  DBChkBxAlertas = new NoteCheckBox(QStringLiteral("Alertas"), DtsGnNotas, QStringLiteral("ALE_NOTA"), alert);
  DBChkBxAlertas->setObjectName(QStringLiteral("DBChkBxAlertas"));
  DBChkBxCumplida = new NoteCheckBox(QStringLiteral("Cumplida"), DtsGnNotas, QStringLiteral("CUM_ALER"), alert);
  DBChkBxCumplida->setObjectName(QStringLiteral("DBChkBxCumplida"));
  DBChkBxCorreo = new NoteCheckBox(QStringLiteral("Correo"), DtsGnNotas, QStringLiteral("COR_ALER"), alert);
  DBChkBxCorreo->setObjectName(QStringLiteral("DBChkBxCorreo"));
  DBChkBxMostrar = new NoteCheckBox(QStringLiteral("Mostrar "), DtsGnNotas, QStringLiteral("MOS_NOTA"), alert);
  DBChkBxMostrar->setObjectName(QStringLiteral("DBChkBxMostrar"));
  a->addWidget(DBChkBxAlertas, 0, 0);
  a->addWidget(DBChkBxCumplida, 0, 1);
  a->addWidget(DBChkBxCorreo, 0, 2);
  a->addWidget(DBChkBxMostrar, 0, 3);
  a->addWidget(new QLabel(QStringLiteral("Fecha"), alert), 1, 0);
  auto* fecha = new QHBoxLayout;
  DBEFEC_ALER = bound<TDBEdit>(alert, "DBEFEC_ALER", DtsGnNotas, "FEC_ALER");
  VrFchCumplir = new TVrFecha(alert);
  VrFchCumplir->setObjectName(QStringLiteral("VrFchCumplir"));
  VrFchCumplir->setDataSource(DtsGnNotas);
  // The date button and the edit beside it are bound to the same field, so a date set through
  // either is the one saved.
  VrFchCumplir->setDatField(QStringLiteral("FEC_ALER"));
  Glyphs::assign(VrFchCumplir, QStringLiteral("Fecha"));
  fecha->addWidget(DBEFEC_ALER);
  fecha->addWidget(VrFchCumplir);
  a->addLayout(fecha, 1, 1, 1, 3);
  a->addWidget(new QLabel(QStringLiteral("Prioridad"), alert), 2, 0);
  DBCCBPrio = bound<TDBCmbCodigoBox>(alert, "DBCCBPrio", DtsGnNotas, "PRI_ALER");
  DBCCBPrio->setItems({QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja")});
  // Codes pair with the captions by position: "1" is "Media", the priority applyAlertSwitch gives
  // when an alert is switched on.
  DBCCBPrio->setCodigos({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  const QColor colours[] = {QColor(200, 30, 30), QColor(230, 180, 20), QColor(40, 150, 60)};
  // Icons can only be set on items that exist, so this follows setItems; the colours are in the
  // order of the captions.
  for (int i = 0; i < 3; ++i) DBCCBPrio->setItemIcon(i, priorityIcon(colours[i]));
  drawPrioritiesWithIcons(DBCCBPrio);
  a->addWidget(DBCCBPrio, 2, 1, 1, 3);
  g->addWidget(alert, 7, 0, 1, 2);
  // The empty row below the group takes the spare height, which keeps the rows above together.
  g->setRowStretch(8, 1);
  return page;
}

QWidget* TFrmNotas::crearPaginaArchivos() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabArchivos"));
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(4, 4, 4, 4);
  auto* bar = new QHBoxLayout;
  VNavegador2 = new TVNavegador(page);
  VNavegador2->setObjectName(QStringLiteral("VNavegador2"));
  VNavegador2->setVisibleButtons({nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
  // No question is asked for a file row: its deletion goes to the server right away through
  // AfterDelete.
  VNavegador2->setConfirmDelete(false);
  VNavegador2->setDataSource(DtsGnNfile);
  VNavegador2->setFixedHeight(28);
  VNavegador2->setMinimumWidth(5 * 26);
  SpdBttnArchivo = new QToolButton(page);
  SpdBttnArchivo->setObjectName(QStringLiteral("SpdBttnArchivo"));
  SpdBttnArchivo->setText(QStringLiteral("..."));
  SpdBttnArchivo->setToolTip(QStringLiteral("Archivo a Adicionar"));
  BtnAbrir = new QPushButton(QStringLiteral("&Abrir"), page);
  BtnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
  bar->addWidget(VNavegador2);
  bar->addWidget(SpdBttnArchivo);
  bar->addStretch();
  bar->addWidget(BtnAbrir);
  v->addLayout(bar);
  DBGrdArchivos = new TVelmorDBgrid(page);
  DBGrdArchivos->setObjectName(QStringLiteral("DBGrdArchivos"));
  DBGrdArchivos->setDataSource(DtsGnNfile);
  DBGrdArchivos->AddColumn(QStringLiteral("DES_FILE"), {}, 262);
  DBGrdArchivos->AddColumn(QStringLiteral("RUT_FILE"), {}, 331);
  v->addWidget(DBGrdArchivos, 1);
  return page;
}

// Has to run before a dataset is opened. The server is also kept for fechaServidor and for the
// printing library.
void TFrmNotas::conectar(TCustomRemoteServer* servidor) {
  m_servidor = servidor;
  for (SClientDataSet* d : {QryGnNotas, QryExiste, QryTemporal, QryUsuarios, QryGnNfile}) d->setRemoteServer(servidor);
}

QVariant TFrmNotas::fechaServidor() {
  // Without a server the local clock stands in, so callers always get a time unless the call
  // itself fails.
  if (!m_servidor) return QDateTime::currentDateTime();
  QVariantList none;
  return m_servidor->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

// The panels keep their widths; a text wider than its panel gets a smaller
// font rather than being cut.
static void fitPanel(QLabel* l, const QString& text) {
  l->setText(text);
  QFont f = l->font();
  // Shrinks in half-point steps until the text fits or the size is down to 6 points. A font set in
  // pixels reports a point size of -1, so the loop ends at once for it.
  while (QFontMetrics(f).horizontalAdvance(text) > l->contentsRect().width() && f.pointSizeF() > 6)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  l->setFont(f);
}

void TFrmNotas::ponerEstado() {
  m_abierta = QDateTime::currentDateTime();
  const auto panels = SttsBrNotas->findChildren<QLabel*>();
  // Panels are recognised by the last character of their name: 0 shows the user, 1 the fixed title
  // and the remaining one the time of opening.
  for (QLabel* l : panels) {
    if (l->objectName().endsWith(u'0')) fitPanel(l, FUsuario);
    else if (l->objectName().endsWith(u'1')) fitPanel(l, QStringLiteral("Notas y Alertas"));
    else fitPanel(l, m_abierta.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
  }
}

// Shows the notes and returns when the window is closed. The order matters: connect first, then
// the members that the queries read, then the users, then the notes.
void TFrmNotas::PGenerarNotas(QObject*, TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                              const QString& pTituloCampo, const QString& pTemaCampo) {
  conectar(pDCServidor);
  FUsuario = pCodigoUsuario;
  FNombreForma = pNombreForma;
  FTituloForma = pTituloForma;
  FNombreCampo = pNombreCampo;
  FTemaCampo = pTemaCampo;
  ponerEstado();
  // Filled before the notes open, because a new record takes its defaults from it. A value counts
  // as known when pTemaCampo is not empty.
  m_context = {FUsuario, FNombreForma, FNombreCampo, FTemaCampo, !FTemaCampo.isEmpty()};
  // Loaded ahead of the notes, so the alternate user combo already has its codes when the first
  // record is shown.
  CargarUsuarios();
  AbrirNotas();
  // A field note's title joins three parts with hyphens: "Clientes", "Ciudad" and "Lima" give
  // "Clientes-Ciudad-Lima".
  setWindowTitle(FNombreCampo.isEmpty() ? pTituloForma
                                        : pTituloForma + QStringLiteral("-") + pTituloCampo + QStringLiteral("-") + pTemaCampo);
  platform::ui().runModal(*this);
  QryGnNotas->Close();
}

bool TFrmNotas::PExistenNotas(QObject*, TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                              const QString& pAliasName) {
  conectar(pDCServidor);
  // Kept for SpeedButton1Click, which passes it to the printing library; PGenerarNotas has no
  // parameter for it.
  FAliasName = pAliasName;
  return notes::existenNotas(pDCServidor, pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo);
}

void TFrmNotas::AbrirNotas() {
  // Closed first, as the statement and its parameters are about to be replaced.
  QryGnNotas->Close();
  QryGnNotas->setCommandText(notes::listSql(FNombreCampo));
  auto param = [this](const char* n, const QString& v) { QryGnNotas->ParamByName(QLatin1String(n))->setAsString(v); };
  // The statement compares upper-cased columns with these values as they are, so they must be
  // bound in capitals.
  param("PST_FOR_NOTA", FNombreForma.toUpper());
  param("PST_USU_NOTA", FUsuario.toUpper());
  param("PST_TIP_ALER", QStringLiteral("G"));
  // The same test as in listSql: the form statement does not contain these two parameters.
  if (!FNombreCampo.isEmpty()) {
    param("PST_CAM_NOTA", FNombreCampo.toUpper());
    param("PST_CON_CAMP", FTemaCampo.toUpper());
  }
  QryGnNotas->Open();
  // Called directly so that the number and files belong to the first note whether or not opening
  // raised a scroll event.
  QryGnNotasAfterScroll();
}

// Builds two parallel lists, captions and codes, for the alternate user combo. They must stay the
// same length and order, as the combo pairs them by index.
void TFrmNotas::CargarUsuarios() {
  QStringList nombres, codigos;
  QryUsuarios->Open();
  for (QryUsuarios->First(); !QryUsuarios->Eof(); QryUsuarios->Next()) {
    const QString cod = QryUsuarios->FieldByName(QStringLiteral("cod_usua"))->AsString();
    // The caption shows the trimmed code, as in "Ana  (A01)", while the stored code below keeps
    // the text just as the table has it.
    nombres << QryUsuarios->FieldByName(QStringLiteral("nom_usua"))->AsString().trimmed() + QStringLiteral("  (") +
                   cod.trimmed() + u')';
    codigos << cod;
  }
  QryUsuarios->Close();
  DBLCBUsuAlte->setItems(nombres);
  DBLCBUsuAlte->setCodigos(codigos);
}

void TFrmNotas::QryGnNotasAfterOpen() {
  setLabels(*QryGnNotas, {{"ALE_NOTA", "Alerta"}, {"FEC_ALER", "Fecha Alerta"}, {"CUM_ALER", "Cumplio Alerta"},
                          {"TEM_NOTA", "Tema Nota"}, {"PRI_ALER", "Prioridad Alerta"}, {"COR_ALER", "Correo Alerta"},
                          {"FEC_NOTA", "Fecha Nota"}, {"DES_NOT1", "Nota Uno"}, {"DES_NOT2", "Nota Dos"},
                          {"DES_NOT3", "Nota Tres"}, {"DES_NOT4", "Nota Cuatro"}, {"DES_NOT5", "Nota Cinco"}});
  // The subject is checked with the window's own message before saving.
  QryGnNotas->FieldByName(QStringLiteral("TEM_NOTA"))->setRequired(false);
  // Set on opening because the field is looked up in the open dataset. applyAlertSwitch never
  // writes ALE_NOTA itself, so the handler does not set itself off again.
  QryGnNotas->FieldByName(QStringLiteral("ALE_NOTA"))->OnChange = [this](TField*) {
    notes::applyAlertSwitch(*QryGnNotas);
  };
  // Comes after the labels, so that the grid is told once they are in place.
  DBGrid1->ColumnsChanged();
}

void TFrmNotas::QryGnNotasNewRecord() { notes::setNewNoteDefaults(*QryGnNotas, m_context, QDateTime::currentDateTime()); }

void TFrmNotas::QryGnNotasBeforePost() {
  // Runs before a number is looked up: an exception here stops the post and the user stays on the
  // record.
  notes::checkBeforeSave(*QryGnNotas);
  TField* numero = QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"));
  // Only a note without a number gets one; an edited note keeps its own, which its file rows refer
  // to.
  if (numero->IsNull()) {
    QryTemporal->Close();
    QryTemporal->setCommandText(notes::nextNumberSql());
    QryTemporal->ParamByName(QStringLiteral("P_FOR_NOTA"))
        ->setAsString(QryGnNotas->FieldByName(QStringLiteral("FOR_NOTA"))->AsString());
    QryTemporal->Open();
    const TField* max = QryTemporal->FieldByName(QStringLiteral("RMT_NOTA"));
    // The next number is the form's largest plus one: null gives 1, and 7 gives 8.
    numero->setAsInteger(max->IsNull() ? 1 : max->AsInteger() + 1);
    QryTemporal->Close();
  }
  FRMT_NOTA = numero->AsInteger();
  // A new note keeps the "A" and the time from its defaults; only an edit is marked "M" and
  // stamped with the server's time.
  if (QryGnNotas->State() == dsEdit) {
    QryGnNotas->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
    QryGnNotas->FieldByName(QStringLiteral("ACT_HORA"))->setValue(fechaServidor());
  }
}

// Sends the posted note, refreshes its files and mails it when COR_ALER is "S". ApplyUpdates(-1)
// sets no limit on errors and returns their count, so a result above 0 ends the method with
// neither files nor mail. With no pending changes nothing is sent and the rest still runs.
void TFrmNotas::QryGnNotasAfterPost() {
  // The note reaches the server first: the mail goes only for a saved note.
  if (QryGnNotas->ChangeCount() > 0 && QryGnNotas->ApplyUpdates(-1) > 0) return;
  // A new note has its number now: its files can be attached at once.
  FRMT_NOTA = QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger();
  CargarArchivos();
  if (QryGnNotas->FieldByName(QStringLiteral("COR_ALER"))->AsString() != QLatin1String("S")) return;
  setEnabled(false);
  // Sending can take a while, so the window is disabled meanwhile; the destructor enables it again
  // on every way out, an exception included.
  struct Thaw {
    QWidget* w;
    ~Thaw() { w->setEnabled(true); }
  } thaw{this};
  EnviarCorreo();
}

// Asks before a note is deleted and removes its attached files first. EAbort at any point cancels
// the deletion of the note. The second question appears only when the open file list has rows.
void TFrmNotas::QryGnNotasBeforeDelete() {
  using platform::MsgButtons;
  using platform::MsgIcon;
  if (platform::ui().messageBox(QStringLiteral("Desea Eliminar el Registro?"), FTituloForma, MsgIcon::Question,
                                MsgButtons::YesNo) != platform::mrYes)
    throw EAbort();
  if (QryGnNfile->Active() && QryGnNfile->RecordCount() > 0) {
    if (platform::ui().messageBox(
            QStringLiteral("La nota seleccionada contiene archivos asociados que serán eliminados.\r\nDesea continuar?"),
            FTituloForma, MsgIcon::Question, MsgButtons::YesNo) != platform::mrYes)
      throw EAbort();
    m_reloading = true;  // the rows go in one sending, not one each
    try {
      // Goes back to the last row before each deletion, so the loop does not depend on where the
      // cursor lands. With m_reloading set, AfterDelete neither sends nor reloads in between.
      for (QryGnNfile->Last(); QryGnNfile->RecordCount() > 0; QryGnNfile->Last()) QryGnNfile->Delete();
      m_reloading = false;
      // An error count above 0 is turned into EAbort, which the handler below catches as well: the
      // pending deletions are undone and the note stays.
      if (QryGnNfile->ApplyUpdates(-1) > 0) throw EAbort();
    } catch (...) {
      m_reloading = false;
      QryGnNfile->CancelUpdates();
      throw;
    }
  }
}

void TFrmNotas::QryGnNotasAfterScroll() {
  // A record being inserted has no number until it is posted, so the last known one is left in
  // FRMT_NOTA then, and also when there are no notes.
  if (QryGnNotas->State() != dsInsert && !QryGnNotas->IsEmpty())
    FRMT_NOTA = QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger();
  CargarArchivos();
}

void TFrmNotas::ActualizarControlesAlerta() {
  // With the notes closed there is no field to ask, which counts as no alert.
  const TField* ale = QryGnNotas->Active() ? QryGnNotas->FindField(QStringLiteral("ALE_NOTA")) : nullptr;
  const bool on = ale && ale->AsString() == QLatin1String("S");
  // The "Alertas" box is not in this list: it is the switch itself and must stay usable while the
  // alert is off.
  for (QWidget* w : std::initializer_list<QWidget*>{DBChkBxCumplida, DBEFEC_ALER, VrFchCumplir, DBChkBxCorreo, DBCCBPrio,
                                                    DBChkBxMostrar})
    w->setEnabled(on);
  QPalette p = DBEFEC_ALER->palette();
  // The edit gets the face colour as its background while disabled, so that it looks inactive.
  p.setColor(QPalette::Base, on ? vcl::clWindow : vcl::clBtnFace);
  DBEFEC_ALER->setPalette(p);
}

// Reopens the file list for the current note. The list stays closed when there is no note or the
// note is still being inserted, and SpdBttnArchivoClick takes a closed list to mean that the note
// must be saved first.
void TFrmNotas::CargarArchivos() {
  // While a note's files are being deleted, reopening the dataset would drop the deletions not yet
  // sent.
  if (m_reloading) return;
  QryGnNfile->Close();
  if (!QryGnNotas->Active() || QryGnNotas->IsEmpty() || QryGnNotas->State() == dsInsert) return;
  QryGnNfile->setCommandText(notes::filesSql());
  // filesSql compares with an upper-cased column, so the form name is bound in capitals.
  QryGnNfile->ParamByName(QStringLiteral("PST_FOR_NOTA"))
      ->setAsString(QryGnNotas->FieldByName(QStringLiteral("FOR_NOTA"))->AsString().toUpper());
  QryGnNfile->ParamByName(QStringLiteral("PIN_RMT_NOTA"))
      ->setAsInteger(QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger());
  QryGnNfile->Open();
  setLabels(*QryGnNfile, {{"RUT_FILE", "Archivos"}, {"DES_FILE", "Descripción"}});
  DBGrdArchivos->ColumnsChanged();
}

void TFrmNotas::QryGnNfileNewRecord() {
  QryGnNfile->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(FUsuario);
  QryGnNfile->FieldByName(QStringLiteral("ACT_HORA"))->setValue(fechaServidor());
  QryGnNfile->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
  // These two values tie the row to its note. The file list is open only for a note that is not
  // being inserted, so the number is already there to copy.
  QryGnNfile->FieldByName(QStringLiteral("FOR_NOTA"))->setValue(QryGnNotas->FieldByName(QStringLiteral("FOR_NOTA"))->Value());
  QryGnNfile->FieldByName(QStringLiteral("RMT_NOTA"))->setValue(QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->Value());
}

void TFrmNotas::QryGnNfileBeforePost() {
  // New rows were stamped in QryGnNfileNewRecord; only an edited one needs a new user and time.
  if (QryGnNfile->State() != dsEdit) return;
  QryGnNfile->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(FUsuario);
  QryGnNfile->FieldByName(QStringLiteral("ACT_HORA"))->setValue(fechaServidor());
  QryGnNfile->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
}

// Runs after a file row is posted or deleted, sends the change and reloads the list. During the
// deletion of a note it does nothing, since QryGnNotasBeforeDelete sends the rows together.
void TFrmNotas::EnviarArchivos() {
  if (m_reloading) return;
  try {
    QryGnNfile->ApplyUpdates(-1);
  } catch (...) {
    // Nothing stays pending that the list would show as saved.
    QryGnNfile->CancelUpdates();
    CargarArchivos();
    throw;
  }
  // Closing and reopening replaces the local rows, so the list shows what the server holds after
  // the sending.
  CargarArchivos();
}

// Collects the note, its files and the two mailboxes, then leaves layout and sending to sendNote.
// The record is read as it stands after the post.
void TFrmNotas::EnviarCorreo() {
  const TDataSet& n = *QryGnNotas;
  auto text = [&](const char* f) { return n.FieldByName(QLatin1String(f))->AsString().trimmed(); };
  notes::NoteText note;
  note.subject = text("TEM_NOTA");
  const TField* fecha = n.FieldByName(QStringLiteral("FEC_ALER"));
  if (!fecha->IsNull()) {
    note.fecha = fecha->AsDateTime();
    note.fechaText = fecha->AsString();
  }
  // The mail carries the caption, not the code: a stored "0" appears as "Alta". With nothing
  // selected the priority is left empty and bodyLines omits it.
  if (DBCCBPrio->currentIndex() >= 0) note.prioridad = DBCCBPrio->currentText();
  for (int i = 1; i <= 5; ++i) note.lineas << text(QStringLiteral("DES_NOT%1").arg(i).toLatin1().constData());
  note.texto = n.FieldByName(QStringLiteral("LIT_NOTA"))->AsString();
  // Walks the open file list with its own cursor, so the grid on the files page ends up on the
  // last row.
  if (QryGnNfile->Active())
    for (QryGnNfile->First(); !QryGnNfile->Eof(); QryGnNfile->Next())
      note.archivos << notes::AttachedFile{QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"))->AsString().trimmed(),
                                           QryGnNfile->FieldByName(QStringLiteral("DES_FILE"))->AsString().trimmed()};

  notes::Mailbox sender;
  QString recipients;
  try {
    QryTemporal->Close();
    QryTemporal->setCommandText(QStringLiteral(
        " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) "));
    QryTemporal->ParamByName(QStringLiteral("P_COD_USUA"))->setAsString(FUsuario);
    QryTemporal->Open();
    // A user who is not found leaves the sender empty, and sendNote then returns without sending
    // or showing anything.
    if (!QryTemporal->IsEmpty()) {
      sender.nombre = QryTemporal->FieldByName(QStringLiteral("NOM_USUA"))->AsString().trimmed();
      sender.direccion = QryTemporal->FieldByName(QStringLiteral("USU_MBOX"))->AsString().trimmed();
      sender.clave = QryTemporal->FieldByName(QStringLiteral("PAS_MBOX"))->AsString().trimmed();
    }
    // QryTemporal serves both lookups, first the sender and then the alternate user, so it is
    // closed before each new statement.
    QryTemporal->Close();
    QryTemporal->setCommandText(QStringLiteral(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) "));
    QryTemporal->ParamByName(QStringLiteral("P_COD_USUA"))->setAsString(text("USU_ALTE"));
    QryTemporal->Open();
    if (!QryTemporal->IsEmpty()) recipients = QryTemporal->FieldByName(QStringLiteral("usu_mbox"))->AsString().trimmed();
    QryTemporal->Close();
  } catch (const std::exception& e) {
    // Closed here too, because the dataset is shared with the numbering of notes; a failed lookup
    // shows its message and no mail goes out.
    QryTemporal->Close();
    platform::ui().showMessage(QString::fromUtf8(e.what()));
    return;
  }
  notes::sendNote(note, sender, recipients, FTituloForma);
  sender.clave.fill(u'\0');
}

void TFrmNotas::SpdBttnGrillaClick() {
  // True when the detail is showing, that is, when this click switches to the list.
  const bool lista = PnlVistas->currentWidget() == PageControl1;
  PnlVistas->setCurrentWidget(lista ? static_cast<QWidget*>(DBGrid1) : PageControl1);
  // The button has already toggled itself on the click; setting it again ties its state to the
  // page that is really shown.
  SpdBttnGrilla->setChecked(lista);
}

void TFrmNotas::SpeedButton1Click() {
  platform::LibraryLoader lib(QStringLiteral("VMiNota.dll"));
  // Without the library, or without the function in it, the click has no effect.
  if (!lib.load()) return;
  auto imprimir = lib.function<PImprimirNotaFn>("PImprimirNota");
  if (!imprimir) return;
  // The pointer is good only while its QString lives, so pass named strings and never a temporary.
  // That is why the statement is first kept in a local.
  auto w = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
  const QString campo = FNombreCampo, valor = FTemaCampo, sql = QryGnNotas->CommandText();
  imprimir(window(), m_servidor, w(FUsuario), w(FNombreForma), w(campo), w(valor), w(FAliasName), w(sql));
}

// Puts a chosen path into the current file row, or into a new row when the list is empty. The row
// is left in edit or insert: only posting it sends the change.
void TFrmNotas::SpdBttnArchivoClick() {
  try {
    if (!QryGnNfile->Active()) throw Exception(QStringLiteral("La nota no tiene número: guárdela primero."));
    // The dialog starts in the folder of the row's present file, if it has one.
    const QString actual = QryGnNfile->IsEmpty() ? QString() : QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"))->AsString().trimmed();
    const QString elegido = platform::ui().openFile(QStringLiteral("Archivo a Adicionar"),
                                                    actual.isEmpty() ? QString() : QFileInfo(actual).absolutePath(),
                                                    QStringLiteral("Todos (*)"));
    // A cancelled dialog ends here, before the row is put into edit, so nothing changes.
    if (elegido.trimmed().isEmpty()) return;
    // A row already being inserted or edited is used as it is. Otherwise the current row is
    // edited, so its path is replaced; a further file needs an insert from the navigator first.
    if (QryGnNfile->State() != dsEdit && QryGnNfile->State() != dsInsert) {
      if (QryGnNfile->IsEmpty()) QryGnNfile->Append();
      else QryGnNfile->Edit();
    }
    QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"))->setAsString(elegido.trimmed());
  } catch (const std::exception& e) {
    platform::ui().messageBox(QStringLiteral("Error al Eliminar la Especificación del Archivo: ") + QString::fromUtf8(e.what()),
                              kCaptionArchivos, platform::MsgIcon::Error, platform::MsgButtons::OK);
  }
}

// Serves both the button and a double click on the list; with no row to open it simply returns.
void TFrmNotas::BtnAbrirClick() {
  try {
    if (!QryGnNfile->Active() || QryGnNfile->IsEmpty()) return;
    const QString ruta = QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"))->AsString().trimmed();
    // Tested before opening, so that a missing file and a missing program give different messages.
    if (!QFileInfo::exists(ruta)) throw Exception(QStringLiteral("No se encuentra el archivo %1").arg(ruta));
    if (!platform::ui().shellOpen(ruta))
      throw Exception(QStringLiteral("No hay un programa que abra el archivo %1").arg(ruta));
  } catch (const std::exception& e) {
    platform::ui().messageBox(QStringLiteral("Error al Abrir el Archivo: ") + QString::fromUtf8(e.what()),
                              kCaptionArchivos, platform::MsgIcon::Error, platform::MsgButtons::OK);
  }
}
