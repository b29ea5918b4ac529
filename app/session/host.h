#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>

class Peer;

// One remote-control session with one remote peer, as host or as viewer.
// (Minimal form: the transport fills it in.)
class Host : public QObject {
    Q_OBJECT
public:
    // Registers itself in parent->hosts under id.
    Host(Peer *parent, const QString &id);
    ~Host() override;

    // One relayed signalling "message" object ("init", "offer", "answer", "candidate", "peers").
    void onMessageFromSocket(const QJsonObject &message);
    void closeHost();
    QString toString() const { return peerId; }

    QString peerId;
    Peer *parent = nullptr;
};
