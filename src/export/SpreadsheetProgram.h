#pragma once
// The desktop's spreadsheet program that shows an exported workbook: the
// setting VELMOR_SPREADSHEET names it; unset, the desktop's opener
// (xdg-open) opens the file; set to an empty text, there is none and the
// export asks where to save the file instead.
#include <QString>

namespace excel {

// True when a program (or the desktop's opener) can show a workbook.
bool HaySpreadsheet();
// Opens fileName in it through the Ui service; false when that failed.
bool MostrarEnSpreadsheet(const QString& fileName);

}  // namespace excel
