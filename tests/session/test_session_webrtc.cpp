// Two sessions in one process: host (capturing this test's Xvfb display) and
// viewer, in-process signalling, ICE on 127.0.0.1 only.
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "core/app_paths.h"
#include "loop_link.h"
#include "session/rtc_peer_connection.h"
#include "x_display.h"

namespace {
// The expected offer prefix later in this file spells out both ids, so they must change together.
const QString kHostId = QStringLiteral("111222333");
const QString kViewerId = QStringLiteral("444555666");
using xdisplay::Quadrant;
using xdisplay::near;
// Paints the root window of the display the host captures and returns each quadrant with its
// colour.
QList<Quadrant> paintDisplay(int w, int h) { return xdisplay::paintQuadrants(w, h); }
using xdisplay::rootSize;

// One data-channel message as reported by Host::rtcMessage: its bytes, whether it came as binary,
// and the label of the channel it arrived on.
struct Received {
    QByteArray data;
    bool binary;
    QString label;
};
}  // namespace

// Runs a host and a viewer Host in one process over loopback signalling links and checks video,
// data channels, statistics, session restart and early candidates.
class TestSessionWebrtc : public QObject {
    Q_OBJECT

    QPointer<Host> hostSide, viewerSide;
    // Raw pointers, because each link's ownership moves into its Host; they are valid only until
    // cleanup deletes the hosts, and the next makePair sets them again.
    LoopLink *hostLink = nullptr, *viewerLink = nullptr;
    // Messages received by each side; cleanup empties them between tests.
    QList<Received> atHost, atViewer;
    // Tracked by QPointer so it reads as null once the viewer's session and its renderer are
    // destroyed.
    QPointer<rtc::VideoRenderer> renderer;

    // Each link's peer is the other side's QPointer, so delivery sees null once that Host is gone.
    // Only the host link is flagged hostRole, and the viewer link can be told to hold back its ICE
    // candidates.
    void makePair(bool holdViewerCandidates = false)
    {
        auto hl = std::make_unique<LoopLink>();
        auto vl = std::make_unique<LoopLink>();
        hostLink = hl.get();
        viewerLink = vl.get();
        hostLink->hostRole = true;
        hostLink->peer = &viewerSide;
        viewerLink->peer = &hostSide;
        viewerLink->holdCandidates = holdViewerCandidates;
        // The links are configured before they are moved, since the Host owns them from here on.
        hostSide = new Host(std::move(hl), kHostId, this);
        viewerSide = new Host(std::move(vl), kViewerId, this);
        connect(hostSide, &Host::rtcMessage, this, [this](const QByteArray &d, bool b, const QString &l) {
            atHost << Received{d, b, l};
        });
        connect(viewerSide, &Host::rtcMessage, this, [this](const QByteArray &d, bool b, const QString &l) {
            atViewer << Received{d, b, l};
        });
        // The viewer keeps the renderer of the incoming stream, which the picture checks poll.
        viewerSide->onAddRemoteStream = [this](Session *, rtc::VideoRenderer *r) { renderer = r; };
    }

    // Injects the viewer's "init" straight into the host's socket handler, as if the signalling
    // server had relayed it; the host then starts a session and sends its offer.
    void sendInit()
    {
        QJsonObject init{{QStringLiteral("msg"), QStringLiteral("message")},
                         {QStringLiteral("type"), QStringLiteral("init")},
                         {QStringLiteral("from"), kViewerId},
                         {QStringLiteral("to"), kHostId},
                         {QStringLiteral("payload"), QString()}};
        hostSide->onMessageFromSocket(init);
    }

    // Polls for up to 20 s until the Host has a session with exactly three channels, each non-null
    // and open.
    bool waitChannelsOpen(Host *h)
    {
        return QTest::qWaitFor(
            [h] {
                if (!h->session)
                    return false;
                const auto &chs = h->session->channels();
                if (chs.size() != 3)
                    return false;
                for (const auto &c : chs)
                    if (!c || !c->isOpen())
                        return false;
                return true;
            },
            20000);
    }

private Q_SLOTS:
    // Every test here needs an X display to capture and a working GStreamer setup, so both are
    // checked once up front.
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
        QVERIFY(rtc::PeerConnection::ensureGst());
    }

    // Runs after each test; deleting the hosts nulls the QPointers, and with them the peers the
    // links point to.
    void cleanup()
    {
        delete hostSide;
        delete viewerSide;
        atHost.clear();
        atViewer.clear();
        renderer = nullptr;
    }

    void picture_and_messages_both_ways()
    {
        const QSize size = rootSize();
        QVERIFY(size.isValid());
        const QList<Quadrant> quads = paintDisplay(size.width(), size.height());
        QCOMPARE(quads.size(), 4);
        makePair(true);
        // The spy is attached before init so the first-frame signal cannot fire unobserved.
        QSignalSpy saved(hostSide.data(), &Host::firstFrameSaved);
        sendInit();

        // The viewer's candidates are held back until its answer is out, so
        // the host receives them only after it has the answer; the viewer gets
        // the host's candidates whenever they come.
        QVERIFY(QTest::qWaitFor([this] {
            for (const QString &s : std::as_const(viewerLink->sent))
                if (s.contains(QLatin1String("\"type\":\"answer\"")))
                    return true;
            return false;
        }, 20000));
        // Candidates are held only until the answer is seen; the hold is cleared first so the held
        // ones and any new ones go straight through.
        viewerLink->holdCandidates = false;
        for (const QJsonObject &o : std::as_const(viewerLink->held))
            viewerLink->deliver(o);

        // The offer went out with the wire layout and VP8 only.
        QString offer;
        // Keeps the last offer sent, since the loop overwrites on each match.
        for (const QString &s : std::as_const(hostLink->sent))
            if (s.contains(QLatin1String("\"type\":\"offer\"")))
                offer = s;
        // The signalling JSON is compared as text, so key order, the "device" value and the
        // escaped SDP payload all matter.
        QVERIFY(offer.startsWith(QLatin1String("{\"to\":\"444555666\",\"msg\":\"message\",\"device\":\"MAC\","
                                               "\"from\":\"111222333\",\"type\":\"offer\",\"payload\":\"{")));
        // The outgoing offer must already carry the rewritten SDP: VP8 present, VP9 gone, and the
        // "nack pli" feedback kept.
        QVERIFY(offer.contains(QLatin1String("VP8/90000")));
        QVERIFY(!offer.contains(QLatin1String("VP9")));
        QVERIFY(offer.contains(QLatin1String("nack pli")));

        QVERIFY(waitChannelsOpen(hostSide));
        QVERIFY(waitChannelsOpen(viewerSide));

        // Picture: right size, pixels as painted.
        QVERIFY(QTest::qWaitFor([this] { return renderer && renderer->frameCount() > 3; }, 20000));
        // Compares the frame size with the root window and each quadrant centre with its painted
        // colour, within the per-channel tolerance of near().
        QVERIFY(QTest::qWaitFor([&] {
            const QImage f = renderer->currentFrame();
            if (f.size() != size)
                return false;
            for (const Quadrant &q : quads)
                if (!near(QColor(f.pixel(q.rect.center())), q.color))
                    return false;
            return true;
        }, 15000));
        const QByteArray png = renderer->currentFramePng();
        // 0x89 followed by "PNG" is the start of the PNG file signature.
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png, "PNG").size(), size);
        // The signal may already have fired before the wait starts, so a count of one is also
        // accepted.
        QVERIFY(saved.wait(5000) || saved.size() == 1);
        QVERIFY(QFile::exists(AppPaths::supportDir() + QStringLiteral("/captureFrame_host.png")));

        // Messages of every category, both ways.
        struct Case {
            QString text;
            QString label;
            bool binary;
        };
        // One message per category with its expected label and encoding; the accented characters
        // and euro sign check that the bytes arrive unchanged as UTF-8.
        const QList<Case> cases{
            {QStringLiteral("0|Hello|"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("5{\"msg\":\"ciao\"}"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("7Lnothing"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("  {\"Command\":\"x\"}"), QStringLiteral("DataChannel"), false},
            {QStringLiteral("3|Test|àèì€|"), QStringLiteral("DataChannelDE"), true},
            {QStringLiteral("4appunti è"), QStringLiteral("DataChannelDE"), true},
            {QStringLiteral("1chunkheader"), QStringLiteral("DataChannelFT"), true},
        };
        // Runs the same checks in each direction; the sink is the other side's list.
        for (Host *from : {hostSide.data(), viewerSide.data()}) {
            QList<Received> &sink = from == hostSide ? atViewer : atHost;
            sink.clear();
            for (const Case &c : cases)
                from->sendMessage(c.text);
            // These prefixes map to no encoding, so they must not arrive; the exact count below
            // catches it if they do.
            from->sendMessage(QStringLiteral("2Lnot sent"));
            from->sendMessage(QStringLiteral("6not sent"));
            // Raw bytes including zero and 0xff are sent on the file channel and must arrive byte
            // for byte.
            from->session->RTCSendFile(QByteArray("\x01\x02\x00\xff", 4));
            QVERIFY(QTest::qWaitFor([&] { return sink.size() >= cases.size() + 1; }, 10000));
            // The extra pause lets any unwanted late message arrive before the exact count is
            // checked.
            QTest::qWait(300);
            QCOMPARE(sink.size(), cases.size() + 1);
            for (const Case &c : cases) {
                bool found = false;
                for (const Received &r : std::as_const(sink))
                    if (r.data == c.text.toUtf8() && r.binary == c.binary && r.label == c.label)
                        found = true;
                QVERIFY2(found, qPrintable(c.text));
            }
            bool file = false;
            for (const Received &r : std::as_const(sink))
                if (r.data == QByteArray("\x01\x02\x00\xff", 4) && r.binary && r.label == QLatin1String("DataChannelFT"))
                    file = true;
            QVERIFY(file);
        }

        // Statistics shaped like RTCStats, graded by the parser.
        QList<rtc::StatsReport> reports;
        bool got = false;
        // getStats answers through a callback, so the test captures by reference and waits on the
        // flag.
        viewerSide->session->peerConnection()->getStats([&](const QList<rtc::StatsReport> &r) {
            reports = r;
            got = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return got; }, 5000));
        bool inbound = false;
        for (const auto &r : std::as_const(reports))
            if (r.value(QStringLiteral("type")).toString() == QLatin1String("inbound-rtp")) {
                inbound = true;
                // The decoder reports the full root width, so the stream was not scaled down on
                // this link.
                QCOMPARE(r.value(QStringLiteral("frameWidth")).toInt(), size.width());
                QVERIFY(r.value(QStringLiteral("framesDecoded")).toULongLong() > 0);
            }
        QVERIFY(inbound);

        // The viewer closes: the host learns through ICE/DTLS going away only
        // eventually, so close both like the control messages would.
        viewerSide->closeHost();
        hostSide->closeHost();
        QVERIFY(!hostSide->session);
        QVERIFY(!viewerSide->session);
        QCOMPARE(hostLink->endedCount, 1);
        QVERIFY(!hostLink->registry.contains(kHostId));

        // A new "init" on the same Host starts a new session.
        hostLink->registry.insert(kHostId, hostSide);
        hostLink->hostRole = true;
        renderer = nullptr;
        sendInit();
        QVERIFY(QTest::qWaitFor([this] { return renderer && renderer->frameCount() > 2; }, 20000));
        QCOMPARE(renderer->currentFrame().size(), size);
        // A second "init" while it is open keeps the one session.
        Session *before = hostSide->session;
        sendInit();
        QTest::qWait(200);
        QCOMPARE(hostSide->session.data(), before);
    }

    // Each end sends on each of its channels from the very "open" event; every
    // one of those first messages must arrive (repeated: it is a race).
    void first_messages_right_after_open_arrive_data()
    {
        // Three identical rounds, because losing a message sent right on "open" depends on timing.
        QTest::addColumn<int>("round");
        for (int i = 1; i <= 3; ++i)
            QTest::addRow("round %d", i) << i;
    }

    void first_messages_right_after_open_arrive()
    {
        makePair();
        sendInit();
        QVERIFY(QTest::qWaitFor([this] { return hostSide->session && viewerSide->session; }, 20000));
        QStringList sentHost, sentViewer;
        for (Host *from : {hostSide.data(), viewerSide.data()}) {
            QStringList &sent = from == hostSide ? sentHost : sentViewer;
            const QString who = from == hostSide ? QStringLiteral("host") : QStringLiteral("viewer");
            // The handlers hold the session through a QPointer so they do nothing once it is
            // destroyed.
            QPointer<Session> s = from->session.data();
            QCOMPARE(s->channels().size(), 3);
            for (const auto &ch : s->channels()) {
                // Hooked up well before the connection can be up.
                QVERIFY(!ch->isOpen());
                const QString label = ch->label();
                connect(ch, &rtc::DataChannel::stateChanged, this, [s, label, who, &sent](const QString &state) {
                    if (state != QLatin1String("open") || !s)
                        return;
                    if (label == QLatin1String("DataChannel")) {
                        sent << QStringLiteral("0|First|") + who + QLatin1Char('|');
                        s->RTCsendMessage(sent.last());
                    } else if (label == QLatin1String("DataChannelDE")) {
                        sent << QStringLiteral("3|First|") + who + QLatin1Char('|');
                        s->RTCsendMessage(sent.last());
                    } else {
                        sent << QStringLiteral("1First") + who;
                        s->RTCSendFile(sent.last().toUtf8());
                    }
                });
            }
        }
        auto arrived = [](const QList<Received> &sink, const QString &text) {
            for (const Received &r : sink)
                if (r.data == text.toUtf8())
                    return true;
            return false;
        };
        // First waits until both sides have sent on all three of their channels.
        QVERIFY(QTest::qWaitFor([&] { return sentHost.size() == 3 && sentViewer.size() == 3; }, 20000));
        // Keeps the wait's result so the list of lost messages can be built for the failure text.
        const bool all = QTest::qWaitFor(
            [&] {
                for (const QString &t : std::as_const(sentHost))
                    if (!arrived(atViewer, t))
                        return false;
                for (const QString &t : std::as_const(sentViewer))
                    if (!arrived(atHost, t))
                        return false;
                return true;
            },
            10000);
        QStringList missing;
        for (const QString &t : std::as_const(sentHost))
            if (!arrived(atViewer, t))
                missing << t;
        for (const QString &t : std::as_const(sentViewer))
            if (!arrived(atHost, t))
                missing << t;
        QVERIFY2(all, qPrintable(QStringLiteral("lost: ") + missing.join(QStringLiteral(", "))));
        // Each arrived on the channel of its category, in its encoding.
        for (const QList<Received> *sink : {&atHost, &atViewer})
            for (const Received &r : *sink) {
                // Each first message must come on the channel of its prefix: 0 as text on
                // DataChannel, 3 as binary on DataChannelDE, 1 as binary on DataChannelFT.
                if (r.data.startsWith("0|First|"))
                    QVERIFY(r.label == QLatin1String("DataChannel") && !r.binary);
                else if (r.data.startsWith("3|First|"))
                    QVERIFY(r.label == QLatin1String("DataChannelDE") && r.binary);
                else if (r.data.startsWith("1First"))
                    QVERIFY(r.label == QLatin1String("DataChannelFT") && r.binary);
            }
    }

    // A candidate that reaches the viewer before any session exists is queued; its "label" 0
    // becomes sdpMLineIndex 0. After init the queue must empty as the session takes it, and the
    // channels must still open.
    void candidate_before_offer_is_queued()
    {
        makePair();
        QJsonObject cand{{QStringLiteral("type"), QStringLiteral("candidate")},
                         {QStringLiteral("from"), kHostId},
                         {QStringLiteral("to"), kViewerId},
                         {QStringLiteral("payload"),
                          QStringLiteral("{\"label\":0,\"id\":\"video0\",\"candidate\":\"candidate:1 1 UDP 2015363327 "
                                         "127.0.0.1 9 typ host\"}")}};
        viewerSide->onMessageFromSocket(cand);
        QCOMPARE(viewerSide->pendingCandidates.size(), 1);
        QCOMPARE(viewerSide->pendingCandidates.first().sdpMLineIndex, 0);
        sendInit();
        QVERIFY(QTest::qWaitFor([this] { return viewerSide->session && viewerSide->pendingCandidates.isEmpty(); },
                                20000));
        QVERIFY(waitChannelsOpen(viewerSide));
    }
};

// QTEST_MAIN creates the application object that the GUI and GStreamer checks need and runs each
// private slot.
QTEST_MAIN(TestSessionWebrtc)
#include "test_session_webrtc.moc"
