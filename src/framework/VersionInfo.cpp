/*
 * Takes a version from the end of a library's real file name, and falls back to this build's own
 * version for files in the program's folder. Links are resolved first, so both tests look at the
 * real file. A file that passes neither test raises an exception, so the caller gets no record
 * without a version source.
 */
#include "framework/VersionInfo.h"

#include "platform/db/DbErrors.h"
#include "platform/db/FormatSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef VELMOR_BUILD_VERSION
#define VELMOR_BUILD_VERSION "1.0.0"
#endif

QString versionDelPrograma() { return QStringLiteral(VELMOR_BUILD_VERSION); }

TEXEVersionData LeerDatosVersion(const QString& path) {
  const QFileInfo file(path);
  if (!file.exists()) throw Exception(QStringLiteral("El archivo %1 no existe.").arg(path));
  // The real file behind the link names the version: libzip.so.4 -> libzip.so.4.0.
  const QFileInfo real(file.canonicalFilePath());
  // The version must end the name: libzip.so.4.0 gives 4.0, while a plain libzip.so does not
  // match.
  static const QRegularExpression suffix(QStringLiteral("\\.so\\.([0-9][0-9.]*)$"));
  TEXEVersionData d;
  const QRegularExpressionMatch m = suffix.match(real.fileName());
  if (m.hasMatch())
    d.FileVersion = m.captured(1);
  else if (real.absolutePath() == QDir(QCoreApplication::applicationDirPath()).canonicalPath())
    d.FileVersion = versionDelPrograma();
  else
    throw Exception(QStringLiteral("El archivo %1 no tiene información de versión.").arg(path));
  d.ProductVersion = d.FileVersion;
  d.OriginalFileName = real.fileName();
  // Comes from the path as given, not the resolved one, and drops only the last suffix:
  // libzip.so.4 gives libzip.so.
  d.InternalName = file.completeBaseName();
  // In the program's own date and time formats, as every date it shows.
  d.DateModified = DateTimeToStr(real.lastModified().toLocalTime());
  return d;
}
