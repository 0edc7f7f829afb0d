#include "appserver/SqlStatement.h"
#include "platform/db/RemoteTypes.h"

namespace appserver {

namespace {

struct Token {
  enum Kind { Word, Literal, QuotedName, Number, Param, Symbol, Semicolon } kind;
  int pos;
  int len;
  QString text;  // upper-cased word, or the raw text
};

bool isWordStart(QChar c) { return c.isLetter() || c == '_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; }

[[noreturn]] void refuse(const QString& why) { throw remote::RemoteError(why); }

QVector<Token> tokenize(const QString& s) {
  QVector<Token> out;
  const int n = s.size();
  int i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) { ++i; continue; }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const int end = s.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) refuse(QStringLiteral("La sentencia tiene un comentario sin cerrar."));
      i = end + 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      int j = i + 1;
      for (;;) {
        if (j >= n) refuse(QStringLiteral("La sentencia tiene una cadena sin cerrar."));
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      out.push_back({c == '\'' ? Token::Literal : Token::QuotedName, i, j + 1 - i,
                     s.mid(i, j + 1 - i)});
      i = j + 1;
      continue;
    }
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.push_back({Token::Symbol, i, 2, QStringLiteral("::")});
      i += 2;
      continue;
    }
    if (c == ':' && i + 1 < n && isWordStart(s[i + 1])) {
      int j = i + 1;
      while (j < n && isWordChar(s[j])) ++j;
      out.push_back({Token::Param, i, j - i, s.mid(i + 1, j - i - 1).toUpper()});
      i = j;
      continue;
    }
    if (c == '?') {
      out.push_back({Token::Param, i, 1, QString()});
      ++i;
      continue;
    }
    if (isWordStart(c)) {
      int j = i;
      while (j < n && isWordChar(s[j])) ++j;
      out.push_back({Token::Word, i, j - i, s.mid(i, j - i).toUpper()});
      i = j;
      continue;
    }
    if (c.isDigit()) {
      int j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == '.')) ++j;
      out.push_back({Token::Number, i, j - i, s.mid(i, j - i)});
      i = j;
      continue;
    }
    if (c == ';') { out.push_back({Token::Semicolon, i, 1, QStringLiteral(";")}); ++i; continue; }
    out.push_back({Token::Symbol, i, 1, QString(c)});
    ++i;
  }
  return out;
}

// Whether toks[i], outside brackets, ends an UPDATE's SET list.
bool endsSetList(const QVector<Token>& toks, int i) {
  const Token& t = toks[i];
  if (t.kind == Token::Semicolon) return true;
  if (t.kind != Token::Word) return false;
  if (t.text == QLatin1String("FROM"))  // unless it is IS [NOT] DISTINCT FROM
    return !(i > 0 && toks[i - 1].text == QLatin1String("DISTINCT"));
  return t.text == QLatin1String("WHERE") || t.text == QLatin1String("RETURNING") ||
         t.text == QLatin1String("ORDER") || t.text == QLatin1String("LIMIT");
}

} // namespace

SqlStatement SqlStatement::parse(const QString& text) {
  QVector<Token> toks = tokenize(text);
  // A trailing ";" alone is accepted; anything after a ";" is a second statement.
  int end = toks.size();
  for (int i = 0; i < toks.size(); ++i) {
    if (toks[i].kind != Token::Semicolon) continue;
    for (int j = i + 1; j < toks.size(); ++j)
      if (toks[j].kind != Token::Semicolon)
        refuse(QStringLiteral("Solo se acepta una sentencia por llamada: hay otra sentencia después de \";\"."));
    end = i;
    break;
  }
  toks.resize(end);
  if (toks.isEmpty()) refuse(QStringLiteral("La sentencia está vacía."));

  SqlStatement st;
  const Token& first = toks.first();
  const QString kw = first.kind == Token::Word ? first.text : QString();
  if (kw == QLatin1String("SELECT")) st.kind = Select;
  else if (kw == QLatin1String("INSERT")) st.kind = Insert;
  else if (kw == QLatin1String("UPDATE")) st.kind = Update;
  else if (kw == QLatin1String("DELETE")) st.kind = Delete;
  else if (kw == QLatin1String("WITH"))
    refuse(QStringLiteral("No se aceptan sentencias WITH: envíe un solo SELECT, INSERT, UPDATE o DELETE."));
  else
    refuse(QStringLiteral("Solo se aceptan sentencias SELECT, INSERT, UPDATE o DELETE; la sentencia empieza con \"%1\".")
               .arg(first.kind == Token::Word ? first.text : text.mid(first.pos, first.len)));
  st.keyword = kw;

  // A DELETE ends at its first ORDER outside brackets: ORDER BY has no
  // effect on what is deleted, and the engines refuse it. The words and
  // parameters the checks see are those of the text that runs.
  if (st.kind == Delete) {
    int depth = 0;
    for (int i = 0; i < toks.size(); ++i) {
      const Token& t = toks[i];
      if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
      else if (t.kind == Token::Symbol && t.text == QLatin1String(")")) --depth;
      else if (depth == 0 && i > 0 && t.kind == Token::Word && t.text == QLatin1String("ORDER")) {
        toks.resize(i);
        break;
      }
    }
  }

  int depth = 0;
  int fromAt = -1;
  for (int i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
    else if (t.kind == Token::Symbol && t.text == QLatin1String(")")) --depth;
    else if (t.kind == Token::Word) {
      st.words << t.text;
      if (depth == 0 && fromAt < 0 && t.text == QLatin1String("FROM")) fromAt = i;
      if (st.kind == Select && depth == 0 && t.text == QLatin1String("INTO"))
        refuse(QStringLiteral("No se acepta SELECT ... INTO: crea o escribe tablas."));
    } else if (t.kind == Token::QuotedName) {
      // A quoted name is the same table or column to the engine: the checks see it too.
      st.words << QString(t.text).remove(QLatin1Char('"')).toUpper();
    } else if (t.kind == Token::Param) {
      st.paramNames << t.text;
    }
  }

  auto wordAt = [&](int i) {
    return i >= 0 && i < toks.size() && (toks[i].kind == Token::Word || toks[i].kind == Token::QuotedName)
               ? QString(toks[i].text).remove(QLatin1Char('"')).toUpper() : QString();
  };
  bool addFrom = false;
  switch (st.kind) {
    case Select: st.targetTable = wordAt(fromAt + 1); break;
    case Insert:
      if (wordAt(1) != QLatin1String("INTO")) refuse(QStringLiteral("Se esperaba INSERT INTO."));
      // An upsert rewrites existing rows: it is no insert.
      if (st.words.contains(QLatin1String("CONFLICT")))
        refuse(QStringLiteral("No se acepta INSERT ... ON CONFLICT: modifica registros existentes."));
      st.targetTable = wordAt(2);
      break;
    case Update: st.targetTable = wordAt(1); break;
    case Delete:
      if (wordAt(1) == QLatin1String("FROM")) st.targetTable = wordAt(2);
      else { st.targetTable = wordAt(1); addFrom = true; }
      break;
  }
  if (st.targetTable.isEmpty())
    refuse(QStringLiteral("No se encontró la tabla de la sentencia %1.").arg(kw));

  // Rebuild the text with positional parameters.
  QString out;
  int copied = 0;
  const int stop = toks.last().pos + toks.last().len;
  for (int i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (i == 1 && addFrom) {
      // "DELETE\"T\"" has no space to keep the words apart.
      out += text.mid(copied, t.pos - copied);
      if (!out.back().isSpace()) out += QLatin1Char(' ');
      out += QStringLiteral("FROM ");
      copied = t.pos;
    }
    if (t.kind == Token::Param) {
      out += text.mid(copied, t.pos - copied) + QLatin1Char('?');
      copied = t.pos + t.len;
    }
  }
  out += text.mid(copied, stop - copied);
  st.positionalSql = out.trimmed();
  return st;
}

} // namespace appserver

namespace appserver {

QString SqlStatement::withCondition(const QString& sql, const QString& condition) {
  // The statement's own condition is kept whole in parentheses, so an OR in
  // it cannot reach past the one added; the clauses after WHERE (ORDER BY,
  // LIMIT, RETURNING) stay after it.
  const QVector<Token> toks = tokenize(sql);
  int depth = 0, whereAt = -1, tailAt = -1;
  for (const Token& t : toks) {
    if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
    else if (t.kind == Token::Symbol && t.text == QLatin1String(")")) --depth;
    else if (t.kind == Token::Word && depth == 0) {
      if (t.text == QLatin1String("WHERE") && whereAt < 0) whereAt = t.pos + t.len;
      else if (tailAt < 0 && (t.text == QLatin1String("ORDER") || t.text == QLatin1String("LIMIT") ||
                              t.text == QLatin1String("RETURNING")))
        tailAt = t.pos;
    } else if (t.kind == Token::Semicolon && tailAt < 0) {
      tailAt = t.pos;
    }
  }
  if (tailAt < 0) tailAt = sql.size();
  if (whereAt < 0 || whereAt > tailAt)
    return sql.left(tailAt).trimmed() + QStringLiteral(" WHERE ") + condition +
           (tailAt < sql.size() ? QLatin1Char(' ') + sql.mid(tailAt) : QString());
  return sql.left(whereAt) + QStringLiteral(" (") + sql.mid(whereAt, tailAt - whereAt).trimmed() +
         QStringLiteral(") AND ") + condition +
         (tailAt < sql.size() ? QLatin1Char(' ') + sql.mid(tailAt) : QString());
}

QString SqlStatement::withAssignments(const QString& sql, const QString& assignments) {
  const QVector<Token> toks = tokenize(sql);
  int depth = 0, setAt = -1, endAt = -1;
  for (int i = 0; i < toks.size() && endAt < 0; ++i) {
    const Token& t = toks[i];
    if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
    else if (t.kind == Token::Symbol && t.text == QLatin1String(")")) --depth;
    else if (depth != 0) continue;
    else if (setAt < 0 && t.kind == Token::Word && t.text == QLatin1String("SET")) setAt = t.pos;
    else if (setAt >= 0 && endsSetList(toks, i)) endAt = t.pos;
  }
  if (setAt < 0) return sql;
  if (endAt < 0) endAt = sql.size();
  QString head = sql.left(endAt);
  while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
  return head + QStringLiteral(", ") + assignments + QLatin1Char(' ') + sql.mid(endAt);
}

QString SqlStatement::replacingAssignments(const QString& sql, const QStringList& columns, const QString& assignments,
                                           QList<int>& dropped) {
  dropped.clear();
  const QVector<Token> toks = tokenize(sql);
  // The SET list's items as token ranges [first, end), and the number of
  // "?" before each token.
  QVector<QPair<int, int>> items;
  QVector<int> paramsBefore(toks.size() + 1, 0);
  int depth = 0, itemAt = -1, endAt = toks.size();
  for (int i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    paramsBefore[i + 1] = paramsBefore[i] + (t.kind == Token::Param ? 1 : 0);
    if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
    else if (t.kind == Token::Symbol && t.text == QLatin1String(")")) --depth;
    if (depth != 0 || endAt < toks.size()) continue;
    if (itemAt < 0) {
      if (t.kind == Token::Word && t.text == QLatin1String("SET")) itemAt = i + 1;
      continue;
    }
    const bool ends = endsSetList(toks, i);
    if (ends) endAt = i;
    if (ends || (t.kind == Token::Symbol && t.text == QLatin1String(","))) {
      items.push_back({itemAt, i});
      itemAt = i + 1;
    }
  }
  if (itemAt < 0) return {};
  if (endAt == toks.size()) items.push_back({itemAt, endAt});

  QStringList kept;
  for (const auto& [from, to] : items) {
    if (to - from < 3 || toks[from + 1].kind != Token::Symbol || toks[from + 1].text != QLatin1String("=")) return {};
    // A quoted name is the column only in the engine's own (lower) case.
    const Token& target = toks[from];
    QString name;
    if (target.kind == Token::Word) name = target.text;
    else if (target.kind == Token::QuotedName && target.text == target.text.toLower())
      name = target.text.mid(1, target.len - 2).toUpper();
    else if (target.kind != Token::QuotedName) return {};
    if (!columns.contains(name)) {
      kept << sql.mid(toks[from].pos, toks[to - 1].pos + toks[to - 1].len - toks[from].pos);
      continue;
    }
    for (int p = paramsBefore[from]; p < paramsBefore[to]; ++p) dropped << p;
  }
  kept << assignments;
  const int headEnd = toks[items.first().first].pos;
  const QString tail = endAt < toks.size() ? QLatin1Char(' ') + sql.mid(toks[endAt].pos) : QString();
  return sql.left(headEnd) + kept.join(QStringLiteral(", ")) + tail;
}

} // namespace appserver
