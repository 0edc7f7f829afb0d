/*
 * Builds the salary datasets, their data source and the printed listing, and fills in what a row
 * does not store itself. The constructor opens nothing; setRemoteServer must then supply the
 * connection, because new rows and look-ups call the server. When a row is calculated, two
 * statements run in turn through the one scratch dataset and their results go into the calculated
 * fields. The listing reads the same rows and asks the module for the user and program of its
 * footer.
 */
#include "salary/DNmDalvo.h"

#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "session/Session.h"
#include "platform/db/Fields.h"
#include "reportengine/Report.h"
#include "salary/SalaryListing.h"

TDtmNmDalvo* DtmNmDalvo = nullptr;

TDtmNmDalvo::TDtmNmDalvo(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("DtmNmDalvo"));
  QryNmDalvo = new SClientDataSet(this);
  QryNmDalvo->setObjectName(QStringLiteral("QryNmDalvo"));
  QryNmDalvo->setProviderName(QStringLiteral("DtsPNmDalvo"));
  QryNmDalvo->setCommandText(QStringLiteral("SELECT * FROM NM_DALVO\r\n"));
  QryNmDalvo->setSMainTable(QStringLiteral("NM_DALVO"));
  QryNmDalvo->setSAuditFields(true);
  QryNmDalvo->setCompany(0);
  createFields();
  QryNmDalvo->OnCalcFields = [this](TDataSet* d) { QryNmDalvoCalcFields(d); };
  QryNmDalvo->OnNewRecord = [this](TDataSet* d) { QryNmDalvoNewRecord(d); };

  QryTemporal = new SClientDataSet(this);
  QryTemporal->setObjectName(QStringLiteral("QryTemporal"));
  QryTemporal->setProviderName(QStringLiteral("DtsPTemporal"));
  QryTemporal->setSAuditFields(true);
  QryTemporal->setCompany(0);

  DtsNmDalvo = new SDataSource(this);
  DtsNmDalvo->setObjectName(QStringLiteral("DtsNmDalvo"));
  DtsNmDalvo->setDataSet(QryNmDalvo);

  QryGnEmpre = new SClientDataSet(this);
  QryGnEmpre->setObjectName(QStringLiteral("QryGnEmpre"));
  QryGnEmpre->setProviderName(QStringLiteral("DtsGnEmpre"));
  frxReport1 = new reportengine::Report(this);
  frxReport1->setObjectName(QStringLiteral("frxReport1"));
  BuildSalaryListing(*frxReport1);
  // The names bound here must be the ones the listing's bands and items use, or they would find no
  // data.
  frxReport1->bindDataSet(QStringLiteral("QryGnEmpre"), QryGnEmpre);
  frxReport1->bindDataSet(QStringLiteral("QryNmDalvo"), QryNmDalvo);
  frxReport1->onGetValue = [this](const QString& n, QVariant& v) { frxReport1GetValue(n, v); };
  DtmNmDalvo = this;
}

// Answers two names and leaves Value untouched for others, such as gStDateFormat, which the
// listing also declares. The program name is a fixed text here, not the current gStNomProg.
void TDtmNmDalvo::frxReport1GetValue(const QString& VarName, QVariant& Value) const {
  if (VarName == QLatin1String("gStCodUsua"))
    Value = gStCodUsua;
  else if (VarName == QLatin1String("gStNomProg"))
    Value = QStringLiteral("VNmDalvo");
}

TDtmNmDalvo::~TDtmNmDalvo() {
  // Tested so that destroying an older module does not clear the pointer a newer one has already
  // taken.
  if (DtmNmDalvo == this) DtmNmDalvo = nullptr;
}

// Needed before the datasets are opened and before a row is added, since QryNmDalvoNewRecord calls
// the server through the connection of QryNmDalvo.
void TDtmNmDalvo::setRemoteServer(SDCOMConnection* connection) {
  QryNmDalvo->setRemoteServer(connection);
  QryTemporal->setRemoteServer(connection);
  QryGnEmpre->setRemoteServer(connection);
}

// After the name come the size, the kind and whether a value is required. The handlers, the
// listing and the form find these fields by name, so a rename has to reach them too.
void TDtmNmDalvo::createFields() {
  auto* q = QryNmDalvo;
  auto fixed = [](TStringField* f) {
    f->setFixedChar(true);
    return f;
  };
  auto label = [](TField* f, const char* text) { f->setDisplayLabel(QString::fromUtf8(text)); };
  q->addField<TStringField>(QStringLiteral("ACT_USUA"), 8, fkData, true);
  q->addField<TDateTimeField>(QStringLiteral("ACT_HORA"), 0, fkData, true);
  fixed(q->addField<TStringField>(QStringLiteral("ACT_ESTA"), 1, fkData, true));
  q->addField<TIntegerField>(QStringLiteral("CAS_CONT"), 0, fkData, false)->setVisible(false);
  label(q->addField<TSmallintField>(QStringLiteral("COD_EMPR"), 0, fkData, true), "Código Empresa");
  label(q->addField<TFloatField>(QStringLiteral("COD_EMPL"), 0, fkData, true), "Identificación");
  label(fixed(q->addField<TStringField>(QStringLiteral("NRO_CONT"), 12, fkData, true)), "Nro. Contrato");
  label(q->addField<TFloatField>(QStringLiteral("PAG_ANIO"), 0, fkData, true), "Pago Año");
  label(q->addField<TSmallintField>(QStringLiteral("DIA_TRAB"), 0, fkData, true), "Dias Trabajados");
  label(q->addField<TFloatField>(QStringLiteral("SAL_DIGN"), 0, fkData, true), "Salario Digno");
  label(q->addField<TFloatField>(QStringLiteral("DIF_SALA"), 0, fkData, true), "Diferencia");
  label(q->addField<TDateTimeField>(QStringLiteral("FEC_LIQU"), 0, fkData, true), "Fecha Liquidación");
  label(fixed(q->addField<TStringField>(QStringLiteral("TIP_LIQU"), 1, fkData, true)), "Tipo Liquidación");
  label(q->addField<TFloatField>(QStringLiteral("VAL_ACUM"), 0, fkData, true), "Acumulados del año");
  label(q->addField<TFloatField>(QStringLiteral("VAL_PROY"), 0, fkData, true), "Proyección Salario Digno");
  // From here on the fields are not columns of NM_DALVO; QryNmDalvoCalcFields gives them their
  // values.
  label(q->addField<TStringField>(QStringLiteral("DtfNmbEmpleado"), 40, fkCalculated), "Nombres");
  label(q->addField<TStringField>(QStringLiteral("DtfApeEmpleado"), 40, fkCalculated), "Apellidos");
  label(q->addField<TStringField>(QStringLiteral("DtfCodInte"), 20, fkCalculated), "Código Interno");
  label(q->addField<TDateTimeField>(QStringLiteral("DtfFecIngre"), 0, fkCalculated), "Fecha Ingreso");
  label(q->addField<TDateTimeField>(QStringLiteral("DtfFecRetir"), 0, fkCalculated), "Fecha Retiro");
}

// Fills required fields that the form's detail groups have no edit for: the user, the state A, the
// time and the company from AppTag().
void TDtmNmDalvo::QryNmDalvoNewRecord(TDataSet* dataSet) {
  dataSet->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodUsua);
  dataSet->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
  QVariantList none;
  // The time is asked of the server, so the stamp does not depend on the clock of the client's
  // machine.
  const QVariant now = QryNmDalvo->RemoteServer()->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
  dataSet->FieldByName(QStringLiteral("ACT_HORA"))->setValue(now);
  dataSet->FieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(AppTag());
}

// Closes the previous result, replaces the statement and parses its parameters, but does not open
// it. The caller must set the parameters and then call Open.
void TDtmNmDalvo::openLookup(const QStringList& lines) {
  QryTemporal->Close();
  QryTemporal->SQL().Clear();
  for (const QString& l : lines) QryTemporal->SQL().Add(l);
  QryTemporal->Params().ParseSQL(QryTemporal->CommandText(), false);
}

// A row with an employee costs two statements, one for the employee and one for the contract, so a
// pass over 10 such rows adds 20 to m_lookups. Both use QryTemporal, so the employee's values must
// be copied before the contract statement closes that result.
void TDtmNmDalvo::QryNmDalvoCalcFields(TDataSet* dataSet) {
  TField* codEmpl = dataSet->FieldByName(QStringLiteral("COD_EMPL"));
  // Without an employee, as in a row just added, there is nothing to look up.
  if (codEmpl->IsNull()) return;
  const double empl = codEmpl->AsFloat();
  const QString contrato = dataSet->FieldByName(QStringLiteral("NRO_CONT"))->AsString();

  openLookup({QStringLiteral("SELECT COD_INTE, NOM_EMPL, APE_EMPL "), QStringLiteral("FROM BI_EMPLE "),
              QStringLiteral("WHERE COD_EMPR = :pCODEMPR AND COD_EMPL = :pCODEMPL")});
  QryTemporal->Params().ParamByName(QStringLiteral("pCODEMPR"))->setAsInteger(AppTag());
  QryTemporal->Params().ParamByName(QStringLiteral("pCODEMPL"))->setAsFloat(empl);
  ++m_lookups;
  QryTemporal->Open();
  TField* nombres = dataSet->FieldByName(QStringLiteral("DtfNmbEmpleado"));
  TField* apellidos = dataSet->FieldByName(QStringLiteral("DtfApeEmpleado"));
  TField* interno = dataSet->FieldByName(QStringLiteral("DtfCodInte"));
  if (!QryTemporal->IsEmpty()) {
    nombres->setAsString(QryTemporal->FieldByName(QStringLiteral("NOM_EMPL"))->AsString());
    apellidos->setAsString(QryTemporal->FieldByName(QStringLiteral("APE_EMPL"))->AsString());
    interno->setAsString(QryTemporal->FieldByName(QStringLiteral("COD_INTE"))->AsString());
  } else {
    // An employee that is not found gets blank texts, so names from an earlier calculation cannot
    // stay. The contract is still looked up.
    nombres->setAsString(QString());
    apellidos->setAsString(QString());
    interno->setAsString(QString());
  }

  openLookup({QStringLiteral("SELECT FEC_INGR, FEC_DEJA, FEC_VENC, IND_ACTI, TIP_CONT "),
              QStringLiteral("FROM NM_CONTR "),
              QStringLiteral("WHERE COD_EMPR = :pCODEMPR AND COD_EMPL = :pCODEMPL"),
              QStringLiteral("  AND NRO_CONT = :pNROCONT ")});
  QryTemporal->Params().ParamByName(QStringLiteral("pCODEMPR"))->setAsInteger(AppTag());
  QryTemporal->Params().ParamByName(QStringLiteral("pCODEMPL"))->setAsFloat(empl);
  QryTemporal->Params().ParamByName(QStringLiteral("pNROCONT"))->setAsString(contrato);
  ++m_lookups;
  QryTemporal->Open();
  if (!QryTemporal->IsEmpty()) {
    dataSet->FieldByName(QStringLiteral("DtfFecIngre"))
        ->setValue(QryTemporal->FieldByName(QStringLiteral("FEC_INGR"))->Value());
    // Trimmed because the comparisons below are exact: a padded "I " would otherwise match neither
    // case.
    const QString activo = QryTemporal->FieldByName(QStringLiteral("IND_ACTI"))->AsString().trimmed();
    const QString tipo = QryTemporal->FieldByName(QStringLiteral("TIP_CONT"))->AsString().trimmed();
    TField* retiro = dataSet->FieldByName(QStringLiteral("DtfFecRetir"));
    // An inactive contract (I) takes its end date from FEC_DEJA, an active one (A) of type F from
    // FEC_VENC. An active contract of another type gets no end date here.
    if (activo == QLatin1String("I"))
      retiro->setValue(QryTemporal->FieldByName(QStringLiteral("FEC_DEJA"))->Value());
    else if (activo == QLatin1String("A") && tipo == QLatin1String("F"))
      retiro->setValue(QryTemporal->FieldByName(QStringLiteral("FEC_VENC"))->Value());
  }
}
