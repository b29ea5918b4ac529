#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

class Connection;
class Listener;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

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
// "/socket/websocket". Framing is done here (server role, RFC 6455). The
// socket is non-blocking and driven by the listener's epoll set (edge
// triggered); TLS, when on, is OpenSSL over the same descriptor.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(int fd, SSL *ssl, const QHostAddress &peer, ConnectionHandler *handler, const NetLimits *limits,
               Listener *parent);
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
    friend class Listener;
    enum class State { Http, Busy, WebSocket, Closing, Closed };
    void onEvents(quint32 events);
    bool handshake();
    void readInput(bool toEnd);
    void processInput();
    void processHttp();
    void processWs();
    void upgrade(const HttpRequest &req);
    void writeFrame(quint8 opcode, const QByteArray &payload);
    void writeRaw(const char *data, qsizetype size);
    void flush();
    void disconnectFromHost();
    void shutdownWrite();
    void httpFail(int status, const QString &message);
    void finish();

    int m_fd;
    SSL *m_ssl;
    ConnectionHandler *m_handler;
    const NetLimits *m_limits;
    Listener *m_listener;
    QHostAddress m_peer;
    QByteArray m_in;
    QByteArray m_out;        // not yet accepted by the kernel (or by TLS)
    QByteArray m_fragments;
    int m_sslRetryLen = 0;   // length of an SSL_write that must be repeated
    quint8 m_fragOpcode = 0;
    State m_state = State::Http;
    bool m_keepAlive = true;
    bool m_requestStarted = false;
    bool m_handshakeDone = false;
    bool m_closeWhenFlushed = false;
    bool m_writeShut = false;
    bool m_wasWebSocket = false;
    QElapsedTimer m_activity; // last byte received
    QElapsedTimer m_since;    // start of the current request (or of the TLS handshake)
};

// The listening socket (TLS unless plain loopback was asked for). Accepted
// sockets are watched by one epoll set, so the Qt event loop polls a handful
// of descriptors whatever the number of clients.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    Listener(ConnectionHandler *handler, const NetLimits &limits, QObject *parent = nullptr);
    ~Listener() override;
    // PEM certificate chain and private key; false with *error on failure.
    bool setTls(const QString &certificateFile, const QString &keyFile, QString *error);
    void setMaxConnections(int n) { m_max = n; }
    int connectionCount() const { return m_count; }

protected:
    void incomingConnection(qintptr fd) override;

private:
    friend class Connection;
    void dispatch();
    void sweep();
    ConnectionHandler *m_handler;
    NetLimits m_limits;
    SSL_CTX *m_ctx = nullptr;
    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_max = 20000;
    int m_count = 0;
    QTimer m_sweep;
};
