/*
 * Encrypts and decrypts whole 16-byte blocks with AES-128-CBC through OpenSSL, keyed from a
 * passphrase, with base64 wrappers for text. The invite functions take the passphrase from
 * AppConfig; the WithPassword variants take it from the caller. All cipher paths go through
 * processBlocks, which refuses partial blocks instead of padding, so callers must supply
 * block-aligned plaintext. Also provides a SHA-256 hex digest and a check for whether a string
 * value is one JSON value.
 */
#include "signalling/encryption.h"

#include "core/app_config.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <openssl/evp.h>
#include <memory>

namespace encryption {

QByteArray deriveKey(const QString &passphrase)
{
    // Builds the UTF-16LE bytes by hand, low byte first, so the key does not depend on host byte
    // order; "A" becomes 0x41 0x00 before hashing.
    QByteArray utf16le;
    utf16le.reserve(passphrase.size() * 2);
    for (const QChar c : passphrase) {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    // Keeps the first 16 of the 32 digest bytes, the AES-128 key size.
    return QCryptographicHash::hash(utf16le, QCryptographicHash::Sha256).left(16);
}

// Shared by every encrypt and decrypt entry point; the output has the same length as the input
// because padding is off.
static std::optional<QByteArray> processBlocks(const QByteArray &input, const QString &passphrase, bool decrypting)
{
    // With padding disabled OpenSSL cannot handle a partial block, so a 17-byte input is refused
    // here, while 0 and 32 bytes pass.
    if (input.size() % 16 != 0)
        return std::nullopt;
    const QByteArray key = deriveKey(passphrase);
    // The IV is all zeros in both directions, so encrypt and decrypt agree without passing one
    // along.
    const unsigned char iv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                          reinterpret_cast<const unsigned char *>(key.constData()), iv, decrypting ? 0 : 1) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(input.size(), Qt::Uninitialized);
    int len = 0;
    // Empty input skips the update step; the final step then adds nothing and an empty array is
    // returned.
    if (!input.isEmpty()
        && EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                            reinterpret_cast<const unsigned char *>(input.constData()), int(input.size())) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + len, &tail) != 1)
        return std::nullopt;
    out.resize(len + tail);
    return out;
}

static std::optional<QByteArray> strictBase64(const QString &text)
{
    // Characters outside Latin-1 become '?', which is not a base64 character, so such text makes
    // the decode abort rather than be silently skipped.
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

std::optional<QString> encodeAES64(const QByteArray &plain)
{
    const auto c = processBlocks(plain, AppConfig::instance().invitePassphrase(), false);
    if (!c)
        return std::nullopt;
    return QString::fromLatin1(c->toBase64());
}

std::optional<QByteArray> decodeAES64(const QString &base64)
{
    return decodeAES64WithPassword(base64, AppConfig::instance().invitePassphrase());
}

std::optional<QByteArray> decodeAES64WithPassword(const QString &base64, const QString &passphrase)
{
    const auto bytes = strictBase64(base64);
    if (!bytes)
        return std::nullopt;
    return processBlocks(*bytes, passphrase, true);
}

std::optional<QByteArray> decodeAESBytesWithPassword(const QByteArray &cipher, const QString &passphrase)
{
    return processBlocks(cipher, passphrase, true);
}

std::optional<QByteArray> encodeAESBytesWithPassword(const QByteArray &plain, const QString &passphrase)
{
    return processBlocks(plain, passphrase, false);
}

QString generateSHA256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray convertStringToUTF8(const QString &text)
{
    return text.toUtf8();
}

// Values that are not strings are never JSON here, even if they hold maps or lists.
bool isJSON(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    // Wrapped in an array so top-level scalars ("true", "3") parse as well.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + value.toString().toUtf8() + ']', &err);
    // Requiring exactly one array element rejects "1,2", which parses as two values, and the empty
    // string, which gives "[]".
    return err.error == QJsonParseError::NoError && doc.array().size() == 1;
}

}
