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

  // Who writes, when and from where: inserted and modified rows of the
  // audited tables get ACT_USUA/ACT_HORA, and audit rows (GN_LOGBO) get
  // LOG_USUA, LOG_FECH and LOG_DIPM (when known) from here, whatever the
  // change carried.
  struct Stamp { QString user; QDateTime when; QString station; };
  void setStamp(const Stamp& s) { m_stamp = s; m_stamped = true; }
  // Rows of a company table outside these companies are never modified or
  // deleted, whatever the change says.
  void setCompanies(const QList<int>& companies) { m_companies = companies; m_companyBound = true; }

 private:
  struct Col { int deltaIndex; const CatalogColumn* column; };
  QString applyRow(QSqlDatabase& c, const remote::DeltaRow& row, const QVector<Col>& cols);
  remote::Row currentValues(QSqlDatabase& c, const remote::Row& original, const QVector<Col>& cols,
                            int width);
  void whereKey(const remote::Row& original, const QVector<Col>& cols, QStringList& where,
                QVariantList& values);
  // The condition that the column still holds value v.
  void matchValue(const Col& c, const QVariant& v, QStringList& where, QVariantList& values);
  // The stamped columns of this table for a change of kind k, with their values.
  QVector<QPair<const CatalogColumn*, QVariant>> stamps(remote::ChangeKind k) const;
  bool isStamped(const CatalogColumn* c, remote::ChangeKind k) const;
  Database& m_db;
  const CatalogTable& m_table;
  Stamp m_stamp;
  bool m_stamped = false;
  QList<int> m_companies;
  bool m_companyBound = false;
};

} // namespace appserver
