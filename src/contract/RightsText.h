#pragma once
// The user's rights text: company code digits, one user-type letter, nine
// "S"/"N" rights letters, then anything. The client module and the server
// both read it here, so a text means the same rights on either side: the
// company digits are ASCII digits only, and the type and rights letters are
// taken exactly as written (a lower-case "c" or "s" is no type and no right).
#include <QString>
#include <array>

namespace session {

// Index of the user-type letter: the first character after the leading
// company digits; -1 when the text has nothing after the digits.
int typeLetterPosition(const QString& permisos);

struct PermisosParts {
  QString codEmpr;      // the leading digits (empty when the text starts with the letter)
  QString tipoUsuario;  // "C", "D" or "A"
  int typePos = -1;
};

// Session parsing of the host's rights text. Throws the general error
// "Tipo de Usuario Invalido" when no user-type letter C, D or A stands
// after the company digits.
PermisosParts parsePermisos(const QString& permisos);

// The nine rights, r[0] to r[8] ("S" or "N"): modify, insert, delete,
// browse, print/export, group update per record, group update general,
// group delete per record, group delete general.
struct Rights {
  std::array<QString, 9> r{"N", "N", "N", "N", "N", "N", "N", "N", "N"};
  bool auditor = false;

  bool allowed(int i) const { return r[i] == QLatin1String("S"); }
  // Right n, counted from 1 as the rights letters are numbered.
  bool right(int n) const { return n >= 1 && n <= 9 && allowed(n - 1); }
  // The rights by name, in the order of the letters.
  bool mayModify() const { return allowed(0); }
  bool mayInsert() const { return allowed(1); }
  bool mayDelete() const { return allowed(2); }
  bool mayBrowse() const { return allowed(3); }  // navigate and query
  bool mayPrint() const { return allowed(4); }   // print, preview, graphs, reports, export
  bool mayGroupUpdateRecord() const { return allowed(5); }  // logged record by record
  bool mayGroupUpdateGeneral() const { return allowed(6); }  // logged as one statement
  bool mayGroupDeleteRecord() const { return allowed(7); }
  bool mayGroupDeleteGeneral() const { return allowed(8); }
  bool isAuditor() const { return auditor; }
  // The letters ("S" or "N") of the first five rights.
  const QString& modificar() const { return r[0]; }
  const QString& insertar() const { return r[1]; }
  const QString& borrar() const { return r[2]; }
  const QString& consultar() const { return r[3]; }
  const QString& imprimir() const { return r[4]; }
};

// Derives the rights from a rights text, finding the type letter in that
// same text. Type "C" takes the nine letters (all "N" when fewer than nine
// follow), "D" has rights 1 to 5 and takes 6 to 9, "A" (auditor) only
// browse and print; any other letter or none gives nine "N". Without the
// browse right, modify and print are denied too.
Rights deriveRights(const QString& rightsText);

} // namespace session
