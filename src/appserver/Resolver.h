#pragma once
// Applies a client's change log to one table in one transaction: rows are
// located by the table's primary key, and modifications and deletions also
// compare the original values, so a concurrent change is reported (with the
// server's current values) instead of overwritten. A failing change is
// undone on its own and reported; the others are committed, unless there are
// more than maxErrors failures (maxErrors -1: no limit), which undoes all.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"

namespace appserver {

class Resolver {
 public:
  Resolver(Database& db, const CatalogTable& table) : m_db(db), m_table(table) {}
  remote::ApplyResult apply(const remote::Delta& delta, int maxErrors);

 private:
  struct Col { int deltaIndex; const CatalogColumn* column; };
  QString applyRow(QSqlDatabase& c, const remote::DeltaRow& row, const QVector<Col>& cols);
  remote::Row currentValues(QSqlDatabase& c, const remote::Row& original, const QVector<Col>& cols,
                            int width);
  void whereKey(const remote::Row& original, const QVector<Col>& cols, QStringList& where,
                QVariantList& values);
  // The condition that the column still holds value v.
  void matchValue(const Col& c, const QVariant& v, QStringList& where, QVariantList& values);
  Database& m_db;
  const CatalogTable& m_table;
};

} // namespace appserver
