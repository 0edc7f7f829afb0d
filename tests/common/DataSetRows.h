#pragma once
// Lists the open rows of a salary dataset by their key, so a test can
// compare what a statement brought back with one list.
#include "platform/db/Fields.h"
#include "platform/db/TDataSet.h"

#include <QStringList>

namespace test {

// The open rows as "COD_EMPR/COD_EMPL/NRO_CONT", sorted; empty when closed.
inline QStringList contractRows(TDataSet& ds) {
  QStringList r;
  if (!ds.Active()) return r;
  for (ds.First(); !ds.Eof(); ds.Next())
    r << QString::number(ds.FieldByName("COD_EMPR")->AsInteger()) + "/" +
             QString::number(ds.FieldByName("COD_EMPL")->AsInteger()) + "/" +
             ds.FieldByName("NRO_CONT")->AsString().trimmed();
  r.sort();
  return r;
}

} // namespace test
