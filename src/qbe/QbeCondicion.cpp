/*
 * Builds the condition and ordering text that is appended to a query. condiciones skips rows that
 * are blank, refused or still show a date placeholder, and words each remaining row by its type
 * letter and the shape of its text. ordenamiento turns the ordering items into the closing clause,
 * and both qualify bare columns with what prefijo returns. Nothing is kept between calls except
 * the compiled patterns.
 */
#include "qbe/QbeCondicion.h"

#include "qbe/QbeRegex.h"

#include <QRegularExpression>

namespace {

const QbeRegex& verbos() {
  // Statement verbs as whole words: "'%WALTER%'" names no verb.
  static const QbeRegex re(QStringLiteral("\\b(SELECT|INSERT|DELETE|UPDATE|CREATE|ALTER|MODIFY|DROP)\\b"));
  return re;
}

// The "$" ties the closing parenthesis to the end, so "expr(a) + 1" is no expression.
const QbeRegex& esExpresion() {
  static const QbeRegex re(QStringLiteral("\\bexpr\\b\\s*\\(.*\\)$"));
  return re;
}

const QbeRegex& palabraExpr() {
  static const QbeRegex re(QStringLiteral("\\bexpr\\b\\s*"));
  return re;
}

}  // namespace

// "EMPL" gives "EMPL.", while "X.EMPL" is returned unchanged; a blank name or a lone "." gives no
// prefix.
QString QbeCondicion::prefijo(const QString& tabla) {
  if (tabla.trimmed().isEmpty()) return QString();
  if (!tabla.contains(QLatin1Char('.'))) return tabla + QLatin1Char('.');
  if (tabla == QLatin1String(".")) return QString();
  return tabla;
}

bool QbeCondicion::expresionRechazada(const QString& texto) {
  const QString t = texto.toUpper();
  return t.contains(QLatin1String("EXPR")) && verbos().matches(t);
}

bool QbeCondicion::muestraMarcador(const QString& texto, QChar separador) {
  // Escaped because a separator such as "." would otherwise stand for any character.
  const QString sep = QRegularExpression::escape(QString(separador));
  // With "/", "DD/MM/2024" matches and "12/05/2024" does not. The lookarounds keep out letters
  // that end or begin a longer word, as in "AND/5".
  const QbeRegex re(QStringLiteral("(?<![A-Z])[YMD]+") + sep + QStringLiteral("|") + sep +
                    QStringLiteral("[YMD]+(?![A-Z])"));
  return re.matches(texto);
}

QString QbeCondicion::expresion(const QString& texto) {
  const QString t = texto.trimmed();
  if (!esExpresion().matches(t)) return QString();
  QString out = palabraExpr().replaceAll(t, QString());
  // Null tells the caller that the text is no expression, so an empty remainder must stay distinct
  // from null.
  if (out.isNull()) out = QLatin1String("");
  return out;
}

QString QbeCondicion::condiciones(const QVector<TArCampos>& filas, const QbeCondicionContexto& ctx) {
  const QString pref = prefijo(ctx.tabla);
  QString out;
  bool escrita = false;
  for (const TArCampos& fila : filas) {
    QString t = fila.lStValoCampo;
    const QString tipo = fila.lStTipoCampo;
    // A refused row is emptied and so skipped like a blank one, without a message.
    if (expresionRechazada(t)) t.clear();
    if (t.isEmpty() || t.toUpper() == ctx.marcador.toUpper()) continue;
    if (tipo == QLatin1String("D") && muestraMarcador(t, ctx.separador)) continue;
    if (tipo == QLatin1String("S") && t.contains(QLatin1Char('\'')) &&
        !t.toUpper().contains(QLatin1String("EXPR")))
      continue;

    QString conector = QStringLiteral(" and ");
    // Depends on the first row written, not the first in the list, since earlier rows may be
    // skipped. Without clausWhere even the first fragment starts with " and ", so the caller's
    // statement must already hold a condition.
    if (ctx.clausWhere && !escrita) {
      out += QLatin1String(" where ");
      conector = QStringLiteral(" ");
    }
    escrita = true;

    const QString columna =
        fila.lStNombCampo.contains(QLatin1Char('.')) ? fila.lStNombCampo : pref + fila.lStNombCampo;
    const QString expr = expresion(t);
    if (!expr.isNull()) {
      out += conector + expr;
    } else if (tipo == QLatin1String("S")) {
      // The text serves as the operator here: "IS NULL" gives "(UPPER(T.COL) IS NULL)".
      if (t.contains(QLatin1String("NULL")))
        out += conector + QStringLiteral("(UPPER(") + columna + QStringLiteral(") ") + t + QLatin1Char(')');
      else
        out += conector + QStringLiteral("(UPPER(") + columna + QStringLiteral(") like UPPER(") +
               QbeSqlBuilder::quoted(t) + QStringLiteral("))");
    } else if (!t.isEmpty() && t.at(0).isDigit()) {
      // A leading digit means a bare value, compared for equality: 25 gives "(T.EDAD=25)", while a
      // date is quoted.
      if (tipo == QLatin1String("D"))
        out += conector + QLatin1Char('(') + columna + QStringLiteral(" = ") + QbeSqlBuilder::quoted(t) +
               QLatin1Char(')');
      else
        out += conector + QLatin1Char('(') + columna + QLatin1Char('=') + t + QLatin1Char(')');
    } else {
      // Other text brings its own operator: "> 5" gives "(T.EDAD > 5)".
      out += conector + QLatin1Char('(') + columna + QLatin1Char(' ') + t + QLatin1Char(')');
    }
  }
  return out;
}

QString QbeCondicion::ordenamiento(const QStringList& orden, const QString& pref) {
  QStringList partes;
  for (const QString& item : orden) {
    QString columna;
    QString sentido;
    if (item.contains(QLatin1String("- ASC"))) {
      // Six characters are " - ASC" with its leading blank: "COD_EMPL - ASC" leaves "COD_EMPL".
      columna = item.left(item.size() - 6);
      sentido = QStringLiteral(" ASC");
    } else if (item.contains(QLatin1String("- DESC"))) {
      columna = item.left(item.size() - 7);
      sentido = QStringLiteral(" DESC");
    } else {
      continue;
    }
    if (!columna.contains(QLatin1Char('.'))) columna = pref + columna;
    partes << columna + sentido;
  }
  if (partes.isEmpty()) return QString();
  return QStringLiteral(" order by ") + partes.join(QLatin1Char(','));
}

QString QbeCondicion::AsignarSQL(const QVector<TArCampos>& filas, const QStringList& orden,
                                 const QbeCondicionContexto& ctx) {
  return condiciones(filas, ctx) + ordenamiento(orden, prefijo(ctx.tabla));
}
