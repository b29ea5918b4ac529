/*
 * Drives a two-pane file browser for one remote session. The local pane is read straight from
 * disk; the remote pane is filled through "0|GListFile|" requests, whose "7L"/"2L" answers
 * _readListing parses. When this end is the host, the same object answers those requests by
 * listing, deleting, creating or renaming local paths. Uploads and downloads go to the embedded
 * FileStreamCollection. A download first passes through a collection window: receiveFile turns
 * listingFresh off so arriving listings fill pendingDownloads instead of the pane, and the
 * window's timer then requests each collected file. Selections, listings and remotePath are public
 * state the screen reads after each changed signal.
 */
#include "transfer/file_sys_controller.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/logger.h"
#include "transfer/transfer_link.h"

FileSysController::FileSysController(const QString &remoteId_, QObject *parent)
    : QObject(parent), remoteId(remoteId_), tempFolder(QDir::tempPath())
{
    // Every 5 s the timer re-lists the current local folder; it runs only after onInit on a
    // viewing end and stops in onClose.
    refreshTimer.setInterval(5000);
    connect(&refreshTimer, &QTimer::timeout, this, [this] { getDir(localFolder); });
    // Handed over as a getter, so the transfers see remoteFolder as it is when they call it, not
    // as it was when this hook was set.
    transfers.remoteFolder = [this] { return remoteFolder; };
    // A finished transfer on this end re-lists the local folder so a downloaded file shows up.
    transfers.completed = [this](const QString &, const QString &) { getDir(localFolder); };
    transfers.remoteLanded = [this](const QString &) {
        // A listing asked for now would turn the listings a download is
        // collecting into the pane's own (and drop what was collected):
        // the refresh waits for the collection window to end.
        if (m_collecting > 0) {
            m_refreshAfterCollect = true;
            return;
        }
        // Nothing is re-listed while no remote folder was opened (empty remotePath, remoteFolder
        // still "/"); otherwise the current folder is asked for again with replace, which makes
        // the listing fresh.
        if (!remotePath.isEmpty() || remoteFolder != QLatin1String("/"))
            getRemoteDir(remotePath, false, true);
    };
    transfers.notice = [this](const QString &t, int k) { _notice(t, k); };
}

FileSysController::~FileSysController() = default;

void FileSysController::setLink(TransferLink *link)
{
    m_link = link;
    transfers.setLink(link);
}

void FileSysController::_send(const QString &text)
{
    // Without a link the message is dropped and callers see no failure.
    if (m_link)
        m_link->sendText(text);
}

void FileSysController::_notice(const QString &text, int kind)
{
    if (notice)
        notice(text, kind);
    else
        appLog().w(text);
}

QString FileSysController::homeFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The parent of the documents folder, e.g. "/home/u/Documents" gives "/home/u"; with no
    // documents location the plain home path is used.
    return docs.isEmpty() ? QDir::homePath() : QFileInfo(docs).path();
}

void FileSysController::onInit()
{
    // A host end never fills the remote pane: it sends no listing request and runs no refresh
    // timer.
    remoteEntries.clear();
    getDir(QString());
    if (!(actingAsHost && actingAsHost())) {
        getRemoteDir(QStringLiteral("/Users"), false, true);
        refreshTimer.start();
    }
}

void FileSysController::onClose()
{
    refreshTimer.stop();
}

// ---- local pane ------------------------------------------------------------------

void FileSysController::getDir(const QString &path)
{
    // An empty path means the home folder. A missing folder raises a kind-3 notice and leaves
    // localFolder and the entries as they were.
    const QString folder = path.isEmpty() ? homeFolder() : path;
    QDir dir(folder);
    if (!dir.exists()) {
        _notice(QStringLiteral("Impossibile leggere la cartella ") + folder + QStringLiteral(": ")
                    + QStringLiteral("No such file or directory"),
                3);
        return;
    }
    localFolder = folder;
    QList<LocalEntry> entries;
    // Hidden and System entries are asked for, yet any name starting with '.' is skipped below, so
    // only hidden items without a leading dot remain.
    const QFileInfoList list = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : list) {
        if (fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        // Folders get size 0 and a null time; files carry their last read time, which the screen
        // shows as the date.
        entries.append(LocalEntry{fi.filePath(), fi.isDir(), fi.isDir() ? 0 : fi.size(),
                                  fi.isDir() ? QDateTime() : fi.lastRead()});
    }
    // Sorted by full path in plain string order, so upper-case names come before lower-case ones
    // and folders mix with files.
    std::sort(entries.begin(), entries.end(), [](const LocalEntry &a, const LocalEntry &b) { return a.path < b.path; });
    localEntries = entries;
    Q_EMIT localChanged();
}

void FileSysController::toggleLocal(const QString &path)
{
    // Clicking a selected path always deselects it; a new path replaces the whole selection unless
    // multiSelect is on.
    if (localSelection.contains(path)) {
        localSelection.removeAll(path);
    } else {
        if (!multiSelect)
            localSelection.clear();
        localSelection.append(path);
    }
    Q_EMIT selectionChanged();
}

void FileSysController::toggleRemote(const QString &name)
{
    // Remote selections are stored as full paths: remotePath "/Users/a" and name "b.txt" give
    // "/Users/a/b.txt", while "/" or an empty remotePath gives "/b.txt".
    const QString full = (remotePath == QLatin1String("/") ? QString() : remotePath) + QLatin1Char('/') + name;
    if (remoteSelection.contains(full)) {
        remoteSelection.removeAll(full);
    } else {
        if (!multiSelect)
            remoteSelection.clear();
        remoteSelection.append(full);
    }
    Q_EMIT selectionChanged();
}

// ---- remote pane ----------------------------------------------------------------

void FileSysController::getRemoteDir(const QString &name, bool append, bool replace)
{
    // Any request from here marks the next listing as fresh, so it rebuilds the pane instead of
    // feeding a download.
    listingFresh = true;
    // append adds name below the current path and replace sets it; with both false the current
    // path is asked for again, and with both true replace wins.
    if (append)
        remotePath = (remotePath == QLatin1String("/") ? QString() : remotePath) + QLatin1Char('/') + name;
    if (replace)
        remotePath = name;
    _send(QStringLiteral("0|GListFile|") + remotePath + QLatin1Char('|'));
    remoteFolder = remotePath.isEmpty() ? QStringLiteral("/") : remotePath;
    Q_EMIT remoteChanged();
}

QString FileSysController::listingReply(const QString &folderIn)
{
    QString folder = folderIn;
    // Normalized like the request handler: backslashes become slashes and an empty folder means
    // the root.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    // The first '#' part is the folder itself; each entry follows as "F|name|date|type|size", e.g.
    // a 5-byte "a.txt" in "/tmp" adds "#F|a.txt|<date>|38|5".
    QStringList parts{folder};
    QString date = QStringLiteral("0"), type = QStringLiteral("38"), size = QStringLiteral("0");
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : list) {
        if (fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (fi.isFile()) {
            const QDateTime t = fi.lastModified().toLocalTime();
            // The four-digit year followed by MMddHHmmss, the 14-digit yyyyMMddHHmmss form the
            // screen parses back.
            date = QString::number(t.date().year()) + t.toString(QStringLiteral("MMddHHmmss"));
            type = QStringLiteral("38");
            size = QString::number(fi.size());
        } else if (fi.isDir()) {
            // Type codes: 38 for files, 32 for folders ending in ".app", 16 for other folders;
            // folders report size 0.
            type = fi.filePath().endsWith(QLatin1String(".app")) ? QStringLiteral("32") : QStringLiteral("16");
            size = QStringLiteral("0");
        }
        QString name = fi.fileName();
        name.remove(QLatin1Char('/'));
        parts << (QStringList{QStringLiteral("F"), name, date, type, size}.join(QLatin1Char('|')));
    }
    QString reply = QStringLiteral("7L") + parts.join(QLatin1Char('#'));
    // '[' and ']' are removed from the whole reply, folder included.
    reply.remove(QLatin1Char('['));
    reply.remove(QLatin1Char(']'));
    return reply;
}

void FileSysController::_readListing(const QString &textIn)
{
    // The "2L" form is split at line breaks and the "7L" form at '#'; every occurrence of either
    // marker is removed first.
    const bool twoL = textIn.startsWith(QLatin1String("2L"));
    QString text = textIn;
    text.remove(QStringLiteral("2L"));
    text.remove(QStringLiteral("7L"));
    text = text.trimmed();
    const QStringList parts = twoL ? text.split(QRegularExpression(QStringLiteral("[\r\n]+")))
                                   : text.split(QLatin1Char('#'));
    if (parts.isEmpty())
        return;
    const QString listed = parts.first();
    // A first part starting with 'D' selects the D layout, which the screen reads with other field
    // positions; anything else is the F layout.
    listingForm = listed.startsWith(QLatin1Char('D')) ? QStringLiteral("D") : QStringLiteral("F");
    // A fresh listing replaces the pane and drops any pending downloads; parts with fewer than two
    // fields and dot names are skipped.
    if (listingFresh) {
        remoteEntries.clear();
        pendingDownloads.clear();
        for (const QString &p : parts.mid(1)) {
            const QStringList f = p.split(QLatin1Char('|'));
            if (p.isEmpty() || f.size() < 2 || f.at(1).startsWith(QLatin1Char('.')))
                continue;
            remoteEntries.append(f);
        }
    } else {
        // During a download collection the pane stays as it is; each entry is either a folder to
        // list next or a file to fetch.
        for (const QString &p : parts.mid(1)) {
            QStringList f = p.split(QLatin1Char('|'));
            if (p.isEmpty() || f.size() < 2)
                continue;
            // An entry whose size field (index 4 in the F layout) is "0" and whose name has no
            // leading dot counts as a folder and is listed in turn, so downloads walk subfolders.
            // Anything else is queued with its name made a full path: "a.txt" in "/Users/x"
            // becomes "/Users/x/a.txt".
            if (f.value(4).trimmed() == QLatin1String("0") && !f.at(1).startsWith(QLatin1Char('.'))) {
                _send(QStringLiteral("0|GListFile|") + listed + QLatin1Char('/') + f.at(1) + QLatin1Char('|'));
            } else {
                f[1] = listed + QLatin1Char('/') + f.at(1);
                pendingDownloads.append(f);
            }
        }
    }
    // Emitted in both branches, even when only pendingDownloads changed.
    Q_EMIT remoteChanged();
}

// ---- transfers ----------------------------------------------------------------

void FileSysController::sendFile(const QString &localPath, const QString &remoteFolder_)
{
    // A file is offered directly, a folder recurses into its children, and anything else raises a
    // kind-3 notice.
    const QFileInfo fi(localPath);
    if (fi.isFile()) {
        sendRequestFileSend(localPath, remoteFolder_, fi.size());
        return;
    }
    if (fi.isDir()) {
        QDir dir(localPath);
        if (!dir.isReadable()) {
            _notice(QStringLiteral("Impossibile accedere a ") + localPath + QStringLiteral(": Permission denied"), 3);
            return;
        }
        // Unlike the listings, hidden children are included here. Each child goes to remoteFolder
        // plus this folder's name, so "/home/u/docs/a.txt" sent to "/Users/x" lands under
        // "/Users/x/docs".
        const QFileInfoList list = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &e : list)
            sendFile(e.filePath(), remoteFolder_ + QLatin1Char('/') + fi.fileName());
        return;
    }
    _notice(QStringLiteral("Impossibile accedere a ") + localPath + QStringLiteral(": No such file or directory"), 3);
}

void FileSysController::sendRequestFileSend(const QString &path, const QString &folder, qint64 size)
{
    // Without a link nothing is offered and no notice is shown.
    if (!m_link)
        return;
    transfers.offerFile(path, folder, size);
}

void FileSysController::sendFiles()
{
    if (localSelection.isEmpty())
        return;
    for (const QString &p : localSelection)
        sendFile(p, remotePath);
    localSelection.clear();
    Q_EMIT selectionChanged();
}

void FileSysController::receiveFile(const QString &remote, const QString &local, bool reset)
{
    // reset drops entries still waiting from earlier windows.
    if (reset)
        pendingDownloads.clear();
    // From here on, arriving listings feed pendingDownloads instead of the pane, until the next
    // getRemoteDir sets listingFresh again.
    listingFresh = false;
    const QString temp = tempFolder;
    // A path with a dot is taken as a file and queued as "F|path"; one without a dot is taken as a
    // folder, and its entries arrive through _readListing.
    if (remote.contains(QLatin1Char('.')))
        pendingDownloads.append(QStringList{QStringLiteral("F"), remote});
    else
        _send(QStringLiteral("0|GListFile|") + remote + QLatin1Char('|'));
    // m_collecting counts open windows so overlapping calls from receiveFiles are tracked;
    // tempFolder was copied above so a later change does not affect this batch.
    ++m_collecting;
    QTimer::singleShot(collectWindowMs, this, [this, local, temp] {
        --m_collecting;
        // pendingDownloads is shared, so the first window to close takes everything collected so
        // far, including entries meant for windows still open.
        const QList<QStringList> batch = pendingDownloads;
        pendingDownloads.clear();
        for (const QStringList &f : batch)
            receiveFileFromList(f.value(1), local, temp);
        // A remote refresh deferred by the remoteLanded hook runs once, after the last open window
        // closes.
        if (m_collecting == 0 && m_refreshAfterCollect) {
            m_refreshAfterCollect = false;
            transfers.remoteLanded({});
        }
    });
}

void FileSysController::receiveFileFromList(const QString &remote, const QString &local, const QString &temp)
{
    QString path = remote;
    // Paths to a remote reporting "PC" use backslashes.
    if (m_link && m_link->remoteDevice() == QLatin1String("PC"))
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Paths without any dot are never requested.
    if (!path.contains(QLatin1Char('.')))
        return;
    transfers.requestFile(path, local, temp);
}

void FileSysController::receiveFiles()
{
    for (const QString &p : remoteSelection)
        receiveFile(p, localFolder, false);
    remoteSelection.clear();
    Q_EMIT selectionChanged();
}

bool FileSysController::createFolderInAppDocDir(const QString &base, const QString &sub)
{
    const QString path = base + QLatin1Char('/') + sub;
    // An existing path counts as success whatever it is; otherwise mkpath's result is returned.
    if (QFileInfo::exists(path))
        return true;
    return QDir().mkpath(path);
}

// ---- deletes ---------------------------------------------------------------------

void FileSysController::_deleteLocalPath(QString path)
{
    // A leading "./" keeps only its slash: "./Users/a" becomes "/Users/a", the form deleteElement
    // sends for folders.
    if (path.startsWith(QLatin1String("./")))
        path = path.mid(1);
    const QFileInfo fi(path);
    // Real folders are removed with their contents; a symlink to a folder is removed as a link,
    // leaving its target.
    if (fi.isDir() && !fi.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void FileSysController::deleteElement(const QString &side, const std::optional<QStringList> &paths)
{
    if (side == QLatin1String("local")) {
        // Explicit paths win over the selection, and the selection is cleared either way.
        for (const QString &p : paths.value_or(localSelection))
            _deleteLocalPath(p);
        getDir(localFolder);
        localSelection.clear();
    } else {
        for (const QString &p : paths.value_or(remoteSelection))
            _send(p.contains(QLatin1Char('.')) ? QStringLiteral("0|DFile|") + p : QStringLiteral("0|DFile|.") + p);
        remoteSelection.clear();
        getRemoteDir(remotePath, false, true);
    }
    Q_EMIT selectionChanged();
}

// ---- messages ----------------------------------------------------------------------

bool FileSysController::parseMessage(const QByteArray &payload, bool binary)
{
    // Transfer messages are tried first; a binary message they do not take is not a browser
    // message either.
    if (transfers.parseFiles(payload, binary))
        return true;
    if (binary)
        return false;
    return handleBrowserMessage(QString::fromUtf8(payload));
}

bool FileSysController::handleBrowserMessage(const QString &text)
{
    const QString t = text.trimmed();
    const QStringList f = t.split(QLatin1Char('|'));
    if (t.startsWith(QLatin1String("0|GListFile|"))) {
        // Field 2 is normalized like listingReply and answered only when it names an existing
        // folder; otherwise nothing is sent back.
        QString folder = f.value(2);
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (folder.isEmpty() || folder == QLatin1String("/"))
            folder = QStringLiteral("/");
        if (QFileInfo(folder).isDir())
            _send(listingReply(folder));
        return true;
    }
    if (t.startsWith(QLatin1String("7L")) || t.startsWith(QLatin1String("2L"))) {
        // Passed untrimmed; _readListing trims after removing the markers.
        _readListing(text);
        return true;
    }
    if (t.startsWith(QLatin1String("0|DFile|"))) {
        // Everything after "0|DFile|" is the path.
        _deleteLocalPath(t.mid(8));
        return true;
    }
    if (t.startsWith(QLatin1String("0|MkDir|"))) {
        QString path = f.value(2);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // DCreated is sent whatever mkpath returns.
        QDir().mkpath(path);
        _send(QStringLiteral("0|DCreated|") + path + QLatin1Char('|'));
        return true;
    }
    if (t.startsWith(QLatin1String("0|RFile|"))) {
        QString from = f.value(2), to = f.value(3);
        from.replace(QLatin1Char('\\'), QLatin1Char('/'));
        to.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A failed rename is only logged, and no answer goes back.
        if (!QFile::rename(from, to))
            appLog().e(QStringLiteral("Errore rinomina ") + from);
        return true;
    }
    if (t.startsWith(QLatin1String("7R"))) {
        // Every '#' part except the one holding "7R" is a folder, with "./" turned into "/"
        // anywhere in it. The first folder that fails stops the loop and nothing is answered; if
        // all succeed, the request is echoed back with "7R" turned into "7D".
        for (const QString &part : t.split(QLatin1Char('#'))) {
            if (part.contains(QLatin1String("7R")))
                continue;
            QString p = part.trimmed();
            p.replace(QLatin1String("./"), QLatin1String("/"));
            appLog().i(QStringLiteral("deleting directory: ") + p + QStringLiteral("..."));
            if (!QDir(p).removeRecursively()) {
                appLog().e(QStringLiteral("Errore cancellando ") + p);
                return true;
            }
        }
        QString answer = t;
        answer.replace(QLatin1String("7R"), QLatin1String("7D"));
        _send(answer);
        return true;
    }
    // The answer names the remote folder under the drop point; the files set by setDroppedFiles
    // are sent there and then forgotten.
    if (t.startsWith(QLatin1String("0|DropPath|"))) {
        const QString folder = f.value(2);
        for (const QString &file : std::as_const(droppedFiles)) {
            appLog().i(QStringLiteral("Drop File: ") + file);
            sendFile(file, folder);
        }
        droppedFiles.clear();
        return true;
    }
    return false;
}

QString FileSysController::formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
    double v = double(bytes);
    int u = -1;
    qint64 whole = bytes;
    bool exact = true;
    // Divides by 1024 up to PB while tracking whether every step was exact: 2048 gives "2 KB",
    // 1048576 gives "1 MB", 1536 gives "1.50 KB". Values beyond that stay in PB.
    while (v >= 1024 && u < 4) {
        v /= 1024;
        exact = exact && whole % 1024 == 0;
        whole /= 1024;
        ++u;
    }
    return (exact ? QString::number(whole) : QString::number(v, 'f', 2)) + QLatin1Char(' ') + QLatin1String(units[u]);
}
