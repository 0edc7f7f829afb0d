// A stand-in module form for host tests: shows and reports (on standard
// error) the session it received, the launch marker and a server login
// through the connector the host registered.
#include "module/EntryPoints.h"
#include "module/ModuleObjects.h"
#include "session/Session.h"
#include "platform/ComString.h"
#include "platform/LibraryLoader.h"
#include "platform/db/Connector.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

// Takes the place of the real module: the factory builds a plain form and prints the session
// globals, the launch marker and the result of a ProgramLogin to standard error. HostProcessTest
// matches these lines by text, so their wording is a contract.
void report(const QString& line) {
  std::fprintf(stderr, "stub: %s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

QWidget* makeForm() {
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("FrmNmDalvo"));
  report(QStringLiteral("conexion=%1 servidor=%2 usuario=%3 permisos=%4 filtro=%5")
             .arg(gStConexion, gStServidor, gStUsuarioHost, gStPermisos, gStFiltro));

  platform::LibraryLoader params(QStringLiteral("VMiParams.dll"));
  // Stays empty, and is reported as none, when the library does not load or lacks GetParams.
  QString marker;
  if (params.load())
    if (auto get = params.function<ComStr (*)()>("GetParams")) marker = platform::ComString::adopt(get()).toQString();
  report(QStringLiteral("marker=%1").arg(marker.isEmpty() ? QStringLiteral("none") : QStringLiteral("present")));

  QString login;
  // A failed login becomes a line of text, so the form is still built and can be captured.
  try {
    auto server = remote::connect(gStConexion == QLatin1String("DCOM") ? gStServidor : QString(), gStServerNameNet);
    // The company is what precedes the first C, D or A: 1CSN... gives 1. With no such letter
    // indexOf is -1 and left returns the whole string.
    const QString company = gStPermisos.left(gStPermisos.indexOf(QRegularExpression(QStringLiteral("[CDA]"))));
    QVariantList request{gStParamInicio, gStUsuarioHost, gStClaveHost, QString(), company.toInt(),
                         QStringLiteral("VNmDalvo"), QString(), gStConexion};
    QVariantList args{request, QVariant(), QString()};
    const int status = server->call(QStringLiteral("ProgramLogin"), args).toInt();
    login = QStringLiteral("ProgramLogin=%1 via %2").arg(status).arg(server->peerName());
  } catch (const std::exception& e) {
    login = QStringLiteral("ProgramLogin failed: %1").arg(QString::fromUtf8(e.what()));
  }
  report(login);

  auto* layout = new QVBoxLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Usuario %1, permisos %2").arg(gStUsuarioHost, gStPermisos)));
  layout->addWidget(new QLabel(login));
  // A child widget does not paint its palette's window colour unless this is on, and
  // HostProcessTest looks for that colour in the screenshot.
  form->setAutoFillBackground(true);
  QPalette p = form->palette();
  p.setColor(QPalette::Window, QColor(30, 120, 200));
  form->setPalette(p);
  return form;
}

}  // namespace

// The stand-in's factory, linked with the exports in place of the module's.
void module::installModuleObjects() { module::setModuleFactory({nullptr, makeForm, nullptr}); }
