#pragma once
// Link columns of the data grid: the condition built from the current
// record, the target a link opens (a program of the suite or a web address
// whose "K=" parameter carries the condition) and the reversible encoding of
// that parameter, shared with the web application that receives it.
#include <QString>
#include <QStringList>
#include <functional>

// Encoding of a link parameter: every character code is offset by a fixed
// constant, the characters are reordered taking positions alternately from
// the front and from the back (first, last, second, second to last, ...)
// and each resulting code is written as three decimal digits.
// A character whose offset code would need more than three digits is sent
// as "?".
QString CodificarParametro(const QString& texto);
// The inverse; a trailing group of fewer than three digits is ignored and a
// group that is not a number decodes to "?".
QString DecodificarParametro(const QString& texto);

namespace GridLink {

// The fixed offset added to every character code.
constexpr int kOffset = 73;

// "AND UPPER(F) = UPPER ('text')" for a string field (quotes doubled),
// "AND F=text" for any other field, empty when the text is empty.
QString condition(bool stringField, const QString& fieldName, const QString& text);

// A target containing "HTTP" (any case) is a web address, otherwise a program.
bool isWebAddress(const QString& target);

// The web address with its "K=" parameter rewritten for the company and the
// condition: decoded, the leading digits of its third "&" element replaced
// by the company code wherever they occur in that element, the condition
// appended in double quotes (after "&" while the parameter holds fewer than
// six "&", after a blank otherwise), encoded again. An address without
// "K=" gets the encoded condition appended after a new "K=".
QString webAddress(const QString& target, const QString& company, const QString& condition);

// A program target: the program and its own arguments (split like a command
// line) followed by the condition as one argument.
struct ProgramCall {
  QString program;
  QStringList arguments;
};
ProgramCall programCall(const QString& target, const QString& condition);

// The parameters library of the suite and its export that sets the launch
// marker read by a module at its start-up.
inline const QString kParamsLibrary = QStringLiteral("VMiParams.dll");
inline const QString kParamsMissing = QStringLiteral(
    "No ha sido posible encontrar la librería de parámetros Velmor Mirtela: VMiParams.dll\r"
    "Verifique con el administrador del sistema por favor.");
// The identification text handed to SetParams.
inline const QString kSuiteIdentification = QStringLiteral("VelmoR|Linux|1.0");

// Loads the parameters library and calls SetParams(text). Raises Exception
// with kParamsMissing when the library or its export cannot be found.
// Tests may replace it.
extern std::function<void(const QString& text)> setLaunchMarker;
void setLaunchMarkerThroughLibrary(const QString& text);

}  // namespace GridLink
