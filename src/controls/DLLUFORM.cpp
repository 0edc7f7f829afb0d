/*
 * Runs a modal pick list for a TVPField button: it shows the rows of a query, lets the user search
 * them, and copies the chosen record's values to the caller and, if a dataset is given, into its
 * fields. MostrarCapturaCampo finds or creates the single shared dialog and passes the button's
 * settings to MostrarCaptura. That opens the query without rows to get its columns, and FormShow
 * then loads the real rows. Accepting collects the values in FValores. The globals below hold the
 * state of one call, so calls must not overlap.
 */
#include "controls/DLLUFORM.h"

#include "controls/Glyphs.h"
#include "controls/QueryButton.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"
#include "data/USClientDataSet.h"
#include "platform/db/DbErrors.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"
#include "ui_DLLUFORM.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

// Set by the first TCaptura built and cleared by its destructor, so a later call builds a new
// dialog after the old one has gone.
TCaptura* Captura = nullptr;

namespace {

// The values of one call, shared by the dialog's handlers.
QPointer<TVPField> gComponente;        // the button the dialog serves
// Borrowed from the caller for the length of MostrarCaptura, which clears it on every way out.
const QStringList* gTitulos = nullptr;  // the button's own Titulos
bool gDobleClick = false;               // accepted by a double click
// Put back into the search box when the new text cannot be converted to the field's type.
QString gUltimaBusqueda;                // search text before the last key

QString upperTrimmed(const QString& s) { return s.toUpper().trimmed(); }

}  // namespace

TVPField* ComponenteActual() { return gComponente.data(); }
bool CapturaDobleClick() { return gDobleClick; }

TCaptura::TCaptura(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Captura>()) {
  ui_->setupUi(this);
  // First, so a window without its query button is never the module's dialog.
  m_queryButton = makeQueryButtonInPlaceOf(ui_->VSDBQbe1);
  // The placeholder from the form has been replaced by the button in m_queryButton, so its pointer
  // is cleared to keep it from being used.
  ui_->VSDBQbe1 = nullptr;
  VSDBQbe1 = m_queryButton.get();
  if (!Captura) Captura = this;
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(721, 409);

  Label3 = ui_->Label3;
  CmbCampos = ui_->CmbCampos;
  Label4 = ui_->Label4;
  edtBusqueda = ui_->edtBusqueda;
  Label5 = ui_->Label5;
  edtValor = ui_->edtValor;
  SpeedButton1 = ui_->SpeedButton1;
  DBGrid1 = ui_->DBGrid1;
  VNavegador1 = ui_->VNavegador1;
  BitBtnAceptar = ui_->BitBtnAceptar;
  BitBtn2 = ui_->BitBtn2;
  BitBtn3 = ui_->BitBtn3;
  LblVersion = ui_->LblVersion;

  CdsTmp = new SClientDataSet(this);
  CdsTmp->setName(QStringLiteral("CdsTmp"));
  CdsTmp->setProviderName(QStringLiteral("DtsPTemporal"));
  CdsTmp->setCompany(0);
  CdsTmp->setSAuditFields(false);
  CdsTmp->AfterOpen = [this](TDataSet*) { CdsTmpAfterOpen(); };
  Datos1 = new TDataSource(this);
  Datos1->setName(QStringLiteral("Datos1"));
  Datos1->setDataSet(CdsTmp);
  Datos1->OnDataChange = [this](QObject*, TField*) { Datos1DataChange(); };
  Datos1->OnStateChange = [this](QObject*) { Datos1DataChange(); };

  Glyphs::assign(SpeedButton1, QStringLiteral("VPFIELD"), 2);
  DBGrid1->setOptions({dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                       dgTabs, dgConfirmDelete, dgCancelOnExit});
  DBGrid1->setColorFilaA(vcl::clWhite);
  DBGrid1->setColorFilaB(vcl::clInfoBk);
  DBGrid1->setColorFoco(vcl::clHighlight);
  DBGrid1->setDataSource(Datos1);
  DBGrid1->OnDblClick = [this] { DBGrid1DblClick(); };
  VNavegador1->setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  VNavegador1->setFlat(true);
  VNavegador1->setDataSource(Datos1);

  // The dialog's own query button opens the query dialog of the module.
  VSDBQbe1->widget()->setText(QStringLiteral("Query     "));
  VSDBQbe1->widget()->setToolTip(QStringLiteral("Query By Example"));
  VSDBQbe1->setPermiteFiltro(false);
  VSDBQbe1->setRefrescar(true);
  VSDBQbe1->setSQLUpperCase(true);
  VSDBQbe1->setOwner(this);

  BitBtnAceptar->setEnabled(false);
  connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
    DBGuard([this] { BitBtnAceptarClick(); });
    done(platform::mrOk);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
  // activated comes only from the user's choice and clears the search texts; currentIndexChanged
  // also follows changes made by code and prepares the search for the new field.
  connect(CmbCampos, qOverload<int>(&QComboBox::activated), this, [this](int) { CmbCamposClick(); });
  connect(CmbCampos, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int) { DBGuard([this] { prepararBusqueda(); }); });
  connect(edtBusqueda, &QLineEdit::textChanged, this, [this] { DBGuard([this] { edtBusquedaChange(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { DBGuard([this] { SpeedButton1Click(); }); });
  // The filter sees a key before the edit does, which is how the text from before the key can be
  // saved.
  edtBusqueda->installEventFilter(this);
}

TCaptura::~TCaptura() {
  // The grid and the navigator let go of the data source before it goes.
  DBGrid1->setDataSource(nullptr);
  VNavegador1->setDataSource(nullptr);
  Datos1->setDataSet(nullptr);
  if (Captura == this) Captura = nullptr;
}

// ---- the call ------------------------------------------------------------------------

int MostrarCapturaCampo(TVPField* componente) {
  if (!componente) return 0;
  // The constructor stores the new dialog in Captura. It belongs to the window of the button that
  // first asked for it and is destroyed with that window.
  if (!Captura) new TCaptura(componente->window());
  // Tag 0 loads the rows as soon as the dialog shows; any other Tag starts with the query button
  // instead.
  Captura->FBoAbrir = componente->Tag() == 0;
  gComponente = componente;
  // Clears the button on return and also when the call throws.
  struct Reset {
    ~Reset() { gComponente = nullptr; }
  } reset;
  return Captura->MostrarCaptura(componente->Servidor(), componente->DataSet(), componente->SQL(),
                                 componente->Titulo(), componente->Titulos(), componente->Valores(),
                                 componente->Destino(), componente->Variables());
}

int TCaptura::MostrarCaptura(TCustomRemoteServer* servidor, TDataSet* destino, const QStringList& sql,
                             const QString& titulo, const QStringList& titulos, QStringList& valores,
                             const QStringList& destinos, const QStringList& variables) {
  int result = 0;
  gDobleClick = false;
  FVariables = variables;
  // Emptied here and copied out at the end only if something was collected, so a cancelled call
  // leaves the caller's values as they were.
  FValores.clear();
  FDestino = destinos;
  FDataSet = destino;
  setWindowTitle(titulo);

  // The list closes when the call ends, also when opening it fails.
  struct CloseList {
    TCaptura* self;
    ~CloseList() {
      self->CdsTmp->Close();
      self->m_busqueda.clear();
      gTitulos = nullptr;
    }
  } closeList{this};

  CdsTmp->setRemoteServer(servidor);
  CdsTmp->setCommandText(QString());
  QString text;
  for (const QString& line : sql) text += line + QLatin1String("\r\n");
  CdsTmp->setCommandText(text);
  VSDBQbe1->setDataset(CdsTmp);
  gTitulos = &titulos;

  // Decides how later conditions are joined on: Tag 1 continues an existing WHERE with " AND", Tag
  // 0 starts one with " WHERE". The word is looked for in each line, in any letter case.
  bool hasWhere = false;
  for (const QString& line : sql)
    if (line.toUpper().contains(QLatin1String("WHERE"))) hasWhere = true;
  VSDBQbe1->setTag(hasWhere ? 1 : 0);
  if (FormatSettings.ShortDateFormat.trimmed().isEmpty())
    FormatSettings.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
  VSDBQbe1->setFormatoFecha(FormatSettings.ShortDateFormat);
  VSDBQbe1->setRefrescar(true);
  VSDBQbe1->Inicializar(false);
  // Opened without rows first, so the grid gets its columns and titles.
  VSDBQbe1->Vquery(VSDBQbe1->Tag() == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

  DBGrid1->setEnabled(true);
  const int modal = platform::ui().runModal(*this);
  // A double click closes the dialog with mrCancel, so its flag has to be checked as well.
  if (modal == platform::mrOk || gDobleClick) result = 1;
  if (!FValores.isEmpty()) valores = FValores;
  return result;
}

// ---- showing -------------------------------------------------------------------------

void TCaptura::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; running FormShow for them would load the list again and wipe the search.
  if (!e->spontaneous()) DBGuard([this] { FormShow(); });
}

void TCaptura::FormShow() {
  // While this is set, prepararBusqueda does nothing. Opening the query and filling the combo
  // would otherwise each build the index, before the fields are settled. The guard object lowers
  // the flag if something throws.
  m_mostrando = true;
  struct Shown {
    TCaptura* self;
    ~Shown() { self->m_mostrando = false; }
  } shown{this};
  VSDBQbe1->widget()->setAutoRaise(false);
  const QDateTime now = QDateTime::currentDateTime();
  LblVersion->setText(QStringLiteral("Versión ") + FormatDateTime(QStringLiteral("YY"), now) +
                      QStringLiteral(".0 ") + FormatDateTime(QStringLiteral("yyyy"), now));
  if (FBoAbrir)
    VSDBQbe1->Vquery(QString());
  else
    VSDBQbe1->Click();

  QStringList textos, codigos;
  const bool conTitulos = gTitulos && !gTitulos->isEmpty();
  for (int i = 0; i < CdsTmp->FieldCount(); ++i) {
    const QString name = CdsTmp->Fields(i)->FieldName();
    codigos << name;
    // A title list shorter than the fields shows the remaining field names.
    textos << (conTitulos && i < gTitulos->size() ? gTitulos->at(i) : name);
  }
  // Titles and field names are parallel lists: the user sees the title, and the searches find the
  // field by the name at the same index.
  CmbCampos->setItems(textos);
  CmbCampos->setCodigos(codigos);
  CmbCampos->setItemIndex(textos.isEmpty() ? -1 : 0);
  edtBusqueda->clear();
  edtValor->clear();
  // Lowered by hand before the guard does it, or the call below would return at once.
  m_mostrando = false;
  prepararBusqueda();
}

void TCaptura::CdsTmpAfterOpen() {
  if (gTitulos && !gTitulos->isEmpty()) {
    // Titles are applied only when there is exactly one per field; otherwise the message is shown
    // and the labels stay as they are.
    if (gTitulos->size() != CdsTmp->FieldCount()) {
      platform::ui().showMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else {
      for (int i = 0; i < CdsTmp->FieldCount(); ++i) CdsTmp->Fields(i)->setDisplayLabel(gTitulos->at(i));
    }
  }
  // The grid lays its columns out anew with the new titles.
  DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
  CdsTmp->DataEvent(deLayoutChange);
  DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
  DBGrid1->FitColumns();
  // Rows brought by a query of the open dialog are ordered for the search.
  if (!m_mostrando) prepararBusqueda();
}

// ---- searching -----------------------------------------------------------------------

void TCaptura::CmbCamposClick() {
  edtBusqueda->clear();
  edtValor->clear();
}

void TCaptura::prepararBusqueda() {
  // FormShow calls again when it is done, and a closed list has no rows to index. A field that
  // PrefixIndex does not serve clears the index, so none is left over from the field before.
  if (m_mostrando || !CdsTmp->Active()) return;
  TField* campo = CdsTmp->FindField(CmbCampos->CodigoSeleccionado());
  if (PrefixIndex::servesField(campo)) m_busqueda.build(*CdsTmp, campo);
  else m_busqueda.clear();
}

void TCaptura::edtBusquedaKeyPress() { gUltimaBusqueda = edtBusqueda->text(); }

bool TCaptura::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtBusqueda && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->text().isEmpty()) edtBusquedaKeyPress();
  }
  return QDialog::eventFilter(watched, event);
}

void TCaptura::edtBusquedaChange() {
  const QString texto = edtBusqueda->text();
  if (texto.isEmpty()) return;
  if (!CdsTmp->Active() || CdsTmp->IsEmpty()) return;
  TField* campo = CdsTmp->FindField(CmbCampos->CodigoSeleccionado());
  if (!campo) return;
  QVariant valor;
  try {
    // The text must be valid for the field's type. On a number field, typing x after 12 fails and
    // brings 12 back; that setText fires this handler again with the old text before Abort ends
    // the current run.
    valor = campo->convert(texto);
  } catch (const EConvertError&) {
    edtBusqueda->setText(gUltimaBusqueda);
    edtValor->clear();
    Abort();
  }
  if (PrefixIndex::servesField(campo) && !valor.isNull()) {
    // The first row starting with the text, as the locate below finds it, by the index.
    CdsTmp->CheckBrowseMode();
    const int row = m_busqueda.firstRow(*CdsTmp, campo, valor.toString());
    // Index rows count from 0 and record numbers from 1, so row 0 is record 1. A negative row
    // means no match and leaves the cursor where it is.
    if (row >= 0) CdsTmp->setRecNo(row + 1);
    return;
  }
  // The remaining field types are searched in the dataset itself.
  CdsTmp->Locate(campo->FieldName(), valor, loPartialKey | loCaseInsensitive);
}

void TCaptura::SpeedButton1Click() {
  // Saved first because setText below fires edtBusquedaChange, which falls back to this text if
  // the value does not convert.
  gUltimaBusqueda = edtBusqueda->text();
  edtBusqueda->setText(edtValor->text());
}

// ---- accepting -----------------------------------------------------------------------

void TCaptura::Datos1DataChange() {
  BitBtnAceptar->setEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}

void TCaptura::DBGrid1DblClick() {
  if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0) return;
  DBGuard([this] { BitBtnAceptarClick(); });
  done(platform::mrCancel);
  // MostrarCaptura reads the flag after the modal loop has ended and then returns 1 despite the
  // mrCancel.
  gDobleClick = true;
}

void TCaptura::BitBtnAceptarClick() {
  TVPField* componente = gComponente.data();
  // Variable i names a field of the list and destination i the field that receives it. Values are
  // read from the list's current record, and the first faulty line shows a message and ends the
  // loop.
  for (int i = 0; i < FVariables.size(); ++i) {
    const QString n = QString::number(i + 1);
    const QString variable = upperTrimmed(FVariables[i]);
    FVariables[i] = variable;
    if (variable.isEmpty()) {
      platform::ui().showMessage(QStringLiteral("[Error en VARIABLES][Linea (") + n + QStringLiteral(") vacia ]"));
      return;
    }
    TField* origen = nullptr;
    if (FDataSet) {
      for (TField* f : CdsTmp->FieldList())
        if (upperTrimmed(f->FieldName()) == variable) origen = f;
      if (!origen) {
        platform::ui().showMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") + variable +
                                   QStringLiteral("> en Query ]"));
        return;
      }
    } else {
      origen = CdsTmp->FieldByName(variable);
    }
    FValores.append(origen->Text());
    // Without a target dataset the values only go back to the caller through FValores.
    if (!FDataSet) continue;

    // value(i) gives an empty string past the end of the list, so a destination list that is too
    // short ends in the message below.
    const QString destino = upperTrimmed(FDestino.value(i));
    if (i < FDestino.size()) FDestino[i] = destino;
    if (destino.isEmpty()) {
      platform::ui().showMessage(QStringLiteral("[Error en DESTINO][Linea (") + n + QStringLiteral(") vacia ]"));
      return;
    }
    const TDataSetState state = FDataSet->State();
    // A dataset that is not being edited or inserted is left untouched, yet its values are still
    // collected.
    if (state != dsEdit && state != dsInsert) continue;
    if (componente) {
      // The lookup value is set before the destination field, so it is already in place when the
      // field's change is handled.
      const QString lookUp = componente->LookUpField().trimmed();
      if (!lookUp.isEmpty()) {
        if (TField* f = CdsTmp->FindField(lookUp))
          componente->setLookUpValue(f->Text());
        else
          platform::ui().messageBox(MensajeLookUpField(componente), QStringLiteral("Error"),
                                    platform::MsgIcon::Error, platform::MsgButtons::OK);
      } else {
        componente->setLookUpValue(QString());
      }
    }
    // The raised Tag tells the field validation that the value comes from the list.
    TField* campo = FDataSet->FieldByName(destino);
    const qintptr tag = campo->Tag();
    // For example, Tag 5 reads as 1005 while the text is being set. It is restored on both paths,
    // since a Tag left raised would mark later typed values as coming from the list.
    campo->setTag(tag + 1000);
    try {
      campo->setText(origen->Text());
    } catch (...) {
      campo->setTag(tag);
      throw;
    }
    campo->setTag(tag);
  }
}
