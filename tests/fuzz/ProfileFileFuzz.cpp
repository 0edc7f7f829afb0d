// The profile-file reader on any file: every section and key it lists reads
// back, and writing one key changes only that key: every other value reads
// as before and the new value reads back exactly.
#include "platform/ProfileFile.h"
#include "FuzzInput.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>

using platform::ProfileFile;

namespace {

const QString& fileName() {
  static const QString name = [] {
    const QString dir = QDir::tempPath() + QStringLiteral("/velmor-fuzz-profile-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    return dir + QStringLiteral("/fuzz.ini");
  }();
  return name;
}

// A key the reader does not find gives back whatever default it is asked
// with; a value that happens to equal one default cannot equal both.
bool found(const ProfileFile& ini, const QString& section, const QString& key) {
  return ini.readString(section, key, QStringLiteral("\x01")) != QStringLiteral("\x01") ||
         ini.readString(section, key, QStringLiteral("\x02")) != QStringLiteral("\x02");
}

// Every (section, key) the file lists with the value read for it.
QStringList everything(const ProfileFile& ini) {
  QStringList out;
  for (const QString& section : ini.readSections())
    for (const QString& key : ini.readSection(section)) {
      fuzz::require(found(ini, section, key), "a listed key reads back", section + QChar(0) + key);
      out << section.toUpper() + QChar(0) + key.toUpper() + QChar(0) + ini.readString(section, key);
    }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QFile f(fileName());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  f.write(reinterpret_cast<const char*>(data), qint64(size));
  f.close();

  ProfileFile ini(fileName());
  const QStringList before = everything(ini);

  const QString section = QStringLiteral("Fuzz Seccion"), key = QStringLiteral("Clave"), value = QStringLiteral("valor = 1");
  fuzz::require(ini.writeString(section, key, value), "the file can be written");
  fuzz::require(ini.readString(section, key) == value, "a written value reads back exactly",
                ini.readString(section, key));
  const QString written = section.toUpper() + QChar(0) + key.toUpper() + QChar(0);
  QStringList kept = before, after = everything(ini);
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const QString& e) { return e.startsWith(written); }), kept.end());
  after.erase(std::remove_if(after.begin(), after.end(), [&](const QString& e) { return e.startsWith(written); }), after.end());
  fuzz::require(kept == after, "writing one key keeps every other value",
                QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
