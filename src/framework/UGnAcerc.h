#pragma once
// TFrmGnAcerc: the about box: program title, file, client and server dates
// and versions, and this machine's memory and free disk space.
#include <QDialog>

class QLabel;
class QPushButton;

class TFrmGnAcerc : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmGnAcerc(QWidget* parent = nullptr);

  void PGn_Acercade(const QString& pApplicationName, const QString& pFileName, const QString& pFechaCliente,
                    const QString& pVersionCliente, const QString& pFechaServidor, const QString& pVersionServidor);
  // Reads memory and disk figures into their labels (on show).
  void FormShow();

  // The part of a title after its last "-", trimmed.
  static QString TituloCorto(const QString& title);

  QLabel* LblCaption = nullptr;
  QLabel* lblArchivo = nullptr;
  QLabel* LblFechaCliente = nullptr;
  QLabel* LblFechaServidor = nullptr;
  QLabel* nVersionCliente = nullptr;
  QLabel* nVersionServidor = nullptr;
  QLabel* LblMemoriaTotal = nullptr;
  QLabel* LblMemoriaUsada = nullptr;
  QLabel* lblLibre = nullptr;
  QPushButton* BtnCerrar = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

namespace framework {

// Physical memory in kilobytes and the share in use, from the kernel.
struct MemoryStatus {
  qint64 totalKb = 0;
  int loadPercent = 0;
};
MemoryStatus memoryStatus();

}  // namespace framework
