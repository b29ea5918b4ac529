/*
 * Implements the server's cryptographic helpers on OpenSSL and Qt: random bytes and tokens,
 * SHA-256 hex digests, constant-time comparison, PBKDF2-SHA256 password hashes stored as a
 * '$'-separated string, RFC 4648 base32, RFC 6238 TOTP codes, coturn-style TURN credentials, and
 * the writing of a self-signed P-256 certificate with its key. The functions keep no state. The
 * TOTP helpers build on one another: newTotpSecret produces a base32 secret, totpUri wraps it for
 * authenticator apps, and totpMatch checks a code by computing totpCode for each step in a window
 * and comparing through constantTimeEquals. If the random number generator fails, the process ends
 * with qFatal instead of returning unfilled bytes.
 */
#include "crypto_util.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace crypto {

// For n of zero the array is empty and OpenSSL is not called.
QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        qFatal("RAND_bytes failed");
    return out;
}

QString newToken()
{
    // 32 bytes encode to 44 base64 characters with one '=', so dropping the padding gives 43
    // URL-safe characters.
    return QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256Hex(const QString &text)
{
    return sha256Hex(text.toUtf8());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Compare digests so that the length of the secret does not leak either.
    const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    // Both digests are always 32 bytes, so the compared length never depends on the inputs. The
    // size check runs only after the digest comparison.
    return CRYPTO_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0 && a.size() == b.size();
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    return constantTimeEquals(a.toUtf8(), b.toUtf8());
}

// Derives a 32-byte key with HMAC-SHA256. On an OpenSSL failure it returns an empty array, which
// verifyPassword treats as a mismatch.
static QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                          reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(), iterations,
                          EVP_sha256(), out.size(), reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

QString hashPassword(const QString &password, int iterations)
{
    const QByteArray salt = randomBytes(16);
    const QByteArray dk = pbkdf2(password.toUtf8(), salt, iterations);
    // Example result: "pbkdf2-sha256$600000$" followed by the 24-character base64 of the 16-byte
    // salt, a '$', and the 44-character base64 of the key. Standard base64 never contains '$', so
    // the string splits back into exactly four parts.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(dk.toBase64()));
}

bool verifyPassword(const QString &stored, const QString &password)
{
    // Any string that is not exactly four '$'-separated parts with the expected prefix is rejected
    // without deriving anything.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Bounds the iteration count read from the stored string, which caps the work a single
    // verification can demand.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray dk = pbkdf2(password.toUtf8(), salt, iterations);
    // dk is always 32 bytes, so a stored hash that decodes to any other length never matches. The
    // lengths are checked before CRYPTO_memcmp so that it reads only valid bytes.
    return !dk.isEmpty() && dk.size() == expected.size()
        && CRYPTO_memcmp(dk.constData(), expected.constData(), size_t(dk.size())) == 0;
}

static const char kB32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Shifts each byte into the buffer and emits 5 bits at a time from the top of the bits still
// unused. Example: the single byte 0xFF first gives index 31 ('7'), and the 3 bits left over,
// shifted up by 2, give index 28 ('4'), so the result is "74".
QString base32Encode(const QByteArray &bytes)
{
    QString out;
    quint64 buffer = 0;
    int bits = 0;
    for (char c : bytes) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kB32[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // The last group is zero-filled on the right to 5 bits, and no '=' padding is added.
    if (bits > 0)
        out += QLatin1Char(kB32[(buffer << (5 - bits)) & 31]);
    return out;
}

// Reverses base32Encode: each character adds 5 bits, and a byte is emitted whenever 8 or more are
// buffered. Example: "74" adds 31 and then 28, which makes the buffer 1020 with 10 bits; the top 8
// bits give 0xFF, and the 2 remaining bits are dropped.
QByteArray base32Decode(const QString &text, bool *ok)
{
    QByteArray out;
    quint64 buffer = 0;
    int bits = 0;
    for (QChar qc : text) {
        // Lower-case input is accepted through toUpper. A character outside Latin-1 becomes 0 here
        // and is rejected below.
        const char c = char(qc.toUpper().toLatin1());
        if (c == '=' || c == ' ')
            continue;
        const char *p = std::strchr(kB32, c);
        // strchr also matches the string terminator, so a zero character must be refused on its
        // own test. On any invalid character the result is empty and ok is false.
        if (!c || !p) {
            if (ok)
                *ok = false;
            return {};
        }
        buffer = (buffer << 5) | quint64(p - kB32);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    if (ok)
        *ok = true;
    return out;
}

// RFC 4226 dynamic truncation. The step becomes an 8-byte big-endian counter, and HMAC-SHA1 yields
// 20 bytes. The low nibble of the last byte picks an offset from 0 to 15. The four bytes at that
// offset, with the top bit cleared, form a 31-bit number, and its value modulo 1,000,000 is
// zero-padded to six digits, so 1234 becomes "001234".
QString totpCode(const QByteArray &secret, qint64 step)
{
    QByteArray counter(8, Qt::Uninitialized);
    qToBigEndian<quint64>(quint64(step), counter.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, secret, QCryptographicHash::Sha1);
    const int offset = mac[19] & 0x0f;
    const quint32 bin = (quint32(mac[offset] & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16)
        | (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

qint64 totpMatch(const QByteArray &secret, const QString &code, qint64 unixSeconds, int window)
{
    const QString c = code.trimmed();
    // The code must be exactly six characters after trimming, and an empty secret never matches.
    if (secret.isEmpty() || c.size() != 6)
        return -1;
    // Steps are 30-second periods. At unixSeconds 90 with window 1, the loop checks steps 2, 3 and
    // 4.
    const qint64 now = unixSeconds / 30;
    qint64 found = -1;
    // Every step in the window is compared without an early exit. If several steps match, the
    // latest one is returned, so a caller can record which step was used.
    for (qint64 s = now - window; s <= now + window; ++s)
        if (constantTimeEquals(totpCode(secret, s), c))
            found = s;
    return found;
}

QString newTotpSecret()
{
    // 20 bytes are 160 bits, which divide evenly into 32 base32 characters, so the encoding needs
    // no partial group.
    return base32Encode(randomBytes(20));
}

QString totpUri(const QString &issuer, const QString &account, const QString &base32Secret)
{
    // Issuer and account are percent-encoded separately, so a ':' inside either one cannot be
    // mistaken for the separator in the label.
    const QString label = QString::fromLatin1(QUrl::toPercentEncoding(issuer)) + QLatin1Char(':')
        + QString::fromLatin1(QUrl::toPercentEncoding(account));
    // The fixed parameters match what totpCode computes: SHA1, six digits and 30-second steps.
    return QStringLiteral("otpauth://totp/%1?secret=%2&issuer=%3&algorithm=SHA1&digits=6&period=30")
        .arg(label, base32Secret, QString::fromLatin1(QUrl::toPercentEncoding(issuer)));
}

QString turnCredential(const QByteArray &secret, const QString &username)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(username.toUtf8(), secret, QCryptographicHash::Sha1).toBase64());
}

namespace {
// A unique_ptr deleter that frees the OpenSSL objects on each early return of the certificate
// code.
struct Free {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};
// Parses one extension from OpenSSL's configuration-string syntax, with the certificate as both
// issuer and subject because it signs itself. X509_add_ext stores its own copy, so the local
// extension is freed when ext leaves scope.
bool addExt(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}
}

bool writeSelfSignedCertificate(const QString &certPath, const QString &keyPath, const QStringList &dnsNames,
                                const QStringList &ipAddresses, int days, QString *error)
{
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    // The header sets version 2, which is X.509 v3 and is needed for the extensions added below.
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    if (!key)
        return fail(QStringLiteral("key generation failed"));
    std::unique_ptr<X509, Free> cert(X509_new());
    X509_set_version(cert.get(), 2);
    const QByteArray serial = randomBytes(16);
    BIGNUM *bn = BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.constData()), serial.size(), nullptr);
    // Clearing the top bit of the 128-bit random serial keeps it positive when it is encoded as an
    // ASN.1 integer.
    BN_clear_bit(bn, 127);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting validity one hour in the past lets clients whose clocks run up to an hour behind
    // still accept the certificate. Validity then ends after the given number of days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(days) * 86400L);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    // The common name is the first DNS name, or "localhost" when the list is empty. Issuer and
    // subject share the same name.
    const QByteArray cn = dnsNames.value(0, QStringLiteral("localhost")).toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Talvion Remote server"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    QStringList san;
    for (const QString &d : dnsNames)
        san << QStringLiteral("DNS:") + d;
    for (const QString &a : ipAddresses)
        san << QStringLiteral("IP:") + a;
    if (!addExt(cert.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExt(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign")
        || !addExt(cert.get(), NID_ext_key_usage, "serverAuth")
        || !addExt(cert.get(), NID_subject_key_identifier, "hash")
        || !addExt(cert.get(), NID_subject_alt_name, san.join(QLatin1Char(',')).toUtf8().constData()))
        return fail(QStringLiteral("certificate extensions failed"));
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return fail(QStringLiteral("certificate signing failed"));

    // Key first, created private.
    const QByteArray kp = QFile::encodeName(keyPath);
    // A umask of 077 makes the key file private from the moment it is created. The chmod below
    // also covers a file that already existed and was only truncated by fopen.
    const mode_t old = umask(077);
    FILE *kf = std::fopen(kp.constData(), "wb");
    umask(old);
    if (!kf)
        return fail(QStringLiteral("cannot write %1").arg(keyPath));
    chmod(kp.constData(), 0600);
    const bool kok = PEM_write_PrivateKey(kf, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(kf);
    FILE *cf = std::fopen(QFile::encodeName(certPath).constData(), "wb");
    if (!cf)
        return fail(QStringLiteral("cannot write %1").arg(certPath));
    const bool cok = PEM_write_X509(cf, cert.get()) == 1;
    std::fclose(cf);
    // Both PEM writes are attempted, and either failure is reported with one common message.
    if (!kok || !cok)
        return fail(QStringLiteral("writing PEM files failed"));
    return true;
}

} // namespace crypto
