#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// The file channel's chunk framing and the arithmetic shared by both ends of
// a transfer.
namespace chunk {

constexpr qint64 kDefaultChunkLength = 60000;
constexpr int kHeaderLength = 49;

// Number of chunks for a file: size / length rounded up (0 for an empty file).
qint64 chunkCount(qint64 fileSize, qint64 chunkLength);
// Plain bytes of chunk n (1-based) of a file of this size.
qint64 chunkSize(qint64 n, qint64 fileSize, qint64 chunkLength);

// One zlib stream (RFC 1950) per chunk: deflate level 6, window 15, memLevel 8.
// Data that deflate cannot shrink is written as stored blocks straight away
// (what deflate itself would end up writing for it).
QByteArray compress(const QByteArray &plain);
// Always runs the deflate search (reference for tests and the bench).
QByteArray compressFull(const QByteArray &plain);
// True when samples of the data do not shrink under deflate.
bool looksIncompressible(const QByteArray &plain);
// Inflates one zlib stream; none on error (`error` says why).
std::optional<QByteArray> decompress(const QByteArray &data, QString *error = nullptr, qint64 sizeHint = 0);

// "1" + callerType + fileId (32) + chunk number (9 digits) + data length (6 digits).
QByteArray header(char callerType, const QByteArray &fileId, qint64 chunkNumber, qint64 dataLength);
QByteArray frame(char callerType, const QByteArray &fileId, qint64 chunkNumber, const QByteArray &compressed);

struct Frame {
    char callerType = 0;
    QString fileId;
    qint64 chunkNumber = 0;
    qint64 dataLength = 0;
    QByteArray data;
};
// A binary message is a chunk only when it is longer than the header and its
// trimmed header begins with "1H" or "1C".
std::optional<Frame> parseFrame(const QByteArray &message);

// The figures a "ProgFile" carries for chunk n.
struct Progress {
    qint64 bytes = 0;              // "FileProg" / "ByteReceive"
    qint64 realLengthLastChunk = 0;
    qint64 percent = 0;
};
Progress progress(qint64 n, qint64 chunkLength, qint64 fileSize, qint64 chunkCount);
// Rounds to the nearest integer, halves away from zero.
qint64 roundPercent(double value);

// Lenient number fields of the JSON commands.
qint64 readInt(const QJsonObject &o, const QString &key, qint64 fallback = 0);
// Numeric text as the pipe form carries it; none when it does not parse.
std::optional<qint64> readPipeInt(const QString &text);

// DestPath as received: backslashes become "/", a trailing "//" becomes "/".
QString normaliseDestPath(QString path);

// 14 digits, local time: yyyyMMddhhmmss.
QString lastWriteText(const QDateTime &t);

// The transfer identity: MD5 (upper-case hex) of fname + destPath + the decimal
// sum of the two IDs; each UTF-16 unit counts as its low 8 bits.
QString transferId(const QString &fname, const QString &destPath, const QString &hostPeerId, const QString &remoteId);

// Joins a destination folder, a relative sub-folder and a file name. None when
// the result would leave the destination folder (".." parts, absolute parts,
// empty or dot names).
std::optional<QString> safeTarget(const QString &destFolder, const QString &subFolder, const QString &name);

}
