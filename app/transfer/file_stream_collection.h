#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "transfer/file_stream.h"

class TransferLink;

// One step of a transfer as the downloads list shows it.
struct TransferReport {
    QString fileId;
    double percent = 0;   // 0..100; -1 failed validation; -2 stopped by the peer
    QString fileName;
    qint64 fileSize = 0;
    bool download = false;
    QString downloadPath;
    QString callerType;   // the transfer's letter, to name the other party
};

// The transfers of one end of one session and the protocol that moves them:
// commands as "0" + JSON on the control channel (the older "0|...|" forms are
// accepted too), zlib chunks on the file channel.
//
// The receiving end places each chunk at its own number's place, asks again
// ("0|SendMeChunk|") for chunks that do not arrive in time, verifies the
// sender's SHA-256 ("FCheckSum") when one is given and moves the file into
// the destination folder only when it is whole and its name stays inside that
// folder.
class FileStreamCollection : public QObject {
    Q_OBJECT
public:
    explicit FileStreamCollection(QObject *parent = nullptr);
    ~FileStreamCollection() override;

    void setLink(TransferLink *link) { m_link = link; }
    TransferLink *link() const { return m_link; }

    void setFile(std::unique_ptr<FileStream> stream, const QString &kind);
    FileStream *getFile(const QString &id) const;
    FileStream *getSending(const QString &id) const;
    FileStream *getReceiving(const QString &id) const;
    void removeAll();
    int sendingCount() const { return int(m_send.size()); }
    // True while a transfer of this end has not finished (sending ends
    // finish with the other end's "FileComplete").
    bool busy() const;
    int receivingCount() const { return int(m_receive.size()); }

    // Every data-channel message of the session; true when it was a transfer
    // message (handled or dropped here).
    bool parseFiles(const QByteArray &payload, bool binary);
    bool parseFiles(const QString &text) { return parseFiles(text.toUtf8(), false); }

    // Upload: "ReceiveFile" for a local file (the other end pulls it).
    void offerFile(const QString &localPath, const QString &remoteFolder, qint64 size);
    // Download: registers a receiving stream and sends "SendMeFile" ("C").
    QString requestFile(const QString &remotePath, const QString &localFolder, const QString &tempFolder);
    // Whether this end offered the file a "SendMeFile" asks for.
    bool offered(const QString &fname, const QString &fileId = {}) const;

    // "ProgFile" for chunk n of a stream; transferType "S" or "R".
    static QString buildProgFileMessage(const QString &callerType, qint64 n, const FileStream &stream,
                                        const QString &transferType);
    // Lenient number reader of the JSON commands.
    static qint64 parseFiles_readInt(const QJsonObject &o, const QString &key, qint64 fallback = 0)
    {
        return chunk::readInt(o, key, fallback);
    }

    // The viewing end sends only files it offered itself.
    bool servesOnlyOffered = false;
    // Pause between sent chunks and the wait before missing chunks are asked
    // for again; rounds without progress before a transfer is given up.
    int chunkPauseMs = 10;
    int stallIntervalMs = 1000;
    int maxStalledRounds = 30;
    QString tempFolder;
    // Test hook: every Nth chunk message this end sends is lost (0: none).
    int dropEveryNthChunk = 0;
    int droppedChunks = 0;

    // Hooks: the downloads list, the file browser's remote folder (the
    // sub-folder rule at completion), a finished download or upload on this end,
    // an upload landed on the other end, failures, transient notices.
    std::function<void(const TransferReport &)> report;
    std::function<QString()> remoteFolder;
    std::function<void(const QString &fileId, const QString &path)> completed;
    std::function<void(const QString &fileId, const QString &reason)> failed;
    std::function<void(const QString &fileId)> remoteLanded;
    std::function<void(const QString &text, int kind)> notice;
    // The remote computer's name as notices show it (its ID when unset).
    std::function<QString()> remoteName;

Q_SIGNALS:
    void changed();

private:
    void _json(const QJsonObject &o);
    bool _pipe(const QString &text);
    void _onReceiveFile(const QString &fname, const QString &destPath, qint64 attempt, qint64 chunkLength, bool json);
    void _onSendMeFile(const QString &callerType, const QString &fileId, const QString &fname, const QString &destPath,
                       qint64 attempt, qint64 chunkLength, bool json);
    void _onInfoFile(const QString &callerType, const QString &fileId, qint64 count, const QString &checksum,
                     qint64 size, qint64 last, qint64 inUse, const QString &attribute);
    void _onSendFile(const QString &fileId);
    void _onSendMeChunk(const QString &fileId, qint64 n);
    void _onFileComplete(const QString &callerType, const QString &fileId, bool json);
    void _onProgFile(const QJsonObject &o);
    void _onVerifyFailed(const QString &fileId);
    void _onStop(const QString &fileId);
    void _onChunk(const QByteArray &payload);

    void _sendStep(const QString &fileId);
    bool _sendChunk(FileStream *s, qint64 n, const std::optional<QByteArray> &compressed);
    void _stallCheck(const QString &fileId);
    void _requestChunk(FileStream *s, qint64 n);
    void sendMeChunk(FileStream *s);
    void _complete(FileStream *s);
    void _fail(FileStream *s, const QString &reason, bool tellPeer);
    void _report(const QString &fileId, double percent, const QString &name, qint64 size, bool download,
                 const QString &path, const QString &callerType);
    void _notice(const QString &text, int kind);
    QString _remoteName() const;
    void _send(const QString &text);

    TransferLink *m_link = nullptr;
    std::map<QString, std::unique_ptr<FileStream>> m_send;
    std::map<QString, std::unique_ptr<FileStream>> m_receive;
    QSet<QString> m_offered;
    qint64 m_chunkMessages = 0;
    quint64 m_serial = 0;
    // Files from this size on are hashed on a thread of their own.
    static constexpr qint64 kInlineHashBytes = 4 * 1024 * 1024;
};
