#pragma once
// The module library as the host uses it: the file loaded, the exports by
// name, the load with the nine session strings, resizes and the unload.
#include "module/ModuleExports.h"
#include "platform/LibraryLoader.h"

#include <QString>
#include <QStringList>

class QWidget;

class ModuleLibrary {
 public:
  // Throws std::runtime_error with the loader's message when the file
  // cannot be loaded or lacks VMiLoadDllW / VMiUnLoadDll.
  explicit ModuleLibrary(const QString& path);
  ~ModuleLibrary();  // unloads the module when loaded (the library stays mapped)
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // VMiLoadDllW with arguments 1 to 9; returns the form (may be null).
  QWidget* load(const QStringList& nine);
  void resize(int height, int width);  // CambiarTamano
  void unload();                       // VMiUnLoadDll, once

 private:
  platform::LibraryLoader library_;
  module_exports::VMiLoadDllWFn load_ = nullptr;
  module_exports::VMiUnLoadDllFn unload_ = nullptr;
  module_exports::CambiarTamanoFn resize_ = nullptr;
  bool loaded_ = false;
};
