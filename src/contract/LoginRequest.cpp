// The client's side of the login request. It stands in a unit of its own:
// it converts with the client's format settings, and the server (linked into
// the host, which the module binds to) must not carry a second copy of them.
#include "contract/LoginReply.h"
#include "platform/db/FormatSettings.h"

namespace login {

QVariantList buildRequest(const Request& r) {
  QVariantList a;
  a << r.paramInicio << r.codUsua << r.passWord << r.tipoUsuario
    << StrToInt(r.codEmpr) << r.nomProg << r.ipLocal << r.conexion;
  return a;
}

} // namespace login
