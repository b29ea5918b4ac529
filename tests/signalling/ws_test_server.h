/*
 * Provides helpers for testing a WebSocket client against a local TLS server. waitUntil and pump
 * run the event loop, makeSelfSignedCert and useConfig prepare files and settings, and serverFrame
 * and serverClose build server frames. WsTestServer listens on a system-chosen localhost port and
 * wraps each accepted socket in a WsTestConnection. It routes every readyRead into onReadyRead
 * with the server's current answer function. A connection first collects and parses the HTTP
 * upgrade request. Only if the answer starts with a 101 status does it decode client frames,
 * record them and text messages, answer pings and echo closes.
 */
#pragma once
// A small scriptable WebSocket server for client tests: TLS with a throw-away
// self-signed certificate, raw frames in both directions, and switches for
// misbehaviour (refusing the upgrade, staying silent, ignoring pings).
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>

#include "core/app_config.h"

namespace testsupport {

// Runs the event loop (QEventLoop::exec, which also delivers the keychain's
// answers; QTest::qWaitFor does not) until pred holds or the time is up.
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    // Checks once before building a loop, so a condition that already holds returns at once
    // without running any events.
    if (pred())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // Polling every 10 ms instead of waiting on a signal lets pred inspect any state. The timeout
    // is judged by elapsed time at each poll, so the loop can run up to about one interval past
    // timeoutMs.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    // Evaluates pred again after the loop, so the result reflects the final state rather than why
    // the loop quit; a condition that became true in the last interval still counts.
    return pred();
}
inline void pump(int ms)
{
    // A predicate that never holds makes waitUntil run events for the whole period, e.g. pump(200)
    // processes about 200 ms of queued signals and timers.
    waitUntil([] { return false; }, ms);
}

// Writes cert.pem/key.pem (CN and SAN 127.0.0.1) into dir; false on failure.
inline bool makeSelfSignedCert(const QString &dir)
{
    QProcess p;
    // Runs the openssl command-line tool, so it must be on PATH; -nodes leaves the P-256 key
    // unencrypted, and listen later loads it as an EC key.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
             dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // Success needs the process to finish within 30 s with a normal exit and status 0; if openssl
    // cannot be started, waitForFinished fails and the result is false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Points TALVION_CONFIG at a file holding `cfg` and reloads the settings.
inline void useConfig(const QString &dir, const QJsonObject &cfg)
{
    const QString path = dir + QStringLiteral("/config.json");
    QFile f(path);
    // Truncate makes each call replace any earlier config in dir; the variable is set only after
    // the file is closed, so the reload sees the full content.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(cfg).toJson());
    f.close();
    qputenv("TALVION_CONFIG", path.toUtf8());
    AppConfig::reload();
}

// One decoded client frame as parseFrames stores it; masked records whether the client set the
// mask bit, while payload already has the mask removed.
struct ClientFrame {
    bool fin = true;
    int opcode = 0;
    bool masked = false;
    QByteArray payload;   // unmasked
};

// Server-side frame codec (unmasked frames out, masked frames in).
inline QByteArray serverFrame(int opcode, const QByteArray &payload, bool fin = true, int rsv = 0, bool forceLen64 = false)
{
    QByteArray out;
    // The first byte packs FIN into bit 7, rsv into bits 4 to 6 and the opcode into the low
    // nibble; the second byte never sets the mask bit, since server frames go out unmasked.
    out.append(char((fin ? 0x80 : 0) | (rsv << 4) | opcode));
    const quint64 len = quint64(payload.size());
    // Lengths under 126 fit in the second byte, up to 65535 use marker 126 plus two big-endian
    // bytes, anything else marker 127 plus eight. For example, a 300-byte payload gives 0x7E 0x01
    // 0x2C. forceLen64 picks the eight-byte form even for short payloads.
    if (len < 126 && !forceLen64) {
        out.append(char(len));
    } else if (len <= 0xFFFF && !forceLen64) {
        out.append(char(126));
        out.append(char(len >> 8));
        out.append(char(len & 0xFF));
    } else {
        out.append(char(127));
        // Writes the 64-bit length most significant byte first, shifting from 56 down to 0.
        for (int s = 56; s >= 0; s -= 8)
            out.append(char((len >> s) & 0xFF));
    }
    out.append(payload);
    return out;
}
inline QByteArray serverClose(int code, const QByteArray &reason = {})
{
    QByteArray p;
    // The close payload starts with the status code as two big-endian bytes, e.g. 1000 becomes
    // 0x03 0xE8, followed by the optional reason bytes.
    p.append(char(code >> 8));
    p.append(char(code & 0xFF));
    p.append(reason);
    return serverFrame(0x8, p);
}

// Per-client state: the parsed upgrade request, every frame received and the assembled text
// messages, plus the buffers parseFrames needs to resume across reads.
class WsTestConnection : public QObject {
    Q_OBJECT
public:
    // Set by WsTestServer right after construction and parented to this object, so the socket is
    // deleted along with the connection.
    QSslSocket *socket = nullptr;
    QByteArray requestHead;            // the upgrade request up to the empty line
    QList<QByteArray> headerNames;     // in order
    // Keys are lower-cased for lookup, while headerNames keeps the original spelling and order; a
    // repeated header keeps only its last value here.
    QMap<QByteArray, QByteArray> headers;
    QByteArray path;
    QList<ClientFrame> frames;         // every frame received, in order
    QStringList texts;                 // complete text messages
    bool upgraded = false;
    // When false, pings are still recorded in frames but no pong is sent.
    bool answerPings = true;
    // Checked only at the start of onReadyRead, so incoming bytes stay unread in the socket;
    // clearing the flag does not process them until the next readyRead.
    bool silent = false;               // read nothing, answer nothing

    // Flushes at once so the bytes leave before control returns to the test.
    void sendRaw(const QByteArray &b) { socket->write(b); socket->flush(); }
    void sendText(const QString &t) { sendRaw(serverFrame(0x1, t.toUtf8())); }
    // Counts from frames, so it includes pings whether or not they were answered.
    int pingsReceived() const
    {
        int n = 0;
        for (const ClientFrame &f : frames)
            n += f.opcode == 0x9;
        return n;
    }
    std::optional<ClientFrame> lastClose() const
    {
        // Searches backwards so that, if a client sends more than one close, the most recent wins.
        for (auto it = frames.crbegin(); it != frames.crend(); ++it)
            if (it->opcode == 0x8)
                return *it;
        return std::nullopt;
    }

Q_SIGNALS:
    void requestReceived();
    void frameReceived();
    void textReceived(const QString &text);

public:
    // buf holds unconsumed bytes, first a partial request head and then partial frames; fragment
    // gathers a text message across continuation frames.
    QByteArray buf;
    QByteArray fragment;
    int fragmentOpcode = 0;

    // Called on every readyRead with the server's answer. It waits for a full request head ending
    // in CRLFCRLF, then passes any bytes after it to the frame parser. Frames that arrive in the
    // same read as the request are therefore not lost.
    void onReadyRead(const std::function<QByteArray(WsTestConnection *)> &answer)
    {
        if (silent)
            return;
        buf += socket->readAll();
        if (!upgraded) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            requestHead = buf.left(end);
            // Drops the head and its four-byte terminator, leaving in buf any frame bytes already
            // received.
            buf.remove(0, end + 4);
            const QList<QByteArray> lines = requestHead.split('\n');
            // The path is the second word of the request line, e.g. /socket/websocket from "GET
            // /socket/websocket HTTP/1.1". Lines are split on LF and trimmed, which also strips
            // the CR.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray l = lines[i].trimmed();
                // Lines without a colon are skipped; the value is everything after the first
                // colon, so a value that itself contains colons stays whole.
                const qsizetype c = l.indexOf(':');
                if (c < 0)
                    continue;
                headerNames << l.left(c).trimmed();
                headers.insert(l.left(c).trimmed().toLower(), l.mid(c + 1).trimmed());
            }
            // Emitted before answer runs, so listeners see the parsed head before any reply is
            // written.
            Q_EMIT requestReceived();
            const QByteArray a = answer(this);
            if (!a.isEmpty())
                sendRaw(a);
            // Only an answer beginning with a 101 status line switches to frame mode. After any
            // other answer, including an empty one, later bytes are read as another request head.
            upgraded = a.startsWith("HTTP/1.1 101");
            if (!upgraded)
                return;
        }
        parseFrames();
    }

    // Loops until buf lacks a complete frame. It returns at each point where a header part, key or
    // payload is still missing, so partial frames wait in buf for the next read.
    void parseFrames()
    {
        for (;;) {
            if (buf.size() < 2)
                return;
            const quint8 b0 = quint8(buf[0]), b1 = quint8(buf[1]);
            qsizetype pos = 2;
            // The low seven bits hold the length or a marker: 126 means a 16-bit length follows,
            // 127 a 64-bit one, mirroring serverFrame.
            quint64 len = b1 & 0x7F;
            if (len == 126) {
                if (buf.size() < 4)
                    return;
                len = (quint64(quint8(buf[2])) << 8) | quint8(buf[3]);
                pos = 4;
            } else if (len == 127) {
                if (buf.size() < 10)
                    return;
                len = 0;
                for (int i = 0; i < 8; ++i)
                    len = (len << 8) | quint8(buf[2 + i]);
                pos = 10;
            }
            const bool masked = b1 & 0x80;
            QByteArray mask;
            // A masked frame carries a four-byte key after the length; payload byte i is XORed
            // with key byte i mod 4, written as i & 3.
            if (masked) {
                if (buf.size() < pos + 4)
                    return;
                mask = buf.mid(pos, 4);
                pos += 4;
            }
            // Nothing is consumed until the whole payload has arrived.
            if (quint64(buf.size() - pos) < len)
                return;
            ClientFrame f;
            f.fin = b0 & 0x80;
            f.opcode = b0 & 0x0F;
            f.masked = masked;
            f.payload = buf.mid(pos, qsizetype(len));
            if (masked)
                for (qsizetype i = 0; i < f.payload.size(); ++i)
                    f.payload[i] = char(f.payload[i] ^ mask[i & 3]);
            // Header, key and payload are removed together, only once the frame is fully parsed.
            buf.remove(0, pos + qsizetype(len));
            frames << f;
            // The pong echoes the ping's payload.
            if (f.opcode == 0x9 && answerPings)
                sendRaw(serverFrame(0xA, f.payload));
            // Opcode 1 starts a new text message and clears earlier pieces, while opcode 0
            // continues it; on FIN the joined bytes are decoded as UTF-8. For example, frame 1
            // "ab" without FIN followed by frame 0 "c" with FIN adds "abc" to texts.
            if (f.opcode == 0x1 || f.opcode == 0x0) {
                if (f.opcode == 0x1)
                    fragment.clear();
                fragment += f.payload;
                if (f.fin) {
                    texts << QString::fromUtf8(fragment);
                    Q_EMIT textReceived(texts.last());
                }
            }
            if (f.opcode == 0x8 && socket) {
                // Echo the close, then end the link as a server should.
                sendRaw(serverFrame(0x8, f.payload.left(2)));
                socket->disconnectFromHost();
            }
            // Emitted once per frame, after the frame is recorded and any reply has been sent.
            Q_EMIT frameReceived();
        }
    }
};

// Accepts TLS connections and keeps each as a child WsTestConnection. The answer function is read
// through this at every call, so tests may replace it at any time before a request arrives.
class WsTestServer : public QObject {
    Q_OBJECT
public:
    // What to answer to an upgrade request; empty means answer nothing.
    std::function<QByteArray(WsTestConnection *)> answer = [](WsTestConnection *) {
        // A bare 101 response; its status prefix is what onReadyRead checks to switch into frame
        // mode.
        return QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
    };
    std::function<void(WsTestConnection *)> onConnection;
    // QPointer entries become null once a connection object is deleted, so last() can return
    // nullptr even when the list is not empty.
    QList<QPointer<WsTestConnection>> connections;

    // Expects cert.pem and key.pem as written by makeSelfSignedCert; returns false if either file
    // cannot be opened or listening fails.
    bool listen(const QString &certDir)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QFile cf(certDir + QStringLiteral("/cert.pem")), kf(certDir + QStringLiteral("/key.pem"));
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
            return false;
        conf.setLocalCertificate(QSslCertificate(cf.readAll(), QSsl::Pem));
        // The key is read as EC, matching the prime256v1 key that makeSelfSignedCert creates.
        conf.setPrivateKey(QSslKey(kf.readAll(), QSsl::Ec, QSsl::Pem));
        // Client certificates are not requested or checked.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(conf);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (m_server.hasPendingConnections()) {
                auto *s = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
                auto *c = new WsTestConnection;
                c->setParent(this);
                c->socket = s;
                s->setParent(c);
                connections << c;
                QObject::connect(s, &QSslSocket::readyRead, c, [this, c] { c->onReadyRead(answer); });
                // Bytes may already be buffered before the readyRead connection existed; a queued
                // call handles them once control returns to the event loop.
                if (s->bytesAvailable())
                    QMetaObject::invokeMethod(c, [this, c] { c->onReadyRead(answer); }, Qt::QueuedConnection);
                // onConnection and newConnection both run before any read is processed, so tests
                // can set silent or answerPings for this client in time.
                if (onConnection)
                    onConnection(c);
                Q_EMIT newConnection(c);
            }
        });
        // Port 0 lets the system choose a free port; port() reports it after a successful listen.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    // Uses the numeric address, which the certificate's IP subjectAltName matches.
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/socket/websocket").arg(port()); }
    WsTestConnection *last() const { return connections.isEmpty() ? nullptr : connections.last().data(); }

Q_SIGNALS:
    void newConnection(WsTestConnection *c);

private:
    QSslServer m_server;
};

}

// Fails with the expression text as its message if expr still does not hold after ms.
#define WAIT_VERIFY(expr, ms) QVERIFY2(testsupport::waitUntil([&] { return bool(expr); }, ms), #expr)
// Waits for equality and then compares regardless, so a timeout still reports both values through
// QCOMPARE.
#define WAIT_COMPARE(actual, expected, ms)                                                  \
    do {                                                                                    \
        testsupport::waitUntil([&] { return (actual) == (expected); }, ms);                 \
        QCOMPARE(actual, expected);                                                         \
    } while (false)
