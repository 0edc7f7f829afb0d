#pragma once
// TFrmExcelex: the field chooser of the exports. The user moves fields
// between the available and the chosen list (buttons or double clicks);
// on OK the chosen fields, in order, go to the spreadsheet writer. The
// database export fills it with data fields only and reads the choice back
// (LlenarDisponibles, Escoger, CamposSeleccionados).
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;
class TDataSet;
class TVrListCodigo;
class TscExcelExport;
class TVAccessExport;

class TFrmExcelex : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmExcelex(QWidget* parent = nullptr);

  // The Excel export: fills the chooser from FDataset, shows it and, on OK,
  // exports the chosen fields through scExcelExport1.
  void PStGn_CamposExp(TDataSet* FDataset, const QString& pStTipoUsuario);
  // The desktop-database export: the same chooser over the data fields; on
  // OK the chosen fields go to VAccessExport1, under the wait window.
  void AccessExport(TDataSet* FDataset, const QString& pStTipoUsuario);

  // Offers the visible fields of ds that are not binary; users of type "C"
  // and "D" do not see the audit fields; dataFieldsOnly leaves out
  // calculated and lookup fields (the database export).
  void LlenarDisponibles(TDataSet* ds, const QString& pStTipoUsuario, bool dataFieldsOnly);
  // Runs the chooser modally; true on OK.
  bool Escoger();
  // Field names of the chosen list, in export order.
  QStringList CamposSeleccionados() const;
  QString TipoUsuario() const { return m_tipoUsuario; }

  void SpdBttnAsociaUnoClick();
  void SpdBttnAsociaTodoClick();
  void SpdBttnDisponerUnoClick();
  void SpdBttnDisponerTodoClick();
  void LstCdgDatosDblClick() { SpdBttnAsociaUnoClick(); }
  void LstCdgSeleccionDblClick() { SpdBttnDisponerUnoClick(); }

  TVrListCodigo* LstCdgDatos = nullptr;
  TVrListCodigo* LstCdgSeleccion = nullptr;
  QToolButton* SpdBttnAsociaUno = nullptr;
  QToolButton* SpdBttnAsociaTodo = nullptr;
  QToolButton* SpdBttnDisponerUno = nullptr;
  QToolButton* SpdBttnDisponerTodo = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  TscExcelExport* scExcelExport1 = nullptr;
  TVAccessExport* VAccessExport1 = nullptr;

 private:
  // Appends the (selected or all) entries of from to the end of to.
  static void mover(TVrListCodigo* from, TVrListCodigo* to, bool all);
  QString m_tipoUsuario;
};
