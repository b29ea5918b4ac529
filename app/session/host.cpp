/*
 * Runs the controlled end of a WebRTC remote-desktop session: signalling JSON from the link enters
 * onMessageFromSocket, which creates a single Session with its peer connection, applies offers and
 * answers, and sends local descriptions and candidates back through the link. Remote candidates
 * are held in two places until they can be used: pendingCandidates on the Host before any session
 * exists, and queuedCandidates on the Session before its remote description is set. After
 * setRemoteDescription succeeds, both queues are flushed. createLocalStream picks one display
 * entry as the screen source, and a 3-second refresh timer follows changes to that display. When
 * signalling reaches Closed, closeHost tears down the session, stream, transfers and link
 * registration. A 1-second clock and a 3-second stats timer run alongside.
 */
#include "session/host.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "chat/chat_controller.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/json_util.h"
#include "core/logger.h"
#include "core/settings_service.h"
#include "session/sdp_fix.h"
#include "session/stats_report.h"
#include "transfer/file_sys_controller.h"
#include "transfer/transfer_link.h"

namespace {
// Tray icon paths: the observed one is requested when an init arrives, the idle one when the host
// closes.
const QString kTrayObserved = QStringLiteral("assets/images/Talvion-remote-logo-systray_observed.png");
const QString kTrayIdle = QStringLiteral("assets/images/Talvion-remote-logo-systray.png");

// The X server's monitors as display-list entries ("name@W:H:X:Y").
QStringList x11DisplayList(const QString &displayName)
{
    // Each active RandR monitor becomes "Display i@W:H:X:Y". For example, a 1920x1080 monitor at
    // 0,0 and a 1280x1024 one at 1920,0 give "Display 0@1920:1080:0:0" and "Display
    // 1@1280:1024:1920:0".
    QStringList out;
    const QByteArray name = displayName.toLocal8Bit();
    // An empty name passes nullptr, so Xlib opens the display named by the DISPLAY environment
    // variable.
    Display *dpy = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    // If the server cannot be opened, the result is an empty list and the caller gets no entries.
    if (!dpy)
        return out;
    Window root = DefaultRootWindow(dpy);
    int n = 0;
    // The True argument asks RandR for active monitors only, and mons may be null, which the loop
    // condition guards.
    XRRMonitorInfo *mons = XRRGetMonitors(dpy, root, True, &n);
    for (int i = 0; mons && i < n; ++i)
        out << QStringLiteral("Display %1@%2:%3:%4:%5")
                   .arg(i)
                   .arg(mons[i].width)
                   .arg(mons[i].height)
                   .arg(mons[i].x)
                   .arg(mons[i].y);
    if (mons)
        XRRFreeMonitors(mons);
    // If RandR reports no monitors, the whole default screen is listed as one display at the
    // origin.
    if (out.isEmpty()) {
        const int s = DefaultScreen(dpy);
        out << QStringLiteral("Display 0@%1:%2:0:0").arg(DisplayWidth(dpy, s)).arg(DisplayHeight(dpy, s));
    }
    XCloseDisplay(dpy);
    return out;
}

// Zero-pads to at least two digits, so 5 gives "05" while 123 stays "123".
QString pad2(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
}  // namespace

// Builds the link from the peer and delegates; parent is set only after init() has already run.
Host::Host(Peer *p, const QString &id) : Host(makePeerLink(p), id)
{
    parent = p;
}

// Takes ownership of the link. A null link is allowed: init then skips ICE setup and registration,
// and all later signal sends become no-ops.
Host::Host(std::unique_ptr<HostPeerLink> link, const QString &id, QObject *qparent)
    : QObject(qparent), peerId(id), m_link(std::move(link))
{
    init();
}

void Host::init()
{
    // startTime and the elapsed counter begin here, not when a session connects.
    startTime = QDateTime::currentDateTime();
    computer = std::make_shared<Computer>();
    parser = new ParseMessages(this, this);
    initRoutes();
    connectionConstraints = {{QStringLiteral("mandatory"), QVariantMap{}},
                             {QStringLiteral("optional"),
                              QVariantList{QVariantMap{{QStringLiteral("DtlsSrtpKeyAgreement"), true}}}}};
    offerAnswerConstraints = {{QStringLiteral("mandatory"),
                               QVariantMap{{QStringLiteral("OfferToReceiveAudio"), false},
                                           {QStringLiteral("OfferToReceiveVideo"), true}}},
                              {QStringLiteral("optional"), QVariantList{}}};
    if (m_link) {
        // Registration makes this Host reachable under peerId; closeHost unregisters it.
        ice = iceListsFrom(m_link->iceServers());
        m_link->registerHost(peerId, this);
    }
    m_statsTimer.setInterval(3000);
    // Each tick requests stats only while a peer connection exists. The QPointer stops a late
    // stats callback from touching a destroyed Host. The timer is started by startMonitoringStats
    // on the Stable signalling state, not here.
    connect(&m_statsTimer, &QTimer::timeout, this, [this] {
        if (!session || !session->peerConnection())
            return;
        session->peerConnection()->getStats([self = QPointer<Host>(this)](const QList<rtc::StatsReport> &r) {
            if (self)
                Q_EMIT self->statsSummary(parseAndDisplayStats(r));
        });
    });
    startTimer();
    // The first offer or answer should not wait for certificate generation.
    rtc::PeerConnection::warmUp();
}

Host::~Host()
{
    // The clock is stopped first so addTime cannot fire while the rest is torn down.
    m_clock.stop();
    if (session)
        session->close();
    m_wakeLock.release();
    if (m_fileSys)
        m_fileSys->transfers.removeAll();
}

// ------------------------------------------------------------------ clock

void Host::startTimer()
{
    m_clock.setInterval(1000);
    // UniqueConnection keeps repeated startTimer calls from connecting addTime twice, which would
    // count two seconds per tick.
    connect(&m_clock, &QTimer::timeout, this, &Host::addTime, Qt::UniqueConnection);
    m_clock.start();
}

void Host::addTime()
{
    ++elapsedSeconds;
    elapsedText.set(formatElapsed(elapsedSeconds));
}

// Hours are not wrapped: 3725 gives 01:02:05 (3725/3600=1, 3725/60%60=2, 3725%60=5), and 360000
// gives 100:00:00.
QString Host::formatElapsed(qint64 s)
{
    return pad2(s / 3600) + QLatin1Char(':') + pad2((s / 60) % 60) + QLatin1Char(':') + pad2(s % 60);
}

// ------------------------------------------------------------- ICE servers

Host::IceLists Host::iceListsFrom(const QVariantList &iceservers)
{
    // Each entry becomes "<tipo>:<url>:<port>"; for example tipo "stun", url "h", port 3478 gives
    // "stun:h:3478". Entries of any other tipo are ignored.
    IceLists l;
    for (const QVariant &v : iceservers) {
        const QVariantMap e = v.toMap();
        const QString tipo = e.value(QStringLiteral("tipo")).toString();
        const QString hostPort =
            e.value(QStringLiteral("url")).toString() + QLatin1Char(':') + e.value(QStringLiteral("port")).toString();
        if (tipo == QLatin1String("stun")) {
            l.stun << QStringLiteral("stun:") + hostPort;
        } else if (tipo == QLatin1String("turn")) {
            l.turn << QStringLiteral("turn:") + hostPort;
            // Credentials come only from "turn" entries, and each such entry overwrites them, so
            // the last one wins. "turns" URLs share these credentials.
            l.turnUsername = e.value(QStringLiteral("username")).toString();
            l.turnCredential = e.value(QStringLiteral("password")).toString();
        } else if (tipo == QLatin1String("turns")) {
            l.turn << QStringLiteral("turns:") + hostPort;
        }
    }
    return l;
}

rtc::Configuration Host::rtcConfiguration() const
{
    rtc::Configuration c;
    // Both server entries are always appended, even when a list is empty; the TURN entry carries
    // the shared username and credential.
    c.iceServers.append(rtc::IceServer{ice.stun, {}, {}});
    c.iceServers.append(rtc::IceServer{ice.turn, ice.turnUsername, ice.turnCredential});
    c.iceTransportPolicy = QStringLiteral("all");
    // Ten candidates are gathered ahead of the offer or answer; addresses and TCP use come from
    // the application config.
    c.iceCandidatePoolSize = 10;
    c.localAddresses = AppConfig::instance().iceLocalAddresses();
    c.iceTcp = AppConfig::instance().iceTcp();
    return c;
}

// --------------------------------------------------------------- signalling

void Host::onMessageFromSocket(const QJsonObject &message)
{
    // Any std::exception from handling one message is logged here, so a bad message does not reach
    // the socket's caller.
    try {
        const QString type = message.value(QStringLiteral("type")).toString();
        const QString from = message.value(QStringLiteral("from")).toString();
        const QString to = message.value(QStringLiteral("to")).toString();
        QJsonValue payload;
        const QJsonValue raw = message.value(QStringLiteral("payload"));
        // A string payload is parsed as JSON and used as an object if it is one; otherwise the raw
        // text is kept, and toObject() later yields an empty object. An empty string or a missing
        // payload leaves payload undefined.
        if (raw.isString()) {
            const QString text = raw.toString();
            if (!text.isEmpty()) {
                QJsonParseError err{};
                const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
                payload = err.error == QJsonParseError::NoError && doc.isObject() ? QJsonValue(doc.object())
                                                                                   : QJsonValue(text);
            }
        } else if (raw.isObject()) {
            payload = raw;
        }

        if (type == QLatin1String("init")) {
            onInit(from, to);
        } else if (type == QLatin1String("offer")) {
            onOffer(from, to, payload);
        } else if (type == QLatin1String("answer")) {
            // The open session wins; the sender's entry in sessionMap is only consulted when none
            // is open.
            Session *s = session ? session.data() : sessionMap.value(from).data();
            if (s && s->peerConnection()) {
                const QJsonObject p = payload.toObject();
                QPointer<Session> ps(s);
                // On error the log is written and queuedCandidates are kept; they are only flushed
                // after the answer applies.
                s->peerConnection()->setRemoteDescription(
                    {QStringLiteral("answer"), p.value(QStringLiteral("sdp")).toString()}, [ps](const QString &err) {
                        if (!err.isEmpty()) {
                            appLog().w(QStringLiteral("Risposta remota non applicata: ") + err);
                            return;
                        }
                        // Candidates that came before the answer.
                        if (ps && ps->peerConnection()) {
                            for (const rtc::IceCandidate &c : std::as_const(ps->queuedCandidates))
                                ps->peerConnection()->addIceCandidate(c);
                            ps->queuedCandidates.clear();
                        }
                    });
            }
        } else if (type == QLatin1String("candidate")) {
            const QJsonObject p = payload.toObject();
            rtc::IceCandidate c;
            c.candidate = p.value(QStringLiteral("candidate")).toString();
            c.sdpMid = p.value(QStringLiteral("id")).toString();
            // A missing or non-numeric label falls back to m-line index 0.
            c.sdpMLineIndex = int(json::lenientInt(p.value(QStringLiteral("label")), 0));
            Session *s = session ? session.data() : sessionMap.value(from).data();
            // With no session yet, the candidate waits on the Host; only onOffer's success
            // callback flushes pendingCandidates.
            if (!s)
                pendingCandidates.append(c);
            else if (!s->peerConnection() || !s->peerConnection()->hasRemoteDescription())
                // Applied once the remote description is (ICE needs the
                // remote credentials to check the candidate).
                s->queuedCandidates.append(c);
            else
                s->peerConnection()->addIceCandidate(c);
        }
        // "peers": nothing.
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("onMessageFromSocket"), QString::fromUtf8(e.what()));
    }
}

void Host::onInit(const QString &from, const QString &to)
{
    // The observed icon is requested even when an existing session is kept.
    Q_EMIT trayIconRequested(kTrayObserved);
    if (session) {
        // The incoming session is still open: keep it.
        appLog().i(QStringLiteral("init: sessione già aperta"));
        return;
    }
    // Marks this end as the one taken over, so closeHost reports incomingSessionEnded to the link.
    m_controlledEnd = true;
    QPointer<Host> self(this);
    // The coroutine lambda captures nothing and takes its arguments by value, so they live in the
    // coroutine frame and stay valid across co_await after onInit returns.
    auto task = [](QPointer<Host> self, QString from, QString to) -> QCoro::Task<void> {
        try {
            // Screen capture failures, such as a bad display index or an unreadable entry, end the
            // task here with a log line and no session.
            co_await self->createLocalStream(0);
        } catch (const std::exception &e) {
            if (self)
                appLog().e(QStringLiteral("Cattura dello schermo fallita"), QString::fromUtf8(e.what()));
            co_return;
        }
        // The Host may have been destroyed while the display list was awaited, or capture may have
        // left no stream.
        if (!self || !self->localStream)
            co_return;
        self->_createSession(from, to);
        Session *s = self->session;
        if (!s || !s->peerConnection())
            co_return;
        // The track is added before createOffer so the offer contains the video section.
        self->attachLocalTrack(s);
        s->peerConnection()->createOffer([self, from, to](const rtc::SessionDescription &d, const QString &err) {
            if (!self || !self->session || !err.isEmpty()) {
                if (!err.isEmpty())
                    appLog().w(QStringLiteral("Offerta non creata: ") + err);
                return;
            }
            // fixSdp runs before the mids are recorded and the description is set, so candidate
            // ids and the sent SDP come from the same text.
            const rtc::SessionDescription fixed = fixSdp(d);
            self->recordLocalMids(fixed.sdp);
            self->session->peerConnection()->setLocalDescription(fixed, [self, from, to, fixed](const QString &e2) {
                if (!self || !e2.isEmpty())
                    return;
                self->sendDescription(from, to, fixed, true);
            });
        });
        Q_EMIT self->showConnectScreenRequested();
        Q_EMIT self->restoreMainWindowRequested(false);
    };
    // The returned task is not awaited; everything after a suspension reaches the Host only
    // through the QPointer.
    task(self, from, to);
}

void Host::attachLocalTrack(Session *s)
{
    if (!localStream || !s->peerConnection())
        return;
    // Default-constructed encoding; the trailing note gives its values.
    rtc::VideoEncoding enc;   // rid "high", 1.2 Mbit/s, 15 fps, scale 1.0
    QString err;
    if (!s->peerConnection()->addScreenTrack(*localStream, enc, &err)) {
        appLog().w(QStringLiteral("Traccia video non aggiunta: ") + err);
        return;
    }
    // If createLocalStream found no track yet, the deferred first-frame capture runs now, and only
    // once.
    if (m_firstFramePending) {
        m_firstFramePending = false;
        _captureFirstLocalFrame();
    }
}

void Host::onOffer(const QString &from, const QString &to, const QJsonValue &payload)
{
    // Sessions are never renegotiated: an offer to a connection that has had
    // its offer and answer comes from a new connection of the remote (the
    // previous one is over, this end has not closed it yet). Fed to the old
    // connection it would answer with the old ICE and DTLS state: ICE checks
    // pass but DTLS never completes, so no channel opens and no video flows.
    if (session && session->peerConnection() && session->peerConnection()->hasRemoteDescription())
        _dropEndedSession();
    // Creates nothing if a session is still open without a remote description; the offer is then
    // applied to that session.
    _createSession(from, to);
    Session *s = session;
    if (!s || !s->peerConnection())
        return;
    const QJsonObject p = payload.toObject();
    QPointer<Host> self(this);
    QPointer<Session> ps(s);
    // In the success callback, the session's queued candidates are applied first, then the Host's
    // pending ones; after that one answer is made and the call state is reported as new.
    s->peerConnection()->setRemoteDescription(
        {QStringLiteral("offer"), p.value(QStringLiteral("sdp")).toString()},
        [self, ps, from, to](const QString &err) {
            if (!self || !ps || !ps->peerConnection())
                return;
            if (!err.isEmpty()) {
                appLog().w(QStringLiteral("Offerta remota non applicata: ") + err);
                return;
            }
            appLog().i(QStringLiteral("Descrizione remota impostata."));
            for (const rtc::IceCandidate &c : std::as_const(ps->queuedCandidates))
                ps->peerConnection()->addIceCandidate(c);
            ps->queuedCandidates.clear();
            for (const rtc::IceCandidate &c : std::as_const(self->pendingCandidates))
                ps->peerConnection()->addIceCandidate(c);
            self->pendingCandidates.clear();
            self->makeAnswer(ps, from, to);
            self->onCallStateChange(ps, CallState::callStateNew);
        });
}

// Ends the current connection at this end only (the Host stays registered and
// signals nothing): a new connection of the same remote replaces it.
void Host::_dropEndedSession()
{
    appLog().i(QStringLiteral("Nuova connessione dal remoto: la precedente viene chiusa."));
    // The session is detached before it is closed, so handlers fired during close no longer find
    // it as the current session.
    Session *s = session;
    session = nullptr;
    sessionMap.clear();
    remoteStreams.clear();
    m_answering = false;
    if (s->peerConnection())
        s->peerConnection()->stopScreenTrack();
    s->close();
    // deleteLater is used because this can run inside one of the session's own callbacks. Unlike
    // closeHost, localStream, the refresh timer and the link registration are left as they are.
    s->deleteLater();
    // Transfers of the ended connection stop here (their partial files go).
    if (m_fileSys)
        m_fileSys->transfers.removeAll();
}

// One answer per remote offer, whichever of the offer handler and the
// have-remote-offer handler gets there first; the answer sent is the one set
// as local description.
void Host::makeAnswer(Session *s, const QString &remoteId, const QString &localId)
{
    // m_answering stays true from createAnswer until setLocalDescription reports back. The guard
    // also requires the HaveRemoteOffer state, so a second call in that window returns at once.
    if (m_answering || !s || !s->peerConnection() ||
        s->peerConnection()->signalingState() != rtc::SignalingState::HaveRemoteOffer)
        return;
    m_answering = true;
    QPointer<Host> self(this);
    QPointer<Session> ps(s);
    s->peerConnection()->createAnswer([self, ps, remoteId, localId](const rtc::SessionDescription &d,
                                                                  const QString &err) {
        if (!self)
            return;
        if (!ps || !ps->peerConnection() || !err.isEmpty()) {
            // The flag is cleared on failure so a later offer can still be answered.
            self->m_answering = false;
            return;
        }
        const rtc::SessionDescription fixed = fixSdp(d);
        self->recordLocalMids(fixed.sdp);
        ps->peerConnection()->setLocalDescription(fixed, [self, remoteId, localId, fixed](const QString &e2) {
            if (!self)
                return;
            self->m_answering = false;
            if (e2.isEmpty())
                self->sendDescription(remoteId, localId, fixed, false);
            else
                appLog().w(QStringLiteral("Risposta non impostata: ") + e2);
        });
    });
}

void Host::sendDescription(const QString &remoteId, const QString &localId, const rtc::SessionDescription &d,
                           bool withDevice)
{
    if (!m_link)
        return;
    // The description is serialised as its own JSON text and sent as a string payload, which
    // onMessageFromSocket on the other end parses back into an object.
    const QString inner = OrderedJson().add(QStringLiteral("type"), d.type).add(QStringLiteral("sdp"), d.sdp).toString();
    OrderedJson msg;
    msg.add(QStringLiteral("to"), remoteId).add(QStringLiteral("msg"), QStringLiteral("message"));
    // Only offers carry the "device" field; answers go out without it. OrderedJson keeps keys in
    // insertion order, so the order here is the order on the wire.
    if (withDevice)
        msg.add(QStringLiteral("device"), QStringLiteral("MAC"));
    msg.add(QStringLiteral("from"), localId).add(QStringLiteral("type"), d.type).add(QStringLiteral("payload"), inner);
    m_link->sendSignal(msg.toString());
}

void Host::recordLocalMids(const QString &sdp)
{
    // Builds one entry per m= line, indexed like sdpMLineIndex and left empty when the section has
    // no a=mid. For example, "m=video…", "a=mid:0", "m=application…", "a=mid:1" gives ["0","1"].
    // An a=mid line before the first m= line is ignored.
    m_localMids.clear();
    bool inMedia = false;
    for (const QString &l : sdp.split(QLatin1Char('\n'))) {
        const QString line = l.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            inMedia = true;
            m_localMids << QString();
        } else if (inMedia && line.startsWith(QLatin1String("a=mid:"))) {
            m_localMids.last() = line.mid(6);
        }
    }
}

void Host::_createSession(const QString &remoteId, const QString &localId)
{
    // At most one session exists at a time; an open one makes this a no-op.
    if (session)
        return;
    auto *s = new Session(this);
    session = s;
    sessionMap.insert(remoteId, s);
    m_answering = false;
    openRoutes(remoteId, localId);
    QString err;
    // When the peer connection cannot be created, the session stays current with no peer
    // connection, and callers check peerConnection() before using it.
    if (!s->createPeerConnection(rtcConfiguration(), &err)) {
        appLog().w(QStringLiteral("Connessione WebRTC non creata: ") + err);
        return;
    }
    rtc::PeerConnection *pc = s->peerConnection();
    QPointer<Session> ps(s);
    connect(pc, &rtc::PeerConnection::signalingStateChanged, this,
            [this, ps, remoteId, localId](rtc::SignalingState st) { onSignalingState(ps, st, remoteId, localId); });
    connect(pc, &rtc::PeerConnection::iceConnectionStateChanged, this, &Host::onIceState);
    connect(pc, &rtc::PeerConnection::iceCandidate, this,
            [this, remoteId, localId](const rtc::IceCandidate &c) { onLocalCandidate(c, remoteId, localId); });
    connect(pc, &rtc::PeerConnection::negotiationNeeded, this, [] {
        // The media and channel set is fixed when the session is created, and
        // "init" makes the one offer for it: nothing to renegotiate.
    });
    connect(pc, &rtc::PeerConnection::videoTrack, this, [this, ps](rtc::VideoRenderer *r) {
        // A renderer reported twice is listed only once.
        if (!remoteStreams.contains(r))
            remoteStreams.append(r);
        if (onAddRemoteStream)
            onAddRemoteStream(ps, r);
    });
    connect(pc, &rtc::PeerConnection::videoTrackRemoved, this, [this, ps](rtc::VideoRenderer *r) {
        if (onRemoveRemoteStream)
            onRemoveRemoteStream(ps, r);
        remoteStreams.removeAll(r);
    });
    // The parser's exceptions are logged, and rtcMessage is still emitted for every message.
    connect(s, &Session::messageReceived, this, [this](const QByteArray &data, bool binary, const QString &label) {
        try {
            if (parser)
                parser->parseRTCMessages(data, binary);
        } catch (const std::exception &e) {
            appLog().e(QStringLiteral("parseRTCMessages"), QString::fromUtf8(e.what()));
        }
        Q_EMIT rtcMessage(data, binary, label);
    });
    // Channels are created after every handler is connected, so no early event is missed.
    s->createChannels();
}

void Host::onSignalingState(Session *s, rtc::SignalingState st, const QString &remoteId, const QString &localId)
{
    switch (st) {
    case rtc::SignalingState::Stable:
        // Stable means offer and answer are both applied: stats polling starts, and the wake lock
        // is taken only if the link enables it and reports isHost.
        startMonitoringStats();
        if (m_link && m_link->wakeLockEnabled() && m_link->isHost())
            m_wakeLock.acquire(QStringLiteral("Sessione di controllo remoto"));
        break;
    case rtc::SignalingState::Closed:
        closeHost();
        if (m_link && m_link->wakeLockEnabled())
            m_wakeLock.release();
        break;
    case rtc::SignalingState::HaveRemoteOffer:
        // This is the second path to an answer besides onOffer's callback; the m_answering guard
        // keeps it to one answer.
        makeAnswer(s, remoteId, localId);
        break;
    default:
        break;
    }
}

void Host::onIceState(rtc::IceConnectionState st)
{
    using S = rtc::IceConnectionState;
    Q_EMIT iceStateChanged(st);
    switch (st) {
    case S::Checking:
        appLog().i(QStringLiteral("Stato ICE: Checking"));
        break;
    case S::Connected:
        appLog().i(QStringLiteral("Stato ICE: Connected"));
        Q_EMIT cancelRetryTimerRequested();
        break;
    case S::Failed: {
        appLog().i(QStringLiteral("Stato ICE: Failed"));
        // Reconnection is only tried when both the remote id and password are known.
        const QString id = computer ? computer->idRemote.value_or(QString()) : QString();
        const QString pw = computer ? computer->passwordRemote.value_or(QString()) : QString();
        if (!id.isEmpty() && !pw.isEmpty()) {
            if (removeViewerController)
                removeViewerController(id, pw);
            const QString guid = m_link ? m_link->remoteGuid() : QString();
            QPointer<Host> self(this);
            // The viewer is removed at once and reconnect runs 3 seconds later, with the remote
            // guid read now, not at that time.
            QTimer::singleShot(3000, this, [self, id, pw, guid] {
                if (self && self->reconnect)
                    self->reconnect(5, id, pw, guid, QStringLiteral("0"));
            });
        }
        break;
    }
    case S::Completed:
        // libnice reports a finished check list as completed, often without a
        // connected state before it: the link is up all the same.
        appLog().i(QStringLiteral("Stato ICE: Completed"));
        Q_EMIT cancelRetryTimerRequested();
        break;
    case S::Disconnected:
        appLog().i(QStringLiteral("Stato ICE: Disconnected"));
        break;
    case S::Closed:
        appLog().i(QStringLiteral("Stato ICE: Closed"));
        Q_EMIT cancelRetryTimerRequested();
        break;
    default:
        appLog().i(QStringLiteral("Stato ICE: ") + rtc::toString(st));
        break;
    }
}

void Host::onLocalCandidate(const rtc::IceCandidate &c, const QString &remoteId, const QString &localId)
{
    // An empty candidate string is not forwarded.
    if (c.candidate.isEmpty() || !m_link)
        return;
    // An index past the recorded mids sends an empty id.
    const QString mid = c.sdpMLineIndex < m_localMids.size() ? m_localMids.at(c.sdpMLineIndex) : QString();
    const QString inner = OrderedJson()
                              .add(QStringLiteral("label"), c.sdpMLineIndex)
                              .add(QStringLiteral("id"), mid)
                              .add(QStringLiteral("candidate"), c.candidate)
                              .toString();
    m_link->sendSignal(OrderedJson()
                           .add(QStringLiteral("msg"), QStringLiteral("message"))
                           .add(QStringLiteral("from"), localId)
                           .add(QStringLiteral("type"), QStringLiteral("candidate"))
                           .add(QStringLiteral("device"), QStringLiteral("MAC"))
                           .add(QStringLiteral("to"), remoteId)
                           .add(QStringLiteral("payload"), inner)
                           .toString());
}

void Host::closeHost()
{
    Q_EMIT trayIconRequested(kTrayIdle);
    // The main window restore receives whether the link reports isHost.
    Q_EMIT restoreMainWindowRequested(m_link && m_link->isHost());
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
    }
    // The order matters: the capture stream goes before the session closes, then transfers, queued
    // candidates and flags are cleared, and only then is the Host unregistered and sessionClosed
    // emitted.
    localStream.reset();
    if (session) {
        Session *s = session;
        session = nullptr;
        if (s->peerConnection())
            s->peerConnection()->stopScreenTrack();
        s->close();
        s->deleteLater();
    }
    sessionMap.clear();
    // Transfers of the ended session stop here (their partial files go).
    if (m_fileSys)
        m_fileSys->transfers.removeAll();
    pendingCandidates.clear();
    remoteStreams.clear();
    m_answering = false;
    m_wakeLock.release();
    // Read before the reset, so incomingSessionEnded is reported only for sessions started by an
    // init.
    const bool wasControlled = m_controlledEnd;
    m_controlledEnd = false;
    if (m_link) {
        m_link->unregisterHost(peerId, this);
        // Host objects live on and are registered again by the next session.
        if (wasControlled)
            m_link->incomingSessionEnded();
    }
    Q_EMIT sessionClosed();
    // The screen is locked after disconnect only when the lockAfterDisconnect setting is true.
    if (SettingsService *ss = SettingsService::instance()) {
        if (ss->get(QStringLiteral("lockAfterDisconnect")).toBool())
            TalvionRemoteDesktopEvents::lockScreen();
    }
}

// ----------------------------------------------------------- screen capture

std::optional<Host::DisplayInfo> Host::parseDisplayEntry(const QString &entry)
{
    // Fields are taken after the first '@' and split on ':'. Fields past the fourth are ignored,
    // and any non-integer field rejects the entry. For example, "Display 1@1280:1024:1920:0" gives
    // 1280x1024 at 1920,0.
    const qsizetype at = entry.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QStringList f = entry.mid(at + 1).split(QLatin1Char(':'));
    if (f.size() < 4)
        return std::nullopt;
    DisplayInfo d;
    bool ok[4];
    d.width = f[0].trimmed().toInt(&ok[0]);
    d.height = f[1].trimmed().toInt(&ok[1]);
    d.x = f[2].trimmed().toInt(&ok[2]);
    d.y = f[3].trimmed().toInt(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    return d;
}

QVariantMap Host::captureConstraints(int width, int height)
{
    // For 1920x1080 the bounds are minWidth 480, maxWidth 960, minHeight 270 and maxHeight 540;
    // for width 1366, 1366/4=341.5 rounds to 342. The bounds are strings, while width and height
    // stay integers.
    auto r = [](double v) { return QString::number(qint64(std::round(v))); };   // half away from zero
    QVariantMap mandatory{{QStringLiteral("cursor"), QStringLiteral("never")},
                          {QStringLiteral("width"), width},
                          {QStringLiteral("height"), height},
                          {QStringLiteral("minWidth"), r(width / 4.0)},
                          {QStringLiteral("maxWidth"), r(width / 2.0)},
                          {QStringLiteral("minHeight"), r(height / 4.0)},
                          {QStringLiteral("maxHeight"), r(height / 2.0)},
                          {QStringLiteral("minFrameRate"), 10},
                          {QStringLiteral("maxFrameRate"), 30}};
    return {{QStringLiteral("audio"), false}, {QStringLiteral("mandatory"), mandatory}};
}

QCoro::Task<QStringList> Host::displayList()
{
    // A set provider replaces both lookups, and its exceptions reach the caller.
    if (displayListProvider)
        co_return co_await displayListProvider();
    QStringList list;
    try {
        list = co_await TalvionRemoteDesktopEvents::screenList();
    } catch (const std::exception &) {
        list.clear();
    }
    // An empty or failed desktop list falls back to the X server's monitors on captureDisplayName.
    if (list.isEmpty())
        list = x11DisplayList(captureDisplayName);
    co_return list;
}

QCoro::Task<void> Host::createLocalStream(int screen)
{
    QPointer<Host> self(this);
    // Set before the await, so the refresh timer tracks this index even if the entry later proves
    // invalid.
    m_selectedDisplay = screen;
    const QStringList list = co_await displayList();
    if (!self)
        co_return;
    // These throws end onInit's task with a log line.
    if (screen < 0 || screen >= list.size())
        throw std::runtime_error("display index beyond the display list");
    const auto d = parseDisplayEntry(list.at(screen));
    if (!d || d->width <= 0 || d->height <= 0)
        throw std::runtime_error("unreadable display entry");
    m_screenWidth.set(d->width);
    m_screenHeight.set(d->height);
    m_displayCount = int(list.size());
    m_displayOrigin = QPoint(d->x, d->y);

    // Captured at native size without the pointer; 15 fps sits inside the
    // 10..30 fps bounds and matches what the sender sends.
    rtc::ScreenSource src;
    src.displayName = captureDisplayName;
    src.x = d->x;
    src.y = d->y;
    src.width = d->width;
    src.height = d->height;
    src.captureFps = 15;
    localStream = src;

    // Any previous refresh timer is stopped and replaced, so only one polls at a time.
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
    }
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(3000);
    connect(m_refreshTimer, &QTimer::timeout, this, [self] {
        if (self)
            self->refreshLocalStream();
    });
    m_refreshTimer->start();

    // The first frame is attempted at most once per Host: closeHost does not clear
    // m_firstFrameTried. Without a track yet, the capture is deferred to attachLocalTrack.
    if (!m_firstFrameTried) {
        m_firstFrameTried = true;
        if (session && session->peerConnection() && session->peerConnection()->hasScreenTrack())
            _captureFirstLocalFrame();
        else
            m_firstFramePending = true;
    }
}

QCoro::Task<void> Host::refreshLocalStream()
{
    QPointer<Host> self(this);
    QStringList list;
    try {
        // A failing list is skipped silently until the next 3-second tick.
        list = co_await displayList();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || m_selectedDisplay < 0 || m_selectedDisplay >= list.size())
        co_return;
    const auto d = parseDisplayEntry(list.at(m_selectedDisplay));
    // Only a width change counts as a change. For example, a display going from 1920 to 2560 wide
    // updates the stream, swaps the sender source, and sends the new screen info followed by
    // "0|GUI|".
    if (!d || d->width == m_screenWidth.get())
        co_return;
    m_screenWidth.set(d->width);
    m_screenHeight.set(d->height);
    m_displayCount = int(list.size());
    m_displayOrigin = QPoint(d->x, d->y);
    if (localStream) {
        localStream->x = d->x;
        localStream->y = d->y;
        localStream->width = d->width;
        localStream->height = d->height;
        // The capture follows the new size.
        replaceVideoSenderTrack();
    }
    if (session) {
        session->RTCsendMessage(screenInfoMessage());
        session->RTCsendMessage(QStringLiteral("0|GUI|"));
    }
}

QString Host::screenInfoMessage() const
{
    // For a 1920x1080 display at index 0 of 2 this gives "0|Info|Screen|1920|1080|0|0|2|".
    return QStringLiteral("0|Info|Screen|%1|%2|0|%3|%4|")
        .arg(m_screenWidth.get())
        .arg(m_screenHeight.get())
        .arg(m_selectedDisplay)
        .arg(m_displayCount);
}

bool Host::replaceVideoSenderTrack()
{
    // Returns false when there is no session, no peer connection or no stream, and when the swap
    // fails.
    if (!session || !session->peerConnection() || !localStream)
        return false;
    QString err;
    if (!session->peerConnection()->replaceScreenSource(*localStream, &err)) {
        appLog().w(QStringLiteral("Cambio sorgente video fallito: ") + err);
        return false;
    }
    return true;
}

void Host::closeGrabVideo()
{
    // Stops capture but keeps the session open; a later createLocalStream can build the stream
    // again.
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
    }
    if (session && session->peerConnection())
        session->peerConnection()->stopScreenTrack();
    localStream.reset();
}

void Host::_captureFirstLocalFrame()
{
    if (!session || !session->peerConnection() || !session->peerConnection()->hasScreenTrack()) {
        appLog().w(QStringLiteral("captureFrame(host): no local video track"));
        return;
    }
    QPointer<Host> self(this);
    // The callback receives the first frame after capture starts; the QPointer guards against a
    // Host destroyed meanwhile.
    session->peerConnection()->grabFirstCapturedFrame([self](const QImage &img) {
        if (!self)
            return;
        const QString dir = AppPaths::ensure(AppPaths::supportDir());
        const QString path = dir + QStringLiteral("/captureFrame_host.png");
        QSaveFile f(path);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // save leaves any earlier PNG intact. A null image is logged as "no frame"; any other
        // failure logs the file's error.
        if (img.isNull() || !f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG") || !f.commit()) {
            appLog().e(QStringLiteral("captureFrame(host) failed: ") +
                       (img.isNull() ? QStringLiteral("no frame") : f.errorString()));
            return;
        }
        appLog().i(QStringLiteral("captureFrame(host) saved: ") + path);
        Q_EMIT self->firstFrameSaved(path);
    });
}

void Host::startMonitoringStats()
{
    m_statsTimer.start();
}

void Host::sendClipboardTo()
{
    // Does nothing outside a GUI application, where no clipboard exists, or without a session.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || !session)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // The clipboard text goes out with "4" prepended; an empty clipboard sends nothing.
    session->RTCsendMessage(QStringLiteral("4") + text);
}

// ------------------------------------------------------ parser context

bool Host::allowOnlyViewing() const
{
    // False when there is no link.
    return m_link && m_link->allowOnlyViewing();
}

QString Host::remoteDevice() const
{
    // Empty when no Computer is set.
    return computer ? computer->deviceKind() : QString();
}

bool Host::hasPeerConnection() const
{
    return session && session->peerConnection();
}

void Host::sendMessage(const QString &text)
{
    if (session)
        session->RTCsendMessage(text);
}

void Host::setRemoteScreenSize(int width, int height)
{
    // Writes the same size fields that local capture sets, so screenInfoMessage reports whichever
    // was set last.
    m_screenWidth.set(width);
    m_screenHeight.set(height);
}

void Host::setRemoteCursor(int hotspotX, int hotspotY, const QImage &image)
{
    remoteCursorHotspot = QPoint(hotspotX, hotspotY);
    remoteCursor = image;
}
