#pragma once
// TFrmNotas: the modal notes window of a form or of one field value: the
// user's notes and the generic ones, their detail (pages "Notas", "Texto",
// "Archivos"), alerts, attached files, printing and the e-mail of a note
// whose "Correo" mark is set. PExistenNotas answers whether there are notes.
#include "notes/NoteRules.h"
#include "platform/db/TDataSource.h"
#include <QDateTime>
#include <QDialog>
#include <QTabBar>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolButton;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TDBCmbCodigoBox;
class TDBEdit;
class TDBMemo;
class TDBRadioGroup;
class TVelmorDBgrid;
class TVNavegador;
class TVrFecha;
class NoteCheckBox;

// Page tabs drawn by the window: the notes' own background and caption place.
class NotesTabBar : public QTabBar {
  Q_OBJECT
 public:
  using QTabBar::QTabBar;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TFrmNotas : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmNotas(QWidget* parent = nullptr);
  ~TFrmNotas() override;

  void PGenerarNotas(QObject* pOwner, TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                     const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                     const QString& pTituloCampo, const QString& pTemaCampo);
  bool PExistenNotas(QObject* pOwner, TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario,
                     const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                     const QString& pAliasName);

  // Opens the notes of the user for the form or field value (the list query).
  void AbrirNotas();
  // The e-mail of the current note (after it was saved).
  void EnviarCorreo();

  SClientDataSet *QryGnNotas, *QryExiste, *QryTemporal, *QryUsuarios, *QryGnNfile;
  TDataSource *DtsGnNotas, *DtsGnNfile;
  TVNavegador* DBNvgNotas;
  QToolButton *SpdBttnGrilla, *SpeedButton1;
  TDBEdit* DBETEM_NOTA;
  QStackedWidget* PnlVistas;
  TVelmorDBgrid* DBGrid1;
  QTabWidget* PageControl1;
  TDBRadioGroup* DBRdGrpTipo;
  TDBCmbCodigoBox* DBLCBUsuAlte;
  TDBEdit* DBEDES_NOT[5];
  NoteCheckBox *DBChkBxAlertas, *DBChkBxCumplida, *DBChkBxCorreo, *DBChkBxMostrar;
  TDBEdit* DBEFEC_ALER;
  TVrFecha* VrFchCumplir;
  TDBCmbCodigoBox* DBCCBPrio;
  TDBMemo* DBMLIT_NOTA;
  TVelmorDBgrid* DBGrdArchivos;
  TVNavegador* VNavegador2;
  QToolButton* SpdBttnArchivo;
  QPushButton* BtnAbrir;
  QStatusBar* SttsBrNotas;

  QString FUsuario, FNombreForma, FNombreCampo, FTemaCampo, FAliasName, FTituloForma;
  int FRMT_NOTA = 0;

 private:
  void crearDatos();
  QWidget* crearPaginaNotas();
  QWidget* crearPaginaArchivos();
  void conectar(TCustomRemoteServer* servidor);
  void ponerEstado();
  QVariant fechaServidor();

  void QryGnNotasAfterOpen();
  void QryGnNotasNewRecord();
  void QryGnNotasBeforePost();
  void QryGnNotasAfterPost();
  void QryGnNotasBeforeDelete();
  void QryGnNotasAfterScroll();
  void ActualizarControlesAlerta();
  void CargarArchivos();
  void QryGnNfileNewRecord();
  void QryGnNfileBeforePost();
  void EnviarArchivos();
  void CargarUsuarios();

  void SpdBttnGrillaClick();
  void SpeedButton1Click();
  void SpdBttnArchivoClick();
  void BtnAbrirClick();

  notes::NoteContext m_context;
  TCustomRemoteServer* m_servidor = nullptr;
  QDateTime m_abierta;
  TFieldDataLink m_alertLink;  // follows ALE_NOTA for the alert controls
  bool m_reloading = false;
};
