#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "session/rate_control.h"
#include "session/rtc_types.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;

namespace rtc {

struct PcShared;

// A data channel of a peer connection. Messages arrive on the Qt thread.
class DataChannel : public QObject {
    Q_OBJECT
public:
    ~DataChannel() override;
    QString label() const { return m_label; }
    bool isOpen() const;
    bool sendText(const QString &text);
    bool sendBinary(const QByteArray &bytes);
    void close();

Q_SIGNALS:
    void message(const QByteArray &data, bool binary);
    void stateChanged(const QString &state);

private:
    friend class PeerConnection;
    friend struct PcShared;
    // listening: the message and state handlers are connected already.
    DataChannel(GstWebRTCDataChannel *ch, const std::shared_ptr<PcShared> &shared, bool listening, QObject *parent);
    void detach();
    GstWebRTCDataChannel *m_ch = nullptr;
    QString m_label;
    std::shared_ptr<PcShared> m_shared;
};

// Decoded frames of the remote video track, handed out as QImage and PNG.
class VideoRenderer : public QObject {
    Q_OBJECT
public:
    explicit VideoRenderer(QObject *parent = nullptr) : QObject(parent) {}
    QImage currentFrame() const { return m_frame; }
    QByteArray currentFramePng() const;   // empty before the first frame
    int frameCount() const { return m_frames; }
    int videoWidth() const { return m_frame.width(); }
    int videoHeight() const { return m_frame.height(); }

Q_SIGNALS:
    // decodedAtNs: monotonic time (QElapsedTimer clock) at which the decoder delivered it.
    void frameReady(const QImage &frame, qint64 decodedAtNs);

private:
    friend class PeerConnection;
    friend struct PcShared;
    void deliver(const QImage &frame, qint64 decodedAtNs);
    QImage m_frame;
    int m_frames = 0;
};

// One WebRTC peer connection on GStreamer webrtcbin: unified-plan SDP, ICE over
// libnice, data channels, a VP8 send-receive video transceiver and statistics.
// All signals and callbacks are delivered on the thread that created it.
class PeerConnection : public QObject {
    Q_OBJECT
public:
    using SdpCallback = std::function<void(const SessionDescription &desc, const QString &error)>;
    using DoneCallback = std::function<void(const QString &error)>;
    using StatsCallback = std::function<void(const QList<StatsReport> &reports)>;

    explicit PeerConnection(const Configuration &config, QObject *parent = nullptr);
    ~PeerConnection() override;

    // Builds the pipeline (READY). False when GStreamer lacks a needed element.
    bool start(QString *error = nullptr);
    bool isStarted() const { return m_pipeline != nullptr; }

    // Generates the process's DTLS certificate on a worker thread so that the
    // first offer or answer does not pay for it.
    static void warmUp();
    static bool ensureGst();

    DataChannel *createDataChannel(const QString &label, bool ordered, int maxRetransmits,
                                   const QString &protocol);
    const QList<QPointer<DataChannel>> &remoteChannels() const { return m_remoteChannels; }

    // Adds a send-receive video transceiver fed by a capture of `source`.
    bool addScreenTrack(const ScreenSource &source, const VideoEncoding &encoding, QString *error = nullptr);
    // Feeds the existing video sender from another capture (display switch, new size).
    bool replaceScreenSource(const ScreenSource &source, QString *error = nullptr);
    // Stops the capture feeding the video transceiver (the transceiver stays).
    void stopScreenTrack();
    bool hasScreenTrack() const { return m_capture != nullptr; }
    // Takes the first captured frame (once); empty image when none arrives.
    void grabFirstCapturedFrame(std::function<void(const QImage &)> cb);

    void createOffer(SdpCallback cb);
    void createAnswer(SdpCallback cb);
    void setLocalDescription(const SessionDescription &desc, DoneCallback cb = {});
    void setRemoteDescription(const SessionDescription &desc, DoneCallback cb = {});
    void addIceCandidate(const IceCandidate &candidate);
    void getStats(StatsCallback cb);
    void close();

    SignalingState signalingState() const { return m_signaling; }
    // A remote offer or answer has been applied.
    bool hasRemoteDescription() const { return m_hasRemoteDescription; }
    IceConnectionState iceConnectionState() const { return m_ice; }
    VideoRenderer *renderer() const { return m_renderer; }

    // Sender adaptation state (for logs and tests).
    RateControl::Output sendRate() const { return m_rate.current(); }

Q_SIGNALS:
    void signalingStateChanged(rtc::SignalingState state);
    void iceConnectionStateChanged(rtc::IceConnectionState state);
    void iceCandidate(const rtc::IceCandidate &candidate);
    void negotiationNeeded();
    void dataChannel(rtc::DataChannel *channel);
    // The remote video track started; frames follow on renderer().
    void videoTrack(rtc::VideoRenderer *renderer);
    void videoTrackRemoved(rtc::VideoRenderer *renderer);

private:
    friend struct PcShared;
    friend class DataChannel;
    void onSignalingNotify();
    void onIceNotify();
    void onIncomingPad(GstPad *pad);
    void onRemoteDataChannel(GstWebRTCDataChannel *ch);
    void adaptTick();
    void applyRate(const RateControl::Output &out);
    void sdpOp(bool offer, SdpCallback cb);
    void setDescription(bool local, const SessionDescription &desc, DoneCallback cb);
    void fillStats(QList<StatsReport> &reports);
    GstElement *buildCapture(const ScreenSource &source, const VideoEncoding &encoding, QString *error);

    Configuration m_config;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_capture = nullptr;      // capture+encode bin
    GstElement *m_encoder = nullptr;
    GstElement *m_videoRate = nullptr;    // videorate
    GstElement *m_scaleCaps = nullptr;    // capsfilter after videoscale
    GstElement *m_recvBin = nullptr;
    GstPad *m_videoSink = nullptr;        // webrtcbin's sink pad of the video sender
    std::shared_ptr<PcShared> m_shared;
    QList<QPointer<DataChannel>> m_localChannels;
    QList<QPointer<DataChannel>> m_remoteChannels;
    QPointer<VideoRenderer> m_renderer;
    SignalingState m_signaling = SignalingState::Stable;
    IceConnectionState m_ice = IceConnectionState::New;
    ScreenSource m_source;
    VideoEncoding m_encoding;
    quint32 m_ssrc = 0;   // of the video sender
    RateControl m_rate;
    QTimer m_adaptTimer;
    bool m_closed = false;
    bool m_hasRemoteDescription = false;
};

}  // namespace rtc
