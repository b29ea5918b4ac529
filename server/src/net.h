#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

class QTcpSocket;
class Connection;

struct HttpRequest {
    QByteArray method;
    QString path;          // percent-decoded path, without query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QHostAddress peer;
    QByteArray header(const char *name) const { return headers.value(QByteArray(name)); }
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    static HttpResponse json(int status, const QJsonObject &body);
    // {"error": message, "errors": [{"message": message}]}
    static HttpResponse error(int status, const QString &message);
};

// What the server does with what arrives on a connection.
class ConnectionHandler {
public:
    virtual ~ConnectionHandler() = default;
    // Must lead to exactly one Connection::respond (possibly later).
    virtual void httpRequest(Connection *c, const HttpRequest &req) = 0;
    virtual void wsOpened(Connection *c) = 0;
    virtual void wsText(Connection *c, const QByteArray &text) = 0;
    virtual void closed(Connection *c) = 0;
};

struct NetLimits {
    int maxHeaderBytes = 16 * 1024;
    int maxBodyBytes = 64 * 1024;
    int maxWsMessageBytes = 1024 * 1024;
    qint64 requestTimeoutMs = 15000; // TLS handshake + one complete request
    qint64 httpIdleMs = 30000;
    qint64 wsIdleMs = 60000;
    qint64 maxPendingWrite = 8 * 1024 * 1024;
};

// One client socket: HTTP/1.1 requests until it upgrades to a WebSocket on
// "/socket/websocket". Framing is done here (server role, RFC 6455).
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket *socket, ConnectionHandler *handler, const NetLimits *limits, QObject *parent);
    ~Connection() override;

    void respond(const HttpResponse &resp);
    void sendText(const QByteArray &utf8);
    void closeWebSocket(quint16 code, const QByteArray &reason = {});
    void abort();

    bool isWebSocket() const { return m_state == State::WebSocket; }
    QHostAddress peerAddress() const { return m_peer; }
    QString peerText() const;
    qint64 idleMs() const { return m_activity.elapsed(); }
    bool expired() const;

    // Owned by the signalling layer while this is a WebSocket.
    void *session = nullptr;

private:
    enum class State { Http, Busy, WebSocket, Closing, Closed };
    void onReadyRead();
    void processHttp();
    void processWs();
    void upgrade(const HttpRequest &req);
    void writeFrame(quint8 opcode, const QByteArray &payload);
    void httpFail(int status, const QString &message);
    void finish();

    QTcpSocket *m_socket;
    ConnectionHandler *m_handler;
    const NetLimits *m_limits;
    QHostAddress m_peer;
    QByteArray m_in;
    QByteArray m_fragments;
    quint8 m_fragOpcode = 0;
    State m_state = State::Http;
    bool m_keepAlive = true;
    bool m_requestStarted = false;
    QElapsedTimer m_activity; // last byte received
    QElapsedTimer m_since;    // start of the current request
};

// The listening socket (TLS unless plain loopback was asked for).
class Listener : public QTcpServer {
    Q_OBJECT
public:
    Listener(ConnectionHandler *handler, const NetLimits &limits, QObject *parent = nullptr);
    void setTls(const QSslConfiguration &conf) { m_tls = conf; m_useTls = true; }
    void setMaxConnections(int n) { m_max = n; }
    int connectionCount() const { return m_count; }

protected:
    void incomingConnection(qintptr fd) override;

private:
    void sweep();
    ConnectionHandler *m_handler;
    NetLimits m_limits;
    QSslConfiguration m_tls;
    bool m_useTls = false;
    int m_max = 20000;
    int m_count = 0;
    QTimer m_sweep;
};
