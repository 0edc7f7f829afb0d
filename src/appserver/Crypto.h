#pragma once
// Password hashes (PBKDF2-HMAC-SHA256, salted) and session tokens.
#include <QString>

namespace appserver::crypto {

constexpr int kPbkdf2Iterations = 120000;

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"
QString hashPassword(const QString& password, int iterations = kPbkdf2Iterations);
bool verifyPassword(const QString& password, const QString& stored);

QString newToken();                     // 256 random bits, base64url
QString sha256Hex(const QString& text); // what the sessions table stores

} // namespace appserver::crypto
