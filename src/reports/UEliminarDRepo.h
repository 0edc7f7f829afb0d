#pragma once
// TFrmEliminarDRepo: the dialog that deletes stored dynamic reports of a
// program; the user marks rows of the list and confirms.
#include <QDialog>
#include <QString>
#include <exception>

class QLabel;
class QPushButton;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
class TVelmorDBgrid;

class TFrmEliminarDRepo : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmEliminarDRepo(QWidget* parent = nullptr);
  ~TFrmEliminarDRepo() override;

  // Shows the dialog modally. pBoEliminoReporte: at least one deletion was
  // confirmed (and started). The password is not used. An error of the
  // deletions is raised once the dialog has closed.
  void EliminarReporteDinamico(SDCOMConnection* pDCServidor, qint16 pSmCodiEmpr, const QString& pStNombProg,
                               const QString& pStCodiUsua, const QString& pStPassWord, const QString& pNombreForma,
                               const QString& pStTituloForma, bool& pBoEliminoReporte);

  // "&Aceptar": confirms and deletes the marked rows; always closes with OK.
  void BitBtn1Click();

  QLabel* Label1 = nullptr;
  TVelmorDBgrid* DBGrdDRepo = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  SClientDataSet* QrDRepo = nullptr;
  SDataSource* DtsDRepo = nullptr;

 private:
  void deleteMarkedRows();
  QString m_titulo;
  bool m_deleted = false;
  std::exception_ptr m_error;
};
