/*
 * Defines the process-wide session values and the one operation that puts them back to their
 * starting state. The strings and flags are plain globals written directly by other code, while
 * the company number is reached through AppTag and setAppTag. There is no locking, so reads and
 * writes from several threads need their own ordering.
 */
#include "session/Session.h"

QString gStConexion;
QString gStParamInicio;
QString gStServidor;
QString gStUsuarioHost;
QString gStClaveHost;
QString gStPermisos;
QString gStFiltro;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;

QString gStNomProg;
QString gStCodUsua;
QString gStPassWord;
QString gStUsuarioRed;
QString gStCodEmpr;
QString gStCodEmprIni;
QString gStTipoUsuario;
bool gBoUsuaAudi = false;
QString gStPermModificar;
QString gStPermInsertar;
QString gStPermBorrar;
QString gStPermConsultar;
QString gStPermImprimir;
bool gBoFiltroInicial = false;
QString gStMotor;
QString gStIpLocal;

namespace {
int gAppTag = 0;
}

int AppTag() { return gAppTag; }
void setAppTag(int company) { gAppTag = company; }

void resetSession() {
  // The list is kept by hand: a new global string must be added here or it survives a reset.
  // clear() leaves a null string, the same state as at program start.
  for (QString* s : {&gStConexion, &gStParamInicio, &gStServidor, &gStUsuarioHost, &gStClaveHost,
                     &gStPermisos, &gStFiltro, &gStVersionCliente, &gStFechaCliente, &gStServerGUID,
                     &gStServerName, &gStServerGUIDNet, &gStServerNameNet, &gStPublicKeyToken,
                     &gStNomProg, &gStCodUsua, &gStPassWord, &gStUsuarioRed, &gStCodEmpr,
                     &gStCodEmprIni, &gStTipoUsuario, &gStPermModificar, &gStPermInsertar,
                     &gStPermBorrar, &gStPermConsultar, &gStPermImprimir, &gStMotor, &gStIpLocal})
    s->clear();
  gBoUsuaAudi = false;
  gBoFiltroInicial = false;
  gAppTag = 0;
}
