/*
 * Stores a tree of keys and named values in one INI file through QSettings, with groups as keys
 * and entries as values. Callers' names pass through resolveKey and resolveValue, which swap in
 * the spelling already stored, before they reach QSettings. The shared QSettings object carries a
 * current group, so names must be resolved before beginGroup, and each beginGroup needs its
 * endGroup before the next lookup.
 */
#include "platform/Registry.h"

#include "platform/SuitePaths.h"

#include <QSettings>

namespace platform {

namespace {

// Marks a key as existing even when it has no values yet.
const QString kKeyMark = QStringLiteral("_key_");

// Splits on either separator and drops empty parts, so "\HKCU\Software\App" gives Software, App.
// The hive name is dropped only in first place.
QStringList components(QString key) {
  key.replace(QLatin1Char('/'), QLatin1Char('\\'));
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (!parts.isEmpty() && (parts.front().compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0 ||
                           parts.front().compare(QLatin1String("HKCU"), Qt::CaseInsensitive) == 0))
    parts.removeFirst();
  return parts;
}

QSettings& store() {
  // One object per process keeps reads and writes consistent; it re-reads
  // the file when another process has changed it.
  static QString file;
  static QSettings* s = nullptr;
  // The root can change while the process runs, so the path is compared on each call. A new root
  // replaces the object, and references from earlier calls are then dead.
  if (!s || file != Registry::storeFile()) {
    delete s;
    file = Registry::storeFile();
    s = new QSettings(file, QSettings::IniFormat);
  }
  s->sync();
  return *s;
}

QString findIgnoringCase(const QStringList& names, const QString& name) {
  for (const QString& n : names)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
  return QString();
}

}  // namespace

QString Registry::storeFile() { return SuitePaths::root() + QStringLiteral("/registry.ini"); }

QString Registry::resolveKey(const QString& key) const {
  QSettings& s = store();
  QStringList out;
  bool exists = true;
  // Goes down one level at a time, since the match at each level needs the stored spelling of its
  // parents. Once a part is missing, the rest are taken as given. With "Software\App" stored,
  // "SOFTWARE\app\New" gives "Software/App/New".
  for (const QString& part : components(key)) {
    QString actual;
    if (exists) {
      const QString parent = out.join(QLatin1Char('/'));
      if (!parent.isEmpty()) s.beginGroup(parent);
      actual = findIgnoringCase(s.childGroups(), part);
      if (!parent.isEmpty()) s.endGroup();
    }
    if (actual.isEmpty()) {
      exists = false;
      actual = part;
    }
    out << actual;
  }
  return out.join(QLatin1Char('/'));
}

QString Registry::resolveValue(const QString& keyPath, const QString& name) const {
  QSettings& s = store();
  s.beginGroup(keyPath);
  QStringList keys = s.childKeys();
  s.endGroup();
  // The marker is bookkeeping and must not match as a value.
  keys.removeAll(kKeyMark);
  const QString actual = findIgnoringCase(keys, name);
  return actual.isEmpty() ? name : actual;
}

bool Registry::keyExists(const QString& key) const {
  const QString path = resolveKey(key);
  if (path.isEmpty()) return true;  // the hive itself
  QSettings& s = store();
  s.beginGroup(path);
  const bool any = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
  s.endGroup();
  return any;
}

void Registry::createKey(const QString& key) {
  QSettings& s = store();
  QString path;
  // Marks each ancestor as well as the key itself, so a parent still exists after its sub-keys are
  // deleted.
  for (const QString& part : resolveKey(key).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
    if (!s.contains(path + QLatin1Char('/') + kKeyMark)) s.setValue(path + QLatin1Char('/') + kKeyMark, 1);
  }
  s.sync();
}

bool Registry::deleteKey(const QString& key) {
  if (!keyExists(key)) return false;
  QSettings& s = store();
  s.remove(resolveKey(key));
  s.sync();
  return true;
}

bool Registry::valueExists(const QString& key, const QString& name) const {
  if (!keyExists(key)) return false;
  const QString path = resolveKey(key);
  return store().contains(path + QLatin1Char('/') + resolveValue(path, name));
}

QString Registry::readString(const QString& key, const QString& name, const QString& def) const {
  if (!valueExists(key, name)) return def;
  const QString path = resolveKey(key);
  return store().value(path + QLatin1Char('/') + resolveValue(path, name)).toString();
}

int Registry::readInteger(const QString& key, const QString& name, int def) const {
  bool ok = false;
  // A missing value reads as an empty string, which fails to convert, so missing and non-numeric
  // values both give def.
  const int v = readString(key, name).toInt(&ok);
  return ok ? v : def;
}

void Registry::writeString(const QString& key, const QString& name, const QString& value) {
  createKey(key);
  const QString path = resolveKey(key);
  QSettings& s = store();
  // Reusing the stored spelling makes a write to "PATH" overwrite "Path" instead of adding a
  // second entry.
  s.setValue(path + QLatin1Char('/') + resolveValue(path, name), value);
  s.sync();
}

void Registry::writeInteger(const QString& key, const QString& name, int value) {
  writeString(key, name, QString::number(value));
}

bool Registry::deleteValue(const QString& key, const QString& name) {
  if (!valueExists(key, name)) return false;
  const QString path = resolveKey(key);
  QSettings& s = store();
  // A marked key keeps its marker, so it still exists after its last value goes.
  s.remove(path + QLatin1Char('/') + resolveValue(path, name));
  s.sync();
  return true;
}

QStringList Registry::keyNames(const QString& key) const {
  if (!keyExists(key)) return {};
  QSettings& s = store();
  s.beginGroup(resolveKey(key));
  const QStringList g = s.childGroups();
  s.endGroup();
  return g;
}

QStringList Registry::valueNames(const QString& key) const {
  if (!keyExists(key)) return {};
  QSettings& s = store();
  s.beginGroup(resolveKey(key));
  QStringList k = s.childKeys();
  s.endGroup();
  k.removeAll(kKeyMark);
  return k;
}

}  // namespace platform
