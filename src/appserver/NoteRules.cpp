/*
 * Builds the SQL pieces that limit which notes a user can read, and vets note changes before they
 * are written. The reading side only produces text for a larger query. The writing side looks up
 * each affected note's author in the database and compares it, trimmed and in upper case, with the
 * session's user; the first row that fails throws and ends the check.
 */
#include "appserver/NoteRules.h"
#include <QSqlQuery>

namespace appserver {

using remote::ChangeKind;
using remote::RemoteError;

bool isNotesTable(const QString& table) {
  const QString t = table.toUpper();
  return t == QLatin1String("GN_NOTAS") || t == QLatin1String("GN_NFILE");
}

// userExpr goes into the text as SQL and is not bound, so it must be a complete expression.
QString noteVisible(const QString& row, const QString& userExpr) {
  return QStringLiteral("(UPPER(RTRIM(%1USU_NOTA)) = %2 OR %1TIP_ALER = 'G')").arg(row, userExpr);
}

QStringList noteViewColumns(const CatalogTable& notes, const QString& userExpr) {
  QStringList cols;
  for (const CatalogColumn& c : notes.columns) {
    // A CASE without ELSE gives NULL, so a hidden note keeps its row and key while its other
    // columns come empty; the alias keeps the column's name.
    if (notes.key.contains(c.name)) cols << c.name;
    else cols << QStringLiteral("CASE WHEN %1 THEN %2 END AS %2").arg(noteVisible(QString(), userExpr), c.name);
  }
  return cols;
}

namespace {

// The position found serves for a row's original, current and changed lists alike.
int column(const remote::Delta& d, const char* name) {
  for (int i = 0; i < d.fields.size(); ++i)
    if (d.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Rows may be shorter than the field list; a missing cell reads as an invalid value.
QVariant at(const remote::Row& r, int i) { return i >= 0 && i < r.size() ? r[i] : QVariant(); }

const QString kNotOwner = QStringLiteral("Solo el autor de la nota puede modificarla, borrarla o cambiar sus archivos.");

// The author of note (form, number) as stored; nullopt when there is none.
std::optional<QString> authorOf(Database& db, QSqlDatabase& c, const QVariant& form, const QVariant& number) {
  QSqlQuery q = db.exec(c, QStringLiteral("SELECT USU_NOTA FROM GN_NOTAS WHERE RTRIM(FOR_NOTA) = RTRIM(?) AND RMT_NOTA = ?"),
                        {form.toString(), number.toInt()});
  if (!q.next()) return std::nullopt;
  return q.value(0).toString().trimmed().toUpper();
}

// A note that does not exist is refused like somebody else's, so a file cannot be stored ahead of
// its note.
void requireAuthor(Database& db, QSqlDatabase& c, const Session& s, const QVariant& form, const QVariant& number) {
  const auto author = authorOf(db, c, form, number);
  if (!author || *author != s.user.trimmed().toUpper()) throw RemoteError(kNotOwner);
}

} // namespace

// Other tables return untouched. delta is not const because new notes get their author written
// into it.
void checkNoteChanges(Database& db, QSqlDatabase& c, const Session& s, const CatalogTable& t, remote::Delta& delta) {
  if (!isNotesTable(t.name)) return;
  const int form = column(delta, "FOR_NOTA"), number = column(delta, "RMT_NOTA");
  if (form < 0 || number < 0) throw RemoteError(QStringLiteral("El cambio de notas debe traer FOR_NOTA y RMT_NOTA."));
  const bool notes = t.name.compare(QLatin1String("GN_NOTAS"), Qt::CaseInsensitive) == 0;
  const int author = column(delta, "USU_NOTA");
  if (notes && author < 0) throw RemoteError(QStringLiteral("El cambio de notas debe traer USU_NOTA."));
  const QString me = s.user.trimmed().toUpper();
  for (remote::DeltaRow& r : delta.rows) {
    if (r.kind != ChangeKind::Insert) {
      // The note as stored decides, not the original values the client sent.
      requireAuthor(db, c, s, at(r.original, form), at(r.original, number));
    }
    if (r.kind == ChangeKind::Delete) continue;
    // Moving a file from note 4 to note 9 needs the user to be the author of both: 4 was checked
    // above from the original values, 9 is checked below from the current ones.
    if (notes) {
      // Only a real change of author is refused; a difference in case or outer spaces passes.
      if (r.kind == ChangeKind::Modify && author < r.changed.size() && r.changed[author] &&
          at(r.current, author).toString().trimmed().toUpper() != me)
        throw RemoteError(QStringLiteral("El autor de una nota no se puede cambiar."));
      if (r.kind == ChangeKind::Insert) {
        // Widened to the full field count, so that the author's position exists in a short row.
        if (r.current.size() <= author) r.current.resize(delta.fields.size());
        r.current[author] = s.user.trimmed();
      }
    } else {
      // A file goes with a note of the same author, before and after.
      requireAuthor(db, c, s, at(r.current, form), at(r.current, number));
    }
  }
}

} // namespace appserver
