#pragma once
// The spreadsheet rules shared by both export routes: the row and column
// limits of the installed spreadsheet version, column letters, the number
// mask and date format each column gets, and the translation of the
// system's date formats into spreadsheet format codes.
#include "platform/db/DbErrors.h"
#include "platform/db/FormatSettings.h"

#include <QString>

class TField;

// More columns asked for than the spreadsheet version allows.
class EMaxColumnsReached : public Exception {
 public:
  explicit EMaxColumnsReached(int maxCols);
};

struct RecRestriccionesExcel {
  int MaxNumRows = 1048576;
  int MaxNumCols = 16384;
};

namespace excel {

// The spreadsheet version recorded in the user's registry (16, 15, 14, 12,
// 11, 10, 9 or 8; 99 when none is recorded).
int DetectarVersionExcel();
RecRestriccionesExcel RestriccionesDeVersion(int version);

// A, B, ..., Z, AA, AB ... for column n (1-based). EMaxColumnsReached when
// n is above maxCols.
QString LetraColumna(int n, int maxCols);

// Every "." of a mask becomes the decimal separator, every "," the
// thousands separator.
QString SustituirSeparadores(const QString& mask, const TFormatSettings& fs);

// The system's date-time format as spreadsheet format codes (an AM/PM
// marker cuts the format there and is put back at its end).
QString TraducirFormatoFecha(const QString& format, const TFormatSettings& fs);

// Employee, responsible and representative codes and identification
// numbers are held as floats but are codes: they get no thousands mask.
bool EsColumnaIdentificacion(const TField& f);
bool EsCampoFlotante(const TField& f);
bool EsCampoEntero(const TField& f);
bool EsCampoFecha(const TField& f);
bool EsCampoTexto(const TField& f);

// The mask of a numeric column: currency, display format or "#,##0." with
// the currency decimals for floats; display format or "0" for integers and
// identification columns. zeros: the "0" default, the second is the
// fallback of the row writer without a spreadsheet program ("###0.").
QString MascaraNumerica(const TField& f, const TFormatSettings& fs);
QString MascaraTextoNumerico(const TField& f, const TFormatSettings& fs);

// The date format of a date, time or date-time column, before translation;
// a date-time column shows the time only when withTime.
QString FormatoFecha(const TField& f, bool withTime, const TFormatSettings& fs);

// The cell format code of a column for the spreadsheet file: "@" for text,
// the numeric mask, a translated date format, empty for Boolean (general).
QString FormatoCelda(const TField& f, bool withTime, const TFormatSettings& fs);

}  // namespace excel
