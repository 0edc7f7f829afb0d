#pragma once
// The group-update dialog: one row per updatable field of the main dataset
// (description, name, type letter, new value). It yields either the change
// list "CAMPO=VALOR,..." (per-record mode) or the group UPDATE statement
// (general mode).
#include <QDialog>
#include <QString>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataSet;

// One updatable field of the main dataset.
struct TArregloCampos {
  QString lStNombCampo;  // field name
  QString lStDescCampo;  // display label (the name when it has none)
  QString lStTipoCampo;  // "S" text, "N" number, "D" date-time, "" other
  QString lStValoCampo;  // new value; always empty in the form's list
};
using TListaCampos = QVector<TArregloCampos>;

class TFrmGnUpdate : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmGnUpdate(QWidget* parent = nullptr);

  // The records of the updatable fields of pQuery: data fields only, without
  // COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA, ADJ_GUID and CAS_CONT.
  void PLsGn_GenerarEstructura(TDataSet* pQuery, TListaCampos& pLstCampos, bool pBoUpperCase);

  // Shows the dialog; true on "Si", with the change list in pArCamposCambio.
  bool FboGn_EstructurarCambios(const TListaCampos& pArCamposUpdate, QString& pArCamposCambio,
                                bool pBoUpperCase);

  // Shows the dialog; true on "Si" when at least one value gives a SET item,
  // with the UPDATE statement built from pQuery's command text in pSQL.
  // A value the statement cannot express raises an error.
  bool FboGn_EstructurarUpdate(const TListaCampos& pArCamposUpdate, const QString& pArCamposBloqueo,
                               TDataSet* pQuery, QString& pSQL, const QString& PStUsuario,
                               bool pBoUpperCase);

  // The change list stored by "Si".
  QString FCAmposBloqueo;

  // Handlers.
  void EdtCamposChange();
  void SpeedButton1Click();  // "Si"
  void SpeedButton2Click();  // "No"

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void fillGrid(const TListaCampos& campos);
  QString changeList() const;

  QTableWidget* StrngGrdUpdate;
  QLineEdit* EdtCampos;
  QLabel* Label1;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
};
