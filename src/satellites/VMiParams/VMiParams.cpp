/*
 * Keeps one text per user in an INI file; both exported functions build the same path and key,
 * which is how the reader finds what the writer left.
 */
#include "satellites/VMiParams/VMiParams.h"

#include "platform/SuitePaths.h"

#include <QSettings>

namespace {

QString storeFile() { return platform::SuitePaths::root() + QStringLiteral("/VMiParams.ini"); }

QString userKey() {
  QString user = platform::SuitePaths::userName();
  if (user.isEmpty()) user = QStringLiteral("default");
  return QStringLiteral("Marcadores/") + user;
}

}  // namespace

extern "C" ComStr GetParams() {
  QSettings s(storeFile(), QSettings::IniFormat);
  return platform::comAlloc(s.value(userKey()).toString());
}

extern "C" void SetParams(ComStr marker) {
  QSettings s(storeFile(), QSettings::IniFormat);
  const QString text = platform::comToQString(marker);
  if (text.isEmpty())
    s.remove(userKey());
  else
    s.setValue(userKey(), text);
  // Writes the change out before returning, so a program started next can read it.
  s.sync();
}
