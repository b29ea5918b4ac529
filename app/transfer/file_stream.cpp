/*
 * Holds the state of one file transfer on either end of the link. A sender calls openForSending,
 * sends sendInfo, then calls sendFile for each chunk; a receiver sends sendMefile, takes the reply
 * through receiveInfo, and stores chunks with setChunkCompressed into a temporary file named after
 * fileId. As chunks arrive, a SHA-256 is built over the longest run of chunks received from the
 * start. Once that run covers the whole file, checksum() returns it without reading the file
 * again. hashInBackground lets a sender hash the source off the event loop.
 */
#include "transfer/file_stream.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/json_util.h"
#include "core/logger.h"
#include "transfer/transfer_link.h"

FileStream::FileStream(TransferLink *host_, const QString &fname_, const QString &fileId_, const QString &callerType_,
                       const QString &destPath_, qint64 attempt_, qint64 chunkLength_, const QString &tempFolder_)
    : host(host_), fname(fname_), fileId(fileId_), callerType(callerType_), destPath(destPath_), attempt(attempt_),
      chunkLength(chunkLength_ > 0 ? chunkLength_ : chunk::kDefaultChunkLength), tempFolder(tempFolder_)
{
}

FileStream::~FileStream()
{
    // The hash thread checks this flag between 1 MiB reads, so the join waits at most for the read
    // in progress.
    m_stopHash = true;
    if (m_hashThread.joinable())
        m_hashThread.join();
}

void FileStream::hashInBackground(std::function<void(const QString &)> ready)
{
    // Only one hash thread is ever started per object; later calls are ignored.
    if (m_hashThread.joinable())
        return;
    m_hashThread = std::thread([this, path = fname, ready = std::move(ready)] {
        QFile f(path);
        QCryptographicHash h(QCryptographicHash::Sha256);
        bool ok = f.open(QIODevice::ReadOnly);
        QByteArray block;
        while (ok && !m_stopHash && !(block = f.read(1 << 20)).isEmpty())
            h.addData(block);
        if (m_stopHash)
            return;
        // ready runs on the hash thread. It gets lower-case hex, or an empty string when the file
        // could not be opened or read, and it is not called at all once the stream is being
        // destroyed.
        ready(ok && f.error() == QFile::NoError ? QString::fromLatin1(h.result().toHex()) : QString());
    });
}

QString FileStream::createFile(TransferLink *host, const QString &fname, const QString &destPath)
{
    // Without a host both IDs are empty, so the identity then depends only on the name and the
    // path.
    return chunk::transferId(fname, destPath, host ? host->hostPeerId() : QString(), host ? host->remoteId() : QString());
}

void FileStream::openForSending()
{
    const QFileInfo info(fname);
    // A missing path or a folder counts as an empty file with no chunks.
    fileSize = info.isFile() ? info.size() : 0;
    nChunks.set(chunk::chunkCount(fileSize, chunkLength));
    // This is the remainder, not the size of the last chunk: e.g. 150000 bytes with 60000-byte
    // chunks gives 30000, and 120000 bytes gives 0.
    fLastChunkSize = chunkLength > 0 ? fileSize % chunkLength : 0;
}

void FileStream::sendInfo(TransferLink *h)
{
    OrderedJson j;
    j.add(QStringLiteral("Command"), QStringLiteral("InfoFile"))
        .add(QStringLiteral("CallerType"), callerType)
        .add(QStringLiteral("FileId"), fileId)
        .add(QStringLiteral("NChunks"), nChunks.get())
        .add(QStringLiteral("FCheckSum"),
             fileSize > 0 ? (knownChecksum.isEmpty() ? checksum() : knownChecksum) : QString())
        .add(QStringLiteral("FileSize"), fileSize)
        .add(QStringLiteral("FLastChunkSize"), fLastChunkSize)
        .add(QStringLiteral("FileInUse"), QString::number(fileInUse))
        .add(QStringLiteral("FileAttribute"), fileAttribute)
        .add(QStringLiteral("FLastWrite"), _getFileLastModified())
        .add(QStringLiteral("FileCompression"), QStringLiteral("ZLIB"))
        .add(QStringLiteral("OnFileTransfer"), QStringLiteral("1"));
    if (h)
        h->sendText(QLatin1Char('0') + j.toString());
}

void FileStream::sendMefile(TransferLink *h)
{
    OrderedJson j;
    j.add(QStringLiteral("Command"), QStringLiteral("SendMeFile"))
        .add(QStringLiteral("CallerType"), callerType)
        .add(QStringLiteral("FileId"), fileId)
        .add(QStringLiteral("Fname"), fname)
        .add(QStringLiteral("DestPath"), destPath)
        .add(QStringLiteral("LungChunk"), chunkLength)
        .add(QStringLiteral("FileCompression"), QStringLiteral("ZLIB"))
        .add(QStringLiteral("OnFileTransfer"), QStringLiteral("1"))
        .add(QStringLiteral("OnClipboard"), QStringLiteral("0"))
        .add(QStringLiteral("Attempt"), attempt);
    if (h)
        h->sendText(QLatin1Char('0') + j.toString());
}

bool FileStream::receiveInfo(qint64 count, const QString &sum, qint64 size, qint64 lastChunkSize, qint64 inUse,
                             const QString &attribute, TransferLink *h, const QString &caller)
{
    // The chunk count must agree with the size: a count from the other end
    // alone must not make us wait for chunks that cannot exist.
    if (size < 0 || count != chunk::chunkCount(size, chunkLength))
        return false;
    nChunks.set(count);
    fileSize = size;
    fLastChunkSize = lastChunkSize;
    fileInUse = inUse;
    fileAttribute = attribute;
    expectedChecksum = sum.trimmed().toLower();
    host = h ? h : host;
    if (!caller.isEmpty())
        callerType = caller;
    // A repeated InfoFile starts the transfer over: the received map, the running hash and the
    // temporary file are all reset.
    received.assign(size_t(count), false);
    receivedCount = 0;
    m_hash.reset();
    m_hashed = 0;
    highestReceived = 0;
    infoReceived = true;
    QDir().mkpath(tempFolder);
    m_out = std::make_unique<QFile>(tempFilePath());
    if (!m_out->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        appLog().e(QStringLiteral("Impossibile creare il file temporaneo ") + tempFilePath(), m_out->errorString());
        // When the temporary file cannot be opened there is no output file, so every later
        // setChunkCompressed fails with "no temporary file".
        m_out.reset();
        return false;
    }
    return true;
}

QByteArray FileStream::getChunk(qint64 n) const
{
    const qint64 len = chunk::chunkSize(n, fileSize, chunkLength);
    // Chunk numbers outside 1..count give an empty result, as does a file that cannot be opened or
    // positioned. A short read comes back short.
    if (len <= 0)
        return {};
    QFile f(fname);
    if (!f.open(QIODevice::ReadOnly) || !f.seek((n - 1) * chunkLength))
        return {};
    QByteArray data = f.read(len);
    f.close();
    return data;
}

QByteArray FileStream::getChunkCompressed(qint64 n) const
{
    return chunk::compress(getChunk(n));
}

bool FileStream::sendFile(qint64 n)
{
    // The current chunk is recorded before any check, so a failed send still updates it.
    currentChunk.set(n);
    const QByteArray plain = getChunk(n);
    // A short read, e.g. after the source shrank, is refused rather than sent as a truncated
    // chunk.
    if (plain.size() != chunk::chunkSize(n, fileSize, chunkLength))
        return false;
    const QByteArray data = chunk::compress(plain);
    if (data.isEmpty() || !host)
        return false;
    // The frame's caller type is the first character of callerType, or 'H' when it is empty.
    return host->sendFileChunk(chunk::frame(callerType.isEmpty() ? 'H' : callerType.at(0).toLatin1(),
                                            fileId.toLatin1(), n, data));
}

bool FileStream::setChunkCompressed(qint64 n, const QByteArray &bytes, QString *error)
{
    const qint64 expected = chunk::chunkSize(n, fileSize, chunkLength);
    if (expected <= 0) {
        if (error)
            *error = QStringLiteral("chunk number out of range");
        return false;
    }
    // The expected size is passed to decompress as a size hint, and the result must then match it
    // exactly.
    auto plain = chunk::decompress(bytes, error, expected);
    if (!plain)
        return false;
    if (plain->size() != expected) {
        if (error)
            *error = QStringLiteral("chunk size %1, expected %2").arg(plain->size()).arg(expected);
        return false;
    }
    // Every chunk is written at its own offset, so chunks may arrive in any order.
    if (!m_out || !m_out->seek((n - 1) * chunkLength) || m_out->write(*plain) != plain->size()) {
        if (error)
            *error = m_out ? m_out->errorString() : QStringLiteral("no temporary file");
        return false;
    }
    // A repeated chunk is written again but not counted or hashed twice.
    if (!received[size_t(n - 1)]) {
        received[size_t(n - 1)] = true;
        ++receivedCount;
        _hashContiguous(n, *plain);
    }
    highestReceived = std::max(highestReceived, n);
    return true;
}

void FileStream::_hashContiguous(qint64 n, const QByteArray &plain)
{
    // The running hash is order-dependent, so only the chunk that extends the hashed run is added.
    // A later chunk waits in the temporary file until the gap before it is filled.
    if (n != m_hashed + 1)
        return;
    m_hash.addData(plain);
    ++m_hashed;
    // The loop pulls in chunks already stored beyond the run by reading them back. E.g. after 2
    // and 3 arrive and then 1, chunk 1 is hashed, then 2 and 3 are read back and m_hashed becomes
    // 3.
    while (m_hashed < chunkCount() && received[size_t(m_hashed)]) {
        const qint64 m = m_hashed + 1;
        // If the seek fails, the run stops growing and checksum() falls back to hashing the whole
        // temporary file.
        if (!m_out->seek((m - 1) * chunkLength))
            return;
        const QByteArray back = m_out->read(chunk::chunkSize(m, fileSize, chunkLength));
        m_hash.addData(back);
        ++m_hashed;
    }
}

qint64 FileStream::firstMissing() const
{
    for (size_t i = 0; i < received.size(); ++i)
        if (!received[i])
            return qint64(i) + 1;
    // Zero means nothing is missing, which is also the answer when no chunks are expected.
    return 0;
}

std::vector<qint64> FileStream::missingChunks(qsizetype limit) const
{
    std::vector<qint64> out;
    // Returns at most limit chunk numbers, lowest first.
    for (size_t i = 0; i < received.size() && qsizetype(out.size()) < limit; ++i)
        if (!received[i])
            out.push_back(qint64(i) + 1);
    return out;
}

QString FileStream::_getFileLastModified() const
{
    const QFileInfo info(fname);
    QDateTime t = info.exists() ? info.lastModified() : QDateTime();
    if (!t.isValid())
        t = QDateTime::currentDateTime();
    return chunk::lastWriteText(t);
}

QString FileStream::checksum() const
{
    // The fast path applies only on the receiving end, once the hashed run covers every chunk.
    if (infoReceived && m_hashed == chunkCount() && m_hashed > 0)
        return QString::fromLatin1(m_hash.result().toHex());
    // The receiver hashes its temporary file and the sender hashes the source. Buffered writes are
    // flushed first so they are included.
    QFile f(m_out ? tempFilePath() : fname);
    if (m_out)
        m_out->flush();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    // Both paths give lower-case hex, which matches the lower-cased expectedChecksum.
    return QString::fromLatin1(h.result().toHex());
}

QString FileStream::tempFilePath() const
{
    return tempFolder + QLatin1Char('/') + fileId;
}

void FileStream::closeFile()
{
    if (m_out) {
        m_out->flush();
        // The output file object stays allocated after closing, and removeTempFile relies on that.
        m_out->close();
    }
}

void FileStream::removeTempFile()
{
    closeFile();
    // After this, m_out is gone, so later setChunkCompressed calls fail instead of writing to a
    // deleted file.
    m_out.reset();
    QFile::remove(tempFilePath());
}
