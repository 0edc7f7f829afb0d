/*
 * Stores a query's SQL and parameters, and keeps one process-wide list of query classes from which
 * entries are looked up by name, ignoring case.
 */
#include "reportengine/data/CustomQuery.h"

namespace reportengine {

void CustomQuery::setSql(const QStringList& lines) {
  m_sql = lines;
  // Called after the lines are stored, so the hook reads the new SQL.
  sqlChanged();
}

QueryParam* CustomQuery::findParam(const QString& name) {
  for (QueryParam& p : m_params)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

QStringList CustomQuery::fieldList() {
  TDataSet* ds = dataSet();
  return ds ? ds->GetFieldNames() : QStringList();
}

namespace {
QVector<QueryRegistry::Entry>& registry() {
  static QVector<QueryRegistry::Entry> entries;
  return entries;
}
}  // namespace

void QueryRegistry::registerClass(const QString& className, const QString& description,
                                  Factory factory, const QIcon& icon) {
  // Registering a name again replaces its entry and moves it to the end.
  unregisterClass(className);
  registry().append({className, description, std::move(factory), icon});
}

void QueryRegistry::unregisterClass(const QString& className) {
  auto& r = registry();
  // Backwards, so a removal doesn't shift entries still to be checked.
  for (int i = r.size() - 1; i >= 0; --i)
    if (r[i].className.compare(className, Qt::CaseInsensitive) == 0) r.removeAt(i);
}

const QueryRegistry::Entry* QueryRegistry::find(const QString& className) {
  for (const Entry& e : registry())
    if (e.className.compare(className, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

QVector<QueryRegistry::Entry> QueryRegistry::entries() { return registry(); }

}  // namespace reportengine
