#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "session/host.h"

// In-process signalling between two Hosts: what one sends is relayed to the
// other as the signalling service would, one event-loop turn later.
struct LoopLink : HostPeerLink {
    QPointer<Host> *peer = nullptr;   // where messages go
    QStringList sent;
    QMap<QString, Host *> registry;
    bool hostRole = false;
    int endedCount = 0;
    // Candidates are held back until released (to test early candidates).
    bool holdCandidates = false;
    QList<QJsonObject> held;

    void sendSignal(const QString &text) override
    {
        sent << text;
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (holdCandidates && o.value(QStringLiteral("type")).toString() == QLatin1String("candidate")) {
            held << o;
            return;
        }
        deliver(o);
    }
    void deliver(const QJsonObject &o)
    {
        QPointer<Host> target = *peer;
        QTimer::singleShot(0, target.data(), [target, o] {
            if (target)
                target->onMessageFromSocket(o);
        });
    }
    QVariantList iceServers() const override { return {}; }
    void registerHost(const QString &id, Host *h) override { registry.insert(id, h); }
    void unregisterHost(const QString &id, Host *) override { registry.remove(id); }
    bool isHost() const override { return hostRole; }
    void incomingSessionEnded() override
    {
        hostRole = false;
        ++endedCount;
    }
};
