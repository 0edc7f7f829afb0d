#pragma once
// What a session may do: the rules that say which of the session's rights
// (read from its rights text, contract/RightsText.h) a change to a table needs.
#include "contract/RightsText.h"
#include <QString>

namespace appserver {

enum class Access { Read, RowInsert, RowModify, RowDelete, GroupInsert, GroupUpdate, GroupDelete };

// Throws remote::RemoteError with the refusal when the session may not
// touch `table` that way. mainTable is the program's own table.
void checkAccess(const session::Rights& rights, const QString& table, Access access,
                 const QString& mainTable);

bool isHiddenTable(const QString& table);   // never reachable from a client

} // namespace appserver
