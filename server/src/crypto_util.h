#pragma once
#include <QByteArray>
#include <QString>

// Small cryptographic helpers of the server, all on OpenSSL.
namespace crypto {

// Cryptographically secure random bytes.
QByteArray randomBytes(int n);
// A random 256-bit token as base64url without padding (43 characters).
QString newToken();
// Lower-case hexadecimal SHA-256 of the UTF-8 bytes of text.
QString sha256Hex(const QString &text);
QString sha256Hex(const QByteArray &bytes);
// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
bool constantTimeEquals(const QString &a, const QString &b);

// Password hashes: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
constexpr int kPbkdf2Iterations = 600000;
QString hashPassword(const QString &password, int iterations = kPbkdf2Iterations);
bool verifyPassword(const QString &stored, const QString &password);

// RFC 4648 base32 (no padding on output; padding and case ignored on input).
QString base32Encode(const QByteArray &bytes);
QByteArray base32Decode(const QString &text, bool *ok = nullptr);

// RFC 6238 TOTP, HMAC-SHA1, 30-second steps, 6 digits.
QString totpCode(const QByteArray &secret, qint64 step);
// Returns the matching time step (within +-window steps of unixSeconds), or -1.
qint64 totpMatch(const QByteArray &secret, const QString &code, qint64 unixSeconds, int window = 1);
QString newTotpSecret(); // base32 of 20 random bytes
QString totpUri(const QString &issuer, const QString &account, const QString &base32Secret);

// base64 of HMAC-SHA1(key, message): coturn's use-auth-secret credential.
QString turnCredential(const QByteArray &secret, const QString &username);

// Writes a self-signed certificate (P-256 key) for the given names and
// addresses; the key file is created with mode 0600.
bool writeSelfSignedCertificate(const QString &certPath, const QString &keyPath,
                                const QStringList &dnsNames, const QStringList &ipAddresses,
                                int days, QString *error);
} // namespace crypto
