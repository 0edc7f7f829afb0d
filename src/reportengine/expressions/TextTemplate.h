#pragma once
// A text object's text split into literal parts and [expressions], compiled
// once and expanded per printed copy. A lone "[" without its "]" is kept as
// literal text.
#include "reportengine/expressions/Expression.h"
#include <QVector>

namespace reportengine {

class TextTemplate {
 public:
  // EReportError when a bracketed part is not an expression.
  static TextTemplate compile(const QString& text);
  QString expand(ValueSource& source) const;
  bool hasExpressions() const { return m_hasExpressions; }

 private:
  struct Part {
    QString literal;
    std::shared_ptr<Expression> expression;
  };
  QVector<Part> m_parts;
  bool m_hasExpressions = false;
};

}  // namespace reportengine
