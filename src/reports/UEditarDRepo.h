#pragma once
// TFrmEditarDRepo: the dialog that renames stored dynamic reports of a
// program and redesigns their templates. Changes are kept in the dialog
// until the user confirms them; the design needs the report provider of the
// server and is hidden when it cannot be reached.
#include "reports/FormErrors.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
class TDataSet;
class TDBEdit;
class TVelmorDBgrid;
class TQlFrxDBComponents;

class TFrmEditarDRepo : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmEditarDRepo(QWidget* parent = nullptr);
  ~TFrmEditarDRepo() override;

  // Shows the dialog modally over the program's reports.
  void EditarReporteDinamico(SDCOMConnection* pDCServidor, TDataSet* pCds, qint16 pSmCodiEmpr,
                             const QString& pStNombProg, const QString& pStCodiUsua, const QString& pNombreForma,
                             const QString& pStTituloForma);

  void BitBtnDisenoClick();
  void BitBtn1Click();  // "&Aceptar"
  void BitBtn2Click();  // "&Cancelar"
  void DBEdtNomDrepExit();
  void QrDRepoBeforePost(TDataSet* dataSet);

  // Where errors raised by the buttons are shown (the master form's error
  // display); a plain error box when unset.
  FormErrorDisplay ShowError;

  TVelmorDBgrid* DBGrdDRepo = nullptr;
  QLabel* Label1 = nullptr;
  TDBEdit* DBEdtNomDrep = nullptr;
  QPushButton* BitBtnDiseno = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  SClientDataSet* QrDRepo = nullptr;
  SDataSource* DtsDRepo = nullptr;
  SClientDataSet* CdsGnEmpre = nullptr;
  TQlFrxDBComponents* QlFrxDBComponents1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openReports(const QString& provider, const QString& program);
  void updateDesignButton();
  void postPendingEdit();
  template <class F>
  void guarded(F&& f);
  SDCOMConnection* m_servidor = nullptr;
  TDataSet* m_datos = nullptr;
  QString m_titulo, m_usuario, m_programa;
  qint16 m_empresa = 0;
};
