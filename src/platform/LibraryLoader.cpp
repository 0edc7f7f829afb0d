#include "platform/LibraryLoader.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {
void anchor() {}
}  // namespace

LibraryLoader::LibraryLoader(const QString& name, Lookup lookup) : name_(name), lookup_(lookup) {
  // Every symbol resolved at load, kept local to the library, and never
  // unmapped (its windows and statics may outlive any handle).
  library_.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
}

QString LibraryLoader::fileNameFor(const QString& name) {
  QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
  if (base.endsWith(QLatin1String(".so"))) return base;
  if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) base.chop(4);
  if (!base.startsWith(QLatin1String("lib"))) base.prepend(QLatin1String("lib"));
  return base + QStringLiteral(".so");
}

// The loaded image that holds this code; Qt has no call for it.
QString LibraryLoader::moduleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) && info.dli_fname && *info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QString();
}

QStringList LibraryLoader::candidates() const {
  if (lookup_ == Lookup::File) return {QFileInfo(name_).absoluteFilePath()};
  const QString file = fileNameFor(name_);
  QStringList list;
  const QString dir = moduleDirectory();
  if (!dir.isEmpty()) list << dir + QLatin1Char('/') + file;
  list << file;  // the library path
  return list;
}

bool LibraryLoader::load() {
  if (tried_) return library_.isLoaded();
  tried_ = true;
  error_.clear();
  for (const QString& c : candidates()) {
    if (c.contains(QLatin1Char('/')) && !QFileInfo::exists(c)) continue;
    library_.setFileName(c);
    if (library_.load()) {
      path_ = c;
      return true;
    }
    error_ = library_.errorString();
  }
  if (error_.isEmpty()) error_ = candidates().constLast() + QStringLiteral(": not found");
  return false;
}

void* LibraryLoader::resolve(const char* exportName) {
  if (!library_.isLoaded()) return nullptr;
  return reinterpret_cast<void*>(library_.resolve(exportName));
}

}  // namespace platform
