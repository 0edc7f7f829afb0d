/*
 * Shows a small window with a message, a running clock and a busy bar while the caller works.
 * Mostrar creates, centres and shows it; showEvent takes the start time and starts the one-second
 * timer, whose ticks rewrite the clock label. The ticks arrive when events are processed, so the
 * clock stands still while the caller doesn't let them run.
 */
#include "reports/UGnEspera.h"

#include "platform/ui/Ui.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFrmEspera::TFrmEspera(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setObjectName(QStringLiteral("FrmEspera"));
  setWindowTitle(QStringLiteral("Procesando"));
  // Single border with a title but no system menu, so there is no close box:
  // the window lives exactly as long as the caller's work.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(267, 75);

  Label1 = new QLabel(QStringLiteral("Exportando a Excel, espere un momento por favor."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  LblTimeEllapsed = new QLabel(TiempoTranscurrido(0), this);
  LblTimeEllapsed->setObjectName(QStringLiteral("LblTimeEllapsed"));
  LblTimeEllapsed->setAlignment(Qt::AlignCenter);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 0);  // marquee: no known end
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedHeight(14);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(3);
  layout->addWidget(Label1);
  layout->addWidget(LblTimeEllapsed);
  layout->addWidget(ProgressBar1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFrmEspera::Timer1Timer);
}

std::unique_ptr<TFrmEspera> TFrmEspera::Mostrar(const QString& message) {
  auto w = std::make_unique<TFrmEspera>();
  w->Label1->setText(message);
  // On a free area of 1920 x 1040 at the origin the centre is (959, 519) and the window's own
  // centre (133, 37), so its corner goes to (826, 482).
  if (QScreen* s = QGuiApplication::primaryScreen())
    w->move(s->availableGeometry().center() - w->rect().center());
  w->show();
  platform::ui().processMessages();
  return w;
}

QString TFrmEspera::TiempoTranscurrido(qint64 milliseconds) {
  // A clock set back during the wait gives a negative span, which is shown as zero. 3725000 ms is
  // 3725 s and gives "1h:02m:05s".
  const qint64 s = qMax<qint64>(0, milliseconds) / 1000;
  return QStringLiteral("%1h:%2m:%3s")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TFrmEspera::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  platform::ui().processMessages();
  // Taken before the timer starts, so each tick has a valid start time; showing the window again
  // restarts the clock.
  gDtHorInic = QDateTime::currentDateTime();
  Timer1->start();
  ProgressBar1->setValue(ProgressBar1->value() + 1);
  platform::ui().processMessages();
}

void TFrmEspera::Timer1Timer() {
  // Computed from the start time rather than by counting ticks, so ticks delayed by a busy caller
  // don't make the clock run slow.
  LblTimeEllapsed->setText(TiempoTranscurrido(gDtHorInic.msecsTo(QDateTime::currentDateTime())));
  platform::ui().processMessages();
}
