/*
 * Builds the master form for the salary rows and ties it to the data module. The constructor
 * creates the edits on dtsFrm; FormCreate then gives the datasets their connection and points
 * dtsFrm at QryNmDalvo, which reaches all those edits at once. The data module should exist before
 * the form: without it the controls are still built but get no dataset here, and the value list
 * and the preview rely on it.
 */
#include "salary/UNmDalvo.h"

#include "controls/DLLUFORM.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VrFecha.h"
#include "data/USClientDataSet.h"
#include "data/USDataSource.h"
#include "notes/VNotas.h"
#include "session/Session.h"
#include "platform/ui/DBCtrls.h"
#include "qbe/VDBQBE.h"
#include "reportengine/Report.h"
#include "reports/CompanyHeaderData.h"
#include "salary/DNmDalvo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TFrmNmDalvo* FrmNmDalvo = nullptr;

namespace {

TDBEdit* dataEdit(QWidget* parent, const QString& name, TDataSource* ds, const QString& field) {
  auto* e = new TDBEdit(parent);
  e->setObjectName(name);
  e->setDataSource(ds);
  e->setDataField(field);
  return e;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TFrmNmDalvo::TFrmNmDalvo(QWidget* parent) : TfrmFormaMaestro(parent) {
  FrmNmDalvo = this;
  setObjectName(QStringLiteral("FrmNmDalvo"));
  setWindowTitle(QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Maestro Salario Digno"));
  resize(843, 548);
  DBQbe1->setExcluirCampos({QStringLiteral("CAS_CONT")});
  NotasVelmor->setTituloForma(QStringLiteral("Maestro Salario Digno"));
  NotasVelmor->setForma(QStringLiteral("frmNmDalvo"));
  buildDetail();
  connect(spbPreview, &QToolButton::clicked, this, [this] { guarded([this] { spbPreviewClick(); }); });
  FormCreate();
}

TFrmNmDalvo::~TFrmNmDalvo() {
  // A newer form may have taken the pointer since, so only its current holder clears it.
  if (FrmNmDalvo == this) FrmNmDalvo = nullptr;
}

void TFrmNmDalvo::buildDetail() {
  // Only the date button uses ds. With a data module, both sources lead to QryNmDalvo once
  // FormCreate has run, so the button and the FEC_LIQU edit work on the same row.
  TDataSource* ds = DtmNmDalvo ? static_cast<TDataSource*>(DtmNmDalvo->DtsNmDalvo) : dtsFrm;

  GroupBox1 = new QGroupBox(ScBFrmClient);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* g1 = new QGridLayout(GroupBox1);
  g1->addWidget(caption(GroupBox1, QStringLiteral("Label1"), QStringLiteral("Contrato")), 0, 0);
  g1->addWidget(dataEdit(GroupBox1, QStringLiteral("DBEdit1"), dtsFrm, QStringLiteral("NRO_CONT")), 0, 1);
  VPField1 = new TVPField(GroupBox1);
  VPField1->setObjectName(QStringLiteral("VPField1"));
  VPField1->setVariables({QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("NOM_EMPL"),
                          QStringLiteral("APE_EMPL"), QStringLiteral("COD_INTE")});
  // Paired by position with the variables above: NOM_EMPL goes with DtfNmbEmpleado, COD_INTE with
  // DtfCodInte. The two lists must change together.
  VPField1->setDestino({QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("DtfNmbEmpleado"),
                        QStringLiteral("DtfApeEmpleado"), QStringLiteral("DtfCodInte")});
  VPField1->setTitulo(QStringLiteral(" Lista de Valores "));
  // These follow the column order of the statement in VPField1AssignSQL, where COD_INTE is third,
  // and not the order of the variables, where it is last.
  VPField1->setTitulos({QStringLiteral("Identificación"), QStringLiteral("Contrato"), QStringLiteral("Código Interno"),
                        QStringLiteral("Nombres"), QStringLiteral("Apellidos")});
  if (DtmNmDalvo) VPField1->setDataSet(DtmNmDalvo->QryNmDalvo);
  VPField1->AssignSQL = [this](QObject*) { VPField1AssignSQL(); };
  connect(VPField1, &QToolButton::clicked, this, [this] { guarded([this] { VPField1Click(); }); });
  g1->addWidget(VPField1, 0, 2);
  g1->addWidget(caption(GroupBox1, QStringLiteral("Label2"), QStringLiteral("Identificación")), 1, 0);
  g1->addWidget(dataEdit(GroupBox1, QStringLiteral("DBEdit2"), dtsFrm, QStringLiteral("COD_EMPL")), 1, 1);
  NotasEmpleado = new TVNotas(GroupBox1);
  NotasEmpleado->setObjectName(QStringLiteral("NotasEmpleado"));
  NotasEmpleado->setTituloForma(QStringLiteral("Maestro Salario Digno"));
  NotasEmpleado->setCampo(QStringLiteral("COD_EMPL"));
  if (DtmNmDalvo) NotasEmpleado->setDataSet(DtmNmDalvo->QryNmDalvo);
  g1->addWidget(NotasEmpleado, 1, 2);
  g1->addWidget(caption(GroupBox1, QStringLiteral("Label3"), QStringLiteral("Nombres")), 2, 0);
  g1->addWidget(dataEdit(GroupBox1, QStringLiteral("DBEdit3"), dtsFrm, QStringLiteral("DtfNmbEmpleado")), 2, 1);
  g1->addWidget(dataEdit(GroupBox1, QStringLiteral("DBEdit4"), dtsFrm, QStringLiteral("DtfApeEmpleado")), 2, 2);
  g1->addWidget(caption(GroupBox1, QStringLiteral("Label4"), QStringLiteral("Código Interno")), 3, 0);
  g1->addWidget(dataEdit(GroupBox1, QStringLiteral("DBEdit5"), dtsFrm, QStringLiteral("DtfCodInte")), 3, 1);

  GroupBox2 = new QGroupBox(ScBFrmClient);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* g2 = new QGridLayout(GroupBox2);
  struct Row { const char* label; const char* edit; const char* field; };
  const Row rows[] = {
      {"Fecha Liquidación", "DBEdit6", "FEC_LIQU"},
      {"Pago Año", "DBEdit7", "PAG_ANIO"},
      {"Dias Trabajados", "DBEdit8", "DIA_TRAB"},
      {"Salario Digno", "DBEdit9", "SAL_DIGN"},
      {"Diferencia", "DBEdit10", "DIF_SALA"},
      {"Fecha de Ingreso", "DBEdit11", "DtfFecIngre"},
      {"Fecha de Retiro", "DBEdit12", "DtfFecRetir"},
      {"Acumulados del año", "DBEdit13", "VAL_ACUM"},
      {"Proyección Salario Digno", "DBEdit14", "VAL_PROY"},
  };
  int r = 0;
  for (const Row& row : rows) {
    // Numbering continues after the four labels of GroupBox1: r runs from 0 to 8 and gives Label5
    // to Label13.
    g2->addWidget(caption(GroupBox2, QStringLiteral("Label%1").arg(5 + r), QString::fromUtf8(row.label)), r, 0);
    TDBEdit* e = dataEdit(GroupBox2, QString::fromLatin1(row.edit), dtsFrm, QString::fromLatin1(row.field));
    // The data module calculates the Dtf fields, so their edits take no input. The test is on the
    // name's prefix: a calculated field named otherwise would stay enabled.
    if (QByteArray(row.field).startsWith("Dtf")) e->setEnabled(false);
    g2->addWidget(e, r, 1);
    ++r;
  }
  VrFecha1 = new TVrFecha(GroupBox2);
  VrFecha1->setObjectName(QStringLiteral("VrFecha1"));
  VrFecha1->setDataSource(ds);
  VrFecha1->setDatField(QStringLiteral("FEC_LIQU"));
  g2->addWidget(VrFecha1, 0, 2);
  // The date button follows its date in the tab order, not the last edit.
  auto* fecha = GroupBox2->findChild<TDBEdit*>(QStringLiteral("DBEdit6"));
  // Both edits are found by the object names in the rows table; renaming one there would leave a
  // null pointer here.
  auto* pago = GroupBox2->findChild<TDBEdit*>(QStringLiteral("DBEdit7"));
  QWidget::setTabOrder(fecha, VrFecha1);
  QWidget::setTabOrder(VrFecha1, pago);
  DBRgTipNomi = new TDBRadioGroup(GroupBox2);
  DBRgTipNomi->setObjectName(QStringLiteral("DBRgTipNomi"));
  DBRgTipNomi->setCaption(QStringLiteral("Tipo Liquidación"));
  DBRgTipNomi->setColumns(2);
  DBRgTipNomi->setItems({QStringLiteral("Normal"), QStringLiteral("Reliquidación")});
  // Paired by position with the items. The listing tests TIP_LIQU for the same N.
  DBRgTipNomi->setValues({QStringLiteral("N"), QStringLiteral("R")});
  DBRgTipNomi->setDataSource(dtsFrm);
  DBRgTipNomi->setDataField(QStringLiteral("TIP_LIQU"));
  // After the loop r is 9, the first free row.
  g2->addWidget(DBRgTipNomi, r, 0, 1, 3);

  // The edits keep the width of their fields; the room left stays at the right.
  g1->setColumnStretch(3, 1);
  g2->setColumnStretch(3, 1);
  ScBFrmLayout->insertWidget(0, GroupBox1);
  ScBFrmLayout->insertWidget(1, GroupBox2);
}

void TFrmNmDalvo::buildColumns() {
  // Cleared first so that a repeated call does not double the columns; ColumnsChanged comes once,
  // after the whole set is in place.
  DBGFrm->ClearColumns();
  for (const char* f : {"COD_EMPL", "NRO_CONT", "PAG_ANIO", "DIA_TRAB", "SAL_DIGN", "DIF_SALA", "FEC_LIQU",
                        "TIP_LIQU"})
    DBGFrm->AddColumn(QString::fromLatin1(f));
  DBGFrm->ColumnsChanged();
}

void TFrmNmDalvo::FormCreate() {
  if (DtmNmDalvo) {
    DtmNmDalvo->setRemoteServer(DCOMCnction);
    dtsFrm->setDataSet(DtmNmDalvo->QryNmDalvo);
    DBQbe1->setDataset(DtmNmDalvo->QryNmDalvo);
    buildColumns();
  }
  // Set, like the bindings above, before the inherited step, so that step already finds them.
  gStNomProg = QStringLiteral("VNmDalvo");
  TfrmFormaMaestro::FormCreate();
  NotasVelmor->setUsuario(gStCodUsua);
}

QString TFrmNmDalvo::CodiUsuar() const { return gStCodUsua; }

// Offers only active contracts of the current company. The join is on company and employee
// together, so the same COD_EMPL in another company adds no row. For company 1 the text ends in
// A.COD_EMPR = 1 AND A.IND_ACTI = 'A'; the space before AND keeps it apart from the number.
void TFrmNmDalvo::VPField1AssignSQL() {
  VPField1->setSQLText(QStringLiteral("SELECT  A.COD_EMPL, A.NRO_CONT, B.COD_INTE, B.NOM_EMPL, B.APE_EMPL FROM "
                                      "NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = "
                                      "B.COD_EMPL  AND A.COD_EMPR = ") +
                       QString::number(AppTag()) + QStringLiteral(" AND A.IND_ACTI = 'A' "));
}

// Expects the data module to exist. Outside edit and insert the click does nothing, since the
// chosen values are meant for the current row, which must be open for changes.
void TFrmNmDalvo::VPField1Click() {
  const TDataSetState state = DtmNmDalvo->QryNmDalvo->State();
  if (state != dsEdit && state != dsInsert) return;
  // Rebuilt on each click, so the statement carries the company AppTag() gives at that moment; it
  // must be in place before the list is shown.
  if (VPField1->AssignSQL) VPField1->AssignSQL(VPField1);
  MostrarCapturaCampo(VPField1);
}

void TFrmNmDalvo::spbPreviewClick() {
  // The company header is read the first time the listing needs it.
  if (!DtmNmDalvo->QryGnEmpre->Active())
    OpenCompanyHeaderData(DtmNmDalvo->QryGnEmpre, DCOMCnction, qint16(AppTag()));
  // Prepared anew on each click, with the company header already open, so the preview does not
  // show pages left from an earlier run.
  DtmNmDalvo->frxReport1->prepare();
  DtmNmDalvo->frxReport1->showPreview(this);
}
