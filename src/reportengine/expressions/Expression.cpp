/*
 * Parses report expressions into a tree and evaluates that tree against a ValueSource. The Lexer
 * cuts the text into tokens, the Parser builds nodes from them with one token of lookahead, and
 * eval walks the nodes recursively. Fields, identifiers and function calls are resolved by the
 * ValueSource; operators are worked out here on QVariants, with the conversion rules in toNumber,
 * truth, compare and valueToText. Syntax errors surface while parsing and division by zero while
 * evaluating, both as EReportError.
 */
#include "reportengine/expressions/Expression.h"
#include "platform/db/FormatSettings.h"
#include "reportengine/ReportError.h"
#include <QDateTime>
#include <cmath>
#include <vector>

namespace reportengine {

// One tree node; kind decides which of the other members are filled. Children are held as const,
// so evaluation cannot alter the tree.
struct Expression::Node {
  enum Kind { Number, Text, Field, Ident, Call, Negate, Not, Binary } kind;
  QVariant value;          // Number, Text
  QString name;            // Ident, Call, Field (dataset), Binary (operator)
  QString field;           // Field
  std::vector<std::shared_ptr<const Node>> args;  // Call; Binary: left, right; Negate/Not: one
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

struct Token {
  enum Kind { End, Number, Text, Quoted, Ident, Op } kind = End;
  QString text;
};

// Splits the expression into tokens; "..." is a quoted field name.
class Lexer {
 public:
  explicit Lexer(const QString& s) : m_s(s) {}
  Token next() {
    while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    if (m_i >= m_s.size()) return {};
    const QChar c = m_s[m_i];
    if (c.isDigit()) return number();
    if (c == u'\'') return quoted(u'\'', Token::Text);
    if (c == u'"') return quoted(u'"', Token::Quoted);
    if (c.isLetter() || c == u'_') return ident();
    return op();
  }

 private:
  // Takes digits and dots greedily without checking them: 1.2.3 becomes one token, which primary
  // then rejects when the conversion fails.
  Token number() {
    const int start = m_i;
    while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.')) ++m_i;
    return {Token::Number, m_s.mid(start, m_i - start)};
  }
  // A doubled quote stands for one quote character, so 'it''s' gives it's. Reaching the end of the
  // text before the closing quote is an error.
  Token quoted(QChar quote, Token::Kind kind) {
    QString out;
    ++m_i;
    for (;;) {
      if (m_i >= m_s.size()) fail();
      if (m_s[m_i] == quote) {
        if (m_i + 1 < m_s.size() && m_s[m_i + 1] == quote) {
          out += quote;
          m_i += 2;
          continue;
        }
        ++m_i;
        return {kind, out};
      }
      out += m_s[m_i++];
    }
  }
  // '#' is accepted inside a name but cannot start one, because next only comes here on a letter
  // or underscore.
  Token ident() {
    const int start = m_i;
    while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == u'_' || m_s[m_i] == u'#'))
      ++m_i;
    return {Token::Ident, m_s.mid(start, m_i - start)};
  }
  // Two-character operators are tried first; otherwise <= would be split into < and =.
  Token op() {
    static const QStringList two = {"<>", "<=", ">="};
    const QString pair = m_s.mid(m_i, 2);
    if (two.contains(pair)) {
      m_i += 2;
      return {Token::Op, pair};
    }
    const QChar c = m_s[m_i++];
    if (QStringLiteral("+-*/=<>(),.").contains(c)) return {Token::Op, QString(c)};
    fail();
  }
  [[noreturn]] void fail() const {
    throw EReportError(QStringLiteral("Expresión no válida: ") + m_s);
  }
  // A reference, not a copy: the string given to the constructor must outlive the lexer.
  // Expression::parse meets this because its parameter outlives the temporary Parser.
  const QString& m_s;
  int m_i = 0;
};

// Recursive descent, loosest first: or, and, not, comparison, + -, * /, unary.
class Parser {
 public:
  // Loads the first token, since each parsing method expects m_tok to hold the token it starts on
  // and leaves it on the first one it did not use.
  explicit Parser(const QString& s) : m_text(s), m_lexer(s) { advance(); }
  NodePtr parseAll() {
    NodePtr n = orExpr();
    // Leftover tokens are an error, so "1 2" is refused instead of being read as 1.
    if (m_tok.kind != Token::End) fail();
    return n;
  }

 private:
  void advance() { m_tok = m_lexer.next(); }
  bool isOp(const char* op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
  // The words or, and, not arrive as ordinary Ident tokens and are matched in any letter case.
  bool isWord(const char* w) const {
    return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  void expect(const char* op) {
    if (!isOp(op)) fail();
    advance();
  }
  [[noreturn]] void fail() const {
    throw EReportError(QStringLiteral("Expresión no válida: ") + m_text);
  }
  static NodePtr binary(const QString& op, NodePtr l, NodePtr r) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Binary;
    n->name = op;
    n->args = {std::move(l), std::move(r)};
    return n;
  }
  NodePtr orExpr() {
    NodePtr l = andExpr();
    while (isWord("or")) {
      advance();
      // The loop makes the operator group to the left, as in the other binary levels: 10 - 4 - 3
      // is (10 - 4) - 3 = 3. The name is stored in lowercase because evalBinary compares it
      // exactly.
      l = binary("or", l, andExpr());
    }
    return l;
  }
  NodePtr andExpr() {
    NodePtr l = notExpr();
    while (isWord("and")) {
      advance();
      l = binary("and", l, notExpr());
    }
    return l;
  }
  // Sits above comparison, so "not a = b" means not (a = b). The recursion allows repeated not.
  NodePtr notExpr() {
    if (!isWord("not")) return comparison();
    advance();
    auto n = std::make_shared<Node>();
    n->kind = Node::Not;
    n->args = {notExpr()};
    return n;
  }
  NodePtr comparison() {
    NodePtr l = additive();
    static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
    // An if rather than a loop: comparisons do not chain, and in "a < b < c" the second < is left
    // over and refused by parseAll.
    if (m_tok.kind == Token::Op && ops.contains(m_tok.text)) {
      const QString op = m_tok.text;
      advance();
      l = binary(op, l, additive());
    }
    return l;
  }
  NodePtr additive() {
    NodePtr l = term();
    while (isOp("+") || isOp("-")) {
      const QString op = m_tok.text;
      advance();
      l = binary(op, l, term());
    }
    return l;
  }
  NodePtr term() {
    NodePtr l = unary();
    while (isOp("*") || isOp("/")) {
      const QString op = m_tok.text;
      advance();
      l = binary(op, l, unary());
    }
    return l;
  }
  NodePtr unary() {
    if (!isOp("-")) return primary();
    advance();
    auto n = std::make_shared<Node>();
    n->kind = Node::Negate;
    // Binds tighter than * and /, so -2 * 3 is (-2) * 3; the recursion accepts a repeated minus.
    n->args = {unary()};
    return n;
  }
  NodePtr primary() {
    auto n = std::make_shared<Node>();
    if (m_tok.kind == Token::Number) {
      bool ok = false;
      n->kind = Node::Number;
      // A literal with a dot becomes a double, one without a 64-bit integer, and arithmetic later
      // depends on that difference. A whole number too large for 64 bits clears ok and is refused.
      n->value = m_tok.text.contains(u'.') ? QVariant(m_tok.text.toDouble(&ok))
                                           : QVariant(m_tok.text.toLongLong(&ok));
      if (!ok) fail();
      advance();
      return n;
    }
    if (m_tok.kind == Token::Text) {
      n->kind = Node::Text;
      n->value = m_tok.text;
      advance();
      return n;
    }
    if (isOp("(")) {
      advance();
      NodePtr inner = orExpr();
      expect(")");
      return inner;
    }
    // A Quoted token is refused here: double quotes are accepted only for the field name after a
    // dot, while single quotes make text.
    if (m_tok.kind != Token::Ident) fail();
    n->name = m_tok.text;
    advance();
    // The token after the name decides: a dot makes it a dataset field, a parenthesis a call,
    // anything else a plain identifier.
    if (isOp(".")) return field(n);
    if (isOp("(")) return call(n);
    n->kind = Node::Ident;
    return n;
  }
  NodePtr field(std::shared_ptr<Node> n) {
    advance();
    if (m_tok.kind != Token::Quoted && m_tok.kind != Token::Ident) fail();
    n->kind = Node::Field;
    n->field = m_tok.text;
    advance();
    return n;
  }
  NodePtr call(std::shared_ptr<Node> n) {
    advance();
    n->kind = Node::Call;
    if (isOp(")")) {
      advance();
      return n;
    }
    // Every comma must be followed by another argument, so f(1,) fails in orExpr.
    for (;;) {
      n->args.push_back(orExpr());
      if (isOp(")")) break;
      expect(",");
    }
    advance();
    return n;
  }

  QString m_text;
  Lexer m_lexer;
  Token m_tok;
};

// Bool is left out, so it is not treated as a whole number in arithmetic or comparison.
bool isIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool isNumeric(const QVariant& v) {
  return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// Never fails: empty values and text that is not a number count as 0.
double toNumber(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  if (isText(v)) {
    double d = 0;
    return TryStrToFloat(v.toString().trimmed(), d) ? d : 0;
  }
  return v.toDouble();
}

// For anything but booleans and numbers only emptiness matters, so the text '0' is true while an
// empty value is false.
bool truth(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (isNumeric(v)) return v.toDouble() != 0;
  return !v.toString().isEmpty();
}

int compare(const QVariant& a, const QVariant& b) {
  if (isNumeric(a) && isNumeric(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Types that QVariant cannot order against each other are compared as text: 5 equals '5', but 10
  // is less than '9' because '1' sorts before '9'. An invalid value equals empty text.
  const QVariant ca = QVariant::compare(a, b) == QPartialOrdering::Unordered ? valueToText(a) : a;
  const QVariant cb = QVariant::compare(a, b) == QPartialOrdering::Unordered ? valueToText(b) : b;
  const auto order = QVariant::compare(ca, cb);
  if (order == QPartialOrdering::Less) return -1;
  if (order == QPartialOrdering::Greater) return 1;
  return 0;
}

QVariant arithmetic(const QString& op, const QVariant& a, const QVariant& b) {
  // One text operand is enough to make + join: '2' + 3 gives "23". The other operators convert
  // text to numbers, so '2' * 3 gives 6.
  if (op == "+" && (isText(a) || isText(b))) return valueToText(a) + valueToText(b);
  // Whole numbers stay in 64-bit integers, which keeps large values exact where a double would
  // round. Division is excluded, so 7 / 2 gives 3.5.
  if (op != "/" && isIntegral(a) && isIntegral(b)) {
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return op == "+" ? x + y : (op == "-" ? x - y : x * y);
  }
  const double x = toNumber(a), y = toNumber(b);
  if (op == "+") return x + y;
  if (op == "-") return x - y;
  if (op == "*") return x * y;
  // The divisor is already converted, so an empty value or non-numeric text also ends up here as
  // zero.
  if (y == 0) throw EReportError(QStringLiteral("División por cero"));
  return x / y;
}

QVariant evalBinary(const QString& op, const QVariant& a, const QVariant& b) {
  if (op == "and") return truth(a) && truth(b);
  if (op == "or") return truth(a) || truth(b);
  if (op == "=") return compare(a, b) == 0;
  if (op == "<>") return compare(a, b) != 0;
  if (op == "<") return compare(a, b) < 0;
  if (op == ">") return compare(a, b) > 0;
  if (op == "<=") return compare(a, b) <= 0;
  if (op == ">=") return compare(a, b) >= 0;
  return arithmetic(op, a, b);
}

QVariant eval(const Node& n, ValueSource& src) {
  switch (n.kind) {
    case Node::Number:
    case Node::Text: return n.value;
    case Node::Field: return src.fieldValue(n.name, n.field);
    case Node::Ident: return src.identifier(n.name);
    case Node::Negate: {
      const QVariant v = eval(*n.args[0], src);
      // Keeps integers integral; text is converted first, so -'3' gives the double -3.
      return isIntegral(v) ? QVariant(-v.toLongLong()) : QVariant(-toNumber(v));
    }
    case Node::Not: return !truth(eval(*n.args[0], src));
    case Node::Call: {
      // Arguments are evaluated in order before the call, so the ValueSource receives finished
      // values, including both branches of an IIF.
      QVariantList args;
      for (const auto& a : n.args) args << eval(*a, src);
      return src.call(n.name, args);
    }
    // Both operands are evaluated before the operator is looked at, for "and" and "or" as well.
    case Node::Binary: return evalBinary(n.name, eval(*n.args[0], src), eval(*n.args[1], src));
  }
  return {};
}

// A plain date becomes midnight of that day, which valueToText in turn shows as a date alone.
QDateTime toDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return v.toDateTime();
}

}  // namespace

Expression Expression::parse(const QString& text) {
  Expression e;
  e.m_text = text;
  e.m_root = Parser(text).parseAll();
  return e;
}

// Needs a tree built by parse, since m_root is dereferenced unchecked.
QVariant Expression::evaluate(ValueSource& source) const { return eval(*m_root, source); }

// True only when the whole expression is a single dataset field, such as ds.name; ds.name + 1 has
// a Binary root and gives false. Either output pointer may be null, and neither is written on
// false.
bool Expression::isField(QString* dataSet, QString* field) const {
  if (!m_root || m_root->kind != Node::Field) return false;
  if (dataSet) *dataSet = m_root->name;
  if (field) *field = m_root->field;
  return true;
}

// The text form shared by joining, mixed comparison and the built-in functions, so a change here
// affects all three. Empty values give an empty string.
QString valueToText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(value.toDouble());
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // A time of exactly 00:00 is left out, so date-only values stored as date and time print
      // without it.
      return dt.time() == QTime(0, 0) ? DateToStr(dt.date()) : DateTimeToStr(dt);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
  }
}

// Returns false and leaves result untouched when the name is unknown. Names match in any letter
// case, and extra arguments are ignored.
bool callBuiltIn(const QString& name, const QVariantList& args, QVariant& result) {
  const QString n = name.toUpper();
  // A missing argument reads as an empty value, so IIF with two arguments yields an empty result
  // when its condition is false.
  auto arg = [&](int i) { return i < args.size() ? args[i] : QVariant(); };
  if (n == "IIF") result = truth(arg(0)) ? arg(1) : arg(2);
  else if (n == "UPPERCASE") result = valueToText(arg(0)).toUpper();
  else if (n == "LOWERCASE") result = valueToText(arg(0)).toLower();
  else if (n == "TRIM") result = valueToText(arg(0)).trimmed();
  else if (n == "LENGTH") result = qint64(valueToText(arg(0)).size());
  else if (n == "FORMATFLOAT") result = FormatFloat(valueToText(arg(0)), toNumber(arg(1)));
  else if (n == "FORMATDATETIME") result = FormatDateTime(valueToText(arg(0)), toDateTime(arg(1)));
  else return false;
  return true;
}

}  // namespace reportengine
