/*
 * A single-threaded HTTP/1.1 and WebSocket server over epoll, with optional TLS through OpenSSL.
 * Listener uses QTcpServer only to accept sockets: each descriptor is made non-blocking, wrapped
 * in an optional SSL object and a Connection, and registered edge-triggered in an epoll set. The
 * epoll descriptor is watched by a QSocketNotifier, and dispatch hands the ready events to
 * Connection::onEvents. A Connection moves from Http to Busy while the ConnectionHandler owns a
 * request, back to Http for keep-alive, or on to WebSocket after an upgrade, and finally through
 * Closing to Closed. Input collects in m_in and output in m_out. A periodic sweep aborts
 * connections whose state-specific time limit has passed, and finished connections delete
 * themselves later, so pointers stay valid within one event batch.
 */
#include "net.h"

#include "server_log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtEndian>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char *reasonPhrase(int status)
{
    // Codes not listed get the generic "Status", so the status line stays well-formed for any
    // code.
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
    // The message is given twice, for example {"error":"x","errors":[{"message":"x"}]}, so clients
    // that read either field find it.
    o.insert(QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}});
    return json(status, o);
}

Connection::Connection(int fd, SSL *ssl, const QHostAddress &peer, ConnectionHandler *handler,
                       const NetLimits *limits, Listener *parent)
    : QObject(parent), m_fd(fd), m_ssl(ssl), m_handler(handler), m_limits(limits), m_listener(parent), m_peer(peer)
{
    if (m_peer.protocol() == QAbstractSocket::IPv6Protocol) {
        bool ok = false;
        const QHostAddress v4(m_peer.toIPv4Address(&ok));
        if (ok)
            m_peer = v4;
    }
    // Plain sockets have no handshake. m_activity measures time since the last I/O, and m_since
    // measures time since the current request began.
    m_handshakeDone = m_ssl == nullptr;
    m_activity.start();
    m_since.start();
}

// Releases resources for connections deleted without going through finish, as in the Listener
// destructor or a failed epoll registration. finish resets both the descriptor and the SSL
// pointer, so nothing is freed twice.
Connection::~Connection()
{
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_fd >= 0)
        ::close(m_fd);
}

QString Connection::peerText() const { return m_peer.toString(); }

bool Connection::expired() const
{
    switch (m_state) {
    case State::Http:
        // While the TLS handshake is unfinished or a request has partly arrived, the whole request
        // is timed from m_since. Otherwise the idle keep-alive limit applies.
        if (!m_handshakeDone || m_requestStarted || m_in.size() > 0)
            return m_since.elapsed() > m_limits->requestTimeoutMs;
        return m_activity.elapsed() > m_limits->httpIdleMs;
    case State::Busy:
        // A connection that is Busy waits on the handler's respond and is never timed out here.
        return false;
    case State::WebSocket:
        return m_activity.elapsed() > m_limits->wsIdleMs;
    case State::Closing:
        // Gives the peer 5 seconds after the half-close to end its side.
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
    // Pending output is discarded, so nothing more is sent before the socket closes.
    m_out.clear();
    finish();
}

void Connection::finish()
{
    if (m_state == State::Closed)
        return;
    // This is computed before the state changes; a Closing connection counts as a WebSocket only
    // if it has a session.
    const bool wasWs = m_state == State::WebSocket || (m_state == State::Closing && session);
    m_state = State::Closed;
    // The descriptor is removed from epoll before it is closed, because once closed it can no
    // longer be named to epoll_ctl.
    if (m_fd >= 0) {
        ::epoll_ctl(m_listener->m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    m_in.clear();
    m_out.clear();
    m_fragments.clear();
    // The handler hears about the closure only for WebSockets or connections with a non-null
    // session; plain HTTP connections close silently.
    if (wasWs || session)
        m_handler->closed(this);
    // Deletion is deferred so that other events for this pointer in the current dispatch batch
    // still find a live object, which returns early in the Closed state.
    deleteLater();
}

void Connection::onEvents(quint32 events)
{
    if (m_state == State::Closed)
        return;
    // No application data moves until the TLS handshake completes. handshake returns false while
    // it waits for another edge.
    if (!m_handshakeDone && !handshake())
        return;
    // Edge triggered: drain what is readable, then push what is pending.
    if (m_ssl || (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        readInput(events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
    if (m_state != State::Closed && !m_out.isEmpty())
        flush();
}

bool Connection::handshake()
{
    // Clearing the error queue first makes SSL_get_error reflect only this call.
    ERR_clear_error();
    const int r = SSL_do_handshake(m_ssl);
    if (r == 1) {
        m_handshakeDone = true;
        return true;
    }
    const int e = SSL_get_error(m_ssl, r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        abort(); // failed handshakes end quietly, as before
    }
    return false;
}

// toEnd is set when the peer hung up or the socket reported an error. The loop then keeps reading
// until end of stream or EAGAIN instead of stopping after a short read.
void Connection::readInput(bool toEnd)
{
    static char buf[64 * 1024];
    bool eof = false;
    while (m_state != State::Closed) {
        qsizetype n;
        if (m_ssl) {
            ERR_clear_error();
            // 16 KiB is the largest TLS record. With edge triggering, the loop continues until
            // OpenSSL reports WANT_READ.
            const int r = SSL_read(m_ssl, buf, 16 * 1024);
            if (r > 0) {
                n = r;
            } else {
                const int e = SSL_get_error(m_ssl, r);
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                    break;
                ERR_clear_error();
                eof = true; // close_notify, reset or protocol error
                break;
            }
        } else {
            n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n == 0) {
                eof = true;
                break;
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    eof = true;
                break;
            }
        }
        m_activity.restart();
        // After a "Connection: close" response, incoming bytes are still read so that the peer's
        // end of stream is seen, but they are dropped.
        if (m_state == State::Closing && !m_wasWebSocket)
            continue; // an answered "Connection: close" request: discard
        // The first byte of a new request starts its request timer.
        if (m_state == State::Http && m_in.isEmpty() && !m_requestStarted) {
            m_requestStarted = true;
            m_since.restart();
        }
        m_in.append(buf, n);
        processInput();
        // A short plain read emptied the socket; new data raises a new edge.
        if (!m_ssl && !toEnd && n < qsizetype(sizeof buf))
            break;
    }
    if (eof && m_state != State::Closed)
        finish();
}

void Connection::processInput()
{
    // Input that arrives in the Busy state stays buffered until respond returns the connection to
    // Http.
    if (m_state == State::Http)
        processHttp();
    else if (m_state == State::WebSocket || m_state == State::Closing)
        processWs();
    else if (m_in.size() > m_limits->maxHeaderBytes + m_limits->maxBodyBytes)
        abort(); // pipelining far ahead of a pending answer
    if (m_in.isEmpty())
        m_in.clear(); // give the buffer back between messages
}

// Output is buffered while the handshake is unfinished and after the write side has been shut down
// or the connection closed. A flush is started only when the buffer was empty, because otherwise
// one is already waiting for an EPOLLOUT edge.
void Connection::writeRaw(const char *data, qsizetype size)
{
    if (m_state == State::Closed || m_writeShut || size <= 0)
        return;
    const bool idle = m_out.isEmpty();
    m_out.append(data, size);
    if (idle && m_handshakeDone)
        flush();
}

void Connection::flush()
{
    while (!m_out.isEmpty() && m_state != State::Closed) {
        qsizetype n;
        if (m_ssl) {
            // After WANT_READ or WANT_WRITE, OpenSSL requires the same length to be retried, so
            // m_sslRetryLen keeps it. The moving-write-buffer mode set in setTls allows m_out to
            // be reallocated in between.
            const int len = m_sslRetryLen ? m_sslRetryLen : int(std::min<qsizetype>(m_out.size(), 16 * 1024));
            ERR_clear_error();
            const int r = SSL_write(m_ssl, m_out.constData(), len);
            if (r <= 0) {
                const int e = SSL_get_error(m_ssl, r);
                if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
                    m_sslRetryLen = len;
                    return;
                }
                ERR_clear_error();
                finish();
                return;
            }
            m_sslRetryLen = 0;
            n = r;
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
            n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return; // EPOLLOUT edge resumes
                finish();
                return;
            }
        }
        // Partial writes are allowed, so only the bytes that were sent are removed from the front.
        if (n >= m_out.size())
            m_out.clear();
        else
            m_out.remove(0, n);
    }
    if (m_out.isEmpty() && m_closeWhenFlushed)
        shutdownWrite();
}

// Like QAbstractSocket::disconnectFromHost: what is pending goes out first.
void Connection::disconnectFromHost()
{
    // flush checks this flag and half-closes once the buffer is empty.
    m_closeWhenFlushed = true;
    if (m_out.isEmpty())
        shutdownWrite();
}

// Half-closes the write side only once. After finish the descriptor is -1 and nothing happens.
void Connection::shutdownWrite()
{
    if (m_writeShut || m_fd < 0)
        return;
    m_writeShut = true;
    if (m_ssl) {
        ERR_clear_error();
        SSL_shutdown(m_ssl); // close_notify, best effort
        ERR_clear_error();
    }
    // The peer sees the end of the stream and closes its side; the read of
    // that end (or the Closing time-out) releases the socket.
    ::shutdown(m_fd, SHUT_WR);
}

// Errors always end the connection: keep-alive is turned off, and the Busy state lets respond
// accept the reply, after which the connection moves to Closing and remaining input is never
// parsed.
void Connection::httpFail(int status, const QString &message)
{
    m_keepAlive = false;
    m_state = State::Busy;
    respond(HttpResponse::error(status, message));
}

void Connection::processHttp()
{
    // Handles pipelined requests one after another, but stops as soon as a request hands the
    // connection to the handler (Busy) or upgrades it.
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
        // Lines are split on LF and trimmed, which removes the CR. A request line must have
        // exactly three parts, such as "GET /x?y=1 HTTP/1.1".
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
        // Only the path is percent-decoded; the query is parsed separately by QUrlQuery.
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
            // Repeated headers are joined with ", ". Because of this, two Content-Length headers
            // become "5, 5", which the comma test below rejects.
            if (req.headers.contains(name))
                req.headers[name] += ", " + value;
            else
                req.headers.insert(name, value);
        }
        const bool http10 = rl[2] == "HTTP/1.0";
        const QByteArray conn = req.header("connection").toLower();
        // HTTP/1.0 closes unless it asks for keep-alive, while HTTP/1.1 stays open unless it asks
        // for close.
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
        // When the header is complete but the body is not, the request is parsed again from the
        // start once more bytes arrive.
        if (m_in.size() < end + 4 + length)
            return; // wait for the rest of the body
        req.body = m_in.mid(end + 4, int(length));
        m_in.remove(0, end + 4 + int(length));
        // Leftover bytes mean the next pipelined request has already started, so its timer counts
        // from now.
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

// A response that arrives after the connection was closed or upgraded is ignored.
void Connection::respond(const HttpResponse &resp)
{
    if (m_state != State::Busy && m_state != State::Http)
        return;
    QByteArray out;
    out.reserve(256 + resp.body.size());
    out += "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonPhrase(resp.status) + "\r\n";
    // A 1xx reply with an empty body is sent without Content-Type.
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
    writeRaw(out.constData(), out.size());
    // The write can fail and finish the connection, and after that nothing may touch the state.
    if (m_state == State::Closed)
        return;
    if (!m_keepAlive) {
        m_state = State::Closing;
        m_activity.restart();
        disconnectFromHost();
        return;
    }
    m_state = State::Http;
    m_since.restart();
    m_activity.restart();
    // Requests that were pipelined behind this one are parsed in a queued call, so respond returns
    // to the handler before the next httpRequest is dispatched.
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
    // A GET with a key is required. A missing version is accepted, while any version other than 13
    // gets a 426 that names the version supported.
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
    const QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Accept: " + accept + "\r\n\r\n";
    // The 101 reply goes out through writeRaw like any other bytes; it is queued if the handshake
    // or socket is not ready.
    writeRaw(head.constData(), head.size());
    if (m_state == State::Closed)
        return;
    m_state = State::WebSocket;
    m_wasWebSocket = true;
    m_activity.restart();
    // wsOpened may close the connection, so frames that came in with the upgrade request are
    // parsed only if it is still a WebSocket.
    m_handler->wsOpened(this);
    if (!m_in.isEmpty() && m_state == State::WebSocket)
        processWs();
}

void Connection::processWs()
{
    // Frame layout: byte 0 holds FIN, the reserved bits and the opcode; byte 1 holds MASK and a
    // 7-bit length, where 126 means a 16-bit length follows and 127 a 64-bit one. Example: a
    // masked 5-byte text frame is 0x81 0x85, a 4-byte mask and 5 bytes, 11 in all. Whenever a
    // frame is incomplete, the function returns and waits for more input.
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
        // The declared length is checked against the message limit before waiting for the payload,
        // so an oversized frame is refused without buffering it.
        if (len > quint64(m_limits->maxWsMessageBytes) || quint64(m_fragments.size()) + len > quint64(m_limits->maxWsMessageBytes)) {
            closeWebSocket(1009, "message too big");
            return;
        }
        if (quint64(m_in.size()) < quint64(pos) + 4 + len)
            return;
        const char *mask = m_in.constData() + pos;
        // The payload is unmasked by XOR with mask byte i mod 4.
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
                // Only text messages reach the handler; binary messages are reassembled and then
                // dropped. In the Closing state, frames are still parsed but not delivered.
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
            // The close code is echoed only when the peer started the close; the code is 1000 if
            // the peer gave none. In both cases the connection then half-closes.
            if (m_state == State::WebSocket) {
                QByteArray reply(2, Qt::Uninitialized);
                qToBigEndian<quint16>(code, reply.data());
                writeFrame(0x8, reply);
                if (m_state == State::Closed)
                    return;
            }
            m_state = State::Closing;
            disconnectFromHost();
            return;
        }
        case 0x9:
            // A ping is answered with a pong that carries the same payload.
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

// Server frames are never masked and always have FIN set. Example: a 200-byte payload gets the
// header 0x81, 126, 0x00 0xC8.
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
    writeRaw(out.constData(), out.size());
    // A peer that lets more than maxPendingWrite bytes pile up is dropped instead of buffered
    // without bound.
    if (m_state != State::Closed && m_out.size() > m_limits->maxPendingWrite) {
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
    // With the 2-byte code, a reason cut to 120 bytes keeps the frame within the 125-byte limit
    // for control frames.
    payload += reason.left(120);
    writeFrame(0x8, payload);
    if (m_state == State::Closed)
        return;
    m_state = State::Closing;
    m_activity.restart();
    disconnectFromHost();
}

Listener::Listener(ConnectionHandler *handler, const NetLimits &limits, QObject *parent)
    : QTcpServer(parent), m_handler(handler), m_limits(limits)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        qFatal("epoll_create1 failed: %s", strerror(errno));
    // The epoll descriptor is readable whenever a registered socket has an event, so this notifier
    // lets the Qt event loop drive dispatch.
    m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Listener::dispatch);
    // Timeouts are checked every 2 seconds, so they take effect up to that much late.
    m_sweep.setInterval(2000);
    connect(&m_sweep, &QTimer::timeout, this, &Listener::sweep);
    m_sweep.start();
}

Listener::~Listener()
{
    // Connections are children; they close their descriptors themselves.
    qDeleteAll(findChildren<Connection *>(QString(), Qt::FindDirectChildrenOnly));
    delete m_notifier;
    m_notifier = nullptr;
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_ctx)
        SSL_CTX_free(m_ctx);
}

bool Listener::setTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    // The new context is built completely before it replaces m_ctx, so a failure leaves the
    // current one in use.
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    auto failWith = [&](const QString &what) {
        unsigned long e = ERR_get_error();
        char text[256] = {};
        if (e)
            ERR_error_string_n(e, text, sizeof text);
        ERR_clear_error();
        *error = e ? QStringLiteral("%1: %2").arg(what, QString::fromLatin1(text)) : what;
        if (ctx)
            SSL_CTX_free(ctx);
        return false;
    };
    if (!ctx)
        return failWith(QStringLiteral("cannot create the TLS context"));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
    // Partial writes and a moving write buffer are the modes flush depends on. Clients are not
    // asked for certificates.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    if (SSL_CTX_use_certificate_chain_file(ctx, QFile::encodeName(certificateFile).constData()) != 1)
        return failWith(QStringLiteral("cannot use the TLS certificate %1").arg(certificateFile));
    if (SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(keyFile).constData(), SSL_FILETYPE_PEM) != 1)
        return failWith(QStringLiteral("cannot use the TLS key %1").arg(keyFile));
    if (SSL_CTX_check_private_key(ctx) != 1)
        return failWith(QStringLiteral("the TLS key does not match the certificate"));
    if (m_ctx)
        SSL_CTX_free(m_ctx);
    m_ctx = ctx;
    return true;
}

void Listener::incomingConnection(qintptr descriptor)
{
    const int fd = int(descriptor);
    // Over the limit, the socket is closed immediately without a reply.
    if (m_count >= m_max) {
        ::close(fd);
        slog::warn(QStringLiteral("connection refused: limit of %1 reached").arg(m_max));
        return;
    }
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Small frames go out at once (no Nagle delay on relayed messages).
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL *ssl = nullptr;
    if (m_ctx) {
        ssl = SSL_new(m_ctx);
        if (!ssl || SSL_set_fd(ssl, fd) != 1) {
            if (ssl)
                SSL_free(ssl);
            ERR_clear_error();
            ::close(fd);
            return;
        }
        SSL_set_accept_state(ssl);
    }
    auto *c = new Connection(fd, ssl, QHostAddress(reinterpret_cast<const sockaddr *>(&sa)), m_handler, &m_limits, this);
    epoll_event ev{};
    // Edge-triggered for both directions from the start, and never changed. This is why readers
    // must drain until EAGAIN and why flush resumes on the next EPOLLOUT edge.
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.ptr = c;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        slog::warn(QStringLiteral("cannot watch a client socket: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        delete c;
        return;
    }
    // The count rises only after registration succeeds, and the failure path deletes the
    // connection before this destroyed handler exists, so each increment is matched by exactly one
    // decrement.
    ++m_count;
    connect(c, &QObject::destroyed, this, [this] { --m_count; });
}

void Listener::dispatch()
{
    // Connections finished here are deleted later (deleteLater), so every
    // pointer of this batch stays valid until the loop below is done.
    epoll_event events[256];
    // A timeout of 0 makes this non-blocking. If more than 256 events are ready, the epoll
    // descriptor stays readable and the notifier fires again.
    const int n = ::epoll_wait(m_epoll, events, 256, 0);
    for (int i = 0; i < n; ++i)
        static_cast<Connection *>(events[i].data.ptr)->onEvents(events[i].events);
}

void Listener::sweep()
{
    // Works on a snapshot of the children. abort only schedules deletion, so the list stays valid
    // during the loop.
    const auto conns = findChildren<Connection *>(QString(), Qt::FindDirectChildrenOnly);
    for (Connection *c : conns)
        if (c->expired())
            c->abort();
}
