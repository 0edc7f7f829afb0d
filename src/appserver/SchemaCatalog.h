#pragma once
// The column catalog of the database, read from the schema file: per table
// its columns in order with type, size, NOT NULL, default and key. Data
// packets take their precise field types from it.
#include "platform/db/RemoteTypes.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace appserver {

struct CatalogColumn {
  QString name;            // upper case
  remote::FieldType type = remote::FieldType::String;
  int size = 0;
  bool required = false;
  bool hasDefault = false;
  bool inKey = false;
};

struct CatalogTable {
  QString name;            // upper case
  QVector<CatalogColumn> columns;
  QStringList key;         // primary key columns, in key order
  int indexOf(const QString& column) const;  // -1 when absent (case-insensitive)
  const CatalogColumn* column(const QString& name) const;
};

class SchemaCatalog {
 public:
  // The schema script for one engine: the placeholder @BINARY@ becomes
  // binaryType ("BLOB", "BYTEA").
  static QString forEngine(const QString& script, const QString& binaryType);
  // Parses the CREATE TABLE statements of a schema script.
  static SchemaCatalog fromSchema(const QString& script);
  // The script split into its statements (comments dropped).
  static QStringList statements(const QString& script);

  const CatalogTable* table(const QString& name) const;
  // A column by name in any table (first table that has it), nullptr if none.
  const CatalogColumn* anyColumn(const QString& name) const;
  QStringList tableNames() const { return m_order; }

 private:
  QHash<QString, CatalogTable> m_tables;
  QHash<QString, CatalogColumn> m_anyColumn;
  QStringList m_order;
};

} // namespace appserver
