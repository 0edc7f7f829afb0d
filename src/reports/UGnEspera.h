#pragma once
// TFrmEspera: the small wait window of long exports. It shows the caller's
// message, the time since it was shown and an endless bar, and keeps the
// clock current once a second while the caller lets pending events run.
#include <QDateTime>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

class TFrmEspera : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmEspera(QWidget* parent = nullptr);

  // What every caller does: a wait window with its message, shown in the
  // middle of the screen, with pending events run once so it is painted.
  static std::unique_ptr<TFrmEspera> Mostrar(const QString& message);

  // "0h:00m:00s": hours without leading zero, two-digit minutes and seconds.
  static QString TiempoTranscurrido(qint64 milliseconds);

  QLabel* Label1 = nullptr;
  QLabel* LblTimeEllapsed = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  QDateTime gDtHorInic;

  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
};
