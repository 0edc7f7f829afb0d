#include "appserver/Crypto.h"
#include "platform/db/RemoteTypes.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace appserver::crypto {

static QByteArray randomBytes(int n) {
  QByteArray b(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
    throw remote::RemoteError(QStringLiteral("No fue posible generar datos aleatorios."));
  return b;
}

static QByteArray derive(const QByteArray& pw, const QByteArray& salt, int iterations) {
  QByteArray out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(),
                        reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                        iterations, EVP_sha256(), out.size(),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw remote::RemoteError(QStringLiteral("No fue posible calcular la clave."));
  return out;
}

QString hashPassword(const QString& password, int iterations) {
  const QByteArray salt = randomBytes(16);
  const QByteArray h = derive(password.toUtf8(), salt, iterations);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

bool verifyPassword(const QString& password, const QString& stored) {
  const QStringList p = stored.trimmed().split('$');
  if (p.size() != 4 || p[0] != QLatin1String("pbkdf2-sha256")) return false;
  bool ok = false;
  const int iterations = p[1].toInt(&ok);
  if (!ok || iterations < 1) return false;
  const QByteArray salt = QByteArray::fromBase64(p[2].toLatin1());
  const QByteArray want = QByteArray::fromBase64(p[3].toLatin1());
  if (want.size() != 32) return false;
  const QByteArray got = derive(password.toUtf8(), salt, iterations);
  return CRYPTO_memcmp(got.constData(), want.constData(), 32) == 0;
}

QString newToken() {
  return QString::fromLatin1(
      randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace appserver::crypto
