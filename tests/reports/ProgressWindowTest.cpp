// The process information window: its colour ramp, counters, times, stop,
// details toggle, and a run announced with no items.
#include "reports/UINFOP50.h"

#include "platform/ui/Ui.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Member order matters: the scripted UI is put in place before the window is built, and the window
// is destroyed first. Moving w above scope would build it outside the script. A run goes through
// Inicializar, then a name and a finish call per item, then Finalizar.
class ProgressWindowTest : public ::testing::Test {
 protected:
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
  TFrmInfoP50 w;
};

TEST_F(ProgressWindowTest, BarGoesFromGreenThroughYellowToRed) {
  w.Inicializar(10, true);
  EXPECT_EQ(w.BarColor(), QColor(0, 255, 0));
  struct Step {
    int red, green;
  };
  // Step 255 / (10 / 2) = 51: red rises to 255 over the first half, then
  // green falls by 51 per item.
  const Step steps[] = {{51, 255}, {102, 255}, {153, 255}, {204, 255}, {255, 255},
                        {255, 204}, {255, 153}, {255, 102}, {255, 51}, {255, 0}};
  // Naming an item moves the counter, finishing it moves the bar and its colour. At item 5 the
  // colour is (255, 255, 0), and item 6 is the first to lower green, to 204.
  for (const Step& s : steps) {
    w.NombreItemActual(QStringLiteral("x"));
    w.ItemActualTerminado();
    EXPECT_EQ(w.BarColor(), QColor(s.red, s.green, 0)) << "at " << w.BarPosition();
  }
  EXPECT_EQ(w.LItemActual->text(), QStringLiteral("10 de 10"));
  // Finalizar replaces the ramp colour and swaps the buttons: leaving becomes possible and
  // stopping does not.
  w.Finalizar();
  EXPECT_EQ(w.BarColor(), QColor(Qt::blue));
  EXPECT_EQ(w.LMensajeDelProceso->text(), QStringLiteral("PROCESO TERMINADO"));
  EXPECT_TRUE(w.BSalir->isEnabled());
  EXPECT_FALSE(w.BDetenerProceso->isEnabled());
}

TEST_F(ProgressWindowTest, ZeroItemsNeitherDividesNorMovesTheColour) {
  // With no items there is no share of the ramp to work out, and the bar must stand at its
  // maximum. An item reported anyway is accepted and leaves the colour green.
  w.Inicializar(0, true);
  EXPECT_EQ(w.LItemActual->text(), QStringLiteral("0 de 0"));
  w.NombreItemActual(QStringLiteral("extra"));
  w.ItemActualTerminado();
  EXPECT_EQ(w.BarColor(), QColor(0, 255, 0));
  EXPECT_EQ(w.GBarraDeAvance->value(), w.GBarraDeAvance->maximum());
  w.Finalizar();
  EXPECT_TRUE(w.BSalir->isEnabled());
}

TEST_F(ProgressWindowTest, StopKeepsItsMessageUntilTheEnd) {
  w.Inicializar(5, true);
  EXPECT_TRUE(w.ContinuarProceso());
  EXPECT_FALSE(w.BSalir->isEnabled());
  w.MensajeDelProceso(QStringLiteral("trabajando"));
  // click() does nothing on a disabled button, so this also needs Inicializar to have enabled the
  // stop button. The click does not end the run itself: it makes ContinuarProceso return false,
  // which the working loop has to ask for.
  w.BDetenerProceso->click();
  EXPECT_FALSE(w.ContinuarProceso());
  // After a stop, new messages are dropped so that the stopping notice stays readable. Finalizar
  // still writes its own text.
  w.MensajeDelProceso(QStringLiteral("otra cosa"));
  EXPECT_EQ(w.LMensajeDelProceso->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
  w.Finalizar();
  EXPECT_EQ(w.LMensajeDelProceso->text(), QStringLiteral("PROCESO TERMINADO"));
}

TEST_F(ProgressWindowTest, CountersErrorsAndEmployees) {
  w.Inicializar(3, true);
  EXPECT_EQ(w.LUltimoTiempo->text(), QStringLiteral("00m:00s:00ms"));
  EXPECT_EQ(w.LTiempoTranscurrido->text(), QStringLiteral("0h:00m:00s"));
  // The employee's code and name become the current item text, which UltimoError later puts before
  // its message. The call also moves the counter to 1.
  w.EmpleadoActual(79123456.0, QStringLiteral("ANA PÉREZ"));
  EXPECT_EQ(w.LNombreItemActual->text(), QStringLiteral("79123456   ANA PÉREZ"));
  EXPECT_EQ(w.LItemActual->text(), QStringLiteral("1 de 3"));
  w.UltimoError(QStringLiteral("sin contrato"));
  EXPECT_EQ(w.LUltimoError->text(), QStringLiteral("79123456   ANA PÉREZ: sin contrato"));
  EXPECT_EQ(w.LNumeroDeErroresProducidos->text(), QStringLiteral("1"));
  // An empty message clears the line but neither counts as an error nor lowers the count.
  w.UltimoError(QString());
  EXPECT_TRUE(w.LUltimoError->text().isEmpty());
  EXPECT_EQ(w.NumeroDeErrores(), 1);
  // An explicit position replaces the running count: the counter jumps from 1 to 3. The finish
  // call below sets the bar to 3 in the same way, though two items were not reported as finished.
  w.NombreItemActual(QStringLiteral("c"), 3);
  EXPECT_EQ(w.LItemActual->text(), QStringLiteral("3 de 3"));
  w.EmpleadoActualTerminado(3);
  EXPECT_EQ(w.GBarraDeAvance->value(), 3);
}

TEST(ProgressTimes, Formats) {
  // The sum is 3723500 ms. The item format has no hours and leaves them out, giving 2m:3s:500ms,
  // while the total format keeps them and drops the milliseconds.
  const qint64 itemMs = ((1 * 60 + 2) * 60 + 3) * 1000 + 500;  // 1 h 2 min 3.5 s
  EXPECT_EQ(TFrmInfoP50::FormatoTiempoItem(itemMs), QStringLiteral("2m:3s:500ms"));
  EXPECT_EQ(TFrmInfoP50::FormatoTiempoTotal(itemMs), QStringLiteral("1h:02m:03s"));
  EXPECT_EQ(TFrmInfoP50::FormatoTiempoTotal(0), QStringLiteral("0h:00m:00s"));
}

TEST_F(ProgressWindowTest, DetailsToggleShrinksAndRestores) {
  w.Inicializar(2, true);
  // Measured after Inicializar, since this is the height the second click must bring back.
  const int full = w.height();
  w.SBVerDetalles->click();
  EXPECT_FALSE(w.VerDetalles());
  EXPECT_FALSE(w.PSuperior->isVisible());
  EXPECT_LT(w.height(), full);
  w.SBVerDetalles->click();
  // isVisible is true just when the parent window is shown too, so this also needs the window to
  // be on screen.
  EXPECT_TRUE(w.PSuperior->isVisible());
  EXPECT_EQ(w.height(), full);
}

TEST(ProgressRunClock, StartsAtTheFirstItemAfterAResetAndAtTheStartOtherwise) {
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
  // A second passes between the start and the first item: a reset run
  // counts from that item, a fresh run without reset from its start.
  const struct { bool reset; const char* runTime; } cases[] = {{true, "0h:00m:00s"}, {false, "0h:00m:01s"}};
  // The pause of 1100 ms is long enough to show a full second when the clock runs from
  // Inicializar, and leaves some 900 ms before the text would turn to two. With a reset, just the
  // moment between naming and finishing the item counts.
  for (const auto& c : cases) {
    // A new window per case keeps the clock of the first run out of the second, which does not
    // reset it.
    TFrmInfoP50 w;
    w.Inicializar(1, c.reset);
    QThread::msleep(1100);
    w.NombreItemActual(QStringLiteral("uno"));
    w.ItemActualTerminado();
    EXPECT_EQ(w.LTiempoTranscurrido->text(), QLatin1String(c.runTime)) << "reset " << c.reset;
    EXPECT_EQ(w.LItemActual->text(), QStringLiteral("1 de 1"));
  }
}

}  // namespace
