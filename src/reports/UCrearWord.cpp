/*
 * Runs the mail-merge dialog from the choice of fields to the stored definition. The caller sets
 * the public state, above all gQrPrinc, and CargarCampos fills the left list; moves between the
 * lists keep each text and its code at the same index. BitBtn5Click writes the selected columns
 * through GenerarArchivoPlano and then enables the template and save buttons. BitBtnCrearPClick
 * opens the document, and GuardarReporte checks that both files exist before it appends the row.
 * The two file paths are read from the labels and edits at the moment of use.
 */
#include "reports/UCrearWord.h"

#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/SuitePaths.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "reports/AnsiText.h"
#include "reports/EmptyDocx.h"
#include "reports/UINFOP50.h"
#include "reports/WordDefinitions.h"
#include "reports/WordProcessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

QString wordCaption() { return QStringLiteral("VelmoR - ") + QCoreApplication::applicationName(); }

// An empty folder stays empty, so a name appended to it remains relative instead of becoming
// "/name" at the root.
QString withDelimiter(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith('/')) return folder;
  return folder + '/';
}

// Without a slash lastIndexOf gives -1, so left(0) is empty here and mid(0) in fileNamePart is the
// whole text. "a/b.txt" splits into "a/" and "b.txt".
QString folderPart(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Takes two grid rows, row and row + 1, so the next file row must start at row + 2. The last three
// arguments are outputs: the new widgets go into the caller's pointers, and parent owns them.
void addFileRow(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const QString& editName,
                const QString& labelName, const QString& buttonName, QLineEdit*& edit, QLabel*& folder,
                QToolButton*& button) {
  grid->addWidget(new QLabel(caption, parent), row, 0);
  folder = new QLabel(parent);
  folder->setObjectName(labelName);
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(folder, row, 1, 1, 2);
  edit = new QLineEdit(parent);
  edit->setObjectName(editName);
  grid->addWidget(edit, row + 1, 1);
  button = new QToolButton(parent);
  button->setObjectName(buttonName);
  button->setText(QStringLiteral("..."));
  button->setToolTip(QStringLiteral("Seleccionar Directorio"));
  grid->addWidget(button, row + 1, 2);
}

bool chooseFolderInto(QLabel* label) {
  const QString folder = platform::ui().chooseFolder(QStringLiteral("Seleccione el Directorio"), label->text());
  if (folder.isEmpty()) return false;
  label->setText(withDelimiter(folder));
  return true;
}

}  // namespace reports

using namespace reports;

namespace {

// Stored definitions hold at most this much (GN_CWORD's column sizes).
constexpr int kMaxCampos = 255;
constexpr int kMaxRuta = 150;

QString yesNoCaption() { return QCoreApplication::applicationName(); }

bool askYes(const QString& text) {
  return platform::ui().messageBox(text, yesNoCaption(), platform::MsgIcon::Question, platform::MsgButtons::YesNo) ==
         platform::mrYes;
}

// Fields the user chooses but cannot return to the available list.
bool droppedOnReturn(const QString& code) {
  return code == QLatin1String("DtfNmbEmpleado") || code == QLatin1String("DtfApeEmpleado") ||
         code.startsWith('&');
}

QToolButton* arrowButton(QWidget* parent, const QString& name, const QString& text, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setFixedSize(32, 26);
  return b;
}

}  // namespace

// CdsTemporal and the widgets are children of the dialog, so Qt deletes them with it. The
// connection is only stored, not owned, and must stay alive while the dialog is in use:
// GuardarReporte calls the server through it.
TFrmCrearWord::TFrmCrearWord(QWidget* owner, SDCOMConnection* pServidor) : QDialog(owner), m_servidor(pServidor) {
  setObjectName(QStringLiteral("FrmCrearWord"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  CdsGnCword = definitionsDataSet(this, pServidor);
  CdsTemporal = new SClientDataSet(this);
  CdsTemporal->setObjectName(QStringLiteral("CdsTemporal"));
  CdsTemporal->setProviderName(QStringLiteral("DtsPTemporal"));
  CdsTemporal->setRemoteServer(pServidor);
  buildLayout();
  setFixedSize(441, 423);
}

// Creates the widgets that the other methods use through member pointers, so it has to run before
// any of them.
void TFrmCrearWord::buildLayout() {
  auto* root = new QVBoxLayout(this);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), this), 0, 2);
  VLCDisp = new TVrListCodigo(this);
  VLCDisp->setObjectName(QStringLiteral("VLCDisp"));
  VLCSele = new TVrListCodigo(this);
  VLCSele->setObjectName(QStringLiteral("VLCSele"));
  for (TVrListCodigo* l : {VLCDisp, VLCSele}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lists->addWidget(VLCDisp, 1, 0);
  auto* arrows = new QVBoxLayout;
  SpeedButton1 = arrowButton(this, QStringLiteral("SpeedButton1"), QStringLiteral(">"), QStringLiteral("Seleccionar Algunos"));
  SpeedButton2 = arrowButton(this, QStringLiteral("SpeedButton2"), QStringLiteral(">>"), QStringLiteral("Seleccionar Todos"));
  SpeedButton3 = arrowButton(this, QStringLiteral("SpeedButton3"), QStringLiteral("<"), QStringLiteral("Disponer Algunos"));
  SpeedButton4 = arrowButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("<<"), QStringLiteral("Disponer Todos"));
  arrows->addStretch(1);
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) arrows->addWidget(b);
  arrows->addStretch(1);
  lists->addLayout(arrows, 1, 1);
  lists->addWidget(VLCSele, 1, 2);
  root->addLayout(lists, 1);

  auto* files = new QGridLayout;
  files->addWidget(new QLabel(QStringLiteral("Nombre :"), this), 0, 0);
  EdtNomRepo = new QLineEdit(QStringLiteral("Combinación Word 1"), this);
  EdtNomRepo->setObjectName(QStringLiteral("EdtNomRepo"));
  EdtNomRepo->setMaxLength(50);
  files->addWidget(EdtNomRepo, 0, 1, 1, 2);
  addFileRow(this, files, 1, QStringLiteral("Archivo de Datos:"), QStringLiteral("EdtFileDatos"),
             QStringLiteral("LblDireDatos"), QStringLiteral("SBFileData"), EdtFileDatos, LblDireDatos, SBFileData);
  addFileRow(this, files, 3, QStringLiteral("Archivo Plantilla:"), QStringLiteral("EdtFilePlantilla"),
             QStringLiteral("LblDirePlantilla"), QStringLiteral("SBFilePlantilla"), EdtFilePlantilla,
             LblDirePlantilla, SBFilePlantilla);
  files->setColumnStretch(1, 1);
  root->addLayout(files);

  auto* buttons = new QHBoxLayout;
  BitBtn5 = new QPushButton(QStringLiteral("&Generar"), this);
  BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
  BitBtnCrearP = new QPushButton(QStringLiteral("&Plantilla"), this);
  BitBtnCrearP->setObjectName(QStringLiteral("BitBtnCrearP"));
  BitBtnCrearP->setDefault(true);
  // This button and BitBtnGuardar start disabled; BitBtn5Click enables both, and a successful save
  // disables them again.
  BitBtnCrearP->setEnabled(false);
  BitBtnGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
  BitBtnGuardar->setObjectName(QStringLiteral("BitBtnGuardar"));
  BitBtnGuardar->setToolTip(QStringLiteral("Guardar en el Menú"));
  BitBtnGuardar->setEnabled(false);
  BitBtn2 = new QPushButton(QStringLiteral("&Salir"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  for (QPushButton* b : {BitBtn5, BitBtnCrearP, BitBtnGuardar, BitBtn2}) buttons->addWidget(b);
  root->addLayout(buttons);

  guardedConnect(BitBtn5, &QPushButton::clicked, this, &TFrmCrearWord::BitBtn5Click);
  guardedConnect(BitBtnCrearP, &QPushButton::clicked, this, &TFrmCrearWord::BitBtnCrearPClick);
  guardedConnect(BitBtnGuardar, &QPushButton::clicked, this, &TFrmCrearWord::BitBtnGuardarClick);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  guardedConnect(SpeedButton1, &QToolButton::clicked, this, &TFrmCrearWord::SpeedButton1Click);
  guardedConnect(SpeedButton2, &QToolButton::clicked, this, &TFrmCrearWord::SpeedButton2Click);
  guardedConnect(SpeedButton3, &QToolButton::clicked, this, &TFrmCrearWord::SpeedButton3Click);
  guardedConnect(SpeedButton4, &QToolButton::clicked, this, &TFrmCrearWord::SpeedButton4Click);
  // A double click runs the arrow's handler, so it moves all selected entries and not just the
  // clicked one.
  guardedConnect(VLCDisp, &QListWidget::itemDoubleClicked, this, &TFrmCrearWord::SpeedButton1Click);
  guardedConnect(VLCSele, &QListWidget::itemDoubleClicked, this, &TFrmCrearWord::SpeedButton3Click);
  guardedConnect(SBFileData, &QToolButton::clicked, this, &TFrmCrearWord::SBFileDataClick);
  guardedConnect(SBFilePlantilla, &QToolButton::clicked, this, &TFrmCrearWord::SBFilePlantillaClick);
}

// ---- fields

void TFrmCrearWord::CargarCampos() {
  // Builds texts and codes as parallel lists and sets both at the end, which keeps index i of one
  // matched to index i of the other. gQrPrinc and gBoUsuaAudi must be set before the call; without
  // a dataset both lists end up empty.
  QStringList items, codes;
  VLCSele->setItems({});
  VLCSele->setCodigos({});
  if (gQrPrinc) {
    static const QStringList audit = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                      QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
    for (TField* f : gQrPrinc->FieldList()) {
      const QString n = f->FieldName().trimmed().toUpper();
      if (n == QLatin1String("CAS_CONT")) continue;
      if (!gBoUsuaAudi && audit.contains(n)) continue;
      codes << f->FieldName();
      items << f->DisplayLabel();
    }
  }
  VLCDisp->setItems(items);
  VLCDisp->setCodigos(codes);
}

// pSmItem must be a valid index of VLCDisp. The entry goes to the end of VLCSele, so the order of
// selection becomes the order of the columns in the data file.
void TFrmCrearWord::SeleccionarCampo(int pSmItem) {
  QStringList items = VLCSele->Items(), codes = VLCSele->Codigos();
  items << VLCDisp->item(pSmItem)->text();
  codes << VLCDisp->Codigos().at(pSmItem);
  VLCSele->setItems(items);
  VLCSele->setCodigos(codes);
  QStringList from = VLCDisp->Codigos();
  from.removeAt(pSmItem);
  // takeItem only detaches the entry and hands over its ownership, hence the delete. The shortened
  // code list is set straight after, since every later entry has moved up by one.
  delete VLCDisp->takeItem(pSmItem);
  VLCDisp->setCodigos(from);
}

void TFrmCrearWord::DisponerCampo(int pSmItem) {
  // The code is read first, since it decides whether the entry returns to VLCDisp. Either way the
  // entry leaves VLCSele below, and moveAll relies on that to finish.
  const QString code = VLCSele->Codigos().at(pSmItem);
  if (!droppedOnReturn(code)) {
    QStringList items = VLCDisp->Items(), codes = VLCDisp->Codigos();
    items << VLCSele->item(pSmItem)->text();
    codes << code;
    VLCDisp->setItems(items);
    VLCDisp->setCodigos(codes);
  }
  QStringList from = VLCSele->Codigos();
  from.removeAt(pSmItem);
  delete VLCSele->takeItem(pSmItem);
  VLCSele->setCodigos(from);
}

void TFrmCrearWord::moveSelected(TVrListCodigo* from, bool toSelection) {
  // Walks from the top: a moved entry leaves its index to the next one.
  int i = 0;
  while (i < from->count()) {
    if (!from->item(i)->isSelected()) {
      ++i;
      continue;
    }
    // With A, B and C listed and A and C selected: A moves at 0, B then sits at 0 and is passed, C
    // moves at 1, and the loop ends with B left.
    toSelection ? SeleccionarCampo(i) : DisponerCampo(i);
  }
}

// Each call removes entry 0, even when DisponerCampo does not offer it again, so the count reaches
// zero.
void TFrmCrearWord::moveAll(TVrListCodigo* from, bool toSelection) {
  while (from->count() > 0) toSelection ? SeleccionarCampo(0) : DisponerCampo(0);
}

void TFrmCrearWord::SpeedButton1Click() { moveSelected(VLCDisp, true); }
void TFrmCrearWord::SpeedButton2Click() { moveAll(VLCDisp, true); }
void TFrmCrearWord::SpeedButton3Click() { moveSelected(VLCSele, false); }
void TFrmCrearWord::SpeedButton4Click() { moveAll(VLCSele, false); }

QString TFrmCrearWord::ListaCamposGenerados() const {
  QStringList out;
  for (const QString& c : VLCSele->Codigos()) out << c.trimmed();
  return out.join(',');
}

// Appends to the lists it is given without clearing them. Empty pieces are skipped: "COD, ,NOM"
// yields COD and NOM, and the two lists still grow together.
void TFrmCrearWord::GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos,
                                  const QString& pStListaCampos) const {
  for (const QString& piece : pStListaCampos.split(',')) {
    const QString code = piece.trimmed();
    if (code.isEmpty()) continue;
    pStlCodigos << code;
    // A field the dataset no longer has keeps its column, titled with its
    // name and left empty, so the other columns stay where the document
    // expects them.
    TField* f = gQrPrinc ? gQrPrinc->FindField(code) : nullptr;
    pStlTitulos << (f ? f->DisplayLabel() : code);
  }
}

// ---- folders and paths

QString TFrmCrearWord::DirectorioPorDefecto() {
  const QString windowsPath = platform::SuitePaths::env(QStringLiteral("USERPROFILE")) +
                              QStringLiteral("\\Desktop\\Velmor Combinacion Word\\");
  return withDelimiter(platform::SuitePaths::toLocal(windowsPath));
}

// The label already ends in "/", so plain joining gives the full path: "/home/u/" and
// "CW_Data05_X.txt" become "/home/u/CW_Data05_X.txt". With both parts empty the result is empty,
// which BitBtn5Click tests.
QString TFrmCrearWord::RutaDatos() const { return (LblDireDatos->text() + EdtFileDatos->text()).trimmed(); }

QString TFrmCrearWord::RutaPlantilla() const {
  return (LblDirePlantilla->text() + EdtFilePlantilla->text()).trimmed();
}

void TFrmCrearWord::SBFileDataClick() { chooseFolderInto(LblDireDatos); }
void TFrmCrearWord::SBFilePlantillaClick() { chooseFolderInto(LblDirePlantilla); }

// ---- definitions

void TFrmCrearWord::AbrirDefiniciones() { openDefinitions(CdsGnCword, gStNombProg); }

// Exceptions must not leave a Qt event handler, so FormShow runs inside guarded. It runs on every
// show event, which resets the folders and suggested names each time.
void TFrmCrearWord::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  guarded([this] { FormShow(); });
}

void TFrmCrearWord::FormShow() {
  LblDireDatos->clear();
  LblDirePlantilla->clear();
  gStDirectorio = DirectorioPorDefecto();
  // Without the folder the file names stay relative to the current folder.
  if (QDir().mkpath(gStDirectorio)) {
    LblDireDatos->setText(gStDirectorio);
    LblDirePlantilla->setText(gStDirectorio);
  }
  // Starts at the row count plus one and skips numbers in use. With definitions 1, 2 and 4 it
  // tries 4, finds it taken and settles on 5. Without open definitions the suggestion is 1. It
  // only feeds the names; GuardarReporte takes its number from MaximoForma.
  int n = 1;
  if (CdsGnCword->Active()) {
    n = CdsGnCword->RecordCount() + 1;
    while (CdsGnCword->Locate(QStringLiteral("RMT_CWOR"), n)) ++n;
  }
  // Pads to at least two digits: 5 gives "05" and 123 stays "123".
  const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
  EdtNomRepo->setText(QStringLiteral("Combinación Word ") + QString::number(n));
  EdtFileDatos->setText(QStringLiteral("CW_Data") + nn + '_' + gStForma + QStringLiteral(".txt"));
  EdtFilePlantilla->setText(QStringLiteral("CW_Plan") + nn + '_' + gStForma + QStringLiteral(".docx"));
  if (CdsGnCword->Active()) {
    CdsGnCword->setFilter(QString());
    CdsGnCword->setFiltered(false);
  }
}

int TFrmCrearWord::MaximoForma(const QString& pStForma) {
  CdsTemporal->Close();
  CdsTemporal->setCommandText(QStringLiteral(" SELECT MAX(RMT_CWOR) AS MAXIMO  FROM GN_CWORD  WHERE FOR_CWOR = :FORCWOR "));
  CdsTemporal->ParamByName(QStringLiteral("FORCWOR"))->setAsString(pStForma);
  CdsTemporal->Open();
  const QVariant max = CdsTemporal->FieldByName(QStringLiteral("MAXIMO"))->Value();
  CdsTemporal->Close();
  // MAX over no rows gives one row holding NULL, so a program without definitions starts at 1; a
  // maximum of 7 gives 8.
  return max.isNull() ? 1 : max.toInt() + 1;
}

// ---- generating

void TFrmCrearWord::BitBtn5Click() {
  platform::BusyCursor busy;
  if (VLCSele->count() == 0) throw Exception(QStringLiteral("No Ha Seleccionado ningun Campo."));
  if (!gQrPrinc || !gQrPrinc->Active())
    throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
  if (gQrPrinc->IsEmpty())
    throw Exception(QStringLiteral(
        "El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
  if (RutaDatos().isEmpty()) throw Exception(QStringLiteral("No Hay Definido Archivo de Datos."));
  GenerarArchivoPlano(RutaDatos(), VLCSele->Codigos(), VLCSele->Items());
  gBoGeneroReporte = true;
  BitBtnCrearP->setEnabled(true);
  BitBtnGuardar->setEnabled(true);
}

void TFrmCrearWord::GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos,
                                        const QStringList& pStlTitulos) {
  if (!gQrPrinc) throw Exception(QStringLiteral("No Ha Sido Asignado SQL Interno."));
  if (!gQrPrinc->Active())
    throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
  // Its destructor puts the dataset back on the first row and re-enables the bound controls on
  // every way out: normal end, declined overwrite or exception. First comes before EnableControls,
  // so the bound controls do not follow the rewind.
  struct ControlsOff {
    TDataSet* ds;
    ~ControlsOff() {
      ds->First();
      ds->EnableControls();
    }
  } controlsOff{gQrPrinc};
  gQrPrinc->DisableControls();
  // An existing file is replaced only after a yes; otherwise it stays untouched and the method
  // returns normally.
  if (QFileInfo::exists(pStArchivo) &&
      !askYes(QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?")))
    return;

  QList<QByteArray> lines;
  QString title;
  // Every title and every value is followed by a tab, the last one too, so the title line and the
  // rows have equal tab counts: three fields give three tabs.
  for (const QString& t : pStlTitulos) title += t + '\t';
  lines << toAnsi(title);
  // Fields are looked up once, before the loop. A missing one stays as a null pointer and yields
  // an empty cell, keeping later columns in place.
  std::vector<TField*> fields;
  for (const QString& c : pStlCodigos) fields.push_back(gQrPrinc->FindField(c));

  TFrmInfoP50 info(window());
  try {
    info.Inicializar(gQrPrinc->RecordCount(), true);
    gQrPrinc->First();
    // When ContinuarProceso returns false the loop stops early, and the rows gathered so far are
    // still written below.
    while (!gQrPrinc->Eof() && info.ContinuarProceso()) {
      info.NombreItemActual(QStringLiteral("Generando Registros..."));
      info.MensajeDelProceso(QStringLiteral("Combinación con Word"));
      QString line;
      for (TField* f : fields) line += (f ? f->AsString() : QString()) + '\t';
      lines << toAnsi(line);
      gQrPrinc->Next();
      info.ItemActualTerminado();
    }
  } catch (...) {
    // What was produced before the error is kept, then the error is shown.
    writeLines(pStArchivo, lines);
    throw;
  }
  info.close();
  writeLines(pStArchivo, lines);
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
// leaves an earlier data file intact. Each line gets CR LF. After the first failure ok stays
// false, the loop stops and commit is skipped.
void TFrmCrearWord::writeLines(const QString& path, const QList<QByteArray>& lines) {
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  for (const QByteArray& l : lines) {
    if (!ok) break;
    ok = file.write(l) == l.size() && file.write("\r\n", 2) == 2;
  }
  if (!ok || !file.commit())
    throw Exception(QStringLiteral("Error Creando el Archivo de Datos. Verifique que el Directorio Exista y que el "
                                   "Nombre del Archivo este Correcto.\r\r") +
                    file.errorString());
}

// ---- the document

void TFrmCrearWord::BitBtnCrearPClick() {
  if (EdtFilePlantilla->text().trimmed().isEmpty()) return;
  AbrirAplicacionWord(RutaPlantilla());
}

void TFrmCrearWord::AbrirAplicacionWord(const QString& pStArchivoPlantilla) {
  // An existing document is opened as it is, so the user's edits survive; the empty one is written
  // only for a new path.
  if (!QFileInfo::exists(pStArchivoPlantilla)) writeEmptyDocx(pStArchivoPlantilla);
  platform::BusyCursor busy;
  if (!openInWordProcessor(pStArchivoPlantilla))
    platform::ui().messageBox(
        QStringLiteral("No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado."),
        QCoreApplication::applicationName(), platform::MsgIcon::Error, platform::MsgButtons::OK);
}

// ---- saving

void TFrmCrearWord::GuardarReporte() {
  if (!askYes(QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?"))) return;
  try {
    // The isFile test also rejects a folder, which a path without a file name would be.
    if (!QFileInfo(RutaDatos()).isFile())
      throw Exception(QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
    if (!QFileInfo(RutaPlantilla()).isFile())
      throw Exception(QStringLiteral("Archivo de Plantilla de Word no Existe o no ha sido Creado."));
    // The commas count towards the limit: 23 names of 10 characters make 230 + 22 = 252 and fit,
    // 24 make 240 + 23 = 263 and are refused.
    const QString fields = ListaCamposGenerados();
    // The table holds 255 characters of field names and 150 of each path;
    // a longer value is refused instead of being cut.
    if (fields.size() > kMaxCampos)
      throw Exception(QStringLiteral("La lista de campos seleccionados supera los %1 caracteres. Seleccione menos "
                                     "campos.").arg(kMaxCampos));
    if (RutaDatos().size() > kMaxRuta || RutaPlantilla().size() > kMaxRuta)
      throw Exception(QStringLiteral("La ruta de los archivos supera los %1 caracteres. Elija un directorio más "
                                     "corto.").arg(kMaxRuta));
    // The dataset has to be open before Append, and this comes after the checks so that a refused
    // save does not reach the table.
    AbrirDefiniciones();
    const int number = MaximoForma(gStNombProg);
    QVariantList none;
    const QVariant now = m_servidor->GetServer()->call(QStringLiteral("BuscarFechaServidor"), none);
    CdsGnCword->Append();
    CdsGnCword->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
    CdsGnCword->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    CdsGnCword->FieldByName(QStringLiteral("ACT_HORA"))->setValue(now);
    CdsGnCword->FieldByName(QStringLiteral("FOR_CWOR"))->setAsString(gStNombProg);
    CdsGnCword->FieldByName(QStringLiteral("RMT_CWOR"))->setAsInteger(number);
    CdsGnCword->FieldByName(QStringLiteral("NOM_CWOR"))->setAsString(EdtNomRepo->text().trimmed());
    CdsGnCword->FieldByName(QStringLiteral("RUT_PLAN"))->setAsString(RutaPlantilla());
    CdsGnCword->FieldByName(QStringLiteral("RUT_DATA"))->setAsString(RutaDatos());
    CdsGnCword->FieldByName(QStringLiteral("CAM_GENE"))->setAsString(fields);
    CdsGnCword->Post();
    gBoCreoReporte = true;
    // The definition is stored: emptying the selection and disabling the buttons makes the user
    // choose and generate again before the next save.
    VLCSele->setItems({});
    VLCSele->setCodigos({});
    BitBtnCrearP->setEnabled(false);
    BitBtnGuardar->setEnabled(false);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The state is dsInsert only between Append and a completed Post; a failure in an earlier
    // check has no row to cancel.
    if (CdsGnCword->State() == dsInsert) CdsGnCword->Cancel();
    gBoCreoReporte = false;
    throw Exception(QStringLiteral("Ocurrió un error al momento de guardar la plantilla: ") + errorText(e));
  }
}
