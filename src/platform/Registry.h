#pragma once
// The current user's registry hive: keys like "CoSymUndoAsq" or
// "\Software\Microsoft\Office\16.0\Excel" holding named values. Kept in a
// settings file under the suite root (so each user and each test has its
// own). Key and value names ignore letter case, as in the original hive.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

class Registry {
 public:
  // The file that holds the hive: <suite root>/registry.ini.
  static QString storeFile();

  bool keyExists(const QString& key) const;
  void createKey(const QString& key);  // with its parents
  bool deleteKey(const QString& key);  // with its sub-keys and values

  bool valueExists(const QString& key, const QString& name) const;
  QString readString(const QString& key, const QString& name, const QString& def = QString()) const;
  int readInteger(const QString& key, const QString& name, int def = 0) const;
  // Writing creates the key when missing.
  void writeString(const QString& key, const QString& name, const QString& value);
  void writeInteger(const QString& key, const QString& name, int value);
  bool deleteValue(const QString& key, const QString& name);

  QStringList keyNames(const QString& key) const;    // direct sub-keys
  QStringList valueNames(const QString& key) const;

 private:
  QString resolveKey(const QString& key) const;       // stored spelling of the key path
  QString resolveValue(const QString& keyPath, const QString& name) const;
};

}  // namespace platform
