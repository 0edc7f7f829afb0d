#pragma once
// The session values of the module: process-wide, filled by the load entry
// point from the host's nine strings and by the master form's start-up, read
// everywhere. They keep their content until the library leaves memory.
#include <QString>

// Filled by the load entry point.
extern QString gStConexion;        // connection type; "DCOM" selects the direct server identity
extern QString gStParamInicio;     // opaque host value, element 0 of the login request
extern QString gStServidor;        // application-server host
extern QString gStUsuarioHost;     // user code as received
extern QString gStClaveHost;       // password as received
extern QString gStPermisos;        // company code, user type and rights (server's copy after login)
extern QString gStFiltro;          // the host's record condition, reduced
extern QString gStVersionCliente;  // client version (argument 9, first piece)
extern QString gStFechaCliente;    // client date-time (argument 9, second piece)
extern QString gStServerGUID;      // identity constants, see ModuleIdentity.h
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;

// Filled at start-up.
extern QString gStNomProg;         // program name, "VNmDalvo"
extern QString gStCodUsua;         // user code
extern QString gStPassWord;        // user password
extern QString gStUsuarioRed;      // operating-system user of the workstation
extern QString gStCodEmpr;         // current company code in decimal
extern QString gStCodEmprIni;      // company code the session started with
extern QString gStTipoUsuario;     // "C", "D" or "A"
extern bool gBoUsuaAudi;           // user type "A" (auditor)
extern QString gStPermModificar;   // "S"/"N" rights
extern QString gStPermInsertar;
extern QString gStPermBorrar;
extern QString gStPermConsultar;
extern QString gStPermImprimir;
extern bool gBoFiltroInicial;      // gStFiltro names a field of the main dataset
extern QString gStMotor;           // database engine code ("ORA", "MSSQL", "PG")
extern QString gStIpLocal;         // first IPv4 address of the workstation

// The current company as a number (the application object's Tag); 0: none.
int AppTag();
void setAppTag(int company);

// Clears every value above (tests; a fresh load starts from this state).
void resetSession();
