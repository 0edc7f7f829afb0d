#pragma once
// The dataset's Filter text, parsed once: comparisons of fields with
// literals (or other fields) joined by AND, OR, NOT and parentheses.
// Evaluated against one record through a value getter.
#include "platform/db/Fields.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class FilterExpression {
 public:
  // Resolves a field name of the expression; nullptr when unknown.
  using FieldResolver = std::function<TField*(const QString& name)>;
  // Reads a field's value in the record being tested.
  using ValueGetter = std::function<QVariant(const TField* field)>;

  // Throws EDatabaseError "Error en la expresión del filtro: <detail>".
  FilterExpression(const QString& text, const FieldResolver& fields, bool caseInsensitive,
                   bool partialCompare);
  ~FilterExpression();
  bool isEmpty() const { return !m_root; }
  bool matches(const ValueGetter& value) const;

  struct Node;

 private:
  std::unique_ptr<Node> m_root;
  bool m_caseInsensitive;
  bool m_partial;
};
