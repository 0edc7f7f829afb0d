/*
 * Finds the help folder, joins it with a document name into something that can be opened, and
 * writes a substitute page for a document that is missing. Nothing is kept between calls, so a
 * change in the settings file counts from the next call of carpetaAyuda. The page's text is built
 * apart from the writing, in paginaSinAyuda.
 */
#include "framework/HelpFiles.h"

#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/db/DbErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace framework {

namespace {

const char* const kHelpIni = "c:\\Velmor\\Version\\help.ini";
const char* const kFallbackPage = "c:\\velmor\\kdblocal\\errayuda.html";

bool isWebAddress(const QString& s) {
  return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

QString carpetaAyuda() {
  const QString server = platform::ProfileFile(QString::fromLatin1(kHelpIni))
                             .readString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), QStringLiteral("ERROR"));
  // "ERROR" is the default given to readString, so it stands for a key that is not set. The
  // backslash added here is also used for a web server; documentoAyuda turns it round later.
  if (server != QLatin1String("ERROR")) return server + QStringLiteral("\\Ayudas");
  return QStringLiteral("C:\\VelmoR\\Ayuda");
}

QString documentoAyuda(const QString& carpeta, const QString& documento) {
  const QString full = carpeta + '\\' + documento;
  // Every backslash is replaced, those inside the document name included, as a web address needs
  // forward slashes. Other folders go through toLocal instead.
  if (isWebAddress(carpeta)) return QString(full).replace('\\', '/');
  return platform::SuitePaths::toLocal(full);
}

// The document name is escaped, so characters such as an ampersand appear as text and cannot break
// the page.
QByteArray paginaSinAyuda(const QString& documento) {
  const QStringList lines = {
      QStringLiteral("<html>"),
      QStringLiteral("\t<head>"),
      QStringLiteral("\t\t<title>Ayuda de VelmoR</title>"),
      QStringLiteral("\t</head>"),
      QStringLiteral("\t<body BGCOLOR=\"#cbdbea\">"),
      QStringLiteral("\t  <H1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda "
                     "seleccionado</b></font></H1>"),
      QStringLiteral("\t  <p><font face=\"Arial\" size=\"2\">") + documento.toHtmlEscaped() + QStringLiteral("</font>"),
      QStringLiteral("\t</body>"),
      QStringLiteral("</html>")};
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString escribirPaginaSinAyuda(const QString& documento) {
  const QString path = platform::SuitePaths::toLocal(QString::fromLatin1(kFallbackPage));
  QSaveFile f(path);
  const QByteArray text = paginaSinAyuda(documento);
  // The tests run from left to right and stop at the first failure. QSaveFile writes to a
  // temporary file and replaces the page only in commit, so a failed write leaves the previous
  // page whole.
  if (!QFileInfo(path).dir().exists() || !f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
    throw Exception(QStringLiteral("Error de entrada/salida al escribir %1: %2").arg(path, f.errorString()));
  return path;
}

}  // namespace framework
