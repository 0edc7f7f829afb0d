/*
 * Reads and edits an INI-style text file as a list of lines. Nothing is kept between calls except
 * the path: a read loads the whole file and searches it, and a change loads it, alters the list
 * and writes everything back. Working on lines is what preserves comments, blank lines and the
 * order of entries. Section and key names match without regard to case or outer blanks, and the
 * first match wins. Values are unquoted on reading but written as given.
 */
#include "platform/ProfileFile.h"

#include <functional>

#include "platform/SuitePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {

// The file in memory: the lines carry no terminators, and save puts eol back after each one.
struct ProfileFile::Lines {
  QStringList lines;
  QString eol = QStringLiteral("\n");  // new files; an existing file keeps its own
  bool exists = false;
};

namespace {

// "[name]" → name (trimmed); otherwise null.
QString sectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  const int close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return QString();
  QString n = t.mid(1, close - 1).trimmed();
  // A null result means "no header", so "[]" must give an empty name that is not null, or its line
  // would count as part of the section above.
  if (n.isNull()) n = QLatin1String("");
  return n;
}

bool isSection(const QString& line) { return !sectionName(line).isNull(); }

bool isComment(const QString& line) { return line.trimmed().startsWith(QLatin1Char(';')); }

// Key of a "key=value" line (trimmed), or null when the line is no entry.
QString keyOf(const QString& line) {
  // A comment or a header may hold "=" too, as in "; old=1", so both are ruled out before looking
  // for it.
  if (isComment(line) || isSection(line)) return QString();
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return QString();
  return line.left(eq).trimmed();
}

QString rawValueOf(const QString& line) {
  return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString cooked(const QString& raw) {
  QString v = raw.trimmed();
  // One matching pair of quotes is removed after trimming, so blanks inside the quotes survive.
  // The size check keeps a lone quote from being taken as both ends.
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front())
    v = v.mid(1, v.size() - 2);
  return v;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index range [begin, end) of the section's body (after its header), -1 when missing.
int findSection(const QStringList& lines, const QString& section, int* end) {
  // With the lines "[A]", "x=1", "[B]", section "a" returns 1 and sets end to 2. An empty section
  // returns begin equal to end, and end is left untouched when nothing matches.
  for (int i = 0; i < lines.size(); ++i) {
    const QString n = sectionName(lines[i]);
    if (!n.isNull() && same(n, section.trimmed())) {
      int j = i + 1;
      while (j < lines.size() && !isSection(lines[j])) ++j;
      if (end) *end = j;
      return i + 1;
    }
  }
  return -1;
}

int findKey(const QStringList& lines, int begin, int end, const QString& key) {
  for (int i = begin; i < end; ++i) {
    const QString k = keyOf(lines[i]);
    if (!k.isNull() && same(k, key.trimmed())) return i;
  }
  return -1;
}

}  // namespace

ProfileFile::ProfileFile(const QString& path) : path_(SuitePaths::toLocal(path)) {}

ProfileFile::Lines ProfileFile::load() const {
  Lines l;
  QFile f(path_);
  // A file that cannot be opened reads as empty, so readers fall back to their defaults.
  if (!f.open(QIODevice::ReadOnly)) return l;
  l.exists = true;
  const QByteArray bytes = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);  // files written by older tools
  // A byte order mark left in front of "[" would hide a header on the first line.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // One CRLF is enough for the whole file to be written back with CRLF.
  l.eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  l.lines = text.split(QLatin1Char('\n'));
  // The final line break yields an empty last piece; kept, it would add a blank line at each save.
  if (!l.lines.isEmpty() && l.lines.back().isEmpty()) l.lines.removeLast();
  return l;
}

bool ProfileFile::save(const Lines& l) const {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failed
  // write leaves the old contents in place.
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QString text = l.lines.join(l.eol);
  if (!l.lines.isEmpty()) text += l.eol;
  f.write(text.toUtf8());
  return f.commit();
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& def) const {
  const Lines l = load();
  int end = 0;
  const int begin = findSection(l.lines, section, &end);
  if (begin < 0) return def.trimmed();
  const int i = findKey(l.lines, begin, end, key);
  // The default stands in for a missing key only; a key with nothing after "=" returns empty text.
  if (i < 0) return def.trimmed();
  return cooked(rawValueOf(l.lines[i]));
}

// Takes the leading number and ignores what follows: "-40%" gives -40. Text without leading
// digits, or a number too large for int, gives def.
int ProfileFile::readInteger(const QString& section, const QString& key, int def) const {
  const QString v = readString(section, key);
  int i = 0;
  if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) ++i;
  const int digitsFrom = i;
  while (i < v.size() && v[i].isDigit()) ++i;
  if (i == digitsFrom) return def;
  bool ok = false;
  const int n = v.left(i).toInt(&ok);
  return ok ? n : def;
}

// Only numbers count: "2" is true and "0" is false, while a word such as "yes" has no digits and
// gives def.
bool ProfileFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
  Lines l = load();
  int end = 0;
  const int begin = findSection(l.lines, section, &end);
  const QString entry = key.trimmed() + QLatin1Char('=') + value;
  if (begin < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!l.lines.isEmpty() && !l.lines.back().trimmed().isEmpty()) l.lines << QString();
    l.lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << entry;
    return save(l);
  }
  const int i = findKey(l.lines, begin, end, key);
  if (i >= 0) {
    l.lines[i] = keyOf(l.lines[i]) + QLatin1Char('=') + value;  // keeps the key's spelling
  } else {
    // If the body is "a=1" and two blank lines at 4 to 6, end is 7 and at steps back to 5, so the
    // entry lands right below "a=1" and the gap before the next header stays.
    int at = end;
    while (at > begin && l.lines[at - 1].trimmed().isEmpty()) --at;  // before trailing blank lines
    l.lines.insert(at, entry);
  }
  return save(l);
}

bool ProfileFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

QStringList ProfileFile::readSections() const {
  QStringList out;
  for (const QString& line : load().lines) {
    const QString n = sectionName(line);
    if (!n.isNull()) out << n;
  }
  return out;
}

namespace {

// The key lines of a section, each given as its key and its line.
QStringList sectionEntries(const QStringList& lines, const QString& section,
                           const std::function<QString(const QString& key, const QString& line)>& entry) {
  int end = 0;
  const int begin = findSection(lines, section, &end);
  QStringList out;
  // A missing section gives begin -1, which stops the loop at once. A repeated key is listed each
  // time it occurs.
  for (int i = begin; begin >= 0 && i < end; ++i) {
    const QString k = keyOf(lines[i]);
    if (!k.isNull()) out << entry(k, lines[i]);
  }
  return out;
}

} // namespace

QStringList ProfileFile::readSection(const QString& section) const {
  return sectionEntries(load().lines, section, [](const QString& k, const QString&) { return k; });
}

QStringList ProfileFile::readSectionValues(const QString& section) const {
  return sectionEntries(load().lines, section, [](const QString& k, const QString& line) {
    return k + QLatin1Char('=') + cooked(rawValueOf(line));
  });
}

bool ProfileFile::sectionExists(const QString& section) const {
  return findSection(load().lines, section, nullptr) >= 0;
}

bool ProfileFile::valueExists(const QString& section, const QString& key) const {
  const Lines l = load();
  int end = 0;
  const int begin = findSection(l.lines, section, &end);
  return begin >= 0 && findKey(l.lines, begin, end, key) >= 0;
}

bool ProfileFile::deleteKey(const QString& section, const QString& key) {
  Lines l = load();
  int end = 0;
  const int begin = findSection(l.lines, section, &end);
  // A missing section or key counts as success, and the file is not rewritten.
  if (begin < 0) return true;
  const int i = findKey(l.lines, begin, end, key);
  if (i < 0) return true;
  l.lines.removeAt(i);
  return save(l);
}

bool ProfileFile::eraseSection(const QString& section) {
  Lines l = load();
  int end = 0;
  const int begin = findSection(l.lines, section, &end);
  if (begin < 0) return true;
  // begin is the line after the header, so begin - 1 removes the header as well, along with the
  // comments and blank lines up to the next header.
  l.lines.erase(l.lines.begin() + (begin - 1), l.lines.begin() + end);
  return save(l);
}

}  // namespace platform
