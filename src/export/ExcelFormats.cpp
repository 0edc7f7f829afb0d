/*
 * Works out what a spreadsheet export needs: the sheet limits of the installed Excel version,
 * column letters and a format mask for each field. FormatoCelda picks the mask by field type: text
 * is marked as text, numbers go through MascaraNumerica, and dates through FormatoFecha and then
 * TraducirFormatoFecha. Number masks keep "." and "," in neutral form, while date masks are
 * rewritten from the local separators and letters. SustituirSeparadores is a separate step that
 * puts local separators into a mask.
 */
#include "export/ExcelFormats.h"

#include "platform/Registry.h"
#include "platform/db/Fields.h"

#include <algorithm>

using remote::FieldType;

EMaxColumnsReached::EMaxColumnsReached(int maxCols)
    : Exception(QString::fromUtf8("El número máximo de columnas (%1) ha sido alcanzado.").arg(maxCols)) {}

namespace excel {

int DetectarVersionExcel() {
  const platform::Registry reg;
  // Newest first, so with several versions registered the highest one is returned.
  const struct { const char* key; int version; } known[] = {
      {"16.0", 16}, {"15.0", 15}, {"14.0", 14}, {"12.0", 12},
      {"11.0", 11}, {"10.0", 10}, {"9.0", 9},   {"8.0", 8}};
  for (const auto& k : known)
    if (reg.keyExists(QStringLiteral("\\Software\\Microsoft\\Office\\%1\\Excel").arg(QLatin1String(k.key))))
      return k.version;
  // No known key found; RestriccionesDeVersion gives this value the larger limits.
  return 99;
}

RecRestriccionesExcel RestriccionesDeVersion(int version) {
  if (version >= 8 && version <= 11) return {65536, 256};
  return {1048576, 16384};
}

// Letters act as digits from 1 to 26 with no zero, hence the n - 1 in both steps. For 28, 27 % 26
// gives B and 27 / 26 leaves 1, which gives A: "AB". Column 26 gives Z and leaves 0.
QString LetraColumna(int n, int maxCols) {
  if (n > maxCols || n < 1) throw EMaxColumnsReached(maxCols);
  QString out;
  while (n > 0) {
    out.prepend(QChar(u'A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return out;
}

QString SustituirSeparadores(const QString& mask, const TFormatSettings& fs) {
  QString out = mask;
  // One pass over the characters, so a separator just written is not replaced again. With "," for
  // decimals and "." for thousands, "#,##0.00" becomes "#.##0,00".
  for (QChar& c : out) {
    if (c == u'.') c = fs.DecimalSeparator;
    else if (c == u',') c = fs.ThousandSeparator;
  }
  return out;
}

namespace {

// Spreadsheet format codes of the file format (its international settings
// as stored: English letters, "/" and ":" stand for the reader's separators).
constexpr char16_t kHour = u'h', kMinute = u'm', kSecond = u's', kYear = u'y', kMonth = u'm', kDay = u'd';
constexpr char16_t kDateSep = u'/', kTimeSep = u':';

QString replaceLetter(QString s, QChar from, QChar to) {
  for (QChar& c : s)
    if (c.toLower() == from.toLower()) c = to;
  return s;
}

}  // namespace

// With "-" as date separator and ":" as time separator, "dd-mm-yyyy hh:nn AMPM" becomes
// "dd/mm/yyyy hh:mm AM/PM".
QString TraducirFormatoFecha(const QString& format, const TFormatSettings& fs) {
  QString f = format;
  bool ampm = false;
  const QString upper = f.toUpper();
  for (const QString marker : {QStringLiteral("AM/PM"), QStringLiteral("AMPM")}) {
    const int at = upper.indexOf(marker);
    if (at >= 0) {
      // The marker is cut off before the letters are replaced, because its M would be taken for a
      // month letter. Text after the marker is dropped with it.
      f = f.left(at).trimmed();
      ampm = true;
      break;
    }
  }
  f = replaceLetter(f, u'h', kHour);
  // Minutes and months share the letter m in the result; Excel reads it as minutes next to hours
  // or seconds.
  f = replaceLetter(f, u'n', kMinute);
  f = replaceLetter(f, u's', kSecond);
  f.replace(fs.DateSeparator, QChar(kDateSep));
  f.replace(fs.TimeSeparator, QChar(kTimeSep));
  f = replaceLetter(f, u'y', kYear);
  f = replaceLetter(f, u'm', kMonth);
  f = replaceLetter(f, u'd', kDay);
  if (ampm) f += QStringLiteral(" AM/PM");
  return f;
}

// Identification numbers must not be shown as amounts, so the mask functions use this to skip
// grouping and decimals for them.
bool EsColumnaIdentificacion(const TField& f) {
  const QString name = f.FieldName().toUpper();
  if (name == u"COD_EMPL" || name == u"COD_RESP" || name == u"COD_FREP") return true;
  // The whole label is upper-cased, accents too, so "Identificación"
  // is found as well as "IDENTIFICACION".
  const QString label = f.DisplayLabel().toUpper();
  return label.contains(QString::fromUtf8("IDENTIFICACIÓN")) || label.contains(QStringLiteral("IDENTIFICACION"));
}

bool EsCampoFlotante(const TField& f) {
  const FieldType t = f.DataType();
  return t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}

bool EsCampoEntero(const TField& f) {
  const FieldType t = f.DataType();
  return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::LargeInt;
}

bool EsCampoFecha(const TField& f) {
  const FieldType t = f.DataType();
  return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

bool EsCampoTexto(const TField& f) {
  const FieldType t = f.DataType();
  return t == FieldType::String || t == FieldType::FixedString || t == FieldType::WideString ||
         t == FieldType::Memo;
}

namespace {

// The currency decimals also set the decimals of plain floating fields; a negative count gives
// none.
QString zeros(const TFormatSettings& fs) { return QString(qMax(0, fs.CurrencyDecimals), u'0'); }

QString floatMask(const TField& f, const TFormatSettings& fs, const QString& plainDefault) {
  // Currency comes first, so the field's own DisplayFormat is not used for it. The symbol "Kr"
  // with two decimals gives "Kr" in quotes followed by " #,##0.00".
  if (f.DataType() == FieldType::Currency || f.Currency()) {
    // Letters of a currency symbol would read as format codes ("s" is
    // seconds), so such a symbol goes in quotes; "$" and "€" stand as they are.
    QString symbol = fs.CurrencyString;
    if (std::any_of(symbol.begin(), symbol.end(), [](QChar c) { return c.isLetter(); }))
      symbol = u'"' + symbol + u'"';
    return symbol + QStringLiteral(" #,##0.") + zeros(fs);
  }
  if (!f.DisplayFormat().isEmpty()) return f.DisplayFormat();
  return plainDefault + zeros(fs);
}

}  // namespace

// With two decimals a plain floating field gives "#,##0.00"; integers and identification columns
// give "0" unless they have a DisplayFormat.
QString MascaraNumerica(const TField& f, const TFormatSettings& fs) {
  if (EsCampoFlotante(f) && !EsColumnaIdentificacion(f)) return floatMask(f, fs, QStringLiteral("#,##0."));
  return f.DisplayFormat().isEmpty() ? QStringLiteral("0") : f.DisplayFormat();
}

// Differs from MascaraNumerica in having no thousands grouping by default, and in returning an
// empty mask for other fields without a DisplayFormat.
QString MascaraTextoNumerico(const TField& f, const TFormatSettings& fs) {
  if (EsCampoFlotante(f) && !EsColumnaIdentificacion(f)) return floatMask(f, fs, QStringLiteral("###0."));
  return f.DisplayFormat();
}

// withTime matters just for DateTime fields without a DisplayFormat.
QString FormatoFecha(const TField& f, bool withTime, const TFormatSettings& fs) {
  if (!f.DisplayFormat().isEmpty()) return f.DisplayFormat();
  switch (f.DataType()) {
    case FieldType::Time: return fs.ShortTimeFormat;
    case FieldType::DateTime:
      return withTime ? fs.ShortDateFormat + u' ' + fs.ShortTimeFormat : fs.ShortDateFormat;
    default: return fs.ShortDateFormat;
  }
}

QString FormatoCelda(const TField& f, bool withTime, const TFormatSettings& fs) {
  if (EsCampoTexto(f)) return QStringLiteral("@");
  if (EsCampoFlotante(f) || EsCampoEntero(f)) {
    // The file keeps number masks in their neutral form ("." decimals,
    // "," thousands); the reader shows them with its own separators.
    return MascaraNumerica(f, fs);
  }
  if (EsCampoFecha(f)) return TraducirFormatoFecha(FormatoFecha(f, withTime, fs), fs);
  // Types outside the text, number and date groups get no mask.
  return QString();
}

}  // namespace excel
