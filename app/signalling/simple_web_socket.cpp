/*
 * Wraps one WebSocket connection to the signalling service behind three callbacks. connect()
 * starts a WsClientConnection held in m_attempt. Its opened signal moves it to m_conn through
 * adopt; its failed signal reports onClose(500, error). Either way, attemptFinished resumes the
 * awaiting connect(). Exceptions from the callbacks are caught and logged inside the signal
 * handlers.
 */
#include "signalling/simple_web_socket.h"

#include "core/logger.h"
#include "signalling/redact.h"
#include "signalling/tls_config.h"

#include <QRandomGenerator>
#include <QUrl>
#include <exception>

#include <qcoro/qcorosignal.h>

SimpleWebSocket::SimpleWebSocket(QString u, Logger *logger, QObject *parent)
    : QObject(parent), url(std::move(u)), m_logger(logger)
{
}

SimpleWebSocket::~SimpleWebSocket()
{
    // Disconnecting first keeps signals emitted while a connection is deleted from reaching this
    // object's handlers.
    for (WsClientConnection *c : {m_conn.data(), m_attempt.data()})
        if (c) {
            c->disconnect(this);
            delete c;
        }
}

Logger &SimpleWebSocket::log() const
{
    return m_logger ? *m_logger : appLog();
}

QString SimpleWebSocket::makeHandshakeKey()
{
    QByteArray raw;
    for (int i = 0; i < 8; ++i)
        raw.append(char(QRandomGenerator::system()->bounded(255)));   // 0..254
    return QString::fromLatin1(raw.toBase64()).toLower();
}

QCoro::Task<void> SimpleWebSocket::connect()
{
    // A call made during an attempt starts nothing and only waits for the attempt already running.
    if (!m_attempt) {
        if (m_conn) {
            // Replacing an open connection: it reports its close first.
            QPointer<WsClientConnection> old = m_conn;
            old->abort();
        }
        _connectForSelfSignedCert();
    }
    // Waiting only while m_attempt is still set means an attempt that has already ended never
    // leaves this call waiting for a signal that has passed.
    if (m_attempt)
        co_await qCoro(this, &SimpleWebSocket::attemptFinished);
}

void SimpleWebSocket::_connectForSelfSignedCert()
{
    auto *conn = new WsClientConnection(this);
    conn->setTimings(m_timings);
    m_attempt = conn;
    QObject::connect(conn, &WsClientConnection::opened, this, [this, conn] {
        // Cleared before adopt, so isConnecting() is false while onOpen runs.
        m_attempt = nullptr;
        adopt(conn);
    });
    QObject::connect(conn, &WsClientConnection::failed, this, [this, conn](const QString &error) {
        // Cleared only when this is still the current attempt, so a newer attempt is not lost.
        if (m_attempt == conn)
            m_attempt = nullptr;
        // deleteLater is used because the connection is still emitting this signal.
        conn->deleteLater();
        log().w(QStringLiteral("signalling connection failed: ") + error);
        if (onClose) {
            try {
                onClose(500, error);
            } catch (const std::exception &e) {
                log().e(QStringLiteral("onClose failed"), QString::fromUtf8(e.what()));
            }
        }
        Q_EMIT attemptFinished();
    });
    conn->open(QUrl(url), makeHandshakeKey().toLatin1(), controlServerSslConfiguration());
}

void SimpleWebSocket::adopt(WsClientConnection *conn)
{
    m_conn = conn;
    QObject::connect(conn, &WsClientConnection::textReceived, this, [this](const QString &text) {
        if (!onMessage)
            return;
        try {
            onMessage(text);
        } catch (const std::exception &e) {
            log().e(QStringLiteral("onMessage failed"), QString::fromUtf8(e.what()));
        }
    });
    QObject::connect(conn, &WsClientConnection::closed, this, [this, conn](int code, const QString &reason) {
        // When an old connection closes after its replacement has been adopted, m_conn keeps
        // pointing at the new one.
        if (m_conn == conn)
            m_conn = nullptr;
        conn->deleteLater();
        if (!onClose)
            return;
        try {
            onClose(code, reason);
        } catch (const std::exception &e) {
            log().e(QStringLiteral("onClose failed"), QString::fromUtf8(e.what()));
        }
    });
    if (onOpen) {
        try {
            onOpen();
        } catch (const std::exception &e) {
            log().e(QStringLiteral("onOpen failed"), QString::fromUtf8(e.what()));
        }
    }
    // Emitted after onOpen, so an awaiting connect() resumes only once the open handling is done.
    Q_EMIT attemptFinished();
}

void SimpleWebSocket::send(const QString &text)
{
    // Nothing is queued: text sent while connecting or closed is dropped.
    if (!isOpen())
        return;
    log().d(QStringLiteral("send: ") + redactSecrets(text));
    m_conn->sendText(text);
}

void SimpleWebSocket::close()
{
    if (m_conn)
        m_conn->close();
}
