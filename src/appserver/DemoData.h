#pragma once
// Demo data for trying and measuring the system: companies with logos,
// users with hashed passwords, rights and mailboxes, employees, contracts of
// every state and type, decent-salary rows, the organisation tree, program
// flags. Replaces whatever demo tables held before.
#include "appserver/Database.h"

namespace appserver {

class DemoData {
 public:
  explicit DemoData(Database& db) : m_db(db) {}
  void seed(int salaryRows);

 private:
  void insertRows(QSqlDatabase& c, const QString& table, const QStringList& columns,
                  const QVector<QVariantList>& rows);
  Database& m_db;
};

} // namespace appserver
