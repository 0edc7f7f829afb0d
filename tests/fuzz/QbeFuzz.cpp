// The query-by-example statement rules on any texts: the company
// restriction survives every rebuild, and a text criterion stays one quoted
// literal whatever the user typed (only EXPR(...) and NULL criteria are
// SQL by design).
#include "appserver/SqlStatement.h"
#include "platform/db/RemoteTypes.h"
#include "qbe/QbeCondicion.h"
#include "qbe/QbeSql.h"
#include "FuzzInput.h"

using appserver::SqlStatement;

namespace {

QStringList wordsOf(const QString& sql) {
  try {
    return SqlStatement::parse(sql).words;
  } catch (const remote::RemoteError&) {
    return {QStringLiteral("<refused>")};
  }
}

// pieces: base statement, company code, dialog text.
void rebuilds(const QStringList& p, unsigned char flags) {
  QbeAnalysis a;
  QbeSqlBuilder::analyze(p[0], a);
  const int tag = flags & 1;
  const QbeStatement s = QbeSqlBuilder::vquery(p[0], a, p[1], tag, p[2]);
  if (QbeSqlBuilder::hasCompany(p[1]))
    fuzz::require(s.setup.endsWith(QStringLiteral("COD_EMPR = ") + QbeSqlBuilder::companyValue(p[1])),
                  "the company restriction ends the rebuilt statement", s.setup);
  // The company value is one number or one literal: it adds no word.
  const QStringList w = wordsOf(QStringLiteral("SELECT X FROM T WHERE COD_EMPR = ") + QbeSqlBuilder::companyValue(p[1]));
  fuzz::require(w == QStringList({"SELECT", "X", "FROM", "T", "WHERE", "COD_EMPR"}),
                "the company value stays a value", w.join(' '));

  QbeFilters f;
  for (int i = 0; i < QbeFilters::kContr; ++i) f.contr[size_t(i)] = p.value(3 + i);
  f.contrOn = flags & 2;
  f.empleOn = flags & 4;
  f.states = p[2];
  const QbeStatement j = QbeSqlBuilder::vqueryJoin(p[0], a, p[1], f, flags & 8, flags & 16, p[2]);
  if (QbeSqlBuilder::hasCompany(p[1]))
    fuzz::require(j.final.contains(QStringLiteral("COD_EMPR")), "the join rebuild keeps the company", j.final);
}

// pieces: criterion texts of string columns, one per row.
void criteria(const QStringList& p) {
  QVector<TArCampos> rows;
  for (int i = 0; i < p.size(); ++i) rows.append({QStringLiteral("C%1").arg(i), QString(), QStringLiteral("S"), p[i]});
  QbeCondicionContexto ctx;
  ctx.tabla = QStringLiteral("T");
  ctx.clausWhere = true;
  const QString cond = QbeCondicion::condiciones(rows, ctx);
  for (const QString& t : p)
    if (t.toUpper().contains(QLatin1String("EXPR")) || t.contains(QLatin1String("NULL"))) return;
  const QStringList w = wordsOf(QStringLiteral("SELECT X FROM T") + cond);
  for (const QString& word : w.mid(4))
    fuzz::require(word == QLatin1String("WHERE") || word == QLatin1String("AND") || word == QLatin1String("UPPER") ||
                      word == QLatin1String("LIKE") || word == QLatin1String("T") || word.startsWith(QLatin1Char('C')),
                  "a text criterion stays a literal", cond);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const QStringList p = fuzz::pieces(data + 2, size - 2, 3);
  if (data[0] % 2) criteria(p);
  else rebuilds(p, data[1]);
  return 0;
}
