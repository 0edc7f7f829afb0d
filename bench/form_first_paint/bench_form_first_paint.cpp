// Opens the decent-salary form offscreen on a seeded core with N rows
// (default 100 000, or argv[1]), opens every row of the company and paints
// the form once. Prints the open time, the first-paint time, their ratio
// and the look-ups the calculated fields ran (two per shown row at most).
#include "common/ServerFixture.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "session/Session.h"
#include "platform/db/Connector.h"
#include "platform/ui/Ui.h"
#include "salary/DNmDalvo.h"
#include "salary/UNmDalvo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString(argv[1]).toInt() : 100000;
  auto srv = test::ServerFixture::sqlite(rows);
  auto core = srv.core();
  remote::setConnector([core](const QString&, const QString&) -> remote::AppServerPtr {
    return std::make_shared<LocalAppServer>(core);
  });
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  resetSession();
  gStUsuarioHost = "ADMIN";
  gStClaveHost = appserver::demoPassword();
  gStPermisos = "1CSSSSSSSSS";
  gStConexion = "LOCAL";
  TDtmNmDalvo dtm;
  TFrmNmDalvo form;
  form.resize(1200, 800);
  form.show();
  QApplication::processEvents();

  SClientDataSet* q = dtm.QryNmDalvo;
  q->Close();
  q->setCommandText("SELECT * FROM NM_DALVO");
  const int before = dtm.lookupCount();
  QElapsedTimer t;
  t.start();
  q->Open();
  const double openMs = t.nsecsElapsed() / 1e6;
  t.restart();
  QPixmap pm = form.grab();
  const double paintMs = t.nsecsElapsed() / 1e6;
  const int lookups = dtm.lookupCount() - before;
  const int shown = form.DBGFrm->viewport()->height() / qMax(1, form.DBGFrm->verticalHeader()->defaultSectionSize()) + 1;
  std::printf("rows opened: %d\n", q->RecordCount());
  std::printf("open: %.1f ms\n", openMs);
  std::printf("first paint: %.1f ms (%.2f of the open)\n", paintMs, paintMs / qMax(0.001, openMs));
  std::printf("look-ups for the open and the first paint: %d (rows on screen about %d, limit %d)\n", lookups, shown,
              2 * shown);
  std::fflush(stdout);
  form.FormClose();
  // The connector holds the core; let it go while the application exists.
  remote::setConnector(nullptr);
  return lookups <= 2 * (shown + 1) ? 0 : 1;
}
