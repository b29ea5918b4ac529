#pragma once
#include <QByteArray>
#include <QString>

// What a transfer needs from its session: the two sends of the data channels
// and the identities that name the transfer. The session (Host) implements it;
// tests wire two ends back to back.
class TransferLink {
public:
    virtual ~TransferLink() = default;
    // One text message on the control channel (RTCsendMessage).
    virtual void sendText(const QString &text) = 0;
    // One binary message on "DataChannelFT" (RTCSendFile); false when there
    // is no such channel.
    virtual bool sendFileChunk(const QByteArray &bytes) = 0;
    // The session's peer ID (its key in the local peer's table of hosts).
    virtual QString hostPeerId() const = 0;
    // The remote computer's idRemote.
    virtual QString remoteId() const = 0;
    // The remote computer's device kind: "PC", "MAC", "ADR" or "IOS".
    virtual QString remoteDevice() const = 0;
};
