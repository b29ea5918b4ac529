#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "account/computer.h"
#include "control/parse_messages.h"
#include "core/observable.h"
#include "session/rtc_types.h"
#include "session/session.h"
#include "session/wake_lock.h"

class Peer;
class ChatInbox;
class FileSysController;
class TransferLink;

// What a Host needs from the local peer: the signalling socket, the ICE
// servers of the login answer, the host registry and the incoming-session
// flags. Peer provides it (makePeerLink); tests plug in their own.
class HostPeerLink {
public:
    virtual ~HostPeerLink() = default;
    virtual void sendSignal(const QString &text) = 0;
    virtual QVariantList iceServers() const = 0;
    virtual void registerHost(const QString &id, class Host *host) = 0;
    virtual void unregisterHost(const QString &id, class Host *host) = 0;
    virtual bool wakeLockEnabled() const { return false; }
    virtual bool isHost() const { return false; }
    // The incoming session ended: controlConnected := none, isHost := false.
    virtual void incomingSessionEnded() {}
    virtual bool allowOnlyViewing() const { return false; }
    virtual QString remoteGuid() const { return {}; }
};

// The link for a real Peer (nullptr when the signalling area is not built in).
std::unique_ptr<HostPeerLink> makePeerLink(Peer *peer);

enum class CallState { callStateNew };

// One remote-control session with one remote peer, as host (a viewer sent
// "init": this machine captures its screen and offers) or as viewer (the
// remote host offers, this machine answers and shows the picture).
class Host : public QObject, public ParseMessagesContext {
    Q_OBJECT
public:
    // Registers itself in parent->hosts under id.
    Host(Peer *parent, const QString &id);
    // Same, with an explicit link to the local peer (tests, tools).
    Host(std::unique_ptr<HostPeerLink> link, const QString &id, QObject *qparent = nullptr);
    ~Host() override;

    // One relayed signalling "message" object ("init", "offer", "answer", "candidate", "peers").
    void onMessageFromSocket(const QJsonObject &message);
    void closeHost() override;
    QString toString() const { return peerId; }

    // The elapsed-time clock (started at creation, never reset).
    void startTimer();
    void addTime();
    static QString formatElapsed(qint64 seconds);

    // Screen capture (host role).
    QCoro::Task<void> createLocalStream(int screen = 0) override;
    QCoro::Task<void> refreshLocalStream();
    void closeGrabVideo() override;
    void startMonitoringStats();
    void sendClipboardTo();

    // Parsing of the plug-in's display list entries ("name@W:H:X:Y:...").
    struct DisplayInfo {
        int width = 0, height = 0, x = 0, y = 0;
    };
    static std::optional<DisplayInfo> parseDisplayEntry(const QString &entry);
    // The capture constraints for a display of that size.
    static QVariantMap captureConstraints(int width, int height);
    // The ICE servers of a login answer's "iceservers".
    struct IceLists {
        QStringList stun, turn;
        QString turnUsername, turnCredential;
    };
    static IceLists iceListsFrom(const QVariantList &iceservers);
    rtc::Configuration rtcConfiguration() const;
    // The screen-information message for the current display values.
    QString screenInfoMessage() const;

    // ParseMessagesContext
    bool isControlledEnd() const override { return m_controlledEnd; }
    bool allowOnlyViewing() const override;
    QString remoteDevice() const override;
    bool hasPeerConnection() const override;
    void sendMessage(const QString &text) override;
    int screenWidth() const override { return m_screenWidth.get(); }
    int screenHeight() const override { return m_screenHeight.get(); }
    int selectedDisplay() const override { return m_selectedDisplay; }
    int displayCount() const override { return m_displayCount; }
    QPoint displayOrigin() const override { return m_displayOrigin; }
    void setSelectedDisplay(int index) override { m_selectedDisplay = index; }
    bool replaceVideoSenderTrack() override;
    void setRemoteScreenSize(int width, int height) override;
    void setRemoteCursor(int hotspotX, int hotspotY, const QImage &image) override;

    // Fields
    QString peerId;
    Peer *parent = nullptr;
    QPointer<Session> session;
    QMap<QString, QPointer<Session>> sessionMap;
    QString idSession;
    QDateTime startTime;
    ComputerPtr computer;
    std::optional<rtc::ScreenSource> localStream;
    qint64 elapsedSeconds = 0;
    Observable<QString> elapsedText{QStringLiteral("00:00:00")};
    Observable<int> &remoteScreenWidth() { return m_screenWidth; }
    Observable<int> &remoteScreenHeight() { return m_screenHeight; }
    IceLists ice;
    QList<QPointer<rtc::VideoRenderer>> remoteStreams;
    ParseMessages *parser = nullptr;
    QList<rtc::IceCandidate> pendingCandidates;
    QVariantMap connectionConstraints;
    QVariantMap offerAnswerConstraints;
    QImage remoteCursor;
    QPoint remoteCursorHotspot;

    // Viewer callbacks (set by the connect controller).
    std::function<void(Session *, CallState)> onCallStateChange = [](Session *, CallState) {};
    std::function<void(Session *, rtc::VideoRenderer *)> onAddRemoteStream;
    std::function<void(Session *, rtc::VideoRenderer *)> onRemoveRemoteStream;
    // ICE failed as viewer: the viewer page goes and the connection is retried
    // (connect controller). Arguments: id, password, remote_guid, hashed flag.
    std::function<void(const QString &, const QString &)> removeViewerController;
    std::function<void(int periodSeconds, const QString &id, const QString &password, const QString &guid,
                       const QString &hashed)>
        reconnect;

    // The plug-in's display list; defaults to the desktop-events client, then
    // to the X server's monitors.
    std::function<QCoro::Task<QStringList>()> displayListProvider;
    // The X display captured (empty: $DISPLAY).
    QString captureDisplayName;

    HostPeerLink *link() const { return m_link.get(); }

    // File transfer, file browser and chat of this session. The browser (and
    // its transfers) talks through transferLink(); the parser's routes hand
    // it the file messages and the chat messages to chatInbox().
    TransferLink *transferLink() const { return m_transferLink.get(); }
    FileSysController *fileSys() const { return m_fileSys.get(); }
    ChatInbox *chatInbox() const { return m_chatInbox.get(); }
    // The remote peer's ID: the remote computer's idRemote, else the ID the
    // session was opened with.
    QString remotePeerId() const;
    // The local ID the session was opened under.
    QString localPeerId() const { return m_localPeer; }

Q_SIGNALS:
    // UI requests the shell carries out.
    void trayIconRequested(const QString &assetPath);
    void showConnectScreenRequested();
    void restoreMainWindowRequested(bool resizeTo800x600);
    void cancelRetryTimerRequested();
    // Every received data-channel message (after the parser has seen it).
    void rtcMessage(const QByteArray &data, bool binary, const QString &channelLabel);
    void iceStateChanged(rtc::IceConnectionState state);
    void sessionClosed();
    void firstFrameSaved(const QString &path);
    void statsSummary(const QString &summary);

private:
    void init();
    void _createSession(const QString &remoteId, const QString &localId);
    void onInit(const QString &from, const QString &to);
    void onOffer(const QString &from, const QString &to, const QJsonValue &payload);
    void _dropEndedSession();
    void makeAnswer(Session *s, const QString &remoteId, const QString &localId);
    void sendDescription(const QString &remoteId, const QString &localId, const rtc::SessionDescription &d,
                         bool withDevice);
    void onSignalingState(Session *s, rtc::SignalingState st, const QString &remoteId, const QString &localId);
    void onIceState(rtc::IceConnectionState st);
    void onLocalCandidate(const rtc::IceCandidate &c, const QString &remoteId, const QString &localId);
    void attachLocalTrack(Session *s);
    void _captureFirstLocalFrame();
    QCoro::Task<QStringList> displayList();
    void recordLocalMids(const QString &sdp);
    // host_routes.cpp
    void initRoutes();
    void openRoutes(const QString &remoteId, const QString &localId);

    std::unique_ptr<HostPeerLink> m_link;
    Observable<int> m_screenWidth{0};
    Observable<int> m_screenHeight{0};
    int m_selectedDisplay = 0;
    int m_displayCount = 1;
    QPoint m_displayOrigin;
    QTimer m_clock;
    QPointer<QTimer> m_refreshTimer;
    QTimer m_statsTimer;
    bool m_firstFrameTried = false;
    bool m_firstFramePending = false;
    bool m_controlledEnd = false;
    bool m_answering = false;
    QStringList m_localMids;
    WakeLock m_wakeLock;
    QString m_remotePeer;
    QString m_localPeer;
    std::unique_ptr<TransferLink> m_transferLink;
    std::unique_ptr<FileSysController> m_fileSys;
    std::unique_ptr<ChatInbox> m_chatInbox;
};
