#pragma once
// The program login: the eight-element request sent to ProgramLogin and its
// reply (14 to 16 elements). Both ends build and read them here by name, so
// the positions are written down once.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace login {

struct Request {
  QString paramInicio, codUsua, passWord, tipoUsuario, codEmpr, nomProg, ipLocal, conexion;
};

// The request array; element 4 is the company code as an integer, so an
// empty or non-numeric company code raises the conversion error.
QVariantList buildRequest(const Request& r);

// The server's reading of the request; element 4 comes back in decimal
// ("0" when it is missing or no number).
Request readRequest(const QVariantList& request);

struct Reply {
  QString motor;          // 0: "ORA", "MSSQL", "PG"
  QString baseName;       // 1
  QString server;         // 2
  QString blockedMessage; // 3
  bool blocked = false;   // 4
  bool unused5 = false;   // 5
  bool hasCompanies = false; // 6
  QString codes;          // 7, comma text
  QString names;          // 8, comma text
  QString svrVersion;     // 9
  QString svrDate;        // 10
  QString permisos;       // 11
  qint64 unused12 = 0;    // 12
  QString dateFormat;     // 13
  bool hasThreads = false; // more than 14 elements
  qint16 cantHilos = 0;   // 14
  bool hasTrace = false;  // more than 15 elements
  bool traza = false;     // 15
  int count = 0;          // number of elements
};

// Reads the reply; a missing or null element reads as empty, false or 0.
Reply readReply(const QVariant& reply);

// Writes the reply: 14 elements, then the thread count when hasThreads and
// the trace flag when hasTrace too (count is not used).
QVariantList writeReply(const Reply& r);

// Thread count as the form keeps it: the reply's count when present and not
// 0, else 1.
qint16 threadCount(const Reply& r);

} // namespace login
