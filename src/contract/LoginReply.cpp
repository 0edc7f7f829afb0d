/*
 * Maps the login request and reply between positional variant lists and named structs. Reading
 * goes through at(), which turns missing and null elements into an invalid variant, so short lists
 * give default values instead of failing. The two optional reply elements are recognised by the
 * list's length alone.
 */
#include "contract/LoginReply.h"

namespace login {

namespace {

// Positions of the reply's elements.
enum ReplyIndex {
  // The order is the wire order and must stay in step with the list built in writeReply.
  kMotor, kBaseName, kServer, kBlockedMessage, kBlocked, kUnused5, kHasCompanies, kCodes, kNames,
  kSvrVersion, kSvrDate, kPermisos, kUnused12, kDateFormat, kCantHilos, kTraza
};

QVariant at(const QVariantList& l, int i) {
  if (i < 0 || i >= l.size()) return {};
  const QVariant& v = l[i];
  if (!v.isValid() || v.isNull() || v.metaType() == QMetaType::fromType<std::nullptr_t>()) return {};
  return v;
}
QString text(const QVariantList& l, int i) { return at(l, i).toString(); }
bool boolean(const QVariantList& l, int i) {
  const QVariant v = at(l, i);
  // Text is matched against the accepted spellings because QVariant's own conversion takes any
  // text but empty, "0" and "false" as true; "N" would count as true.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    return s == "true" || s == "1" || s == "-1" || s == "s";
  }
  return v.toBool();
}
} // namespace

Request readRequest(const QVariantList& l) {
  Request r;
  r.paramInicio = text(l, 0);
  r.codUsua = text(l, 1);
  r.passWord = text(l, 2);
  r.tipoUsuario = text(l, 3);
  r.codEmpr = QString::number(at(l, 4).toInt());
  r.nomProg = text(l, 5);
  r.ipLocal = text(l, 6);
  r.conexion = text(l, 7);
  return r;
}

Reply readReply(const QVariant& reply) {
  const QVariantList l = reply.toList();
  Reply r;
  r.count = l.size();
  r.motor = text(l, kMotor);
  r.baseName = text(l, kBaseName);
  r.server = text(l, kServer);
  r.blockedMessage = text(l, kBlockedMessage);
  r.blocked = boolean(l, kBlocked);
  r.unused5 = boolean(l, kUnused5);
  r.hasCompanies = boolean(l, kHasCompanies);
  r.codes = text(l, kCodes);
  r.names = text(l, kNames);
  r.svrVersion = text(l, kSvrVersion);
  r.svrDate = text(l, kSvrDate);
  r.permisos = text(l, kPermisos);
  r.unused12 = at(l, kUnused12).toLongLong();
  r.dateFormat = text(l, kDateFormat);
  // 15 elements carry a thread count, 16 the trace flag as well.
  r.hasThreads = l.size() > kCantHilos;
  if (r.hasThreads) r.cantHilos = static_cast<qint16>(at(l, kCantHilos).toInt());
  r.hasTrace = l.size() > kTraza;
  if (r.hasTrace) r.traza = boolean(l, kTraza);
  return r;
}

QVariantList writeReply(const Reply& r) {
  QVariantList l{r.motor,      r.baseName, r.server,   r.blockedMessage, r.blocked,
                 r.unused5,    r.hasCompanies, r.codes, r.names,        r.svrVersion,
                 r.svrDate,    r.permisos, r.unused12, r.dateFormat};
  if (r.hasThreads) l << int(r.cantHilos);
  // The trace flag is found by position 15, so without a thread count before it, it would be read
  // as the count.
  if (r.hasThreads && r.hasTrace) l << r.traza;
  return l;
}

qint16 threadCount(const Reply& r) {
  return (r.hasThreads && r.cantHilos != 0) ? r.cantHilos : qint16(1);
}

} // namespace login
