#pragma once
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "signalling/ws_frame.h"

// Timings of a client connection; the defaults are the product's.
struct WsTimings {
    int pingIntervalMs = 5000;      // after open and after each pong
    int pongTimeoutMs = 5000;       // no pong within this after a ping: close with 1001
    int handshakeTimeoutMs = 10000; // TCP + TLS + upgrade answer
    int closeTimeoutMs = 2000;      // wait for the server to end the TCP link after a close
};

// One WebSocket connection in the client role over a TLS (or, for http/ws
// URLs, plain) TCP socket: the upgrade request, RFC 6455 framing, ping/pong
// keep-alive and the close handshake.
//
// Lifecycle: open() -> opened() or failed(error); after opened(), text
// messages arrive through textReceived() and the end through closed(code,
// reason) exactly once. `code` is the close code the server sent (1005 for a
// close frame without one) or 1001 when none arrived.
class WsClientConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Handshaking, Open, Closing, Closed };

    explicit WsClientConnection(QObject *parent = nullptr);
    ~WsClientConnection() override;

    void setTimings(const WsTimings &t) { m_timings = t; }
    void setMaxMessageSize(qint64 bytes) { m_maxMessage = bytes; }

    // Starts the connection. `key` goes into Sec-WebSocket-Key as it is.
    void open(const QUrl &url, const QByteArray &key, const QSslConfiguration &tls);
    // Sends one text frame; false when the connection is not open.
    bool sendText(const QString &text);
    // Starts a close handshake; no code means an empty close frame.
    void close(std::optional<int> code = std::nullopt, const QString &reason = {});
    // Drops the link at once (closed() still follows once when it was open).
    void abort();

    State state() const { return m_state; }
    QString handshakeStatusLine() const { return m_statusLine; }

Q_SIGNALS:
    void opened();
    void failed(const QString &error);
    void textReceived(const QString &text);
    void closed(int code, const QString &reason);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError e);
    void onSslErrors(const QList<QSslError> &errors);
    void handleHandshakeBytes();
    void handleFrames(const QByteArray &bytes);
    void fail(const QString &error);
    void finish();
    void sendPing();
    void writeFrame(ws::Opcode op, const QByteArray &payload);

    QSslSocket *m_socket = nullptr;
    bool m_tls = true;
    QUrl m_url;
    QByteArray m_key;
    State m_state = State::Idle;
    WsTimings m_timings;
    qint64 m_maxMessage = 16 * 1024 * 1024;
    QByteArray m_handshakeBuf;
    QString m_statusLine;
    std::optional<ws::FrameReader> m_reader;
    QTimer m_handshakeTimer;
    QTimer m_pingTimer;
    QTimer m_pongTimer;
    QTimer m_closeTimer;
    std::optional<int> m_receivedCode;
    QString m_receivedReason;
    bool m_closeReceived = false;
    bool m_closeSent = false;
    QString m_sslProblem;
};
