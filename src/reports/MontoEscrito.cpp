/*
 * Turns an amount into Spanish words for printing. MontoEnLetras loads the currency words, splits
 * the value into whole part and cents, and has the whole part spelled by DigitsInWords. That
 * function works on the decimal digits in groups of three, counted from the right, and joins the
 * words of each group with MIL, MILLONES or BILLONES. Word pieces carry their own trailing blanks,
 * so they can be joined directly. The settings section depends on a selector shared by all
 * callers.
 */
#include "reports/MontoEscrito.h"
#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/db/DbErrors.h"

#include <QFileInfo>
#include <cmath>

namespace {

// The words for one digit as unit, ten and hundred. Row 0 is empty so that the digit itself is the
// index.
struct Unidades {
  const char* lStUnidad;
  const char* lStDecena;
  const char* lStcentena;
};

// rStUnidades, index 1 to 9.
const Unidades rStUnidades[10] = {
    {"", "", ""},
    {"UN", "DIEZ", "CIEN"},
    {"DOS", "VEINTE", "DOSCIENTOS"},
    {"TRES", "TREINTA", "TRESCIENTOS"},
    {"CUATRO", "CUARENTA", "CUATROCIENTOS"},
    {"CINCO", "CINCUENTA", "QUINIENTOS"},
    {"SEIS", "SESENTA", "SEISCIENTOS"},
    {"SIETE", "SETENTA", "SETECIENTOS"},
    {"OCHO", "OCHENTA", "OCHOCIENTOS"},
    {"NUEVE", "NOVENTA", "NOVECIENTOS"},
};

// Indexed by the units digit: 1 gives ONCE and 9 gives DIECINUEVE. Plain ten is handled apart.
const char* const kTeens[10] = {"",         "ONCE",       "DOCE",      "TRECE",      "CATORCE",
                                "QUINCE",   "DIECISEIS",  "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

// The currency words of the settings file, defaults where a key is missing.
struct CurrencyWords {
  QString unidad = QStringLiteral("PESO");  // read, never placed in the text
  QString unidades = QStringLiteral("PESOS");
  QString centavos = QStringLiteral("CENTAVOS");
  QString terminal = QStringLiteral("MCTE");
  QString formatoCentavo = QStringLiteral("$U");
};

QString sectionName() {
  const short s = AmountTextSelector();
  return s == 1 ? QStringLiteral("MONTO") : QStringLiteral("MONTO") + QString::number(s);
}

CurrencyWords loadCurrencyWords() {
  CurrencyWords w;
  const QString file = QStringLiteral("c:\\Velmor\\Version\\textos.ini");
  // Without the file the built-in words stand. With it, each read passes the current word as its
  // default, so a section may set just some of the keys.
  if (!QFileInfo::exists(platform::SuitePaths::toLocal(file))) return w;
  const platform::ProfileFile ini(file);
  const QString sec = sectionName();
  w.unidad = ini.readString(sec, QStringLiteral("unidad"), w.unidad);
  w.unidades = ini.readString(sec, QStringLiteral("unidades"), w.unidades);
  w.centavos = ini.readString(sec, QStringLiteral("Centavos"), w.centavos);
  w.terminal = ini.readString(sec, QStringLiteral("terminal"), w.terminal);
  w.formatoCentavo = ini.readString(sec, QStringLiteral("formato_centavo"), w.formatoCentavo);
  return w;
}

// Words of one group of three digits (hundreds h, tens t, units u).
QString groupWords(int h, int t, int u) {
  QString s;
  // CIEN stands only for exactly 100; 101 to 199 take CIENTO.
  if (h == 1)
    s += (t == 0 && u == 0) ? QStringLiteral("CIEN ") : QStringLiteral("CIENTO  ");
  else if (h >= 2)
    s += QLatin1String(rStUnidades[h].lStcentena) + QLatin1Char(' ');
  // The order of the tests matters, since the special forms come before the general ones: 15 gives
  // QUINCE, 21 VEINTIUN, 31 TREINTA Y UN, and 20 or 30 fall through to the plain ten. A group of
  // 000 gives the empty text.
  if (t == 1 && u >= 1)
    s += QLatin1String(kTeens[u]) + QLatin1Char(' ');
  else if (t == 1)
    s += QStringLiteral("DIEZ ");
  else if (t == 2 && u >= 1)
    s += QStringLiteral("VEINTI") + QLatin1String(rStUnidades[u].lStUnidad) + QLatin1Char(' ');
  else if (t >= 3 && u >= 1)
    s += QLatin1String(rStUnidades[t].lStDecena) + QStringLiteral(" Y ") + QLatin1String(rStUnidades[u].lStUnidad) +
         QLatin1Char(' ');
  else if (t >= 2)
    s += QLatin1String(rStUnidades[t].lStDecena) + QLatin1Char(' ');
  else if (u >= 1)
    s += QLatin1String(rStUnidades[u].lStUnidad) + QLatin1Char(' ');
  return s;
}

// Group g (0 = units, 1 = thousands, ...) of the digits, as a number 0..999.
int groupValue(const QString& digits, int g) {
  int v = 0;
  // Positions count from the right end, and those before the first digit read as 0. For "1234567",
  // group 1 reads positions 1 to 3 and gives 234, while group 2 gives 1.
  for (int i = 2; i >= 0; --i) {
    const int pos = digits.size() - 1 - (g * 3 + i);
    v = v * 10 + (pos >= 0 ? digits.at(pos).digitValue() : 0);
  }
  return v;
}

QString groupText(const QString& digits, int g) {
  const int v = groupValue(digits, g);
  // For 234 the digits passed are 2, 3 and 4.
  return groupWords(v / 100, v / 10 % 10, v % 10);
}

// Millions and thousands of millions (groups 3 and 2): "MIL MILLONES " when
// the millions group is empty, else "MIL " and the millions with their word.
// The singular "MILLON " only when the two groups together read one.
QString millionsPart(const QString& digits) {
  // 2000000000 has groups 2 and 0 and gives "DOS MIL MILLONES "; 2005000000 gives "DOS MIL CINCO
  // MILLONES ". With both groups empty, as in an exact billion of twelve zeros, nothing is added.
  const int g3 = groupValue(digits, 3), g2 = groupValue(digits, 2);
  QString s;
  if (g3 != 0) s += groupText(digits, 3) + (g2 == 0 ? QStringLiteral("MIL MILLONES ") : QStringLiteral("MIL "));
  if (g2 != 0)
    s += groupText(digits, 2) + (g3 == 0 && g2 == 1 ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES "));
  return s;
}

// The thousands and units below a millions-type word: "DE " when both are
// empty (UN MILLON DE PESOS), no thousands word when only they are empty.
QString belowMillions(const QString& digits) {
  // For 1000000 the result is "DE ", and for 1000005 it is "CINCO ", with no thousands word.
  const int g1 = groupValue(digits, 1), g0 = groupValue(digits, 0);
  if (g1 == 0 && g0 == 0) return QStringLiteral("DE ");
  QString s;
  if (g1 != 0) s += groupText(digits, 1) + QStringLiteral("MIL ");
  return s + groupText(digits, 0);
}

QString centsText(int c, const CurrencyWords& w) {
  // Zero cents leave out the whole CON phrase.
  if (c <= 0) return QString();
  const QString digits = QString::number(c);
  // The format "$U" asks for the cents in words: 50 gives "CON CINCUENTA CENTAVOS " with the
  // default words.
  if (w.formatoCentavo == QLatin1String("$U"))
    return QStringLiteral("CON ") + amountwords::DigitsInWords(digits) + w.centavos + QLatin1Char(' ');
  // In other formats the first U is replaced by the digits, so "U/100" with 50 cents gives "CON
  // 50/100 CENTAVOS ".
  const int u = w.formatoCentavo.indexOf(QLatin1Char('U'));
  if (u >= 0) {
    QString f = w.formatoCentavo;
    f.replace(u, 1, digits);
    return QStringLiteral("CON ") + f + QLatin1Char(' ') + w.centavos + QLatin1Char(' ');
  }
  return QStringLiteral("CON ") + digits + w.centavos + QLatin1Char(' ');
}

}  // namespace

// Returns a reference to a single static value, so setting it changes the section for every later
// amount in the process.
short& AmountTextSelector() {
  static short selector = 0;
  return selector;
}

namespace amountwords {

QString DigitsInWords(const QString& digits) {
  // The length decides which groups are spelled, so the digits must come without leading zeros:
  // "000100" would get a thousands word. QString::number meets this for both callers.
  const int n = digits.size();
  if (n <= 6) {
    QString s;
    if (n >= 4) s += groupText(digits, 1) + QStringLiteral("MIL ");
    return s + groupText(digits, 0);
  }
  QString s;
  // With 13 to 15 digits a fourth group sits above the millions. It is the highest one read, which
  // is why longer runs are not allowed.
  if (n >= 13) {
    const int g4 = groupValue(digits, 4);
    s += groupText(digits, 4) + (g4 == 1 ? QStringLiteral("BILLON ") : QStringLiteral("BILLONES "));
  }
  return s + millionsPart(digits) + belowMillions(digits);
}

}  // namespace amountwords

QString MontoEnLetras(long double pExValor) {
  const CurrencyWords w = loadCurrencyWords();
  // Must come before the comparisons and the integer conversion below, which have no meaningful
  // result for these values.
  if (std::isnan(pExValor) || std::isinf(pExValor))
    throw EConvertError(QStringLiteral("El valor no es un número y no se puede escribir en letras."));
  // Zero returns early because its digits give no words. This short form has no cents and no
  // asterisks.
  if (pExValor == 0) return QStringLiteral("CERO ") + w.unidades + QLatin1Char(' ') + w.terminal;

  QString prefix;
  // The sign is set aside as a word so that the whole part and the cents are both taken from a
  // positive value.
  if (pExValor < 0) {
    prefix = QStringLiteral("MENOS ");
    pExValor = -pExValor;
  }
  const long double whole = std::trunc(pExValor);
  // The limit keeps the value within the five groups that DigitsInWords reads and well inside the
  // range of qint64.
  if (whole >= 1e15L)
    throw EConvertError(QStringLiteral("El valor %1 tiene más de 15 dígitos enteros y no se puede escribir en letras.")
                            .arg(QString::number(static_cast<double>(whole), 'f', 0)));
  const QString digits = QString::number(static_cast<qint64>(whole));
  // Extended precision throughout; nearbyint rounds halves to even.
  const int c = static_cast<int>(std::nearbyint((pExValor - whole) * 100.0L));

  // With the default words 1250000.50 gives "UN MILLON DOSCIENTOS CINCUENTA MIL PESOS CON
  // CINCUENTA CENTAVOS", two blanks and "MCTE *****".
  return prefix + amountwords::DigitsInWords(digits) + w.unidades + QLatin1Char(' ') + centsText(c, w) +
         QLatin1Char(' ') + w.terminal + QStringLiteral(" *****");
}
