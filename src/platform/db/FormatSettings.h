#pragma once
// Process-wide number and date formats, and the conversions that use them.
// Format strings follow the classic Pascal-runtime rules: FormatFloat takes
// "0", "#", ".", ",", "E+", quoted literals and ";" sections; FormatDateTime
// takes d dd ddd dddd ddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p ampm c t tt, case-insensitive, where "m"/"mm" right after an hour
// means minutes, "/" is DateSeparator, ":" is TimeSeparator and text in
// single or double quotes is copied as it stands.
// Dates travel as QDateTime (an invalid QDateTime is "no date"); the classic
// numeric date-time (days since 1899-12-30, fraction = time of day) is
// available through DateTimeToDouble/DoubleToDateTime.
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

struct TFormatSettings {
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QString CurrencyString = QStringLiteral("$");
  int CurrencyDecimals = 2;
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int CurrencyFormat = 0;
  // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
  // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)"
  int NegCurrFormat = 1;
  QString TimeAMString = QStringLiteral("a.m.");
  QString TimePMString = QStringLiteral("p.m.");
  QStringList ShortMonthNames = {"ene", "feb", "mar", "abr", "may", "jun",
                                 "jul", "ago", "sep", "oct", "nov", "dic"};
  QStringList LongMonthNames = {"enero", "febrero", "marzo", "abril", "mayo", "junio",
                                "julio", "agosto", "septiembre", "octubre", "noviembre",
                                "diciembre"};
  // Sunday first, as in the classic runtime.
  QStringList ShortDayNames = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
  QStringList LongDayNames = {"domingo", "lunes", "martes", "miércoles", "jueves",
                              "viernes", "sábado"};
};

// The process-wide settings (read and written by any code on the UI thread).
extern TFormatSettings FormatSettings;

// Restores every setting to its default (used by tests).
void ResetFormatSettings();

// ---- numbers -------------------------------------------------------------
// FormatFloat("#,##0.00", 1234.5) == "1,234.50" (with the current separators).
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs);
// Shortest general text, up to 15 significant digits, DecimalSeparator.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& fs);
// Accepts DecimalSeparator (and no thousand separators), sign, exponent,
// surrounding blanks. EConvertError "'<text>' no es un valor de punto flotante válido".
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& fs);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs);
double StrToFloatDef(const QString& text, double def);
// Decimal or $hex. EConvertError "'<text>' no es un valor entero válido".
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
int StrToIntDef(const QString& text, int def);
QString IntToStr(qint64 value);
// Currency text: CurrencyString placed by CurrencyFormat/NegCurrFormat,
// thousand separators, digits decimals (-1 = CurrencyDecimals).
QString CurrToStrF(double value, int digits = -1);
QString CurrToStrF(double value, int digits, const TFormatSettings& fs);
// Fixed text with thousand separators: FormatNumber(1234.5, 2) == "1,234.50".
QString FormatNumber(double value, int digits);

// ---- dates ---------------------------------------------------------------
QString FormatDateTime(const QString& format, const QDateTime& value);
QString FormatDateTime(const QString& format, const QDateTime& value, const TFormatSettings& fs);
QString FormatDateTime(const QString& format, const QDate& value);
QString DateToStr(const QDate& value);
QString DateToStr(const QDateTime& value);
QString TimeToStr(const QTime& value);
QString TimeToStr(const QDateTime& value);
// Date and LongTimeFormat; the time part is left out when it is midnight.
QString DateTimeToStr(const QDateTime& value);

// Parse in the order of ShortDateFormat (d, m, y), separated by DateSeparator;
// two-digit years fall within 50 years before the current year or after it
// (the classic century window); a missing year is the current one.
// EConvertError "'<text>' no es una fecha válida".
QDate StrToDate(const QString& text);
QDate StrToDate(const QString& text, const TFormatSettings& fs);
bool TryStrToDate(const QString& text, QDate& value);
bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs);
// "h[:n[:s[.z]]]" with optional am/pm. EConvertError "'<text>' no es una hora válida".
QTime StrToTime(const QString& text);
bool TryStrToTime(const QString& text, QTime& value);
// A date, optionally followed by a blank and a time.
// EConvertError "'<text>' no es una fecha y hora válida".
QDateTime StrToDateTime(const QString& text);
QDateTime StrToDateTime(const QString& text, const TFormatSettings& fs);
bool TryStrToDateTime(const QString& text, QDateTime& value);
bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs);

// Days since 1899-12-30; fraction = part of the day. Invalid -> 0.
double DateTimeToDouble(const QDateTime& value);
QDateTime DoubleToDateTime(double value);
