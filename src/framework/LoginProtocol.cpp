/*
 * Packs the login request into a list and unpacks the server's reply from one. Both go by
 * position, so inserting or moving an item changes the meaning of those after it. Reply items that
 * are absent or null become empty text, false or zero.
 */
#include "framework/LoginProtocol.h"
#include "framework/FrameworkErrors.h"
#include "platform/db/FormatSettings.h"


namespace login {

QVariantList buildRequest(const Request& r) {
  QVariantList a;
  // StrToInt raises the conversion error when the company code is not a number, so no request is
  // built.
  a << r.paramInicio << r.codUsua << r.passWord << r.tipoUsuario
    << StrToInt(r.codEmpr) << r.nomProg << r.ipLocal << r.conexion;
  return a;
}

namespace {
QVariant at(const QVariantList& l, int i) {
  if (i < 0 || i >= l.size()) return {};
  const QVariant& v = l[i];
  if (!v.isValid() || v.isNull() || v.metaType() == QMetaType::fromType<std::nullptr_t>()) return {};
  return v;
}
QString text(const QVariantList& l, int i) { return at(l, i).toString(); }
bool boolean(const QVariantList& l, int i) {
  const QVariant v = at(l, i);
  // Text needs its own rule: "S", "1", "-1" and "true" in any case mean true, other text false.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    return s == "true" || s == "1" || s == "-1" || s == "s";
  }
  return v.toBool();
}
} // namespace

Reply readReply(const QVariant& reply) {
  const QVariantList l = reply.toList();
  Reply r;
  r.count = l.size();
  r.motor = text(l, 0);
  r.baseName = text(l, 1);
  r.server = text(l, 2);
  r.blockedMessage = text(l, 3);
  r.blocked = boolean(l, 4);
  r.unused5 = boolean(l, 5);
  r.hasCompanies = boolean(l, 6);
  r.codes = text(l, 7);
  r.names = text(l, 8);
  r.svrVersion = text(l, 9);
  r.svrDate = text(l, 10);
  r.permisos = text(l, 11);
  r.unused12 = at(l, 12).toLongLong();
  r.dateFormat = text(l, 13);
  // Presence is kept apart from the value: item 14 exists only from a length of 15.
  r.hasThreads = l.size() > 14;
  if (r.hasThreads) r.cantHilos = static_cast<qint16>(at(l, 14).toInt());
  r.hasTrace = l.size() > 15;
  if (r.hasTrace) r.traza = boolean(l, 15);
  return r;
}

qint16 threadCount(const Reply& r) {
  // A missing or zero count becomes 1.
  return (r.hasThreads && r.cantHilos != 0) ? r.cantHilos : qint16(1);
}

} // namespace login
