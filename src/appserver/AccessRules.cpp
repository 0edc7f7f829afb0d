#include "appserver/AccessRules.h"
#include "platform/db/RemoteTypes.h"
#include <QStringList>

namespace appserver {

bool isHiddenTable(const QString& table) {
  const QString t = table.toUpper();
  return t == QLatin1String("GN_SESIO") || t == QLatin1String("GN_PERMI");
}

void checkAccess(const session::Rights& s, const QString& tableName, Access a,
                 const QString& mainTable) {
  using remote::RemoteError;
  const QString t = tableName.toUpper();
  if (isHiddenTable(t)) throw RemoteError(QStringLiteral("La tabla %1 no es accesible desde el cliente.").arg(t));
  if (a == Access::Read) return;

  // The audit trail takes new rows from every session and is never rewritten.
  if (t == QLatin1String("GN_LOGBO")) {
    if (a == Access::RowInsert || a == Access::GroupInsert) return;
    throw RemoteError(QStringLiteral("Los registros de auditoría no se pueden modificar ni borrar."));
  }
  // Notes and their attached files change one row at a time through the
  // notes providers, where the server checks whose they are (NoteRules);
  // never through a statement of the client.
  if (t == QLatin1String("GN_NOTAS") || t == QLatin1String("GN_NFILE")) {
    if (a == Access::RowInsert || a == Access::RowModify || a == Access::RowDelete) return;
    throw RemoteError(QStringLiteral("Las notas y sus archivos solo se cambian desde la ventana de notas."));
  }
  // Report, merge and graph definitions go with the print/report right.
  if (t == QLatin1String("GN_DREPO") || t == QLatin1String("GN_CWORD") || t == QLatin1String("GN_DGRAF")) {
    if (!s.right(5))
      throw RemoteError(QStringLiteral("El usuario no tiene permiso para modificar reportes y definiciones."));
    return;
  }
  static const QStringList adminTables = {
      QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR"), QStringLiteral("GN_EMPRE"),
      QStringLiteral("GN_PROGR"), QStringLiteral("GN_QUENF"), QStringLiteral("GN_DQUEN")};
  if (adminTables.contains(t) && t != mainTable.toUpper())
    throw RemoteError(QStringLiteral("La tabla %1 no se puede modificar desde este programa.").arg(t));

  switch (a) {
    case Access::RowInsert:
    case Access::GroupInsert:
      if (!s.right(2)) throw RemoteError(QStringLiteral("El usuario no tiene permiso para insertar registros"));
      return;
    case Access::RowModify:
      if (!s.right(1)) throw RemoteError(QStringLiteral("El usuario no tiene permiso para modificar registros"));
      return;
    case Access::RowDelete:
      if (!s.right(3)) throw RemoteError(QStringLiteral("El usuario no tiene permiso para borrar registros"));
      return;
    // A statement over many rows is the general mode of the group update or
    // delete: its own right and the modify or delete right.
    case Access::GroupUpdate:
      if (!s.right(7) || !s.right(1))
        throw RemoteError(QStringLiteral("El usuario no tiene permiso para la actualización en grupo"));
      return;
    case Access::GroupDelete:
      if (!s.right(9) || !s.right(3))
        throw RemoteError(QStringLiteral("El usuario no tiene permiso para el borrado en grupo"));
      return;
    case Access::Read: return;
  }
}

} // namespace appserver
