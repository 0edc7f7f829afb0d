#include "host/ModuleLibrary.h"

#include <QFileInfo>
#include <stdexcept>

#include <dlfcn.h>

ModuleLibrary::ModuleLibrary(const QString& path) {
  const QString file = QFileInfo(path).absoluteFilePath();
  // Kept mapped after close: the module's windows and statics may outlive us.
  handle_ = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* e = dlerror();
    throw std::runtime_error(QStringLiteral("No fue posible cargar el módulo %1: %2")
                                 .arg(file, QString::fromLocal8Bit(e ? e : ""))
                                 .toStdString());
  }
  load_ = reinterpret_cast<module_exports::VMiLoadDllWFn>(dlsym(handle_, "VMiLoadDllW"));
  unload_ = reinterpret_cast<module_exports::VMiUnLoadDllFn>(dlsym(handle_, "VMiUnLoadDll"));
  resize_ = reinterpret_cast<module_exports::CambiarTamanoFn>(dlsym(handle_, "CambiarTamano"));
  if (!load_ || !unload_)
    throw std::runtime_error(
        QStringLiteral("El módulo %1 no exporta VMiLoadDllW y VMiUnLoadDll.").arg(file).toStdString());
}

ModuleLibrary::~ModuleLibrary() {
  unload();
  if (handle_) dlclose(handle_);
}

QWidget* ModuleLibrary::load(const QStringList& nine) {
  QStringList a = nine;
  while (a.size() < 9) a << QString();
  loaded_ = true;
  auto w = [&](int i) { return reinterpret_cast<const char16_t*>(a[i].utf16()); };
  return static_cast<QWidget*>(load_(w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8)));
}

void ModuleLibrary::resize(int height, int width) {
  if (loaded_ && resize_) resize_(height, width);
}

void ModuleLibrary::unload() {
  if (!loaded_) return;
  loaded_ = false;
  unload_();
}
