// The master form's filter rules on any texts: taking the host condition
// apart piece by piece always ends, and a statement composed on the company
// snapshot keeps the company restriction wherever it can run.
#include "appserver/SqlStatement.h"
#include "framework/FilterRules.h"
#include "platform/db/RemoteTypes.h"
#include "FuzzInput.h"

using appserver::SqlStatement;

namespace {

// pieces: host condition.
void hostCondition(const QStringList& p) {
  (void)FilterRules::splitAtAnd(p[0]);
  (void)FilterRules::hostConditionText(p[0], p[1]);
  QString rest = p[0];
  bool more = true;
  for (int round = 0; more; ++round) {
    fuzz::require(round <= p[0].size() + 1, "the host condition is taken apart in as many pieces as it has", p[0]);
    const qsizetype before = rest.size();
    QString value, name;
    FilterRules::HallarVariyValor(rest, more, value, name);
    fuzz::require(!more || rest.size() < before, "each piece shortens the host condition", p[0]);
  }
}

// pieces: snapshot, main table, order, then saved conditions; the alias is
// the one the form finds for the main table.
void composition(const QStringList& p, int company) {
  const QString alias = FilterRules::aliasTablaPrincipal(p[0], p[1]);
  const QString where = FilterRules::savedWhere(p.mid(3), alias, company);
  const QString sql = FilterRules::composeFromSnapshot(p[0], alias, company, where, FilterRules::savedOrder({p[2]}));
  // Only a snapshot that is itself one statement without comments is
  // something the form keeps.
  if (p[0].contains(QLatin1String("--")) || p[0].contains(QLatin1String("/*"))) return;
  try {
    if (SqlStatement::parse(p[0]).kind != SqlStatement::Select) return;
  } catch (const remote::RemoteError&) {
    return;
  }
  SqlStatement composed;
  try {
    composed = SqlStatement::parse(sql);
  } catch (const remote::RemoteError&) {
    return;  // does not run at all
  }
  fuzz::require(composed.words.contains(QLatin1String("COD_EMPR")), "the composed statement keeps the company", sql);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const QStringList p = fuzz::pieces(data + 2, size - 2, 3);
  if (data[0] % 2) hostCondition(p);
  else composition(p, data[1]);
  return 0;
}
