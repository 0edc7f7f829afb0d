/*
 * Parses a filter text into a tree of boolean and comparison nodes and evaluates that tree against
 * one record at a time. Parser works by recursive descent over a single current token, with OR
 * binding loosest, then AND, then NOT, then comparisons. The constructor runs the parser once and
 * converts literals to the type of the field they are compared with, so matches() just walks the
 * tree through evalNode() and fetches field values from the getter. Nodes hold plain TField
 * pointers, so the fields must outlive the expression.
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/FormatSettings.h"

#include <QDateTime>
#include <vector>

// kind decides which members count: And and Or use a and b, Not uses a alone, IsNull and IsNotNull
// read the left operand, and Compare reads op and both operands.
struct FilterExpression::Node {
  enum Kind { And, Or, Not, Compare, IsNull, IsNotNull } kind = Compare;
  // Compare: op is one of = <> < > <= >=
  QString op;
  // Operands: a field (field != nullptr) or a literal.
  TField* leftField = nullptr;
  QVariant leftValue;
  TField* rightField = nullptr;
  QVariant rightValue;
  std::unique_ptr<Node> a, b;
};

namespace {

// text holds the processed form: quotes and brackets are stripped, doubled quotes are reduced to
// one, and "!=" arrives as "<>".
struct Token {
  enum Type { End, Name, String, Number, Op, LParen, RParen } type = End;
  QString text;
};

// m_tok is the first token not yet consumed. Each parse method expects its construct to start
// there and leaves m_tok on the token after it.
class Parser {
 public:
  Parser(const QString& text, const FilterExpression::FieldResolver& fields)
      : m_text(text), m_fields(fields) {
    next();
  }

  // A blank text gives a null root, which matches() treats as no filter. Tokens left after a
  // complete expression, as in "A = 1 B", are an error.
  std::unique_ptr<FilterExpression::Node> parse() {
    if (m_tok.type == Token::End) return nullptr;
    auto n = parseOr();
    if (m_tok.type != Token::End) fail(QStringLiteral("texto inesperado '%1'").arg(m_tok.text));
    return n;
  }

 private:
  using NodeP = std::unique_ptr<FilterExpression::Node>;

  [[noreturn]] void fail(const QString& detail) {
    throw EDatabaseError(QStringLiteral("Error en la expresión del filtro: %1").arg(detail));
  }

  // The type test keeps a quoted 'and' from acting as a keyword, since it arrives as a String
  // token.
  bool isKeyword(const char* kw) const {
    return m_tok.type == Token::Name && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
  }

  void next() {
    const int n = m_text.size();
    while (m_pos < n && m_text.at(m_pos).isSpace()) ++m_pos;
    m_tok = Token();
    if (m_pos >= n) return;
    const QChar c = m_text.at(m_pos);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString s;
      ++m_pos;
      bool closed = false;
      while (m_pos < n) {
        const QChar d = m_text.at(m_pos);
        if (d == c) {
          // A doubled quote stands for one quote inside the string: 'O''Hara' yields O'Hara.
          if (m_pos + 1 < n && m_text.at(m_pos + 1) == c) {
            s.append(c);
            m_pos += 2;
            continue;
          }
          ++m_pos;
          closed = true;
          break;
        }
        s.append(d);
        ++m_pos;
      }
      if (!closed) fail(QStringLiteral("falta una comilla de cierre"));
      m_tok = {Token::String, s};
      return;
    }
    // Brackets let a field name contain spaces or punctuation; everything up to the first ']' is
    // taken as it stands.
    if (c == QLatin1Char('[')) {
      const int end = m_text.indexOf(QLatin1Char(']'), m_pos);
      if (end < 0) fail(QStringLiteral("falta ']'"));
      m_tok = {Token::Name, m_text.mid(m_pos + 1, end - m_pos - 1)};
      m_pos = end + 1;
      return;
    }
    // A minus or a point starts a number only when a digit follows directly, as in -5 or .5. The
    // scan also takes "1.2.3" as one token, which operand() then rejects. The decimal mark is the
    // point, whatever FormatSettings says.
    if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_pos + 1 < n &&
                        m_text.at(m_pos + 1).isDigit())) {
      int j = m_pos + 1;
      while (j < n && (m_text.at(j).isDigit() || m_text.at(j) == QLatin1Char('.'))) ++j;
      m_tok = {Token::Number, m_text.mid(m_pos, j - m_pos)};
      m_pos = j;
      return;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
      int j = m_pos + 1;
      while (j < n && (m_text.at(j).isLetterOrNumber() || m_text.at(j) == QLatin1Char('_'))) ++j;
      m_tok = {Token::Name, m_text.mid(m_pos, j - m_pos)};
      m_pos = j;
      return;
    }
    if (c == QLatin1Char('(')) {
      m_tok = {Token::LParen, QStringLiteral("(")};
      ++m_pos;
      return;
    }
    if (c == QLatin1Char(')')) {
      m_tok = {Token::RParen, QStringLiteral(")")};
      ++m_pos;
      return;
    }
    // Two-character operators come first; otherwise "<=" would be read as "<" followed by "=".
    static const char* ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
    for (const char* op : ops) {
      const QLatin1String o(op);
      if (m_text.mid(m_pos, o.size()) == o) {
        m_tok = {Token::Op, QString(o) == QLatin1String("!=") ? QStringLiteral("<>") : QString(o)};
        m_pos += int(o.size());
        return;
      }
    }
    fail(QStringLiteral("carácter inesperado '%1'").arg(c));
  }

  // Builds left-associative Or nodes over AND groups: "A=1 or B=2 and C=3" becomes Or(A=1,
  // And(B=2, C=3)).
  NodeP parseOr() {
    NodeP left = parseAnd();
    while (isKeyword("or")) {
      next();
      auto n = std::make_unique<FilterExpression::Node>();
      n->kind = FilterExpression::Node::Or;
      n->a = std::move(left);
      n->b = parseAnd();
      left = std::move(n);
    }
    return left;
  }

  NodeP parseAnd() {
    NodeP left = parseNot();
    while (isKeyword("and")) {
      next();
      auto n = std::make_unique<FilterExpression::Node>();
      n->kind = FilterExpression::Node::And;
      n->a = std::move(left);
      n->b = parseNot();
      left = std::move(n);
    }
    return left;
  }

  // NOT takes just the next term, so "not A=1 and B=2" is And(Not(A=1), B=2). The recursion allows
  // repeated NOTs.
  NodeP parseNot() {
    if (isKeyword("not")) {
      next();
      auto n = std::make_unique<FilterExpression::Node>();
      n->kind = FilterExpression::Node::Not;
      n->a = parseNot();
      return n;
    }
    // Parentheses enclose a whole condition, not a single operand: operand() does not accept an
    // opening parenthesis.
    if (m_tok.type == Token::LParen) {
      next();
      NodeP inner = parseOr();
      if (m_tok.type != Token::RParen) fail(QStringLiteral("falta ')'"));
      next();
      return inner;
    }
    return parseComparison();
  }

  // Fills either field or value. A literal leaves field null, which is how evalNode() tells the
  // two apart; the word NULL leaves both empty.
  void operand(TField*& field, QVariant& value) {
    switch (m_tok.type) {
      case Token::String: value = m_tok.text; break;
      case Token::Number: {
        bool ok = false;
        const double d = m_tok.text.toDouble(&ok);
        if (!ok) fail(QStringLiteral("número no válido '%1'").arg(m_tok.text));
        value = d;
        break;
      }
      case Token::Name:
        if (isKeyword("null")) {
          value = QVariant();
          break;
        }
        if (isKeyword("true") || isKeyword("false")) {
          value = isKeyword("true");
          break;
        }
        field = m_fields(m_tok.text);
        if (!field) fail(QStringLiteral("campo '%1' no encontrado").arg(m_tok.text));
        break;
      default: fail(QStringLiteral("se esperaba un campo o un valor"));
    }
    next();
  }

  // Reads "x IS [NOT] NULL" or "x op y". The IS forms finish without a right operand.
  NodeP parseComparison() {
    auto n = std::make_unique<FilterExpression::Node>();
    operand(n->leftField, n->leftValue);
    if (isKeyword("is")) {
      next();
      bool negate = false;
      if (isKeyword("not")) {
        negate = true;
        next();
      }
      if (!isKeyword("null")) fail(QStringLiteral("se esperaba NULL"));
      next();
      n->kind = negate ? FilterExpression::Node::IsNotNull : FilterExpression::Node::IsNull;
      return n;
    }
    if (m_tok.type != Token::Op) fail(QStringLiteral("se esperaba un operador"));
    n->op = m_tok.text;
    next();
    operand(n->rightField, n->rightValue);
    return n;
  }

  QString m_text;
  // Held by reference, so the resolver must live as long as the parser; the parser is a local of
  // the FilterExpression constructor.
  const FilterExpression::FieldResolver& m_fields;
  int m_pos = 0;
  Token m_tok;
};

bool isTextField(const TField* f) {
  switch (f->DataType()) {
    case remote::FieldType::String:
    case remote::FieldType::FixedString:
    case remote::FieldType::WideString:
    case remote::FieldType::Memo: return true;
    default: return false;
  }
}

// -2: not comparable (null on one side), otherwise -1/0/1.
int compareValues(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return -2;
  const auto num = [](const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::ULongLong:
      case QMetaType::Double:
      case QMetaType::Float:
      case QMetaType::Bool: return true;
      default: return false;
    }
  };
  // Mixed numeric types meet as doubles, so an integer field value 5 equals the literal 5, which
  // operand() stored as a double. Booleans count as 0 and 1.
  if (num(a) && num(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Brings dates and times to one type: a date becomes its midnight, and a time falls on
  // 1899-12-30, the zero date TryStrToDateTime() also uses.
  const auto dt = [](const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
      case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
      default: return v.toDateTime();
    }
  };
  const bool ad = a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime ||
                  a.typeId() == QMetaType::QTime;
  const bool bd = b.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDateTime ||
                  b.typeId() == QMetaType::QTime;
  if (ad && bd) {
    const QDateTime x = dt(a), y = dt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const int c = a.toString().compare(b.toString());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

FilterExpression::FilterExpression(const QString& text, const FieldResolver& fields,
                                   bool caseInsensitive, bool partialCompare)
    : m_caseInsensitive(caseInsensitive), m_partial(partialCompare) {
  Parser p(text, fields);
  m_root = p.parse();
  // Literals compared with a field take the field's type once, here.
  std::function<void(Node*)> prepare = [&](Node* n) {
    if (!n) return;
    prepare(n->a.get());
    prepare(n->b.get());
    if (n->kind != Node::Compare) return;
    auto fix = [&](TField* field, QVariant& literal) {
      // Text fields keep the literal as typed, so a trailing '*' survives for partial matching. A
      // null literal stays null for the NULL tests, and this also skips field-to-field
      // comparisons, whose values are unset.
      if (!field || literal.isNull() || isTextField(field)) return;
      try {
        literal = field->convert(literal);
      } catch (const Exception&) {
        throw EDatabaseError(QStringLiteral("Error en la expresión del filtro: valor no válido '%1' para el campo '%2'")
                                 .arg(literal.toString(), field->FieldName()));
      }
    };
    fix(n->leftField, n->rightValue);
    fix(n->rightField, n->leftValue);
  };
  prepare(m_root.get());
}

// Defined here because destroying the unique_ptr needs the complete Node type, which the header
// just declares.
FilterExpression::~FilterExpression() = default;

// Logic is two-valued: an ordering comparison with a null is false, so "not (A < 5)" is true for a
// record where A is null.
static bool evalNode(const FilterExpression::Node* n, const FilterExpression::ValueGetter& get,
                     bool ci, bool partial) {
  using Node = FilterExpression::Node;
  switch (n->kind) {
    case Node::And: return evalNode(n->a.get(), get, ci, partial) && evalNode(n->b.get(), get, ci, partial);
    case Node::Or: return evalNode(n->a.get(), get, ci, partial) || evalNode(n->b.get(), get, ci, partial);
    case Node::Not: return !evalNode(n->a.get(), get, ci, partial);
    case Node::IsNull:
    case Node::IsNotNull: {
      const QVariant v = n->leftField ? get(n->leftField) : n->leftValue;
      // For IS NULL an empty string counts as null too.
      const bool isNull = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
      return n->kind == Node::IsNull ? isNull : !isNull;
    }
    case Node::Compare: break;
  }
  const QVariant a = n->leftField ? get(n->leftField) : n->leftValue;
  const QVariant b = n->rightField ? get(n->rightField) : n->rightValue;
  // This field decides whether the comparison follows the text rules; it is null when both
  // operands are literals.
  const TField* f = n->leftField ? n->leftField : n->rightField;
  if (a.isNull() || b.isNull()) {
    // field = NULL / field <> NULL
    if (n->op == QLatin1String("=")) return a.isNull() && b.isNull();
    // A null differs from a non-null value, so "A <> 5" accepts records where A is null.
    if (n->op == QLatin1String("<>")) return a.isNull() != b.isNull();
    return false;
  }
  int c;
  if (f && isTextField(f)) {
    QString x = a.toString(), y = b.toString();
    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // 'abc*' compares the start only.
    if (partial && (n->op == QLatin1String("=") || n->op == QLatin1String("<>"))) {
      // Just a literal on the right can carry the '*' pattern; a '*' coming from another field's
      // value is compared as an ordinary character.
      const QString* lit = n->rightField ? nullptr : &y;
      if (lit && lit->endsWith(QLatin1Char('*'))) {
        const bool m = x.startsWith(lit->left(lit->size() - 1), cs);
        return n->op == QLatin1String("=") ? m : !m;
      }
    }
    c = x.compare(y, cs);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    c = compareValues(a, b);
    if (c == -2) return false;
  }
  if (n->op == QLatin1String("=")) return c == 0;
  if (n->op == QLatin1String("<>")) return c != 0;
  if (n->op == QLatin1String("<")) return c < 0;
  if (n->op == QLatin1String(">")) return c > 0;
  if (n->op == QLatin1String("<=")) return c <= 0;
  // The parser produces six operators, so what remains here is ">=".
  return c >= 0;
}

bool FilterExpression::matches(const ValueGetter& value) const {
  if (!m_root) return true;
  return evalNode(m_root.get(), value, m_caseInsensitive, m_partial);
}
