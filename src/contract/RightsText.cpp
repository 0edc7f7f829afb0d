/*
 * Splits a rights text at its user-type letter and turns the letters after it into nine rights.
 * Both parsers locate the letter through typeLetterPosition, so they agree on where the company
 * code ends.
 */
#include "contract/RightsText.h"
#include "platform/db/DbErrors.h"

namespace session {

namespace {
// Company codes are written in ASCII digits; any other digit is no digit here.
bool isCompanyDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
} // namespace

int typeLetterPosition(const QString& permisos) {
  int i = 0;
  while (i < permisos.size() && isCompanyDigit(permisos[i])) ++i;
  return i < permisos.size() ? i : -1;
}

PermisosParts parsePermisos(const QString& permisos) {
  PermisosParts p;
  p.typePos = typeLetterPosition(permisos);
  // With no letter found, the null character fails the test below, so left() never gets -1.
  const QChar t = p.typePos >= 0 ? permisos[p.typePos] : QChar();
  if (t != 'C' && t != 'D' && t != 'A')
    throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
  p.codEmpr = permisos.left(p.typePos);
  p.tipoUsuario = QString(t);
  return p;
}

Rights deriveRights(const QString& rightsText) {
  Rights out;
  const int pos = typeLetterPosition(rightsText);
  if (pos < 0) return out;
  const QChar t = rightsText[pos];
  std::array<QString, 9> c;
  int count = 0;
  for (int i = 0; i < 9; ++i) {
    const int at = pos + 1 + i;
    if (at < rightsText.size()) {
      c[i] = QString(rightsText[at]);
      ++count;
    }
  }
  if (t == 'C') {
    if (count == 9) out.r = c;
  } else if (t == 'A') {
    out.r[3] = out.r[4] = QStringLiteral("S");
    out.auditor = true;
  } else if (t == 'D') {
    for (int i = 0; i < 5; ++i) out.r[i] = QStringLiteral("S");
    for (int i = 5; i < 9; ++i) out.r[i] = c[i].isEmpty() ? QStringLiteral("N") : c[i];
  }
  // Applied last, so it holds for every type: "12CSSSNSNNNN" ends as N S S N N N N N N, with
  // modify and print withdrawn and insert and delete kept.
  if (out.r[3] == QLatin1String("N")) {
    out.r[0] = QStringLiteral("N");
    out.r[4] = QStringLiteral("N");
  }
  return out;
}

} // namespace session
