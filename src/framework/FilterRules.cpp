/*
 * Takes SQL text apart and puts it together by plain string scanning, with no parser and no
 * database access. One group of functions finds the main table's alias and splits condition text
 * at its ANDs, with findAnd deciding where a split may fall. Another turns saved key and value
 * pairs into single conditions, then into a WHERE and an ORDER BY clause, which
 * composeFromSnapshot can splice into an existing statement. The functions share no state; what
 * they need to know about a field's type comes in through a callback.
 */
#include "framework/FilterRules.h"

#include <QRegularExpression>

namespace {

// Serves both as the word boundary for findAnd and as the test for alias characters. A dot does
// not count, so a qualified name is not taken for an alias.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool containsCI(const QString& text, const char* what) {
  return text.contains(QLatin1String(what), Qt::CaseInsensitive);
}

// Position of c outside quoted literals; -1 when there is none.
int indexOutsideQuotes(const QString& text, QChar c) {
  // A doubled quote flips the flag twice with nothing in between, so the scan is still inside the
  // literal after it.
  bool inQuote = false;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\'')) inQuote = !inQuote;
    else if (!inQuote && text[i] == c) return i;
  }
  return -1;
}

// The content of the first quoted literal of text ('' stands for one
// quote); found is false when text holds no quote.
QString firstLiteral(const QString& text, bool& found) {
  const int start = text.indexOf(QLatin1Char('\''));
  found = start >= 0;
  QString out;
  if (!found) return out;
  for (int i = start + 1; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\'')) {
      // The pair must be tested before the literal is ended: 'O''Brien' gives O'Brien. A literal
      // that is not closed runs to the end of the text.
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
        out += QLatin1Char('\'');
        ++i;
      } else {
        break;
      }
    } else {
      out += text[i];
    }
  }
  return out;
}

QString withoutUpperAndParens(QString s) {
  s.remove(QStringLiteral("UPPER"), Qt::CaseInsensitive);
  s.remove(QLatin1Char('('));
  s.remove(QLatin1Char(')'));
  return s;
}

QString withoutBlanks(QString s) {
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  return s;
}

}  // namespace

QString FilterRules::quoted(const QString& value) {
  return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// ---------------------------------------------------------------- main table

// The alias written after a table name: its first word ("AS" skipped),
// when that word is a name and not the clause that follows the table
// ("NM_DALVO ORDER BY ..." has none).
static QString aliasWord(const QString& afterTable) {
  QStringList words = afterTable.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // These comparisons are case-sensitive; the caller passes text already in capitals.
  if (!words.isEmpty() && words.first() == QLatin1String("AS")) words.removeFirst();
  if (words.isEmpty()) return QString();
  const QString w = words.first();
  // WHERE is not in the list because the caller has cut the text there.
  static const QStringList clauses = {"ORDER", "GROUP", "HAVING", "UNION", "LIMIT", "OFFSET", "FOR",
                                      "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL"};
  if (clauses.contains(w) || !isWordChar(w.at(0)) || w.at(0).isDigit()) return QString();
  for (QChar c : w)
    if (!isWordChar(c)) return QString();
  return w;
}

// Looks only at the table list between the first FROM and the next WHERE, and returns the alias in
// capitals. For table NM_DALVO, "from nm_dalvo d, x where ..." leaves the piece "NM_DALVO D" and
// gives "D".
QString FilterRules::aliasTablaPrincipal(const QString& commandText, const QString& mainTable) {
  const QString table = mainTable.trimmed().toUpper();
  if (table.isEmpty()) return QString();
  const QString up = commandText.toUpper();
  const int from = up.indexOf(QLatin1String("FROM"));
  if (from < 0) return QString();
  QString rest = up.mid(from + 4).trimmed();
  const int where = rest.indexOf(QLatin1String("WHERE"));
  if (where >= 0) rest = rest.left(where).trimmed();
  for (const QString& raw : rest.split(QLatin1Char(','))) {
    const QString piece = raw.trimmed();
    const int blank = piece.indexOf(QLatin1Char(' '));
    if (piece.contains(table) && blank >= 0) return aliasWord(piece.mid(blank));
  }
  return QString();
}

// ---------------------------------------------------------------- host condition

int FilterRules::findAnd(const QString& text, int from) {
  bool inQuote = false;
  const int n = text.size();
  // The scan starts at 0 even when from is larger, since the quotes before from decide whether
  // from lies inside a literal.
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\'')) {
      inQuote = !inQuote;
      continue;
    }
    if (inQuote || i < from || i + 3 > n) continue;
    if (QStringView(text).mid(i, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0) continue;
    // The neighbours on both sides are checked so that names such as BRAND or ANDEN are not split.
    if (i > 0 && isWordChar(text[i - 1])) continue;
    if (i + 3 < n && isWordChar(text[i + 3])) continue;
    return i;
  }
  return -1;
}

// Empty pieces are dropped, so a leading AND does no harm: " AND A=1 AND B=2" gives "A=1" and
// "B=2".
QStringList FilterRules::splitAtAnd(const QString& text) {
  QStringList pieces;
  int start = 0;
  for (;;) {
    const int at = findAnd(text, start);
    const QString piece = (at < 0 ? text.mid(start) : text.mid(start, at - start)).trimmed();
    if (!piece.isEmpty()) pieces << piece;
    if (at < 0) break;
    start = at + 3;
  }
  return pieces;
}

// Every piece gets its own leading AND, so the result can follow an existing WHERE condition; an
// empty condition gives an empty text. The prefix must bring its dot: with "A.", "upper(nomb)='X'
// and cod=1" becomes " AND UPPER(A.NOMB)='X' AND A.COD=1".
QString FilterRules::hostConditionText(const QString& condition, const QString& prefix) {
  QString out;
  for (QString piece : splitAtAnd(condition.toUpper())) {
    const int upper = piece.indexOf(QLatin1String("UPPER("));
    if (upper >= 0) {
      // The prefix belongs inside the parenthesis, so "UPPER(" is taken out here and written again
      // ahead of it.
      piece.remove(upper, 6);
      out += QStringLiteral(" AND UPPER(") + prefix + piece.trimmed();
    } else {
      out += QStringLiteral(" AND ") + prefix + piece;
    }
  }
  return out;
}

// Takes one condition off the front of pCadena per call. The text must begin with AND when it
// holds several, because whatever precedes the first AND is dropped. " AND A='1' AND B=2" yields A
// and 1 and leaves "AND B=2"; the next call yields B and 2. pBoCade is only ever cleared, on the
// last condition, so a caller looping on it sets it to true first; pCadena then stays as it was.
void FilterRules::HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStValo, QString& pStVari) {
  const int first = findAnd(pCadena);
  const QString rest = (first >= 0 ? pCadena.mid(first + 3) : pCadena).trimmed();
  const int next = findAnd(rest, 1);
  QString piece;
  if (next >= 1) {
    piece = rest.left(next);
    pCadena = rest.mid(next);
  } else {
    piece = rest;
    pBoCade = false;
  }
  // An "=" within a literal does not separate name from value. Without a separator the name is
  // empty and the whole piece is the value.
  const int eq = indexOutsideQuotes(piece, QLatin1Char('='));
  const QString name = eq >= 0 ? piece.left(eq) : QString();
  const QString value = (eq >= 0 ? piece.mid(eq + 1) : piece).trimmed();
  pStVari = withoutUpperAndParens(withoutBlanks(name).toUpper()).trimmed();
  bool literal = false;
  const QString text = firstLiteral(value, literal);
  // A quoted value keeps its blanks and parentheses, an unquoted one loses them: UPPER('Ana (2)')
  // gives Ana (2), while ( 12 ) gives 12.
  pStValo = literal ? text : withoutBlanks(withoutUpperAndParens(value));
}

// ---------------------------------------------------------------- saved queries

bool FilterRules::isDatePlaceholder(const QString& value) {
  return value == QLatin1String("yyyy/mm/dd") || value.contains(QLatin1String("yyyy")) ||
         value.contains(QLatin1String("/yy")) || value.contains(QLatin1String("yy/"));
}

QString FilterRules::fieldOfKey(const QString& key, const QString& alias) {
  QString field = key.toUpper();
  if (!alias.isEmpty()) {
    const QString prefix = alias.toUpper() + QLatin1Char('.');
    const int at = field.indexOf(prefix);
    if (at >= 0) field.remove(at, prefix.size());
  }
  return field;
}

// An empty result means the criterion sets no condition. The order of the tests matters: a leading
// < or > wins for every kind of field and is passed on without added quotes, and date fields
// return before the EXPR and % rules are reached.
QString FilterRules::savedCondition(const QString& key, const QString& value, const QString& alias,
                                    const std::function<FieldKind(const QString& field)>& kindOf) {
  if (value.isEmpty() || isDatePlaceholder(value)) return QString();
  const QString field = fieldOfKey(key, alias);
  if (value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('>'))) return key + value;
  const FieldKind kind = kindOf(field);
  if (kind == FieldKind::Date) {
    if (containsCI(value, "BETWEEN")) return key + QLatin1Char(' ') + value;
    return key + QLatin1Char('=') + quoted(value);
  }
  if (containsCI(value, "EXPR")) return value.mid(4);
  if (containsCI(value, "BETWEEN")) return key + QLatin1Char(' ') + value;
  if (kind == FieldKind::String) {
    if (value.contains(QLatin1Char('%'))) return key + QStringLiteral(" like ") + quoted(value);
    return field + QLatin1Char('=') + quoted(value);
  }
  // A numeric criterion that brings its own operator or keyword keeps it.
  if (value.startsWith(QLatin1Char('=')) || value.startsWith(QLatin1Char('!'))) return key + value;
  // A keyword needs a blank after the key: COD with "IN (1,2)" gives "COD IN (1,2)". Reading
  // value[0] relies on the empty value having returned at the top.
  if (value[0].isLetter()) return key + QLatin1Char(' ') + value;
  return key + QLatin1Char('=') + value;
}

// Joins the conditions as they come, so empty ones must be left out beforehand. Alias A, company 3
// and the conditions X=1 and Y=2 give "WHERE A.COD_EMPR = 3 AND X=1 and Y=2".
QString FilterRules::savedWhere(const QStringList& conditions, const QString& alias, int company) {
  const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QString w = QStringLiteral("WHERE ") + prefix + QStringLiteral("COD_EMPR = ") + QString::number(company);
  for (int i = 0; i < conditions.size(); ++i)
    w += (i == 0 ? QStringLiteral(" AND ") : QStringLiteral(" and ")) + conditions[i];
  return w;
}

QString FilterRules::savedOrder(const QStringList& items) {
  QStringList parts;
  for (const QString& item : items) {
    // The last dash separates the direction, so a column text may hold dashes itself: "A.COD-DESC"
    // gives "A.COD DESC". Items without a column or a valid direction are skipped.
    const int dash = item.lastIndexOf(QLatin1Char('-'));
    if (dash < 0) continue;
    const QString column = item.left(dash).trimmed();
    const QString direction = item.mid(dash + 1).trimmed();
    if (column.isEmpty()) continue;
    if (direction.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
        direction.compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
      continue;
    parts << column + QLatin1Char(' ') + direction;
  }
  if (parts.isEmpty()) return QString();
  return QStringLiteral("ORDER BY ") + parts.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- audit dates

FilterRules::AuditSql FilterRules::auditDateSql(const QString& alias) {
  // The range includes its start and excludes its end, so covering a whole last day takes the
  // start of the following day as PDT_ACT_HORA_FINA.
  if (alias.isEmpty())
    return {QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_ACT_HORA_INIC AND "
                           "ACT_HORA < :PDT_ACT_HORA_FINA"),
            QStringLiteral("ORDER BY ACT_HORA")};
  return {QStringLiteral("WHERE ") + alias + QStringLiteral(".COD_EMPR = :P_COD_EMPR AND ") + alias +
              QStringLiteral(".ACT_HORA >= :PDT_ACT_HORA_INIC AND ") + alias +
              QStringLiteral(".ACT_HORA < :PDT_ACT_HORA_FINA"),
          QStringLiteral("ORDER BY ") + alias + QStringLiteral(".ACT_HORA")};
}

// ---------------------------------------------------------------- composition

QString FilterRules::composeFromSnapshot(const QString& snapshot, const QString& alias, int company,
                                         const QString& where, const QString& order) {
  const QString& s = snapshot;
  const int wherePos = s.toUpper().indexOf(QLatin1String("WHERE"));
  if (wherePos < 0) return s + QLatin1Char(' ') + where + QLatin1Char(' ') + order;

  // The company restriction, written with or without blanks around "=".
  const QString prefix = alias.isEmpty() ? QString() : QRegularExpression::escape(alias) + QStringLiteral("\\.");
  // The lookbehind keeps a longer name or another table's qualified COD_EMPR from matching; the
  // lookahead keeps company 1 from matching 12.
  const QRegularExpression restriction(QStringLiteral("(?<![\\w.])") + prefix + QStringLiteral("COD_EMPR\\s*=\\s*") +
                                           QString::number(company) + QStringLiteral("(?!\\d)"),
                                       QRegularExpression::CaseInsensitiveOption);
  int afterWhere = wherePos + 5;
  while (afterWhere < s.size() && s[afterWhere].isSpace()) ++afterWhere;
  const QRegularExpressionMatch atStart =
      restriction.match(s, afterWhere, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
  // A WHERE that opens with the company restriction is replaced whole, along with all that follows
  // it, including any earlier ORDER BY.
  if (atStart.hasMatch()) return s.left(wherePos) + QLatin1Char(' ') + where + QLatin1Char(' ') + order;

  // The snapshot's own WHERE clause stays; the new conditions follow it.
  QString body = where;
  const QString trimmed = body.trimmed();
  // The keyword is cut off because the snapshot already has its WHERE; the blank after it stays
  // and separates the body from the AND added in the last return.
  if (trimmed.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
    body = body.mid(body.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive) + 5);
  const QRegularExpressionMatch inside = restriction.match(s);
  // The text before the restriction stays and the rest gives way: "WHERE X=1 AND COD_EMPR=3 AND
  // Y=2" keeps X=1, loses Y=2 and continues with the new conditions.
  if (inside.hasMatch()) return s.left(inside.capturedStart()) + QLatin1Char(' ') + body + QLatin1Char(' ') + order;
  return s + QStringLiteral(" AND") + body + QLatin1Char(' ') + order;
}
