#pragma once
// Whose notes: a user reads their own notes and the generic ones (TIP_ALER
// "G") with their attached files; of every other note only its key is seen,
// so numbering by the largest number still counts it. Notes and their files
// change only through the notes providers, one row at a time, and only the
// author changes or deletes a note or its files; a new note's author is
// the session's user, whatever the client sent.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SessionStore.h"

namespace appserver {

bool isNotesTable(const QString& table);  // GN_NOTAS or GN_NFILE

// The condition that a GN_NOTAS row (columns prefixed by `row`, e.g. "N.")
// may be read by the user `userExpr` (an upper-case, trimmed SQL value).
QString noteVisible(const QString& row, const QString& userExpr);

// The columns of the client's view of GN_NOTAS: the key as it is, every
// other column only where the note may be read.
QStringList noteViewColumns(const CatalogTable& notes, const QString& userExpr);

// Checks every change of delta against the rules above and puts the
// session's user as author of new notes. Throws RemoteError with the refusal
// before anything is written.
void checkNoteChanges(Database& db, QSqlDatabase& c, const Session& s, const CatalogTable& t, remote::Delta& delta);

} // namespace appserver
