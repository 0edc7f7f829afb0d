#pragma once
// Password hashes (PBKDF2-HMAC-SHA256, salted) and session tokens.
#include <QString>

namespace appserver::crypto {

constexpr int kPbkdf2Iterations = 120000;

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"
QString hashPassword(const QString& password, int iterations = kPbkdf2Iterations);
bool verifyPassword(const QString& password, const QString& stored);

// Secrets kept on the server that must be given back (mailbox passwords):
// AES-256-GCM with the server's secret key, as "aesgcm1$<iv>$<data>$<tag>"
// (base64). The key is the setting VELMOR_SECRET_KEY (any text, hashed to a
// key); without it, a random key kept in <suite root>/appserver.key (0600),
// where the suite root is VELMOR_HOME or ~/.velmor. A stored text without
// the prefix is returned as it is.
QString encryptSecret(const QString& plain);
QString decryptSecret(const QString& stored);

QString newToken();                     // 256 random bits, base64url
QString sha256Hex(const QString& text); // what the sessions table stores

} // namespace appserver::crypto
