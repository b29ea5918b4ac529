/*
 * Tests SimpleWebSocket against WsTestServer, an in-process TLS server whose self-signed
 * certificate is made in initTestCase and set as trusted in the client config. Each test gets a
 * fresh server from init and attaches a Recorder to the client's open, message and close
 * callbacks. The test then checks both what the client reported and what the server saw on the
 * wire: upgrade headers, masked frames, close payloads and pings. Most tests shorten the timers
 * with fast(), so keep-alive and handshake failures show up within a few hundred milliseconds
 * instead of seconds.
 */
#include <QtTest>

#include <QRegularExpression>

#include "signalling/simple_web_socket.h"
#include "ws_test_server.h"

using testsupport::serverClose;
using testsupport::serverFrame;
using testsupport::WsTestConnection;
using testsupport::WsTestServer;

namespace {
// Records the three callbacks in order.
struct Recorder {
    // One entry per callback in call order, with message text cut to its first 20 characters.
    QStringList events;
    int opens = 0;
    QStringList messages;
    // Holds only the latest close; clientCloseAndReconnect resets it before reusing the socket.
    std::optional<std::pair<int, QString>> closed;
    void attach(SimpleWebSocket &s)
    {
        s.onOpen = [this] {
            ++opens;
            events << QStringLiteral("open");
        };
        s.onMessage = [this](const QString &m) {
            messages << m;
            events << QStringLiteral("msg:") + m.left(20);
        };
        s.onClose = [this](int code, const QString &reason) {
            closed = {code, reason};
            events << QStringLiteral("close:%1").arg(code);
        };
    }
};

// Timer values in milliseconds, short enough that keep-alive and handshake failures end well
// inside the 5 s waits; serverStopsAnswering keeps the defaults instead.
WsTimings fast()
{
    WsTimings t;
    t.pingIntervalMs = 150;
    t.pongTimeoutMs = 300;
    t.handshakeTimeoutMs = 1500;
    t.closeTimeoutMs = 500;
    return t;
}
}

class TestSimpleWebSocket : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<WsTestServer> m_server;

    // Connects a fresh socket to the test server and waits for the open.
    void openSocket(SimpleWebSocket &s, Recorder &rec)
    {
        rec.attach(s);
        s.connect();
        // Waits for either an open or a close, so a failed connect ends the wait early and the
        // next check reports it; then waits until the server marks its connection as upgraded.
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens + (rec.closed ? 1 : 0), 1, 10000);
        QCOMPARE(rec.opens, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->last() && m_server->last()->upgraded, 5000);
    }

    // Trusts cert.pem from the temp folder; failedConnects calls this again after its tls row has
    // replaced the config.
    void trustTestCertificate()
    {
        QJsonObject cfg;
        cfg.insert(QStringLiteral("trusted_certificate"), QString(m_dir.path() + QStringLiteral("/cert.pem")));
        testsupport::useConfig(m_dir.path(), cfg);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(testsupport::makeSelfSignedCert(m_dir.path()), "openssl could not make a test certificate");
        trustTestCertificate();
    }
    void init()
    {
        // A new server for each test, so connections and answer hooks from one test never reach
        // the next.
        m_server = std::make_unique<WsTestServer>();
        QVERIFY(m_server->listen(m_dir.path()));
    }
    void cleanup() { m_server.reset(); }

    void handshakeKeyShape()
    {
        // Each of 2000 keys must be 11 characters of lowercase letters, digits, + or / followed by
        // "="; more than 1900 distinct keys shows that the key changes between calls.
        static const QRegularExpression re(QStringLiteral("^[a-z0-9+/]{11}=$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString k = SimpleWebSocket::makeHandshakeKey();
            QCOMPARE(k.size(), 12);
            QVERIFY2(re.match(k).hasMatch(), qPrintable(k));
            seen.insert(k);
        }
        QVERIFY(seen.size() > 1900);
    }

    void upgradeRequestAndMessages()
    {
        // The server greets in the same packet as its upgrade answer.
        m_server->answer = [](WsTestConnection *) -> QByteArray {
            return QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") + serverFrame(0x1, "hello");
        };
        SimpleWebSocket s(m_server->url());
        Recorder rec;
        openSocket(s, rec);
        QTRY_COMPARE_WITH_TIMEOUT(rec.messages, QStringList{QStringLiteral("hello")}, 5000);
        QCOMPARE(rec.events.first(), QStringLiteral("open"));

        WsTestConnection *c = m_server->last();
        QCOMPARE(c->path, QByteArray("/socket/websocket"));
        QCOMPARE(c->requestHead.left(c->requestHead.indexOf('\r')), QByteArray("GET /socket/websocket HTTP/1.1"));
        // the four upgrade headers, in this order
        QList<QByteArray> upgrade;
        // Header names are kept in the order sent, so the comparison below checks order as well as
        // presence.
        for (const QByteArray &h : c->headerNames)
            if (h.startsWith("Connection") || h.startsWith("Upgrade") || h.startsWith("Sec-WebSocket"))
                upgrade << h;
        QCOMPARE(upgrade, (QList<QByteArray>{"Connection", "Upgrade", "Sec-WebSocket-Version", "Sec-WebSocket-Key"}));
        QCOMPARE(c->headers.value("connection"), QByteArray("Upgrade"));
        QCOMPARE(c->headers.value("upgrade"), QByteArray("websocket"));
        QCOMPARE(c->headers.value("sec-websocket-version"), QByteArray("13"));
        QCOMPARE(c->headers.value("sec-websocket-key").size(), 12);
        QVERIFY(!c->headers.contains("user-agent"));

        // frames from the client are masked; order is kept
        s.send(QStringLiteral("one"));
        s.send(QStringLiteral("two"));
        // 70000 characters need the 64-bit length form, so long frames are covered as well.
        s.send(QString(70000, QLatin1Char('z')));
        QTRY_COMPARE_WITH_TIMEOUT(c->texts.size(), 3, 5000);
        QCOMPARE(c->texts[0], QStringLiteral("one"));
        QCOMPARE(c->texts[1], QStringLiteral("two"));
        QCOMPARE(c->texts[2].size(), 70000);
        for (const auto &f : c->frames)
            QVERIFY(f.masked);
    }

    void serverCloseCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dropTcp");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1000 bye") << serverClose(1000, "bye") << false << 1000 << "bye";
        QTest::newRow("4001") << serverClose(4001, "custom") << false << 4001 << "custom";
        // An empty close frame must be reported as 1005 with no reason, and a dropped TCP link as
        // 1001 with no reason.
        QTest::newRow("empty close frame") << serverFrame(0x8, {}) << false << 1005 << "";
        QTest::newRow("tcp dropped") << QByteArray() << true << 1001 << "";
    }
    void serverCloseCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dropTcp);
        QFETCH(int, code);
        QFETCH(QString, reason);
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        WsTestConnection *c = m_server->last();
        if (!bytes.isEmpty())
            c->sendRaw(bytes);
        if (dropTcp)
            c->socket->abort();
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 5000);
        QCOMPARE(rec.closed->first, code);
        QCOMPARE(rec.closed->second, reason);
        QVERIFY(!s.isOpen());
        if (!dropTcp) {
            // the close was answered
            QTRY_VERIFY_WITH_TIMEOUT(c->lastClose().has_value(), 3000);
        }
    }

    void failedConnects_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("unresolvable host") << "dns";
        QTest::newRow("nobody listening") << "refused";
        QTest::newRow("untrusted certificate") << "tls";
        QTest::newRow("upgrade refused") << "http403";
        QTest::newRow("silent server") << "silent";
    }
    // Each row breaks a different stage of connecting; every failure must end in one close with
    // code 500, no open, and a non-empty reason, and the tls and 403 rows also check the reason
    // text.
    void failedConnects()
    {
        QFETCH(QString, which);
        QString url = m_server->url();
        if (which == QLatin1String("dns")) {
            url = QStringLiteral("https://no-such-host.invalid/socket/websocket");
        } else if (which == QLatin1String("refused")) {
            // The probe's port is free, and the probe is destroyed at the end of this block, so
            // nothing listens there when the client connects.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            url = QStringLiteral("https://127.0.0.1:%1/socket/websocket").arg(probe.serverPort());
        } else if (which == QLatin1String("tls")) {
            // An empty config removes the trusted certificate, so the test server's certificate is
            // rejected.
            testsupport::useConfig(m_dir.path(), QJsonObject());
        } else if (which == QLatin1String("http403")) {
            m_server->answer = [](WsTestConnection *) -> QByteArray { return QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"); };
        } else if (which == QLatin1String("silent")) {
            m_server->answer = [](WsTestConnection *) -> QByteArray { return QByteArray(); };
        }
        SimpleWebSocket s(url);
        s.setTimings(fast());
        Recorder rec;
        rec.attach(s);
        auto task = s.connect();
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 15000);
        QCOMPARE(rec.opens, 0);
        QCOMPARE(rec.closed->first, 500);
        QVERIFY(!rec.closed->second.isEmpty());
        qInfo() << which << "->" << rec.closed->second;
        if (which == QLatin1String("tls"))
            QVERIFY(rec.closed->second.startsWith(QLatin1String("TLS")));
        if (which == QLatin1String("http403"))
            QVERIFY(rec.closed->second.contains(QLatin1String("403")));
        // Restores trust for later tests, since the tls row changed the config.
        trustTestCertificate();
    }

    void sendWithoutConnection()
    {
        // send and close on a socket that never connected must not reach the server; the 100 ms
        // wait gives any stray connection time to appear there.
        SimpleWebSocket s(m_server->url());
        s.send(QStringLiteral("nobody hears this"));
        s.close();
        QVERIFY(!s.isOpen());
        QTest::qWait(100);
        QVERIFY(m_server->connections.isEmpty());
    }

    void keepAliveAnswered()
    {
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        WsTestConnection *c = m_server->last();
        // With pings answered, the socket must stay open over at least three ping rounds.
        QTRY_VERIFY_WITH_TIMEOUT(c->pingsReceived() >= 3, 5000);
        QVERIFY(!rec.closed);
        QVERIFY(s.isOpen());
    }

    void keepAliveUnanswered()
    {
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        WsTestConnection *c = m_server->last();
        // The server now ignores pings, so the client must give up with 1001, both in its own
        // callback and in the close frame it sends, whose first two bytes are the code in
        // big-endian order.
        c->answerPings = false;
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 5000);
        QCOMPARE(rec.closed->first, 1001);
        QVERIFY(c->pingsReceived() >= 1);
        const auto close = c->lastClose();
        QVERIFY(close.has_value());
        QCOMPARE(close->payload.left(2), QByteArray("\x03\xe9", 2));
    }

    void serverStopsAnswering()
    {
        // Default timings: ping after 5 s, close 5 s later.
        SimpleWebSocket s(m_server->url());
        Recorder rec;
        openSocket(s, rec);
        // A silent connection answers nothing, so only the default keep-alive timers can detect
        // it; hence the 20 s wait.
        m_server->last()->silent = true;
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 20000);
        QCOMPARE(rec.closed->first, 1001);
        QCOMPARE(rec.closed->second, QString());
    }

    void garbageIsDroppedAndSocketStaysUp()
    {
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        WsTestConnection *c = m_server->last();
        QByteArray junk;
        // The first six frames are each broken in a different way and must each be dropped on
        // their own; text that is not JSON still counts as text and is delivered.
        junk += serverFrame(0x1, "zz", true, 4);                           // reserved bit
        junk += serverFrame(0x3, "zz");                                    // unknown opcode
        junk += serverFrame(0x1, "\xc3\x28");                              // not UTF-8
        junk += serverFrame(0x9, QByteArray(130, 'p'));                    // control frame too long
        junk += serverFrame(0x0, "zz");                                    // continuation alone
        junk += QByteArray("\x81\x84\x01\x02\x03\x04zzzz", 10);            // masked by the server
        junk += serverFrame(0x1, "{not json");                             // text is text: delivered
        // A ping between the two fragments does not break the message, which arrives as "frag".
        junk += serverFrame(0x1, "fr", false) + serverFrame(0x9, "") + serverFrame(0x0, "ag");
        junk += serverFrame(0x1, QByteArray(70000, 'L'), true, 0, true);  // 64-bit length form
        junk += serverFrame(0x1, "last");
        // Deliver in small pieces.
        for (int i = 0; i < junk.size(); i += 7)
            c->sendRaw(junk.mid(i, 7));
        QTRY_COMPARE_WITH_TIMEOUT(rec.messages.size(), 4, 5000);
        QCOMPARE(rec.messages[0], QStringLiteral("{not json"));
        QCOMPARE(rec.messages[1], QStringLiteral("frag"));
        QCOMPARE(rec.messages[2].size(), 70000);
        QCOMPARE(rec.messages[3], QStringLiteral("last"));
        // still up: pings go on and sends arrive
        const int pings = c->pingsReceived();
        // At least two more pings show that keep-alive still runs after the junk.
        QTRY_VERIFY_WITH_TIMEOUT(c->pingsReceived() > pings + 1, 5000);
        s.send(QStringLiteral("still here"));
        QTRY_VERIFY_WITH_TIMEOUT(c->texts.contains(QStringLiteral("still here")), 5000);
        QVERIFY(!rec.closed);
    }

    void unreadableStreamCloses()
    {
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        // A 64-bit length field with its top bit set cannot be read, so the client gives up on the
        // whole stream instead of dropping one frame.
        m_server->last()->sendRaw(QByteArray("\x81\x7f\xff\xff\xff\xff\xff\xff\xff\xff", 10));
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 5000);
        QVERIFY(m_server->last()->lastClose().has_value());
        QCOMPARE(m_server->last()->lastClose()->payload.left(2), QByteArray("\x03\xea", 2));   // 1002
    }

    void clientCloseAndReconnect()
    {
        SimpleWebSocket s(m_server->url());
        s.setTimings(fast());
        Recorder rec;
        openSocket(s, rec);
        WsTestConnection *first = m_server->last();
        // A close started by the client sends an empty payload and still ends in the onClose
        // callback.
        s.close();
        QTRY_VERIFY_WITH_TIMEOUT(rec.closed.has_value(), 5000);
        QVERIFY(first->lastClose().has_value());
        QVERIFY(first->lastClose()->payload.isEmpty());   // no code, no reason
        // the object is reused
        rec.closed.reset();
        // connect on the same object after a close must give a second open and a second server
        // connection.
        s.connect();
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections.size(), 2, 5000);
        s.send(QStringLiteral("again"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->last()->texts.contains(QStringLiteral("again")), 5000);
    }

    void connectAwaitsTheAttempt()
    {
        SimpleWebSocket s(m_server->url());
        Recorder rec;
        rec.attach(s);
        bool done = false;
        // connect returns a task that completes only after the attempt; done is still false right
        // after run() and becomes true once the socket has opened.
        auto run = [&]() -> QCoro::Task<void> {
            co_await s.connect();
            done = true;
        };
        auto t = run();
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(rec.opens, 1);
    }
};

QTEST_GUILESS_MAIN(TestSimpleWebSocket)
#include "test_simple_web_socket.moc"
