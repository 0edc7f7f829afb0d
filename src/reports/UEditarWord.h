#pragma once
// TFrmEditarWord: renames a stored mail-merge definition or points it at
// other files; the files themselves stay where they are.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TVrListCodigo;

class TFrmEditarWord : public QDialog {
  Q_OBJECT
 public:
  TFrmEditarWord(QWidget* owner, SDCOMConnection* pServidor);

  // Empties the edits, opens and lists the program's definitions.
  void Cargar(const QString& programa);

  void VLCClick();
  void EdicionCambio();
  void BitBtnAceptarClick();
  void SBFileDataClick();
  void SBFilePlantillaClick();

  bool gBoEnabled = false;

  SClientDataSet* CdsGnCword = nullptr;
  TVrListCodigo* VLC = nullptr;
  QLineEdit* EdtNomRepo = nullptr;
  QLineEdit* EdtFileDatos = nullptr;
  QLineEdit* EdtFilePlantilla = nullptr;
  QLabel* LblDireDatos = nullptr;
  QLabel* LblDirePlantilla = nullptr;
  QToolButton* SBFileData = nullptr;
  QToolButton* SBFilePlantilla = nullptr;
  QPushButton* BitBtnAceptar = nullptr;
  QPushButton* BitBtnCancelar = nullptr;

 private:
  void buildLayout();
  void applyChanges();
};
