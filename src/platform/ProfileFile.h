#pragma once
// An INI settings file read and written by the classic profile rules:
// section and key names ignore letter case, values are trimmed and lose one
// pair of enclosing quotes on read, writing creates the file and the section
// when missing, and everything else in the file (comments, unknown sections,
// other keys, line order) is kept as it was. The file is read on each call,
// so changes by other writers are seen. Paths may be suite (Windows) paths.
#include <QString>
#include <QStringList>

namespace platform {

class ProfileFile {
 public:
  explicit ProfileFile(const QString& path);  // mapped through SuitePaths::toLocal
  const QString& fileName() const { return path_; }

  // The value, or def when the section or key is missing.
  QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
  // Decimal integer (leading digits, as the classic reader takes them), else def.
  int readInteger(const QString& section, const QString& key, int def = 0) const;
  bool readBool(const QString& section, const QString& key, bool def = false) const;

  // Sets key=value, creating the file (and its folder) and the section when
  // missing. Returns false when the file cannot be written.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);

  QStringList readSections() const;                        // in file order
  QStringList readSection(const QString& section) const;   // key names, in order
  QStringList readSectionValues(const QString& section) const;  // "key=value" (value as read)
  bool sectionExists(const QString& section) const;
  bool valueExists(const QString& section, const QString& key) const;

  bool deleteKey(const QString& section, const QString& key);
  bool eraseSection(const QString& section);

 private:
  struct Lines;
  Lines load() const;
  bool save(const Lines& l) const;
  QString path_;
};

}  // namespace platform
