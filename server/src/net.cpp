#include "net.h"

#include "server_log.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <QtEndian>

namespace {
const char *reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
}

HttpResponse HttpResponse::json(int status, const QJsonObject &body)
{
    HttpResponse r;
    r.status = status;
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse HttpResponse::error(int status, const QString &message)
{
    QJsonObject o;
    o.insert(QStringLiteral("error"), message);
    o.insert(QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}});
    return json(status, o);
}

Connection::Connection(QTcpSocket *socket, ConnectionHandler *handler, const NetLimits *limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(handler), m_limits(limits)
{
    m_socket->setParent(this);
    m_peer = m_socket->peerAddress();
    if (m_peer.protocol() == QAbstractSocket::IPv6Protocol) {
        bool ok = false;
        const QHostAddress v4(m_peer.toIPv4Address(&ok));
        if (ok)
            m_peer = v4;
    }
    m_activity.start();
    m_since.start();
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::finish);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
}

Connection::~Connection() = default;

QString Connection::peerText() const { return m_peer.toString(); }

bool Connection::expired() const
{
    switch (m_state) {
    case State::Http:
        if (m_requestStarted || m_in.size() > 0)
            return m_since.elapsed() > m_limits->requestTimeoutMs;
        return m_activity.elapsed() > m_limits->httpIdleMs;
    case State::Busy:
        return false;
    case State::WebSocket:
        return m_activity.elapsed() > m_limits->wsIdleMs;
    case State::Closing:
        return m_activity.elapsed() > 5000;
    case State::Closed:
        return false;
    }
    return false;
}

void Connection::abort()
{
    if (m_state == State::Closed)
        return;
    m_socket->abort();
    finish();
}

void Connection::finish()
{
    if (m_state == State::Closed)
        return;
    const bool wasWs = m_state == State::WebSocket || (m_state == State::Closing && session);
    m_state = State::Closed;
    if (wasWs || session)
        m_handler->closed(this);
    deleteLater();
}

void Connection::onReadyRead()
{
    if (m_state == State::Closed)
        return;
    m_activity.restart();
    if (m_state == State::Http && m_in.isEmpty() && !m_requestStarted) {
        m_requestStarted = true;
        m_since.restart();
    }
    m_in += m_socket->readAll();
    if (m_state == State::Http)
        processHttp();
    else if (m_state == State::WebSocket || m_state == State::Closing)
        processWs();
    else if (m_in.size() > m_limits->maxHeaderBytes + m_limits->maxBodyBytes)
        abort(); // pipelining far ahead of a pending answer
}

void Connection::httpFail(int status, const QString &message)
{
    m_keepAlive = false;
    m_state = State::Busy;
    respond(HttpResponse::error(status, message));
}

void Connection::processHttp()
{
    while (m_state == State::Http && !m_in.isEmpty()) {
        const int end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > m_limits->maxHeaderBytes)
                httpFail(431, QStringLiteral("request header too large"));
            return;
        }
        if (end > m_limits->maxHeaderBytes) {
            httpFail(431, QStringLiteral("request header too large"));
            return;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        const QList<QByteArray> rl = lines.value(0).trimmed().split(' ');
        if (rl.size() != 3 || !rl[2].startsWith("HTTP/1.") || !rl[1].startsWith('/')) {
            httpFail(400, QStringLiteral("malformed request line"));
            return;
        }
        HttpRequest req;
        req.method = rl[0];
        req.peer = m_peer;
        const QByteArray target = rl[1];
        const int qm = target.indexOf('?');
        req.path = QUrl::fromPercentEncoding(qm < 0 ? target : target.left(qm));
        if (qm >= 0)
            req.query = QUrlQuery(QString::fromUtf8(target.mid(qm + 1)));
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty())
                continue;
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                httpFail(400, QStringLiteral("malformed header"));
                return;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (req.headers.contains(name))
                req.headers[name] += ", " + value;
            else
                req.headers.insert(name, value);
        }
        const bool http10 = rl[2] == "HTTP/1.0";
        const QByteArray conn = req.header("connection").toLower();
        m_keepAlive = http10 ? conn.contains("keep-alive") : !conn.contains("close");
        if (req.headers.contains("transfer-encoding")) {
            httpFail(411, QStringLiteral("chunked request bodies are not accepted; send Content-Length"));
            return;
        }
        qint64 length = 0;
        if (req.headers.contains("content-length")) {
            bool ok = false;
            const QByteArray cl = req.header("content-length");
            length = cl.toLongLong(&ok);
            if (!ok || length < 0 || cl.contains(',')) {
                httpFail(400, QStringLiteral("invalid Content-Length"));
                return;
            }
        }
        if (length > m_limits->maxBodyBytes) {
            httpFail(413, QStringLiteral("request body too large"));
            return;
        }
        if (m_in.size() < end + 4 + length)
            return; // wait for the rest of the body
        req.body = m_in.mid(end + 4, int(length));
        m_in.remove(0, end + 4 + int(length));
        m_requestStarted = !m_in.isEmpty();
        m_since.restart();

        const QByteArray upgradeHdr = req.header("upgrade").toLower();
        if (req.path == QLatin1String("/socket/websocket") && upgradeHdr.contains("websocket")) {
            upgrade(req);
            return;
        }
        m_state = State::Busy;
        m_handler->httpRequest(this, req);
    }
}

void Connection::respond(const HttpResponse &resp)
{
    if (m_state != State::Busy && m_state != State::Http)
        return;
    QByteArray out;
    out.reserve(256 + resp.body.size());
    out += "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonPhrase(resp.status) + "\r\n";
    if (!resp.body.isEmpty() || resp.status >= 200)
        out += "Content-Type: " + resp.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &h : resp.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (!m_keepAlive)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += resp.body;
    m_socket->write(out);
    if (!m_keepAlive) {
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Http;
    m_since.restart();
    m_activity.restart();
    if (!m_in.isEmpty()) {
        m_requestStarted = true;
        QMetaObject::invokeMethod(this, [this] {
            if (m_state == State::Http)
                processHttp();
        }, Qt::QueuedConnection);
    }
}

void Connection::upgrade(const HttpRequest &req)
{
    const QByteArray key = req.header("sec-websocket-key");
    const QByteArray version = req.header("sec-websocket-version");
    if (req.method != "GET" || key.isEmpty()) {
        httpFail(400, QStringLiteral("bad WebSocket upgrade"));
        return;
    }
    if (!version.isEmpty() && version != "13") {
        HttpResponse r = HttpResponse::error(426, QStringLiteral("unsupported WebSocket version"));
        r.headers << qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13"));
        m_keepAlive = false;
        m_state = State::Busy;
        respond(r);
        return;
    }
    // The accept value is computed from whatever key was sent (some clients
    // send shorter keys than RFC 6455 asks for).
    const QByteArray accept = QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                                       QCryptographicHash::Sha1).toBase64();
    m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    m_state = State::WebSocket;
    m_activity.restart();
    m_handler->wsOpened(this);
    if (!m_in.isEmpty() && m_state == State::WebSocket)
        processWs();
}

void Connection::processWs()
{
    while (m_state == State::WebSocket || m_state == State::Closing) {
        if (m_in.size() < 2)
            return;
        const quint8 b0 = quint8(m_in[0]);
        const quint8 b1 = quint8(m_in[1]);
        const bool fin = b0 & 0x80;
        const quint8 opcode = b0 & 0x0f;
        const bool masked = b1 & 0x80;
        quint64 len = b1 & 0x7f;
        int pos = 2;
        if (b0 & 0x70) {
            closeWebSocket(1002, "reserved bits");
            return;
        }
        if (len == 126) {
            if (m_in.size() < 4)
                return;
            len = qFromBigEndian<quint16>(m_in.constData() + 2);
            pos = 4;
        } else if (len == 127) {
            if (m_in.size() < 10)
                return;
            len = qFromBigEndian<quint64>(m_in.constData() + 2);
            pos = 10;
        }
        if (!masked) {
            closeWebSocket(1002, "client frames must be masked");
            return;
        }
        const bool control = opcode & 0x08;
        if (control && (!fin || len > 125)) {
            closeWebSocket(1002, "bad control frame");
            return;
        }
        if (len > quint64(m_limits->maxWsMessageBytes) || quint64(m_fragments.size()) + len > quint64(m_limits->maxWsMessageBytes)) {
            closeWebSocket(1009, "message too big");
            return;
        }
        if (quint64(m_in.size()) < quint64(pos) + 4 + len)
            return;
        const char *mask = m_in.constData() + pos;
        QByteArray payload = m_in.mid(pos + 4, int(len));
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ mask[i & 3]);
        m_in.remove(0, pos + 4 + int(len));

        switch (opcode) {
        case 0x0: // continuation
            if (!m_fragOpcode) {
                closeWebSocket(1002, "unexpected continuation");
                return;
            }
            m_fragments += payload;
            if (fin) {
                const quint8 op = m_fragOpcode;
                m_fragOpcode = 0;
                const QByteArray msg = std::exchange(m_fragments, QByteArray());
                if (op == 0x1 && m_state == State::WebSocket)
                    m_handler->wsText(this, msg);
            }
            break;
        case 0x1:
        case 0x2:
            if (m_fragOpcode) {
                closeWebSocket(1002, "interleaved message");
                return;
            }
            if (fin) {
                if (opcode == 0x1 && m_state == State::WebSocket)
                    m_handler->wsText(this, payload);
            } else {
                m_fragOpcode = opcode;
                m_fragments = payload;
            }
            break;
        case 0x8: {
            quint16 code = 1000;
            if (payload.size() >= 2)
                code = qFromBigEndian<quint16>(payload.constData());
            if (m_state == State::WebSocket) {
                QByteArray reply(2, Qt::Uninitialized);
                qToBigEndian<quint16>(code, reply.data());
                writeFrame(0x8, reply);
            }
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            return;
        }
        case 0x9:
            writeFrame(0xA, payload);
            break;
        case 0xA:
            break;
        default:
            closeWebSocket(1002, "unknown opcode");
            return;
        }
    }
}

void Connection::writeFrame(quint8 opcode, const QByteArray &payload)
{
    if (m_state == State::Closed)
        return;
    QByteArray out;
    out.reserve(payload.size() + 10);
    out += char(0x80 | opcode);
    const qint64 n = payload.size();
    if (n < 126) {
        out += char(n);
    } else if (n < 65536) {
        out += char(126);
        char b[2];
        qToBigEndian<quint16>(quint16(n), b);
        out.append(b, 2);
    } else {
        out += char(127);
        char b[8];
        qToBigEndian<quint64>(quint64(n), b);
        out.append(b, 8);
    }
    out += payload;
    m_socket->write(out);
    if (m_socket->bytesToWrite() > m_limits->maxPendingWrite) {
        slog::warn(QStringLiteral("closing slow consumer %1").arg(peerText()));
        abort();
    }
}

void Connection::sendText(const QByteArray &utf8)
{
    if (m_state == State::WebSocket)
        writeFrame(0x1, utf8);
}

void Connection::closeWebSocket(quint16 code, const QByteArray &reason)
{
    if (m_state != State::WebSocket)
        return;
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(code, payload.data());
    payload += reason.left(120);
    writeFrame(0x8, payload);
    m_state = State::Closing;
    m_activity.restart();
    m_socket->disconnectFromHost();
}

Listener::Listener(ConnectionHandler *handler, const NetLimits &limits, QObject *parent)
    : QTcpServer(parent), m_handler(handler), m_limits(limits)
{
    m_sweep.setInterval(2000);
    connect(&m_sweep, &QTimer::timeout, this, &Listener::sweep);
    m_sweep.start();
}

void Listener::incomingConnection(qintptr fd)
{
    if (m_count >= m_max) {
        QTcpSocket s;
        s.setSocketDescriptor(fd);
        s.abort();
        slog::warn(QStringLiteral("connection refused: limit of %1 reached").arg(m_max));
        return;
    }
    QTcpSocket *socket;
    if (m_useTls) {
        auto *ssl = new QSslSocket;
        if (!ssl->setSocketDescriptor(fd)) {
            delete ssl;
            return;
        }
        ssl->setSslConfiguration(m_tls);
        connect(ssl, &QSslSocket::sslErrors, ssl, [ssl](const QList<QSslError> &) { ssl->abort(); });
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            return;
        }
    }
    // Small frames go out at once (no Nagle delay on relayed messages).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *c = new Connection(socket, m_handler, &m_limits, this);
    ++m_count;
    connect(c, &QObject::destroyed, this, [this] { --m_count; });
}

void Listener::sweep()
{
    const auto conns = findChildren<Connection *>(QString(), Qt::FindDirectChildrenOnly);
    for (Connection *c : conns)
        if (c->expired())
            c->abort();
}
