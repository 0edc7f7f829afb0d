/*
 * Checks values typed into a dataset field against an SQL list and holds the settings of the
 * button that offers the list. Conectar_Eventos numbers the validating buttons, stores each number
 * in the key field's Tag and installs ValidarCampo there. ValidarCampo finds the button through
 * the Tag, adds a key condition to its SQL, runs it on one shared dataset and then calls the saved
 * handlers. Buttons must be fully configured before registration, and the registry is shared by
 * the whole process.
 */
#include "controls/VPField.h"

#include "controls/Glyphs.h"
#include "data/USClientDataSet.h"
#include "platform/db/DbErrors.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

namespace {

const QChar CR(13);
// Name of the parameter that carries the typed value in the validation statement.
const QString kParamValor = QStringLiteral("pVALCAMP");

// The registry of validating buttons: entry n is the button whose key field has Tag n.
QPointer<TVPField> gRegistro[TVPField::kMaxRegistrados + 1];
// Last number handed out by Conectar_Eventos. Numbering starts at 1, so a field whose Tag is still
// 0 finds no button.
qint16 gCantidad = 0;
// The dataset on which the field validation runs its statement.
QPointer<SClientDataSet> gLookup;

std::function<void()>& terminateHandler() {
  static std::function<void()> fn;
  return fn;
}

void terminarAplicacion() {
  if (terminateHandler()) {
    terminateHandler()();
    return;
  }
  // Queued, because quit has no effect before the event loop runs. Control returns to the caller,
  // which has to skip the bad button itself.
  if (qApp) QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

void errorDialog(const QString& text) {
  platform::ui().messageBox(text, QStringLiteral("Error"), platform::MsgIcon::Error, platform::MsgButtons::OK);
}

// Created at first use and owned by qApp; every validating button shares it.
SClientDataSet* lookupDataSet() {
  if (!gLookup) {
    gLookup = new SClientDataSet(qApp);
    gLookup->setName(QStringLiteral("CdsLookup"));
    gLookup->setProviderName(QStringLiteral("DtsPTemporal"));
    gLookup->setSAuditFields(false);
  }
  return gLookup.data();
}

// Runs the key field's own handlers that were saved at registration.
void runSaved(TVPField* entry, TField* field) {
  // Registration clears the field's OnChange, so the saved one is run from here, after the saved
  // OnValidate.
  if (!entry) return;
  if (entry->FOnValidate) entry->FOnValidate(field);
  if (entry->FOnChange) entry->FOnChange(field);
}

}  // namespace

QString MensajeLookUpField(const TVPField* componente) {
  return QStringLiteral(" Error de parametrización de componente [") + componente->Name() +
         QStringLiteral("] campo LookUpField [") + componente->LookUpField() +
         QStringLiteral("] no encontrado en query de consulta ");
}

TVPField::TVPField(QWidget* parent) : QToolButton(parent) {
  FTitulo = QStringLiteral(" Lista de Valores ");
  Glyphs::assign(this, QStringLiteral("VPFIELD"), 2);
  setAutoRaise(true);
  resize(24, 21);
}

TVPField::~TVPField() = default;

QString TVPField::SQLText() const {
  QString text;
  for (const QString& line : FSQL) text += line + QLatin1String("\r\n");
  return text;
}

// Pairs are reduced before single returns, so one CRLF does not count as two breaks. "A\r\nB\r\n"
// splits into A, B and an empty piece; the last is dropped, which makes this the inverse of
// SQLText.
void TVPField::setSQLText(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = t.split(QLatin1Char('\n'));
  if (t.endsWith(QLatin1Char('\n'))) lines.removeLast();
  FSQL = lines;
}

void TVPField::Inicializar() {
  FSQL.clear();
  Fvalores.clear();
  Fvariables.clear();
  FDestino.clear();
  FTitulos.clear();
}

// Stops at the first failure. FDataSet is tested before the loop that uses it, and success means
// Destino has a first line naming an existing field, which Conectar_Eventos needs.
bool TVPField::ValidarParametros() {
  const QString name = Name();
  auto fail = [](const QString& text) {
    errorDialog(text);
    return false;
  };
  if (FDataBase.trimmed().isEmpty())
    return fail(QStringLiteral(" Error pendiente definir nombre de base de datos en [") + name + QLatin1Char(']'));
  if (!FDataSet)
    return fail(QStringLiteral(" Error pendiente definir query destino en [") + name + QLatin1Char(']'));
  if (Fvariables.size() != FDestino.size())
    return fail(QStringLiteral(" Error en parametrización de componente [") + name +
                QStringLiteral("] número de campos en variables y destino deben ser iguales "));
  if (Fvariables.isEmpty() && FDestino.isEmpty())
    return fail(QStringLiteral(" Error en parametrización de componente [") + name +
                QStringLiteral("] campos en variables y destino no definidos "));
  for (const QString& line : FDestino) {
    const QString campo = line.trimmed();
    if (!FDataSet->FindField(campo))
      return fail(QStringLiteral(" Error en parametrización de componente [") + name + QStringLiteral("] ") + CR +
                  QStringLiteral(" el campo [") + campo + QStringLiteral("] no fue encontrado en query [") +
                  FDataSet->Name() + QLatin1Char(']'));
  }
  // ValidarCampo adds the dot after the alias itself.
  if (FAliasField.trimmed().contains(QLatin1Char('.')))
    return fail(QStringLiteral(" Error en parametrización de componente [") + name + QStringLiteral("] ") + CR +
                QStringLiteral(" caracter [.] no valido en propiedad [AliasName] "));
  return true;
}

void TVPField::Conectar_Eventos() {
  gCantidad = 0;
  for (QWidget* form : QApplication::topLevelWidgets()) {
    QList<TVPField*> botones = form->findChildren<TVPField*>();
    // findChildren returns descendants only, so a button that is itself a top-level window is
    // added by hand.
    if (auto* self = qobject_cast<TVPField*>(form)) botones.prepend(self);
    for (TVPField* c : botones) {
      if (!c->Validate()) continue;
      if (!c->ValidarParametros()) {
        terminarAplicacion();
        continue;
      }
      ++gCantidad;
      if (gCantidad > kMaxRegistrados) {
        errorDialog(QStringLiteral(" Error se ha superado el máximo número ") + CR +
                    QStringLiteral(" de componentes lupa por aplicación [") + QString::number(kMaxRegistrados) +
                    QLatin1Char(']'));
        terminarAplicacion();
        continue;
      }
      TField* key = c->DataSet()->FieldByName(c->Destino().value(0).trimmed());
      // The handlers must be saved before the lines below replace them, or the field's own checks
      // would be lost.
      c->FOnValidate = key->OnValidate;
      c->FOnChange = key->OnChange;
      key->setTag(gCantidad);
      key->OnChange = nullptr;
      key->OnValidate = &TVPField::ValidarCampo;
      gRegistro[gCantidad] = c;
    }
  }
}

TVPField* TVPField::Registrado(int n) {
  return n >= 1 && n <= kMaxRegistrados ? gRegistro[n].data() : nullptr;
}

int TVPField::CantidadRegistrados() { return gCantidad; }

void TVPField::setTerminateHandler(std::function<void()> fn) { terminateHandler() = std::move(fn); }

void TVPField::ValidarCampo(TField* Sender) {
  // Tag 3 checks the value through button 3; Tag 1003 finds the same button by 1003 - 1000 but
  // runs no query.
  const qintptr n = Sender->Tag();
  // A value written by the dialog: only the field's own handlers run.
  if (n >= 1000) {
    runSaved(Registrado(int(n - 1000)), Sender);
    return;
  }
  TVPField* entry = Registrado(int(n));
  if (!entry) return;
  // An emptied field needs no lookup, but its own handlers still run.
  if (Sender->IsNull()) {
    entry->setLookUpValue(QString());
    runSaved(entry, Sender);
    return;
  }
  // Runs before the condition is added, so that a statement assigned here receives it.
  if (entry->AssignSQL) entry->AssignSQL(entry);

  // The typed value travels as a parameter, so no text of it reaches the statement.
  QString condicion = QStringLiteral(" ");
  if (!entry->AliasField().trimmed().isEmpty()) condicion += entry->AliasField().trimmed() + QLatin1Char('.');
  condicion += entry->Variables().value(0).trimmed() + QStringLiteral(" = :") + kParamValor + QLatin1Char(' ');
  QStringList& sql = entry->SQL();
  bool found = false;
  for (QString& line : sql) {
    const int pos = line.toUpper().indexOf(QLatin1String("WHERE"));
    if (pos < 0) continue;
    // With alias T and key column COD, "where ACTIVO = 1" becomes "where T.COD = :pVALCAMP and
    // ACTIVO = 1", apart from spacing. Only the first line containing WHERE, in either case, is
    // changed.
    line = line.left(pos + 5) + condicion + QStringLiteral(" and ") + line.mid(pos + 5);
    found = true;
    break;
  }
  if (!found) sql.append(QStringLiteral("WHERE ") + condicion);

  SClientDataSet* lookup = lookupDataSet();
  // The destructor closes the dataset on every way out of the function, exceptions included.
  struct CloseLookup {
    SClientDataSet* ds;
    ~CloseLookup() {
      if (ds) ds->Close();
    }
  } closeLookup{lookup};
  lookup->Close();
  lookup->setRemoteServer(entry->Servidor());
  lookup->setCommandText(entry->SQLText());
  if (TParam* p = lookup->Params().FindParam(kParamValor)) {
    // The parameter takes the field's own data type, so the value is not passed as display text.
    p->setDataType(Sender->DataType());
    p->setValue(Sender->Value());
  }
  lookup->Open();
  lookup->First();
  if (lookup->IsEmpty()) {
    errorDialog(QStringLiteral(" Valor para campo [") + Sender->DisplayLabel() + QStringLiteral("] no valido "));
    if (!entry->AbortOnError()) Sender->Clear();
    Abort();
  }
  const QString lookUp = entry->LookUpField().trimmed();
  if (!lookUp.isEmpty()) {
    // A wrong LookUpField shows a message but does not reject the value: LookUpValue keeps its old
    // text and the saved handlers still run.
    if (TField* f = lookup->FindField(lookUp))
      entry->setLookUpValue(f->Text());
    else
      errorDialog(MensajeLookUpField(entry));
  } else {
    entry->setLookUpValue(QString());
  }
  runSaved(entry, Sender);
}
