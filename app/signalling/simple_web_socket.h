#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "signalling/ws_client_connection.h"

class Logger;

// The application's one connection to the signalling service: a WebSocket
// over TLS opened with its own upgrade request, kept alive with pings,
// reporting open, message and close to three callbacks. No automatic
// reconnect here; the owner decides from the close code.
class SimpleWebSocket : public QObject {
    Q_OBJECT
public:
    SimpleWebSocket(QString url, Logger *logger = nullptr, QObject *parent = nullptr);
    ~SimpleWebSocket() override;

    QString url;
    std::function<void()> onOpen;
    std::function<void(const QString &message)> onMessage;
    std::function<void(int code, const QString &reason)> onClose;

    // Completes when the attempt has finished, opened or not; never fails.
    // A failed attempt reports onClose(500, error text). A call while an
    // attempt runs waits for that attempt; a call while open replaces the
    // connection (the old one reports its close first).
    QCoro::Task<void> connect();
    // One text frame when a connection is open; otherwise nothing.
    void send(const QString &text);
    // Normal close without code or reason; nothing when not open.
    void close();

    // The current connection, or nullptr.
    WsClientConnection *socket() const { return m_conn; }
    bool isOpen() const { return m_conn && m_conn->state() == WsClientConnection::State::Open; }
    bool isConnecting() const { return m_attempt != nullptr; }

    // Tests shorten the keep-alive and time-outs.
    void setTimings(const WsTimings &t) { m_timings = t; }
    const WsTimings &timings() const { return m_timings; }

    // 8 random values in 0..254, base64, lower case: 12 characters.
    static QString makeHandshakeKey();

Q_SIGNALS:
    // Emitted when an attempt ends (after onOpen or onClose(500, ...)).
    void attemptFinished();

private:
    // Starts the upgrade; the result arrives through attemptFinished().
    void _connectForSelfSignedCert();
    void adopt(WsClientConnection *conn);
    Logger &log() const;

    Logger *m_logger;
    WsTimings m_timings;
    QPointer<WsClientConnection> m_conn;      // open (or closing) connection
    QPointer<WsClientConnection> m_attempt;   // connection being opened
};
