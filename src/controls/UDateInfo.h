#pragma once
// TVelmorDate: the small borderless calendar window of the date button.
// GetDate shows it modally (through the Ui service) and returns the chosen
// date in the process-wide short date format, or "Unknown" after a cancel.
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

// Initial date text for the next showing of the calendar window.
extern QString gStFechaInicialCalendario;

class TVelmorDate : public QDialog {
  Q_OBJECT
 public:
  explicit TVelmorDate(QWidget* owner = nullptr);

  // Fecha in: the initial date text; out: the chosen date or "Unknown".
  void GetDate(QString& Fecha);

  QLabel* Image2;
  QToolButton* SpeedButton1;
  QCalendarWidget* MnthClndrVelmor;
  QPushButton* BtnAceptar;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void FormShow();
  void PintarDiasFueraDelMes();
  void fitCalendar();
  void aplicarForma(int esquinaX, int esquinaY);
};
