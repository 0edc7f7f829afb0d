#pragma once
// A sibling library of the suite that the master form loads by file name on
// first use and keeps for the life of the process. A library that failed to
// load is tried again on the next use; every call looks its export up again.
#include <QString>
#include <memory>

namespace platform {
class LibraryLoader;
}

class SiblingLibrary {
 public:
  // fileName: the suite name ("VMirGrafica.dll"); failureMessage: what a
  // failed load raises.
  SiblingLibrary(QString fileName, QString failureMessage);
  ~SiblingLibrary();
  SiblingLibrary(const SiblingLibrary&) = delete;
  SiblingLibrary& operator=(const SiblingLibrary&) = delete;

  // The export by name, loading the library first when needed; nullptr when
  // the library has no such export. Raises the failure message when the
  // library cannot be loaded.
  void* exportNamed(const char* name);
  template <class Fn>
  Fn function(const char* name) {
    return reinterpret_cast<Fn>(exportNamed(name));
  }
  bool isLoaded() const;

 private:
  QString m_fileName;
  QString m_failureMessage;
  std::unique_ptr<platform::LibraryLoader> m_loader;
};
