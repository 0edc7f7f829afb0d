#pragma once
// Money amounts in Spanish words for printed reports: integer part, currency
// name, cents, closing word and a run of asterisks, with the currency words
// taken from the suite's text settings file on every call.
#include <QString>

// The amount in words. Integer parts of 16 or more digits (and values that
// are not numbers) raise EConvertError.
QString MontoEnLetras(long double pExValor);

// The amount-text selector: the settings section read is "MONTO" when it is
// 1, else "MONTO" followed by it (starts at 0, so "MONTO0").
short& AmountTextSelector();

namespace amountwords {

// The words of a run of decimal digits (no sign, at most 15 digits), each
// word followed by its blank(s); "0" gives the empty text.
QString DigitsInWords(const QString& digits);

}  // namespace amountwords
