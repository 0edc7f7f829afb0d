#pragma once
// The report's own variables, grouped in categories as the designer lists
// them. A variable holds an expression; the empty expression is the empty
// text. Names are compared exactly.
#include <QString>
#include <QVector>

namespace reportengine {

struct Variable {
  QString category;
  QString name;
  QString expression;
  bool operator==(const Variable&) const = default;
};

class Variables {
 public:
  // Adds the variable, or replaces the expression of one of that name.
  void add(const QString& category, const QString& name, const QString& expression = QString());
  // Sets a plain text value (stored as a quoted literal expression).
  void setText(const QString& name, const QString& text);
  const Variable* find(const QString& name) const;
  bool remove(const QString& name);
  QStringList categories() const;
  const QVector<Variable>& all() const { return m_items; }
  void clear() { m_items.clear(); }
  bool operator==(const Variables&) const = default;

  // 'text' with quotes doubled: the expression whose value is text.
  static QString quoted(const QString& text);

 private:
  QVector<Variable> m_items;
};

}  // namespace reportengine
