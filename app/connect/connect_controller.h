#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QWidget>
#include <memory>

#include <qcoro/qcorotask.h>

#include "account/computer.h"
#include "core/observable.h"

class ControlProvider;
class Host;
class Peer;
class SettingsService;
class Logger;
class TrayController;
namespace rtc {
class VideoRenderer;
}

// One open viewer session page, tagged with its remote peer ID.
struct ViewerPage {
    QString peerId;
    QPointer<QWidget> screen;
    bool operator==(const ViewerPage &o) const { return peerId == o.peerId && screen == o.screen; }
};

// The long-lived controller behind the connect screen: joins the signalling
// service, locates hosts and starts viewer sessions (retrying until the remote
// picture arrives), opens the viewer pages, ends the incoming session, and
// handles closing the window. Registered in the service registry.
class ConnectController : public QObject {
    Q_OBJECT
public:
    explicit ConnectController(QObject *parent = nullptr);
    ~ConnectController() override;

    // The registered instance, or nullptr.
    static ConnectController *instance();

    void onInit();
    QCoro::Task<void> joinConnection();
    static QString _resolveLanIp(SettingsService *settingsService);
    static bool _isPrivateIpv4(const QString &address);
    // One attempt at a viewer session with the computer `id`.
    QCoro::Task<bool> connectToHost(QString id, QString password, QString computerId, QString isHashed,
                                    QString totp = {}, QString totpComputerId = {});
    void reconnect(int seconds, const QString &idRemote = {}, const QString &passwordRemote = {},
                   const QString &remoteguid = {}, const QString &isHashed = QStringLiteral("1"));
    void closeControl();
    void connectGivenHashedPassword(const QString &id, const QDateTime &expiry, const QString &text);
    void onWindowClose();
    void onClose();
    void dispose();
    QCoro::Task<void> loadDevices();
    void refreshConnections();
    // The operator's logged-in flag changed (login controller).
    void onOperatorLoggedChanged(bool loggedIn);

    // Opening the viewer page (the Host's callback for a new remote video stream).
    void openViewerPage(const QString &peerId, rtc::VideoRenderer *renderer);
    void cancelRetryTimer();
    // Ends a viewer session as its close item and the host's close notice do:
    // the page view moves off the session page (to the next one, or the
    // previous one when it is the last) and one second later the session's
    // controller goes (its ending steps run).
    void closeViewerSession(const QString &peerId);
    // Drops a session page from the list (the session's ending, step 3).
    void removeSessionPage(const QString &peerId);
    // No session left: the window goes back to the connect form's size.
    void restoreWindowForNoSession();
    bool retryActive() const { return m_retry && m_retry->isActive(); }
    int retryPeriodSeconds() const { return m_retry ? m_retry->interval() / 1000 : 0; }

    // The connect form's action (connect screen).
    void submitConnection(const QString &id, const QString &password);
    // Texts of the connected-operator row.
    QString connectedClientTitle() const;
    QString connectedClientSubtitle() const;

    Peer *peer() const { return localPeer.get(); }
    TrayController *tray() const { return m_tray; }

    // State
    SettingsService *settingsService = nullptr;
    Logger *logger = nullptr;
    ControlProvider *controlprovider = nullptr;
    Observable<Peer *> localPeer{nullptr};
    QPointer<Host> hostConnected;
    QPointer<Host> pendingHost;
    ComputerPtr reboot;
    Observable<bool> connecting{false};
    Observable<QString> connectingText;
    QStringList displayList;
    int displayCount = 1;
    Observable<QList<ViewerPage>> viewerPages;
    Observable<int> currentPage{0};
    Observable<QString> currentSessionId;
    Observable<bool> tabStripHidden{false};
    // Height of the connect screen's top bar (0 while a session is full screen).
    Observable<int> topBarHeight{35};
    Observable<QStringList> invitations;
    Observable<QVariantList> recentConnections;
    Observable<bool> newVersion{false};
    Observable<bool> downloadsBusy{false};
    QString packageVersion;
    // Local screen height used for sizing the first viewer window (0: the window's screen).
    int localScreenHeightOverride = 0;
    // Delays (tests shorten them).
    int joinPauseMs = 2000;
    int pageSelectDelayMs = 2000;
    int sessionEndDelayMs = 1000;

    bool joinFinished() const { return m_joinFinished; }
    int viewerPageIndex(const QString &peerId) const;

Q_SIGNALS:
    // The first joinConnection has finished (successfully or not).
    void joinCompleted();
    // A viewer page was added (index counted from 1; 0 is the connect form).
    void viewerPageOpened(const QString &peerId, int pageIndex);
    void viewerPageClosed(const QString &peerId);
    // Show page `index` of the connect screen (and select its tab).
    void showPageRequested(int index);
    void retryTimerChanged(bool active);
    // reconnect() was called with these resolved values.
    void reconnectStarted(int seconds, const QString &id, const QString &guid, const QString &isHashed);

private:
    QCoro::Task<void> _join();
    QCoro::Task<void> _onInitJoin();
    void _wireHost(Host *host);
    void _refreshPeer();
    void _setTrayIcon(const QString &asset);
    void _removeViewerPage(const QString &peerId);
    void _endViewerSession(const QString &peerId);
    QWidget *_placeholderViewerPage(const QString &peerId, rtc::VideoRenderer *renderer);

    QPointer<QTimer> m_retry;
    TrayController *m_tray = nullptr;
    QSet<Host *> m_wired;
    bool m_joinFinished = false;
    bool m_disposed = false;
};
