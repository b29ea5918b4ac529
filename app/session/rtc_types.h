#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Plain value types of the peer-connection layer, shaped like their WebRTC
// counterparts so the session code reads like any WebRTC client.
namespace rtc {

enum class SignalingState { Stable, Closed, HaveLocalOffer, HaveRemoteOffer, HaveLocalPranswer, HaveRemotePranswer };
enum class IceConnectionState { New, Checking, Connected, Completed, Failed, Disconnected, Closed };

QString toString(SignalingState s);
QString toString(IceConnectionState s);

struct IceServer {
    QStringList urls;
    QString username;
    QString credential;
};

struct Configuration {
    QList<IceServer> iceServers;
    QString iceTransportPolicy = QStringLiteral("all");
    int iceCandidatePoolSize = 10;
    // Addresses ICE may gather; empty lets libnice pick every interface.
    QStringList localAddresses;
    bool iceTcp = false;
};

struct SessionDescription {
    QString type;   // "offer" / "answer"
    QString sdp;
    bool isNull() const { return type.isEmpty() && sdp.isEmpty(); }
};

struct IceCandidate {
    QString candidate;
    QString sdpMid;
    int sdpMLineIndex = 0;
};

// Send limits of the one video encoding.
struct VideoEncoding {
    QString rid = QStringLiteral("high");
    int maxBitrate = 1200000;
    int maxFramerate = 15;
    double scaleResolutionDownBy = 1.0;
};

// What to capture: an X11 display region, the pointer left out.
struct ScreenSource {
    QString displayName;   // X display (":1"); empty = $DISPLAY
    int x = 0, y = 0, width = 0, height = 0;
    int captureFps = 15;
};

using StatsReport = QVariantMap;   // one RTCStats dictionary ("type", "id", ...)

}  // namespace rtc
