/*
 * Helpers for sending files in numbered chunks: 1-based chunk arithmetic, zlib compression with a
 * stored-block shortcut for data that will not shrink, and a 49-byte text header in front of each
 * compressed chunk. Also covers progress figures and naming and placing target files. The
 * functions share no state. Both compression paths produce a zlib stream with a 15-bit window,
 * which decompress() reads back.
 */
#include "transfer/chunk_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonValue>
#include <cmath>
#include <zlib.h>

#include "core/json_util.h"

namespace chunk {

qint64 chunkCount(qint64 fileSize, qint64 chunkLength)
{
    // Ceiling division: 10 bytes in 4-byte chunks gives 3.
    if (fileSize <= 0 || chunkLength <= 0)
        return 0;
    return (fileSize + chunkLength - 1) / chunkLength;
}

qint64 chunkSize(qint64 n, qint64 fileSize, qint64 chunkLength)
{
    if (n < 1 || chunkLength < 1)
        return 0;
    // Example: chunk 3 of a 10-byte file in 4-byte chunks starts at 8 and holds 2 bytes; chunk 4
    // gives 0.
    const qint64 start = (n - 1) * chunkLength;
    if (start >= fileSize)
        return 0;
    return std::min(chunkLength, fileSize - start);
}

namespace {
QByteArray deflateLevel6(const char *data, qsizetype size)
{
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    // deflateBound leaves room for the whole output, so one Z_FINISH call must end the stream. Any
    // other result returns an empty array.
    out.resize(qsizetype(deflateBound(&zs, uLong(size))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(size);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return {};
    out.resize(produced);
    return out;
}

// The same zlib stream deflate level 6 writes for data it cannot shrink:
// header 0x78 0x9C, stored blocks, Adler-32. Without the cost of searching
// for matches that are not there.
QByteArray storedStream(const QByteArray &plain)
{
    constexpr qsizetype kBlock = 65535;
    // Empty input still gets one final empty block. 70000 bytes become blocks of 65535 and 4465.
    const qsizetype blocks = std::max<qsizetype>(1, (plain.size() + kBlock - 1) / kBlock);
    QByteArray out;
    out.reserve(2 + blocks * 5 + plain.size() + 4);
    out.append(char(0x78));
    out.append(char(0x9C));
    qsizetype pos = 0;
    do {
        const qsizetype len = std::min(kBlock, plain.size() - pos);
        const bool last = pos + len >= plain.size();
        // Bit 0 marks the last block and type bits 00 mean stored. LEN and its ones' complement
        // NLEN follow, low byte first.
        out.append(char(last ? 1 : 0));
        out.append(char(len & 0xFF));
        out.append(char((len >> 8) & 0xFF));
        out.append(char(~len & 0xFF));
        out.append(char((~len >> 8) & 0xFF));
        out.append(plain.constData() + pos, len);
        pos += len;
    } while (pos < plain.size());
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(plain.constData()),
                              uInt(plain.size()));
    out.append(char((sum >> 24) & 0xFF));
    out.append(char((sum >> 16) & 0xFF));
    out.append(char((sum >> 8) & 0xFF));
    out.append(char(sum & 0xFF));
    return out;
}
}  // namespace

bool looksIncompressible(const QByteArray &plain)
{
    // A sample from the start and one from the middle: when deflate (level 6,
    // a window as large as the sample) gains less than 2 % on both, the whole
    // chunk goes stored.
    constexpr qsizetype kSample = 4096;
    // Chunks under 16 KiB skip sampling and are deflated fully.
    if (plain.size() < 4 * kSample)
        return false;
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 12, 6, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    char out[kSample + 256];
    bool incompressible = true;
    for (qsizetype at : {qsizetype(0), plain.size() / 2}) {
        deflateReset(&zs);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData() + at));
        zs.avail_in = uInt(kSample);
        zs.next_out = reinterpret_cast<Bytef *>(out);
        zs.avail_out = uInt(sizeof out);
        // A sample counts as gainless when its output reaches 4014 bytes (98 % of 4096). A sample
        // that shrinks or does not finish sends the chunk through full deflate.
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END || qsizetype(zs.total_out) < kSample * 98 / 100) {
            incompressible = false;
            break;
        }
    }
    deflateEnd(&zs);
    return incompressible;
}

QByteArray compress(const QByteArray &plain)
{
    if (looksIncompressible(plain))
        return storedStream(plain);
    return deflateLevel6(plain.constData(), plain.size());
}

QByteArray compressFull(const QByteArray &plain)
{
    return deflateLevel6(plain.constData(), plain.size());
}

std::optional<QByteArray> decompress(const QByteArray &data, QString *error, qint64 sizeHint)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK) {
        if (error)
            *error = QStringLiteral("inflateInit failed");
        return std::nullopt;
    }
    QByteArray out;
    // The buffer starts at sizeHint when that is positive, else at four times the input (at least
    // 1024), and doubles whenever inflate fills it.
    out.resize(qsizetype(sizeHint > 0 ? sizeHint : std::max<qsizetype>(data.size() * 4, 1024)));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (true) {
        if (zs.total_out >= uLong(out.size()))
            out.resize(out.size() * 2);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // Z_OK with all input used and room left means the stream ended early.
        if (rc != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0)) {
            if (error)
                *error = QString::fromLatin1(zs.msg ? zs.msg : (rc == Z_OK ? "truncated stream" : "inflate error"));
            inflateEnd(&zs);
            return std::nullopt;
        }
        // Output buffers beyond 1 GiB stop decompression with an error.
        if (out.size() > (qsizetype(1) << 30)) {
            if (error)
                *error = QStringLiteral("chunk too large");
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return out;
}

QByteArray header(char callerType, const QByteArray &fileId, qint64 chunkNumber, qint64 dataLength)
{
    QByteArray h;
    h.reserve(kHeaderLength);
    // Example: chunk 7 with 1200 data bytes ends in "000000007001200". The file id is cut or
    // space-padded to 32 characters.
    h.append('1');
    h.append(callerType);
    h.append(fileId.left(32).leftJustified(32, ' '));
    h.append(QByteArray::number(chunkNumber).rightJustified(9, '0'));
    h.append(QByteArray::number(dataLength).rightJustified(6, '0'));
    return h;
}

QByteArray frame(char callerType, const QByteArray &fileId, qint64 chunkNumber, const QByteArray &compressed)
{
    QByteArray f = header(callerType, fileId, chunkNumber, compressed.size());
    f.append(compressed);
    return f;
}

std::optional<Frame> parseFrame(const QByteArray &message)
{
    // The message must carry at least one byte after the header, and the caller type must be H or
    // C.
    if (message.size() <= kHeaderLength)
        return std::nullopt;
    const QByteArray head = message.left(kHeaderLength).trimmed();
    if (!head.startsWith("1H") && !head.startsWith("1C"))
        return std::nullopt;
    bool okN = false, okL = false;
    Frame f;
    f.callerType = message.at(1);
    // Fields are read at the offsets header() writes: id at 2, number at 34, length at 43. The
    // data is everything after the header.
    f.fileId = QString::fromLatin1(message.mid(2, 32)).trimmed();
    f.chunkNumber = message.mid(34, 9).trimmed().toLongLong(&okN);
    f.dataLength = message.mid(43, 6).trimmed().toLongLong(&okL);
    if (!okN || !okL)
        return std::nullopt;
    f.data = message.mid(kHeaderLength);
    return f;
}

qint64 roundPercent(double value)
{
    return qint64(std::round(value)); // std::round rounds halves away from zero
}

Progress progress(qint64 n, qint64 chunkLength, qint64 fileSize, qint64 count)
{
    Progress p;
    if (n >= 1 && chunkLength >= 1) {
        // Example: chunk 3 of a 10-byte file in 4-byte chunks gives 10 bytes, a last-chunk length
        // of 2 and 100 percent. Without a file size, the percent comes from n out of count.
        p.bytes = n * chunkLength;
        if (fileSize > 0 && p.bytes > fileSize)
            p.bytes = fileSize;
    }
    if (fileSize >= 1 && chunkLength >= 1) {
        const qint64 r = fileSize % chunkLength;
        p.realLengthLastChunk = r == 0 ? chunkLength : r;
    }
    if (fileSize >= 1)
        p.percent = roundPercent(double(p.bytes) / double(fileSize) * 100.0);
    else
        p.percent = count < 1 ? 0 : roundPercent(double(n) / double(count) * 100.0);
    return p;
}

qint64 readInt(const QJsonObject &o, const QString &key, qint64 fallback)
{
    return json::lenientInt(o.value(key), fallback);
}

std::optional<qint64> readPipeInt(const QString &text)
{
    bool ok = false;
    // " 42 " gives 42; empty or non-numeric text gives nullopt.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString normaliseDestPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.endsWith(QLatin1String("//")))
        path.chop(1);
    return path;
}

QString lastWriteText(const QDateTime &t)
{
    // Local time as 14 digits: year, month, day, hour, minute, second.
    return t.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString transferId(const QString &fname, const QString &destPath, const QString &hostPeerId, const QString &remoteId)
{
    // Non-numeric ids count as 0. Ids "1" and "2" with "a.txt" and "/in/" hash "a.txt/in/3". Each
    // UTF-16 unit keeps only its low byte before MD5, and the digest becomes upper-case hex.
    const qint64 sum = hostPeerId.trimmed().toLongLong() + remoteId.trimmed().toLongLong();
    const QString text = fname + destPath + QString::number(sum);
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

static bool safePart(const QString &part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
        && !part.contains(QLatin1Char('\\')) && !part.contains(QLatin1Char(':')) && !part.contains(QChar(0));
}

std::optional<QString> safeTarget(const QString &destFolder, const QString &subFolder, const QString &name)
{
    // The name may not contain "/" either, so it stays in the target folder.
    if (!safePart(name) || name.contains(QLatin1Char('/')))
        return std::nullopt;
    QString sub = subFolder;
    // A sub-folder is relative to the destination: a leading "/" only separates.
    const QStringList parts = sub.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &p : parts) {
        if (p == QLatin1String("."))
            continue;
        if (!safePart(p))
            return std::nullopt;
        kept << p;
    }
    // An empty destination gives a path relative to the current folder.
    QString base = QDir::cleanPath(destFolder.isEmpty() ? QStringLiteral(".") : destFolder);
    QString folder = kept.isEmpty() ? base : base + QLatin1Char('/') + kept.join(QLatin1Char('/'));
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}
