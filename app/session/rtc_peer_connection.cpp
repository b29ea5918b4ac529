/*
 * Wraps a GStreamer webrtcbin pipeline as a Qt peer connection. start() builds the pipeline, ICE
 * settings and signal hooks, and SDP work runs through webrtcbin promises. Data channels, a VP8
 * screen sender and a VP8 receive branch are attached as they are needed. GStreamer calls back on
 * its own threads with a raw PcShared pointer; results are copied and posted to the connection's
 * thread, where live() drops them once the connection has closed. Pad probes fill counters that
 * fillStats merges into webrtcbin's stats, and a one-second timer feeds those stats to RateControl
 * to retune the encoder.
 */
#include "session/rtc_peer_connection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "core/logger.h"

namespace rtc {

// Gives the lowercase, hyphenated names used by the standard WebRTC API; a value outside the enum
// gives an empty string.
QString toString(SignalingState s)
{
    switch (s) {
    case SignalingState::Stable: return QStringLiteral("stable");
    case SignalingState::Closed: return QStringLiteral("closed");
    case SignalingState::HaveLocalOffer: return QStringLiteral("have-local-offer");
    case SignalingState::HaveRemoteOffer: return QStringLiteral("have-remote-offer");
    case SignalingState::HaveLocalPranswer: return QStringLiteral("have-local-pranswer");
    case SignalingState::HaveRemotePranswer: return QStringLiteral("have-remote-pranswer");
    }
    return {};
}

QString toString(IceConnectionState s)
{
    switch (s) {
    case IceConnectionState::New: return QStringLiteral("new");
    case IceConnectionState::Checking: return QStringLiteral("checking");
    case IceConnectionState::Connected: return QStringLiteral("connected");
    case IceConnectionState::Completed: return QStringLiteral("completed");
    case IceConnectionState::Failed: return QStringLiteral("failed");
    case IceConnectionState::Disconnected: return QStringLiteral("disconnected");
    case IceConnectionState::Closed: return QStringLiteral("closed");
    }
    return {};
}

// Uses steady_clock, so decode durations and frame timestamps are not shifted by changes to the
// wall clock.
static qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// State shared with GStreamer's threads. Callbacks get a raw pointer to it as
// user data and post their (copied) data to the connection's thread through
// post(); the connection detaches itself before it stops the pipeline.
struct PcShared {
    // Guards pc, st, firstFrameWanted, firstFrameCb and announced; both streaming threads and the
    // connection's thread take it.
    std::mutex mu;
    // close() sets this to null under mu. After that, post() queues nothing, so callbacks that
    // arrive after close do nothing.
    PeerConnection *pc = nullptr;

    // Figures webrtcbin does not report, gathered by pad probes.
    struct {
        quint64 framesEncoded = 0;
        int encWidth = 0, encHeight = 0;
        quint64 framesDecoded = 0;
        int decWidth = 0, decHeight = 0;
        double totalDecodeTime = 0;
        // Times of the frames decoded within the last second; the size of this deque is reported
        // as framesPerSecond.
        std::deque<qint64> decodedAt;   // last second of decoded frames
        // Bounded queue of buffers entering the decoder. Entries are matched by pts on the
        // decoder's output to add up decode time.
        std::deque<std::pair<quint64, qint64>> decodeIn;   // pts -> entry time
        quint64 encodedBytes = 0;
        // Received video RTP: packets never delivered (sequence gaps left
        // after retransmissions), on the stream of this SSRC.
        bool rtpSeen = false;
        quint32 rtpSsrc = 0;
        quint8 rtpPt = 0;
        // Keeps counting past 65535 instead of wrapping, so gaps across a wraparound are measured
        // correctly.
        qint64 rtpMaxSeq = 0;   // extended sequence number
        qint64 rtpLost = 0;
    } st;

    // Set by grabFirstCapturedFrame and cleared by the first capture probe that sees it, so only
    // one frame is ever converted.
    bool firstFrameWanted = false;
    std::function<void(const QImage &)> firstFrameCb;
    // Remote channels announced by webrtcbin, already listened to, whose
    // wrapper is not made yet (one reference each).
    std::vector<GstWebRTCDataChannel *> announced;

    // Holds mu while queuing, so close() cannot null pc between the check and invokeMethod. The
    // call still runs later on pc's thread, and the handlers below check live() again because the
    // connection may close in between.
    template<typename F>
    void post(F &&fn)
    {
        std::lock_guard<std::mutex> lock(mu);
        if (pc)
            QMetaObject::invokeMethod(pc, std::forward<F>(fn), Qt::QueuedConnection);
    }

    // The following run on the connection's thread (through post()).
    PeerConnection *live() const { return pc && !pc->m_closed ? pc : nullptr; }
    // Maps a GStreamer channel back to its wrapper by searching both lists. It returns null for a
    // channel that has no wrapper yet, one already dropped, or any channel after close.
    DataChannel *channel(GstWebRTCDataChannel *ch) const
    {
        if (!live())
            return nullptr;
        for (const auto *list : {&pc->m_localChannels, &pc->m_remoteChannels})
            for (const auto &c : *list)
                if (c && c->m_ch == ch)
                    return c;
        return nullptr;
    }
    void negotiationNeeded()
    {
        if (auto *p = live())
            Q_EMIT p->negotiationNeeded();
    }
    void iceCandidate(const IceCandidate &c)
    {
        if (auto *p = live())
            Q_EMIT p->iceCandidate(c);
    }
    void signalingNotify()
    {
        if (auto *p = live())
            p->onSignalingNotify();
    }
    void iceNotify()
    {
        if (auto *p = live())
            p->onIceNotify();
    }
    // Unlike the other handlers, this runs directly on the streaming thread with mu already held,
    // so the pad is linked before pad-added returns. It checks m_closed itself instead of going
    // through live().
    void incomingPad(GstPad *pad)   // streaming thread, mu held
    {
        if (pc && !pc->m_closed)
            pc->onIncomingPad(pad);
    }
    // Runs queued after onDataChannelSignal. If the channel is no longer in announced, close() has
    // already disconnected and released it. Otherwise the reference taken at announcement goes to
    // a new DataChannel, or is dropped here if the connection closed in the meantime.
    void remoteDataChannel(GstWebRTCDataChannel *ch)
    {
        {
            std::lock_guard<std::mutex> lock(mu);
            auto it = std::find(announced.begin(), announced.end(), ch);
            if (it == announced.end())
                return;   // close() released it
            announced.erase(it);
        }
        if (auto *p = live()) {
            p->onRemoteDataChannel(ch);
        } else {
            g_signal_handlers_disconnect_by_data(ch, this);
            gst_object_unref(ch);
        }
    }
    void channelMessage(GstWebRTCDataChannel *ch, const QByteArray &bytes, bool binary)
    {
        if (DataChannel *c = channel(ch))
            Q_EMIT c->message(bytes, binary);
    }
    void channelState(GstWebRTCDataChannel *ch, const QString &name)
    {
        if (DataChannel *c = channel(ch))
            Q_EMIT c->stateChanged(name);
    }
    void deliverFrame(const QImage &img, qint64 at)
    {
        if (auto *p = live(); p && p->m_renderer)
            p->m_renderer->deliver(img, at);
    }
    // The callback is moved out and cleared before it is called, so it fires at most once; a new
    // callback set from inside it is not wiped.
    void firstFrame(const QImage &img)
    {
        if (!live())
            return;
        auto cb = std::move(firstFrameCb);
        firstFrameCb = nullptr;
        if (cb)
            cb(img);
    }
    void recalculateLatency()
    {
        if (auto *p = live(); p && p->m_pipeline)
            gst_bin_recalculate_latency(GST_BIN(p->m_pipeline));
    }
    void fillStats(QList<StatsReport> &reports)
    {
        if (auto *p = live())
            p->fillStats(reports);
    }
};

// ---------------------------------------------------------------- DataChannel

static void onChannelString(GstWebRTCDataChannel *ch, const gchar *str, gpointer data);
static void onChannelData(GstWebRTCDataChannel *ch, GBytes *bytes, gpointer data);
static void onChannelState(GObject *obj, GParamSpec *, gpointer data);

// The same three handlers serve every channel, connected with sh as user data. That lets detach()
// and close() disconnect them all with one call per channel.
static void listenToChannel(GstWebRTCDataChannel *ch, PcShared *sh)
{
    g_signal_connect(ch, "on-message-string", G_CALLBACK(onChannelString), sh);
    g_signal_connect(ch, "on-message-data", G_CALLBACK(onChannelData), sh);
    g_signal_connect(ch, "notify::ready-state", G_CALLBACK(onChannelState), sh);
}

// listening is true for remote channels that onDataChannelSignal already hooked up, so their
// handlers are not connected twice. The wrapper takes over one reference to ch and gives it back
// in detach().
DataChannel::DataChannel(GstWebRTCDataChannel *ch, const std::shared_ptr<PcShared> &shared, bool listening,
                         QObject *parent)
    : QObject(parent), m_ch(ch), m_shared(shared)
{
    gchar *label = nullptr;
    g_object_get(ch, "label", &label, nullptr);
    m_label = QString::fromUtf8(label);
    g_free(label);
    if (!listening)
        listenToChannel(ch, m_shared.get());
}

DataChannel::~DataChannel()
{
    detach();
}

// Can be called more than once. After the first call m_ch is null, so sends return false, isOpen()
// is false and close() does nothing.
void DataChannel::detach()
{
    if (!m_ch)
        return;
    g_signal_handlers_disconnect_by_data(m_ch, m_shared.get());
    gst_object_unref(m_ch);
    m_ch = nullptr;
}

bool DataChannel::isOpen() const
{
    if (!m_ch)
        return false;
    // Starts as closed, so a failed property read reports the channel as not open.
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(m_ch, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

// Returns webrtcbin's result. The error text is thrown away, so callers see only false.
bool DataChannel::sendText(const QString &text)
{
    if (!m_ch)
        return false;
    GError *err = nullptr;
    const QByteArray utf8 = text.toUtf8();
    const bool ok = gst_webrtc_data_channel_send_string_full(m_ch, utf8.constData(), &err);
    if (err)
        g_error_free(err);
    return ok;
}

bool DataChannel::sendBinary(const QByteArray &bytes)
{
    if (!m_ch)
        return false;
    GError *err = nullptr;
    // g_bytes_new copies the data, so the QByteArray does not have to outlive the send.
    GBytes *b = g_bytes_new(bytes.constData(), gsize(bytes.size()));
    const bool ok = gst_webrtc_data_channel_send_data_full(m_ch, b, &err);
    g_bytes_unref(b);
    if (err)
        g_error_free(err);
    return ok;
}

void DataChannel::close()
{
    if (m_ch)
        gst_webrtc_data_channel_close(m_ch);
}

// ------------------------------------------------------------ VideoRenderer

QByteArray VideoRenderer::currentFramePng() const
{
    // An empty result means no frame has been delivered yet.
    if (m_frame.isNull())
        return {};
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    m_frame.save(&buf, "PNG");
    return png;
}

// Stores the frame for currentFramePng and counts it before announcing it.
void VideoRenderer::deliver(const QImage &frame, qint64 decodedAtNs)
{
    m_frame = frame;
    ++m_frames;
    Q_EMIT frameReady(frame, decodedAtNs);
}

// ----------------------------------------------------------- PeerConnection

bool PeerConnection::ensureGst()
{
    // GStreamer is initialised once per process. On failure the message is logged and every caller
    // treats GStreamer as unavailable.
    if (!gst_is_initialized()) {
        GError *err = nullptr;
        if (!gst_init_check(nullptr, nullptr, &err)) {
            appLog().e(QStringLiteral("GStreamer init failed"), QString::fromUtf8(err ? err->message : ""));
            if (err)
                g_error_free(err);
            return false;
        }
    }
    return true;
}

// Runs at most once per process. It makes a throwaway dtlsdec on a detached thread, so the shared
// certificate is generated in the background before the first connection needs it.
void PeerConnection::warmUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ensureGst())
            return;
        // The DTLS elements share one generated certificate per process; making
        // one element generates it.
        std::thread([] {
            GstElement *e = gst_element_factory_make("dtlsdec", nullptr);
            if (e)
                gst_object_unref(e);
        }).detach();
    });
}

// The shared state points back at this object until close(). The adaptation timer ticks every
// second, but only addScreenTrack and replaceScreenSource start it.
PeerConnection::PeerConnection(const Configuration &config, QObject *parent)
    : QObject(parent), m_config(config), m_shared(std::make_shared<PcShared>())
{
    m_shared->pc = this;
    m_adaptTimer.setInterval(1000);
    connect(&m_adaptTimer, &QTimer::timeout, this, &PeerConnection::adaptTick);
}

PeerConnection::~PeerConnection()
{
    close();
}

// Callbacks from GStreamer threads: each copies what it needs and posts a call to PcShared,
// without touching the PeerConnection on that thread.
static void onNegotiationNeeded(GstElement *, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    sh->post([sh] { sh->negotiationNeeded(); });
}

// The candidate text is copied into a QString before posting, because GStreamer's string is only
// valid during the callback.
static void onIceCandidateSignal(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    IceCandidate c;
    c.candidate = QString::fromUtf8(candidate);
    c.sdpMLineIndex = int(mline);
    sh->post([sh, c] { sh->iceCandidate(c); });
}

static void onSignalingNotifyCb(GObject *, GParamSpec *, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    sh->post([sh] { sh->signalingNotify(); });
}

static void onIceNotifyCb(GObject *, GParamSpec *, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    sh->post([sh] { sh->iceNotify(); });
}

// Only source pads carry received media; sink pads added by requests are ignored.
static void onPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // Linking happens here on the streaming thread; the owner learns of it after.
    std::lock_guard<std::mutex> lock(sh->mu);
    sh->incomingPad(pad);
}

// The lock keeps close() from clearing pc and announced while this channel is being recorded.
static void onDataChannelSignal(GstElement *, GstWebRTCDataChannel *ch, gpointer data)
{
    // webrtcbin announces a remote channel on the task thread that then
    // delivers its messages, and the remote end may send as soon as its side
    // is open: listen here, before returning, or the first messages are
    // emitted to nobody. They are posted after the announcement, so the
    // wrapper exists on the connection's thread when they get there.
    auto *sh = static_cast<PcShared *>(data);
    std::lock_guard<std::mutex> lock(sh->mu);
    // After close() no wrapper will ever be made, so no reference is taken and no handlers are
    // connected.
    if (!sh->pc)
        return;
    // This reference is held in announced. Later remoteDataChannel passes it to a DataChannel or
    // releases it, or close() releases it first.
    gst_object_ref(ch);
    listenToChannel(ch, sh);
    sh->announced.push_back(ch);
    QMetaObject::invokeMethod(sh->pc, [sh, ch] { sh->remoteDataChannel(ch); }, Qt::QueuedConnection);
}

// A sync handler that runs on whichever thread posts to the bus. Returning GST_BUS_DROP means
// nothing stays queued on the bus, so no bus watch is needed. Only latency and error messages are
// acted on.
static GstBusSyncReply onBusMessage(GstBus *, GstMessage *msg, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_LATENCY:
        // Live sources joined or left: the pipeline's latency must be
        // recomputed, else the RTP session cannot time its packets.
        sh->post([sh] { sh->recalculateLatency(); });
        break;
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gchar *dbg = nullptr;
        gst_message_parse_error(msg, &err, &dbg);
        const QString text = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg))) + QStringLiteral(": ") +
                             QString::fromUtf8(err ? err->message : "");
        if (err)
            g_error_free(err);
        g_free(dbg);
        // Pipeline errors are only logged; they do not close the connection or change its state.
        sh->post([text] { appLog().w(QStringLiteral("GStreamer: ") + text); });
        break;
    }
    default:
        break;
    }
    return GST_BUS_DROP;
}

// Enables NACK on every transceiver webrtcbin creates. addScreenTrack sets it again on the
// sender's own transceiver.
static void onNewTransceiver(GstElement *, GstWebRTCRTPTransceiver *trans, gpointer)
{
    // Retransmissions for every video transceiver, including those made for a
    // remote offer.
    g_object_set(trans, "do-nack", TRUE, nullptr);
}

static void onChannelString(GstWebRTCDataChannel *ch, const gchar *str, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    const QByteArray bytes(str ? str : "");
    sh->post([sh, ch, bytes] { sh->channelMessage(ch, bytes, false); });
}

static void onChannelData(GstWebRTCDataChannel *ch, GBytes *b, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    gsize n = 0;
    const auto *p = static_cast<const char *>(b ? g_bytes_get_data(b, &n) : nullptr);
    const QByteArray bytes(p, qsizetype(n));
    sh->post([sh, ch, bytes] { sh->channelMessage(ch, bytes, true); });
}

static void onChannelState(GObject *obj, GParamSpec *, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    auto *ch = reinterpret_cast<GstWebRTCDataChannel *>(obj);
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(obj, "ready-state", &state, nullptr);
    GEnumClass *k = static_cast<GEnumClass *>(g_type_class_ref(GST_TYPE_WEBRTC_DATA_CHANNEL_STATE));
    GEnumValue *v = g_enum_get_value(k, int(state));
    const QString name = QString::fromUtf8(v ? v->value_nick : "unknown");
    g_type_class_unref(k);
    sh->post([sh, ch, name] { sh->channelState(ch, name); });
}

// The scheme is everything before the first colon. An input that already has "//" after the colon
// does not get the slashes doubled.
static QString stunToGst(const QString &url)
{
    // "stun:host:port" -> "stun://host:port"
    QString rest = url.section(QLatin1Char(':'), 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    return QStringLiteral("stun://") + rest;
}

static QString turnToGst(const QString &url, const QString &user, const QString &cred)
{
    const QString scheme = url.section(QLatin1Char(':'), 0, 0);
    QString rest = url.section(QLatin1Char(':'), 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    const QString u = QString::fromUtf8(QUrl::toPercentEncoding(user));
    const QString c = QString::fromUtf8(QUrl::toPercentEncoding(cred));
    return scheme + QStringLiteral("://") + u + QLatin1Char(':') + c + QLatin1Char('@') + rest;
}

// Does nothing once the pipeline exists. It sets bundle, latency and relay policy, the STUN and
// TURN servers and the libnice options, then installs the bus handler and signal hooks and moves
// to READY. PLAYING comes later, from ensurePlaying, when the first SDP operation starts.
bool PeerConnection::start(QString *error)
{
    if (m_pipeline)
        return true;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!ensureGst())
        return fail(QStringLiteral("GStreamer unavailable"));
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // If either element cannot be made, both are released and the pointers reset, so a later
    // start() begins again from scratch.
    if (!m_pipeline || !m_webrtc) {
        if (m_webrtc)
            gst_object_unref(m_webrtc);
        m_webrtc = nullptr;
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return fail(QStringLiteral("webrtcbin missing"));
    }
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    g_object_set(m_webrtc, "latency", 100u, nullptr);
    if (m_config.iceTransportPolicy == QLatin1String("relay"))
        gst_util_set_object_arg(G_OBJECT(m_webrtc), "ice-transport-policy", "relay");
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);

    // stun-server is a single property, so each STUN URL replaces the previous one and the last
    // one stays. Each TURN URL is added as a separate server.
    for (const IceServer &s : m_config.iceServers) {
        for (const QString &url : s.urls) {
            if (url.startsWith(QLatin1String("stun:"))) {
                g_object_set(m_webrtc, "stun-server", stunToGst(url).toUtf8().constData(), nullptr);
            } else if (url.startsWith(QLatin1String("turn:")) || url.startsWith(QLatin1String("turns:"))) {
                gboolean ok = FALSE;
                const QByteArray t = turnToGst(url, s.username, s.credential).toUtf8();
                g_signal_emit_by_name(m_webrtc, "add-turn-server", t.constData(), &ok);
            }
        }
    }

    // libnice: only the configured local addresses, no UPnP, TCP only on request.
    GstWebRTCICE *ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        g_object_set(ice, "ice-tcp", gboolean(m_config.iceTcp), nullptr);
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            g_object_set(agent, "upnp", FALSE, nullptr);
            for (const QString &a : m_config.localAddresses) {
                NiceAddress addr;
                nice_address_init(&addr);
                // Addresses that libnice cannot parse are logged and skipped; they do not make
                // start() fail.
                if (nice_address_set_from_string(&addr, a.toUtf8().constData()))
                    nice_agent_add_local_address(agent, &addr);
                else
                    appLog().w(QStringLiteral("ICE: indirizzo locale non valido: ") + a);
            }
            // g_object_get returned the agent and the ICE object with a reference each; both are
            // released once configured.
            g_object_unref(agent);
        }
        gst_object_unref(ice);
    }

    PcShared *sh = m_shared.get();
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    // The sync handler gets the raw PcShared pointer; close() removes it before releasing the
    // pipeline.
    gst_bus_set_sync_handler(bus, onBusMessage, sh, nullptr);
    gst_object_unref(bus);
    g_signal_connect(m_webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), sh);
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidateSignal), sh);
    g_signal_connect(m_webrtc, "notify::signaling-state", G_CALLBACK(onSignalingNotifyCb), sh);
    g_signal_connect(m_webrtc, "notify::ice-connection-state", G_CALLBACK(onIceNotifyCb), sh);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(onPadAdded), sh);
    g_signal_connect(m_webrtc, "on-data-channel", G_CALLBACK(onDataChannelSignal), sh);
    g_signal_connect(m_webrtc, "on-new-transceiver", G_CALLBACK(onNewTransceiver), sh);

    if (gst_element_set_state(m_pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return fail(QStringLiteral("pipeline failed to reach READY"));
    return true;
}

// Returns null before start() or after close(). negotiated is FALSE, so the channel is announced
// in-band and the remote side learns of it through on-data-channel. The wrapper is a child of this
// connection and is kept in m_localChannels for lookups and close().
DataChannel *PeerConnection::createDataChannel(const QString &label, bool ordered, int maxRetransmits,
                                               const QString &protocol)
{
    if (!m_webrtc || m_closed)
        return nullptr;
    GstStructure *opts = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, gboolean(ordered),
                                           "max-retransmits", G_TYPE_INT, maxRetransmits, "protocol",
                                           G_TYPE_STRING, protocol.toUtf8().constData(), "negotiated",
                                           G_TYPE_BOOLEAN, FALSE, nullptr);
    GstWebRTCDataChannel *ch = nullptr;
    g_signal_emit_by_name(m_webrtc, "create-data-channel", label.toUtf8().constData(), opts, &ch);
    gst_structure_free(opts);
    if (!ch)
        return nullptr;
    auto *dc = new DataChannel(ch, m_shared, false, this);
    m_localChannels.append(dc);
    return dc;
}

// listening is true because onDataChannelSignal connected the handlers when the channel was
// announced.
void PeerConnection::onRemoteDataChannel(GstWebRTCDataChannel *ch)
{
    auto *dc = new DataChannel(ch, m_shared, true, this);   // takes the reference
    m_remoteChannels.append(dc);
    Q_EMIT dataChannel(dc);
}

// Runs on the encoder's streaming thread for each encoded buffer. It counts frames and bytes and
// reads the output size from the current caps, leaving the last size in place when the caps lack
// it.
static GstPadProbeReturn onEncodedProbe(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> lock(sh->mu);
    ++sh->st.framesEncoded;
    sh->st.encodedBytes += buf ? gst_buffer_get_size(buf) : 0;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &sh->st.encWidth);
        gst_structure_get_int(s, "height", &sh->st.encHeight);
        gst_caps_unref(caps);
    }
    return GST_PAD_PROBE_OK;
}

// Returns a null image when caps, buffer, video info or mapping are missing. Plane 0 is read as
// 32-bit RGB.
static QImage imageFromSample(GstSample *sample)
{
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buf = gst_sample_get_buffer(sample);
    GstVideoInfo vi;
    if (!caps || !buf || !gst_video_info_from_caps(&vi, caps))
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &vi, buf, GST_MAP_READ))
        return {};
    const QImage view(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), vi.width, vi.height,
                      GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    // The view only borrows the mapped memory, so the deep copy must be taken before the frame is
    // unmapped.
    QImage copy = view.copy();
    gst_video_frame_unmap(&frame);
    return copy;
}

// Wraps a probe's buffer and its pad's caps in a temporary sample, so imageFromSample can convert
// it.
static QImage imageFromBuffer(GstPad *pad, GstBuffer *buf)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        return {};
    GstSample *s = gst_sample_new(buf, caps, nullptr, nullptr);
    QImage img = imageFromSample(s);
    gst_sample_unref(s);
    gst_caps_unref(caps);
    return img;
}

// Costs only a flag test per frame. The flag is checked and cleared under mu, so no second frame
// can also be converted, and the conversion itself runs outside the lock.
static GstPadProbeReturn onCaptureProbe(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    {
        std::lock_guard<std::mutex> lock(sh->mu);
        if (!sh->firstFrameWanted)
            return GST_PAD_PROBE_OK;
        sh->firstFrameWanted = false;
    }
    QImage img = imageFromBuffer(pad, GST_PAD_PROBE_INFO_BUFFER(info));
    sh->post([sh, img] { sh->firstFrame(img); });
    return GST_PAD_PROBE_OK;
}

// Adds the name of each missing factory to the list, so one error can name them all.
static GstElement *make(const char *factory, QStringList &missing)
{
    GstElement *e = gst_element_factory_make(factory, nullptr);
    if (!e)
        missing << QString::fromLatin1(factory);
    return e;
}

// Example: 1920×1080 at 1.5 gives 1280×720, and 1366×768 at 2.0 gives 683, rounded down to 682, by
// 384. Neither side goes below 16.
static GstCaps *scaledCaps(const ScreenSource &src, double scaleDown)
{
    // Even sizes keep the I420 conversion exact.
    const int w = qMax(16, int(src.width / scaleDown) & ~1);
    const int h = qMax(16, int(src.height / scaleDown) & ~1);
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, w, "height",
                               G_TYPE_INT, h, nullptr);
}

// The chain is ximagesrc, framerate caps, a one-buffer leaky queue, videorate, convert, scale,
// size caps, vp8enc, rtpvp8pay, RTP caps and a send queue, inside a bin with a ghost src pad. The
// encoder, videorate and size capsfilter are stored for applyRate, and the encoded-stats and
// first-frame probes are added. Returns null with the error filled in when elements are missing or
// linking fails.
GstElement *PeerConnection::buildCapture(const ScreenSource &source, const VideoEncoding &encoding, QString *error)
{
    auto failBin = [&](const QString &why) -> GstElement * {
        if (error)
            *error = why;
        return nullptr;
    };
    QStringList missing;
    GstElement *bin = gst_bin_new("capture");
    GstElement *src = make("ximagesrc", missing);
    GstElement *srcCaps = make("capsfilter", missing);
    GstElement *q1 = make("queue", missing);
    GstElement *rate = make("videorate", missing);
    GstElement *conv = make("videoconvert", missing);
    GstElement *scale = make("videoscale", missing);
    GstElement *scaleCaps = make("capsfilter", missing);
    GstElement *enc = make("vp8enc", missing);
    GstElement *pay = make("rtpvp8pay", missing);
    GstElement *rtpCaps = make("capsfilter", missing);
    GstElement *q2 = make("queue", missing);
    if (!missing.isEmpty()) {
        for (GstElement *e : {src, srcCaps, q1, rate, conv, scale, scaleCaps, enc, pay, rtpCaps, q2})
            if (e)
                gst_object_unref(e);
        gst_object_unref(bin);
        return failBin(QStringLiteral("missing GStreamer elements: ") + missing.join(QLatin1Char(',')));
    }
    if (!source.displayName.isEmpty())
        g_object_set(src, "display-name", source.displayName.toUtf8().constData(), nullptr);
    // The end coordinates are inclusive. Example: x 1920 and width 1920 give startx 1920 and endx
    // 3839.
    g_object_set(src, "startx", guint(source.x), "starty", guint(source.y), "endx", guint(source.x + source.width - 1),
                 "endy", guint(source.y + source.height - 1), "show-pointer", FALSE, "use-damage", FALSE, nullptr);
    // The capture rate stays within 10 to 30 fps whatever was requested; videorate then drops
    // frames down to the encoder's current maximum.
    const int captureFps = qBound(10, source.captureFps, 30);
    GstCaps *c = gst_caps_new_simple("video/x-raw", "framerate", GST_TYPE_FRACTION, captureFps, 1, nullptr);
    g_object_set(srcCaps, "caps", c, nullptr);
    gst_caps_unref(c);
    // Only the newest captured picture waits for the encoder.
    g_object_set(q1, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    gst_util_set_object_arg(G_OBJECT(q1), "leaky", "downstream");
    // With drop-only, videorate never duplicates frames; it only drops them to stay under
    // max-rate, which applyRate lowers or raises later.
    g_object_set(rate, "drop-only", TRUE, "max-rate", encoding.maxFramerate, "skip-to-first", TRUE, nullptr);
    // The first size uses only the encoding's own scale; applyRate later multiplies in the rate
    // controller's factor.
    c = scaledCaps(source, encoding.scaleResolutionDownBy);
    g_object_set(scaleCaps, "caps", c, nullptr);
    gst_caps_unref(c);
    // One encoder thread: libvpx's row threads wait on each other, and on a
    // busy machine a descheduled thread stalls the frame (1080p frames took
    // 60-450 ms with two threads on a loaded machine, 14 ms median with one).
    g_object_set(enc, "deadline", gint64(1), "cpu-used", 8, "lag-in-frames", 0, "target-bitrate",
                 encoding.maxBitrate, "threads", 1, "keyframe-max-dist", 300, "min-quantizer", 4,
                 "max-quantizer", 56, "undershoot", 95, "buffer-size", 1000, "buffer-initial-size", 500,
                 "buffer-optimal-size", 600, nullptr);
    // CBR mode makes target-bitrate, which applyRate changes, the figure that sets the output
    // rate.
    gst_util_set_object_arg(G_OBJECT(enc), "end-usage", "cbr");
    gst_util_set_object_arg(G_OBJECT(enc), "error-resilient", "default");
    g_object_set(pay, "mtu", 1200u, nullptr);
    gst_util_set_object_arg(G_OBJECT(pay), "picture-id-mode", "15-bit");
    // A fixed SSRC, in the caps too: webrtcbin writes it into the offer
    // (a=ssrc), and the receiving webrtcbin turns retransmission requests on
    // only for the SSRCs the offer names; without it no NACK is ever sent
    // and every lost packet costs a picture until the next key frame.
    g_object_set(pay, "ssrc", m_ssrc, nullptr);
    c = gst_caps_from_string("application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000,"
                             "rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,"
                             "rtcp-fb-ccm-fir=(boolean)true");
    gst_caps_set_simple(c, "ssrc", G_TYPE_UINT, m_ssrc, nullptr);
    g_object_set(rtpCaps, "caps", c, nullptr);
    gst_caps_unref(c);

    // Sending runs on its own thread so the encoder never waits for the network.
    g_object_set(q2, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(500 * GST_MSECOND),
                 nullptr);
    gst_bin_add_many(GST_BIN(bin), src, srcCaps, q1, rate, conv, scale, scaleCaps, enc, pay, rtpCaps, q2, nullptr);
    if (!gst_element_link_many(src, srcCaps, q1, rate, conv, scale, scaleCaps, enc, pay, rtpCaps, q2, nullptr)) {
        gst_object_unref(bin);
        return failBin(QStringLiteral("capture link failed"));
    }
    // This ghost pad is the bin's only way out. addScreenTrack and replaceScreenSource link it to
    // webrtcbin's sink pad.
    GstPad *out = gst_element_get_static_pad(q2, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);

    // The probe on the encoder's output feeds the encoded counters; the probe after the source
    // caps serves grabFirstCapturedFrame.
    GstPad *encOut = gst_element_get_static_pad(enc, "src");
    gst_pad_add_probe(encOut, GST_PAD_PROBE_TYPE_BUFFER, onEncodedProbe, m_shared.get(), nullptr);
    gst_object_unref(encOut);
    GstPad *capOut = gst_element_get_static_pad(srcCaps, "src");
    gst_pad_add_probe(capOut, GST_PAD_PROBE_TYPE_BUFFER, onCaptureProbe, m_shared.get(), nullptr);
    gst_object_unref(capOut);

    m_encoder = enc;
    m_videoRate = rate;
    m_scaleCaps = scaleCaps;
    return bin;
}

// Allows one screen track per connection and refuses calls before start(), after close() or with
// an empty region. It stores the source and encoding for rebuilds, draws a random SSRC of at least
// 1 (0 means no sender in fillStats), and resets the rate controller to the encoding's caps. It
// then links the capture bin to a new webrtcbin sink pad, sets that pad's transceiver to send and
// receive with NACK, and starts the adaptation timer.
bool PeerConnection::addScreenTrack(const ScreenSource &source, const VideoEncoding &encoding, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_pipeline || m_closed)
        return fail(QStringLiteral("no connection"));
    if (m_capture || m_videoSink)
        return fail(QStringLiteral("screen track exists"));
    if (source.width <= 0 || source.height <= 0)
        return fail(QStringLiteral("empty capture region"));
    m_source = source;
    m_encoding = encoding;
    // Kept for the life of the sender: the offer announced it.
    m_ssrc = QRandomGenerator::global()->bounded(1u, 0xfffffff0u);
    // The floor of 150000 is fixed, whatever the encoding asks for.
    m_rate = RateControl(RateControl::Limits{encoding.maxBitrate, encoding.maxFramerate, 150000});
    GstElement *bin = buildCapture(source, encoding, error);
    if (!bin)
        return false;
    gst_bin_add(GST_BIN(m_pipeline), bin);
    GstPad *sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad *binSrc = gst_element_get_static_pad(bin, "src");
    // Getting the pad and linking it can fail separately. The transceiver is set up whenever a pad
    // was obtained.
    const bool linked = sink && gst_pad_link(binSrc, sink) == GST_PAD_LINK_OK;
    gst_object_unref(binSrc);
    if (sink) {
        GstWebRTCRTPTransceiver *trans = nullptr;
        g_object_get(sink, "transceiver", &trans, nullptr);
        if (trans) {
            g_object_set(trans, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "do-nack", TRUE,
                         nullptr);
            gst_object_unref(trans);
        }
    }
    // On failure the bin is stopped and removed, and the element pointers cleared, so applyRate
    // finds no encoder to change.
    if (!linked) {
        if (sink)
            gst_object_unref(sink);
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        m_encoder = m_videoRate = m_scaleCaps = nullptr;
        return fail(QStringLiteral("webrtcbin link failed"));
    }
    // m_videoSink keeps the requested pad for replaceScreenSource; close() releases it.
    m_videoSink = sink;
    m_capture = bin;
    gst_element_sync_state_with_parent(bin);
    m_adaptTimer.start();
    return true;
}

// Swaps the capture bin on the same webrtcbin sink pad. The transceiver, the SSRC announced in the
// SDP and the encoding all stay, so no renegotiation is needed. The new bin gets the rate
// controller's current output at once, so a link that has already stepped down does not jump back
// to full rate.
bool PeerConnection::replaceScreenSource(const ScreenSource &source, QString *error)
{
    if (!m_pipeline || m_closed || !m_videoSink) {
        if (error)
            *error = QStringLiteral("no video sender");
        return false;
    }
    // The old bin has to leave the pad before the new one can be linked to it; stopScreenTrack
    // unlinks and removes it.
    stopScreenTrack();
    m_source = source;
    GstElement *bin = buildCapture(source, m_encoding, error);
    if (!bin)
        return false;
    gst_bin_add(GST_BIN(m_pipeline), bin);
    GstPad *binSrc = gst_element_get_static_pad(bin, "src");
    const bool linked = gst_pad_link(binSrc, m_videoSink) == GST_PAD_LINK_OK;
    gst_object_unref(binSrc);
    if (!linked) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        m_encoder = m_videoRate = m_scaleCaps = nullptr;
        if (error)
            *error = QStringLiteral("webrtcbin link failed");
        return false;
    }
    m_capture = bin;
    gst_element_sync_state_with_parent(bin);
    applyRate(m_rate.current());
    m_adaptTimer.start();
    return true;
}

// Clears the member pointers before teardown, so applyRate and the timer see no encoder. It then
// stops the bin, unlinks it from webrtcbin and removes it. The requested sink pad stays in
// m_videoSink so it can be used again.
void PeerConnection::stopScreenTrack()
{
    if (!m_capture)
        return;
    m_adaptTimer.stop();
    GstElement *bin = m_capture;
    m_capture = m_encoder = m_videoRate = m_scaleCaps = nullptr;
    GstPad *binSrc = gst_element_get_static_pad(bin, "src");
    GstPad *peer = gst_pad_get_peer(binSrc);
    gst_element_set_state(bin, GST_STATE_NULL);
    if (peer) {
        gst_pad_unlink(binSrc, peer);
        gst_object_unref(peer);
    }
    gst_object_unref(binSrc);
    gst_bin_remove(GST_BIN(m_pipeline), bin);
}

// Arms the capture probe. The callback then runs on the connection's thread with the next captured
// frame; a second call before that replaces the first callback.
void PeerConnection::grabFirstCapturedFrame(std::function<void(const QImage &)> cb)
{
    std::lock_guard<std::mutex> lock(m_shared->mu);
    m_shared->firstFrameCb = std::move(cb);
    m_shared->firstFrameWanted = true;
}

// Only the SSRC and payload type of the first packet seen are tracked, so packets of any other
// stream never change the loss count.
static void countRtp(PcShared *sh, GstBuffer *buf)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buf, GST_MAP_READ, &rtp))
        return;
    const quint16 seq = gst_rtp_buffer_get_seq(&rtp);
    const quint32 ssrc = gst_rtp_buffer_get_ssrc(&rtp);
    const quint8 pt = gst_rtp_buffer_get_payload_type(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    auto &st = sh->st;
    if (!st.rtpSeen) {
        // The media stream starts before any retransmission can.
        st.rtpSeen = true;
        st.rtpSsrc = ssrc;
        st.rtpPt = pt;
        st.rtpMaxSeq = seq;
        return;
    }
    if (ssrc != st.rtpSsrc || pt != st.rtpPt)
        return;
    // Sign-extends the 16-bit step from the current maximum. Example: maximum 65534 and seq 1 give
    // a step of 3, ext 65537, and 2 lost. A packet behind the maximum gives a negative step and
    // changes nothing.
    const qint64 ext = st.rtpMaxSeq + qint16(quint16(seq - quint16(st.rtpMaxSeq & 0xffff)));
    if (ext > st.rtpMaxSeq) {
        st.rtpLost += ext - st.rtpMaxSeq - 1;
        st.rtpMaxSeq = ext;
    }
}

// Returning TRUE keeps the walk going over the whole list.
static gboolean countRtpInList(GstBuffer **buf, guint, gpointer data)
{
    countRtp(static_cast<PcShared *>(data), *buf);
    return TRUE;
}

// Video RTP leaving webrtcbin (after its jitter buffer and retransmissions):
// webrtcbin reports no packetsLost for the received stream, so it is counted here.
static GstPadProbeReturn onRtpIn(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    std::lock_guard<std::mutex> lock(sh->mu);
    // The probe was registered for both single buffers and buffer lists, so both shapes are
    // counted.
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST)
        gst_buffer_list_foreach(GST_PAD_PROBE_INFO_BUFFER_LIST(info), countRtpInList, sh);
    else if (GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER(info))
        countRtp(sh, buf);
    return GST_PAD_PROBE_OK;
}

// Keeps only the last 64 entries, so frames the decoder never outputs cannot make the queue grow
// without bound.
static GstPadProbeReturn onDecodeIn(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> lock(sh->mu);
    sh->st.decodeIn.emplace_back(GST_BUFFER_PTS(buf), monotonicNs());
    while (sh->st.decodeIn.size() > 64)
        sh->st.decodeIn.pop_front();
    return GST_PAD_PROBE_OK;
}

// Pops entries up to the one with the same pts. Earlier entries belong to frames that produced no
// output and are thrown away. If nothing matches, the queue is emptied and no time is added.
static GstPadProbeReturn onDecodeOut(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER(info);
    const qint64 now = monotonicNs();
    std::lock_guard<std::mutex> lock(sh->mu);
    auto &q = sh->st.decodeIn;
    while (!q.empty()) {
        auto [pts, at] = q.front();
        q.pop_front();
        if (pts == GST_BUFFER_PTS(buf)) {
            sh->st.totalDecodeTime += double(now - at) / 1e9;
            break;
        }
    }
    return GST_PAD_PROBE_OK;
}

// Runs on the appsink's streaming thread. It converts the BGRx sample, updates the decode stats
// under mu, and posts the image with its decode time. Empty or unconvertible samples are skipped,
// but still return GST_FLOW_OK so the stream keeps flowing.
static GstFlowReturn onNewSample(GstAppSink *sink, gpointer data)
{
    auto *sh = static_cast<PcShared *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    const qint64 now = monotonicNs();
    QImage img = imageFromSample(sample);
    gst_sample_unref(sample);
    if (img.isNull())
        return GST_FLOW_OK;
    {
        std::lock_guard<std::mutex> lock(sh->mu);
        ++sh->st.framesDecoded;
        sh->st.decWidth = img.width();
        sh->st.decHeight = img.height();
        sh->st.decodedAt.push_back(now);
        // Entries older than one second (1e9 ns) are dropped, so the size of decodedAt is the
        // number of frames decoded in the last second.
        while (!sh->st.decodedAt.empty() && now - sh->st.decodedAt.front() > 1000000000LL)
            sh->st.decodedAt.pop_front();
    }
    sh->post([sh, img, now] { sh->deliverFrame(img, now); });
    return GST_FLOW_OK;
}

// The first video pad gets the decoding bin. Non-video pads, and any video pad after the first, go
// to a fakesink, so every source pad is linked.
void PeerConnection::onIncomingPad(GstPad *pad)
{
    // Runs on a streaming thread with m_shared->mu held.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // Current caps may not be set yet when the pad appears; the query falls back to what the pad
    // can produce.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar *media = s ? gst_structure_get_string(s, "media") : nullptr;
    const bool video = media && g_str_equal(media, "video");
    if (caps)
        gst_caps_unref(caps);
    if (!video || m_recvBin) {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add(GST_BIN(m_pipeline), sink);
        gst_element_sync_state_with_parent(sink);
        GstPad *sp = gst_element_get_static_pad(sink, "sink");
        gst_pad_link(pad, sp);
        gst_object_unref(sp);
        return;
    }
    // One decoder thread, for the same reason as on the encoder side.
    GstElement *bin = gst_parse_bin_from_description(
        "queue max-size-buffers=0 max-size-time=0 max-size-bytes=0 ! rtpvp8depay request-keyframe=true "
        "wait-for-keyframe=true name=depay ! vp8dec name=dec threads=1 qos=false ! videoconvert qos=false ! "
        "video/x-raw,format=BGRx ! appsink name=sink sync=false max-buffers=2 drop=true",
        TRUE, nullptr);
    // If the description does not parse, the pad is left unlinked. The appsink does not sync to
    // the clock and keeps at most two frames, dropping older ones. The depayloader waits for a key
    // frame, and asks for one, before passing anything on.
    if (!bin)
        return;
    GstElement *dec = gst_bin_get_by_name(GST_BIN(bin), "dec");
    GstPad *din = gst_element_get_static_pad(dec, "sink");
    GstPad *dout = gst_element_get_static_pad(dec, "src");
    gst_pad_add_probe(din, GST_PAD_PROBE_TYPE_BUFFER, onDecodeIn, m_shared.get(), nullptr);
    gst_pad_add_probe(dout, GST_PAD_PROBE_TYPE_BUFFER, onDecodeOut, m_shared.get(), nullptr);
    gst_object_unref(din);
    gst_object_unref(dout);
    gst_object_unref(dec);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
    GstAppSinkCallbacks cbs{};
    cbs.new_sample = onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cbs, m_shared.get(), nullptr);
    gst_object_unref(sink);
    gst_bin_add(GST_BIN(m_pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sp = gst_element_get_static_pad(bin, "sink");
    // This probe sits on the bin's sink pad, so it sees what webrtcbin passes on after its jitter
    // buffer.
    gst_pad_add_probe(sp, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onRtpIn,
                      m_shared.get(), nullptr);
    gst_pad_link(pad, sp);
    gst_object_unref(sp);
    // Set while mu is held, so a later video pad finds it and goes to the fakesink.
    m_recvBin = bin;
    // The owner learns of the track on its own thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_closed)
                return;
            // Only one renderer is made, on the connection's thread, and it is reused; videoTrack
            // is emitted once for each receive bin.
            if (!m_renderer)
                m_renderer = new VideoRenderer(this);
            Q_EMIT videoTrack(m_renderer);
        },
        Qt::QueuedConnection);
}

// Queries the state without waiting (timeout 0). It asks for PLAYING only when neither the current
// nor the pending state already is PLAYING, so repeated SDP operations do not set the state again.
static bool ensurePlaying(GstElement *pipeline)
{
    GstState cur = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &cur, &pending, 0);
    if (cur == GST_STATE_PLAYING || pending == GST_STATE_PLAYING)
        return true;
    return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

// Keeps the shared state alive for the promise callback, which may run after the PeerConnection
// itself is gone.
struct SdpOpCtx {
    std::shared_ptr<PcShared> sh;
    bool offer;
    PeerConnection::SdpCallback cb;
};

// With no webrtcbin, or after close, the callback runs at once on the caller's thread with
// "closed". Otherwise the reply is read on GStreamer's thread and the callback runs later on the
// connection's thread; post() drops it if the connection has closed by then.
void PeerConnection::sdpOp(bool offer, SdpCallback cb)
{
    if (!m_webrtc || m_closed) {
        if (cb)
            cb({}, QStringLiteral("closed"));
        return;
    }
    ensurePlaying(m_pipeline);
    auto *ctx = new SdpOpCtx{m_shared, offer, std::move(cb)};
    // The context lives until the promise settles; the reply hops to this thread.
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *ctx = static_cast<SdpOpCtx *>(data);
            SessionDescription desc;
            QString err;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(p);
                GstWebRTCSessionDescription *d = nullptr;
                GError *e = nullptr;
                // An "error" field wins. Otherwise the description is read under "offer" or
                // "answer" to match the request, and finding neither gives "no description".
                if (reply && gst_structure_has_field(reply, "error")) {
                    gst_structure_get(reply, "error", G_TYPE_ERROR, &e, nullptr);
                    err = QString::fromUtf8(e ? e->message : "error");
                    if (e)
                        g_error_free(e);
                } else if (reply) {
                    gst_structure_get(reply, ctx->offer ? "offer" : "answer",
                                      GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
                }
                if (d) {
                    gchar *text = gst_sdp_message_as_text(d->sdp);
                    desc.type = ctx->offer ? QStringLiteral("offer") : QStringLiteral("answer");
                    desc.sdp = QString::fromUtf8(text);
                    g_free(text);
                    gst_webrtc_session_description_free(d);
                } else if (err.isEmpty()) {
                    err = QStringLiteral("no description");
                }
            } else {
                // Any promise result other than a reply is reported as "interrupted".
                err = QStringLiteral("interrupted");
            }
            gst_promise_unref(p);
            auto cb = std::move(ctx->cb);
            std::shared_ptr<PcShared> sh = ctx->sh;
            delete ctx;
            sh->post([cb, desc, err] {
                if (cb)
                    cb(desc, err);
            });
        },
        ctx, nullptr);
    g_signal_emit_by_name(m_webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
}

void PeerConnection::createOffer(SdpCallback cb)
{
    sdpOp(true, std::move(cb));
}

void PeerConnection::createAnswer(SdpCallback cb)
{
    sdpOp(false, std::move(cb));
}

struct DoneCtx {
    std::shared_ptr<PcShared> sh;
    PeerConnection::DoneCallback cb;
};

// Parses the SDP first; if parsing fails, that is reported at once and webrtcbin is not touched.
// The types "answer", "pranswer" and "rollback" map to their own values, and any other string
// counts as an offer. The callback gets an empty string on success or an error text, on the
// connection's thread.
void PeerConnection::setDescription(bool local, const SessionDescription &desc, DoneCallback cb)
{
    if (!m_webrtc || m_closed) {
        if (cb)
            cb(QStringLiteral("closed"));
        return;
    }
    GstSDPMessage *msg = nullptr;
    gst_sdp_message_new(&msg);
    const QByteArray text = desc.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), msg) !=
        GST_SDP_OK) {
        gst_sdp_message_free(msg);
        if (cb)
            cb(QStringLiteral("SDP parse failed"));
        return;
    }
    GstWebRTCSDPType type = GST_WEBRTC_SDP_TYPE_OFFER;
    if (desc.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else if (desc.type == QLatin1String("pranswer"))
        type = GST_WEBRTC_SDP_TYPE_PRANSWER;
    else if (desc.type == QLatin1String("rollback"))
        type = GST_WEBRTC_SDP_TYPE_ROLLBACK;
    GstWebRTCSessionDescription *d = gst_webrtc_session_description_new(type, msg);
    ensurePlaying(m_pipeline);
    auto *ctx = new DoneCtx{m_shared, std::move(cb)};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *ctx = static_cast<DoneCtx *>(data);
            QString err;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(p);
                if (reply && gst_structure_has_field(reply, "error")) {
                    GError *e = nullptr;
                    gst_structure_get(reply, "error", G_TYPE_ERROR, &e, nullptr);
                    err = QString::fromUtf8(e ? e->message : "error");
                    if (e)
                        g_error_free(e);
                }
            } else {
                err = QStringLiteral("interrupted");
            }
            gst_promise_unref(p);
            auto cb = std::move(ctx->cb);
            std::shared_ptr<PcShared> sh = ctx->sh;
            delete ctx;
            sh->post([cb, err] {
                if (cb)
                    cb(err);
            });
        },
        ctx, nullptr);
    g_signal_emit_by_name(m_webrtc, local ? "set-local-description" : "set-remote-description", d, promise);
    gst_webrtc_session_description_free(d);
}

void PeerConnection::setLocalDescription(const SessionDescription &desc, DoneCallback cb)
{
    setDescription(true, desc, std::move(cb));
}

// m_hasRemoteDescription is set only on success. The QPointer means a reply that comes after this
// object is destroyed changes nothing.
void PeerConnection::setRemoteDescription(const SessionDescription &desc, DoneCallback cb)
{
    QPointer<PeerConnection> self(this);
    setDescription(false, desc, [self, cb = std::move(cb)](const QString &err) {
        if (self && err.isEmpty())
            self->m_hasRemoteDescription = true;
        if (cb)
            cb(err);
    });
}

// Empty candidate strings are ignored, and a negative m-line index is sent as 0.
void PeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    if (!m_webrtc || m_closed || candidate.candidate.isEmpty())
        return;
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(qMax(0, candidate.sdpMLineIndex)),
                          candidate.candidate.toUtf8().constData());
}

// Reads the state again from webrtcbin instead of trusting the order of notifications, and emits
// only when the state really changed.
void PeerConnection::onSignalingNotify()
{
    if (!m_webrtc || m_closed)
        return;
    GstWebRTCSignalingState s = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(m_webrtc, "signaling-state", &s, nullptr);
    SignalingState st = SignalingState::Stable;
    switch (s) {
    case GST_WEBRTC_SIGNALING_STATE_STABLE: st = SignalingState::Stable; break;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED: st = SignalingState::Closed; break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER: st = SignalingState::HaveLocalOffer; break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER: st = SignalingState::HaveRemoteOffer; break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER: st = SignalingState::HaveLocalPranswer; break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER: st = SignalingState::HaveRemotePranswer; break;
    }
    if (st == m_signaling)
        return;
    m_signaling = st;
    Q_EMIT signalingStateChanged(st);
}

void PeerConnection::onIceNotify()
{
    if (!m_webrtc || m_closed)
        return;
    GstWebRTCICEConnectionState s = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "ice-connection-state", &s, nullptr);
    IceConnectionState st = IceConnectionState::New;
    switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW: st = IceConnectionState::New; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: st = IceConnectionState::Checking; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: st = IceConnectionState::Connected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: st = IceConnectionState::Completed; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: st = IceConnectionState::Failed; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: st = IceConnectionState::Disconnected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: st = IceConnectionState::Closed; break;
    }
    if (st == m_ice)
        return;
    m_ice = st;
    Q_EMIT iceConnectionStateChanged(st);
}

// --- statistics

static QString camel(const char *name)
{
    // Example: "packets-lost" becomes "packetsLost" and "bytes_sent" becomes "bytesSent".
    QString out;
    bool up = false;
    for (const char *p = name; *p; ++p) {
        if (*p == '-' || *p == '_') {
            up = true;
            continue;
        }
        out += up ? QChar::fromLatin1(*p).toUpper() : QChar::fromLatin1(*p);
        up = false;
    }
    return out;
}

// Numbers, booleans and strings map directly, and enums map to their nick. A nested structure
// gives an invalid QVariant, which the caller drops. Any other type is turned into text.
static QVariant fromGValue(const GValue *v)
{
    const GType t = G_VALUE_TYPE(v);
    if (t == G_TYPE_INT)
        return g_value_get_int(v);
    if (t == G_TYPE_UINT)
        return g_value_get_uint(v);
    if (t == G_TYPE_INT64)
        return qint64(g_value_get_int64(v));
    if (t == G_TYPE_UINT64)
        return quint64(g_value_get_uint64(v));
    if (t == G_TYPE_DOUBLE)
        return g_value_get_double(v);
    if (t == G_TYPE_FLOAT)
        return double(g_value_get_float(v));
    if (t == G_TYPE_BOOLEAN)
        return bool(g_value_get_boolean(v));
    if (t == G_TYPE_STRING)
        return QString::fromUtf8(g_value_get_string(v));
    if (G_TYPE_IS_ENUM(t)) {
        GEnumClass *k = static_cast<GEnumClass *>(g_type_class_ref(t));
        GEnumValue *ev = g_enum_get_value(k, g_value_get_enum(v));
        QString s = QString::fromUtf8(ev ? ev->value_nick : "");
        g_type_class_unref(k);
        return s;
    }
    if (t == GST_TYPE_STRUCTURE)
        return {};
    gchar *s = gst_value_serialize(v);
    QString out = QString::fromUtf8(s ? s : "");
    g_free(s);
    return out;
}

// Every top-level field of the reply that holds a structure becomes one report with camel-case
// keys. fillStats completes the reports on the connection's thread before the callback sees them.
// With no webrtcbin, or after close, the callback gets an empty list at once.
void PeerConnection::getStats(StatsCallback cb)
{
    if (!m_webrtc || m_closed) {
        if (cb)
            cb({});
        return;
    }
    struct Ctx {
        std::shared_ptr<PcShared> sh;
        StatsCallback cb;
    };
    auto *ctx = new Ctx{m_shared, std::move(cb)};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *ctx = static_cast<Ctx *>(data);
            QList<StatsReport> reports;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                if (const GstStructure *reply = gst_promise_get_reply(p)) {
                    gst_structure_foreach(
                        reply,
                        [](GQuark, const GValue *value, gpointer ud) -> gboolean {
                            auto *out = static_cast<QList<StatsReport> *>(ud);
                            if (G_VALUE_TYPE(value) != GST_TYPE_STRUCTURE)
                                return TRUE;
                            const GstStructure *s = gst_value_get_structure(value);
                            StatsReport r;
                            gst_structure_foreach(
                                s,
                                [](GQuark field, const GValue *v, gpointer ud2) -> gboolean {
                                    auto *r = static_cast<StatsReport *>(ud2);
                                    QVariant q = fromGValue(v);
                                    if (q.isValid())
                                        r->insert(camel(g_quark_to_string(field)), q);
                                    return TRUE;
                                },
                                &r);
                            out->append(r);
                            return TRUE;
                        },
                        &reports);
                }
            }
            gst_promise_unref(p);
            auto cb = std::move(ctx->cb);
            std::shared_ptr<PcShared> sh = ctx->sh;
            delete ctx;
            PcShared *raw = sh.get();
            // mutable, so fillStats can edit the captured copy of the reports before the callback
            // gets it.
            raw->post([sh, cb, reports]() mutable {
                sh->fillStats(reports);
                if (cb)
                    cb(reports);
            });
        },
        ctx, nullptr);
    g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, promise);
}

// Drops reports for other SSRCs and fills in mimeType and kind where they are missing. It adds the
// probe counters to outbound reports while a capture bin exists, and to inbound reports while a
// receive bin exists.
void PeerConnection::fillStats(QList<StatsReport> &reports)
{
    std::lock_guard<std::mutex> lock(m_shared->mu);
    const auto &st = m_shared->st;
    // webrtcbin reports the retransmission streams as streams of their own;
    // as in browsers, only the media streams are reported.
    reports.removeIf([&](const StatsReport &r) {
        const QString type = r.value(QStringLiteral("type")).toString();
        if (!r.contains(QStringLiteral("ssrc")))
            return false;
        const quint32 ssrc = r.value(QStringLiteral("ssrc")).toUInt();
        // Before a sender exists (m_ssrc 0), or before any RTP has arrived, no report is filtered
        // out.
        if (type == QLatin1String("outbound-rtp"))
            return m_ssrc != 0 && ssrc != m_ssrc;
        if (type == QLatin1String("inbound-rtp"))
            return st.rtpSeen && ssrc != st.rtpSsrc;
        return false;
    });
    for (StatsReport &r : reports) {
        const QString type = r.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("codec")) {
            if (!r.contains(QStringLiteral("mimeType"))) {
                const QString enc = r.value(QStringLiteral("encodingName")).toString();
                r.insert(QStringLiteral("mimeType"), QString(QStringLiteral("video/") + (enc.isEmpty() ? QStringLiteral("VP8") : enc)));
            }
        } else if (type.endsWith(QLatin1String("-rtp"))) {
            if (!r.contains(QStringLiteral("kind")))
                r.insert(QStringLiteral("kind"), QStringLiteral("video"));
        }
        if (type == QLatin1String("outbound-rtp") && m_capture) {
            r.insert(QStringLiteral("framesEncoded"), st.framesEncoded);
            r.insert(QStringLiteral("framesSent"), st.framesEncoded);
            r.insert(QStringLiteral("frameWidth"), st.encWidth);
            r.insert(QStringLiteral("frameHeight"), st.encHeight);
            r.insert(QStringLiteral("encoderImplementation"), QStringLiteral("libvpx"));
            r.insert(QStringLiteral("targetBitrate"), m_rate.current().bitrate);
            r.insert(QStringLiteral("framesPerSecond"), m_rate.current().fps);
        } else if (type == QLatin1String("inbound-rtp") && m_recvBin) {
            r.insert(QStringLiteral("framesDecoded"), st.framesDecoded);
            r.insert(QStringLiteral("frameWidth"), st.decWidth);
            r.insert(QStringLiteral("frameHeight"), st.decHeight);
            // The number of frames decoded in the last second.
            r.insert(QStringLiteral("framesPerSecond"), int(st.decodedAt.size()));
            r.insert(QStringLiteral("totalDecodeTime"), st.totalDecodeTime);
            // webrtcbin's own packetsLost is kept when it is present; the probe count only fills
            // in for it.
            if (!r.contains(QStringLiteral("packetsLost")) && st.rtpSeen)
                r.insert(QStringLiteral("packetsLost"), st.rtpLost);
        }
    }
}

// --- sender adaptation

void PeerConnection::adaptTick()
{
    // Each tick fetches stats and passes the first remote-inbound-rtp report that has a readable
    // fractionLost to the rate controller. A missing roundTripTime is passed as -1, and the
    // encoder is touched only when the output changes.
    if (!m_capture || m_closed)
        return;
    getStats([this](const QList<StatsReport> &reports) {
        // Checked again because the stats come back later, when the track may already be stopped
        // or the connection closed.
        if (!m_capture || m_closed)
            return;
        for (const StatsReport &r : reports) {
            if (r.value(QStringLiteral("type")).toString() != QLatin1String("remote-inbound-rtp"))
                continue;
            bool okLoss = false;
            const double loss = r.value(QStringLiteral("fractionLost")).toDouble(&okLoss);
            bool okRtt = false;
            double rtt = r.value(QStringLiteral("roundTripTime")).toDouble(&okRtt);
            if (!okRtt)
                rtt = -1;
            if (!okLoss)
                continue;
            const RateControl::Output before = m_rate.current();
            const RateControl::Output after = m_rate.update(loss, rtt);
            if (!(before == after))
                applyRate(after);
            break;
        }
    });
}

// Bitrate and frame rate are always set. The size caps are replaced only when the scaled size
// really differs, because each resolution change costs a key frame.
void PeerConnection::applyRate(const RateControl::Output &out)
{
    if (!m_encoder)
        return;
    g_object_set(m_encoder, "target-bitrate", out.bitrate, nullptr);
    g_object_set(m_videoRate, "max-rate", out.fps, nullptr);
    GstCaps *current = nullptr;
    g_object_get(m_scaleCaps, "caps", &current, nullptr);
    // The total scale is the controller's factor times the encoding's own. Example: 1.5 × 1.0 on a
    // 1920×1080 source gives 1280×720.
    GstCaps *wanted = scaledCaps(m_source, out.scaleDown * m_encoding.scaleResolutionDownBy);
    if (!current || !gst_caps_is_equal(current, wanted)) {
        g_object_set(m_scaleCaps, "caps", wanted, nullptr);
        appLog().i(QStringLiteral("Video: %1 kbit/s, %2 fps, scala 1/%3")
                       .arg(out.bitrate / 1000)
                       .arg(out.fps)
                       .arg(out.scaleDown));
    }
    if (current)
        gst_caps_unref(current);
    gst_caps_unref(wanted);
}

// Safe to call twice. Under mu it first nulls pc and takes the pending announced channels, so no
// GStreamer callback can post or announce anything more. Then it disconnects the channel and
// webrtcbin handlers, stops the pipeline, removes the bus handler and releases the pipeline. The
// DataChannel wrappers remain but are detached, so their sends return false.
void PeerConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_adaptTimer.stop();
    std::vector<GstWebRTCDataChannel *> announced;
    {
        std::lock_guard<std::mutex> lock(m_shared->mu);
        m_shared->pc = nullptr;
        m_shared->firstFrameCb = nullptr;
        announced.swap(m_shared->announced);
    }
    for (GstWebRTCDataChannel *ch : announced) {
        g_signal_handlers_disconnect_by_data(ch, m_shared.get());
        gst_object_unref(ch);
    }
    for (const auto &list : {&m_localChannels, &m_remoteChannels})
        for (const auto &c : *list)
            if (c)
                c->detach();
    if (m_webrtc)
        g_signal_handlers_disconnect_by_data(m_webrtc, m_shared.get());
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
    if (m_videoSink)
        gst_object_unref(m_videoSink);
    m_videoSink = nullptr;
    // webrtcbin and the capture and receive bins belonged to the pipeline, so only the pointers
    // are cleared here.
    m_pipeline = m_webrtc = m_capture = m_encoder = m_videoRate = m_scaleCaps = m_recvBin = nullptr;
    // The states are set directly, so no signalingStateChanged or iceConnectionStateChanged is
    // emitted for the close.
    m_signaling = SignalingState::Closed;
    m_ice = IceConnectionState::Closed;
}

}  // namespace rtc
