#pragma once
// TFrmEliminarWord: the user chooses stored mail-merge definitions to
// delete and confirms; the master form then deletes their files and rows.
#include <QDialog>

class QPushButton;
class SClientDataSet;
class SDCOMConnection;
class TVrListCodigo;

class TFrmEliminarWord : public QDialog {
  Q_OBJECT
 public:
  TFrmEliminarWord(QWidget* owner, SDCOMConnection* pServidor);

  // Opens the program's definitions and lists them (name shown, number as code).
  void Cargar(const QString& programa);
  bool EliminoPlantilla() const { return gBoEliminoPlantilla; }

  void BitBtnAceptarClick();
  void BitBtnCancelarClick();

  SClientDataSet* CdsGnCword = nullptr;
  TVrListCodigo* VLC = nullptr;
  QPushButton* BitBtnAceptar = nullptr;
  QPushButton* BitBtnCancelar = nullptr;

 private:
  bool gBoEliminoPlantilla = false;
};
