/*
 * Declares a window that a loop drives by plain method calls. Its private fields hold the state of
 * a run, namely the stop flag, the counters, the two start times and the bar's colour and
 * position, and the widgets show it. Announcing and finishing an item each come in two forms, one
 * that counts by itself and one that takes the caller's own number.
 */
#pragma once
// TFrmInfoP50: the process information window of long loops over a dataset.
// The caller announces each item, finishes it and polls ContinuarProceso;
// every update lets pending window events run, so "Detener Proceso" works.
#include <QColor>
#include <QDateTime>
#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class TFrmInfoP50 : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmInfoP50(QWidget* parent = nullptr);

  // With pResetAll false the same run continues with a new number of items.
  void Inicializar(int pCantidadDeRegistros, bool pResetAll = true);
  void NombreItemActual(const QString& Value);
  void NombreItemActual(const QString& Value, int pInRegActu);
  void EmpleadoActual(double pIdentificacion, const QString& pNombre);
  void EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu);
  void MensajeDelProceso(const QString& Value);
  void UltimoError(const QString& Value);
  void ItemActualTerminado();
  void EmpleadoActualTerminado() { ItemActualTerminado(); }
  void EmpleadoActualTerminado(int pInRegActu);
  // The loop has to check this between items; once false, it stays so until an Inicializar with a
  // reset.
  bool ContinuarProceso() const { return FContinuarProceso; }
  void Finalizar();

  // Button handlers.
  void BDetenerProcesoClick();
  void BSalirClick() { close(); }
  void SBVerDetallesClick();

  // Item time as "Mm:Ss:MSms" (hours dropped) and run time as "Hh:MMm:SSs".
  static QString FormatoTiempoItem(qint64 ms);
  static QString FormatoTiempoTotal(qint64 ms);

  QColor BarColor() const { return FBarColor; }
  // The last finished position as the caller gave it, not clamped to the number of items.
  int BarPosition() const { return FPosicion; }
  int NumeroDeErrores() const { return FNumeroDeErroresProducidos; }
  bool VerDetalles() const { return FVerDetalles; }

  QFrame* PSuperior = nullptr;
  QLabel* LNombreItemActual = nullptr;
  QLabel* LItemActual = nullptr;
  QLabel* LMensajeDelProceso = nullptr;
  QLabel* LUltimoError = nullptr;
  QLabel* LNumeroDeErroresProducidos = nullptr;
  QGroupBox* GEstadisticas = nullptr;
  QFrame* PSuperior1 = nullptr;
  QLabel* LUltimoTiempo = nullptr;
  QLabel* LTiempoTranscurrido = nullptr;
  QFrame* PInferior1 = nullptr;
  QProgressBar* GBarraDeAvance = nullptr;
  QToolButton* SBVerDetalles = nullptr;
  QPushButton* BDetenerProceso = nullptr;
  QPushButton* BSalir = nullptr;

 private:
  void buildLayout();
  void announce(const QString& text, int number);
  void finishItem(int position);
  void showCounter();
  void showRunTime();
  void paintBar(const QColor& c);

  bool FContinuarProceso = true;
  int FItemActual = 0;
  int FItemsAProcesar = 0;
  // False from a reset until the next announcement; FHoraDeInicioTrans counts only while this is
  // true.
  bool FHoraDeInicioTransAsignada = false;
  QDateTime FHoraDeInicioTrans;
  QDateTime FHoraDeInicioItem;
  int FNumeroDeErroresProducidos = 0;
  bool FVerDetalles = true;
  // Fractions, because the colour step may not be whole: 100 items give 255 / 50 = 5.1.
  double FColorRojo = 0;
  double FColorVerde = 255;
  double FPasosDeColor = 0;
  int FPosicion = 0;
  QColor FBarColor;
};
