#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "session/rtc_peer_connection.h"

// The WebRTC peer connection of one Host with the data channels this end
// created, and the ICE candidates that arrived before the connection.
class Session : public QObject {
    Q_OBJECT
public:
    static constexpr const char *controlChannel = "DataChannel";
    static constexpr const char *inputChannel = "DataChannelDE";
    static constexpr const char *fileChannel = "DataChannelFT";

    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // Creates and starts the peer connection; false (and none) on failure.
    bool createPeerConnection(const rtc::Configuration &config, QString *error = nullptr);
    // The three channels, in order: ordered, at most 3 retransmissions, "sctp".
    void createChannels();

    rtc::PeerConnection *peerConnection() const { return m_pc; }
    const QList<QPointer<rtc::DataChannel>> &channels() const { return m_channels; }
    QList<rtc::IceCandidate> queuedCandidates;

    // Frames one message by its category digit and sends it on the right
    // channel; anything that cannot be sent is dropped silently.
    void RTCsendMessage(const QString &text);
    // One binary frame on "DataChannelFT"; throws std::runtime_error when the
    // channel does not exist.
    void RTCSendFile(const QByteArray &bytes);

    // Framing rules (exposed for tests).
    enum class Encoding { None, Text, Binary };
    static QString channelLabelFor(const QString &text);
    static Encoding encodingFor(const QString &text);

    // Clears the channel list and closes the connection.
    void close();

Q_SIGNALS:
    // Every message received on any of the session's channels, local or remote.
    void messageReceived(const QByteArray &data, bool binary, const QString &channelLabel);

private:
    void watchChannel(rtc::DataChannel *ch);
    rtc::DataChannel *channel(const QString &label) const;
    QPointer<rtc::PeerConnection> m_pc;
    QList<QPointer<rtc::DataChannel>> m_channels;
};
