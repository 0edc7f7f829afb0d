/*
 * Keeps the variables in one list, in the order they were added; add and setText change an
 * existing name in place, so a name occurs once.
 */
#include "reportengine/data/Variables.h"
#include <QStringList>

namespace reportengine {

void Variables::add(const QString& category, const QString& name, const QString& expression) {
  for (Variable& v : m_items) {
    if (v.name != name) continue;
    v.category = category;
    v.expression = expression;
    return;
  }
  m_items.append({category, name, expression});
}

void Variables::setText(const QString& name, const QString& text) {
  for (Variable& v : m_items)
    if (v.name == name) {
      // The category stays as it was; only a new variable starts without one.
      v.expression = quoted(text);
      return;
    }
  m_items.append({QString(), name, quoted(text)});
}

const Variable* Variables::find(const QString& name) const {
  for (const Variable& v : m_items)
    if (v.name == name) return &v;
  return nullptr;
}

bool Variables::remove(const QString& name) {
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].name == name) {
      m_items.removeAt(i);
      return true;
    }
  return false;
}

QStringList Variables::categories() const {
  QStringList out;
  // Categories come out in order of first use.
  for (const Variable& v : m_items)
    if (!out.contains(v.category)) out << v.category;
  return out;
}

QString Variables::quoted(const QString& text) {
  QString inner = text;
  // Inner quotes are doubled before the outer ones are added: O'Brien becomes 'O''Brien'.
  inner.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

}  // namespace reportengine
