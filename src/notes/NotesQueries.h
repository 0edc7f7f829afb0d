#pragma once
// The statements of the notes: which notes a user sees (the count behind
// the button's glyph and the list of the window), the next note number and
// the attached files of a note. Form notes have no field; field notes are
// those of one value of one field.
#include <QString>

namespace notes {

// The count of notes (EXISTE) for the user; field mode when campo, trimmed, is not empty.
QString countSql(const QString& campo);
// The notes of the window; field mode when campo is not empty.
QString listSql(const QString& campo);
// The largest note number of a form (parameter P_FOR_NOTA).
QString nextNumberSql();
// The attached files of one note (PST_FOR_NOTA, PIN_RMT_NOTA).
QString filesSql();

} // namespace notes
