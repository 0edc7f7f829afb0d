/*
 * Turns passwords into salted hashes and checks them, makes random tokens, and encrypts small
 * texts that must be readable again later. Hashing and checking share one derivation, so both
 * sides compute the same 32 bytes from the same salt and count. Encryption and decryption share
 * one process-wide key, which is loaded or created on first use and then kept in memory. Failures
 * of the random source, the derivation or the cipher are thrown as RemoteError, while a malformed
 * password hash simply fails to verify.
 */
#include "appserver/Crypto.h"
#include "platform/db/RemoteTypes.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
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

// The 32-byte output is the length that verifyPassword requires of a stored hash.
static QByteArray derive(const QByteArray& pw, const QByteArray& salt, int iterations) {
  QByteArray out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(),
                        reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                        iterations, EVP_sha256(), out.size(),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw remote::RemoteError(QStringLiteral("No fue posible calcular la clave."));
  return out;
}

// A fresh salt makes two hashes of the same password differ. With 120000 iterations the text is 90
// characters: 13 + 6 + 24 + 44, plus three "$".
QString hashPassword(const QString& password, int iterations) {
  const QByteArray salt = randomBytes(16);
  const QByteArray h = derive(password.toUtf8(), salt, iterations);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

// The iteration count comes from the stored text, so hashes made with another count still verify.
// Base64 never contains "$", which makes the split into four parts unambiguous.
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
  // Constant-time comparison: its duration does not show how many leading bytes match. Both arrays
  // are 32 bytes long by now, as the call requires.
  return CRYPTO_memcmp(got.constData(), want.constData(), 32) == 0;
}

// 32 bytes give 43 characters once the "=" padding is dropped.
QString newToken() {
  return QString::fromLatin1(
      randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}


namespace {

// The environment setting wins over the key file. The result is cached, so a changed setting takes
// effect only after a restart.
QByteArray secretKey() {
  static QMutex mutex;
  static QByteArray key;
  // Held through loading and creation, so threads arriving together cannot each generate a
  // different key.
  QMutexLocker lock(&mutex);
  if (!key.isEmpty()) return key;
  const QByteArray setting = qgetenv("VELMOR_SECRET_KEY");
  if (!setting.isEmpty()) {
    // Hashing brings a setting of any length to the 32 bytes AES-256 needs.
    key = QCryptographicHash::hash(setting, QCryptographicHash::Sha256);
    return key;
  }
  QString root = qEnvironmentVariable("VELMOR_HOME");
  if (root.isEmpty()) root = QDir::homePath() + QStringLiteral("/.velmor");
  QDir().mkpath(root);
  QFile f(root + QStringLiteral("/appserver.key"));
  if (f.open(QIODevice::ReadOnly)) {
    key = QByteArray::fromBase64(f.readAll().trimmed());
    if (key.size() == 32) return key;
    f.close();
  }
  key = randomBytes(32);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw remote::RemoteError(QStringLiteral("No fue posible guardar la clave del servidor."));
  // Access is narrowed while the file is still empty, before the key is written.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(key.toBase64());
  return key;
}

const QString kSecretPrefix = QStringLiteral("aesgcm1$");

} // namespace

QString encryptSecret(const QString& plain) {
  if (plain.isEmpty()) return plain;
  // GCM must not reuse an IV under the same key, hence a new one per call. Its 12 bytes are
  // OpenSSL's default GCM length, so none is set.
  const QByteArray key = secretKey(), iv = randomBytes(12), in = plain.toUtf8();
  QByteArray out(in.size() + 16, '\0'), tag(16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  // The && chain stops at the first failing step. The comma expression saves the update's count in
  // total before the final call overwrites len: for "abc", total is 3 and len ends as 0.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
      EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(in.constData()), in.size()) == 1 &&
      (total = len, EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
  // Freed before the check, so the throw does not leak it; a null context is accepted.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw remote::RemoteError(QStringLiteral("No fue posible cifrar el dato."));
  out.resize(total + len);
  return kSecretPrefix + QString::fromLatin1(iv.toBase64()) + u'$' + QString::fromLatin1(out.toBase64()) + u'$' +
         QString::fromLatin1(tag.toBase64());
}

QString decryptSecret(const QString& stored) {
  if (!stored.startsWith(kSecretPrefix)) return stored;
  const QStringList parts = stored.mid(kSecretPrefix.size()).split(u'$');
  if (parts.size() != 3) throw remote::RemoteError(QStringLiteral("Dato cifrado dañado."));
  const QByteArray key = secretKey(), iv = QByteArray::fromBase64(parts[0].toLatin1()),
                   in = QByteArray::fromBase64(parts[1].toLatin1()), tag = QByteArray::fromBase64(parts[2].toLatin1());
  QByteArray out(in.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  // The sizes are checked first because OpenSSL reads 12 and 16 bytes through bare pointers. The
  // tag must be set before the final call, which fails if data, IV, tag or key do not match; the
  // decrypted bytes are returned only after that.
  const bool ok =
      ctx && iv.size() == 12 && tag.size() == 16 &&
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(in.constData()), in.size()) == 1 &&
      (total = len, EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(tag.constData())) == 1) &&
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw remote::RemoteError(QStringLiteral("No fue posible descifrar el dato (clave del servidor distinta)."));
  out.resize(total + len);
  return QString::fromUtf8(out);
}

} // namespace appserver::crypto
