#pragma once
// What a session may do: its rights text (company code, user-type letter,
// nine S/N letters) turned into the nine rights, and the rules that say
// which rights a change to a table needs.
#include <QString>
#include <array>

namespace appserver {

struct SessionRights {
  QString company;          // digits before the type letter
  QChar type;               // 'C', 'D', 'A' or null
  std::array<bool, 9> r{};  // r[0] = right 1 (modify) ... r[8] = right 9

  // Company digits, type letter, nine letters; "C" takes the letters, "D"
  // has 1 to 5 and takes 6 to 9, "A" has only 4 and 5; anything else none.
  static SessionRights parse(const QString& text);
  bool right(int n) const { return n >= 1 && n <= 9 && r[n - 1]; }
};

enum class Access { Read, RowInsert, RowModify, RowDelete, GroupInsert, GroupUpdate, GroupDelete };

// Throws remote::RemoteError with the refusal when the session may not
// touch `table` that way. mainTable is the program's own table.
void checkAccess(const SessionRights& rights, const QString& table, Access access,
                 const QString& mainTable);

bool isHiddenTable(const QString& table);   // never reachable from a client

} // namespace appserver
