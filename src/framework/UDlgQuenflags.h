#pragma once
// TDlgQuenflags: the program's flag variables ("Quenflags") that apply to
// the current company and its country, with their descriptions and values.
#include <QDialog>
#include <QStringList>

class QTableWidget;
class SClientDataSet;
class SDCOMConnection;

class TDlgQuenflags : public QDialog {
  Q_OBJECT
 public:
  // codes: the program's flag codes, trimmed and upper-cased.
  TDlgQuenflags(QWidget* owner, SDCOMConnection* connection, const QStringList& codes);

  // The statement over GN_QUENF for n codes (parameters :COD0 ... :CODn-1).
  static QString Sentencia(int codeCount);
  void FormShow();

  SClientDataSet* QryTemporal = nullptr;
  SClientDataSet* QryGnQuenf = nullptr;
  QTableWidget* DBGrid1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int companyCountry(int company);
  void fillGrid();
  QStringList m_codes;
};
