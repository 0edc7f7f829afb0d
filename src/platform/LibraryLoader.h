#pragma once
// Loads one of the suite's sibling libraries by its Windows name and finds
// its exports by name. "VMiError.dll" is looked up as libVMiError.so beside
// the module (the shared object this code is linked into), then on the
// library path. The library stays loaded for the life of the loader.
#include <QString>

namespace platform {

class LibraryLoader {
 public:
  explicit LibraryLoader(const QString& name);  // "VMiError.dll", "VMiError" or "libVMiError.so"
  ~LibraryLoader();
  LibraryLoader(const LibraryLoader&) = delete;
  LibraryLoader& operator=(const LibraryLoader&) = delete;

  // Loads on first call; later calls return the first outcome's state.
  bool load();
  bool isLoaded() const { return handle_ != nullptr; }

  // Export by name; nullptr when not loaded or missing.
  void* resolve(const char* exportName) const;
  template <class Fn>
  Fn function(const char* exportName) const {
    return reinterpret_cast<Fn>(resolve(exportName));
  }

  const QString& name() const { return name_; }
  QString path() const { return path_; }          // file actually loaded
  QString errorText() const { return error_; }    // why the last load failed

  // "VMiError.dll" → "libVMiError.so".
  static QString fileNameFor(const QString& name);
  // Folder of the shared object (or executable) that holds this code.
  static QString moduleDirectory();

 private:
  QString name_;
  QString path_;
  QString error_;
  void* handle_ = nullptr;
  bool tried_ = false;
};

}  // namespace platform
