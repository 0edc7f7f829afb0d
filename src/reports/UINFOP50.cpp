/*
 * Shows the progress of a long loop and lets the user ask it to stop. The caller runs Inicializar,
 * then for each item announces it, reports messages or errors, finishes it and checks
 * ContinuarProceso, and ends with Finalizar. The public calls for items funnel into announce,
 * which takes the item's start time, and finishItem, which shows the times and advances the bar
 * and its colour. No thread is involved: the updates process pending events themselves, and that
 * is when a click on a button is handled.
 */
#include "reports/UINFOP50.h"

#include "platform/ui/Ui.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kClientWidth = 507;
constexpr int kClientHeight = 181;
constexpr int kDetailHeight = 89;
constexpr int kLastTimeHeight = 18;

// An empty name marks a fixed caption that no code looks up later.
QLabel* label(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

}  // namespace

TFrmInfoP50::TFrmInfoP50(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmInfoP50"));
  setWindowTitle(QStringLiteral("Información del Proceso"));
  // The flags ask for a title without a close button. BSalir closes the window; a reset in
  // Inicializar disables it until Finalizar.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint);
  setModal(false);
  buildLayout();
  setFixedSize(kClientWidth, kClientHeight);
}

void TFrmInfoP50::buildLayout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  root->setSpacing(2);

  PSuperior = new QFrame(this);
  PSuperior->setObjectName(QStringLiteral("PSuperior"));
  PSuperior->setFixedHeight(kDetailHeight);
  auto* d = new QGridLayout(PSuperior);
  d->setContentsMargins(2, 2, 2, 2);
  d->setVerticalSpacing(1);
  LNombreItemActual = label(PSuperior, QStringLiteral("LNombreItemActual"));
  LItemActual = label(PSuperior, QStringLiteral("LItemActual"));
  LItemActual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LItemActual->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
  d->addWidget(LNombreItemActual, 0, 0, 1, 2);
  d->addWidget(LItemActual, 0, 2);
  d->addWidget(label(PSuperior, {}, QStringLiteral("Mensaje del Proceso:")), 1, 0);
  LMensajeDelProceso = label(PSuperior, QStringLiteral("LMensajeDelProceso"));
  d->addWidget(LMensajeDelProceso, 1, 1, 1, 2);
  d->addWidget(label(PSuperior, {}, QStringLiteral("Ultimo Error:")), 2, 0, Qt::AlignTop);
  LUltimoError = label(PSuperior, QStringLiteral("LUltimoError"));
  LUltimoError->setWordWrap(true);
  // Room for two wrapped lines, fixed so that a long error text can't change the layout.
  LUltimoError->setFixedHeight(2 * LUltimoError->fontMetrics().height());
  d->addWidget(LUltimoError, 2, 1, 1, 2);
  d->addWidget(label(PSuperior, {}, QStringLiteral("Número de errores producidos:")), 3, 0);
  LNumeroDeErroresProducidos = label(PSuperior, QStringLiteral("LNumeroDeErroresProducidos"));
  d->addWidget(LNumeroDeErroresProducidos, 3, 1, 1, 2);
  d->setColumnStretch(1, 1);
  root->addWidget(PSuperior);

  GEstadisticas = new QGroupBox(QStringLiteral(" Estadísticas "), this);
  GEstadisticas->setObjectName(QStringLiteral("GEstadisticas"));
  auto* g = new QVBoxLayout(GEstadisticas);
  g->setContentsMargins(4, 2, 4, 2);
  PSuperior1 = new QFrame(GEstadisticas);
  PSuperior1->setObjectName(QStringLiteral("PSuperior1"));
  auto* s = new QGridLayout(PSuperior1);
  s->setContentsMargins(0, 0, 0, 0);
  // This caption has an object name but no member: SBVerDetallesClick finds it by that name, so
  // the two places must agree.
  QLabel* lastCaption = label(PSuperior1, QStringLiteral("LblUltimoTiempo"), QStringLiteral("Ultimo tiempo Registrado:"));
  LUltimoTiempo = label(PSuperior1, QStringLiteral("LUltimoTiempo"));
  s->addWidget(lastCaption, 0, 0);
  s->addWidget(LUltimoTiempo, 0, 1);
  s->addWidget(label(PSuperior1, {}, QStringLiteral("Tiempo Transcurrido:")), 1, 0);
  LTiempoTranscurrido = label(PSuperior1, QStringLiteral("LTiempoTranscurrido"));
  s->addWidget(LTiempoTranscurrido, 1, 1);
  s->setColumnStretch(1, 1);
  g->addWidget(PSuperior1);
  PInferior1 = new QFrame(GEstadisticas);
  PInferior1->setObjectName(QStringLiteral("PInferior1"));
  auto* b = new QVBoxLayout(PInferior1);
  b->setContentsMargins(0, 0, 0, 0);
  GBarraDeAvance = new QProgressBar(PInferior1);
  GBarraDeAvance->setObjectName(QStringLiteral("GBarraDeAvance"));
  GBarraDeAvance->setFixedHeight(11);
  GBarraDeAvance->setTextVisible(false);
  b->addWidget(GBarraDeAvance);
  g->addWidget(PInferior1);
  root->addWidget(GEstadisticas);

  auto* buttons = new QHBoxLayout;
  SBVerDetalles = new QToolButton(this);
  SBVerDetalles->setObjectName(QStringLiteral("SBVerDetalles"));
  SBVerDetalles->setText(QStringLiteral("&Ver Detalles"));
  BDetenerProceso = new QPushButton(QStringLiteral("Detener Proceso"), this);
  BDetenerProceso->setObjectName(QStringLiteral("BDetenerProceso"));
  BSalir = new QPushButton(QStringLiteral("&Salir"), this);
  BSalir->setObjectName(QStringLiteral("BSalir"));
  // Return must not press a button by accident while the loop runs.
  for (QPushButton* p : {BDetenerProceso, BSalir}) p->setAutoDefault(false);
  buttons->addWidget(SBVerDetalles);
  buttons->addStretch(1);
  buttons->addWidget(BDetenerProceso);
  buttons->addWidget(BSalir);
  root->addLayout(buttons);

  connect(BDetenerProceso, &QPushButton::clicked, this, &TFrmInfoP50::BDetenerProcesoClick);
  connect(BSalir, &QPushButton::clicked, this, &TFrmInfoP50::BSalirClick);
  connect(SBVerDetalles, &QToolButton::clicked, this, &TFrmInfoP50::SBVerDetallesClick);
}

void TFrmInfoP50::Inicializar(int pCantidadDeRegistros, bool pResetAll) {
  // The empty announcement takes the item's time and, on a run that goes
  // on without a reset, the run's start when none was taken yet; a reset
  // drops that start, so a new run's clock starts at its first real item.
  announce(QString(), FItemActual + 1);
  // announce has just raised FItemActual, so the counter is put back to 0 here and the first
  // NombreItemActual shows item 1.
  FItemsAProcesar = pCantidadDeRegistros;
  FItemActual = 0;
  showCounter();
  // Without a reset, the error count, the run's start time, the button states and a stop already
  // asked for carry over into the next batch.
  if (pResetAll) {
    FNumeroDeErroresProducidos = 0;
    LNumeroDeErroresProducidos->setText(QStringLiteral("0"));
    LUltimoError->clear();
    LUltimoTiempo->setText(QStringLiteral("00m:00s:00ms"));
    LTiempoTranscurrido->setText(QStringLiteral("0h:00m:00s"));
    BSalir->setEnabled(false);
    BDetenerProceso->setEnabled(true);
    FHoraDeInicioTransAsignada = false;
    FContinuarProceso = true;
  }
  LMensajeDelProceso->clear();
  // Zero (or fewer) items: a bar that is already full and no colour step,
  // instead of a division by zero.
  const int n = std::max(0, pCantidadDeRegistros);
  GBarraDeAvance->setRange(0, std::max(1, n));
  GBarraDeAvance->setValue(n == 0 ? 1 : 0);
  FPosicion = 0;
  FColorRojo = 0;
  FColorVerde = 255;
  // The first half of the items takes red from 0 to 255, the second half takes green from 255 to
  // 0. For 10 items the step is 255 / 5 = 51: red is full after item 5 and green is gone after
  // item 10.
  FPasosDeColor = n > 0 ? 255.0 / (double(n) / 2.0) : 0.0;
  paintBar(QColor(int(FColorRojo), int(FColorVerde), 0));
  show();
  raise();
  platform::ui().processMessages();
}

void TFrmInfoP50::showCounter() {
  LItemActual->setText(QString::number(FItemActual) + QStringLiteral(" de ") + QString::number(FItemsAProcesar));
}

// Common path of the announcing methods. The start of the run is taken once, the start of the item
// each time; finishItem measures from both.
void TFrmInfoP50::announce(const QString& text, int number) {
  LNombreItemActual->setText(text);
  FItemActual = number;
  showCounter();
  const QDateTime now = QDateTime::currentDateTime();
  if (!FHoraDeInicioTransAsignada) {
    FHoraDeInicioTrans = now;
    FHoraDeInicioTransAsignada = true;
  }
  FHoraDeInicioItem = now;
  platform::ui().processMessages();
}

void TFrmInfoP50::NombreItemActual(const QString& Value) { announce(Value, FItemActual + 1); }

void TFrmInfoP50::NombreItemActual(const QString& Value, int pInRegActu) { announce(Value, pInRegActu); }

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString& pNombre) {
  // Format 'f' with no decimals writes the whole number; the default format would turn 1234567890
  // into 1.23457e+09.
  NombreItemActual(QString::number(pIdentificacion, 'f', 0) + QStringLiteral("   ") + pNombre);
}

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu) {
  NombreItemActual(QString::number(pIdentificacion, 'f', 0) + QStringLiteral("   ") + pNombre, pInRegActu);
}

void TFrmInfoP50::MensajeDelProceso(const QString& Value) {
  // After a stop request new messages are dropped, so the notice that the process is stopping
  // stays readable.
  if (FContinuarProceso) LMensajeDelProceso->setText(Value);
  platform::ui().processMessages();
}

void TFrmInfoP50::UltimoError(const QString& Value) {
  // An empty text clears the label and isn't counted as an error.
  if (Value.isEmpty()) {
    LUltimoError->clear();
    return;
  }
  // The prefix is the item announced last, so an error has to be reported before the next item is
  // announced.
  LUltimoError->setText(LNombreItemActual->text() + QStringLiteral(": ") + Value);
  ++FNumeroDeErroresProducidos;
  LNumeroDeErroresProducidos->setText(QString::number(FNumeroDeErroresProducidos));
  platform::ui().processMessages();
}

QString TFrmInfoP50::FormatoTiempoItem(qint64 ms) {
  // The parts aren't padded: 61005 ms gives "1m:1s:5ms".
  const qint64 m = (ms / 60000) % 60, s = (ms / 1000) % 60, z = ms % 1000;
  return QStringLiteral("%1m:%2s:%3ms").arg(m).arg(s).arg(z);
}

QString TFrmInfoP50::FormatoTiempoTotal(qint64 ms) {
  // Minutes and seconds are padded and hours aren't wrapped at 24: 3725000 ms gives "1h:02m:05s".
  const qint64 h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60;
  return QStringLiteral("%1h:%2m:%3s").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
}

void TFrmInfoP50::showRunTime() {
  if (!FHoraDeInicioTransAsignada) return;
  LTiempoTranscurrido->setText(FormatoTiempoTotal(FHoraDeInicioTrans.msecsTo(QDateTime::currentDateTime())));
}

void TFrmInfoP50::finishItem(int position) {
  if (FHoraDeInicioItem.isValid())
    LUltimoTiempo->setText(FormatoTiempoItem(FHoraDeInicioItem.msecsTo(QDateTime::currentDateTime())));
  showRunTime();
  // The position is kept as given, and ItemActualTerminado counts on from it.
  FPosicion = position;
  const int max = std::max(0, FItemsAProcesar);
  // Clamped because QProgressBar ignores a value outside its range: position 12 of 10 still shows
  // a full bar.
  if (max > 0) GBarraDeAvance->setValue(std::clamp(FPosicion, 0, max));
  // With no items the ratio is 1 and the colour step 0, so the bar stays full and green. Otherwise
  // each call moves one colour by one step: with 10 items, position 5 (ratio 0.5) still adds red
  // and position 6 starts to take green away.
  const double ratio = max > 0 ? double(FPosicion) / double(max) : 1.0;
  if (ratio <= 0.5)
    FColorRojo = std::min(255.0, FColorRojo + FPasosDeColor);
  else
    FColorVerde = std::max(0.0, FColorVerde - FPasosDeColor);
  paintBar(QColor(int(FColorRojo), int(FColorVerde), 0));
  platform::ui().processMessages();
}

void TFrmInfoP50::ItemActualTerminado() { finishItem(FPosicion + 1); }

void TFrmInfoP50::EmpleadoActualTerminado(int pInRegActu) { finishItem(pInRegActu); }

void TFrmInfoP50::Finalizar() {
  showRunTime();
  // Written straight to the label, because MensajeDelProceso would drop the text after a stop.
  LMensajeDelProceso->setText(QStringLiteral("PROCESO TERMINADO"));
  BSalir->setEnabled(true);
  BDetenerProceso->setEnabled(false);
  paintBar(QColor(Qt::blue));
  platform::ui().processMessages();
}

void TFrmInfoP50::BDetenerProcesoClick() {
  LMensajeDelProceso->setText(QStringLiteral("DETENIENDO EL PROCESO..."));
  // This is only a request: the work goes on until the caller next checks ContinuarProceso.
  FContinuarProceso = false;
}

void TFrmInfoP50::SBVerDetallesClick() {
  FVerDetalles = !FVerDetalles;
  PSuperior->setVisible(FVerDetalles);
  for (QWidget* w : {static_cast<QWidget*>(LUltimoTiempo), PSuperior1->findChild<QWidget*>(QStringLiteral("LblUltimoTiempo"))})
    w->setVisible(FVerDetalles);
  // The hidden parts take 89 + 18 = 107 pixels, so the window shrinks from 181 to 74 and grows
  // back on the next click.
  const int delta = kDetailHeight + kLastTimeHeight;
  setFixedSize(kClientWidth, FVerDetalles ? kClientHeight : kClientHeight - delta);
}

void TFrmInfoP50::paintBar(const QColor& c) {
  // The colour is kept for BarColor(); the style sheet takes it as "#rrggbb", so red 51 with green
  // 255 becomes "#33ff00".
  FBarColor = c;
  GBarraDeAvance->setStyleSheet(
      QStringLiteral("QProgressBar { border: none; background: #d4d0c8; } QProgressBar::chunk { background: %1; }")
          .arg(c.name()));
}
