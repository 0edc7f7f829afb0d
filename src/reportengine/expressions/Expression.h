#pragma once
// The expressions written between brackets in a text object: numbers,
// 'texts', dataset fields (QryDatos."NOM_EMPR"), variables and system values
// (PAGE#, DATE, TIME), function calls, + - * /, comparisons, and/or/not and
// parentheses. Parsed once, evaluated per use against a ValueSource.
#include <QString>
#include <QVariant>
#include <memory>

namespace reportengine {

// What the names of an expression stand for while it is evaluated.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual QVariant fieldValue(const QString& dataSet, const QString& field) = 0;
  // The field as it is shown (its display format).
  virtual QString fieldText(const QString& dataSet, const QString& field) = 0;
  virtual QVariant identifier(const QString& name) = 0;
  virtual QVariant call(const QString& name, const QVariantList& args) = 0;
};

class Expression {
 public:
  struct Node;
  // EReportError "Expresión no válida: <text>" when the text is not one.
  static Expression parse(const QString& text);
  QVariant evaluate(ValueSource& source) const;
  // The whole expression is one dataset field.
  bool isField(QString* dataSet = nullptr, QString* field = nullptr) const;
  QString text() const { return m_text; }

 private:
  QString m_text;
  std::shared_ptr<const Node> m_root;
};

// A value as a text object prints it: numbers in their shortest form with
// the process's decimal separator, dates in its short date format.
QString valueToText(const QVariant& value);

// Functions every report knows (IIF, UPPERCASE, ...); false when name is none.
bool callBuiltIn(const QString& name, const QVariantList& args, QVariant& result);

}  // namespace reportengine
