/*
 * Derives the group DELETE and UPDATE from the command text of the main query. analyse cuts the
 * text into table, alias and condition and refuses queries that cannot be used; generarSqlBorrado
 * and buildGroupUpdate write their statements around those parts. The cutting rests on
 * findKeyword, a search for whole words outside quoted literals that knows nothing of nesting, so
 * words inside a sub-query count too. tablaDeLog goes the other way and takes the table name out
 * of a finished statement.
 */
#include "framework/GroupStatements.h"

#include "platform/db/FormatSettings.h"

#include <QDateTime>
#include <QRegularExpression>

namespace groupsql {
namespace {

// The underscore counts as part of a word, so FROM is not found inside FROM_DATE.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Marks which characters lie inside single-quoted literals ('' doubles).
QVector<bool> literalMask(const QString& t) {
  QVector<bool> in(t.size(), false);
  bool quoted = false;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i] == u'\'') {
      in[i] = true;
      // A doubled quote flips the state twice, so in 'O''Brien' every character, quotes included,
      // is marked as literal.
      quoted = !quoted;
      continue;
    }
    in[i] = quoted;
  }
  return in;
}

// The command text's lines trimmed and joined with a blank each.
QString joinLines(const QString& commandText) {
  QString t;
  const auto lines = commandText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // The blank after each line keeps words apart: "SELECT A.*" and "FROM T" on two lines become
  // "SELECT A.* FROM T ".
  for (const QString& l : lines) t += l.trimmed() + u' ';
  return t;
}

// Removes "<alias>." (any letter case) outside literals, where the alias
// stands as a whole word.
QString removeAlias(const QString& cond, const QString& alias) {
  if (alias.isEmpty()) return cond;
  const QString prefix = alias + u'.';
  const QVector<bool> in = literalMask(cond);
  QString out;
  out.reserve(cond.size());
  for (int i = 0; i < cond.size();) {
    // With alias A, "A.COD_EMPR = 1 AND DATA.X = 'A.B'" becomes "COD_EMPR = 1 AND DATA.X = 'A.B'":
    // the A that ends DATA follows a word character, and the last one lies in a literal.
    if (!in[i] && cond.mid(i, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0 &&
        (i == 0 || !isWordChar(cond[i - 1]))) {
      i += prefix.size();
      continue;
    }
    out += cond[i++];
  }
  return out;
}

struct MainQuery {
  QString table;
  QString alias;
  QString where; // "WHERE ..." without ORDER BY, or empty
};

// "SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1 ORDER BY A.COD_EMPL" gives table NM_DALVO,
// alias A and condition "WHERE COD_EMPR = 1". A query that is returned rather than refused has a
// condition naming COD_EMPR outside literals.
MainQuery analyse(const QString& commandText) {
  const QString t = joinLines(commandText);
  MainQuery q;
  const int from = findKeyword(t, QStringLiteral("FROM"));
  const int where = findKeyword(t, QStringLiteral("WHERE"), from < 0 ? 0 : from);
  const int order = findKeyword(t, QStringLiteral("ORDER"), where < 0 ? 0 : where);
  QString fromPart;
  if (from >= 0) {
    const int start = from + 4;
    int end = where >= 0 ? where : (order >= 0 ? order : t.size());
    fromPart = t.mid(start, end - start).trimmed();
  }
  // The comma is looked for only in the FROM part, since select lists hold commas as well, while a
  // JOIN anywhere in the text refuses the query.
  if (fromPart.contains(u',') || findKeyword(t, QStringLiteral("JOIN")) >= 0)
    throw GroupSqlError(kSingleTable);
  const int sp = fromPart.indexOf(u' ');
  if (sp >= 0) {
    q.table = fromPart.left(sp).trimmed();
    q.alias = fromPart.mid(sp).trimmed();
  } else {
    q.table = fromPart;
  }
  if (where >= 0) {
    const int end = order >= 0 ? order : t.size();
    q.where = t.mid(where, end - where).trimmed();
    if (!q.alias.isEmpty() && findKeyword(q.where, QStringLiteral("SELECT")) < 0)
      q.where = removeAlias(q.where, q.alias);
  }
  // A group statement must carry the selection's company restriction.
  if (q.where.isEmpty() || findKeyword(q.where, QStringLiteral("COD_EMPR")) < 0)
    throw GroupSqlError(kNoCompany);
  return q;
}

} // namespace

int findKeyword(const QString& text, const QString& keyword, int from) {
  // The mask covers the whole text even when the search starts later; built from the middle, it
  // could take the inside of a literal for the outside.
  const QVector<bool> in = literalMask(text);
  const int n = keyword.size();
  for (int i = qMax(0, from); i + n <= text.size(); ++i) {
    if (in[i]) continue;
    if (text.mid(i, n).compare(keyword, Qt::CaseInsensitive) != 0) continue;
    // Both neighbours are checked: in "SELECT FROM_X FROM T" the match at 7 fails on the
    // underscore after it, and 14 is returned.
    const bool startOk = i == 0 || !isWordChar(text[i - 1]);
    const bool endOk = i + n == text.size() || !isWordChar(text[i + n]);
    if (startOk && endOk) return i;
  }
  return -1;
}

// Applies the table test of analyse but answers instead of throwing. It does not look at the
// company condition, so true does not yet mean that a statement can be built.
bool esTablaUnica(const QString& commandText) {
  const QString t = joinLines(commandText);
  if (findKeyword(t, QStringLiteral("JOIN")) >= 0) return false;
  const int from = findKeyword(t, QStringLiteral("FROM"));
  if (from < 0) return true;
  const int where = findKeyword(t, QStringLiteral("WHERE"), from);
  // Without a WHERE the FROM part ends at ORDER BY: its column list is no second table.
  const int order = where >= 0 ? -1 : findKeyword(t, QStringLiteral("ORDER"), from);
  const int start = from + 4;
  const int end = where >= 0 ? where : (order >= 0 ? order : t.size());
  return !t.mid(start, end - start).contains(u',');
}

QStringList generarSqlBorrado(const QString& commandText) {
  const MainQuery q = analyse(commandText);
  // For the example at analyse the lines are " DELETE " and "NM_DALVO WHERE COD_EMPR = 1".
  return {QStringLiteral(" DELETE "), q.table + u' ' + q.where};
}

bool isDateText(const QString& value) {
  QDateTime parsed;
  if (TryStrToDateTime(value, parsed)) return true;
  // Tried only when the session's format rejects the text. The whole text has to fit one of the
  // patterns.
  for (const char* iso : {"yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss"})
    if (QDateTime::fromString(value, QLatin1String(iso)).isValid()) return true;
  return false;
}

bool isPlainNumber(const QString& value) {
  // Numbers go into the statement without quotes, so the form is strict: "-12.50" passes, while
  // "1,5", ".5", "1e3" and an empty text do not.
  static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
  return re.match(value).hasMatch();
}

QString buildSetPart(const QVector<UpdateItem>& items) {
  QString set;
  for (const UpdateItem& it : items) {
    const QString v = it.value.trimmed();
    // Emptiness is judged on the untrimmed value: two blanks still count as a change, setting an
    // "S" field to '' and being refused for an "N" field.
    if (it.value.isEmpty()) continue;
    QString literal;
    if (it.type == u"D" && !isDateText(v))
      throw GroupSqlError(QStringLiteral("El valor \"%1\" del campo %2 no es una fecha válida.")
                              .arg(v, it.name.trimmed()));
    if (it.type == u"S" || it.type == u"D") {
      // Doubling the quotes keeps the value inside its literal: O'Hara becomes 'O''Hara'.
      literal = u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
    } else if (it.type == u"N") {
      if (!isPlainNumber(v))
        throw GroupSqlError(QStringLiteral("El valor \"%1\" del campo %2 no es un número válido.")
                                .arg(v, it.name.trimmed()));
      literal = v;
    } else {
      throw GroupSqlError(QStringLiteral("El campo %1 no se puede actualizar en grupo.").arg(it.name.trimmed()));
    }
    // "set " is written with the first value only, so an empty result means no row had one;
    // buildGroupUpdate relies on this.
    set += set.isEmpty() ? QStringLiteral("set ") : QStringLiteral(", ");
    set += u' ' + it.name.trimmed() + QStringLiteral(" = ") + literal;
  }
  return set;
}

QString buildGroupUpdate(const QString& commandText, const QVector<UpdateItem>& items) {
  // Runs before the values are looked at, so an unsuitable query is refused even when no row has a
  // value.
  const MainQuery q = analyse(commandText);
  QString set = buildSetPart(items);
  if (set.isEmpty()) return {};
  // The audit columns are set through named parameters, because their values are supplied only
  // when the statement is sent.
  set += QStringLiteral(", ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA");
  return QStringLiteral("Update ") + q.table + u' ' + set + u' ' + q.where;
}

QString tablaDeLog(const QString& statement, const QString& type) {
  const QString s = statement.toUpper();
  // The table stands before WHERE in a delete and before SET in an update: "Update NM_DALVO set  A
  // = 1" is cut to "UPDATE NM_DALVO ", and removing the verb leaves NM_DALVO.
  const int cut = findKeyword(s, type == u"D" ? QStringLiteral("WHERE") : QStringLiteral("SET"));
  QString head = cut >= 0 ? s.left(cut) : s;
  static const QRegularExpression words(QStringLiteral("\\b(DELETE|UPDATE|FROM)\\b"));
  head.remove(words);
  return head.trimmed();
}

QVector<QPair<QString, QString>> splitChangeList(const QString& changes) {
  QVector<QPair<QString, QString>> pairs;
  for (const QString& p : changes.split(u',')) {
    const int eq = p.indexOf(u'=');
    if (eq < 0) {
      pairs.append({p.trimmed(), QString()});
      continue;
    }
    // Only the first "=" divides, so "OBS=a=b" gives OBS and "a=b". The name is trimmed, but the
    // value keeps its blanks.
    pairs.append({p.left(eq).trimmed(), p.mid(eq + 1)});
  }
  return pairs;
}

} // namespace groupsql
