/*
 * Builds SQL text by scanning and joining strings, without parsing the statement or touching a
 * database. analyze finds the first table's alias or name, and its QbeAnalysis then steers
 * buildEntries, which decides the columns offered, and vquery or vqueryJoin, which add the company
 * restriction and the dialog's condition text. Keywords are found by plain substring search in an
 * upper-cased copy, and the positions are then used on the original text. Each rebuild has to know
 * whether a WHERE is already open, from tag in vquery and from opened in vqueryJoin, to choose
 * between WHERE and AND.
 */
#include "qbe/QbeSql.h"

#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

namespace {

const QString kStates = QStringLiteral("AIPJB");

// Blanks of the statement scanner: NUL, line feed, carriage return, space.
bool isBlank(QChar c) {
  return c == QChar(0) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ');
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The last blank-separated word of a text (empty when it has none).
QString lastWord(const QString& s) {
  QString word, current;
  for (QChar c : s) {
    if (isBlank(c)) {
      if (!current.isEmpty()) word = current;
      current.clear();
    } else {
      current += c;
    }
  }
  return current.isEmpty() ? word : current;
}

// Trims the list entries but not s, so callers pass s without surrounding blanks. Returns the
// first match or -1.
int indexOfNoCase(const QStringList& list, const QString& s) {
  for (int i = 0; i < list.size(); ++i)
    if (list.at(i).trimmed().compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Text from the first "FROM" on (the whole text when it has none).
QString fromOn(const QString& statement) {
  const int f = statement.toUpper().indexOf(QLatin1String("FROM"));
  return f < 0 ? statement : statement.mid(f);
}

// Starts a condition text with the connector the statement needs: the
// dialog opens its first condition with "where" when nothing else would, and
// callers pass " AND ..." when the base has a WHERE clause of its own.
QString connected(const QString& consulta, bool opened) {
  // The lookahead demands a blank or parenthesis after the word, so a name that merely begins with
  // it is left alone. Only the leading word is touched: with opened true, " where (A=1)" becomes "
  // and (A=1)".
  static const QRegularExpression leadWhere(QStringLiteral("^(\\s*)where(?=[\\s(])"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression leadAnd(QStringLiteral("^(\\s*)and(?=[\\s(])"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString s = consulta;
  if (opened)
    s.replace(leadWhere, QStringLiteral("\\1and"));
  else
    s.replace(leadAnd, QStringLiteral("\\1where"));
  return s;
}

}  // namespace

// A switched-on filter set counts as inactive while all its texts are blank, which keeps empty
// contract filters from causing a join on their own.
bool QbeFilters::contrActive() const {
  if (!contrOn) return false;
  for (const QString& v : contr)
    if (!v.trimmed().isEmpty()) return true;
  return false;
}

bool QbeFilters::empleActive() const {
  if (!empleOn) return false;
  for (const QString& v : emple)
    if (!v.trimmed().isEmpty()) return true;
  return false;
}

bool QbeFilters::hasStates() const {
  for (QChar c : kStates)
    if (states.contains(c)) return true;
  return false;
}

// Index i here, filter i in QbeFilters::contr and row i + 1 of the dialog's contract grid stand
// for the same column, so the order must change in all three together.
const std::array<QbeFilterColumn, QbeFilters::kContr>& QbeSqlBuilder::contractColumns() {
  static const std::array<QbeFilterColumn, QbeFilters::kContr> cols = {{
      {"COD_CARG", true},  {"COD_CCOS", false}, {"COD_CENP", false}, {"COD_AREA", false},
      {"COD_GPRO", false}, {"COD_TNOM", false}, {"TIP_CONT", true},  {"TIP_SALA", true},
      {"FOR_PAGO", true},  {"COD_ARBO", false}, {"IDE_ARBO", true},  {"COD_NIV1", false},
      {"COD_NIV2", false}, {"COD_NIV3", false}, {"COD_NIV4", false}, {"COD_NIV5", false},
      {"COD_NIV6", false}, {"COD_NIV7", false}, {"RMT_NIVE", false}, {"FEC_INGR", false},
  }};
  return cols;
}

const std::array<QbeFilterColumn, QbeFilters::kEmple>& QbeSqlBuilder::employeeColumns() {
  static const std::array<QbeFilterColumn, QbeFilters::kEmple> cols = {{
      {"NOM_EMPL", true}, {"APE_EMPL", true}, {"TIP_DOCU", true},  {"COD_INTE", true},
      {"SEX_EMPL", true}, {"NAC_IONA", true}, {"FEC_NACI", false}, {"EST_CIVI", true},
  }};
  return cols;
}

void QbeSqlBuilder::analyze(const QString& statement, QbeAnalysis& a) {
  a.tabEmpr.clear();
  QString from = fromOn(statement);
  const int w = from.toUpper().indexOf(QLatin1String("WHERE"));
  if (w >= 0) from = from.left(w);
  const QString fromUp = from.toUpper();
  a.boBiEmple = fromUp.contains(QLatin1String("BI_EMPLE"));
  a.boNmContr = fromUp.contains(QLatin1String("NM_CONTR"));
  if (from.contains(QLatin1Char(','))) a.exJoin = true;

  // The last word before the first comma: the alias, else the table name.
  bool inKeyword = true, afterBlank = false;
  // Skips the FROM keyword up to the first blank, then collects characters. A second word replaces
  // the first and marks an alias: "FROM NM_CONTR C, BI_EMPLE B" first collects NM_CONTR, then sets
  // exAlias and ends with tabEmpr = "C". Trailing blanks alone set no alias, because the
  // replacement happens only when another character follows.
  for (QChar c : from) {
    if (c == QLatin1Char(',')) break;
    if (inKeyword) {
      if (isBlank(c)) inKeyword = false;
      continue;
    }
    if (isBlank(c)) {
      afterBlank = true;
      continue;
    }
    if (afterBlank && !a.tabEmpr.isEmpty()) {
      a.exAlias = true;
      a.tabEmpr.clear();
    }
    afterBlank = false;
    a.tabEmpr += c;
  }

  if (!a.exJoin) return;
  // Several tables: select item n stands for dataset field n.
  a.campos.clear();
  const int f = statement.toUpper().indexOf(QLatin1String("FROM"));
  const QString select = f < 0 ? statement : statement.left(f);
  int i = 0;
  while (i < select.size() && !isBlank(select.at(i))) ++i;
  // Drops the SELECT keyword and keeps the last word of each item: "SELECT A.COD_EMPL, B.NOM_EMPL
  // FROM ..." gives campos {A.COD_EMPL, B.NOM_EMPL}.
  const QStringList items = select.mid(i).split(QLatin1Char(','));
  for (const QString& item : items) {
    if (item.toUpper().contains(QLatin1String("DISTINCT"))) continue;
    a.campos << lastWord(item);
  }
}

QString QbeSqlBuilder::typeLetter(remote::FieldType type) {
  switch (type) {
    case remote::FieldType::String:
    case remote::FieldType::FixedString:
      return QStringLiteral("S");
    case remote::FieldType::Date:
    case remote::FieldType::DateTime:
      return QStringLiteral("D");
    default:
      return QStringLiteral("I");
  }
}

// Applies the exclusion rules field by field and gives each surviving field a column reference and
// its remembered text. exclude is the caller's list and is changed in place, so the CAS_CONT rule
// must run before the loop that consults it.
QVector<TArCampos> QbeSqlBuilder::buildEntries(const QVector<QbeField>& fields, const QbeAnalysis& a,
                                               const QVector<TArCampos>& previous,
                                               QStringList& exclude, bool refrescar, bool auditor) {
  // The contract-case column is offered exactly when it is visible.
  bool casVisible = false;
  for (const QbeField& fld : fields)
    if (fld.name.compare(QLatin1String("CAS_CONT"), Qt::CaseInsensitive) == 0) casVisible = fld.visible;
  if (casVisible) {
    for (int i; (i = indexOfNoCase(exclude, QStringLiteral("CAS_CONT"))) >= 0;) exclude.removeAt(i);
  } else if (indexOfNoCase(exclude, QStringLiteral("CAS_CONT")) < 0) {
    exclude << QStringLiteral("CAS_CONT");
  }

  // Criterion texts of the last run, by column name without alias.
  QHash<QString, TValorCampo> remembered;
  for (const TArCampos& e : previous) {
    const QString v = e.lStValoCampo.trimmed();
    if (v.isEmpty()) continue;
    QString key = e.lStNombCampo;
    const int dot = key.indexOf(QLatin1Char('.'));
    // Cuts the table prefix and takes eight characters after the dot: "C.COD_EMPL" is stored as
    // COD_EMPL, the form in which the field name is looked up below.
    if (dot >= 0) key = key.mid(dot + 1, 8);
    remembered.insert(key.trimmed().toUpper(), TValorCampo{v});
  }

  static const QStringList audit = {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                    QStringLiteral("ACT_ESTA")};
  QVector<TArCampos> entries;
  for (int i = 0; i < fields.size(); ++i) {
    const QbeField& fld = fields.at(i);
    const QString up = fld.name.toUpper();
    if (up == QLatin1String("COD_EMPR") && !refrescar) continue;
    if (!fld.dataField || !fld.visible) continue;
    if (fld.name == QLatin1String("ADJ_GUID")) continue;
    if (indexOfNoCase(exclude, fld.name.trimmed()) >= 0) continue;
    if (!auditor && audit.contains(fld.name)) continue;

    TArCampos e;
    if (a.exJoin) {
      // i counts every dataset field, including the ones skipped above, because campos is parallel
      // to the fields and not to the entries.
      if (i >= a.campos.size())
        throw std::out_of_range(QStringLiteral("Índice de lista fuera de límites (%1)").arg(i).toStdString());
      e.lStNombCampo = a.campos.at(i);
    } else if (a.exAlias) {
      e.lStNombCampo = a.tabEmpr + QLatin1Char('.') + fld.name;
    } else {
      e.lStNombCampo = fld.name;
    }
    e.lStDescCampo = fld.label;
    e.lStTipoCampo = typeLetter(fld.type);
    e.lStValoCampo = remembered.value(up.trimmed()).VAL_CAMP;
    entries << e;
  }
  return entries;
}

bool QbeSqlBuilder::hasCompany(const QString& codEmpr) {
  const QString c = codEmpr.trimmed();
  return !c.isEmpty() && c != QLatin1String("0");
}

bool QbeSqlBuilder::whereFlag(const QString& codEmpr, int tag) {
  return !hasCompany(codEmpr) && tag == 0;
}

QString QbeSqlBuilder::quoted(const QString& v) {
  QString s = v;
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString QbeSqlBuilder::companyValue(const QString& codEmpr) {
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
  const QString c = codEmpr.trimmed();
  return number.match(c).hasMatch() ? c : quoted(c);
}

QbeStatement QbeSqlBuilder::vquery(const QString& base, const QbeAnalysis& a, const QString& codEmpr,
                                   int tag, const QString& consulta) {
  QbeStatement r;
  r.setup = base;
  if (hasCompany(codEmpr)) {
    // With base "SELECT * FROM NM_CONTR C", company 15 and tag 0 the setup becomes "SELECT * FROM
    // NM_CONTR C WHERE C.COD_EMPR = 15". Another tag writes AND in place of WHERE, which needs a
    // base that already has one.
    QString frag = tag == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    if (a.exJoin || a.exAlias) frag += a.tabEmpr + QLatin1Char('.');
    frag += QLatin1String("COD_EMPR = ");
    // Upper-cases the fragment only, so a quoted company code keeps its case.
    r.setup = base.trimmed() + frag.toUpper() + companyValue(codEmpr);
  }
  // No blank or connector is added here: consulta must bring its own.
  r.final = r.setup.trimmed() + consulta;
  return r;
}

QString QbeSqlBuilder::filterCondition(const QString& table, const QString& column, const QString& v) {
  if (v.trimmed().isEmpty()) return {};
  bool like = false;
  for (const auto& c : contractColumns())
    if (column == QLatin1String(c.column)) like = c.like;
  for (const auto& c : employeeColumns())
    if (column == QLatin1String(c.column)) like = c.like;
  const QString ref = table + QLatin1Char('.') + column;
  // Both sides are upper-cased, so the match ignores case. A % in v passes through quoted
  // unchanged and works as a wildcard.
  if (like) return QLatin1String(" AND (UPPER (") + ref + QLatin1String(") LIKE UPPER (") + quoted(v) + QLatin1String("))");
  // A value that begins with a digit gets its own equals sign; other text is expected to begin
  // with an operator. 25 gives (NM_CONTR.COD_AREA=25) and "> 25" gives (NM_CONTR.COD_AREA > 25).
  if (isDigit(v.at(0))) {
    // Date columns compare with a date literal, never with arithmetic.
    if (column == QLatin1String("FEC_INGR") || column == QLatin1String("FEC_NACI"))
      return QLatin1String(" AND (") + ref + QLatin1Char('=') + quoted(v) + QLatin1Char(')');
    return QLatin1String(" AND (") + ref + QLatin1Char('=') + v + QLatin1Char(')');
  }
  return QLatin1String(" AND (") + ref + QLatin1Char(' ') + v + QLatin1Char(')');
}

// Returns "()" when there is no known letter, so callers test hasStates first. The comma test
// works because list starts with one character, the parenthesis.
QString QbeSqlBuilder::stateList(const QString& states) {
  QString list = QStringLiteral("(");
  for (QChar c : kStates) {
    if (!states.contains(c)) continue;
    if (list.size() > 1) list += QLatin1Char(',');
    list += QLatin1Char('\'') + c + QLatin1Char('\'');
  }
  return list + QLatin1Char(')');
}

bool QbeSqlBuilder::entriesHaveNroCont(const QVector<TArCampos>& entries) {
  for (const TArCampos& e : entries)
    if (e.lStNombCampo.toUpper().contains(QLatin1String("NRO_CONT"))) return true;
  return false;
}

// Collects the FROM tables, the company restriction and the join conditions as separate strings
// and puts them together at the end. With hasNroCont the joined statement itself is the result.
// Otherwise it only selects employee codes and becomes the IN subquery of an outer statement on
// the first table.
QbeStatement QbeSqlBuilder::vqueryJoin(const QString& base, const QbeAnalysis& a, const QString& codEmpr,
                                       const QbeFilters& f, bool hasNroCont, bool hasCodEmprField,
                                       const QString& consulta) {
  const bool company = hasCompany(codEmpr);
  const QString value = companyValue(codEmpr);

  // The FROM part, split into its table list and the base statement's own
  // condition, so that added tables land in the table list.
  const QString fromPart = fromOn(base).trimmed();
  const int w = fromPart.toUpper().indexOf(QLatin1String("WHERE"));
  QString tables = w < 0 ? fromPart : fromPart.left(w).trimmed();
  const QString baseCond = w < 0 ? QString() : fromPart.mid(w + 5).trimmed();
  // Taken before NM_CONTR or BI_EMPLE is appended below; afterwards the added tables would bring a
  // comma of their own.
  const bool singleTable = !tables.contains(QLatin1Char(','));

  // The first table named after FROM, and the join table reference.
  const QString afterFrom = tables.mid(4);
  QString firstTable;
  for (QChar c : afterFrom) {
    if (c == QLatin1Char(',')) break;
    if (isBlank(c) || c == QLatin1Char('\t')) {
      if (!firstTable.isEmpty()) break;
      continue;
    }
    firstTable += c;
  }
  // The prefix for columns of the first table: the analysed alias or name, or else the text before
  // the first comma.
  const QString t = a.tabEmpr.trimmed().isEmpty() ? afterFrom.section(QLatin1Char(','), 0, 0).trimmed()
                                                  : a.tabEmpr;

  // Turns true with the first WHERE written, be it by the base condition, the company or a join;
  // connect reads and updates it by reference.
  bool opened = !baseCond.isEmpty();
  QString companyFrag;
  if (company) {
    companyFrag = opened ? QLatin1String(" AND ") + (t + QLatin1String(".COD_EMPR = ")).toUpper() + value
                         : QLatin1String(" WHERE ") + (t + QLatin1String(".COD_EMPR =")).toUpper() + value;
    opened = true;
  }

  // Every join condition group continues the one WHERE clause.
  QString join;
  auto connect = [&] {
    join += opened ? QLatin1String(" AND ") : QLatin1String(" WHERE ");
    opened = true;
  };
  if (f.contrActive() || f.hasStates()) {
    if (!tables.toUpper().contains(QLatin1String("NM_CONTR"))) tables += QLatin1String(", NM_CONTR");
    connect();
    join += QLatin1Char(' ') + t + QLatin1String(".COD_EMPR = NM_CONTR.COD_EMPR AND");
    if (hasNroCont)
      join += QLatin1Char(' ') + t + QLatin1String(".COD_EMPL = NM_CONTR.COD_EMPL AND") + QLatin1Char(' ') + t +
              QLatin1String(".NRO_CONT = NM_CONTR.NRO_CONT");
    else
      join += QLatin1Char(' ') + t + QLatin1String(".COD_EMPL = NM_CONTR.COD_EMPL");
    // Blank filters return an empty string, so the loop adds conditions only for the rows filled
    // in.
    for (int i = 0; i < QbeFilters::kContr; ++i)
      join += filterCondition(QStringLiteral("NM_CONTR"), QLatin1String(contractColumns()[i].column), f.contr[i]);
    if (f.hasStates()) join += QLatin1String(" AND NM_CONTR.IND_ACTI in ") + stateList(f.states);
  }
  if (f.empleActive()) {
    if (!tables.toUpper().contains(QLatin1String("BI_EMPLE"))) tables += QLatin1String(", BI_EMPLE");
    connect();
    // Employees are keyed by company too, with or without a company chosen.
    if (hasCodEmprField) join += QLatin1Char(' ') + t + QLatin1String(".COD_EMPR = BI_EMPLE.COD_EMPR AND");
    join += QLatin1Char(' ') + t + QLatin1String(".COD_EMPL = BI_EMPLE.COD_EMPL");
    for (int i = 0; i < QbeFilters::kEmple; ++i)
      join += filterCondition(QStringLiteral("BI_EMPLE"), QLatin1String(employeeColumns()[i].column), f.emple[i]);
  }

  const QString select = hasNroCont ? QLatin1String("SELECT ") + t + QLatin1String(".*")
                                    : QLatin1String("SELECT DISTINCT ") + t + QLatin1String(".COD_EMPL");
  const QString where = baseCond.isEmpty() ? QString() : QLatin1String(" WHERE ") + baseCond;
  QbeStatement r;
  r.setup = select + QLatin1Char(' ') + tables + where + QLatin1Char(' ') + companyFrag + QLatin1Char(' ') + join;
  if (hasNroCont) {
    r.final = r.setup + QLatin1Char(' ') + connected(consulta, opened);
    return r;
  }

  // Without a contract number the rows are picked by employee code, so each
  // row of the table is listed once.
  QString outer;
  if (baseCond.isEmpty()) {
    // With no base condition, companyFrag begins with WHERE or is empty, so it can open the outer
    // clause as it stands.
    outer = companyFrag;
  } else {
    // The outer statement lists just the first table. A condition written for several tables could
    // name one missing here, so it is kept in the subquery only.
    if (singleTable) outer = QLatin1String(" WHERE ") + baseCond;
    if (company)
      outer += outer.isEmpty() ? QLatin1String(" WHERE ") + (t + QLatin1String(".COD_EMPR =")).toUpper() + value
                               : QLatin1String(" AND ") + (t + QLatin1String(".COD_EMPR = ")).toUpper() + value;
  }
  const QString inConnector = outer.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
  // With first table TAB_A, alias V, company 15 and no base condition this gives, blanks aside,
  // SELECT V.* FROM TAB_A V WHERE V.COD_EMPR =15 AND V.COD_EMPL IN ( ... ). Without an alias t is
  // the table name, which then serves as its own alias. The condition text follows an open WHERE
  // in each case, hence the true.
  r.final = QLatin1String("SELECT ") + t + QLatin1String(".* ") + QLatin1Char(' ') + QLatin1String("FROM ") +
            firstTable + QLatin1Char(' ') + t + QLatin1Char(' ') + outer + QLatin1Char(' ') + inConnector + t +
            QLatin1String(".COD_EMPL IN ") + QLatin1String("( ") + r.setup + QLatin1Char(')') + QLatin1Char(' ') +
            connected(consulta, true);
  return r;
}
