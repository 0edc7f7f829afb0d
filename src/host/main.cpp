// velmor-host: logs the user in, hands the session to the module library,
// embeds the module's form and runs the application's one event loop.
#include "host/HostConnection.h"
#include "host/HostFrame.h"
#include "host/HostLanguage.h"
#include "host/HostOptions.h"
#include "host/HostLogin.h"
#include "host/ModuleLibrary.h"
#include "host/ScreenProbe.h"
#include "platform/ComString.h"
#include "platform/db/Connector.h"
#include "platform/LibraryLoader.h"
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("VelmoR");

void printErr(const QString& text) {
  std::fprintf(stderr, "%s\n", qUtf8Printable(text));
  std::fflush(stderr);
}

// Leaves the launch marker for the module through the parameters library.
void setLaunchMarker() {
  platform::LibraryLoader params(QStringLiteral("VMiParams.dll"));
  // Without the library or its SetParams export the marker is skipped and the launch goes on.
  if (!params.load()) return;
  auto set = params.function<void (*)(ComStr)>("SetParams");
  if (!set) return;
  platform::ComString marker(kHostProgram + QLatin1Char(';') +
                             QDateTime::currentDateTime().toString(Qt::ISODate));
  set(marker.get());
}

}  // namespace

// Everything between the application's creation and its end.
int run(QApplication& app, HostOptions& o);

// Exit codes: 0 after printing the help, 2 for bad options, 3 without a display, otherwise what
// run returns. The steps that need no QApplication come first.
int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QString error, help;
  // An empty result means either a help request or an error; a non-empty help text tells them
  // apart.
  std::optional<HostOptions> parsed = HostOptions::parse(args, &error, &help);
  if (!parsed) {
    if (!help.isEmpty()) {
      std::printf("%s", qUtf8Printable(help));
      return 0;
    }
    printErr(error);
    return 2;
  }
  HostOptions o = *parsed;
  // Must come before QApplication, whose constructor aborts the process when it cannot reach a
  // display.
  if (!displayAvailable()) {
    printErr(QStringLiteral(
        "No hay pantalla disponible (DISPLAY y WAYLAND_DISPLAY no están definidas): no se puede "
        "abrir la ventana. Sin pantalla use la opción --screenshot, por ejemplo:\n"
        "  QT_QPA_PLATFORM=offscreen velmor-host --embedded --user USUARIO --screenshot salida.png"));
    return 3;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(kTitle);
  if (!useSpanish(app))
    printErr(QStringLiteral("No se encontraron las traducciones de Qt al español (paquete qt6-translations-l10n)."));
  ScreenProbe::startFromEnvironment(&app);
  // When run returns, its frame and module are already destroyed, so the connector is dropped
  // after them, also when run gave up early.
  const int rc = run(app, o);
  // The connector holds the embedded server; it goes before the application.
  remote::setConnector(nullptr);
  return rc;
}

int run(QApplication& app, HostOptions& o) {
  if (o.modulePath.isEmpty()) o.modulePath = QApplication::applicationDirPath() + QStringLiteral("/libCNmDalvo.so");
  // Created before the login and held until run ends, so in screenshot mode it covers both the
  // login and the module's load.
  std::unique_ptr<ModalCloser> closer;
  if (!o.screenshot.isEmpty()) closer = std::make_unique<ModalCloser>();

  HostSession s;
  if (!logIn(o, s)) return 1;
  setLaunchMarker();
  // Has to precede the module's load, because creating the form runs the module's whole start-up.
  s.connection->registerConnector();

  std::unique_ptr<ModuleLibrary> module;
  try {
    module = std::make_unique<ModuleLibrary>(o.modulePath);
  } catch (const std::exception& e) {
    printErr(errorText(e));
    // A screenshot run reports on stderr only, since a message box would wait for a click.
    if (o.screenshot.isEmpty())
      platform::ui().messageBox(errorText(e), kTitle, platform::MsgIcon::Error,
                                platform::MsgButtons::OK);
    return 1;
  }

  // Declared after module and so destroyed before it: the resize handler below holds module by
  // reference and must not outlive it.
  HostFrame frame;
  frame.setWindowTitle(kTitle + QStringLiteral(" - Salario Digno"));
  frame.resize(1200, 800);
  // The order is fixed: loadModule picks these by position. The last one is split at the
  // semicolon, so "1.0.0;05/03/2024 14:07:00" gives version 1.0.0 and the date.
  const QStringList nine{QStringLiteral("velmor-host"),
                         s.connection->connectionType(),
                         QStringLiteral("VELMOR-HOST"),
                         s.connection->serverHost(),
                         s.user,
                         s.password,
                         s.login.rightsText,
                         o.condition.value_or(QString()),
                         QStringLiteral("1.0.0;") +
                             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
  QWidget* form = module->load(nine);
  s.password.clear();
  if (form) frame.embed(form);
  // Height goes first, as in CambiarTamano(Alto, Ancho); swapping the two would still compile.
  frame.setResizeHandler([&](int h, int w) { module->resize(h, w); });
  frame.show();
  module->resize(frame.height(), frame.width());

  int rc = 0;
  if (!o.screenshot.isEmpty()) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // A missing form fails a screenshot run with 1, while an interactive run goes on with an empty
    // frame.
    if (!form) {
      printErr(QStringLiteral("El módulo no devolvió una ventana."));
      rc = 1;
    } else if (!frame.grab().save(o.screenshot, "PNG")) {
      printErr(QStringLiteral("No fue posible guardar %1").arg(o.screenshot));
      rc = 1;
    }
  } else {
    rc = app.exec();
  }
  // Done while the frame still exists, so the form is closed through its own close handler; a
  // frame destroyed first would delete an embedded child without closing it.
  module->unload();
  return rc;
}
