/*
 * Edits the name and the two file paths of stored Word merge definitions. Cargar fills the list
 * for a program, picking an entry copies its record into the edits, and Actualizar checks the
 * edits and writes them back to that record. Each path is shown in two pieces, the folder in a
 * label and the file name in an edit, and is joined again on saving. The flag gBoEnabled separates
 * the user's changes from text set by code, so that only the former enable Actualizar.
 */
#include "reports/UEditarWord.h"

#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"
#include "reports/UCrearWord.h"
#include "reports/WordDefinitions.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace reports;

namespace {

// Longest path accepted, counting folder and file name together: a 120-character folder with a
// 30-character name passes, with a 31-character name it is refused.
constexpr int kMaxRuta = 150;

}  // namespace

TFrmEditarWord::TFrmEditarWord(QWidget* owner, SDCOMConnection* pServidor) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmEditarWord"));
  CdsGnCword = definitionsDataSet(this, pServidor);
  buildLayout();
  resize(420, 360);
}

void TFrmEditarWord::buildLayout() {
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("Seleccione el Documento a Editar :"), this));
  VLC = new TVrListCodigo(this);
  VLC->setObjectName(QStringLiteral("VLC"));
  VLC->setSelectionMode(QAbstractItemView::SingleSelection);
  root->addWidget(VLC, 1);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("Nuevo Nombre Reporte"), this), 0, 0);
  EdtNomRepo = new QLineEdit(this);
  EdtNomRepo->setObjectName(QStringLiteral("EdtNomRepo"));
  EdtNomRepo->setMaxLength(50);
  g->addWidget(EdtNomRepo, 0, 1, 1, 2);
  // These calls supply the edits, labels and buttons of both file rows, so they must come before
  // the connects below that use them.
  addFileRow(this, g, 1, QStringLiteral("Archivo de Datos:"), QStringLiteral("EdtFileDatos"),
             QStringLiteral("LblDireDatos"), QStringLiteral("SBFileData"), EdtFileDatos, LblDireDatos, SBFileData);
  addFileRow(this, g, 3, QStringLiteral("Archivo Plantilla:"), QStringLiteral("EdtFilePlantilla"),
             QStringLiteral("LblDirePlantilla"), QStringLiteral("SBFilePlantilla"), EdtFilePlantilla,
             LblDirePlantilla, SBFilePlantilla);
  g->setColumnStretch(1, 1);
  root->addLayout(g);
  auto* buttons = new QHBoxLayout;
  BitBtnAceptar = new QPushButton(QStringLiteral("&Actualizar"), this);
  BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
  BitBtnAceptar->setDefault(true);
  BitBtnAceptar->setEnabled(false);
  BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
  buttons->addStretch(1);
  buttons->addWidget(BitBtnAceptar);
  buttons->addWidget(BitBtnCancelar);
  root->addLayout(buttons);

  // Both signals are needed: the row change covers the keyboard, while a click on the row that is
  // already current puts its stored values back into the edits.
  connect(VLC, &QListWidget::itemClicked, this, [this] { DBGuard([this] { VLCClick(); }); });
  connect(VLC, &QListWidget::currentRowChanged, this, [this] { DBGuard([this] { VLCClick(); }); });
  // textChanged also fires for setText and clear, which is why EdicionCambio has to check
  // gBoEnabled.
  for (QLineEdit* e : {EdtNomRepo, EdtFileDatos, EdtFilePlantilla})
    connect(e, &QLineEdit::textChanged, this, &TFrmEditarWord::EdicionCambio);
  connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { DBGuard([this] { BitBtnAceptarClick(); }); });
  connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(SBFileData, &QToolButton::clicked, this, &TFrmEditarWord::SBFileDataClick);
  connect(SBFilePlantilla, &QToolButton::clicked, this, &TFrmEditarWord::SBFilePlantillaClick);
}

// The flag stays off while the edits are cleared and the list is filled, since both can trigger
// the handlers. It goes on last, when the dialog shows a clean state with Actualizar disabled.
void TFrmEditarWord::Cargar(const QString& programa) {
  gBoEnabled = false;
  for (QLineEdit* e : {EdtNomRepo, EdtFileDatos, EdtFilePlantilla}) e->clear();
  LblDireDatos->clear();
  LblDirePlantilla->clear();
  openDefinitions(CdsGnCword, programa);
  listDefinitions(CdsGnCword, VLC);
  BitBtnAceptar->setEnabled(false);
  setWindowTitle(wordCaption());
  gBoEnabled = true;
}

void TFrmEditarWord::VLCClick() {
  const int i = VLC->ItemIndex();
  // No row is current, for example while the list is being emptied.
  if (i < 0) return;
  // The old value is restored at the end instead of setting true, because this can run inside
  // Cargar, where the flag must remain off.
  const bool was = gBoEnabled;
  gBoEnabled = false;
  EdtNomRepo->setText(VLC->item(i)->text());
  // The list carries the RMT_CWOR number as its code, so records are found by key and two
  // definitions may share a name.
  if (CdsGnCword->Locate(QStringLiteral("RMT_CWOR"), VLC->CodigoSeleccionado().toInt())) {
    // A path without a folder (stored when the default folder could not be
    // made) keeps an empty folder label, so saving it back keeps it as it was.
    const QString data = storedPath(CdsGnCword->FieldByName(QStringLiteral("RUT_DATA"))->AsString());
    const QString plan = storedPath(CdsGnCword->FieldByName(QStringLiteral("RUT_PLAN"))->AsString());
    LblDireDatos->setText(folderPart(data));
    EdtFileDatos->setText(fileNamePart(data));
    LblDirePlantilla->setText(folderPart(plan));
    EdtFilePlantilla->setText(fileNamePart(plan));
  }
  gBoEnabled = was;
}

void TFrmEditarWord::EdicionCambio() {
  if (gBoEnabled) BitBtnAceptar->setEnabled(true);
}

void TFrmEditarWord::SBFileDataClick() {
  // A label has no change signal as the edits do, so a newly chosen folder must be reported by
  // hand.
  if (chooseFolderInto(LblDireDatos)) EdicionCambio();
}

void TFrmEditarWord::SBFilePlantillaClick() {
  if (chooseFolderInto(LblDirePlantilla)) EdicionCambio();
}

void TFrmEditarWord::BitBtnAceptarClick() {
  // The destructor disables the button on every way out, including a No answer and an exception.
  // The next change by the user enables it again through EdicionCambio.
  struct DisableAtEnd {
    QPushButton* b;
    ~DisableAtEnd() { b->setEnabled(false); }
  } disableAtEnd{BitBtnAceptar};
  if (VLC->ItemIndex() < 0) return;
  if (platform::ui().messageBox(QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"),
                                QCoreApplication::applicationName(), platform::MsgIcon::Question,
                                platform::MsgButtons::YesNo) != platform::mrYes)
    return;
  applyChanges();
}

// Checks all the input before touching the data set, so a refused value leaves the record as it
// was. The exceptions are shown by the DBGuard around the button handler.
void TFrmEditarWord::applyChanges() {
  const QString name = EdtNomRepo->text().trimmed();
  const QString data = EdtFileDatos->text().trimmed(), plan = EdtFilePlantilla->text().trimmed();
  if (name.isEmpty()) throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
  if (data.isEmpty()) throw Exception(QStringLiteral("Nombre Archivo de Datos Inválido."));
  if (plan.isEmpty()) throw Exception(QStringLiteral("Nombre Archivo de Plantilla de Word Inválido."));
  // Joined without adding a separator, so the label must already end with one: "C:\docs\" and
  // "a.txt" give "C:\docs\a.txt". An empty label leaves the bare file name.
  const QString rutaDatos = LblDireDatos->text() + data, rutaPlan = LblDirePlantilla->text() + plan;
  if (rutaDatos.size() > kMaxRuta || rutaPlan.size() > kMaxRuta)
    throw Exception(QStringLiteral("La ruta de los archivos supera los %1 caracteres. Elija un directorio más "
                                   "corto.").arg(kMaxRuta));
  // Edit works on the current record, so the listed definition has to be made current first.
  if (!CdsGnCword->Locate(QStringLiteral("RMT_CWOR"), VLC->CodigoSeleccionado().toInt())) return;
  CdsGnCword->Edit();
  try {
    CdsGnCword->FieldByName(QStringLiteral("NOM_CWOR"))->setAsString(name);
    CdsGnCword->FieldByName(QStringLiteral("RUT_DATA"))->setAsString(rutaDatos);
    CdsGnCword->FieldByName(QStringLiteral("RUT_PLAN"))->setAsString(rutaPlan);
    CdsGnCword->Post();
  } catch (...) {
    // Takes the record out of edit state so that half-set fields do not linger, then passes the
    // error on. The check is needed because Edit may already have ended when the exception
    // arrives.
    if (CdsGnCword->State() == dsEdit) CdsGnCword->Cancel();
    throw;
  }
  const bool was = gBoEnabled;
  gBoEnabled = false;
  // The list is not read again after an update, so its entry gets the new name here.
  VLC->item(VLC->ItemIndex())->setText(name);
  gBoEnabled = was;
}
