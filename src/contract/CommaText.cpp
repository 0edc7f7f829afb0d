/*
 * Converts between a list of strings and one line of comma text, scanning character by character
 * on the way in and quoting only where needed on the way out.
 */
#include "contract/CommaText.h"

namespace commatext {

namespace {
bool isBlank(QChar c) { return c.unicode() <= ' '; }
}

// For example, a,,"b ""c""" gives three items: a, an empty one, and b "c". An empty or blank text
// gives no items.
QStringList parse(const QString& text) {
  QStringList out;
  const int n = text.size();
  int i = 0;
  while (i < n && isBlank(text[i])) ++i;
  while (i < n) {
    QString item;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != ',' && !isBlank(text[i])) item += text[i++];
    }
    out << item;
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == ',') {
      ++i;
      // A trailing comma leaves one empty item behind it.
      while (i < n && isBlank(text[i])) ++i;
      if (i >= n) out << QString();
    }
  }
  return out;
}

QString join(const QStringList& items) {
  QStringList parts;
  for (const QString& s : items) {
    // An empty item is written as "", otherwise a list holding just one empty item would read back
    // as no items.
    bool quote = s.isEmpty();
    for (QChar c : s)
      if (isBlank(c) || c == ',' || c == '"') quote = true;
    if (quote) {
      QString q = s;
      q.replace('"', QStringLiteral("\"\""));
      parts << '"' + q + '"';
    } else {
      parts << s;
    }
  }
  return parts.join(',');
}

} // namespace commatext
