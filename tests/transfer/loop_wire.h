#pragma once
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <functional>

#include "transfer/file_stream_collection.h"
#include "transfer/transfer_link.h"

// One end of an in-process wire between two FileStreamCollections. Messages
// are delivered on the event loop, like data-channel messages. The file
// channel can drop a share of its messages and swap neighbours.
class LoopWire : public TransferLink {
public:
    LoopWire(QString hostPeer, QString remote, QString device = QStringLiteral("MAC"))
        : m_hostPeer(std::move(hostPeer)), m_remote(std::move(remote)), m_device(std::move(device))
    {
    }
    void connectTo(FileStreamCollection *peer) { m_peer = peer; }
    // Or hand every message to a function (a whole browser end).
    void connectTo(QObject *context, std::function<void(const QByteArray &, bool)> sink)
    {
        m_context = context;
        m_sink = std::move(sink);
    }

    void sendText(const QString &text) override
    {
        sentTexts << text;
        deliver(text.toUtf8(), false);
    }
    bool sendFileChunk(const QByteArray &bytes) override
    {
        ++chunksSent;
        if (dropRate > 0 && m_rng.generateDouble() < dropRate) {
            ++chunksDropped;
            return true;
        }
        if (swapRate > 0 && m_held.isEmpty() && m_rng.generateDouble() < swapRate) {
            m_held = bytes; // goes after the next chunk
            return true;
        }
        deliver(bytes, true);
        if (!m_held.isEmpty()) {
            deliver(m_held, true);
            m_held.clear();
        }
        return true;
    }
    QString hostPeerId() const override { return m_hostPeer; }
    QString remoteId() const override { return m_remote; }
    QString remoteDevice() const override { return m_device; }

    double dropRate = 0;
    double swapRate = 0;
    int chunksSent = 0;
    int chunksDropped = 0;
    QStringList sentTexts;

private:
    void deliver(const QByteArray &payload, bool binary)
    {
        if (m_sink) {
            auto sink = m_sink;
            QMetaObject::invokeMethod(m_context, [sink, payload, binary] { sink(payload, binary); }, Qt::QueuedConnection);
            return;
        }
        QPointer<FileStreamCollection> peer = m_peer;
        QMetaObject::invokeMethod(
            m_peer, [peer, payload, binary] { if (peer) peer->parseFiles(payload, binary); }, Qt::QueuedConnection);
    }
    QString m_hostPeer, m_remote, m_device;
    FileStreamCollection *m_peer = nullptr;
    QObject *m_context = nullptr;
    std::function<void(const QByteArray &, bool)> m_sink;
    QRandomGenerator m_rng{20240501};
    QByteArray m_held;
};
