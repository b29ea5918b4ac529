/*
 * Runs one client WebSocket connection over a QSslSocket as a one-shot state machine. open()
 * starts TCP and, for secure URLs, TLS. onConnected() writes the upgrade request.
 * handleHandshakeBytes() buffers the answer up to its blank line and, on status 101, creates the
 * FrameReader that handleFrames() feeds from then on. Reader events become signals, pong replies,
 * keep-alive restarts or the close handshake. Every end goes through fail() before opening
 * (failed()) or finish() after it (closed()); both set Closed first, so a later call does nothing.
 */
#include "signalling/ws_client_connection.h"

#include "core/logger.h"

#include <QSslError>

using ws::FrameReader;
using ws::Opcode;

namespace {
// Cap on upgrade-answer bytes buffered while no blank line has arrived.
constexpr qsizetype kMaxUpgradeAnswer = 16 * 1024;
}

WsClientConnection::WsClientConnection(QObject *parent) : QObject(parent)
{
    // All timers fire once. Pings repeat only because each pong restarts m_pingTimer, so the
    // interval counts from the last pong, not the last ping.
    for (QTimer *t : {&m_handshakeTimer, &m_pingTimer, &m_pongTimer, &m_closeTimer})
        t->setSingleShot(true);
    QObject::connect(&m_handshakeTimer, &QTimer::timeout, this,
                     [this] { fail(QStringLiteral("no upgrade answer within %1 ms").arg(m_timings.handshakeTimeoutMs)); });
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &WsClientConnection::sendPing);
    // A close frame with 1001 is sent and the link is dropped at once, without waiting for the
    // server's answer. disconnected() then reaches finish(), which reports 1001.
    QObject::connect(&m_pongTimer, &QTimer::timeout, this, [this] {
        appLog().w(QStringLiteral("signalling keep-alive: no pong within %1 ms, closing").arg(m_timings.pongTimeoutMs));
        close(ws::close_code::GoingAway);
        if (m_socket)
            m_socket->disconnectFromHost();
    });
    // The server did not end the TCP link within closeTimeoutMs after the close exchange.
    QObject::connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            m_socket->abort();
        finish();
    });
}

WsClientConnection::~WsClientConnection()
{
    // Signals are disconnected first so that nothing abort() emits calls back into an object being
    // destroyed.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void WsClientConnection::open(const QUrl &url, const QByteArray &key, const QSslConfiguration &tls)
{
    // A reused object emits failed() directly instead of calling fail(), leaving the running
    // connection's state and socket untouched.
    if (m_state != State::Idle) {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT failed(QStringLiteral("connection object already used")); },
                                  Qt::QueuedConnection);
        return;
    }
    m_url = url;
    m_key = key;
    m_state = State::Connecting;
    // The scheme is compared case-insensitively. Failures here are queued, so failed() is never
    // emitted inside open() itself.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) {
        m_tls = true;
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) {
        m_tls = false;
    } else {
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("unsupported URL: ") + m_url.toString()); },
                                  Qt::QueuedConnection);
        return;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("invalid URL: ") + m_url.toString()); },
                                  Qt::QueuedConnection);
        return;
    }

    m_socket = new QSslSocket(this);
    // The caller's TLS settings apply only to wss and https. The peer verify name is the URL host.
    if (m_tls)
        m_socket->setSslConfiguration(tls);
    m_socket->setPeerVerifyName(url.host());
    // With TLS, the request waits for encrypted(), because connected() fires before the TLS
    // handshake.
    QObject::connect(m_socket, m_tls ? &QSslSocket::encrypted : &QSslSocket::connected, this,
                     &WsClientConnection::onConnected);
    QObject::connect(m_socket, &QSslSocket::readyRead, this, &WsClientConnection::onReadyRead);
    QObject::connect(m_socket, &QSslSocket::disconnected, this, &WsClientConnection::onDisconnected);
    QObject::connect(m_socket, &QSslSocket::errorOccurred, this, &WsClientConnection::onSocketError);
    QObject::connect(m_socket, &QSslSocket::sslErrors, this, &WsClientConnection::onSslErrors);
    // Started before connecting, this single timeout covers TCP, TLS and the upgrade answer; only
    // a 101 answer stops it.
    m_handshakeTimer.start(m_timings.handshakeTimeoutMs);
    const quint16 port = quint16(url.port(m_tls ? 443 : 80));
    if (m_tls)
        m_socket->connectToHostEncrypted(url.host(), port);
    else
        m_socket->connectToHost(url.host(), port);
}

void WsClientConnection::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Handshaking;
    QString path = m_url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (m_url.hasQuery())
        path += QLatin1Char('?') + m_url.query(QUrl::FullyEncoded);
    QString host = m_url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int defaultPort = m_tls ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += QLatin1Char(':') + QString::number(m_url.port());
    QByteArray req;
    req += "GET " + path.toLatin1() + " HTTP/1.1\r\n";
    req += "Host: " + host.toLatin1() + "\r\n";
    req += "Connection: Upgrade\r\n";
    req += "Upgrade: websocket\r\n";
    req += "Sec-WebSocket-Version: 13\r\n";
    req += "Sec-WebSocket-Key: " + m_key + "\r\n";
    req += "\r\n";
    m_socket->write(req);
}

void WsClientConnection::onReadyRead()
{
    if (!m_socket)
        return;
    // Handshake bytes are buffered and frame bytes go to the reader. Bytes read in Connecting or
    // Closed are discarded.
    const QByteArray bytes = m_socket->readAll();
    if (m_state == State::Handshaking) {
        m_handshakeBuf.append(bytes);
        handleHandshakeBytes();
    } else if (m_state == State::Open || m_state == State::Closing) {
        handleFrames(bytes);
    }
}

void WsClientConnection::handleHandshakeBytes()
{
    // Nothing is parsed until the blank line arrives, since the answer may come in several reads.
    const qsizetype end = m_handshakeBuf.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_handshakeBuf.size() > kMaxUpgradeAnswer)
            fail(QStringLiteral("upgrade answer longer than %1 bytes").arg(kMaxUpgradeAnswer));
        return;
    }
    const QByteArray head = m_handshakeBuf.left(end);
    // Bytes after the blank line are already frames and are fed to the reader once the connection
    // is open.
    const QByteArray rest = m_handshakeBuf.mid(end + 4);
    m_handshakeBuf.clear();
    const qsizetype eol = head.indexOf("\r\n");
    m_statusLine = QString::fromLatin1(eol < 0 ? head : head.left(eol)).trimmed();
    // Example: "HTTP/1.1 403 Forbidden" fails with "upgrade refused: HTTP/1.1 403 Forbidden", and
    // that line stays readable through handshakeStatusLine().
    const QStringList parts = m_statusLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool isHttp = parts.size() >= 2 && parts[0].startsWith(QLatin1String("HTTP/"));
    if (!isHttp || parts[1] != QLatin1String("101")) {
        fail(QStringLiteral("upgrade refused: ") + m_statusLine.left(200));
        return;
    }
    m_handshakeTimer.stop();
    // The reader takes the m_maxMessage in force at the moment the connection opens.
    m_reader.emplace(m_maxMessage);
    m_state = State::Open;
    m_pingTimer.start(m_timings.pingIntervalMs);
    // A slot on opened() may delete or close this object, so both are checked before the leftover
    // bytes are read.
    QPointer<WsClientConnection> self(this);
    Q_EMIT opened();
    if (self && !rest.isEmpty() && (m_state == State::Open || m_state == State::Closing))
        handleFrames(rest);
}

void WsClientConnection::handleFrames(const QByteArray &bytes)
{
    // A slot reached from any event may delete or close this object, so this is checked before
    // each following event.
    QPointer<WsClientConnection> self(this);
    const std::vector<FrameReader::Event> events = m_reader->feed(bytes);
    for (const FrameReader::Event &ev : events) {
        if (!self || m_state == State::Closed)
            return;
        switch (ev.kind) {
        case FrameReader::Event::Kind::Text:
            if (!m_closeReceived)
                Q_EMIT textReceived(ev.text);
            break;
        case FrameReader::Event::Kind::Binary:
            appLog().w(QStringLiteral("signalling: binary message of %1 bytes ignored").arg(ev.payload.size()));
            break;
        case FrameReader::Event::Kind::Ping:
            // Once our close frame is out, nothing more is sent, so pings go unanswered.
            if (!m_closeSent)
                writeFrame(Opcode::Pong, ev.payload);
            break;
        case FrameReader::Event::Kind::Pong:
            // In Closing, the keep-alive stays stopped after a pong.
            m_pongTimer.stop();
            if (m_state == State::Open)
                m_pingTimer.start(m_timings.pingIntervalMs);
            break;
        case FrameReader::Event::Kind::Close:
            // Only the first close frame counts. An empty frame is recorded as 1005. A malformed
            // one is logged and recorded as 1002, and 1002 is also the code echoed back.
            if (m_closeReceived)
                break;
            m_closeReceived = true;
            if (ev.close.valid) {
                m_receivedCode = ev.close.code.value_or(ws::close_code::NoStatus);
                m_receivedReason = ev.close.reason;
            } else {
                appLog().w(QStringLiteral("signalling: malformed close frame"));
                m_receivedCode = ws::close_code::ProtocolError;
            }
            // When the server closed first, its code is echoed without a reason (1000 comes back
            // as 1000), and an empty close frame gets an empty one. The close timer then bounds
            // the wait for the link to end.
            if (!m_closeSent) {
                const std::optional<int> echo = ev.close.valid ? ev.close.code : std::optional<int>(ws::close_code::ProtocolError);
                writeFrame(Opcode::Close, ws::closePayload(echo));
                m_closeSent = true;
            }
            m_state = State::Closing;
            m_pingTimer.stop();
            m_pongTimer.stop();
            m_closeTimer.start(m_timings.closeTimeoutMs);
            if (m_socket)
                m_socket->disconnectFromHost();
            break;
        case FrameReader::Event::Kind::Dropped:
            appLog().w(QStringLiteral("signalling: dropped ") + ev.problem);
            break;
        case FrameReader::Event::Kind::Fatal:
            // The reader ignores all input after a fatal event, so the connection closes with 1002
            // and handling stops.
            appLog().w(QStringLiteral("signalling: unreadable stream (") + ev.problem + QStringLiteral("), closing"));
            close(ws::close_code::ProtocolError);
            if (m_socket)
                m_socket->disconnectFromHost();
            return;
        }
    }
}

void WsClientConnection::writeFrame(Opcode op, const QByteArray &payload)
{
    // In any other socket state the frame is not written. A true result from sendText() therefore
    // means only that the state was Open.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(ws::encodeClientFrame(op, payload));
}

bool WsClientConnection::sendText(const QString &text)
{
    if (m_state != State::Open)
        return false;
    writeFrame(Opcode::Text, text.toUtf8());
    return true;
}

void WsClientConnection::sendPing()
{
    if (m_state != State::Open)
        return;
    writeFrame(Opcode::Ping, {});
    m_pongTimer.start(m_timings.pongTimeoutMs);
}

void WsClientConnection::close(std::optional<int> code, const QString &reason)
{
    // Before the upgrade completes there is no close handshake: the attempt fails, and failed() is
    // emitted instead of closed().
    switch (m_state) {
    case State::Idle:
    case State::Closed:
        return;
    case State::Connecting:
    case State::Handshaking:
        fail(QStringLiteral("closed before the connection opened"));
        return;
    case State::Closing:
        return;
    case State::Open:
        break;
    }
    m_state = State::Closing;
    m_pingTimer.stop();
    m_pongTimer.stop();
    // closed() follows later, from the socket's disconnect or from the close timer.
    writeFrame(Opcode::Close, ws::closePayload(code, reason));
    m_closeSent = true;
    m_closeTimer.start(m_timings.closeTimeoutMs);
}

void WsClientConnection::abort()
{
    if (m_state == State::Connecting || m_state == State::Handshaking) {
        fail(QStringLiteral("connection aborted"));
        return;
    }
    if (m_socket)
        m_socket->abort();
    finish();
}

void WsClientConnection::onDisconnected()
{
    if (m_state == State::Connecting || m_state == State::Handshaking) {
        // A recorded TLS problem is reported in preference to the generic text, since it is more
        // specific.
        fail(m_sslProblem.isEmpty() ? QStringLiteral("connection closed during the upgrade") : m_sslProblem);
        return;
    }
    finish();
}

void WsClientConnection::onSocketError(QAbstractSocket::SocketError)
{
    if (!m_socket)
        return;
    if (m_state == State::Connecting || m_state == State::Handshaking) {
        QString text = m_socket->errorString();
        if (!m_sslProblem.isEmpty())
            text = m_sslProblem;
        fail(text);
        return;
    }
    // After opening, an error ends the connection only once the socket is unconnected; otherwise
    // disconnected() or the close timer does it.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
}

void WsClientConnection::onSslErrors(const QList<QSslError> &errors)
{
    // The errors are recorded but not ignored, so the TLS handshake fails and the error or
    // disconnect handler reports this text.
    QStringList texts;
    for (const QSslError &e : errors)
        texts << e.errorString();
    m_sslProblem = QStringLiteral("TLS: ") + texts.join(QStringLiteral("; "));
}

void WsClientConnection::fail(const QString &error)
{
    // fail() and finish() tear down identically. The socket is disconnected before abort() so its
    // signals cannot re-enter, and it is deleted later because this may run inside one of its
    // signal handlers.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_handshakeTimer.stop();
    m_pingTimer.stop();
    m_pongTimer.stop();
    m_closeTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    Q_EMIT failed(error);
}

void WsClientConnection::finish()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_handshakeTimer.stop();
    m_pingTimer.stop();
    m_pongTimer.stop();
    m_closeTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Without a received close frame, the code is 1001 and the reason is empty, even when our own
    // close frame was sent.
    const int code = m_closeReceived ? m_receivedCode.value_or(ws::close_code::NoStatus) : ws::close_code::GoingAway;
    Q_EMIT closed(code, m_closeReceived ? m_receivedReason : QString());
}
