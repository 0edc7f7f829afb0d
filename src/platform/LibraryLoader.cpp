#include "platform/LibraryLoader.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {
void anchor() {}
}  // namespace

LibraryLoader::LibraryLoader(const QString& name) : name_(name) {}

LibraryLoader::~LibraryLoader() {
  // Opened with RTLD_NODELETE: windows or objects made by the library may
  // outlive this handle, so its code stays mapped.
  if (handle_) dlclose(handle_);
}

QString LibraryLoader::fileNameFor(const QString& name) {
  QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
  if (base.endsWith(QLatin1String(".so"))) return base;
  if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) base.chop(4);
  if (!base.startsWith(QLatin1String("lib"))) base.prepend(QLatin1String("lib"));
  return base + QStringLiteral(".so");
}

QString LibraryLoader::moduleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) && info.dli_fname && *info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QString();
}

bool LibraryLoader::load() {
  if (handle_ || tried_) return handle_ != nullptr;
  tried_ = true;
  const QString file = fileNameFor(name_);
  const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
  const QString dir = moduleDirectory();
  QStringList candidates;
  if (!dir.isEmpty()) candidates << dir + QLatin1Char('/') + file;
  candidates << file;  // the library path
  error_.clear();
  for (const QString& c : candidates) {
    if (c.contains(QLatin1Char('/')) && !QFileInfo::exists(c)) continue;
    if (void* h = dlopen(c.toLocal8Bit().constData(), flags)) {
      handle_ = h;
      path_ = c;
      return true;
    }
    if (const char* e = dlerror()) error_ = QString::fromLocal8Bit(e);
  }
  if (error_.isEmpty()) error_ = file + QStringLiteral(": not found");
  return false;
}

void* LibraryLoader::resolve(const char* exportName) const {
  if (!handle_) return nullptr;
  return dlsym(handle_, exportName);
}

}  // namespace platform
