#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "transfer/file_stream_collection.h"

class TransferLink;

// One entry of the local pane.
struct LocalEntry {
    QString path;
    bool isDir = false;
    qint64 size = 0;
    QDateTime lastAccess;
};

// The two-pane file browser of one remote (registered under the remote's ID):
// local listing, remote listing through "0|GListFile|", uploads, downloads
// with the 350 ms collection window, deletes, and the answers a host gives to
// the browser's requests.
class FileSysController : public QObject {
    Q_OBJECT
public:
    explicit FileSysController(const QString &remoteId = {}, QObject *parent = nullptr);
    ~FileSysController() override;

    // The session this browser talks through (also the transfers' link).
    void setLink(TransferLink *link);
    TransferLink *link() const { return m_link; }

    // Every data-channel message of the session: transfer messages, then the
    // browser's own. True when handled here.
    bool parseMessage(const QByteArray &payload, bool binary);
    // The browser's messages: requests a host answers ("0|GListFile|",
    // "0|DFile|", "0|MkDir|", "0|RFile|", "7R") and answers a viewer reads
    // ("7L"/"2L", "0|DropPath|").
    bool handleBrowserMessage(const QString &text);

    void getDir(const QString &path);
    void getRemoteDir(const QString &name, bool append, bool replace);
    void sendFile(const QString &localPath, const QString &remoteFolder);
    void sendFiles();
    void sendRequestFileSend(const QString &path, const QString &folder, qint64 size);
    void receiveFile(const QString &remotePath, const QString &localFolder, bool reset = false);
    void receiveFiles();
    void receiveFileFromList(const QString &remotePath, const QString &localFolder, const QString &tempFolder);
    void deleteElement(const QString &side, const std::optional<QStringList> &paths = std::nullopt);
    void isCmd(bool flag) { multiSelect = flag; }
    static bool createFolderInAppDocDir(const QString &base, const QString &sub);
    void onInit();
    void onClose();

    // Drag and drop: the files dropped on the remote picture wait for the
    // host's "0|DropPath|" answer.
    void setDroppedFiles(const QStringList &files) { droppedFiles = files; }

    // The host's listing reply for a folder ("7L" + folder + "#" + entries).
    static QString listingReply(const QString &folder);
    // "1 234 B", "1.50 KB", "2 MB", ...
    static QString formatSize(qint64 bytes);
    // Local path of the user's home (the parent of the documents folder).
    static QString homeFolder();

    void toggleLocal(const QString &path);
    void toggleRemote(const QString &name);

    FileStreamCollection transfers;
    QString remoteId;
    QList<LocalEntry> localEntries;
    QList<QStringList> remoteEntries;
    QList<QStringList> pendingDownloads;
    QString listingForm = QStringLiteral("D");
    QString remotePath;
    QString localFolder = QStringLiteral("/");
    QString remoteFolder = QStringLiteral("/");
    bool multiSelect = false;
    QStringList localSelection;
    QStringList remoteSelection;
    bool listingFresh = true;
    QTimer refreshTimer;
    QString tempFolder;
    QStringList droppedFiles;
    int collectWindowMs = 350;
    // Whether this end is acting as a host now (no remote listing, no refresh).
    std::function<bool()> actingAsHost;
    std::function<void(const QString &text, int kind)> notice;

Q_SIGNALS:
    void localChanged();
    void remoteChanged();
    void selectionChanged();

private:
    void _send(const QString &text);
    void _notice(const QString &text, int kind);
    void _readListing(const QString &text);
    void _deleteLocalPath(QString path);
    TransferLink *m_link = nullptr;
    int m_collecting = 0;
    bool m_refreshAfterCollect = false;
};
