/*
 * Converts a graph definition to and from its stored text and supplies the captions for its
 * choices. The key tables, the caption lists and the enums are tied together by position, so a new
 * kind or function must take the same place in all of them.
 */
#include "satellites/VMirGrafica/GraphDefinition.h"

namespace {

const char* const kKindKeys[] = {"BARRAS", "LINEAS", "TORTA"};
const char* const kFunctionKeys[] = {"SUMA", "CONTEO", "PROMEDIO"};

// The matching key's position becomes the enum value, ignoring case: "torta" is at index 2, which
// is Kind::Pie. Unknown text gives the fallback.
template <class E, size_t N>
E fromKey(const QString& key, const char* const (&keys)[N], E fallback) {
  for (size_t i = 0; i < N; ++i)
    if (key.compare(QLatin1String(keys[i]), Qt::CaseInsensitive) == 0) return static_cast<E>(i);
  return fallback;
}

}  // namespace

QString GraphDefinition::toText() const {
  return QStringLiteral("TIPO=%1\nCATEGORIA=%2\nVALOR=%3\nFUNCION=%4\n")
      .arg(QLatin1String(kKindKeys[int(kind)]), categoryField, valueField,
           QLatin1String(kFunctionKeys[int(function)]));
}

GraphDefinition GraphDefinition::fromText(const QString& text) {
  GraphDefinition d;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Only the first '=' separates, so a value may contain others; lines without one are skipped.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed().toUpper();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("TIPO")) d.kind = fromKey(value, kKindKeys, Kind::Bars);
    else if (key == QLatin1String("CATEGORIA")) d.categoryField = value;
    else if (key == QLatin1String("VALOR")) d.valueField = value;
    else if (key == QLatin1String("FUNCION")) d.function = fromKey(value, kFunctionKeys, Function::Sum);
  }
  return d;
}

QStringList GraphDefinition::kindNames() {
  return {QStringLiteral("Barras"), QStringLiteral("Líneas"), QStringLiteral("Torta")};
}

QStringList GraphDefinition::functionNames() {
  return {QStringLiteral("Suma"), QStringLiteral("Conteo"), QStringLiteral("Promedio")};
}
