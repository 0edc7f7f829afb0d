#pragma once
// TCaptura: the modal value-list dialog. It shows the rows of a value-list
// button's statement in a grid, searches them incrementally on a chosen
// column, restricts them with its query-by-example button, and on
// acceptance copies the chosen row's values into the destination fields and
// hands them back as text. One instance serves the whole module.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "platform/db/PrefixIndex.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QueryButton;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TDataSource;
class TVNavegador;
class TVPField;
class TVelmorDBgrid;
class TVrCmbCodigo;

namespace Ui {
class Captura;
}

class TCaptura : public QDialog {
  Q_OBJECT
 public:
  // The first dialog created becomes the module's instance (Captura).
  explicit TCaptura(QWidget* parent = nullptr);
  ~TCaptura() override;

  // The dialog run itself: 1 when a row was accepted, else 0. Valores
  // receives the accepted values (it keeps its lines otherwise).
  int MostrarCaptura(TCustomRemoteServer* servidor, TDataSet* destino, const QStringList& sql,
                     const QString& titulo, const QStringList& titulos, QStringList& valores,
                     const QStringList& destinos, const QStringList& variables);

  // ---- handlers (the widgets are wired to them)
  void FormShow();
  void CdsTmpAfterOpen();
  void CmbCamposClick();
  void edtBusquedaKeyPress();
  void edtBusquedaChange();
  void SpeedButton1Click();
  void Datos1DataChange();
  void BitBtnAceptarClick();
  void DBGrid1DblClick();

  // ---- state of a call
  bool FBoAbrir = true;
  QStringList FValores;
  QStringList FVariables;
  QStringList FDestino;
  QPointer<TDataSet> FDataSet;

  // ---- components
  QLabel* Label3;
  TVrCmbCodigo* CmbCampos;
  QLabel* Label4;
  QLineEdit* edtBusqueda;
  QLabel* Label5;
  QLineEdit* edtValor;
  QToolButton* SpeedButton1;
  TVelmorDBgrid* DBGrid1;
  TVNavegador* VNavegador1;
  QPushButton* BitBtnAceptar;
  QPushButton* BitBtn2;
  QueryButton* VSDBQbe1;  // made by the query folder (controls/QueryButton.h)
  QPushButton* BitBtn3;
  QLabel* LblVersion;
  TDataSource* Datos1;
  SClientDataSet* CdsTmp;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::Captura> ui_;
  std::unique_ptr<QueryButton> m_queryButton;
  // Orders the list by the chosen column, so each key of the search finds its row at once.
  void prepararBusqueda();
  PrefixIndex m_busqueda;
  bool m_mostrando = false;  // FormShow runs (it chooses the column after opening)
};

// The module's dialog (nullptr when none exists).
extern TCaptura* Captura;

// Opens the dialog for one button (creating the module's dialog when there
// is none yet): 1 when the user accepted a row, else 0.
int MostrarCapturaCampo(TVPField* componente);

// The button the open dialog serves (nullptr outside a call).
TVPField* ComponenteActual();
// The row was accepted with a double click during the last call.
bool CapturaDobleClick();
