#pragma once
// Turns a query result into a data packet: field definitions from the
// column catalog where a result column is a table column (inferred
// otherwise), and values converted once into the wire types.
#include "appserver/Database.h"
#include "appserver/SchemaCatalog.h"
#include "appserver/SqlStatement.h"

namespace appserver {

class ValueReader {
 public:
  static QVariant convert(const QVariant& v, remote::FieldType type, Database::Engine engine);

  // Reads every row of q (forward-only, already executed). updateTable may be
  // null (read-only packet). Values of hidden columns (password hashes) are
  // never sent.
  static remote::DataPacket read(QSqlQuery& q, const SchemaCatalog& catalog,
                                 const SqlStatement& st, const CatalogTable* updateTable,
                                 Database::Engine engine);
};

} // namespace appserver
