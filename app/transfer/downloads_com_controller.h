#pragma once
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// One transfer as the downloads window lists it.
struct DownloadsListItem {
    QString idLocal;
    QString idRemote;
    QString localName;
    QString remoteName;
    QString fileName;
    QString fileId;
    double percent = 0;   // 0..100; -1 validation failed; -2 stopped by the peer
    bool download = false;
    qint64 fileSize = 0;
    QString destPath;

    // Keys in the order the window expects, no blanks.
    QString toJson() const;
};

// The link to the downloads window: a TCP client on the local computer that
// writes each transfer's state as it changes, plus "show", "ping" and "close".
class DownloadsComController : public QObject {
    Q_OBJECT
public:
    explicit DownloadsComController(QObject *parent = nullptr);
    ~DownloadsComController() override;

    // Records or updates the entry and reports it.
    void transfer(const QString &remoteName, const QString &localName, const QString &localId,
                  const QString &remoteId, const QString &fileId, double percent, const QString &fileName,
                  qint64 fileSize, bool download = false, const QString &downloadPath = {});
    void sendDownloads(const QString &fileId);
    void sendMessage(const QString &text);
    bool _ensureConnected();
    void onInit();
    void onClose();

    // Starts the downloads window (our own talvion-downloads) and the ping.
    bool launchDownloadApp();
    // Launches the window when it cannot be reached, then asks it to come forward.
    void showDownloadsWindow();
    // The path of the window program: TALVION_BIN_DIR, else beside this program.
    static QString helperPath();

    // A write failed: the link drops and the next connection tries the next port.
    void _onWriteError(const QString &error);

    bool connected = false;
    QPointer<QTcpSocket> socket;
    int port = 4040;
    QMap<QString, DownloadsListItem> entries;
    QTimer pingTimer;
    // The interface language handed to the window ("--lang=").
    QString language;
    // Transient notices (the shell's showMessage).
    std::function<void(const QString &text, int kind)> notice;
    // True while the helper is being fetched: the window is not opened then.
    std::function<bool()> busy;
    // A launch counts as pending this long: progress reports that arrive
    // before the new window listens do not start it again.
    int launchGraceMs = 5000;

private:
    QElapsedTimer m_launched;
};
