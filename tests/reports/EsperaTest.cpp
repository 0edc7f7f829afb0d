// The wait window: its clock text and what showing it starts.
#include "reports/UGnEspera.h"

#include "platform/ui/Ui.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

// Checks the wait window in two steps: the pure conversion of milliseconds to text, then the link
// from showing the window to its timer and start time. Part seconds are dropped, so 3'723'500 ms
// reads 1h:02m:03s. Hours are not padded, and a negative time reads as zero.
TEST(Espera, ClockTextHasHoursMinutesAndSeconds) {
  const struct { qint64 ms; const char* text; } cases[] = {
      {0, "0h:00m:00s"},          {999, "0h:00m:00s"},        {65'000, "0h:01m:05s"},
      {3'723'500, "1h:02m:03s"},  {36'000'000, "10h:00m:00s"}, {-5, "0h:00m:00s"}};
  for (const auto& c : cases) EXPECT_EQ(TFrmEspera::TiempoTranscurrido(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(Espera, ShowingStartsTheClockAndTheTickShowsTheTimeSinceThen) {
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  TFrmEspera w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Procesando"));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);  // no close box
  EXPECT_EQ(w.ProgressBar1->maximum(), 0);                  // endless bar
  EXPECT_FALSE(w.Timer1->isActive());
  w.Label1->setText(QStringLiteral("Exportando a Excel, espere por favor."));
  w.show();
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 1000);
  EXPECT_GE(ui.processMessagesCalls, 2);
  ASSERT_TRUE(w.gDtHorInic.isValid());
  // Moving the start back 125 s stands in for waiting: the direct tick call then shows 2 min 5 s.
  w.gDtHorInic = w.gDtHorInic.addSecs(-125);
  w.Timer1Timer();
  EXPECT_EQ(w.LblTimeEllapsed->text(), QStringLiteral("0h:02m:05s"));
}
