#pragma once
// One stored graph: its number and name (RMT_DGRA, NOM_DGRA) and what it
// draws, kept in DEF_DGRA as "key=value" lines: the chart kind, the field
// that names the categories, the field that gives the values and how the
// values of one category are combined.
#include <QString>
#include <QStringList>

struct GraphDefinition {
  enum class Kind { Bars, Lines, Pie };
  enum class Function { Sum, Count, Average };

  int number = 0;
  QString name;
  Kind kind = Kind::Bars;
  QString categoryField;
  QString valueField;  // unused when counting
  Function function = Function::Sum;

  // DEF_DGRA text and back; unknown keys are ignored, missing ones keep
  // their defaults.
  QString toText() const;
  static GraphDefinition fromText(const QString& text);

  // The names users see, in the order the windows list them.
  static QStringList kindNames();      // "Barras", "Líneas", "Torta"
  static QStringList functionNames();  // "Suma", "Conteo", "Promedio"
};
