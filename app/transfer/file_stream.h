#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/observable.h"
#include "transfer/chunk_codec.h"
#include "transfer/chunk_reader.h"

class TransferLink;

// One transfer on one end: the sending end reads `fname` chunk by chunk, the
// receiving end writes every chunk at its own place in a temporary file named
// after the transfer and moves it into place once every chunk is in.
class FileStream {
public:
    FileStream(TransferLink *host, const QString &fname, const QString &fileId, const QString &callerType,
               const QString &destPath, qint64 attempt, qint64 chunkLength, const QString &tempFolder);
    ~FileStream();

    // The transfer identity (see chunk::transferId).
    static QString createFile(TransferLink *host, const QString &fname, const QString &destPath);

    // Sending end: reads the file's size and works out the chunks.
    void openForSending();
    // "InfoFile", "SendMeFile" for this stream.
    void sendInfo(TransferLink *host);
    void sendMefile(TransferLink *host);
    // Receiving end: facts of "InfoFile"; opens the temporary file.
    bool receiveInfo(qint64 chunkCount, const QString &checksum, qint64 fileSize, qint64 lastChunkSize,
                     qint64 inUse, const QString &attribute, TransferLink *host, const QString &callerType);

    // Sending end: reads, compresses, frames and sends chunk n.
    bool sendFile(qint64 n);
    QByteArray getChunk(qint64 n) const;
    QByteArray getChunkCompressed(qint64 n) const;
    // Receiving end: inflates and writes one chunk at its own place. False when
    // the data does not inflate to the chunk's size (`error` says why).
    bool setChunkCompressed(qint64 n, const QByteArray &bytes, QString *error = nullptr);

    // "FLastWrite" of the file (now when it cannot be read).
    QString _getFileLastModified() const;
    // SHA-256 of the file (sending end: fname, receiving end: the temporary
    // file), lower-case hex; empty when it cannot be read.
    QString checksum() const;

    bool isComplete() const { return receivedCount == chunkCount(); }
    // First chunk not received yet (1-based); 0 when all are in.
    qint64 firstMissing() const;
    std::vector<qint64> missingChunks(qsizetype limit) const;
    bool hasChunk(qint64 n) const { return n >= 1 && n <= qint64(received.size()) && received[size_t(n - 1)]; }

    QString tempFilePath() const;
    void closeFile();
    void removeTempFile();

    qint64 chunkCount() const { return nChunks.get(); }

    TransferLink *host = nullptr;
    QString fname;
    QString fileId;
    QString callerType;
    QString destPath;
    qint64 attempt = 1;
    qint64 chunkLength = chunk::kDefaultChunkLength;
    Observable<qint64> currentChunk{1};
    Observable<qint64> nChunks{0};
    qint64 fileSize = 0;
    qint64 fLastChunkSize = 0;
    QString fileAttribute = QStringLiteral("38");
    qint64 fileInUse = 0;
    QString tempFolder;
    QString expectedChecksum;

    // Receiving end.
    std::vector<bool> received;
    qint64 receivedCount = 0;
    qint64 highestReceived = 0;
    int stalledRounds = 0;
    bool infoReceived = false;
    bool finished = false;
    std::unique_ptr<QTimer> stallTimer;
    // Sending end.
    qint64 nextToSend = 0;
    bool sending = false;
    bool stopped = false;
    std::unique_ptr<ChunkReader> reader;
    QElapsedTimer lastSent;
    // The SHA-256 "InfoFile" carries; when empty, sendInfo works it out.
    QString knownChecksum;
    quint64 serial = 0;
    // Works out the SHA-256 of fname on a thread of its own and hands it to
    // `ready` there (empty when the file cannot be read).
    void hashInBackground(std::function<void(const QString &)> ready);

private:
    // Receiving end: SHA-256 of the chunks in place from the start, fed as
    // they land (a chunk after a gap is read back once the gap is filled).
    void _hashContiguous(qint64 n, const QByteArray &plain);
    std::unique_ptr<QFile> m_out;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_hashed = 0;
    std::thread m_hashThread;
    std::atomic<bool> m_stopHash{false};
};
