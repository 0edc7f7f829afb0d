#pragma once
// Points the suite root (VELMOR_HOME) and HOME at fresh folders for one test.
#include <QByteArray>
#include <QTemporaryDir>

class TempHome {
 public:
  TempHome() : oldRoot_(qgetenv("VELMOR_HOME")), oldHome_(qgetenv("HOME")) {
    qputenv("VELMOR_HOME", root().toLocal8Bit());
    qputenv("HOME", home().toLocal8Bit());
  }
  ~TempHome() {
    qputenv("VELMOR_HOME", oldRoot_);
    qputenv("HOME", oldHome_);
  }
  QString root() const { return dir_.path() + "/root"; }
  QString home() const { return dir_.path() + "/home"; }

 private:
  QTemporaryDir dir_;
  QByteArray oldRoot_, oldHome_;
};
