/*
 * Edits a list of lines and reports the edits through one private method, which either calls
 * OnChange at once or notes a pending change while an update bracket is open. Whole-list
 * replacement, by assignment or from text, goes through setLines() and so notifies once.
 */
#include "data/TStringList.h"

TStringList& TStringList::operator=(const TStringList& o) {
  if (this != &o)
    setLines(o.m_lines);
  return *this;
}

void TStringList::changed() {
  if (m_updateCount > 0) {
    m_pendingChange = true;
    return;
  }
  m_pendingChange = false;
  if (OnChange)
    OnChange();
}

void TStringList::EndUpdate() {
  // Only the call that brings the count to zero notifies, and an unmatched call does nothing.
  if (m_updateCount > 0 && --m_updateCount == 0 && m_pendingChange)
    changed();
}

void TStringList::setStrings(int index, const QString& line) {
  if (index < 0 || index >= Count())
    return;
  m_lines[index] = line;
  changed();
}

int TStringList::Add(const QString& line) {
  m_lines.append(line);
  changed();
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& line) {
  // Out-of-range positions are clamped: with 3 lines, -1 inserts at 0 and 9 appends.
  m_lines.insert(qBound(0, index, Count()), line);
  changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count())
    return;
  m_lines.removeAt(index);
  changed();
}

void TStringList::Clear() {
  if (m_lines.isEmpty())
    return;
  m_lines.clear();
  changed();
}

int TStringList::IndexOf(const QString& line) const {
  for (int i = 0; i < Count(); ++i)
    if (m_lines.at(i).compare(line, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void TStringList::setLines(const QStringList& lines) {
  BeginUpdate();
  m_lines = lines;
  // Set by hand so that EndUpdate() notifies; inside an outer bracket it waits for that one to
  // close.
  m_pendingChange = true;
  EndUpdate();
}

QString TStringList::Text() const {
  QString text;
  for (const QString& line : m_lines) {
    text += line;
    text += QLatin1String("\r\n");
  }
  return text;
}

void TStringList::setText(const QString& text) {
  QStringList lines;
  int start = 0;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      lines.append(text.mid(start, i - start));
      // Skips the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
        ++i;
      start = i + 1;
    }
  }
  // A final line break adds no empty line: "a\r\nb\r\n" gives two lines, so Text() reads back
  // unchanged.
  if (start < n)
    lines.append(text.mid(start));
  setLines(lines);
}
