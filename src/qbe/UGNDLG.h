#pragma once
// TVQBE: the query-by-example dialog of the QBE button. One row per
// criterion column, ordering list, contract-state / contract / employee
// filters and the saved queries of the owning form; on acceptance the
// criteria become the condition and ORDER BY text the button appends to
// its dataset's statement.
#include "platform/ui/DBControlErrors.h"
#include "qbe/QbeConsultas.h"
#include "qbe/VDBQBE.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <utility>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QbeGrid;
class TVrCmbCodigo;
class TVrFecha;

namespace Ui {
class VQBE;
}

// The restricted flag (accepting an empty criteria grid is refused) and
// the ask-all flag (an unfiltered query asks first), shared by every run.
extern bool gBoQbeRestringido;
extern bool gBoQbePreguntarTodo;

class TVQBE : public QDialog {
  Q_OBJECT
 public:
  explicit TVQBE(QWidget* owner = nullptr);
  ~TVQBE() override;

  // Runs a handler of the dialog; what it raises goes to the data-aware
  // controls' error display.
  template <class F>
  void guarded(F&& f) {
    DBGuard(std::forward<F>(f));
  }

  // One run: fills the dialog from call, shows it modally and, when the user
  // accepts, appends the condition text to call.condicion and hands the
  // filters back. True when the user accepted.
  bool FboGn_LlamarQBE(QbeDialogCall& call);

  // The criteria grid (written back into the entries) and the ordering
  // list as condition text.
  QString AsignarSQL(QVector<TArCampos>& nombres1, bool clauswhere, int CantCampos);

  // Saved queries of the owning form (names without folder and extension).
  void SetupConsultas();
  void VisualizaConsulta(const QString& pStFileName);
  void GuardarExpresion(const QString& pStFileName);
  void GuardarOrdenamiento(const QString& pStFileName);
  bool BorraConsulta(const QString& pStFileName);
  QString FormatoFechaQBE() const { return FStFormatoFecha; }

  // ---- handlers (the widgets are wired to them)
  void SpdBttnAceptarClick();
  void SpdBttnCancelarClick();
  void SpdBttnLimpiarClick();
  void Edit1Change();
  void VrCmbCodigo1Change(int index);
  // Items 0-13 of the expression menu.
  void ExpresionClick(int posicion);
  void FormatoFechaClick(QAction* item);
  void StringGrid1DblClick(int col, int row);
  void VrFchQBEClick();
  void StringGrid1SelectCell(QbeGrid* grid, int col, int row);
  void CBAdicContrClick();
  void CBAdicEmpleClick();
  void SpdBtnCriterioClick();
  void RdGrpOrdenClick();
  void SpbArribaClick();
  void SpbAbajoClick();
  void SpdBttnBorradoClick();
  void LstVwConsultaClick();
  void SpdBttnNuevaClick();
  // "Anterior Consulta" (siguiente false) and "Siguiente Consulta".
  void SpdBttnAnteriorClick(bool siguiente);
  void SpdBttnBorraConsultaClick();
  // A caption edited in place: the query's file takes the new name.
  void LstVwConsultaEdited(QListWidgetItem* item, const QString& S);
  // False keeps the dialog open (restricted or ask-all refusal).
  bool FormCloseQuery();

  // The grid the expression menu works on.
  QbeGrid* gridEnUso() const;
  // Image index (0 or 1) of a saved-query item.
  static int imagen(const QListWidgetItem* item);

  // ---- state of a run
  QString FStFormatoFecha;
  QString FStFormatoSesion;
  QString FNameOwner;
  qint16 FConsultas = 0;
  bool FBoNmContr = false;
  bool FBoBiEmple = false;
  bool gBoPermiteFiltros = false;
  bool gBoFiltroAdicionalContr = false;
  bool gBoFiltroAdicionalEmple = false;
  QString gStValorIndicador;
  QString gStTabla;
  QbeFilters gFiltros;  // the 28 filter texts gStCodCarg ... gStEstCivi

  // ---- components
  QTabWidget* PageControl1;
  QWidget* TabGeneral;
  QWidget* TabConsultas;
  QLineEdit* Edit1;
  TVrCmbCodigo* VrCmbCodigo1;
  QbeGrid* StringGrid1;
  QListWidget* ListBoxO;
  QGroupBox* RdGrpOrden;
  QRadioButton* RdBtnAsc;
  QRadioButton* RdBtnDesc;
  QToolButton* SpdBtnCriterio;
  QToolButton* SpbArriba;
  QToolButton* SpbAbajo;
  QToolButton* SpdBttnBorrado;
  QListWidget* LstVwConsulta;
  QToolButton* SpdBttnNueva;
  QToolButton* SpdBttnAnterior;
  QToolButton* SpdBttnSiguiente;
  QToolButton* SpdBttnBorraConsulta;
  TVrFecha* VrFchQBE;
  QToolButton* SpdBttnAceptar;
  QToolButton* SpdBttnCancelar;
  QToolButton* SpdBttnLimpiar;
  QGroupBox* GBIndi;
  QCheckBox* CBIndActiA;
  QCheckBox* CBIndActiI;
  QCheckBox* CBIndActiP;
  QCheckBox* CBIndActiJ;
  QCheckBox* CBIndActiB;
  QTabWidget* PCFiltros;
  QWidget* TabContratos;
  QWidget* TabBiodata;
  QCheckBox* CBAdicContr;
  QCheckBox* CBAdicEmple;
  QbeGrid* SGAdicContr;
  QbeGrid* SGAdicEmple;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QMenu* PppMnExpresiones;
  QMenu* MnuFormatoFecha;

  // The expression codes, by menu position, and the date formats offered.
  static const QStringList& codigosExpresion();
  static const QStringList& formatosFecha();

 protected:
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void construirMenus();
  void prepararGrillas(const QVector<TArCampos>& campos);
  void prepararFiltros();
  void aplicarDistribucion(const QVector<TArCampos>& campos);
  void leerResultado();
  void cambiarFiltro(QCheckBox* interruptor, QbeGrid* grid);
  void cargarItem(QListWidgetItem* item);
  QVector<QbeFilaGuardada> filas() const;
  QList<QCheckBox*> estados() const;
  void commitEditores();

  std::unique_ptr<Ui::VQBE> ui_;
  QPointer<QbeGrid> m_gridEnUso;
  QbeDialogCall* m_call = nullptr;
  QString m_salida;  // the condition text of the accepted run
};

// The dialog's form variable while a run is open.
extern TVQBE* VQBE;

// Creates the dialog over call.owner, runs it once and frees it.
bool LlamarDialogoQBE(QbeDialogCall& call);
// Start-up of the query folder, run once when the module starts: makes this
// dialog the one every QBE button opens and gives the value-list window its
// query button.
void InstalarDialogoQBE();
