#pragma once
// TFrmUDRepor: the generator of dynamic reports. The user picks fields of
// the master form's rows, the form lays them out in columns on the
// corporate page, previews and designs the result and stores it in
// GN_DREPO under the program; it also runs a stored report by number.
#include "reports/FormErrors.h"

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TDataSet;
class TVrListCodigo;
class TQlFrxDBComponents;

namespace reportengine {
class Report;
}

class TFrmUDRepor : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmUDRepor(QWidget* parent = nullptr);
  ~TFrmUDRepor() override;

  void IniciarReporteDinamico(SDCOMConnection* pDCServidor, qint16 pSmCodiEmpr, const QString& pStNombProg,
                              const QString& pStCodiUsua, const QString& pNombreForma,
                              const QString& pStTituloForma, bool pBoUsuaAudi, TDataSet* pQr);
  void CargarCampos(TDataSet* pDataset);
  void SeleccionarCampo(int pSmItem);
  void DisponerCampo(int pSmItem);
  void FormaQuickDesigner();
  void GuardarReporte();
  int MaximoForma(const QString& pStForma);
  void AbrirReporteDinamico(int pInRmt);

  // Button and list handlers.
  void BitBtn5Click();        // "&Generar"
  void BitBtnPreviewClick();  // "&Preview"
  void BitBtnDisenoClick();   // "&Diseño"
  void BitBtnGuardarClick();  // "&Guardar"
  void SpeedButton1Click();   // the marked available fields
  void SpeedButton2Click();   // all available fields
  void SpeedButton3Click();   // the marked chosen fields
  void SpeedButton4Click();   // all chosen fields
  void FormShow();

  // The report variables and the user function of the generator's reports.
  void frxRptDesignGetValue(const QString& VarName, QVariant& Value) const;
  void frxRptDesignUserFunction(const QString& MethodName, const QVariantList& Params, QVariant& Result) const;

  bool CreoReporte() const { return gBoCreoReporte; }
  reportengine::Report& RptInicial() const { return *frxRptInicial; }
  reportengine::Report& RptDesign() const { return *frxRptDesign; }

  // Where errors raised by the buttons are shown (the master form's error
  // display); a plain error box when unset.
  FormErrorDisplay ShowError;

  TVrListCodigo* VLCDisp = nullptr;
  TVrListCodigo* VLCSele = nullptr;
  QLineEdit* EdtNomRepo = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* BitBtnPreview = nullptr;
  QPushButton* BitBtnDiseno = nullptr;
  QPushButton* BitBtnGuardar = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  SClientDataSet* QrDRepo = nullptr;
  SClientDataSet* QrTemporal = nullptr;
  SClientDataSet* CdsGnEmpre = nullptr;
  TQlFrxDBComponents* QlFrxDBComponents1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildWidgets();
  void installHandlers(reportengine::Report& r);
  void bindReportData(reportengine::Report& r);
  void openStoredReports();
  void setReportButtons(bool enabled);
  void moveMarked(TVrListCodigo* from, void (TFrmUDRepor::*move)(int));
  template <class F>
  void guarded(F&& f);

  std::unique_ptr<reportengine::Report> frxRptInicial;
  std::unique_ptr<reportengine::Report> frxRptDesign;
  SDCOMConnection* m_servidor = nullptr;
  TDataSet* m_datos = nullptr;
  QString gStCodiUsua, gStNombProg, gStForma, gStTituloForma;
  qint16 gSmCodiEmpr = 0;
  bool gBoUsuaAudi = false;
  bool gBoCreoReporte = false;
  bool gBoGeneroReporte = false;
};
