/*
 * Maps Windows-style suite paths to local ones and answers the environment lookups that go with
 * them. toLocal turns the separators round, picks a base (suite root, a drive folder under it, or
 * the home) and hands the remainder to caseMatch, which compares each component with the disk.
 * root and home read the environment on each call, so a changed variable takes effect at once.
 */
#include "platform/SuitePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// Spellings the suite's own folders and files are created with.
QString canonical(const QString& component) {
  static const char* const known[] = {"Velmor", "Version", "Consultas", "Datos",
                                      "Reportes", "Desktop", "textos.ini", "help.ini"};
  for (const char* k : known)
    if (component.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return QLatin1String(k);
  return component;
}

// base + the components of rel, each matched case-insensitively against the
// entries that exist; the first missing one and all after it keep (canonical)
// spelling.
QString caseMatch(const QString& base, const QString& rel) {
  QString out = base;
  const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Turns false at the first missing component; nothing below it can exist, so the disk is no
  // longer consulted.
  bool exists = QFileInfo(base).isDir();
  for (const QString& part : parts) {
    QString name = canonical(part);
    if (part == QLatin1String(".") || part == QLatin1String("..")) {
      name = part;
    } else if (exists) {
      QDir dir(out);
      // An exact name wins over one that differs only in case, and saves listing the folder.
      if (!QFileInfo::exists(out + QLatin1Char('/') + part)) {
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool found = false;
        for (const QString& e : entries) {
          if (e.compare(part, Qt::CaseInsensitive) == 0) {
            name = e;
            found = true;
            break;
          }
        }
        if (!found) exists = false;
      } else {
        // The name on disk beats the canonical one, so an existing "datos" is used as it is.
        name = part;
      }
    }
    out += QLatin1Char('/') + name;
  }
  return out;
}

QString stripSlash(QString p) {
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

QString SuitePaths::root() {
  QString r = qEnvironmentVariable("VELMOR_HOME");
  if (r.isEmpty()) r = home() + QStringLiteral("/.velmor");
  return stripSlash(QDir::cleanPath(r));
}

QString SuitePaths::home() {
  QString h = qEnvironmentVariable("HOME");
  if (h.isEmpty()) h = QDir::homePath();
  return stripSlash(QDir::cleanPath(h));
}

QString SuitePaths::desktop() { return caseMatch(home(), QStringLiteral("Desktop")); }

QString SuitePaths::toLocal(const QString& path) {
  if (path.isEmpty()) return path;
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool trailing = p.endsWith(QLatin1Char('/'));
  QString out;

  static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):/*(.*)$"));
  const auto m = drive.match(p);
  if (m.hasMatch()) {
    const QString letter = m.captured(1).toLower();
    QString rest = m.captured(2);
    // The whole component has to match: "c:\velmorx" does not, and goes to drive_c/velmorx.
    if (letter == QLatin1String("c") &&
        (rest.compare(QLatin1String("velmor"), Qt::CaseInsensitive) == 0 ||
         rest.startsWith(QLatin1String("velmor/"), Qt::CaseInsensitive))) {
      // Drops the 6 letters of "velmor": "C:\VELMOR\Version\Textos.ini" leaves
      // "/Version/Textos.ini", which becomes Version/textos.ini under the root when neither part
      // exists yet.
      out = caseMatch(root(), rest.mid(6));
    } else {
      out = caseMatch(root(), QStringLiteral("drive_") + letter + QLatin1Char('/') + rest);
    }
  } else {
    const QString r = root();
    const QString h = home();
    // The added '/' keeps a sibling such as "/home/user2" from counting as inside "/home/user".
    if (p == r || p.startsWith(r + QLatin1Char('/')))
      out = caseMatch(r, p.mid(r.size()));
    else if (p == h || p.startsWith(h + QLatin1Char('/')))
      out = caseMatch(h, p.mid(h.size()));
    else
      out = p;
  }
  // caseMatch drops empty parts and with them a final '/', so it is put back here.
  if (trailing && !out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
  return out;
}

QString SuitePaths::userName() {
  QString u = qEnvironmentVariable("USER");
  if (u.isEmpty()) {
    // getpwuid returns null when the user id has no entry; the name then stays empty.
    if (const passwd* pw = getpwuid(getuid())) u = QString::fromLocal8Bit(pw->pw_name);
  }
  return u;
}

QString SuitePaths::env(const QString& name) {
  const QString n = name.toUpper();
  if (n == QLatin1String("USERPROFILE")) return home();
  if (n == QLatin1String("COMPUTERNAME")) return QSysInfo::machineHostName().toUpper();
  if (n == QLatin1String("USERNAME")) return userName();
  if (n == QLatin1String("TEMP") || n == QLatin1String("TMP")) return stripSlash(QDir::tempPath());
  // Uses the caller's spelling, because variable names are case-sensitive on this platform; only
  // the names above match in any case.
  return qEnvironmentVariable(name.toLocal8Bit().constData());
}

}  // namespace platform
