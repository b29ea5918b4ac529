#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// AES-128-CBC keyed from a passphrase (SHA-256 of its UTF-16LE code units,
// first 16 bytes), zero IV, no padding; SHA-256 text digests; small helpers.
namespace encryption {
// Fail (nullopt) when the input is not a whole number of 16-byte blocks or
// the base64 text is invalid.
std::optional<QString> encodeAES64(const QByteArray &plain);
std::optional<QByteArray> decodeAES64(const QString &base64);
std::optional<QByteArray> decodeAES64WithPassword(const QString &base64, const QString &passphrase);
std::optional<QByteArray> decodeAESBytesWithPassword(const QByteArray &cipher, const QString &passphrase);
std::optional<QByteArray> encodeAESBytesWithPassword(const QByteArray &plain, const QString &passphrase);
QByteArray deriveKey(const QString &passphrase);
QString generateSHA256(const QString &text);
QByteArray convertStringToUTF8(const QString &text);
bool isJSON(const QVariant &value);
}
