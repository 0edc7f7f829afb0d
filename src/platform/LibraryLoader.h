#pragma once
// Loads a shared library and finds its exports by name. A suite name
// ("VMiError.dll") is looked up as libVMiError.so beside the module (the
// shared object this code is linked into), then on the library path; a file
// path is loaded as it stands. The library stays mapped for the life of the
// process: windows and objects it made may outlive the loader.
#include <QLibrary>
#include <QString>

namespace platform {

class LibraryLoader {
 public:
  enum class Lookup {
    SuiteName,  // "VMiError.dll", "VMiError" or "libVMiError.so", found as above
    File,       // a path to the library file itself
  };
  explicit LibraryLoader(const QString& name, Lookup lookup = Lookup::SuiteName);
  LibraryLoader(const LibraryLoader&) = delete;
  LibraryLoader& operator=(const LibraryLoader&) = delete;

  // Loads on first call; later calls return the first outcome's state.
  bool load();
  bool isLoaded() const { return library_.isLoaded(); }

  // Export by name; nullptr when not loaded or missing.
  void* resolve(const char* exportName);
  template <class Fn>
  Fn function(const char* exportName) {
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
  QStringList candidates() const;

  QString name_;
  Lookup lookup_;
  QString path_;
  QString error_;
  QLibrary library_;
  bool tried_ = false;
};

}  // namespace platform
