/*
 * Builds one note's printable text by asking the caller's reader for each field by name and
 * trimming the answer. The date line is always present; the alert, numbered and free-text lines
 * appear only when they apply.
 */
#include "satellites/VMiNota/NotesText.h"

namespace vminota {

static QString priority(const QString& code) {
  if (code == QLatin1String("0")) return QStringLiteral("Alta");
  if (code == QLatin1String("1")) return QStringLiteral("Media");
  if (code == QLatin1String("2")) return QStringLiteral("Baja");
  return QString();
}

NoteBlock noteBlock(const std::function<QString(const QString& field)>& value) {
  auto v = [&](const char* f) { return value(QLatin1String(f)).trimmed(); };
  NoteBlock b;
  // Both texts go into one arg call, so a "%2" typed in the subject is not taken for a
  // placeholder.
  b.heading = QStringLiteral("%1. %2").arg(v("RMT_NOTA"), v("TEM_NOTA"));
  b.lines << QStringLiteral("Fecha Nota: %1   Tipo: %2   Autor: %3")
                 .arg(v("FEC_NOTA"), v("TIP_ALER") == QLatin1String("G") ? QStringLiteral("Genérica") : QStringLiteral("Usuario"),
                      v("USU_NOTA"));
  if (v("ALE_NOTA") == QLatin1String("S"))
    b.lines << QStringLiteral("Alerta: %1   Prioridad: %2   Cumplida: %3").arg(v("FEC_ALER"), priority(v("PRI_ALER")), v("CUM_ALER"));
  for (int i = 1; i <= 5; ++i) {
    const QString l = value(QStringLiteral("DES_NOT%1").arg(i)).trimmed();
    // The field's own number is kept: with only DES_NOT1 and DES_NOT3 filled, the lines start "1:"
    // and "3:".
    if (!l.isEmpty()) b.lines << QStringLiteral("%1: %2").arg(i).arg(l);
  }
  const QString lit = v("LIT_NOTA");
  if (!lit.isEmpty()) b.lines << lit;
  return b;
}

} // namespace vminota
