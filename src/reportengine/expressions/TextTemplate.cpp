/*
 * Splits text into literals and bracketed expressions once, then joins them with current values on
 * each expansion. compile walks the text left to right, using closingBracket to find where each
 * expression ends, and expand runs through the stored parts in that same order.
 */
#include "reportengine/expressions/TextTemplate.h"

namespace reportengine {

namespace {

// Index of the "]" closing the "[" at open, skipping quoted texts and
// nested brackets; -1 when there is none.
int closingBracket(const QString& s, int open) {
  int depth = 0;
  QChar quote;
  for (int i = open; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      // Brackets inside quotes don't count, so in [IIF(A, ']', 'x')] the quoted one doesn't end
      // the expression.
      continue;
    }
    if (c == u'\'' || c == u'"') quote = c;
    else if (c == u'[') ++depth;
    else if (c == u']' && --depth == 0) return i;
  }
  return -1;
}

}  // namespace

TextTemplate TextTemplate::compile(const QString& text) {
  TextTemplate t;
  QString literal;
  int i = 0;
  while (i < text.size()) {
    const int open = text.indexOf(u'[', i);
    const int close = open < 0 ? -1 : closingBracket(text, open);
    // With no "[" left, or one that is never closed, the whole remainder becomes literal text.
    if (close < 0) {
      literal += text.mid(i);
      break;
    }
    literal += text.mid(i, open - i);
    if (!literal.isEmpty()) t.m_parts.append({literal, nullptr});
    literal.clear();
    t.m_parts.append({QString(), std::make_shared<Expression>(
                                     Expression::parse(text.mid(open + 1, close - open - 1)))});
    t.m_hasExpressions = true;
    i = close + 1;
  }
  if (!literal.isEmpty()) t.m_parts.append({literal, nullptr});
  return t;
}

QString TextTemplate::expand(ValueSource& source) const {
  QString out;
  for (const Part& p : m_parts) {
    if (!p.expression) {
      out += p.literal;
      continue;
    }
    QString ds, field;
    // A lone field keeps its display format; anything computed from fields goes through
    // valueToText instead.
    out += p.expression->isField(&ds, &field) ? source.fieldText(ds, field)
                                              : valueToText(p.expression->evaluate(source));
  }
  return out;
}

}  // namespace reportengine
