#pragma once
// Helper of the query tests: a fresh suite root per test.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "common/QStringPrinter.h"

// Points the suite root (VELMOR_HOME) at a fresh folder for one test.
class SuiteRoot {
 public:
  SuiteRoot() : old_(qgetenv("VELMOR_HOME")) { qputenv("VELMOR_HOME", path().toLocal8Bit()); }
  ~SuiteRoot() { qputenv("VELMOR_HOME", old_); }
  QString path() const { return dir_.path(); }
  QString consultas(const QString& forma) const { return path() + "/Consultas/" + forma; }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
};
