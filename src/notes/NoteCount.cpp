/*
 * Answers a yes/no question by running the count statement once in a local dataset that ends with
 * the call.
 */
#include "notes/NoteCount.h"
#include "data/USClientDataSet.h"
#include "notes/NotesQueries.h"
#include "platform/db/Fields.h"

namespace notes {

bool existenNotas(TCustomRemoteServer* servidor, const QString& usuario, const QString& forma, const QString& campo,
                  const QString& valor) {
  SClientDataSet q;
  q.setObjectName(QStringLiteral("QryExiste"));
  q.setProviderName(QStringLiteral("DtsPExiste"));
  q.setRemoteServer(servidor);
  q.setCommandText(countSql(campo));
  q.ParamByName(QStringLiteral("P_FOR_NOTA"))->setAsString(forma.toUpper());
  q.ParamByName(QStringLiteral("P_USU_NOTA"))->setAsString(usuario.toUpper());
  // Must stay the same test as in countSql, whose form statement has no field parameters; a campo
  // of blanks counts as none.
  if (!campo.trimmed().isEmpty()) {
    q.ParamByName(QStringLiteral("P_CAM_NOTA"))->setAsString(campo.toUpper());
    q.ParamByName(QStringLiteral("P_CON_CAMP"))->setAsString(valor.toUpper());
  }
  q.Open();
  // COUNT without grouping gives one row even when nothing matches, so EXISTE is read without an
  // empty check.
  return q.FieldByName(QStringLiteral("EXISTE"))->AsInteger() > 0;
}

} // namespace notes
