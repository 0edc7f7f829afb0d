/*
 * Loads the module's library, finds its exports by name and guards the order of the calls. A
 * library without the load or unload export is refused in the constructor, so later code does not
 * test for them; the resize export is optional. A flag lets resizes through only between load and
 * unload, and makes unload run once per load.
 */
#include "host/ModuleLibrary.h"

#include <QFileInfo>
#include <stdexcept>

ModuleLibrary::ModuleLibrary(const QString& path)
    : library_(QFileInfo(path).absoluteFilePath(), platform::LibraryLoader::Lookup::File) {
  const QString file = library_.name();
  if (!library_.load())
    throw std::runtime_error(
        QStringLiteral("No fue posible cargar el módulo %1: %2").arg(file, library_.errorText()).toStdString());
  load_ = library_.function<module_exports::VMiLoadDllWFn>("VMiLoadDllW");
  unload_ = library_.function<module_exports::VMiUnLoadDllFn>("VMiUnLoadDll");
  resize_ = library_.function<module_exports::CambiarTamanoFn>("CambiarTamano");
  if (!load_ || !unload_)
    throw std::runtime_error(
        QStringLiteral("El módulo %1 no exporta VMiLoadDllW y VMiUnLoadDll.").arg(file).toStdString());
}

// The library itself stays mapped: the module's windows and statics may
// outlive us.
ModuleLibrary::~ModuleLibrary() { unload(); }

QWidget* ModuleLibrary::load(const QStringList& nine) {
  QStringList a = nine;
  while (a.size() < 9) a << QString();
  // Set before the call, so the module is still unloaded if its load returns null or throws.
  loaded_ = true;
  // The pointers lead into the strings of a and are valid only until this method returns.
  auto w = [&](int i) { return reinterpret_cast<const char16_t*>(a[i].utf16()); };
  return static_cast<QWidget*>(load_(w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8)));
}

void ModuleLibrary::resize(int height, int width) {
  if (loaded_ && resize_) resize_(height, width);
}

void ModuleLibrary::unload() {
  if (!loaded_) return;
  // Cleared first, so a resize or unload that comes back in during the module's unload does
  // nothing.
  loaded_ = false;
  unload_();
}
