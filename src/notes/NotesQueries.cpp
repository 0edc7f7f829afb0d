/*
 * Builds the SQL text for counting, listing and numbering notes and for finding their files. The
 * count and list statements share one shape: a fixed head opens a bracket for the user's own
 * notes, and the form or field tail closes it and adds an OR group for generic notes ("G") of any
 * user. Callers bind the parameters by name and must pick them by the same test on campo that
 * chose the tail.
 */
#include "notes/NotesQueries.h"
#include <QStringList>

namespace notes {

QString countSql(const QString& campo) {
  // The bracket opened after WHERE is closed by the tail, so head and tails have to be changed
  // together.
  const QString head = QStringLiteral(
      " SELECT COUNT(FOR_NOTA) AS EXISTE \r\n FROM GN_NOTAS \r\n WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA \r\n"
      "   AND  UPPER(USU_NOTA) LIKE :P_USU_NOTA \r\n");
  const QStringList form = {QStringLiteral("  AND CAM_NOTA IS NULL) "), QStringLiteral("  OR (TIP_ALER LIKE 'G' "),
                            QStringLiteral("      AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA "),
                            QStringLiteral("      AND CAM_NOTA IS NULL) ")};
  // The generic group compares UPPER(CAM_NOTA) with the bare parameter, so the caller must pass
  // the field name in upper case; the same goes for the value.
  const QStringList field = {QStringLiteral(" AND UPPER(CAM_NOTA) LIKE UPPER(:P_CAM_NOTA)  "),
                             QStringLiteral(" AND UPPER(CON_CAMP) LIKE :P_CON_CAMP) "),
                             QStringLiteral(" OR (TIP_ALER LIKE 'G'        "),
                             QStringLiteral("     AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA "),
                             QStringLiteral("     AND UPPER(CAM_NOTA) LIKE :P_CAM_NOTA "),
                             QStringLiteral("     AND UPPER(CON_CAMP) LIKE :P_CON_CAMP) ")};
  return head + (campo.trimmed().isEmpty() ? form : field).join(QStringLiteral("\r\n"));
}

QString listSql(const QString& campo) {
  const QString head = QStringLiteral(
      " SELECT FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, \r\n ALE_NOTA, TIP_ALER, FEC_ALER, CUM_ALER, \r\n"
      " TEM_NOTA, PRI_ALER, COR_ALER, USU_NOTA, \r\n USU_ALTE, FEC_NOTA, DES_NOT1, DES_NOT2, \r\n"
      " DES_NOT3, DES_NOT4, DES_NOT5, MOS_NOTA, \r\n LIT_NOTA, ACT_USUA, ACT_HORA, ACT_ESTA  \r\n"
      " FROM GN_NOTAS \r\n WHERE (UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA \r\n   AND  UPPER(USU_NOTA) LIKE :PST_USU_NOTA ");
  const QStringList form = {QStringLiteral(" AND CAM_NOTA IS NULL) "), QStringLiteral(" OR (UPPER(TIP_ALER) = :PST_TIP_ALER "),
                            QStringLiteral("     AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA "),
                            QStringLiteral("     AND UPPER(CAM_NOTA) IS NULL) ")};
  const QStringList field = {QStringLiteral("  AND  UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA "),
                             QStringLiteral("  AND  UPPER(CON_CAMP) LIKE :PST_CON_CAMP) "),
                             QStringLiteral("  OR (UPPER(TIP_ALER) = :PST_TIP_ALER "),
                             QStringLiteral("      AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA "),
                             QStringLiteral("      AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA "),
                             QStringLiteral("      AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP) ")};
  // Here only an empty campo means form mode, the test AbrirNotas repeats before it binds
  // PST_CAM_NOTA and PST_CON_CAMP.
  return head + (campo.isEmpty() ? form : field).join(QStringLiteral("\r\n"));
}

// MAX gives null for a form without notes; the caller has to turn that into the first number.
QString nextNumberSql() {
  return QStringLiteral(
      " SELECT MAX(RMT_NOTA) AS RMT_NOTA FROM GN_NOTAS  WHERE (FOR_NOTA = :P_FOR_NOTA or FOR_NOTA like :P_FOR_NOTA) ");
}

QString filesSql() {
  // Upper-casing the whole text leaves the parameter names as they are, since they are in capitals
  // already. The column is upper-cased too, so the form name must be bound in capitals.
  return QStringLiteral(
             " SELECT ACT_USUA, ACT_HORA, ACT_ESTA, \r\n FOR_NOTA, RMT_NOTA, RUT_FILE, \r\n DES_FILE \r\n FROM GN_NFILE \r\n"
             " WHERE UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA \r\n   AND RMT_NOTA = :PIN_RMT_NOTA ")
      .trimmed()
      .toUpper();
}

} // namespace notes
