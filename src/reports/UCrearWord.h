#pragma once
// TFrmCrearWord: prepares a word-processor mail merge over the rows of a
// master form's main dataset. The user picks fields; "&Generar" writes them
// to a tab-separated data file, "&Plantilla" creates an empty document beside
// it and opens it in the word processor, "&Guardar" stores the pair as a
// numbered definition of the program in GN_CWORD. Running a stored
// definition reuses the same form without showing it.
#include "platform/ui/DBControlErrors.h"

#include <QDialog>
#include <QStringList>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TDataSet;
class TVrListCodigo;

class TFrmCrearWord : public QDialog {
  Q_OBJECT
 public:
  TFrmCrearWord(QWidget* owner, SDCOMConnection* pServidor);

  // Fills the available list from the main dataset's fields.
  void CargarCampos();
  void SeleccionarCampo(int pSmItem);
  void DisponerCampo(int pSmItem);
  // Writes the title line and one line per row of the main dataset.
  void GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos,
                           const QStringList& pStlTitulos);
  // Creates the document when missing and starts the word processor on it.
  void AbrirAplicacionWord(const QString& pStArchivoPlantilla);
  // The next free definition number of a program (MAX + 1).
  int MaximoForma(const QString& pStForma);
  // The selected field names joined by ",".
  QString ListaCamposGenerados() const;
  // Field names and titles of a stored field list.
  void GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos, const QString& pStListaCampos) const;
  void GuardarReporte();
  // Opens the program's definitions (FOR_CWOR = gStNombProg).
  void AbrirDefiniciones();

  // Handlers.
  void FormShow();
  void BitBtn5Click();
  void BitBtnCrearPClick();
  void BitBtnGuardarClick() { GuardarReporte(); }
  void SpeedButton1Click();  // move the chosen available fields
  void SpeedButton2Click();  // move every available field
  void SpeedButton3Click();  // return the chosen selected fields
  void SpeedButton4Click();  // return every selected field
  void SBFileDataClick();
  void SBFilePlantillaClick();

  // The data and document paths as the edits and labels give them.
  QString RutaDatos() const;
  QString RutaPlantilla() const;
  // The default folder of a user's merge files (local path, trailing "/").
  static QString DirectorioPorDefecto();

  // State.
  TDataSet* gQrPrinc = nullptr;
  QString gStNombProg;
  QString gStCodiUsua;
  int gSmCodiEmpr = 0;
  bool gBoUsuaAudi = false;
  QString gStForma;
  QString gStDirectorio;
  bool gBoCreoReporte = false;
  bool gBoGeneroReporte = false;

  // Components.
  SClientDataSet* CdsGnCword = nullptr;
  SClientDataSet* CdsTemporal = nullptr;
  TVrListCodigo* VLCDisp = nullptr;
  TVrListCodigo* VLCSele = nullptr;
  QLineEdit* EdtNomRepo = nullptr;
  QLineEdit* EdtFileDatos = nullptr;
  QLineEdit* EdtFilePlantilla = nullptr;
  QLabel* LblDireDatos = nullptr;
  QLabel* LblDirePlantilla = nullptr;
  QToolButton* SBFileData = nullptr;
  QToolButton* SBFilePlantilla = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* BitBtnCrearP = nullptr;
  QPushButton* BitBtnGuardar = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;

  // Runs a handler; what it raises goes to the application's error display.
  template <class F>
  void guarded(F&& f) {
    DBGuard(f);
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SDCOMConnection* m_servidor;
  void buildLayout();
  void moveSelected(TVrListCodigo* from, bool toSelection);
  void moveAll(TVrListCodigo* from, bool toSelection);
  void writeLines(const QString& path, const QList<QByteArray>& lines);
};

namespace reports {

// Caption of the merge windows: "VelmoR - " and the application's title.
QString wordCaption();
// The trailing delimiter of a folder label.
QString withDelimiter(const QString& folder);
// The folder part of a path with its trailing delimiter ("" when the path
// names no folder), and the file-name part.
QString folderPart(const QString& path);
QString fileNamePart(const QString& path);

// A file row of the merge windows: a caption, the folder label, and under
// it the file-name edit with the folder button beside it.
void addFileRow(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const QString& editName,
                const QString& labelName, const QString& buttonName, QLineEdit*& edit, QLabel*& folder,
                QToolButton*& button);
// Offers a folder chooser on the label's folder; a chosen folder goes into
// the label with a trailing delimiter. True when one was chosen.
bool chooseFolderInto(QLabel* label);

}  // namespace reports
