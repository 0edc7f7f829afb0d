/*
 * Turns the command line into a HostOptions value and tells whether windows can be shown. Parsing
 * stops at the first problem and returns no value; the caller tells help from an error by which of
 * the two strings was filled. Options that depend on each other are checked here, so a returned
 * value does not combine embedded mode with a server address, or a screenshot with an empty user.
 */
#include "host/HostOptions.h"

#include "platform/SuitePaths.h"

#include <QCommandLineParser>
#include <QFileInfo>

std::optional<HostOptions> HostOptions::parse(const QStringList& args, QString* error, QString* help) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("VelmoR: anfitrión del módulo Salario Digno"));
  const QCommandLineOption embedded(QStringLiteral("embedded"),
                                    QStringLiteral("Usa la base de datos de demostración local."));
  const QCommandLineOption server(QStringLiteral("server"),
                                  QStringLiteral("Servidor de aplicaciones (host:puerto)."),
                                  QStringLiteral("host:port"));
  const QCommandLineOption ca(QStringLiteral("ca-cert"),
                              QStringLiteral("Certificado de la autoridad (conexión TLS)."),
                              QStringLiteral("file"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Usuario."), QStringLiteral("user"));
  const QCommandLineOption password(QStringLiteral("password"),
                                    QStringLiteral("Clave (también VELMOR_PASSWORD)."),
                                    QStringLiteral("password"));
  const QCommandLineOption condition(QStringLiteral("condition"),
                                     QStringLiteral("Condición de registros para el módulo (argumento 8), entre comillas dobles si lleva espacios, por ejemplo '\"AND COD_EMPL = 1234\"'."),
                                     QStringLiteral("text"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Guarda la ventana en un PNG y termina."),
                                      QStringLiteral("file"));
  const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Librería del módulo."),
                                  QStringLiteral("path"));
  const QCommandLineOption database(QStringLiteral("database"),
                                    QStringLiteral("Archivo de la base de demostración."),
                                    QStringLiteral("file"));
  const QCommandLineOption rows(QStringLiteral("demo-rows"),
                                QStringLiteral("Filas de demostración de una base nueva."),
                                QStringLiteral("n"));
  // Declared as an ordinary option instead of through addHelpOption, so that its description is in
  // Spanish.
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Muestra esta ayuda."));
  p.addOptions({embedded, server, ca, user, password, condition, screenshot, module, database, rows, helpOption});

  // Unlike process(), parse() does not print or exit on an error, which leaves the reporting to
  // the caller.
  if (!p.parse(args)) {
    *error = p.errorText();
    return std::nullopt;
  }
  // Help comes before the checks below, so --help with a stray argument or conflicting options
  // still shows the help. An unknown option has already failed above.
  if (p.isSet(helpOption)) {
    // The parser's own frame is in English and runs before the application
    // has a name: the first line is written here.
    QString text = p.helpText();
    // Drops the first line. Without a line break indexOf gives -1, the start becomes 0 and the
    // text stays whole.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    // Applies only while the parser's heading is in English; if a translation has already changed
    // it, nothing is replaced.
    text.replace(QStringLiteral("Options:"), QStringLiteral("Opciones:"));
    *help = QStringLiteral("Uso: %1 [opciones]\n").arg(QFileInfo(args.value(0, QStringLiteral("velmor-host"))).fileName()) + text;
    return std::nullopt;
  }
  // The host takes options only, so a loose word, such as a value whose option name was left out,
  // is an error.
  if (!p.positionalArguments().isEmpty()) {
    *error = QStringLiteral("Argumento no reconocido: %1").arg(p.positionalArguments().first());
    return std::nullopt;
  }
  HostOptions o;
  o.embedded = p.isSet(embedded);
  // A server of only spaces becomes empty and counts as not given, also in the conflict test that
  // follows.
  o.server = p.value(server).trimmed();
  if (o.embedded && !o.server.isEmpty()) {
    *error = QStringLiteral("Use --embedded o --server, no ambos.");
    return std::nullopt;
  }
  o.caCert = p.value(ca);
  o.user = p.value(user).trimmed();
  // The command line wins over the environment. havePassword is set even for an empty password, so
  // the login can tell one given as empty from one not given.
  if (p.isSet(password)) {
    o.password = p.value(password);
    o.havePassword = true;
  } else if (qEnvironmentVariableIsSet("VELMOR_PASSWORD")) {
    o.password = qEnvironmentVariable("VELMOR_PASSWORD");
    o.havePassword = true;
  }
  // Stays unset without the option, which keeps an empty condition distinct from none.
  if (p.isSet(condition)) o.condition = p.value(condition);
  o.screenshot = p.value(screenshot);
  o.modulePath = p.value(module);
  o.database = p.value(database);
  if (o.database.isEmpty())
    o.database = platform::SuitePaths::toLocal(QStringLiteral("c:\\Velmor\\Datos\\demo.db"));
  if (p.isSet(rows)) {
    // Text such as 12x or a number too large for int leaves ok false. Zero is accepted, and
    // without the option the default of 500 stays.
    bool ok = false;
    o.demoRows = p.value(rows).toInt(&ok);
    if (!ok || o.demoRows < 0) {
      *error = QStringLiteral("--demo-rows necesita un número.");
      return std::nullopt;
    }
  }
  // Only the user is required here; a missing password in a screenshot run is reported by logIn.
  if (!o.screenshot.isEmpty() && o.user.isEmpty()) {
    *error = QStringLiteral("--screenshot necesita --user (no hay ventana de ingreso sin pantalla).");
    return std::nullopt;
  }
  return o;
}

bool displayAvailable() {
  // Prefixes are compared because the value may go on after the name, as in wayland-egl. A
  // platform other than xcb or wayland is taken to need no display.
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
  if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
      !platform.startsWith(QLatin1String("wayland")))
    return true;
  // When a platform is named, only its own variable counts: xcb in a session that sets just
  // WAYLAND_DISPLAY gives false.
  if (platform.startsWith(QLatin1String("wayland"))) return qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  if (platform.startsWith(QLatin1String("xcb"))) return qEnvironmentVariableIsSet("DISPLAY");
  // With no platform named, either display will do, and a variable that is set but empty counts as
  // missing.
  return !qEnvironmentVariable("DISPLAY").isEmpty() || !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}
