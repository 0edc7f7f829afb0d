/*
 * Converts numbers, currency amounts, dates and times to text and back under the rules of a
 * TFormatSettings; overloads without that argument use the global FormatSettings. Numbers are
 * formatted through Decimal, a decimal digit string that is rounded as text and then laid over the
 * placeholders of a format section. Dates are formatted by formatInto(), which interprets the
 * format letter by letter, and parsed by scanDate() and scanTime(), which advance a shared
 * position through the input. The TryStrTo functions return false and leave the output untouched
 * on bad input, while the StrTo functions built on them throw EConvertError.
 */
#include "platform/db/FormatSettings.h"

#include "platform/db/DbErrors.h"

#include <QRegularExpression>
#include <QtMath>
#include <cmath>

// Read at each call, so a change applies from the next conversion onwards, field texts included.
TFormatSettings FormatSettings;

void ResetFormatSettings() { FormatSettings = TFormatSettings(); }

namespace {

// A non-negative decimal number: 0.d1d2d3... * 10^exp (digits without
// trailing zeros; empty digits is zero).
struct Decimal {
  QString digits;
  // The number of digits before the decimal point; zero or negative for values below one. 123.45
  // is "12345" with exp 3, and 0.005 is "5" with exp -2.
  int exp = 0;
  bool isZero() const { return digits.isEmpty(); }
};

// 15 significant digits, as the classic runtime shows a double.
Decimal toDecimal(double v) {
  Decimal d;
  // The sign is dropped here, and callers put it back themselves.
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return d;
  // One digit before the point and 14 after it make 15 in all: 123.45 becomes
  // "1.23450000000000e+02".
  const QString e = QString::number(v, 'e', 14);  // d.dddddddddddddde+XX
  const int ePos = e.indexOf(QLatin1Char('e'));
  QString mant = e.left(ePos);
  mant.remove(QLatin1Char('.'));
  // The scientific form has one digit before its point and Decimal has none, hence the extra 1:
  // exponent 02 gives exp 3.
  d.exp = e.mid(ePos + 1).toInt() + 1;
  while (mant.endsWith(QLatin1Char('0'))) mant.chop(1);
  d.digits = mant;
  return d;
}

// Rounds half away from zero to `decimals` digits after the point.
Decimal roundDecimal(Decimal d, int decimals) {
  if (d.isZero()) return d;
  // The count of leading digits to retain. 1.005 at two decimals is "1005" with exp 1, so keep is
  // 3 and the digit at index 3, a 5, rounds it up to 1.01. Working on decimal text avoids the
  // binary value of 1.005, which lies slightly below it.
  const int keep = d.exp + decimals;
  if (keep >= d.digits.size()) return d;
  // The value is less than a tenth of the last place kept and cannot round up: 0.004 at one
  // decimal has keep -1. With keep 0 it still can, as 0.06 becomes 0.1.
  if (keep < 0) return Decimal{};
  const bool up = d.digits.at(keep).digitValue() >= 5;
  QString digits = d.digits.left(keep);
  if (up) {
    int i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
      digits[i] = QLatin1Char('0');
      --i;
    }
    // The carry ran through every kept digit, or none was kept. 9.99 at one decimal turns "99"
    // into "100" and exp into 2, which is 10.
    if (i < 0) {
      digits.prepend(QLatin1Char('1'));
      d.exp += 1;
    } else {
      digits[i] = QChar(digits.at(i).unicode() + 1);
    }
  }
  while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  d.digits = digits;
  // Zero goes back to its one canonical form, empty digits with exp 0.
  if (d.digits.isEmpty()) d.exp = 0;
  return d;
}

// Returns an empty string for values below one; formatSection() adds the zeros its format demands.
// Trailing zeros that Decimal omits are restored: "12" with exp 4 gives "1200".
QString intDigitsOf(const Decimal& d) {
  if (d.isZero() || d.exp <= 0) return QString();
  QString s = d.digits.left(d.exp);
  while (s.size() < d.exp) s.append(QLatin1Char('0'));
  return s;
}

QString fracDigitsOf(const Decimal& d, int count) {
  QString s;
  for (int i = 0; i < count; ++i) {
    // A position outside the stored digits is a zero. For 0.005, exp -2, three places read
    // positions -2, -1 and 0 and give "005".
    const int pos = d.exp + i;
    s.append(pos >= 0 && pos < d.digits.size() ? d.digits.at(pos) : QLatin1Char('0'));
  }
  return s;
}

QString groupThousands(const QString& digits, QChar sep) {
  // A null separator switches grouping off.
  if (sep.isNull()) return digits;
  QString out;
  const int n = digits.size();
  for (int i = 0; i < n; ++i) {
    out.append(digits.at(i));
    // Digits still to come; a separator goes in when they form whole groups of three, so 1234567
    // is split after the 1 and after the 4.
    const int left = n - i - 1;
    if (left > 0 && left % 3 == 0) out.append(sep);
  }
  return out;
}

// Splits a number format into its ';' sections (quotes respected).
QStringList splitSections(const QString& fmt) {
  // Quotes stay in the pieces, because formatSection() interprets them again. The result has at
  // least one section, even for an empty format.
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : fmt) {
    if (!quote.isNull()) {
      cur.append(c);
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      cur.append(c);
    } else if (c == QLatin1Char(';')) {
      out.append(cur);
      cur.clear();
    } else {
      cur.append(c);
    }
  }
  out.append(cur);
  return out;
}

// Works in two passes: the first measures the placeholders, the value is then rounded to that
// shape, and the second pass copies the section with digits in place of placeholders. The sign is
// ignored, so FormatFloat() has to add it.
QString formatSection(const QString& sec, double absValue, const TFormatSettings& fs) {
  // First pass: the shape of the section.
  int intPlaces = 0, intZeroFrom = -1, fracZeros = 0, fracPlaces = 0;
  bool thousands = false, inFrac = false, sci = false;
  bool sciPlus = false;
  int expZeros = 0;
  QChar quote;
  for (int i = 0; i < sec.size(); ++i) {
    const QChar c = sec.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (sci) {
      if (c == QLatin1Char('0')) ++expZeros;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (inFrac) {
        ++fracPlaces;
        if (c == QLatin1Char('0')) fracZeros = fracPlaces;
      } else {
        if (c == QLatin1Char('0') && intZeroFrom < 0) intZeroFrom = intPlaces;
        ++intPlaces;
      }
    } else if (c == QLatin1Char('.')) {
      inFrac = true;
    } else if (c == QLatin1Char(',')) {
      if (!inFrac) thousands = true;
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sec.size() &&
               (sec.at(i + 1) == QLatin1Char('+') || sec.at(i + 1) == QLatin1Char('-'))) {
      sci = true;
      sciPlus = sec.at(i + 1) == QLatin1Char('+');
      ++i;
    }
  }
  // From the first '0' on, each integer placeholder demands a digit, even a '#': "0##" shows at
  // least three.
  const int minInt = intZeroFrom < 0 ? 0 : intPlaces - intZeroFrom;

  Decimal d = toDecimal(absValue);
  int exponent = 0;
  if (sci && !d.isZero()) {
    // The mantissa gets as many integer digits as there are placeholders, and the exponent takes
    // the rest. 12345 in "0.00E+00" has exp 5 and lead 1, so the exponent is 4 and the text
    // 1.23E+04.
    const int lead = qMax(1, intPlaces);
    exponent = d.exp - lead;
    d.exp = lead;
    d = roundDecimal(d, fracPlaces);
    // 9.999 in "0.00E+00" rounds to 10.00; the mantissa goes back to one integer digit and the
    // exponent rises to 1, giving 1.00E+01.
    if (d.exp > lead) {  // rounding carried into a new digit
      d.exp = lead;
      exponent += 1;
    }
  } else {
    d = roundDecimal(d, fracPlaces);
  }
  QString intDigits = intDigitsOf(d);
  while (intDigits.size() < minInt) intDigits.prepend(QLatin1Char('0'));
  // Zeros in '#' places are then trimmed from the end, down to the last '0' placeholder: 1.5 in
  // "0.0#" shows "5", not "50".
  QString frac = fracDigitsOf(d, fracPlaces);
  while (frac.size() > fracZeros && frac.endsWith(QLatin1Char('0'))) frac.chop(1);

  // Integer digits are right-aligned to the placeholders; extra ones go
  // with the first placeholder.
  const QString intText = thousands ? groupThousands(intDigits, fs.ThousandSeparator) : intDigits;
  // Map digits to placeholders: placeholder k shows digit (n - intPlaces + k).
  // With grouping we emit the whole grouped text at the first placeholder.
  QString out;
  // k and f count the integer and fraction placeholders already passed.
  int k = 0, f = 0;
  inFrac = false;
  bool expDone = false;
  quote = QChar();
  const int n = intDigits.size();
  for (int i = 0; i < sec.size(); ++i) {
    const QChar c = sec.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      else out.append(c);
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      continue;
    }
    // The exponent digits were written together with the E, so the placeholders after it must not
    // print again; outside quotes the rest of the section is skipped.
    if (sci && expDone) {
      continue;
    }
    if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && sci && i + 1 < sec.size() &&
        (sec.at(i + 1) == QLatin1Char('+') || sec.at(i + 1) == QLatin1Char('-'))) {
      QString e = QString::number(std::abs(exponent));
      while (e.size() < expZeros) e.prepend(QLatin1Char('0'));
      out.append(c);
      if (exponent < 0) out.append(QLatin1Char('-'));
      else if (sciPlus) out.append(QLatin1Char('+'));
      out.append(e);
      expDone = true;
      ++i;
      continue;
    }
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (inFrac) {
        if (f < frac.size()) out.append(frac.at(f));
        ++f;
      } else {
        if (thousands) {
          if (k == 0) out.append(intText);
        } else {
          // Digits beyond the placeholders are never cut off: 12345 in "00" writes "123" at the
          // first placeholder, then 4 and 5.
          if (k == 0 && n > intPlaces) out.append(intDigits.left(n - intPlaces));
          const int pos = n - intPlaces + k;
          // A negative pos is a placeholder with no digit to show. 7 in "#00" is padded to "07",
          // so the '#' has pos -1 and stays blank.
          if (pos >= 0) out.append(intDigits.at(pos));
        }
        ++k;
      }
    } else if (c == QLatin1Char('.')) {
      // With no integer placeholder the integer part goes just before the point: 12.5 in ".00"
      // gives 12.50.
      if (!inFrac && intPlaces == 0) out.append(intText);
      // The point disappears when no decimals are left, so 3 in "0.##" is plain 3.
      if (!inFrac && !frac.isEmpty()) out.append(fs.DecimalSeparator);
      inFrac = true;
    } else if (c == QLatin1Char(',')) {
      // grouping flag only
    } else {
      out.append(c);
    }
  }
  if (intPlaces == 0 && !inFrac && n > 0 && !sci) out.prepend(intText);
  return out;
}

} // namespace

// ---- numbers ----------------------------------------------------------------

QString FormatFloat(const QString& format, double value) {
  return FormatFloat(format, value, FormatSettings);
}

// The sections are positive;negative;zero. A missing or empty one falls back to the first, and an
// empty format gives the FloatToStr() text.
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (format.isEmpty()) return FloatToStr(value, fs);
  const QStringList sections = splitSections(format);
  QString sec = sections.at(0);
  bool negSection = false;
  // The choice looks at the value before rounding: 0.001 does not take the zero section, even
  // where it is shown as 0.00.
  if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
    sec = sections.at(2);
  } else if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
    sec = sections.at(1);
    // A negative section supplies its own sign or brackets: -5 in "0;(0)" gives (5), with no minus
    // added below.
    negSection = true;
  }
  QString text = formatSection(sec, value, fs);
  // For example, -0.001 in "0.00" comes out as 0.00 without a minus.
  if (value < 0 && !negSection) {
    // Keep the sign only when a non-zero digit is shown.
    bool nonZero = false;
    for (QChar c : text)
      if (c.isDigit() && c != QLatin1Char('0')) nonZero = true;
    if (nonZero) text.prepend(QLatin1Char('-'));
  }
  return text;
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

QString FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Also catches negative zero, which would otherwise print a minus.
  if (value == 0) return QStringLiteral("0");
  // Between 1E-4 and 1E15 the text is the 15-digit plain form, which the
  // library's shortest 'g' form gives directly (exports format millions of these).
  QString plain = QString::number(value, 'g', 15);
  // The 'g' form has no exponent within the plain range, so swapping the decimal mark is all that
  // is left to do.
  if (!plain.contains(QLatin1Char('e'))) return plain.replace(QLatin1Char('.'), fs.DecimalSeparator);
  const Decimal d = toDecimal(value);
  if (d.isZero()) return QStringLiteral("0");
  QString out;
  if (value < 0) out.append(QLatin1Char('-'));
  if (d.exp > 15 || d.exp < -3) {
    // Scientific text is put together from the digits: 1.5e20 is "15" with exp 21, giving 1.5E20.
    // Decimal has no digit before its point, hence exp - 1.
    out.append(d.digits.at(0));
    if (d.digits.size() > 1) {
      out.append(fs.DecimalSeparator);
      out.append(d.digits.mid(1));
    }
    out.append(QLatin1Char('E'));
    out.append(QString::number(d.exp - 1));
    return out;
  }
  QString intPart = intDigitsOf(d);
  if (intPart.isEmpty()) intPart = QStringLiteral("0");
  out.append(intPart);
  const int fracCount = d.digits.size() - d.exp;
  if (fracCount > 0) {
    out.append(fs.DecimalSeparator);
    out.append(fracDigitsOf(d, fracCount));
  }
  return out;
}

bool TryStrToFloat(const QString& text, double& value) {
  return TryStrToFloat(text, value, FormatSettings);
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  QString norm;
  norm.reserve(t.size());
  bool seenDigit = false, seenPoint = false, seenExp = false;
  for (int i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c.isDigit()) {
      norm.append(QChar(QLatin1Char('0').unicode() + c.digitValue()));
      seenDigit = true;
    } else if (c == fs.DecimalSeparator && !seenPoint && !seenExp) {
      norm.append(QLatin1Char('.'));
      seenPoint = true;
    } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
               (i == 0 || norm.endsWith(QLatin1Char('e')))) {
      norm.append(c);
    } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExp) {
      norm.append(QLatin1Char('e'));
      seenExp = true;
    } else {
      return false;
    }
  }
  if (!seenDigit) return false;
  bool ok = false;
  const double v = norm.toDouble(&ok);
  // Numbers too large for a double, such as 1e999, are refused instead of becoming infinity.
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings); }

double StrToFloat(const QString& text, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(text, v, fs))
    throw EConvertError(QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
  return v;
}

double StrToFloatDef(const QString& text, double def) {
  double v = 0;
  return TryStrToFloat(text, v) ? v : def;
}

bool TryStrToInt64(const QString& text, qint64& value) {
  QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  qint64 v = 0;
  bool neg = false;
  // The sign is taken off before the prefix test, so "-$FF" is read as -255.
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    neg = t.startsWith(QLatin1Char('-'));
    t = t.mid(1);
  }
  // Hexadecimal is accepted with either a '$' or a 0x prefix.
  if (t.startsWith(QLatin1Char('$'))) {
    v = t.mid(1).toLongLong(&ok, 16);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    v = t.mid(2).toLongLong(&ok, 16);
  } else {
    // Stops a second sign, inner spaces and separators from reaching toLongLong().
    for (QChar c : t)
      if (!c.isDigit()) return false;
    v = t.toLongLong(&ok, 10);
  }
  if (!ok) return false;
  value = neg ? -v : v;
  return true;
}

// Parses in 64 bits and then checks the range, so "$FFFFFFFF" is 4294967295 and fails instead of
// wrapping to -1.
bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX) return false;
  value = int(v);
  return true;
}

int StrToInt(const QString& text) {
  int v = 0;
  if (!TryStrToInt(text, v))
    throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
  return v;
}

qint64 StrToInt64(const QString& text) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v))
    throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
  return v;
}

int StrToIntDef(const QString& text, int def) {
  int v = 0;
  return TryStrToInt(text, v) ? v : def;
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString FormatNumber(double value, int digits) {
  QString fmt = QStringLiteral("#,##0");
  // With two digits the format becomes "#,##0.00"; zero or negative digits give no decimals.
  if (digits > 0) fmt += QLatin1Char('.') + QString(digits, QLatin1Char('0'));
  return FormatFloat(fmt, value);
}

QString CurrToStrF(double value, int digits) { return CurrToStrF(value, digits, FormatSettings); }

QString CurrToStrF(double value, int digits, const TFormatSettings& fs) {
  // A negative count asks for the number of decimals in the settings.
  if (digits < 0) digits = fs.CurrencyDecimals;
  QString fmt = QStringLiteral("#,##0");
  if (digits > 0) fmt += QLatin1Char('.') + QString(digits, QLatin1Char('0'));
  // The magnitude alone is formatted, since the layouts below place the sign themselves.
  const QString num = FormatFloat(fmt, std::fabs(value), fs);
  const QString& c = fs.CurrencyString;
  // An amount that rounds to zero counts as positive: -0.001 with two decimals shows 0.00 and gets
  // no sign or brackets.
  bool negative = value < 0 && num.contains(QRegularExpression(QStringLiteral("[1-9]")));
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return num + c;
      case 2: return c + QLatin1Char(' ') + num;
      case 3: return num + QLatin1Char(' ') + c;
      default: return c + num;
    }
  }
  // Each case is one arrangement of sign, symbol and number: for -5 and the symbol €, case 8 gives
  // "-5 €" and case 0 gives "(€5)". Value 1 and unlisted values use the default, "-€5".
  switch (fs.NegCurrFormat) {
    case 0: return QLatin1Char('(') + c + num + QLatin1Char(')');
    case 2: return c + QLatin1Char('-') + num;
    case 3: return c + num + QLatin1Char('-');
    case 4: return QLatin1Char('(') + num + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + num + c;
    case 6: return num + QLatin1Char('-') + c;
    case 7: return num + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + num + QLatin1Char(' ') + c;
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + num;
    case 10: return num + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + num + QLatin1Char('-');
    case 12: return c + QLatin1String(" -") + num;
    case 13: return num + QLatin1String("- ") + c;
    case 14: return QLatin1String("(") + c + QLatin1Char(' ') + num + QLatin1Char(')');
    case 15: return QLatin1Char('(') + num + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('-') + c + num;
  }
}

// ---- dates -------------------------------------------------------------------

namespace {

// Pads with zeros but does not cut: 7 at width 2 is "07", and 123 stays "123".
QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

bool startsWithCI(const QString& s, int pos, const char* what) {
  return s.mid(pos, int(qstrlen(what))).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Appends dt to out as fmt directs. The letters c, t and a run of five or more d expand to formats
// from the settings through a recursive call; depth stops settings formats that refer to
// themselves from recursing without end.
void formatInto(QString& out, const QString& fmt, const QDateTime& dt, const TFormatSettings& fs,
                int depth) {
  const QDate date = dt.date();
  const QTime time = dt.time().isValid() ? dt.time() : QTime(0, 0);
  // A 12-hour clock applies to the whole format, and the marker usually follows the hour, so it
  // has to be known before the loop starts.
  const bool ampm = fmt.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                    fmt.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                    fmt.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
  // Tells minutes from months for the letter m. Separators and literals leave it set, so the mm in
  // "hh:mm" means minutes, while the mm in "dd/mm" means the month.
  bool lastWasHour = false;
  int i = 0;
  const int n = fmt.size();
  auto runLength = [&](QChar c) {
    int j = i;
    while (j < n && fmt.at(j).toLower() == c.toLower()) ++j;
    return j - i;
  };
  while (i < n) {
    const QChar c = fmt.at(i);
    const QChar lc = c.toLower();
    // Quoted text is copied literally. An unclosed quote runs to the end of the format, where i
    // passes n and the loop stops.
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int j = i + 1;
      while (j < n && fmt.at(j) != c) out.append(fmt.at(j++));
      i = j + 1;
      continue;
    }
    if (c == QLatin1Char('/')) {
      out.append(fs.DateSeparator);
      ++i;
      continue;
    }
    if (c == QLatin1Char(':')) {
      out.append(fs.TimeSeparator);
      ++i;
      continue;
    }
    if (lc == QLatin1Char('a')) {
      const bool pm = time.hour() >= 12;
      if (startsWithCI(fmt, i, "am/pm")) {
        // The marker is cut from the format itself and keeps its letter case: "AM/PM" prints PM
        // and "am/pm" prints pm.
        const QString tok = fmt.mid(i, 5);
        out.append(pm ? tok.mid(3, 2) : tok.left(2));
        i += 5;
      } else if (startsWithCI(fmt, i, "a/p")) {
        const QString tok = fmt.mid(i, 3);
        out.append(pm ? tok.mid(2, 1) : tok.left(1));
        i += 3;
      } else if (startsWithCI(fmt, i, "ampm")) {
        out.append(pm ? fs.TimePMString : fs.TimeAMString);
        i += 4;
      } else {
        out.append(c);
        ++i;
      }
      continue;
    }
    if (lc == QLatin1Char('c') && depth < 2) {
      formatInto(out, fs.ShortDateFormat, dt, fs, depth + 1);
      // Midnight is left out, so a value without a time of day prints as the date alone.
      if (time != QTime(0, 0)) {
        out.append(QLatin1Char(' '));
        formatInto(out, fs.LongTimeFormat, dt, fs, depth + 1);
      }
      ++i;
      lastWasHour = false;
      continue;
    }
    // Only these letters form runs whose length selects a style; other characters are taken one at
    // a time.
    const int len = (lc == QLatin1Char('d') || lc == QLatin1Char('m') || lc == QLatin1Char('y') ||
                     lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s') ||
                     lc == QLatin1Char('z') || lc == QLatin1Char('t'))
                        ? runLength(c)
                        : 1;
    if (lc == QLatin1Char('d')) {
      // QDate numbers Sunday as 7, and the % 7 turns it into 0, so both day-name lists must begin
      // with Sunday.
      if (len == 1) out.append(QString::number(date.day()));
      else if (len == 2) out.append(pad(date.day(), 2));
      else if (len == 3) out.append(fs.ShortDayNames.value(date.dayOfWeek() % 7));
      else if (len == 4) out.append(fs.LongDayNames.value(date.dayOfWeek() % 7));
      else if (len == 5 && depth < 2) formatInto(out, fs.ShortDateFormat, dt, fs, depth + 1);
      else if (depth < 2) formatInto(out, fs.LongDateFormat, dt, fs, depth + 1);
      lastWasHour = false;
    } else if (lc == QLatin1Char('m')) {
      // Three or more m give a month name even after an hour.
      if (lastWasHour && len <= 2) {
        out.append(len == 1 ? QString::number(time.minute()) : pad(time.minute(), 2));
      } else if (len == 1) {
        out.append(QString::number(date.month()));
      } else if (len == 2) {
        out.append(pad(date.month(), 2));
      } else if (len == 3) {
        out.append(fs.ShortMonthNames.value(date.month() - 1));
      } else {
        out.append(fs.LongMonthNames.value(date.month() - 1));
      }
      lastWasHour = false;
    } else if (lc == QLatin1Char('y')) {
      // One or two y give two digits, 2005 as "05"; longer runs give at least four.
      if (len <= 2) out.append(pad(date.year() % 100, 2));
      else out.append(pad(date.year(), 4));
      lastWasHour = false;
    } else if (lc == QLatin1Char('h')) {
      int h = time.hour();
      if (ampm) {
        // Hour 0 becomes 12 and 13 becomes 1.
        h %= 12;
        if (h == 0) h = 12;
      }
      out.append(len == 1 ? QString::number(h) : pad(h, 2));
      lastWasHour = true;
    } else if (lc == QLatin1Char('n')) {
      out.append(len == 1 ? QString::number(time.minute()) : pad(time.minute(), 2));
      lastWasHour = false;
    } else if (lc == QLatin1Char('s')) {
      out.append(len == 1 ? QString::number(time.second()) : pad(time.second(), 2));
      lastWasHour = false;
    } else if (lc == QLatin1Char('z')) {
      // 7 ms prints as 7 with z or zz and as 007 with zzz.
      out.append(len < 3 ? QString::number(time.msec()) : pad(time.msec(), 3));
      lastWasHour = false;
    } else if (lc == QLatin1Char('t')) {
      if (depth < 2)
        formatInto(out, len == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
      lastWasHour = false;
    } else {
      out.append(c);
    }
    i += len;
  }
}

int currentYear() { return QDate::currentDate().year(); }

// Places a year of one or two digits in the hundred years that start 50 years before the current
// one. If the current year is 2024, base is 1974: 80 becomes 1980, while 30 first becomes 1930,
// lies before base and moves to 2030. Longer years are kept as typed.
int expandYear(int y, int digits) {
  if (digits > 2) return y;
  const int base = currentYear() - 50;
  y += base / 100 * 100;
  if (y < base) y += 100;
  return y;
}

// Reads up to three numbers separated by the date separator, from pos.
bool scanDate(const QString& s, int& pos, QDate& out, const TFormatSettings& fs) {
  const QString f = fs.ShortDateFormat.toLower();
  // The order of d, m and y in the format.
  QString order;
  // "dd/mm/yyyy" reduces to "dmy"; repeated letters and separators are ignored.
  for (QChar c : f) {
    if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) &&
        !order.contains(c))
      order.append(c);
  }
  // A format that lacks the day, the month or the year is read as day, month, year.
  if (order.size() != 3) order = QStringLiteral("dmy");
  int nums[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  const int n = s.size();
  while (pos < n && s.at(pos) == QLatin1Char(' ')) ++pos;
  while (count < 3) {
    int start = pos;
    int v = 0;
    while (pos < n && s.at(pos).isDigit() && pos - start < 4) {
      v = v * 10 + s.at(pos).digitValue();
      ++pos;
    }
    // Each separator must be followed by a number, so "1/2/" fails.
    if (pos == start) return false;
    if (pos < n && s.at(pos).isDigit()) return false;  // more than 4 digits
    nums[count] = v;
    digits[count] = pos - start;
    ++count;
    // A separator after the third number stays unread, and atEnd() then reports it as leftover
    // text.
    if (pos < n && s.at(pos) == fs.DateSeparator && count < 3) {
      ++pos;
      continue;
    }
    break;
  }
  int d = 0, m = 0, y = 0, yDigits = 4;
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      const QChar c = order.at(i);
      if (c == QLatin1Char('d')) d = nums[i];
      else if (c == QLatin1Char('m')) m = nums[i];
      else {
        y = nums[i];
        yDigits = digits[i];
      }
    }
    y = expandYear(y, yDigits);
  } else if (count == 2) {
    // Day and month in the format's order; the year is the current one.
    const QString dm = QString(order).remove(QLatin1Char('y'));
    if (dm.startsWith(QLatin1Char('d'))) {
      d = nums[0];
      m = nums[1];
    } else {
      m = nums[0];
      d = nums[1];
    }
    y = currentYear();
  } else {
    return false;
  }
  // QDate rejects impossible days such as 31/2. out is set on success alone, but pos may have
  // moved on a failure, so a caller that tries again must reset it.
  const QDate date(y, m, d);
  if (!date.isValid()) return false;
  out = date;
  return true;
}

// Reads hours and optionally minutes, seconds and milliseconds, then an optional am/pm marker. A
// lone "8" is 08:00.
bool scanTime(const QString& s, int& pos, QTime& out, const TFormatSettings& fs) {
  const int n = s.size();
  while (pos < n && s.at(pos) == QLatin1Char(' ')) ++pos;
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  while (count < 4) {
    const int start = pos;
    int v = 0;
    while (pos < n && s.at(pos).isDigit() && pos - start < 3) {
      v = v * 10 + s.at(pos).digitValue();
      ++pos;
    }
    if (pos == start) return false;
    parts[count++] = v;
    if (count < 3 && pos < n && s.at(pos) == fs.TimeSeparator) {
      ++pos;
      continue;
    }
    // The fourth part follows a point or the decimal mark instead of the time separator, and is
    // taken as a count of milliseconds.
    if (count == 3 && pos < n && (s.at(pos) == QLatin1Char('.') || s.at(pos) == fs.DecimalSeparator)) {
      ++pos;
      continue;
    }
    break;
  }
  while (pos < n && s.at(pos) == QLatin1Char(' ')) ++pos;
  int h = parts[0];
  const QString rest = s.mid(pos);
  auto eat = [&](const QString& tok) {
    // The empty check matters because every text starts with an empty string, so an unset marker
    // in the settings would otherwise match.
    if (!tok.isEmpty() && rest.startsWith(tok, Qt::CaseInsensitive)) {
      pos += tok.size();
      return true;
    }
    return false;
  };
  bool pm = false, am = false;
  if (eat(QStringLiteral("pm")) || eat(fs.TimePMString)) pm = true;
  else if (eat(QStringLiteral("am")) || eat(fs.TimeAMString)) am = true;
  if (am || pm) {
    // With a marker the hour must be 1 to 12: 3 pm becomes 15, 12 pm stays 12 and 12 am becomes 0.
    if (h < 1 || h > 12) return false;
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
  }
  const QTime t(h, parts[1], parts[2], parts[3]);
  if (!t.isValid()) return false;
  out = t;
  return true;
}

// Trailing spaces are tolerated; anything else after the value makes the whole text invalid.
bool atEnd(const QString& s, int pos) {
  while (pos < s.size() && s.at(pos) == QLatin1Char(' ')) ++pos;
  return pos >= s.size();
}

} // namespace

QString FormatDateTime(const QString& format, const QDateTime& value) {
  return FormatDateTime(format, value, FormatSettings);
}

QString FormatDateTime(const QString& format, const QDateTime& value, const TFormatSettings& fs) {
  QDateTime dt = value;
  // An invalid value is shown as midnight of the zero date, not as an empty text.
  if (!dt.isValid()) dt = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  QString out;
  formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, dt, fs, 0);
  return out;
}

// A day or a time of day alone is formatted as universal time: nothing of
// it depends on the time zone, and a local midnight that a daylight-saving
// change skips must not move the day (it also spares a zone look-up per value).
QString FormatDateTime(const QString& format, const QDate& value) {
  return FormatDateTime(format, QDateTime(value, QTime(0, 0), Qt::UTC));
}

QString DateToStr(const QDate& value) { return FormatDateTime(FormatSettings.ShortDateFormat, value); }
QString DateToStr(const QDateTime& value) {
  return FormatDateTime(FormatSettings.ShortDateFormat, value);
}
// The date is a mere carrier, as formatInto() needs a complete QDateTime.
QString TimeToStr(const QTime& value) {
  return FormatDateTime(FormatSettings.LongTimeFormat, QDateTime(QDate(1899, 12, 30), value, Qt::UTC));
}
QString TimeToStr(const QDateTime& value) {
  return FormatDateTime(FormatSettings.LongTimeFormat, value);
}
QString DateTimeToStr(const QDateTime& value) { return FormatDateTime(QStringLiteral("c"), value); }

bool TryStrToDate(const QString& text, QDate& value) {
  return TryStrToDate(text, value, FormatSettings);
}

bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs) {
  int pos = 0;
  QDate d;
  // The scanners accept a valid beginning, so atEnd() is what refuses trailing text such as
  // "1/2/2024 x".
  if (!scanDate(text, pos, d, fs) || !atEnd(text, pos)) return false;
  value = d;
  return true;
}

QDate StrToDate(const QString& text) { return StrToDate(text, FormatSettings); }

QDate StrToDate(const QString& text, const TFormatSettings& fs) {
  QDate d;
  if (!TryStrToDate(text, d, fs))
    throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
  return d;
}

bool TryStrToTime(const QString& text, QTime& value) {
  int pos = 0;
  QTime t;
  if (!scanTime(text, pos, t, FormatSettings) || !atEnd(text, pos)) return false;
  value = t;
  return true;
}

QTime StrToTime(const QString& text) {
  QTime t;
  if (!TryStrToTime(text, t))
    throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
  return t;
}

bool TryStrToDateTime(const QString& text, QDateTime& value) {
  return TryStrToDateTime(text, value, FormatSettings);
}

bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs) {
  int pos = 0;
  QDate d;
  // "10:30" fails as a date because scanDate() finds a single number before the colon, and the
  // text is then tried as a time.
  if (!scanDate(text, pos, d, fs)) {
    // A time alone is the time on the zero date.
    pos = 0;
    QTime t;
    if (!scanTime(text, pos, t, fs) || !atEnd(text, pos)) return false;
    value = QDateTime(QDate(1899, 12, 30), t);
    return true;
  }
  // A date with nothing after it stands for midnight.
  QTime t(0, 0);
  if (!atEnd(text, pos)) {
    if (!scanTime(text, pos, t, fs) || !atEnd(text, pos)) return false;
  }
  value = QDateTime(d, t);
  return true;
}

QDateTime StrToDateTime(const QString& text) { return StrToDateTime(text, FormatSettings); }

QDateTime StrToDateTime(const QString& text, const TFormatSettings& fs) {
  QDateTime v;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
  return v;
}

namespace {
// Day 0 for both conversions below.
const QDate kZeroDate(1899, 12, 30);
}

double DateTimeToDouble(const QDateTime& value) {
  // An invalid value gives 0, the same number as midnight of the zero date.
  if (!value.isValid()) return 0;
  const double days = double(kZeroDate.daysTo(value.date()));
  const QTime t = value.time().isValid() ? value.time() : QTime(0, 0);
  // The day's milliseconds as a fraction of 86400000: 1900-01-01 18:00 is 2.75.
  const double frac = t.msecsSinceStartOfDay() / 86400000.0;
  return days + frac;
}

QDateTime DoubleToDateTime(double value) {
  // floor() keeps the fraction non-negative before day 0 as well: -0.25 is day -1 at 18:00, the
  // inverse of DateTimeToDouble().
  const double days = std::floor(value);
  qint64 ms = qRound64((value - days) * 86400000.0);
  qint64 d = qint64(days);
  // Rounding can fill the day: 1.9999999999 gives 86400000 ms, which is not a valid time of day,
  // so it becomes midnight of day 2.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++d;
  }
  return QDateTime(kZeroDate.addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
