/*
 * Runs the query dialog modally: LlamarDialogoQBE builds a TVQBE on the stack, and FboGn_LlamarQBE
 * copies the call's fields and filters into the grids, shows the dialog and, only when it is
 * accepted, writes the condition text and filters back into the call. Acceptance goes through
 * done, which commits open editors and lets FormCloseQuery refuse. StringGrid1 holds one field per
 * row, shifted by one for the title row, with description, criterion, type and column reference in
 * columns 0 to 3. Saved queries are read and written through QbeConsultas objects made for the
 * owner's class name.
 */
#include "qbe/UGNDLG.h"

#include "ui_UGNDLG.h"

#include "controls/VrCmCod.h"
#include "controls/VrFecha.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "qbe/QbeCondicion.h"
#include "qbe/QbeGrid.h"
#include "qbe/ValueListQueryButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

// Set afresh by each run before the dialog is shown and read by FormCloseQuery: gBoQbeRestringido
// demands some criterion, gBoQbePreguntarTodo asks before a query without one.
bool gBoQbeRestringido = false;
bool gBoQbePreguntarTodo = true;
// Non-null only while FboGn_LlamarQBE is inside its modal loop.
TVQBE* VQBE = nullptr;

namespace {

const QColor kInfoBk(0xFF, 0xFF, 0xE1);
const QColor kBtnFace(0xF0, 0xF0, 0xF0);
// The first role holds the item's image number, 1 for the loaded query and 0 otherwise. The second
// holds the name the query is stored under; an item text that differs from it is taken as a
// rename.
constexpr int kRolImagen = Qt::UserRole;
constexpr int kRolNombre = Qt::UserRole + 1;

// One row feeds the combo box, the popup menu and the inserted code. The row index is the only
// link between the three, since VrCmbCodigo1Change and ExpresionClick both look the code up by
// position.
struct Expresion {
  const char* combo;
  const char* comboNombre;
  const char* menu;
  const char* menuNombre;
  const char* codigo;
};

const Expresion kExpresiones[] = {
    {"x=y", "Igual", "x = y", "Igual", "="},
    {"x<>y", "No Igual", "x <> y", "No Igual", "<>"},
    {"x >y", "Mayor que", "x > y", "Mayor que", ">"},
    {"x>= y", "Mayor o Igual que", "x >= y", "Mayor o Igual que", ">= "},
    {"x< y", "Menor que", "x < y", "Menor que", "< "},
    {"x<= y", "Menor o Igual que", "x <= y", "Menor o Igual que", "<= "},
    {"IS NULL", "Nulo", "IS NULL", "Nulo", "IS NULL"},
    {"IS NOT NULL", "No Nulo", "IS NOT NULL", "No Nulo", "IS NOT NULL"},
    {"x IN (a,b,c ... )", "Incluido en", "x IN (a,b,c ... )", "Incluido en", "IN ( ) "},
    {"x between a and b", "Entre", "x between a and b", "Entre", "between    and"},
    {"x not between a and b", "No este entre", "x not between a and b", "No este Entre", "not between   and"},
    {"x=y or x=z", "o", "x = y or x = z", "o", " or "},
    {"expr()", "Expresion", "expr()", "Expresi\u00f3n", "EXPR( )"},
    {"x=y AND x=z", "y", "x = y AND x = z", "y", " and "},
};

// Pads patron with blanks to 26 characters, so "x=y" is followed by 23 blanks and then nombre. A
// longer patron is not cut.
QString relleno(const char* patron, const char* nombre) {
  return QString::fromUtf8(patron).leftJustified(26, QLatin1Char(' ')) + QString::fromUtf8(nombre);
}

// Row captions in the order of QbeSqlBuilder::contractColumns(): entry 0, "Cargo", labels COD_CARG
// and entry 19 labels FEC_INGR. A caption moved here alone would label the wrong filter.
const char* const kCaptionsContr[QbeFilters::kContr] = {
    "Cargo", "Centro de Costo", "Centro de Trabajo", "Area de Riesgo", "Grupo de Prototipos",
    "Clase de N\u00f3mina", "Tipo de Contrato", "Tipo de Salario", "Forma de Pago", "Arbol",
    "Identificador de Arbol", "C\u00f3digo Nivel 1", "C\u00f3digo Nivel 2", "C\u00f3digo Nivel 3",
    "C\u00f3digo Nivel 4", "C\u00f3digo Nivel 5", "C\u00f3digo Nivel 6", "C\u00f3digo Nivel 7", "Dependencia",
    "Fecha de Contrato"};
const char* const kCaptionsEmple[QbeFilters::kEmple] = {
    "Nombres", "Apellidos", "Tipo de Documento", "C\u00f3digo Interno", "Sexo", "Nacionalidad",
    "Fecha de Nacimiento", "Estado Civil"};

void colorear(QbeGrid* grid, const QColor& c) {
  QPalette p = grid->palette();
  p.setColor(QPalette::Base, c);
  grid->setPalette(p);
}

// Both calls emit itemChanged once the item is in the list; the handler in the constructor ignores
// them while the text still equals the stored name.
void setImagen(QListWidgetItem* item, int imagen) {
  item->setData(kRolImagen, imagen);
  item->setIcon(QApplication::style()->standardIcon(imagen == 1 ? QStyle::SP_DialogYesButton
                                                                : QStyle::SP_FileIcon));
}

}  // namespace

const QStringList& TVQBE::codigosExpresion() {
  static const QStringList codes = [] {
    QStringList l;
    for (const Expresion& e : kExpresiones) l << QString::fromLatin1(e.codigo);
    return l;
  }();
  return codes;
}

const QStringList& TVQBE::formatosFecha() {
  static const QStringList f{"mm/dd/yyyy",  "dd/mm/yyyy",  "yyyy/mm/dd", "yyyy-mm-dd",
                             "yyyy/mmm/dd", "yyyy-mmm-dd", "yyyymmdd",   "yyyyddmm"};
  return f;
}

TVQBE::TVQBE(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::VQBE>()) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("VQBE"));
  PageControl1 = ui_->PageControl1;
  TabGeneral = ui_->TabGeneral;
  TabConsultas = ui_->TabConsultas;
  Edit1 = ui_->Edit1;
  VrCmbCodigo1 = ui_->VrCmbCodigo1;
  StringGrid1 = ui_->StringGrid1;
  ListBoxO = ui_->ListBoxO;
  RdGrpOrden = ui_->RdGrpOrden;
  RdBtnAsc = ui_->RdBtnAsc;
  RdBtnDesc = ui_->RdBtnDesc;
  SpdBtnCriterio = ui_->SpdBtnCriterio;
  SpbArriba = ui_->SpbArriba;
  SpbAbajo = ui_->SpbAbajo;
  SpdBttnBorrado = ui_->SpdBttnBorrado;
  LstVwConsulta = ui_->LstVwConsulta;
  SpdBttnNueva = ui_->SpdBttnNueva;
  SpdBttnAnterior = ui_->SpdBttnAnterior;
  SpdBttnSiguiente = ui_->SpdBttnSiguiente;
  SpdBttnBorraConsulta = ui_->SpdBttnBorraConsulta;
  VrFchQBE = ui_->VrFchQBE;
  SpdBttnAceptar = ui_->SpdBttnAceptar;
  SpdBttnCancelar = ui_->SpdBttnCancelar;
  SpdBttnLimpiar = ui_->SpdBttnLimpiar;
  GBIndi = ui_->GBIndi;
  CBIndActiA = ui_->CBIndActiA;
  CBIndActiI = ui_->CBIndActiI;
  CBIndActiP = ui_->CBIndActiP;
  CBIndActiJ = ui_->CBIndActiJ;
  CBIndActiB = ui_->CBIndActiB;
  PCFiltros = ui_->PCFiltros;
  TabContratos = ui_->TabContratos;
  TabBiodata = ui_->TabBiodata;
  CBAdicContr = ui_->CBAdicContr;
  CBAdicEmple = ui_->CBAdicEmple;
  SGAdicContr = ui_->SGAdicContr;
  SGAdicEmple = ui_->SGAdicEmple;
  SpeedButton1 = ui_->SpeedButton1;
  SpeedButton2 = ui_->SpeedButton2;
  VrFchQBE->hide();
  SpbArriba->setArrowType(Qt::UpArrow);
  SpbAbajo->setArrowType(Qt::DownArrow);

  QStringList items;
  for (const Expresion& e : kExpresiones) items << relleno(e.combo, e.comboNombre);
  VrCmbCodigo1->setItems(items);
  VrCmbCodigo1->setCodigos(codigosExpresion());
  construirMenus();

  SGAdicContr->setColumnCount(2);
  SGAdicContr->setRowCount(QbeFilters::kContr + 1);
  SGAdicEmple->setColumnCount(2);
  SGAdicEmple->setRowCount(QbeFilters::kEmple + 1);
  LstVwConsulta->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

  guardedConnect(SpdBttnAceptar, &QToolButton::clicked, this, &TVQBE::SpdBttnAceptarClick);
  guardedConnect(SpeedButton1, &QToolButton::clicked, this, &TVQBE::SpdBttnAceptarClick);
  guardedConnect(SpdBttnCancelar, &QToolButton::clicked, this, &TVQBE::SpdBttnCancelarClick);
  guardedConnect(SpeedButton2, &QToolButton::clicked, this, &TVQBE::SpdBttnCancelarClick);
  guardedConnect(SpdBttnLimpiar, &QToolButton::clicked, this, &TVQBE::SpdBttnLimpiarClick);
  guardedConnect(Edit1, &QLineEdit::textChanged, this, &TVQBE::Edit1Change);
  connect(VrCmbCodigo1, &QComboBox::activated, this, [this](int i) { guarded([&] { VrCmbCodigo1Change(i); }); });
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int col) { guarded([&] { StringGrid1DblClick(col, row); }); });
  VrFchQBE->OnClick = [this] { VrFchQBEClick(); };
  for (QbeGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple}) {
    g->setPopupMenu(PppMnExpresiones);
    // Without tracking, the viewport reports mouse moves only while a button is down, and the
    // tooltips set in eventFilter would not follow the pointer.
    g->viewport()->setMouseTracking(true);
    g->viewport()->installEventFilter(this);
    // Remembers the last grid used, for gridEnUso when neither the focus nor an open editor tells.
    connect(g, &QbeGrid::enUso, this, [this](QbeGrid* grid) { m_gridEnUso = grid; });
    connect(g, &QTableWidget::currentCellChanged, this,
            [this, g](int row, int col) { StringGrid1SelectCell(g, col, row); });
  }
  guardedConnect(CBAdicContr, &QCheckBox::toggled, this, &TVQBE::CBAdicContrClick);
  guardedConnect(CBAdicEmple, &QCheckBox::toggled, this, &TVQBE::CBAdicEmpleClick);
  guardedConnect(SpdBtnCriterio, &QToolButton::clicked, this, &TVQBE::SpdBtnCriterioClick);
  guardedConnect(RdBtnAsc, &QRadioButton::clicked, this, &TVQBE::RdGrpOrdenClick);
  guardedConnect(RdBtnDesc, &QRadioButton::clicked, this, &TVQBE::RdGrpOrdenClick);
  guardedConnect(SpbArriba, &QToolButton::clicked, this, &TVQBE::SpbArribaClick);
  guardedConnect(SpbAbajo, &QToolButton::clicked, this, &TVQBE::SpbAbajoClick);
  guardedConnect(SpdBttnBorrado, &QToolButton::clicked, this, &TVQBE::SpdBttnBorradoClick);
  guardedConnect(LstVwConsulta, &QListWidget::itemClicked, this, &TVQBE::LstVwConsultaClick);
  guardedConnect(SpdBttnNueva, &QToolButton::clicked, this, &TVQBE::SpdBttnNuevaClick);
  guardedConnect(SpdBttnAnterior, &QToolButton::clicked, this, [this] { SpdBttnAnteriorClick(false); });
  guardedConnect(SpdBttnSiguiente, &QToolButton::clicked, this, [this] { SpdBttnAnteriorClick(true); });
  guardedConnect(SpdBttnBorraConsulta, &QToolButton::clicked, this, &TVQBE::SpdBttnBorraConsultaClick);
  connect(LstVwConsulta, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (item->text() == item->data(kRolNombre).toString()) return;  // an image change, no edit
    guarded([&] { LstVwConsultaEdited(item, item->text()); });
  });

  // The filter grids start switched off.
  cambiarFiltro(CBAdicContr, SGAdicContr);
  cambiarFiltro(CBAdicEmple, SGAdicEmple);
}

TVQBE::~TVQBE() {
  qApp->removeEventFilter(this);
  if (VQBE == this) VQBE = nullptr;
}

void TVQBE::construirMenus() {
  PppMnExpresiones = new QMenu(this);
  PppMnExpresiones->setObjectName(QStringLiteral("PppMnExpresiones"));
  int pos = 0;
  for (const Expresion& e : kExpresiones) {
    QAction* a = PppMnExpresiones->addAction(relleno(e.menu, e.menuNombre));
    guardedConnect(a, &QAction::triggered, this, [this, pos] { ExpresionClick(pos); });
    ++pos;
  }
  MnuFormatoFecha = PppMnExpresiones->addMenu(QStringLiteral("Formato Fecha"));
  MnuFormatoFecha->setObjectName(QStringLiteral("MnuFormatoFecha"));
  for (const QString& f : formatosFecha()) {
    QAction* a = MnuFormatoFecha->addAction(f);
    guardedConnect(a, &QAction::triggered, this, [this, a] { FormatoFechaClick(a); });
  }
}

// ---- a run ------------------------------------------------------------------

bool TVQBE::FboGn_LlamarQBE(QbeDialogCall& call) {
  m_call = &call;
  FBoNmContr = call.boNmContr;
  FBoBiEmple = call.boBiEmple;
  FNameOwner = call.owner ? QString::fromLatin1(call.owner->metaObject()->className()) : QString();
  gBoQbeRestringido = call.restingir;
  gBoQbePreguntarTodo = true;  // asked whatever the button says

  FStFormatoFecha = call.formatoFecha;
  if (!FStFormatoFecha.trimmed().isEmpty() && FStFormatoFecha != FormatSettings.ShortDateFormat)
    FormatSettings.ShortDateFormat = FStFormatoFecha;

  SetupConsultas();

  gBoPermiteFiltros = call.permiteFiltro;
  gFiltros = call.filtros;
  gStValorIndicador = call.filtros.states.left(255);
  gBoFiltroAdicionalContr = call.filtros.contrOn;
  gBoFiltroAdicionalEmple = call.filtros.empleOn;

  QVector<TArCampos> sinCampos;
  QVector<TArCampos>& campos = call.campos ? *call.campos : sinCampos;
  bool conEmpleado = false;
  for (const TArCampos& c : campos)
    if (c.lStNombCampo.toUpper().contains(QLatin1String("COD_EMPL"))) conEmpleado = true;
  // A prefix is used only for a single table whose fields include COD_EMPL: "NM_CONTR" becomes
  // "NM_CONTR.". Cutting to 254 characters leaves room for the dot within 255.
  if (call.stTabla.contains(QLatin1Char(',')))
    gStTabla.clear();
  else if (conEmpleado)
    gStTabla = call.stTabla.left(254) + QLatin1Char('.');
  else
    gStTabla.clear();

  // Showing the dialog and collecting the result.
  m_salida.clear();
  // Frozen copy of the format for this run. It is the placeholder shown in untouched date cells,
  // and it must not follow FStFormatoFecha, which the popup menu can change while the dialog is
  // open; otherwise those cells would no longer be recognised as empty.
  FStFormatoSesion = FStFormatoFecha;
  // Must come before prepararFiltros: it blanks the criterion column of the filter grids, which
  // the remembered texts then fill.
  prepararGrillas(campos);
  if (gBoPermiteFiltros) {
    prepararFiltros();
    const int punto = int(gStTabla.indexOf(QLatin1Char('.')));
    if (punto >= 0) gStTabla.remove(punto, 1);
    aplicarDistribucion(campos);
  } else {
    PageControl1->setTabVisible(PageControl1->indexOf(TabConsultas), false);
  }
  ListBoxO->clear();
  PageControl1->setCurrentWidget(TabGeneral);

  VQBE = this;
  const int result = platform::ui().runModal(*this);
  VQBE = nullptr;
  const bool aceptado = result == platform::mrOk;
  // On cancel the call keeps its condition, filters and field texts as they were.
  if (aceptado) {
    leerResultado();
    m_salida = AsignarSQL(campos, call.clausWhere, int(campos.size()));
    call.condicion += m_salida;
    call.filtros = gFiltros;
    call.filtros.states = gStValorIndicador.left(255);
    call.filtros.contrOn = gBoFiltroAdicionalContr;
    call.filtros.empleOn = gBoFiltroAdicionalEmple;
  }
  m_call = nullptr;
  return aceptado;
}

void TVQBE::prepararGrillas(const QVector<TArCampos>& campos) {
  StringGrid1->setColumnCount(4);
  // Row counts are set first because setCells ignores cells outside the table. Field i lands in
  // row i + 1.
  StringGrid1->setRowCount(int(campos.size()) + 1);
  StringGrid1->setColWidths({180, 200, 29, 97});
  StringGrid1->setCells(0, 0, QStringLiteral("DESCRIPCION"));
  StringGrid1->setCells(1, 0, QStringLiteral("EXPRESION QBE"));
  StringGrid1->setCells(2, 0, QStringLiteral("TIPO"));
  StringGrid1->setCells(3, 0, QStringLiteral("CAMPO"));
  StringGrid1->fitTitleRow();
  for (int i = 0; i < campos.size(); ++i) {
    const TArCampos& c = campos.at(i);
    StringGrid1->setCells(0, i + 1, c.lStDescCampo);
    StringGrid1->setCells(2, i + 1, c.lStTipoCampo);
    StringGrid1->setCells(3, i + 1, c.lStNombCampo);
    QString texto = c.lStValoCampo;
    // An empty date criterion shows the format as a hint; a remembered text is left alone.
    if (c.lStTipoCampo == QLatin1String("D") && texto.isEmpty()) texto = FStFormatoSesion;
    StringGrid1->setCells(1, i + 1, texto);
  }
  StringGrid1->setEditing(true);
  if (StringGrid1->rowCount() > 1) StringGrid1->selectCell(1, 1);

  // Titles of the filter grids.
  for (QbeGrid* g : {SGAdicContr, SGAdicEmple}) {
    g->setCells(0, 0, QStringLiteral("DESCRIPCION"));
    g->setCells(1, 0, QStringLiteral("EXPRESION QBE"));
  }
  SGAdicContr->setColWidths({180, 200});
  for (int i = 0; i < QbeFilters::kContr; ++i) {
    SGAdicContr->setCells(0, i + 1, QString::fromUtf8(kCaptionsContr[i]));
    SGAdicContr->setCells(1, i + 1, QString());
  }
  for (int i = 0; i < QbeFilters::kEmple; ++i) {
    SGAdicEmple->setCells(0, i + 1, QString::fromUtf8(kCaptionsEmple[i]));
    SGAdicEmple->setCells(1, i + 1, QString());
  }
}

void TVQBE::prepararFiltros() {
  const QList<QCheckBox*> cajas = estados();
  const QString letras = QStringLiteral("AIPJB");
  for (int i = 0; i < cajas.size(); ++i)
    cajas[i]->setChecked(!gStValorIndicador.trimmed().isEmpty() && gStValorIndicador.contains(letras[i]));
  // Changing a box fires cambiarFiltro, which enables the grid, or clears it when switched off, so
  // the boxes are set before the texts are written.
  CBAdicContr->setChecked(gBoFiltroAdicionalContr);
  CBAdicEmple->setChecked(gBoFiltroAdicionalEmple);
  if (gBoFiltroAdicionalContr)
    for (int i = 0; i < QbeFilters::kContr; ++i) SGAdicContr->setCells(1, i + 1, gFiltros.contr[size_t(i)]);
  if (gBoFiltroAdicionalEmple)
    for (int i = 0; i < QbeFilters::kEmple; ++i) SGAdicEmple->setCells(1, i + 1, gFiltros.emple[size_t(i)]);
}

// Chooses the filter pages that fit the base statement. With FBoNmContr set, the contract page and
// the state boxes disappear and the employee grid takes the freed width, 558 instead of 400.
// Otherwise the filter tab needs a field naming COD_EMPL, the key the joins run on, and the
// employee page is hidden when FBoBiEmple is set.
void TVQBE::aplicarDistribucion(const QVector<TArCampos>& campos) {
  const int consultas = PageControl1->indexOf(TabConsultas);
  const int contratos = PCFiltros->indexOf(TabContratos);
  const int biodata = PCFiltros->indexOf(TabBiodata);
  if (FBoNmContr) {
    PageControl1->setTabVisible(consultas, true);
    PCFiltros->setTabVisible(contratos, false);
    GBIndi->setVisible(false);
    PCFiltros->setGeometry(7, PCFiltros->y(), 578, PCFiltros->height());
    SGAdicEmple->setGeometry(SGAdicEmple->x(), SGAdicEmple->y(), 558, SGAdicEmple->height());
    SGAdicEmple->setColumnWidth(1, 400);
  } else {
    PCFiltros->setGeometry(167, PCFiltros->y(), 416, PCFiltros->height());
    SGAdicEmple->setGeometry(SGAdicEmple->x(), SGAdicEmple->y(), 400, SGAdicEmple->height());
    SGAdicEmple->setColumnWidth(1, 188);
    bool conEmpleado = false;
    for (const TArCampos& c : campos)
      if (c.lStNombCampo.toUpper().contains(QLatin1String("COD_EMPL"))) conEmpleado = true;
    PageControl1->setTabVisible(consultas, conEmpleado);
    PCFiltros->setTabVisible(contratos, true);
    PCFiltros->setTabVisible(biodata, !FBoBiEmple);
    GBIndi->setVisible(true);
  }
}

void TVQBE::leerResultado() {
  gStValorIndicador.clear();
  gBoFiltroAdicionalContr = CBAdicContr->isChecked();
  gBoFiltroAdicionalEmple = CBAdicEmple->isChecked();
  auto vacia = [](QbeGrid* g, int filas) {
    for (int i = 1; i <= filas; ++i)
      if (!g->Cells(1, i).isEmpty()) return false;
    return true;
  };
  // A filter switched on with nothing typed is treated as switched off.
  if (gBoFiltroAdicionalContr && vacia(SGAdicContr, QbeFilters::kContr)) {
    gBoFiltroAdicionalContr = false;
    for (int i = 1; i <= QbeFilters::kContr; ++i) SGAdicContr->setCells(1, i, QString());
  }
  if (gBoFiltroAdicionalEmple && vacia(SGAdicEmple, QbeFilters::kEmple)) {
    gBoFiltroAdicionalEmple = false;
    for (int i = 1; i <= QbeFilters::kEmple; ++i) SGAdicEmple->setCells(1, i, QString());
  }
  // A grid whose box is off was emptied by cambiarFiltro, so its texts are stored as empty
  // strings.
  for (int i = 0; i < QbeFilters::kContr; ++i) gFiltros.contr[size_t(i)] = SGAdicContr->Cells(1, i + 1);
  for (int i = 0; i < QbeFilters::kEmple; ++i) gFiltros.emple[size_t(i)] = SGAdicEmple->Cells(1, i + 1);
  const QList<QCheckBox*> cajas = estados();
  const QString letras = QStringLiteral("AIPJB");
  for (int i = 0; i < cajas.size(); ++i)
    if (cajas[i]->isChecked()) gStValorIndicador += letras[i];
}

QString TVQBE::AsignarSQL(QVector<TArCampos>& nombres1, bool clauswhere, int CantCampos) {
  const int n = qMin(CantCampos, int(nombres1.size()));
  // Writing the texts back lets the caller hand these entries to QbeSqlBuilder::buildEntries as
  // previous, which offers them again.
  for (int i = 0; i < n; ++i) nombres1[i].lStValoCampo = StringGrid1->Cells(1, i + 1);
  QStringList orden;
  for (int i = 0; i < ListBoxO->count(); ++i) orden << ListBoxO->item(i)->text();
  QbeCondicionContexto ctx;
  ctx.tabla = gStTabla;
  ctx.clausWhere = clauswhere;
  ctx.marcador = FStFormatoSesion;
  ctx.separador = FormatSettings.DateSeparator;
  return QbeCondicion::AsignarSQL(nombres1.mid(0, n), orden, ctx);
}

// ---- closing ------------------------------------------------------------------

void TVQBE::SpdBttnAceptarClick() {
  bool filtro = CBAdicContr->isChecked() || CBAdicEmple->isChecked();
  for (QCheckBox* c : estados()) filtro = filtro || c->isChecked();
  // A switched-on filter or state letter already narrows the result, so the question about
  // fetching all records is dropped.
  if (filtro) gBoQbePreguntarTodo = false;
  done(platform::mrOk);
}

void TVQBE::SpdBttnCancelarClick() { done(platform::mrCancel); }

// Decides whether an accepted dialog may close. It looks at cell texts only, so open editors must
// be committed before the call. A restricted run with an empty criterion column is refused
// outright; otherwise the user may confirm reading all records, and an answer other than Yes keeps
// the dialog open.
bool TVQBE::FormCloseQuery() {
  const int filas = StringGrid1->rowCount();
  if (gBoQbeRestringido) {
    QString todo;
    for (int r = 1; r < filas; ++r) todo += StringGrid1->Cells(1, r);
    if (todo.isEmpty()) {
      platform::ui().messageBox(QStringLiteral("Query Restringido a Filtrar Siempre"), QString(),
                                platform::MsgIcon::Warning, platform::MsgButtons::OK);
      return false;
    }
  } else if (gBoQbePreguntarTodo) {
    QString todo;
    for (int r = 1; r < filas; ++r)
      if (StringGrid1->Cells(1, r) != FStFormatoSesion) todo += StringGrid1->Cells(1, r);
    if (todo.isEmpty() &&
        platform::ui().messageBox(QStringLiteral("Consulta Todos los Registros ?"), QString(),
                                  platform::MsgIcon::Question, platform::MsgButtons::YesNo) != platform::mrYes)
      return false;
  }
  return true;
}

void TVQBE::commitEditores() {
  for (QbeGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple}) g->commitEditor();
}

// Central exit of the dialog. Acceptance first commits the editors, because FormCloseQuery and
// leerResultado read cells, not editors. A refusal returns without calling QDialog::done, so the
// modal loop goes on; cancelling skips both steps.
void TVQBE::done(int r) {
  if (r == platform::mrOk) {
    commitEditores();
    if (!FormCloseQuery()) {
      setResult(platform::mrNone);  // the dialog stays open
      return;
    }
  }
  QDialog::done(r);
}

// Installed on the application while the dialog is visible, so it sees keys before the focused
// child does. Enter in this window, a cell editor included, accepts the dialog; returning true
// keeps the grid or a focused button from handling the same key as well.
bool TVQBE::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // The window test leaves out Enter in other windows, such as a message box raised by
    // FormCloseQuery.
    if (w && isVisible() && w->window() == this &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !LstVwConsulta->isAncestorOf(w)) {  // Enter finishes a rename there
      DBGuard([this] { done(platform::mrOk); });
      return true;
    }
  }
  if (event->type() == QEvent::MouseMove) {
    for (QbeGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple}) {
      if (watched != g->viewport()) continue;
      const QModelIndex idx = g->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (!idx.isValid()) break;
      g->setToolTip(idx.column() == 0 ? g->Cells(0, idx.row())
                                      : QStringLiteral("Indique aqu\u00ed las condiciones o filtros para realizar la consulta"));
      break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TVQBE::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  qApp->installEventFilter(this);
  Edit1->setFocus();
}

void TVQBE::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(e);
}

// ---- editing aids ---------------------------------------------------------------

void TVQBE::SpdBttnLimpiarClick() {
  // Date rows go back to the placeholder and not to empty text, as prepararGrillas does for a date
  // without a criterion. The sort list is left as it is.
  for (int r = 1; r < StringGrid1->rowCount(); ++r)
    StringGrid1->setCells(1, r, StringGrid1->Cells(2, r) == QLatin1String("D") ? FStFormatoSesion : QString());
  for (QCheckBox* c : estados()) c->setChecked(false);
  CBAdicContr->setChecked(false);
  CBAdicEmple->setChecked(false);
  for (int r = 1; r < SGAdicContr->rowCount(); ++r) SGAdicContr->setCells(1, r, QString());
  for (int r = 1; r < SGAdicEmple->rowCount(); ++r) SGAdicEmple->setCells(1, r, QString());
}

// Jumps to the first field whose description contains the typed text, ignoring case. An empty
// search text matches the first field, and a text found nowhere leaves the current cell in place.
void TVQBE::Edit1Change() {
  const QString buscado = Edit1->text();
  for (int r = 1; r < StringGrid1->rowCount(); ++r) {
    if (!StringGrid1->Cells(0, r).contains(buscado, Qt::CaseInsensitive)) continue;
    // Switches editing back on for the criterion column, in case the previous cell was in column 2
    // or 3.
    StringGrid1SelectCell(StringGrid1, 1, r);
    StringGrid1->setTopRow(r);
    StringGrid1->moveTo(1, r);
    return;
  }
}

// Replaces the whole criterion of the current row, whereas ExpresionClick appends. Row 0 is the
// title row and -1 means no current cell; both are refused.
void TVQBE::VrCmbCodigo1Change(int index) {
  const QStringList& codigos = VrCmbCodigo1->Codigos();
  if (index < 0 || index >= codigos.size()) return;
  const int fila = StringGrid1->Row();
  if (fila < 1) return;
  StringGrid1->setCells(1, fila, codigos.at(index));
}

// Tries the grid holding the focus, then one with an open editor, then the one that last emitted
// enUso, and at last StringGrid1. The later steps matter when the focus is outside the three grids
// as the menu action arrives.
QbeGrid* TVQBE::gridEnUso() const {
  QWidget* foco = QApplication::focusWidget();
  for (QbeGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple})
    if (foco && (foco == g || g->isAncestorOf(foco))) return g;
  for (QbeGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple})
    if (g->InplaceEditor()) return g;
  return m_gridEnUso ? m_gridEnUso.data() : StringGrid1;
}

void TVQBE::ExpresionClick(int posicion) {
  if (posicion < 0 || posicion >= codigosExpresion().size()) return;
  QbeGrid* grid = gridEnUso();
  const int fila = grid->Row();
  if (fila < 1) return;
  const QString codigo = codigosExpresion().at(posicion);
  // With an editor open, both the editor and the cell get the new text: the editor's later commit
  // would otherwise overwrite the cell. A criterion "=5" followed by the menu entry for " and "
  // becomes "=5 and " with the cursor at its end.
  if (QLineEdit* editor = grid->InplaceEditor()) {
    const QString texto = editor->text() + codigo;
    editor->setText(texto);
    editor->setCursorPosition(int(texto.size()));
    grid->setCells(1, fila, texto);
  } else {
    grid->setCells(1, fila, grid->Cells(1, fila) + codigo);
  }
}

// Removes the ampersand Qt uses as a mnemonic mark. The placeholder in FStFormatoSesion stays as
// it was.
void TVQBE::FormatoFechaClick(QAction* item) { FStFormatoFecha = item->text().remove(QLatin1Char('&')); }

// A double click on a criterion appends the row's own column reference to it. On the type cell of
// a date row it opens the date picker, whose result arrives in VrFchQBEClick.
void TVQBE::StringGrid1DblClick(int col, int row) {
  if (row < 1) return;
  if (col == 1) {
    StringGrid1->setCells(1, row, StringGrid1->Cells(1, row) + StringGrid1->Cells(3, row));
  } else if (col == 2 && StringGrid1->Cells(2, row) == QLatin1String("D")) {
    VrFchQBE->Click();
  }
}

void TVQBE::VrFchQBEClick() {
  const QString fecha = VrFchQBE->Fecha();
  if (fecha == QLatin1String("Unknown")) return;
  const QString texto = FormatDateTime(FStFormatoFecha, StrToDate(fecha));
  const int fila = StringGrid1->Row();
  if (fila < 1) return;
  QString criterio = StringGrid1->Cells(1, fila);
  // The placeholder counts as an empty criterion, so the date replaces it. After other text the
  // date is appended in quotes: a cell holding ">" turns into "> '...'" with the formatted date
  // between the quotes.
  if (criterio == FStFormatoSesion) criterio.clear();
  StringGrid1->setCells(1, fila,
                        criterio.trimmed().isEmpty() ? texto : criterio + QStringLiteral(" '") + texto + QLatin1Char('\''));
}

// The type and CAMPO columns are shown but not editable, which is done by switching the edit
// triggers of the whole grid whenever the current cell changes. The filter grids have only columns
// 0 and 1, so this rule does not switch their editing off.
void TVQBE::StringGrid1SelectCell(QbeGrid* grid, int col, int /*row*/) {
  if (!grid->isEnabled()) return;
  grid->setEditing(!(col == 2 || col == 3));
}

// Applies the state of a box to its grid. Switching off also erases the criteria, on which
// leerResultado relies. The constructor calls it directly because toggled is emitted only on a
// change, and a box that starts unchecked would not trigger it.
void TVQBE::cambiarFiltro(QCheckBox* interruptor, QbeGrid* grid) {
  if (interruptor->isChecked()) {
    colorear(grid, kInfoBk);
    grid->setEnabled(true);
    grid->setEditing(true);
    grid->setPopupMenu(PppMnExpresiones);
  } else {
    colorear(grid, kBtnFace);
    grid->setEnabled(false);
    for (int r = 1; r < grid->rowCount(); ++r) grid->setCells(1, r, QString());
  }
}

void TVQBE::CBAdicContrClick() { cambiarFiltro(CBAdicContr, SGAdicContr); }
void TVQBE::CBAdicEmpleClick() { cambiarFiltro(CBAdicEmple, SGAdicEmple); }

// ---- ordering -------------------------------------------------------------------

void TVQBE::SpdBtnCriterioClick() {
  const int fila = StringGrid1->Row();
  if (fila < 1) return;
  const QString columna = StringGrid1->Cells(3, fila);
  for (int i = 0; i < ListBoxO->count(); ++i)
    if (ListBoxO->item(i)->text().left(8) == columna) return;
  ListBoxO->addItem(columna + (RdBtnDesc->isChecked() ? QStringLiteral(" - DESC") : QStringLiteral(" - ASC")));
}

void TVQBE::RdGrpOrdenClick() {
  QListWidgetItem* item = ListBoxO->currentItem();
  if (!item) return;
  QString texto = item->text();
  // The counts are the lengths of the endings, 7 and 6, so "COD_EMPL - DESC" is cut to "COD_EMPL"
  // before the new ending is added. A line without an ending just gains one.
  if (texto.endsWith(QLatin1String(" - DESC")))
    texto.chop(7);
  else if (texto.endsWith(QLatin1String(" - ASC")))
    texto.chop(6);
  item->setText(texto + (RdBtnDesc->isChecked() ? QStringLiteral(" - DESC") : QStringLiteral(" - ASC")));
}

void TVQBE::SpbArribaClick() {
  const int i = ListBoxO->currentRow();
  if (i > 0) {
    ListBoxO->insertItem(i - 1, ListBoxO->takeItem(i));
    ListBoxO->setCurrentRow(i - 1);
  }
  ListBoxO->setFocus();
}

void TVQBE::SpbAbajoClick() {
  const int i = ListBoxO->currentRow();
  if (i < 0 || i >= ListBoxO->count() - 1) return;
  // The target index counts after the removal: in A, B, C moving A takes it out, leaving B, C, and
  // inserting at 1 gives B, A, C.
  ListBoxO->insertItem(i + 1, ListBoxO->takeItem(i));
  ListBoxO->setCurrentRow(i + 1);
}

void TVQBE::SpdBttnBorradoClick() {
  const int i = ListBoxO->currentRow();
  // takeItem ends the list's ownership, so the item has to be deleted here.
  if (i >= 0) delete ListBoxO->takeItem(i);
}

// ---- saved queries --------------------------------------------------------------

int TVQBE::imagen(const QListWidgetItem* item) { return item->data(kRolImagen).toInt(); }

void TVQBE::SetupConsultas() {
  LstVwConsulta->clear();
  const QStringList nombres = QbeConsultas(FNameOwner).lista();
  for (const QString& n : nombres) {
    auto* item = new QListWidgetItem(n);
    item->setData(kRolNombre, n);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setImagen(item, 0);
    LstVwConsulta->addItem(item);
  }
  // Count of saved queries, kept in step by the new and delete handlers; it seeds new names and
  // bounds the forward button.
  FConsultas = qint16(nombres.size());
}

// Entry r - 1 holds row r as column reference, type and criterion. VisualizaConsulta relies on
// that offset to put loaded texts back into the same rows.
QVector<QbeFilaGuardada> TVQBE::filas() const {
  QVector<QbeFilaGuardada> out;
  for (int r = 1; r < StringGrid1->rowCount(); ++r)
    out.push_back({StringGrid1->Cells(3, r), StringGrid1->Cells(2, r), StringGrid1->Cells(1, r)});
  return out;
}

void TVQBE::VisualizaConsulta(const QString& pStFileName) {
  ListBoxO->clear();
  const QbeConsultaCargada c = QbeConsultas(FNameOwner).VisualizaConsulta(pStFileName, filas(), FStFormatoFecha,
                                                                         FormatSettings.DateSeparator);
  for (int r = 1; r < StringGrid1->rowCount() && r - 1 < c.textos.size(); ++r)
    StringGrid1->setCells(1, r, c.textos.at(r - 1));
  ListBoxO->addItems(c.orden);
}

void TVQBE::GuardarExpresion(const QString& pStFileName) {
  QbeConsultas(FNameOwner).GuardarExpresion(pStFileName, filas());
}

void TVQBE::GuardarOrdenamiento(const QString& pStFileName) {
  QStringList orden;
  for (int i = 0; i < ListBoxO->count(); ++i) orden << ListBoxO->item(i)->text();
  QbeConsultas(FNameOwner).GuardarOrdenamiento(pStFileName, orden);
}

bool TVQBE::BorraConsulta(const QString& pStFileName) { return QbeConsultas(FNameOwner).BorraConsulta(pStFileName); }

void TVQBE::cargarItem(QListWidgetItem* item) {
  for (int i = 0; i < LstVwConsulta->count(); ++i) setImagen(LstVwConsulta->item(i), 0);
  if (!item) return;
  setImagen(item, 1);
  VisualizaConsulta(item->text());
}

void TVQBE::LstVwConsultaClick() { cargarItem(LstVwConsulta->currentItem()); }

// Saves the grid's present criteria and sort lines under a fresh name, so a new query begins as a
// copy of what is on screen.
void TVQBE::SpdBttnNuevaClick() {
  QbeConsultas consultas(FNameOwner);
  FConsultas = qint16(FConsultas + 1);
  const QString nombre = consultas.nombreNuevo(FConsultas);
  auto* item = new QListWidgetItem(nombre);
  item->setData(kRolNombre, nombre);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  setImagen(item, 0);
  LstVwConsulta->addItem(item);
  GuardarExpresion(nombre);
  GuardarOrdenamiento(nombre);
}

void TVQBE::SpdBttnAnteriorClick(bool siguiente) {
  // The focused item before the list takes the focus (which would focus its first item).
  QListWidgetItem* actual = LstVwConsulta->currentItem();
  LstVwConsulta->setFocus();
  if (LstVwConsulta->count() == 0) return;
  // With no current item either button goes to the first query; at either end of the list the call
  // returns and loads nothing.
  int destino = 0;
  if (actual) {
    const int i = LstVwConsulta->row(actual);
    destino = siguiente ? i + 1 : i - 1;
    if (destino < 0 || destino >= FConsultas || destino >= LstVwConsulta->count()) return;
  }
  QListWidgetItem* item = LstVwConsulta->item(destino);
  LstVwConsulta->setCurrentItem(item);
  item->setSelected(true);
  cargarItem(item);
}

void TVQBE::SpdBttnBorraConsultaClick() {
  QListWidgetItem* item = LstVwConsulta->currentItem();
  if (!item) return;
  // List and count change only after BorraConsulta reports success; a false result leaves both as
  // they were.
  if (!BorraConsulta(item->data(kRolNombre).toString())) return;
  FConsultas = qint16(FConsultas - 1);
  delete LstVwConsulta->takeItem(LstVwConsulta->row(item));
}

void TVQBE::LstVwConsultaEdited(QListWidgetItem* item, const QString& S) {
  const QString anterior = item->data(kRolNombre).toString();
  {
    // Blocks itemChanged, which the image change and setText would otherwise emit and so call this
    // method again.
    const QSignalBlocker block(LstVwConsulta);
    for (int i = 0; i < LstVwConsulta->count(); ++i) setImagen(LstVwConsulta->item(i), 0);
    // The item keeps what the user typed, also when the file cannot take it.
    item->setText(S);
    item->setData(kRolNombre, S);
  }
  QbeConsultas(FNameOwner).Renombrar(anterior, S);
  const QSignalBlocker block(LstVwConsulta);
  // Reached only when Renombrar returns normally; the list then shows the trimmed name, so "
  // Ventas " becomes "Ventas".
  item->setText(S.trimmed());
  item->setData(kRolNombre, S.trimmed());
}

// The order must match the letters "AIPJB", which prepararFiltros and leerResultado pair with
// these boxes by index.
QList<QCheckBox*> TVQBE::estados() const { return {CBIndActiA, CBIndActiI, CBIndActiP, CBIndActiJ, CBIndActiB}; }

// ---- entry ----------------------------------------------------------------------

bool LlamarDialogoQBE(QbeDialogCall& call) {
  // An owner that is not a widget gives a null parent, and the dialog then has no parent window.
  // It lives on the stack, so the widgets it owns are gone when the call returns.
  TVQBE dialogo(qobject_cast<QWidget*>(call.owner));
  return dialogo.FboGn_LlamarQBE(call);
}

// Hands TVSDBQbe a plain function pointer, so each call through it builds a fresh TVQBE in
// LlamarDialogoQBE.
void InstalarDialogoQBE() {
  TVSDBQbe::setQbeDialog(&LlamarDialogoQBE);
  registerValueListQueryButton();
}
