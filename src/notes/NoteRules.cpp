/*
 * Fills, adjusts and checks the fields of the current notes record. The functions post nothing and
 * keep no state: the caller has the record in insert or edit for the two that write, and the check
 * stops a save by throwing.
 */
#include "notes/NoteRules.h"
#include "platform/db/DbErrors.h"
#include "platform/db/TDataSet.h"
#include "platform/db/Fields.h"

namespace notes {

namespace {
void set(TDataSet& d, const char* field, const QVariant& v) { d.FieldByName(QLatin1String(field))->setValue(v); }
bool blank(const TDataSet& d, const char* field) {
  const TField* f = d.FieldByName(QLatin1String(field));
  return f->IsNull() || f->AsString().trimmed().isEmpty();
}
} // namespace

// ALE_NOTA is written before MOS_NOTA on purpose: a change handler on it that calls
// applyAlertSwitch puts "N" in MOS_NOTA, and the line after must win with "S".
void setNewNoteDefaults(TDataSet& d, const NoteContext& c, const QDateTime& now) {
  set(d, "ALE_NOTA", QStringLiteral("N"));
  set(d, "MOS_NOTA", QStringLiteral("S"));
  set(d, "USU_NOTA", c.usuario);
  set(d, "USU_ALTE", c.usuario);
  set(d, "FOR_NOTA", c.forma);
  set(d, "FEC_NOTA", now);
  set(d, "TIP_ALER", QStringLiteral("U"));
  set(d, "ACT_USUA", c.usuario);
  set(d, "ACT_ESTA", QStringLiteral("A"));
  set(d, "ACT_HORA", now);
  // A form note keeps CAM_NOTA null, which is how the queries tell it from a field note.
  if (!c.campo.isEmpty()) set(d, "CAM_NOTA", c.campo);
  if (c.hasValor) {
    set(d, "TEM_NOTA", c.valor);
    set(d, "CON_CAMP", c.valor);
  }
}

void applyAlertSwitch(TDataSet& d) {
  const TField* ale = d.FieldByName(QStringLiteral("ALE_NOTA"));
  // Null, like any value besides "S" and "N", leaves the alert fields alone.
  if (ale->IsNull()) return;
  if (ale->AsString() == QLatin1String("N")) {
    set(d, "CUM_ALER", QStringLiteral("N"));
    set(d, "FEC_ALER", QVariant());
    set(d, "PRI_ALER", QVariant());
    set(d, "COR_ALER", QStringLiteral("N"));
    set(d, "MOS_NOTA", QStringLiteral("N"));
  } else if (ale->AsString() == QLatin1String("S")) {
    set(d, "CUM_ALER", QStringLiteral("N"));
    set(d, "COR_ALER", QStringLiteral("N"));
    set(d, "MOS_NOTA", QStringLiteral("S"));
    set(d, "PRI_ALER", QStringLiteral("1"));
  }
}

void checkBeforeSave(const TDataSet& d) {
  if (d.FieldByName(QStringLiteral("ALE_NOTA"))->AsString() == QLatin1String("S")) {
    // Switching the alert on fills in a priority but no date, so this is the check a fresh alert
    // meets first.
    if (d.FieldByName(QStringLiteral("FEC_ALER"))->IsNull())
      throw Exception(QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
    if (blank(d, "PRI_ALER")) throw Exception(QStringLiteral("No Existe Prioridad de Alerta!!"));
  }
  if (blank(d, "TEM_NOTA")) throw Exception(QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
}

} // namespace notes
