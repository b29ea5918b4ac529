// A host and a viewer session whose offer, answer and candidates travel through
// a real talvion-server on 127.0.0.1, as a control session the server granted:
// the picture (pixel check), every channel both ways, the statistics each end
// reports, and the close at both ends.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "../server/server_fixture.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "session/stats_report.h"
#include "x_display.h"

namespace {
// The host logs in with this password, and the viewer later presents the same value as
// password_remote to locate the host, so both uses must agree.
const QString kHostPassword = QStringLiteral("246813");

// The Host's link to its end's signalling socket: what the Host sends goes to
// the server, the relayed "message" objects come back to the Host.
struct ServerLink : HostPeerLink {
    // Not owned: it points at the SigClient's socket, and sendSignal dereferences it without a
    // check, so it must be set before the Host sends anything.
    QWebSocket *ws = nullptr;
    // The "iceservers" list the server returned at login, handed to the Host unchanged through
    // iceServers().
    QVariantList ice;
    // Read by the Host through isHost(); the test sets it only for the host end, before the init
    // arrives, and incomingSessionEnded clears it again.
    bool hostRole = false;
    // The test expects 1 at the host after the viewer's close and 0 at the viewer, which closes
    // its own end with closeHost.
    int endedCount = 0;
    // Filled and emptied by the Host through registerHost and unregisterHost; the pointers are not
    // owned, and the test checks that the host's ID is gone at both ends after the close.
    QMap<QString, Host *> registry;
    void sendSignal(const QString &text) override { ws->sendTextMessage(text); }
    QVariantList iceServers() const override { return ice; }
    void registerHost(const QString &id, Host *h) override { registry.insert(id, h); }
    void unregisterHost(const QString &id, Host *) override { registry.remove(id); }
    bool isHost() const override { return hostRole; }
    // Each call drops the host role and counts one ended session.
    void incomingSessionEnded() override
    {
        hostRole = false;
        ++endedCount;
    }
};

// One rtcMessage as the test stores it, so every case can be matched on bytes, binary flag and
// channel label together.
struct Received {
    QByteArray data;
    bool binary;
    QString label;
};

// A fresh random UUID without braces, so each run logs both clients in under new identities.
QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// True only for a Host with a session of exactly three channels, each non-null and open; a null
// Host or a missing session gives false, so it can be polled while the connection is still being
// built.
bool channelsOpen(Host *h)
{
    if (!h || !h->session || h->session->channels().size() != 3)
        return false;
    for (const auto &c : h->session->channels())
        if (!c || !c->isOpen())
            return false;
    return true;
}

// getStats answers through a callback, so this spins the event loop until the callback sets got;
// after 5 s it returns an empty list, which makes firstOfType yield an empty report and the later
// value checks fail. The Host, its session and its peer connection are dereferenced unchecked.
QList<rtc::StatsReport> statsOf(Host *h)
{
    QList<rtc::StatsReport> out;
    bool got = false;
    h->session->peerConnection()->getStats([&](const QList<rtc::StatsReport> &r) {
        out = r;
        got = true;
    });
    if (!QTest::qWaitFor([&] { return got; }, 5000))
        return {};
    return out;
}

// Linear search for the first report whose "type" equals type; with none it returns an empty
// report, so the comparisons on it fail instead of crashing.
rtc::StatsReport firstOfType(const QList<rtc::StatsReport> &reports, const QString &type)
{
    for (const auto &r : reports)
        if (r.value(QStringLiteral("type")).toString() == type)
            return r;
    return {};
}
}  // namespace

// initTestCase logs both clients in and opens the control session, the single test builds both
// Hosts and runs the session, and cleanupTestCase deletes them and stops the server.
class TestSessionServer : public QObject {
    Q_OBJECT
    ServerFixture server;
    SigClient hostSig, viewerSig;
    QVariantList hostIce, viewerIce;
    // The session number from controlconnecthost, given to the viewer's Host and sent back in the
    // disconnect request.
    QString idSession;
    QStringList refused;   // "notallowed" answers of the server

    // QPointer, so the dispatch lambdas and cleanupTestCase see null rather than a deleted Host.
    QPointer<Host> hostSide, viewerSide;
    // Non-owning: each ServerLink's ownership moves into its Host's constructor, and these
    // pointers are kept only to inspect the links afterwards.
    ServerLink *hostLink = nullptr, *viewerLink = nullptr;
    QList<Received> atHost, atViewer;
    QPointer<rtc::VideoRenderer> renderer;

    // Relayed session messages go to the Host of that end.
    void dispatch(SigClient &sig, QPointer<Host> *target)
    {
        // The lambda captures a pointer to the QPointer member and reads the current Host on each
        // message; dispatch is connected before any Host exists, and such early messages are
        // dropped by the check below.
        connect(sig.ws.get(), &QWebSocket::textMessageReceived, this, [this, target](const QString &text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.value(QStringLiteral("msg")).toString() != QLatin1String("message"))
                return;
            // Refusals are collected rather than forwarded: none may arrive during the session,
            // and one must answer the init sent after the disconnect.
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("notallowed")) {
                refused << text;
                return;
            }
            if (*target)
                (*target)->onMessageFromSocket(o);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
        QVERIFY(rtc::PeerConnection::ensureGst());
        QVERIFY(server.start());
        QVERIFY(hostSig.open(server));
        QVERIFY(viewerSig.open(server));
        const QJsonObject h = hostSig.login(newGuid(), kHostPassword);
        // The viewer's own password plays no part in reaching the host; only the host's password
        // is presented below.
        const QJsonObject v = viewerSig.login(newGuid(), QStringLiteral("975310"));
        QCOMPARE(h.value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
        QCOMPARE(v.value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
        hostIce = h.value(QStringLiteral("iceservers")).toArray().toVariantList();
        viewerIce = v.value(QStringLiteral("iceservers")).toArray().toVariantList();

        // The viewer locates the host with its password and opens the control
        // session: the server now relays between the two.
        HttpResult r = postJson(server, QStringLiteral("/api/computers/whereisthehost"),
                                QJsonObject{{QStringLiteral("id_remote"), hostSig.id},
                                            {QStringLiteral("password_remote"), kHostPassword},
                                            {QStringLiteral("id_computer"), viewerSig.remoteGuid},
                                            {QStringLiteral("hashed_password"), QStringLiteral("0")},
                                            {QStringLiteral("token"), QString()}});
        // The host must be located before controlconnecthost will open the control session.
        QCOMPARE(r.status, 200);
        r = postJson(server, QStringLiteral("/api/computers/controlconnecthost"),
                     QJsonObject{{QStringLiteral("id_remote"), viewerSig.id},
                                 {QStringLiteral("password_remote"), viewerSig.password},
                                 {QStringLiteral("gateway_id"), QStringLiteral("1")},
                                 {QStringLiteral("target_host_id"), hostSig.id},
                                 {QStringLiteral("device"), QStringLiteral("MAC")},
                                 {QStringLiteral("device_guid"), viewerSig.guid},
                                 {QStringLiteral("remote_guid"), viewerSig.remoteGuid},
                                 {QStringLiteral("master_account_id"), QString()}});
        QCOMPARE(r.status, 200);
        // A missing or non-numeric "idsession" gives 0, which the next check rejects.
        idSession = QString::number(r.json.value(QStringLiteral("idsession")).toInteger());
        QVERIFY(idSession.toLongLong() > 0);
        dispatch(hostSig, &hostSide);
        dispatch(viewerSig, &viewerSide);
    }

    void cleanupTestCase()
    {
        delete hostSide;
        delete viewerSide;
        server.stop();
    }

    void session_through_the_server()
    {
        const QSize size = xdisplay::rootSize();
        QVERIFY(size.isValid());
        // The returned rectangles and colours are what the pixel check compares against.
        const QList<xdisplay::Quadrant> quads = xdisplay::paintQuadrants(size.width(), size.height());
        QCOMPARE(quads.size(), 4);

        // The host's incoming-session Host under its own ID, the viewer's under the host's.
        auto hl = std::make_unique<ServerLink>();
        auto vl = std::make_unique<ServerLink>();
        hostLink = hl.get();
        viewerLink = vl.get();
        hostLink->ws = hostSig.ws.get();
        hostLink->ice = hostIce;
        // Only the host's link claims the host role; the viewer's stays false, which the
        // isControlledEnd checks rely on.
        hostLink->hostRole = true;
        viewerLink->ws = viewerSig.ws.get();
        viewerLink->ice = viewerIce;
        hostSide = new Host(std::move(hl), hostSig.id, this);
        viewerSide = new Host(std::move(vl), hostSig.id, this);
        viewerSide->idSession = idSession;
        connect(hostSide, &Host::rtcMessage, this, [this](const QByteArray &d, bool b, const QString &l) {
            atHost << Received{d, b, l};
        });
        connect(viewerSide, &Host::rtcMessage, this, [this](const QByteArray &d, bool b, const QString &l) {
            atViewer << Received{d, b, l};
        });
        viewerSide->onAddRemoteStream = [this](Session *, rtc::VideoRenderer *r) { renderer = r; };
        // The spies are created before the init so that no summary is missed.
        QSignalSpy hostSummaries(hostSide.data(), &Host::statsSummary);
        QSignalSpy viewerSummaries(viewerSide.data(), &Host::statsSummary);

        // The init goes out on the viewer's socket; the server relays it to the host's socket,
        // where dispatch hands it to hostSide.
        viewerSig.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                   {QStringLiteral("to"), hostSig.id},
                                   {QStringLiteral("from"), viewerSig.id},
                                   {QStringLiteral("type"), QStringLiteral("init")},
                                   {QStringLiteral("payload"), QString()}});

        // A generous limit, since the offer, answer and candidates all pass through the server.
        QVERIFY(QTest::qWaitFor([this] { return channelsOpen(hostSide) && channelsOpen(viewerSide); }, 30000));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        QVERIFY(hostSide->isControlledEnd());
        QVERIFY(!viewerSide->isControlledEnd());

        // The picture: the host's display, pixel for pixel within codec error.
        QVERIFY(QTest::qWaitFor([this] { return renderer && renderer->frameCount() > 3; }, 20000));
        QVERIFY(QTest::qWaitFor([&] {
            const QImage f = renderer->currentFrame();
            if (f.size() != size)
                return false;
            for (const auto &q : quads)
                if (!xdisplay::near(QColor(f.pixel(q.rect.center())), q.color))
                    return false;
            return true;
        }, 15000));

        // Every channel, both ways.
        struct Case {
            QString text;
            QString label;
            bool binary;
        };
        // Expected routing by leading character: "0" and "5" as text on DataChannel, "3" and "4"
        // as binary on DataChannelDE, "1" as binary on DataChannelFT; the non-ASCII texts check
        // that the UTF-8 bytes arrive intact.
        const QList<Case> cases{
            {QStringLiteral("0|Hello|"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("5{\"msg\":\"ciao\"}"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("3|Test|àèì€|"), QStringLiteral("DataChannelDE"), true},
            {QStringLiteral("4appunti è"), QStringLiteral("DataChannelDE"), true},
            {QStringLiteral("1chunkheader"), QStringLiteral("DataChannelFT"), true},
        };
        // The host sends first, then the viewer; the receiving end's list is cleared, at least as
        // many messages as cases are awaited, and then each case must match in any order.
        for (Host *from : {hostSide.data(), viewerSide.data()}) {
            QList<Received> &sink = from == hostSide ? atViewer : atHost;
            sink.clear();
            for (const Case &c : cases)
                from->sendMessage(c.text);
            QVERIFY(QTest::qWaitFor([&] { return sink.size() >= cases.size(); }, 10000));
            for (const Case &c : cases) {
                bool found = false;
                for (const Received &r : std::as_const(sink))
                    if (r.data == c.text.toUtf8() && r.binary == c.binary && r.label == c.label)
                        found = true;
                QVERIFY2(found, qPrintable(c.text));
            }
        }

        // Statistics: the encoder's figures at the host, the decoder's at the
        // viewer, each with its codec; the 3-second monitor grades them.
        const QList<rtc::StatsReport> hostStats = statsOf(hostSide);
        const rtc::StatsReport out = firstOfType(hostStats, QStringLiteral("outbound-rtp"));
        QCOMPARE(out.value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
        QVERIFY(out.value(QStringLiteral("framesEncoded")).toULongLong() > 0);
        QVERIFY(out.value(QStringLiteral("bytesSent")).toULongLong() > 0);
        QCOMPARE(out.value(QStringLiteral("frameWidth")).toInt(), size.width());
        QCOMPARE(out.value(QStringLiteral("frameHeight")).toInt(), size.height());
        QCOMPARE(out.value(QStringLiteral("encoderImplementation")).toString(), QStringLiteral("libvpx"));
        // The codec report whose id equals the outbound report's codecId decides the result; if
        // several match, the last one wins.
        bool vp8 = false;
        for (const auto &r : hostStats)
            if (r.value(QStringLiteral("type")).toString() == QLatin1String("codec") &&
                r.value(QStringLiteral("id")) == out.value(QStringLiteral("codecId")))
                vp8 = r.value(QStringLiteral("mimeType")).toString().compare(QLatin1String("video/VP8"),
                                                                             Qt::CaseInsensitive) == 0;
        QVERIFY(vp8);
        QStringList lines;
        // Fills lines with section headers; the returned summary is checked for the viewer below.
        parseAndDisplayStats(hostStats, &lines);
        QVERIFY(lines.contains(QStringLiteral("=== OUTBOUND-RTP (encoder) ===")));

        const QList<rtc::StatsReport> viewerStats = statsOf(viewerSide);
        const rtc::StatsReport in = firstOfType(viewerStats, QStringLiteral("inbound-rtp"));
        QCOMPARE(in.value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
        QVERIFY(in.value(QStringLiteral("framesDecoded")).toULongLong() > 0);
        QVERIFY(in.value(QStringLiteral("bytesReceived")).toULongLong() > 0);
        QCOMPARE(in.value(QStringLiteral("frameWidth")).toInt(), size.width());
        QCOMPARE(in.value(QStringLiteral("frameHeight")).toInt(), size.height());
        QVERIFY2(in.contains(QStringLiteral("packetsLost")), qPrintable(QStringList(in.keys()).join(QLatin1Char(' '))));
        QVERIFY(in.contains(QStringLiteral("jitter")));
        lines.clear();
        const QString summary = parseAndDisplayStats(viewerStats, &lines);
        QVERIFY(lines.contains(QStringLiteral("=== INBOUND-RTP (decoder) ===")));
        QVERIFY2(summary.startsWith(QLatin1String("FPS: ")) && summary.contains(QLatin1String(" - Quality:")),
                 qPrintable(summary));
        // A summary may already have come during the earlier waits; otherwise the wait of 8 s
        // outlasts the 3-second monitor period.
        QVERIFY(hostSummaries.size() > 0 || hostSummaries.wait(8000));
        QVERIFY(viewerSummaries.size() > 0 || viewerSummaries.wait(8000));
        qInfo("viewer: %s", qPrintable(viewerSummaries.last().at(0).toString()));

        // The viewer ends the session: the host obeys "0|Exec|CCall|" and
        // closes its side, the viewer closes its own, and the server ends the
        // control session and stops relaying between them.
        QSignalSpy hostClosed(hostSide.data(), &Host::sessionClosed);
        viewerSide->sendMessage(QStringLiteral("0|Exec|CCall|"));
        // wait() returns false if the signal fired while sendMessage was still running, so a count
        // of one is also accepted.
        QVERIFY(hostClosed.wait(10000) || hostClosed.size() == 1);
        QVERIFY(!hostSide->session);
        QCOMPARE(hostLink->endedCount, 1);
        QVERIFY(!hostLink->registry.contains(hostSig.id));
        viewerSide->closeHost();
        QVERIFY(!viewerSide->session);
        QVERIFY(!viewerLink->registry.contains(hostSig.id));
        // Closing with closeHost at the viewer does not count as an ended incoming session.
        QCOMPARE(viewerLink->endedCount, 0);

        // effective_time is the viewer Host's elapsedSeconds, sent as text.
        const HttpResult r = postJson(server, QStringLiteral("/api/controldisconnecthost"),
                                      QJsonObject{{QStringLiteral("id_remote"), viewerSig.id},
                                                  {QStringLiteral("target_host_id"), hostSig.id},
                                                  {QStringLiteral("guid_remote"), viewerSig.remoteGuid},
                                                  {QStringLiteral("session_id"), idSession},
                                                  {QStringLiteral("effective_time"), QString::number(viewerSide->elapsedSeconds)}});
        QCOMPARE(r.status, 200);
        // A second init after the disconnect: the server must answer "notallowed", and the host's
        // Host must not start a new session.
        viewerSig.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                   {QStringLiteral("to"), hostSig.id},
                                   {QStringLiteral("from"), viewerSig.id},
                                   {QStringLiteral("type"), QStringLiteral("init")},
                                   {QStringLiteral("payload"), QString()}});
        QVERIFY(QTest::qWaitFor([this] { return !refused.isEmpty(); }, 5000));
        QVERIFY(!hostSide->session);
    }
};

QTEST_MAIN(TestSessionServer)
#include "test_session_server.moc"
