#pragma once
// What a note's fields become on their own: the values of a new note, what
// switching its alert on or off clears and sets, and the checks before a
// note is saved. Plain functions over the notes dataset, so the window and
// the tests share them.
#include <QDateTime>
#include <QString>

class TDataSet;

namespace notes {

struct NoteContext {
  QString usuario;      // the notes user
  QString forma;        // FOR_NOTA
  QString campo;        // CAM_NOTA of a field note; empty for form notes
  QString valor;        // the field value text; empty when none is known
  bool hasValor = false;
};

// The values of a new note (the current record, being inserted).
void setNewNoteDefaults(TDataSet& notas, const NoteContext& c, const QDateTime& now);
// ALE_NOTA changed to "S" or "N": the alert fields follow.
void applyAlertSwitch(TDataSet& notas);
// Raises the first failing check's message (Exception), in this order:
// alert date, alert priority, subject.
void checkBeforeSave(const TDataSet& notas);

} // namespace notes
