// One host-side Host serving viewer sessions one after another, as a host
// does when the same viewer connects again in the same run: every session
// must get a live picture and working channels, whatever the previous one
// left behind (capture, encoder, timers). Two sessions in one process, ICE
// on 127.0.0.1 only, the host capturing this test's Xvfb display.
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <X11/Xlib.h>
#undef None
#undef Bool

#include "loop_link.h"
#include "session/rtc_peer_connection.h"
#include "x_display.h"

namespace {
const QString kHostId = QStringLiteral("111222333");
const QString kViewerId = QStringLiteral("444555666");
using xdisplay::Quadrant;

// Four quadrants in the given colours on the root window, so that each
// session can be shown a picture of its own.
QList<Quadrant> paint(const QSize &size, const QList<QColor> &colors)
{
    const int w = size.width(), h = size.height();
    const QList<QRect> rects{QRect(0, 0, w / 2, h / 2), QRect(w / 2, 0, w - w / 2, h / 2),
                             QRect(0, h / 2, w / 2, h - h / 2), QRect(w / 2, h / 2, w - w / 2, h - h / 2)};
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return {};
    Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    QList<Quadrant> out;
    for (int i = 0; i < 4; ++i) {
        const QColor c = colors.at(i);
        XSetForeground(d, gc, (ulong(c.red()) << 16) | (ulong(c.green()) << 8) | ulong(c.blue()));
        XFillRectangle(d, root, gc, rects[i].x(), rects[i].y(), uint(rects[i].width()), uint(rects[i].height()));
        out << Quadrant{rects[i], c};
    }
    XFreeGC(d, gc);
    XSync(d, False);
    XCloseDisplay(d);
    return out;
}

const QList<QList<QColor>> kPalettes{
    {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220), QColor(240, 240, 240)},
    {QColor(240, 240, 240), QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)},
    {QColor(30, 40, 220), QColor(240, 240, 240), QColor(220, 30, 30), QColor(30, 200, 40)},
};
}  // namespace

class TestSessionReconnect : public QObject {
    Q_OBJECT

    QPointer<Host> hostSide, viewerSide;
    LoopLink *hostLink = nullptr, *viewerLink = nullptr;
    QList<QByteArray> atHost, atViewer;
    QPointer<rtc::VideoRenderer> renderer;

    void makeViewer()
    {
        delete viewerSide;
        auto vl = std::make_unique<LoopLink>();
        viewerLink = vl.get();
        viewerLink->peer = &hostSide;
        viewerSide = new Host(std::move(vl), kViewerId, this);
        connect(viewerSide, &Host::rtcMessage, this,
                [this](const QByteArray &d, bool, const QString &) { atViewer << d; });
        viewerSide->onAddRemoteStream = [this](Session *, rtc::VideoRenderer *r) { renderer = r; };
    }

    void makeHost()
    {
        auto hl = std::make_unique<LoopLink>();
        hostLink = hl.get();
        hostLink->peer = &viewerSide;   // follows a replaced viewer
        hostSide = new Host(std::move(hl), kHostId, this);
        connect(hostSide, &Host::rtcMessage, this, [this](const QByteArray &d, bool, const QString &) { atHost << d; });
    }

    void sendInit()
    {
        // What the local peer does for an incoming "init": the Host is found
        // under the viewer's ID and this machine is the controlled end.
        hostLink->registry.insert(kViewerId, hostSide);
        hostLink->hostRole = true;
        hostSide->onMessageFromSocket(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                                  {QStringLiteral("type"), QStringLiteral("init")},
                                                  {QStringLiteral("from"), kViewerId},
                                                  {QStringLiteral("to"), kHostId},
                                                  {QStringLiteral("payload"), QString()}});
    }

    static bool channelsOpen(Host *h)
    {
        if (!h || !h->session)
            return false;
        const auto &chs = h->session->channels();
        if (chs.size() != 3)
            return false;
        for (const auto &c : chs)
            if (!c || !c->isOpen())
                return false;
        return true;
    }

    static QString describe(Host *h)
    {
        if (!h || !h->session || !h->session->peerConnection())
            return QStringLiteral("no connection");
        rtc::PeerConnection *pc = h->session->peerConnection();
        QString out = QStringLiteral("signaling %1, ice %2, capture %3")
                          .arg(rtc::toString(pc->signalingState()), rtc::toString(pc->iceConnectionState()),
                               pc->hasScreenTrack() ? QStringLiteral("on") : QStringLiteral("off"));
        // What the sender got out, when it sends.
        QList<rtc::StatsReport> reports;
        bool got = false;
        pc->getStats([&](const QList<rtc::StatsReport> &r) {
            reports = r;
            got = true;
        });
        QTest::qWaitFor([&] { return got; }, 3000);
        for (const rtc::StatsReport &r : std::as_const(reports))
            if (r.value(QStringLiteral("type")).toString() == QLatin1String("outbound-rtp"))
                out += QStringLiteral(", frames encoded %1, bytes sent %2")
                           .arg(r.value(QStringLiteral("framesEncoded")).toString(),
                                r.value(QStringLiteral("bytesSent")).toString());
        return out;
    }

    // One whole session: picture as painted, one message each way on every
    // channel, then the viewer's close.
    void oneSession(int round, int viewerCloseDelayMs)
    {
        const QSize size = xdisplay::rootSize();
        QVERIFY(size.isValid());
        const QList<Quadrant> quads = paint(size, kPalettes.at(round % kPalettes.size()));
        QCOMPARE(quads.size(), 4);
        renderer = nullptr;
        atHost.clear();
        atViewer.clear();
        sendInit();

        const bool open = QTest::qWaitFor([this] { return channelsOpen(hostSide) && channelsOpen(viewerSide); }, 20000);
        QVERIFY2(open, qPrintable(QStringLiteral("round %1: host %2; viewer %3")
                                      .arg(round)
                                      .arg(describe(hostSide), describe(viewerSide))));
        const bool track = QTest::qWaitFor([this] { return renderer && renderer->frameCount() > 0; }, 20000);
        QVERIFY2(track, qPrintable(QStringLiteral("round %1: no picture; host %2; viewer %3")
                                       .arg(round)
                                       .arg(describe(hostSide), describe(viewerSide))));
        const bool painted = QTest::qWaitFor(
            [&] {
                const QImage f = renderer ? renderer->currentFrame() : QImage();
                if (f.size() != size)
                    return false;
                for (const Quadrant &q : quads)
                    if (!xdisplay::near(QColor(f.pixel(q.rect.center())), q.color))
                        return false;
                return true;
            },
            15000);
        QVERIFY2(painted, qPrintable(QStringLiteral("round %1: the picture is not this session's").arg(round)));

        // The picture is live: a change on the display reaches the viewer.
        const QList<Quadrant> again = paint(size, kPalettes.at((round + 1) % kPalettes.size()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage f = renderer ? renderer->currentFrame() : QImage();
                return f.size() == size && xdisplay::near(QColor(f.pixel(again[0].rect.center())), again[0].color);
            },
            15000));

        const QStringList toViewer{QStringLiteral("0|Round|host %1|").arg(round),
                                   QStringLiteral("3|Round|host %1|").arg(round),
                                   QStringLiteral("1Round host %1").arg(round)};
        const QStringList toHost{QStringLiteral("0|Round|viewer %1|").arg(round),
                                 QStringLiteral("3|Round|viewer %1|").arg(round),
                                 QStringLiteral("1Round viewer %1").arg(round)};
        for (const QString &t : toViewer)
            hostSide->sendMessage(t);
        for (const QString &t : toHost)
            viewerSide->sendMessage(t);
        auto all = [](const QList<QByteArray> &sink, const QStringList &texts) {
            for (const QString &t : texts)
                if (!sink.contains(t.toUtf8()))
                    return false;
            return true;
        };
        QVERIFY(QTest::qWaitFor([&] { return all(atViewer, toViewer) && all(atHost, toHost); }, 10000));

        // The viewer's close: "0|Exec|CCall|" ends the session at the host
        // (from within the channel's message); the viewer closes its own end
        // at once or, as its page does, a moment later and only if that
        // session is still the current one.
        viewerSide->sendMessage(QStringLiteral("0|Exec|CCall|"));
        QVERIFY(QTest::qWaitFor([this] { return !hostSide->session; }, 10000));
        QCOMPARE(hostLink->endedCount, round + 1);
        if (viewerCloseDelayMs == 0) {
            viewerSide->closeHost();
            QVERIFY(!viewerSide->session);
        } else {
            QPointer<Host> h = viewerSide;
            QPointer<Session> ending = viewerSide->session.data();
            QTimer::singleShot(viewerCloseDelayMs, this, [h, ending] {
                if (h && ending && h->session == ending)
                    h->closeHost();
            });
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
        QVERIFY(rtc::PeerConnection::ensureGst());
    }

    void cleanup()
    {
        delete hostSide;
        delete viewerSide;
        renderer = nullptr;
    }

    void sessions_one_after_another_data()
    {
        QTest::addColumn<bool>("newViewer");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("viewerCloseDelayMs");
        // Straight after the close, and after the capture-size refresh period
        // (the old session's timers and deferred deletions have all run).
        QTest::addRow("same viewer, at once") << false << 0 << 0;
        QTest::addRow("same viewer, after a pause") << false << 3500 << 0;
        QTest::addRow("new viewer, after a pause") << true << 3500 << 0;
        // The next connection starts while the viewer's end of the previous
        // one is still open: its offer must not go to that old connection.
        QTest::addRow("same viewer, its old end still open") << false << 0 << 1000;
    }

    void sessions_one_after_another()
    {
        QFETCH(bool, newViewer);
        QFETCH(int, pauseMs);
        QFETCH(int, viewerCloseDelayMs);
        makeHost();
        makeViewer();
        for (int round = 0; round < 3; ++round) {
            oneSession(round, viewerCloseDelayMs);
            if (QTest::currentTestFailed())
                return;
            if (pauseMs > 0)
                QTest::qWait(pauseMs);
            if (newViewer)
                makeViewer();
        }
    }
};

QTEST_MAIN(TestSessionReconnect)
#include "test_session_reconnect.moc"
