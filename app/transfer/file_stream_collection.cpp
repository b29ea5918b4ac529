/*
 * Routes file-transfer traffic between the link and per-transfer FileStream objects, held in two
 * maps keyed by fileId, one for sending and one for receiving. parseFiles sorts each payload:
 * binary frames headed "1H" or "1C" go to _onChunk, "0{" text to _json and "0|" text to _pipe, and
 * both of these dispatch to the _on* handlers. On the receiving end, ReceiveFile or requestFile
 * creates a stream and sends SendMeFile; the InfoFile reply is answered with SendFile; chunks are
 * written as they come, and gaps and a stall timer ask for missing chunks with SendMeChunk;
 * _complete then checks the SHA-256 and moves the temporary file into place. On the sending end,
 * SendMeFile creates a stream and answers with InfoFile; SendFile starts the timed _sendStep loop;
 * SendMeChunk resends single chunks. Progress leaves through the report callback and ProgFile
 * messages, and failures through the failed callback and VerFFailed.
 */
#include "transfer/file_stream_collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "core/json_util.h"
#include "core/logger.h"
#include "l10n/app_localizations.h"
#include "transfer/transfer_link.h"

namespace {
// Reads a field as text whether it was sent as a string or a number. Numbers pass through double
// to qint64, so 12.7 gives "12"; a missing field or any other type gives an empty string.
QString str(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return {};
}

// Takes whichever of '/' and '\\' comes last. With neither, both searches give -1 and mid(0)
// returns the whole path. "C:\\a/b\\c.txt" gives "c.txt".
QString lastPart(const QString &path)
{
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(i + 1);
}
}

// Temporary files go to the system temp folder unless requestFile is given another folder.
FileStreamCollection::FileStreamCollection(QObject *parent) : QObject(parent), tempFolder(QDir::tempPath()) {}

FileStreamCollection::~FileStreamCollection() = default;

// Any kind other than "send" goes to the receiving map. Storing under an id that is already
// present destroys the earlier stream, so pointers obtained before for that id must not be used
// afterwards.
void FileStreamCollection::setFile(std::unique_ptr<FileStream> stream, const QString &kind)
{
    const QString id = stream->fileId;
    if (kind == QLatin1String("send"))
        m_send[id] = std::move(stream);
    else
        m_receive[id] = std::move(stream);
    Q_EMIT changed();
}

FileStream *FileStreamCollection::getSending(const QString &id) const
{
    auto it = m_send.find(id);
    return it == m_send.end() ? nullptr : it->second.get();
}

FileStream *FileStreamCollection::getReceiving(const QString &id) const
{
    auto it = m_receive.find(id);
    return it == m_receive.end() ? nullptr : it->second.get();
}

// The sending map is searched first, so an id present in both maps resolves to the sending stream.
FileStream *FileStreamCollection::getFile(const QString &id) const
{
    if (FileStream *s = getSending(id))
        return s;
    return getReceiving(id);
}

// True while any stream in either map is neither finished nor stopped; with both maps empty it is
// false.
bool FileStreamCollection::busy() const
{
    for (const auto *m : {&m_send, &m_receive})
        for (const auto &[id, s] : *m)
            if (!s->finished && !s->stopped)
                return true;
    return false;
}

// Only unfinished receiving streams still own a temporary file to delete. Clearing the maps
// destroys every stream, along with its stall timer and chunk reader.
void FileStreamCollection::removeAll()
{
    for (auto &[id, s] : m_receive)
        if (!s->finished)
            s->removeTempFile();
    m_send.clear();
    m_receive.clear();
    Q_EMIT changed();
}

// Without a link the text is dropped and the caller is not told.
void FileStreamCollection::_send(const QString &text)
{
    if (m_link)
        m_link->sendText(text);
}

// The remoteName callback wins; the link's remoteId is used only when that callback is missing or
// returns an empty name.
QString FileStreamCollection::_remoteName() const
{
    QString name = remoteName ? remoteName() : QString();
    if (name.isEmpty() && m_link)
        name = m_link->remoteId();
    return name;
}

void FileStreamCollection::_notice(const QString &text, int kind)
{
    if (notice)
        notice(text, kind);
}

void FileStreamCollection::_report(const QString &fileId, double percent, const QString &name, qint64 size,
                                   bool download, const QString &path, const QString &callerType)
{
    if (report)
        report(TransferReport{fileId, percent, name, size, download, path, callerType});
}

// Matches on the file name alone; fileId plays no part.
bool FileStreamCollection::offered(const QString &fname, const QString &fileId) const
{
    Q_UNUSED(fileId);
    return m_offered.contains(fname);
}

// ---- starting transfers ----------------------------------------------------

void FileStreamCollection::offerFile(const QString &localPath, const QString &remoteFolder, qint64 size)
{
    // Remembering the path lets a later SendMeFile for it pass the servesOnlyOffered check. The
    // leading '0' marks a text message for parseFiles on the other end.
    m_offered.insert(localPath);
    OrderedJson j;
    j.add(QStringLiteral("Command"), QStringLiteral("ReceiveFile"))
        .add(QStringLiteral("Fname"), localPath)
        .add(QStringLiteral("DestPath"), remoteFolder)
        .add(QStringLiteral("FileSize"), size)
        .add(QStringLiteral("Attempt"), 1)
        .add(QStringLiteral("LungChunk"), chunk::kDefaultChunkLength)
        .add(QStringLiteral("OnFileTransfer"), QStringLiteral("1"))
        .add(QStringLiteral("OnClipboard"), QStringLiteral("0"));
    _send(QLatin1Char('0') + j.toString());
}

QString FileStreamCollection::requestFile(const QString &remotePath, const QString &localFolder, const QString &temp)
{
    const QString id = FileStream::createFile(m_link, remotePath, localFolder);
    auto s = std::make_unique<FileStream>(m_link, remotePath, id, QStringLiteral("H"), localFolder, 1,
                                          chunk::kDefaultChunkLength, temp.isEmpty() ? tempFolder : temp);
    FileStream *raw = s.get();
    // Stored before SendMeFile goes out, so the InfoFile reply finds the stream by its id.
    setFile(std::move(s), QStringLiteral("receive"));
    // The request names the transfer "C": the host sends, the control receives.
    raw->callerType = QStringLiteral("C");
    raw->sendMefile(m_link);
    _report(id, 0, remotePath, 0, true, localFolder, QStringLiteral("C"));
    return id;
}

// ---- dispatch ------------------------------------------------------------------

bool FileStreamCollection::parseFiles(const QByteArray &payload, bool binary)
{
    // Returns true whenever the payload is file-transfer traffic, even when it is dropped or
    // malformed; false lets other handlers try it. A chunk must be longer than the header, and its
    // trimmed header must start with "1H" or "1C".
    try {
        if (binary && payload.size() > chunk::kHeaderLength
            && (payload.left(chunk::kHeaderLength).trimmed().startsWith("1H")
                || payload.left(chunk::kHeaderLength).trimmed().startsWith("1C"))) {
            _onChunk(payload);
            return true;
        }
        if (binary && payload.startsWith('1'))
            return true; // too short or not a chunk header: dropped
        const QString text = QString::fromUtf8(payload).trimmed();
        if (text.startsWith(QLatin1String("0{"))) {
            QJsonParseError err{};
            // mid(1) strips the leading '0' so the JSON text starts at '{'.
            const QJsonDocument doc = QJsonDocument::fromJson(text.mid(1).toUtf8(), &err);
            if (!doc.isObject()) {
                appLog().e(QStringLiteral("Errore parsing JSON file transfer: ") + err.errorString());
                return true;
            }
            const QString cmd = doc.object().value(QLatin1String("Command")).toString();
            static const QSet<QString> known{
                QStringLiteral("ReceiveFile"), QStringLiteral("SendMeFile"), QStringLiteral("InfoFile"),
                QStringLiteral("SendFile"), QStringLiteral("ProgFile"), QStringLiteral("CheckingFile"),
                QStringLiteral("FileComplete")};
            // Unknown commands return false and stay available to other handlers.
            if (!known.contains(cmd))
                return false;
            _json(doc.object());
            return true;
        }
        if (text.startsWith(QLatin1String("0|")))
            return _pipe(text);
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("Errore parsing JSON file transfer: ") + QString::fromUtf8(e.what()));
        return true;
    }
    return false;
}

void FileStreamCollection::_json(const QJsonObject &o)
{
    const QString cmd = o.value(QLatin1String("Command")).toString();
    // FileId and CallerType are read through str, so numeric values are accepted too.
    const QString ct = str(o, "CallerType");
    const QString id = str(o, "FileId");
    if (cmd == QLatin1String("ReceiveFile")) {
        appLog().i(QStringLiteral("ricevo richiesta ReceiveFile (JSON) - rispondo con SendMeFile.."));
        _onReceiveFile(str(o, "Fname"), str(o, "DestPath"), chunk::readInt(o, QStringLiteral("FileSize"), 0),
                       chunk::readInt(o, QStringLiteral("LungChunk"), chunk::kDefaultChunkLength), true);
    } else if (cmd == QLatin1String("SendMeFile")) {
        appLog().i(QStringLiteral("ricevo una richiesta di invio file (JSON).."));
        _onSendMeFile(ct, id, str(o, "Fname"), str(o, "DestPath"), chunk::readInt(o, QStringLiteral("Attempt"), 1),
                      chunk::readInt(o, QStringLiteral("LungChunk"), chunk::kDefaultChunkLength), true);
    } else if (cmd == QLatin1String("InfoFile")) {
        appLog().i(QStringLiteral("ricevo InfoFile (JSON) - info sul file da scaricare.."));
        // InfoFile is only acted on when a receiving stream exists, and SendFile only when a
        // sending stream exists; otherwise a warning is logged.
        if (!getReceiving(id)) {
            appLog().w(QStringLiteral("File non trovato per InfoFile: ") + id);
            return;
        }
        // Defaults to "0" only when the key is absent; a value present with another type reads as
        // empty.
        const QString attr = o.contains(QLatin1String("FileAttribute")) ? str(o, "FileAttribute") : QStringLiteral("0");
        _onInfoFile(ct, id, chunk::readInt(o, QStringLiteral("NChunks")), str(o, "FCheckSum"),
                    chunk::readInt(o, QStringLiteral("FileSize")), chunk::readInt(o, QStringLiteral("FLastChunkSize")),
                    chunk::readInt(o, QStringLiteral("FileInUse")), attr);
    } else if (cmd == QLatin1String("SendFile")) {
        appLog().i(QStringLiteral("ricevo comando SendFile (JSON) - inizio invio chunk.."));
        if (!getSending(id)) {
            appLog().w(QStringLiteral("File non trovato per SendFile: ") + id);
            return;
        }
        _onSendFile(id);
    } else if (cmd == QLatin1String("ProgFile")) {
        _onProgFile(o);
    } else if (cmd == QLatin1String("CheckingFile")) {
        appLog().i(QStringLiteral("il peer sta verificando il file (JSON)..."));
    } else if (cmd == QLatin1String("FileComplete")) {
        appLog().i(QStringLiteral("file completato con successo (JSON)..."));
        _onFileComplete(ct, id, true);
    }
}

bool FileStreamCollection::_pipe(const QString &text)
{
    // Field 0 is the '0' prefix and field 1 the command; the positions after that depend on the
    // command, and missing trailing fields read as empty. In "0|SendMeChunk|C|<id>|7|||", at(3) is
    // the id and num(4) is 7. When a required number does not parse, the message is consumed but
    // ignored.
    const QStringList f = text.split(QLatin1Char('|'));
    auto at = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
    auto num = [&](int i) { return chunk::readPipeInt(at(i)); };
    const QString cmd = at(1);
    if (cmd == QLatin1String("ReceiveFile")) {
        // ReceiveFile fields: 2 file name, 3 destination, 4 attempt, 5 chunk length.
        auto attempt = num(4), len = num(5);
        if (!attempt || !len)
            return true;
        appLog().i(QStringLiteral("ricevo una richiesta di ricezione file.."));
        _onReceiveFile(at(2), at(3), *attempt, *len, false);
    } else if (cmd == QLatin1String("SendMeFile")) {
        auto attempt = num(6), len = num(7);
        if (!attempt || !len)
            return true;
        appLog().i(QStringLiteral("ricevo una richiesta di invio file.."));
        // SendMeFile fields: 2 caller type, 3 file name, 4 fileId, 5 destination; the arguments
        // are reordered to match the handler.
        _onSendMeFile(at(2), at(4), at(3), at(5), *attempt, *len, false);
    } else if (cmd == QLatin1String("SendMeChunk")) {
        auto n = num(4);
        if (n)
            _onSendMeChunk(at(3), *n);
    } else if (cmd == QLatin1String("InfoFile")) {
        // InfoFile fields: 2 caller type, 3 id, 4 chunk count, 5 checksum, 6 size, 7 last chunk
        // size, 8 in use, 9 attribute. All four numbers must parse and the receiving stream must
        // exist.
        auto count = num(4), size = num(6), last = num(7), inUse = num(8);
        if (!count || !size || !last || !inUse || !getReceiving(at(3)))
            return true;
        _onInfoFile(at(2), at(3), *count, at(5), *size, *last, *inUse, at(9));
    } else if (cmd == QLatin1String("FileComplete")) {
        _onFileComplete(at(2), at(3), false);
    } else if (cmd == QLatin1String("CheckingFile")) {
        appLog().i(QStringLiteral("il control valida il file mandato..."));
    } else if (cmd == QLatin1String("VerFFailed")) {
        _onVerifyFailed(at(3));
    } else if (cmd == QLatin1String("StopTransferFile")) {
        _onStop(at(3));
    } else {
        return false;
    }
    return true;
}

// ---- receiving end -------------------------------------------------------------

void FileStreamCollection::_onReceiveFile(const QString &fname, const QString &destPathIn, qint64 attempt,
                                          qint64 chunkLength, bool)
{
    // The destination is normalised and checked together with the file's last name component
    // before anything is created. A refusal only shows a local notice; the peer gets no reply.
    const QString destPath = chunk::normaliseDestPath(destPathIn);
    if (!chunk::safeTarget(destPath, {}, lastPart(fname))) {
        appLog().w(QStringLiteral("Nome di file rifiutato: ") + fname);
        _notice(AppLocalizations::of().filerefusedlabel(fname), 3);
        return;
    }
    const QString id = FileStream::createFile(m_link, fname, destPath);
    auto s = std::make_unique<FileStream>(m_link, fname, id, QStringLiteral("H"), destPath, attempt, chunkLength,
                                          tempFolder);
    FileStream *raw = s.get();
    setFile(std::move(s), QStringLiteral("receive"));
    // SendMeFile asks the peer to start; its InfoFile reply leads to _onInfoFile.
    raw->sendMefile(m_link);
    _report(id, 0, fname, 0, true, destPath, QStringLiteral("H"));
}

void FileStreamCollection::_onInfoFile(const QString &callerType, const QString &fileId, qint64 count,
                                       const QString &checksum, qint64 size, qint64 last, qint64 inUse,
                                       const QString &attribute)
{
    FileStream *s = getReceiving(fileId);
    if (!s)
        return;
    // An empty caller type in the message keeps the stream's own. Facts that receiveInfo rejects
    // fail the stream and send VerFFailed to the peer.
    if (!s->receiveInfo(count, checksum, size, last, inUse, attribute, m_link,
                        callerType.isEmpty() ? s->callerType : callerType)) {
        _fail(s, QStringLiteral("invalid file facts (size %1, %2 chunks)").arg(size).arg(count), true);
        return;
    }
    // A non-empty file is requested with SendFile and gets a stall timer that _onChunk restarts
    // after every good chunk. An empty file has no chunks to wait for, so sendMeChunk finds none
    // missing and completes at once.
    if (size != 0) {
        _send(QLatin1Char('0')
              + OrderedJson()
                    .add(QStringLiteral("Command"), QStringLiteral("SendFile"))
                    .add(QStringLiteral("CallerType"), s->callerType)
                    .add(QStringLiteral("FileId"), fileId)
                    .toString());
        s->stallTimer = std::make_unique<QTimer>();
        s->stallTimer->setInterval(stallIntervalMs);
        // The lambda captures the id, not the pointer, so each tick looks the stream up again and
        // does nothing if it has gone.
        connect(s->stallTimer.get(), &QTimer::timeout, this, [this, fileId] { _stallCheck(fileId); });
        s->stallTimer->start();
    } else {
        sendMeChunk(s);
    }
}

void FileStreamCollection::_onChunk(const QByteArray &payload)
{
    const auto fr = chunk::parseFrame(payload);
    if (!fr)
        return;
    FileStream *s = getReceiving(fr->fileId);
    // Chunks are dropped when the frame does not parse, no receiving stream matches, InfoFile has
    // not arrived yet or the transfer is already finished.
    if (!s || !s->infoReceived || s->finished)
        return;
    appLog().d(QStringLiteral("ricevo chunk compresso ZLIB: ") + s->fname);
    const qint64 n = fr->chunkNumber;
    if (n < 1 || n > s->chunkCount() || s->hasChunk(n))
        return; // out of range, or a copy of a chunk already written
    const QString ct = QString(QLatin1Char(fr->callerType));
    // Read before the write, which may raise highestReceived, so the gap below n can still be
    // found.
    const qint64 previousHighest = s->highestReceived;
    QString error;
    if (s->setChunkCompressed(n, fr->data, &error)) {
        // After a good chunk, the stall counter and timer start over, so a stall is measured from
        // the last good chunk; a ProgFile marked "R" reports it to the peer.
        s->currentChunk.set(n);
        s->fLastChunkSize = fr->dataLength;
        s->stalledRounds = 0;
        if (s->stallTimer)
            s->stallTimer->start();
        _send(QLatin1Char('0') + buildProgFileMessage(ct, n, *s, QStringLiteral("R")));
        // The channel keeps order: a jump over missing numbers means they were lost.
        for (qint64 m = previousHighest + 1; m < n; ++m)
            if (!s->hasChunk(m))
                _requestChunk(s, m);
    } else {
        // A chunk that does not inflate stays missing; a later gap scan, stall tick or sendMeChunk
        // asks for it again.
        appLog().e(QStringLiteral("Errore decompressione ZLIB: ") + error);
        appLog().e(QStringLiteral("Errore decompressione chunk ") + QString::number(n));
    }
    // Progress counts the chunks actually written: 3 of 8 gives 37.5. Progress is reported even
    // after a failed chunk.
    const double percent = s->chunkCount() < 1 ? 0.0 : double(s->receivedCount) / double(s->chunkCount()) * 100.0;
    // The other party is named with the letter opposite to the frame's.
    _report(s->fileId, percent, s->fname, s->fileSize, ct == QLatin1String("C"), s->destPath,
            ct == QLatin1String("C") ? QStringLiteral("H") : QStringLiteral("C"));
    // Once every chunk is in, sendMeChunk finds none missing and completes.
    if (s->isComplete())
        sendMeChunk(s);
}

void FileStreamCollection::_requestChunk(FileStream *s, qint64 n)
{
    // Builds "0|SendMeChunk|<caller>|<id>|<n>|||", the field layout _pipe reads on the sending
    // end.
    _send(QStringLiteral("0|SendMeChunk|") + s->callerType + QLatin1Char('|') + s->fileId + QLatin1Char('|')
          + QString::number(n) + QStringLiteral("|||"));
}

void FileStreamCollection::_stallCheck(const QString &fileId)
{
    FileStream *s = getReceiving(fileId);
    if (!s || s->finished)
        return;
    if (s->isComplete()) {
        sendMeChunk(s);
        return;
    }
    // Each tick with no good chunk since the last one adds a round. With maxStalledRounds 5, the
    // sixth quiet tick fails the transfer. Until then each tick asks for up to 256 missing chunks.
    if (++s->stalledRounds > maxStalledRounds) {
        _fail(s, QStringLiteral("chunks missing after %1 requests").arg(maxStalledRounds), true);
        return;
    }
    for (qint64 n : s->missingChunks(256))
        _requestChunk(s, n);
}

void FileStreamCollection::sendMeChunk(FileStream *s)
{
    // Asks only for the first missing chunk. The transfer completes only when firstMissing reports
    // none.
    if (const qint64 missing = s->firstMissing()) {
        _requestChunk(s, missing);
        return;
    }
    _complete(s);
}

void FileStreamCollection::_fail(FileStream *s, const QString &reason, bool tellPeer)
{
    // Marked finished first, so chunks and stall ticks that arrive later are ignored. The report
    // uses -1 as the failure percentage.
    s->finished = true;
    if (s->stallTimer)
        s->stallTimer->stop();
    s->removeTempFile();
    appLog().w(QStringLiteral("Trasferimento fallito ") + s->fname + QStringLiteral(": ") + reason);
    if (tellPeer)
        _send(QStringLiteral("0|VerFFailed|") + s->callerType + QLatin1Char('|') + s->fileId + QLatin1Char('|'));
    _report(s->fileId, -1, s->fname, s->fileSize, s->callerType == QLatin1String("C"), s->destPath, s->callerType);
    if (failed)
        failed(s->fileId, reason);
}

void FileStreamCollection::_complete(FileStream *s)
{
    // Marked finished and the timer stopped before checks that may still fail the transfer.
    s->finished = true;
    if (s->stallTimer)
        s->stallTimer->stop();
    // A zero-size file that never got InfoFile goes through receiveInfo with empty facts, so the
    // temporary file is set up. finished is set again afterwards, so the stream stays marked
    // finished whatever receiveInfo does to the flag.
    if (s->fileSize == 0 && !s->infoReceived) {
        s->receiveInfo(0, {}, 0, 0, 0, s->fileAttribute, m_link, s->callerType);
        s->finished = true;
    }
    s->closeFile();
    // The digest is checked only when the peer sent one. On a mismatch the peer gets CheckingFile,
    // and then VerFFailed through _fail.
    if (!s->expectedChecksum.isEmpty()) {
        const QString sum = s->checksum();
        if (sum != s->expectedChecksum) {
            _send(QLatin1Char('0')
                  + OrderedJson()
                        .add(QStringLiteral("Command"), QStringLiteral("CheckingFile"))
                        .add(QStringLiteral("CallerType"), s->callerType)
                        .add(QStringLiteral("FileId"), s->fileId)
                        .toString());
            _notice(AppLocalizations::of().filedamagedlabel(s->fname), 3);
            _fail(s, QStringLiteral("SHA-256 mismatch"), true);
            return;
        }
    }

    // Name and sub-folder below the destination, as the remote folder shown in
    // the file browser gives them.
    const QString folder = remoteFolder ? remoteFolder() : QStringLiteral("/");
    // For a PC peer, both the file name and the folder are switched to backslashes, so the name
    // split and the prefix strip use one separator; sub goes back to '/' afterwards. With folder
    // "/home/u" and fname "/home/u/docs/a.txt", name is "a.txt" and sub "/docs/". With folder "/",
    // sub stays "/" and the file lands directly in destPath.
    const bool pc = m_link && m_link->remoteDevice() == QLatin1String("PC");
    QString f = s->fname;
    QString rf = folder;
    QChar sep = QLatin1Char('/');
    if (pc) {
        f.replace(QLatin1Char('/'), QLatin1Char('\\'));
        rf.replace(QLatin1Char('/'), QLatin1Char('\\'));
        sep = QLatin1Char('\\');
    }
    const QString name = f.mid(f.lastIndexOf(sep) + 1);
    QString sub = QStringLiteral("/");
    if (folder != QLatin1String("/")) {
        sub = f.left(f.size() - name.size());
        if (!rf.isEmpty() && sub.startsWith(rf))
            sub = sub.mid(rf.size());
        if (pc)
            sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // safeTarget gives nothing when the joined path would leave destPath; the peer is then told
    // through _fail.
    const auto target = chunk::safeTarget(s->destPath, sub, name);
    if (!target) {
        _notice(AppLocalizations::of().filerefusedlabel(s->fname), 3);
        _fail(s, QStringLiteral("path outside the destination folder"), true);
        return;
    }
    const QString targetFolder = QFileInfo(*target).path();
    // Creates any missing folders between destPath and the target.
    if (!QFileInfo::exists(targetFolder))
        QDir().mkpath(targetFolder);
    // A zero-size transfer wrote no chunks, so the truncating open creates or empties the
    // temporary file for rename to move.
    if (s->fileSize == 0) {
        QFile empty(s->tempFilePath());
        empty.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // The old target is removed first because QFile::rename does not replace an existing file.
    if (QFileInfo::exists(*target))
        QFile::remove(*target);
    if (!QFile::rename(s->tempFilePath(), *target)) {
        _notice(AppLocalizations::of().filenotsavedlabel(*target), 3);
        _fail(s, QStringLiteral("cannot move into ") + *target, true);
        return;
    }
    // On success the peer gets CheckingFile and then FileComplete, in that order.
    for (const char *cmd : {"CheckingFile", "FileComplete"})
        _send(QLatin1Char('0')
              + OrderedJson()
                    .add(QStringLiteral("Command"), QString::fromLatin1(cmd))
                    .add(QStringLiteral("CallerType"), s->callerType)
                    .add(QStringLiteral("FileId"), s->fileId)
                    .toString());
    _report(s->fileId, 100, s->fname, s->fileSize, s->callerType == QLatin1String("C"), s->destPath, s->callerType);
    if (completed)
        completed(s->fileId, *target);
}

// ---- sending end ---------------------------------------------------------------

void FileStreamCollection::_onSendMeFile(const QString &callerType, const QString &fileId, const QString &fname,
                                         const QString &destPath, qint64 attempt, qint64 chunkLength, bool)
{
    // Checked in this order: offered (only when servesOnlyOffered is set), a 32-character fileId,
    // and a regular file. The file check runs only for caller type "C", and only then is
    // StopTransferFile sent back.
    if (servesOnlyOffered && !offered(fname, fileId)) {
        appLog().w(QStringLiteral("Richiesta di invio rifiutata per un file non offerto: ") + fname);
        return;
    }
    if (fileId.size() != 32) {
        appLog().w(QStringLiteral("FileId non valido: ") + fileId);
        return;
    }
    if (callerType == QLatin1String("C") && !QFileInfo(fname).isFile()) {
        appLog().w(QStringLiteral("File richiesto non leggibile: ") + fname);
        _send(QStringLiteral("0|StopTransferFile|C|") + fileId + QLatin1Char('|'));
        return;
    }
    auto s = std::make_unique<FileStream>(m_link, fname, fileId, callerType, destPath, attempt, chunkLength,
                                          tempFolder);
    s->openForSending();
    FileStream *raw = s.get();
    // Each new sending stream gets a fresh serial. A background hash result for a stream that was
    // later replaced under the same id is recognised and dropped.
    raw->serial = ++m_serial;
    setFile(std::move(s), QStringLiteral("send"));
    _report(fileId, 0, fname, raw->fileSize, false, {}, callerType);
    // Below kInlineHashBytes the digest is worked out inside sendInfo, on this thread.
    if (raw->fileSize < kInlineHashBytes) {
        raw->sendInfo(m_link);
        return;
    }
    // A large file's digest is worked out off the event loop; "InfoFile"
    // follows when it is known.
    raw->hashInBackground([this, fileId, serial = raw->serial](const QString &sum) {
        // ready runs on the hashing thread. The queued call moves the stream lookup onto this
        // object's thread, where the id, serial and stopped checks skip a stream that was removed,
        // replaced or stopped meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, fileId, serial, sum] {
                FileStream *s = getSending(fileId);
                if (!s || s->serial != serial || s->stopped)
                    return;
                s->knownChecksum = sum; // empty: unreadable, sendInfo tries once more
                s->sendInfo(m_link);
            },
            Qt::QueuedConnection);
    });
}

void FileStreamCollection::_onSendFile(const QString &fileId)
{
    FileStream *s = getSending(fileId);
    // A repeated SendFile is ignored while a send loop is running.
    if (!s || s->sending)
        return;
    s->sending = true;
    s->nextToSend = 1;
    // The reader reads ahead from chunk 1; _sendStep takes each chunk from it in order.
    s->reader = std::make_unique<ChunkReader>(s->fname, s->fileSize, s->chunkLength);
    s->reader->start(1);
    _sendStep(fileId);
}

bool FileStreamCollection::_sendChunk(FileStream *s, qint64 n, const std::optional<QByteArray> &compressed)
{
    // currentChunk moves even when nothing is sent. Missing or empty data, or no link, returns
    // false.
    s->currentChunk.set(n);
    if (!compressed || compressed->isEmpty() || !m_link)
        return false;
    ++m_chunkMessages;
    // The test hook counts chunk messages across all streams, resends included. With
    // dropEveryNthChunk 4, every fourth one is counted as dropped but reported as sent, so the
    // receiver has to recover it from the gap.
    if (dropEveryNthChunk > 0 && m_chunkMessages % dropEveryNthChunk == 0) {
        ++droppedChunks; // lost on the way (test hook)
        return true;
    }
    return m_link->sendFileChunk(
        chunk::frame(s->callerType.isEmpty() ? 'H' : s->callerType.at(0).toLatin1(), s->fileId.toLatin1(), n,
                     *compressed));
}

void FileStreamCollection::_sendStep(const QString &fileId)
{
    FileStream *s = getSending(fileId);
    // Stopping ends the loop at its next step and frees the reader; passing the last chunk clears
    // sending.
    if (!s || s->stopped) {
        if (s)
            s->reader.reset();
        return;
    }
    const qint64 n = s->nextToSend;
    const qint64 count = s->chunkCount();
    if (n > count) {
        s->sending = false;
        s->reader.reset();
        return;
    }
    appLog().d(QStringLiteral("invio il chunk numero %1 di %2 del file %3").arg(n).arg(count).arg(s->fname));
    // Without a reader, the chunk is read and compressed directly. A failed send is logged but the
    // loop goes on, and the receiver asks for the chunk again.
    const bool sent = _sendChunk(s, n, s->reader ? s->reader->take(n) : std::optional(s->getChunkCompressed(n)));
    s->lastSent.start();
    if (!sent)
        appLog().e(QStringLiteral("Errore invio chunk ") + QString::number(n) + QStringLiteral(" del file ") + s->fname);
    _send(QLatin1Char('0') + buildProgFileMessage(s->callerType, n, *s, QStringLiteral("S")));
    _report(fileId, count < 1 ? 0.0 : double(n) / double(count) * 100.0, s->fname, s->fileSize, false, {},
            s->callerType);
    s->nextToSend = n + 1;
    // The pause runs from the moment the chunk went out; the next chunk has
    // been read and compressed meanwhile.
    const int wait = int(std::max<qint64>(0, chunkPauseMs - s->lastSent.elapsed()));
    // With chunkPauseMs 20 and 3 ms spent since the chunk went out, the next step waits 17 ms;
    // past 20 ms it waits 0.
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, fileId] { _sendStep(fileId); });
}

void FileStreamCollection::_onSendMeChunk(const QString &fileId, qint64 n)
{
    FileStream *s = getSending(fileId);
    // Out-of-range numbers and stopped streams are ignored. The chunk is read directly with
    // getChunkCompressed, apart from the sequential reader.
    if (!s || s->stopped || n < 1 || n > s->chunkCount())
        return;
    appLog().i(QStringLiteral("invio il chunk numero %1 del file richiesto %2").arg(n).arg(s->fname));
    _sendChunk(s, n, s->getChunkCompressed(n));
    _report(fileId, double(n) / double(s->chunkCount()) * 100.0, s->fname, s->fileSize, false, {}, s->callerType);
}

void FileStreamCollection::_onFileComplete(const QString &callerType, const QString &fileId, bool json)
{
    // Looks in both maps. The stream is marked finished but stays in its map; the json flag only
    // changes the log wording.
    FileStream *s = getFile(fileId);
    if (!s) {
        if (json)
            appLog().w(QStringLiteral("File non trovato per FileComplete: ") + fileId);
        return;
    }
    if (json)
        appLog().i(QStringLiteral("ho inviato correttamente il file ") + s->fname
                   + QStringLiteral(" - libero l'oggetto dalla memoria..."));
    else
        appLog().i(QStringLiteral("ho inviato correttamente il file ") + lastPart(s->fname)
                   + QStringLiteral(" quindi libero l'oggetto dalla memoria..."));
    s->finished = true;
    // remoteLanded fires only for caller type "H".
    if (callerType == QLatin1String("H") && remoteLanded)
        remoteLanded(fileId);
    _report(fileId, 100, s->fname, s->fileSize, false, {}, callerType);
}

void FileStreamCollection::_onVerifyFailed(const QString &fileId)
{
    appLog().w(QStringLiteral("Errore nella validazione del file..."));
    FileStream *s = getFile(fileId);
    if (s) {
        // stopped makes _sendStep end the loop at its next step. -1 is reported even when no
        // stream matches.
        s->stopped = true;
        _notice(AppLocalizations::of().errorfileLabel(_remoteName(), s->fname), 3);
    }
    _report(fileId, -1, {}, s ? s->fileSize : 0, false, {}, s ? s->callerType : QString());
}

void FileStreamCollection::_onStop(const QString &fileId)
{
    appLog().i(QStringLiteral("cancello lo scaricamento del file..."));
    FileStream *s = getFile(fileId);
    if (s) {
        s->stopped = true;
        // A receiving transfer that is still running is finished, its timer stopped and its
        // temporary file deleted. -2 marks a cancel in the report.
        if (getReceiving(fileId) && !s->finished) {
            s->finished = true;
            if (s->stallTimer)
                s->stallTimer->stop();
            s->removeTempFile();
        }
    }
    _notice(AppLocalizations::of().deletedfileLabel(_remoteName()), 1);
    _report(fileId, -2, {}, 0, false, {}, s ? s->callerType : QString());
}

void FileStreamCollection::_onProgFile(const QJsonObject &o)
{
    const QString id = str(o, "FileId");
    FileStream *s = getFile(id);
    if (!s) {
        appLog().w(QStringLiteral("File non trovato per ProgFile: ") + id);
        return;
    }
    // Fills in a name and destination that are still empty from the message. FileSize is adopted
    // only before InfoFile has arrived.
    if (s->fname.isEmpty())
        s->fname = str(o, "Fname");
    if (s->destPath.isEmpty())
        s->destPath = str(o, "DestPath");
    qint64 size = chunk::readInt(o, QStringLiteral("FileSize"));
    if (s->fileSize == 0 && size > 0 && !s->infoReceived)
        s->fileSize = size;
    if (size < 1)
        size = s->fileSize;
    qint64 prog = chunk::readInt(o, QStringLiteral("FileProg"));
    const qint64 byteReceive = chunk::readInt(o, QStringLiteral("ByteReceive"));
    if (byteReceive > 0)
        prog = byteReceive;
    // PercentComplete is used when it is non-zero. Otherwise bytes over size are used: 524288 of
    // 2097152 gives 25. Failing that, ChunksSent over TotalChunks is used.
    qint64 percent = chunk::readInt(o, QStringLiteral("PercentComplete"));
    if (percent == 0) {
        if (prog >= 1 && size >= 1)
            percent = chunk::roundPercent(double(prog) / double(size) * 100.0);
        else {
            const qint64 total = chunk::readInt(o, QStringLiteral("TotalChunks"));
            percent = total < 1 ? 0
                                : chunk::roundPercent(double(chunk::readInt(o, QStringLiteral("ChunksSent")))
                                                      / double(total) * 100.0);
        }
    }
    const QString ct = str(o, "CallerType");
    // Reported as a download only for caller type "C" with a receiving stream for the id.
    _report(id, double(percent), s->fname, size, ct == QLatin1String("C") && getReceiving(id), s->destPath, ct);
}

QString FileStreamCollection::buildProgFileMessage(const QString &callerType, qint64 n, const FileStream &s,
                                                   const QString &transferType)
{
    // Byte progress and the last chunk's real length come from chunk::progress for chunk n.
    // FileProg and ByteReceive carry the same count; transferType is "S" from the send loop and
    // "R" from _onChunk.
    const auto p = chunk::progress(n, s.chunkLength, s.fileSize, s.chunkCount());
    return OrderedJson()
        .add(QStringLiteral("Command"), QStringLiteral("ProgFile"))
        .add(QStringLiteral("CallerType"), callerType)
        .add(QStringLiteral("TransferType"), transferType)
        .add(QStringLiteral("FileId"), s.fileId)
        .add(QStringLiteral("Fname"), s.fname)
        .add(QStringLiteral("FileSize"), QString::number(s.fileSize))
        .add(QStringLiteral("DestPath"), s.destPath)
        .add(QStringLiteral("FileProg"), QString::number(p.bytes))
        .add(QStringLiteral("ByteReceive"), QString::number(p.bytes))
        .add(QStringLiteral("MSEcToReceiveChunk"), QStringLiteral("0"))
        .add(QStringLiteral("RealLengthLastChunk"), QString::number(p.realLengthLastChunk))
        .add(QStringLiteral("OnFileTransfer"), QStringLiteral("1"))
        .add(QStringLiteral("OnClipboard"), QStringLiteral("0"))
        .add(QStringLiteral("ChunksSent"), n)
        .add(QStringLiteral("TotalChunks"), s.chunkCount())
        .add(QStringLiteral("PercentComplete"), p.percent)
        .toString();
}
