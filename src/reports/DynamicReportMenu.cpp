/*
 * Supplies the SQL texts for the stored reports and converts between report numbers and menu
 * captions. The caption builder and the caption parser depend on the same form, ampersand, number,
 * blank, name, so they must change together.
 */
#include "reports/DynamicReportMenu.h"
#include "platform/db/DbErrors.h"

namespace dynreports {

// The stored statement holds a line break where the one-line form has a
// double blank.
QString ReportsStatement() { return ReportsStatementOneLine().replace(QStringLiteral("  "), QStringLiteral("\r\n")); }

// The double blanks are markers: ReportsStatement turns each into a line break, so adding or
// removing one changes the stored form too.
QString ReportsStatementOneLine() {
  return QStringLiteral(
      " SELECT ACT_USUA, ACT_HORA, ACT_ESTA,  FOR_DREP, RMT_DREP, NOM_DREP,  RUT_DREP, REP_PLAN  FROM GN_DREPO  "
      "WHERE UPPER (FOR_DREP) = UPPER (:FORDREP) ");
}

QString MenuStatement() {
  return QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) ");
}

// MAX without GROUP BY returns one row even for a program with no reports, and MAXIMO is then
// null.
QString MaximumStatement() {
  return QStringLiteral("SELECT MAX(RMT_DREP) AS MAXIMO FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) ");
}

QString TemplatePathConstant() { return QStringLiteral("PLANTILLA DINAMICA FASTREPORTS"); }

QString MenuCaption(int number, const QString& name) {
  return QLatin1Char('&') + QString::number(number) + QLatin1Char(' ') + name;
}

// Gaps are not filled: with 1 and 3 in use the start is 3, which is taken, so the result is 4.
int SuggestedNumber(const QList<int>& numbersInUse) {
  int n = int(numbersInUse.size()) + 1;
  while (numbersInUse.contains(n)) ++n;
  return n;
}

}  // namespace dynreports

int NumeroDeMenu(const QString& caption) {
  // For "&12 Nombre" the head is "&12", and dropping the ampersand leaves "12". A caption without
  // a blank gives an empty head, which fails the conversion below and raises the error.
  const int blank = caption.indexOf(QLatin1Char(' '));
  const QString head = blank < 0 ? QString() : caption.left(blank + 1).trimmed();
  const int amp = head.indexOf(QLatin1Char('&'));
  const QString joined =
      amp < 0 ? head : head.left(amp).trimmed() + head.mid(amp + 1).trimmed();
  bool ok = false;
  const int n = joined.toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' no es un número de reporte válido.").arg(joined));
  return n;
}
