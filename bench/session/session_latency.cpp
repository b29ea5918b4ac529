// Glass-to-glass latency of the screen track: a test client changes a patch of
// the host's X display (colour-coded counter), the viewer decodes it; both
// sessions run in this process over loopback ICE with in-process signalling.
//
// Usage (under with-xvfb --screen WxHx24, loopback only):
//   bench_session_latency [samples]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

#include "loop_link.h"
#include "session/rtc_peer_connection.h"

#include <X11/Xlib.h>
#undef None
#undef Bool

namespace {
// Reads the monotonic steady clock in nanoseconds; every latency below is a difference of two such
// readings, so the epoch never matters.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Sums user and system CPU time for the whole process, so host, viewer and all their threads count
// together.
double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
// Six saturated colours that sit far apart in RGB, so the colour of a decoded, compressed pixel
// still maps back to one index.
const QList<QColor> kColors{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0),
                            QColor(0, 255, 255), QColor(255, 0, 255)};
// Returns the index of the nearest colour by the sum of absolute channel differences, or -1 when
// even the nearest is 120 or more away. For example, (250, 10, 5) is 5+10+5 = 20 from red and is
// counted as red, while a pixel blended midway between two patch colours is rejected rather than
// counted as the wrong sample.
int classify(QRgb p)
{
    int best = -1, bestD = 1 << 30;
    for (int i = 0; i < kColors.size(); ++i) {
        const QColor &c = kColors.at(i);
        const int d = qAbs(qRed(p) - c.red()) + qAbs(qGreen(p) - c.green()) + qAbs(qBlue(p) - c.blue());
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return bestD < 120 ? best : -1;
}
// Nearest-rank percentile on a sorted copy, taking index round(p*(n-1)) capped at n-1. With 100
// values, p=0.95 gives 94.55, so index 94, and p=1.0 gives the maximum. An empty list yields 0.
double pct(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, int(p * (v.size() - 1) + 0.5)));
}
}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Sample count from the first argument, 100 by default.
    const int samples = argc > 1 ? atoi(argv[1]) : 100;
    rtc::PeerConnection::ensureGst();

    // Draws straight onto the root window of the X display named by the environment, which the
    // host side captures.
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    const int scr = DefaultScreen(dpy);
    const int W = DisplayWidth(dpy, scr), H = DisplayHeight(dpy, scr);
    Window root = DefaultRootWindow(dpy);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    // Busy-looking background so the encoder has real work.
    for (int y = 0; y < H; y += 40)
        for (int x = 0; x < W; x += 40) {
            // A different fill for each 40x40 tile, masked to 24 bits, so most of the screen is
            // detailed rather than flat.
            XSetForeground(dpy, gc, ulong((x * 7919 + y * 104729) & 0xffffff));
            XFillRectangle(dpy, root, gc, x, y, 40, 40);
        }
    // A 200x200 patch centred on the screen, so the centre pixel of a decoded frame at the same
    // aspect lies inside it.
    const QRect patch(W / 2 - 100, H / 2 - 100, 200, 200);
    auto paint = [&](int idx) {
        const QColor c = kColors.at(idx);
        // Packs the colour as 0xRRGGBB, which matches the 24-bit visual the usage line asks for.
        // XSync makes the server apply the fill before paint returns, so timing starts after the
        // change is on the display.
        XSetForeground(dpy, gc, (ulong(c.red()) << 16) | (ulong(c.green()) << 8) | ulong(c.blue()));
        XFillRectangle(dpy, root, gc, patch.x(), patch.y(), uint(patch.width()), uint(patch.height()));
        XSync(dpy, False);
    };
    paint(0);

    // Each link holds a pointer to the other side's QPointer, so it sees the peer once the Host
    // exists and sees null once it is deleted.
    QPointer<Host> hostSide, viewerSide;
    auto hl = std::make_unique<LoopLink>();
    auto vl = std::make_unique<LoopLink>();
    hl->hostRole = true;
    hl->peer = &viewerSide;
    vl->peer = &hostSide;
    hostSide = new Host(std::move(hl), QStringLiteral("111222333"));
    viewerSide = new Host(std::move(vl), QStringLiteral("444555666"));

    QPointer<rtc::VideoRenderer> renderer;
    qint64 firstFrameNs = 0;
    int pendingIdx = -1;
    qint64 pendingAt = 0;
    QList<double> lat;
    viewerSide->onAddRemoteStream = [&](Session *, rtc::VideoRenderer *r) {
        renderer = r;
        // The first frame of any content marks when the picture appeared. After that, a frame
        // closes the pending sample only when its centre pixel classifies as the colour just
        // painted, and clearing pendingIdx keeps later frames from counting again.
        QObject::connect(r, &rtc::VideoRenderer::frameReady, r, [&](const QImage &f, qint64 at) {
            if (!firstFrameNs)
                firstFrameNs = at;
            if (pendingIdx < 0 || f.isNull())
                return;
            if (classify(f.pixel(f.width() / 2, f.height() / 2)) == pendingIdx) {
                // at minus pendingAt is read as nanoseconds on the same clock as nowNs, then
                // scaled to milliseconds.
                lat << (at - pendingAt) / 1e6;
                pendingIdx = -1;
            }
        });
    };

    QTextStream out(stdout);
    const qint64 initAt = nowNs();
    // Injects an init message addressed from the viewer's id to the host's id, as signalling would
    // deliver it, which starts the session.
    hostSide->onMessageFromSocket(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                              {QStringLiteral("type"), QStringLiteral("init")},
                                              {QStringLiteral("from"), QStringLiteral("444555666")},
                                              {QStringLiteral("to"), QStringLiteral("111222333")},
                                              {QStringLiteral("payload"), QString()}});
    // Waits up to 20 s for any decoded frame; without one there is nothing to measure.
    if (!QTest::qWaitFor([&] { return firstFrameNs != 0; }, 20000)) {
        out << "no picture\n";
        return 2;
    }
    const double initToFirstMs = (firstFrameNs - initAt) / 1e6;
    QTest::qWait(2000);   // let the encoder settle

    const int framesBefore = renderer->frameCount();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int idx = 0;
    int missed = 0;
    for (int i = 0; i < samples; ++i) {
        // Cycles through indices 1 to 5 and back to 0, so each sample paints a colour different
        // from the one on screen.
        idx = (idx + 1) % kColors.size();
        pendingIdx = idx;
        paint(idx);
        pendingAt = nowNs();
        // A sample with no matching frame within 2 s counts as missed. Clearing pendingIdx stops a
        // late frame from being credited to it.
        if (!QTest::qWaitFor([&] { return pendingIdx < 0; }, 2000)) {
            ++missed;
            pendingIdx = -1;
        }
        // Random phase against the capture clock.
        QTest::qWait(150 + int(QRandomGenerator::global()->bounded(67)));
    }
    const double secs = wall.elapsed() / 1000.0;
    // Frames decoded during the sampling loop divided by its wall time. CPU is CPU seconds per
    // wall second as a percentage, so it can exceed 100 when several threads are busy.
    const double fps = (renderer->frameCount() - framesBefore) / secs;
    const double cpu = (cpuSeconds() - cpuBefore) / secs * 100.0;

    out << QStringLiteral("resolution %1x%2\n").arg(W).arg(H);
    out << QStringLiteral("samples %1 (missed %2)\n").arg(lat.size()).arg(missed);
    out << QStringLiteral("change-to-decoded p50 %1 ms, p95 %2 ms, max %3 ms\n")
               .arg(pct(lat, 0.5), 0, 'f', 1)
               .arg(pct(lat, 0.95), 0, 'f', 1)
               .arg(pct(lat, 1.0), 0, 'f', 1);
    out << QStringLiteral("decoded frames per second %1\n").arg(fps, 0, 'f', 1);
    out << QStringLiteral("process CPU (host and viewer together) %1 % of one core\n").arg(cpu, 0, 'f', 0);
    out << QStringLiteral("init to first frame %1 ms\n").arg(initToFirstMs, 0, 'f', 0);
    for (Host *h : {hostSide.data(), viewerSide.data()}) {
        bool done = false;
        // Prints every stats report whose type ends in "-rtp" with all its fields, waiting up to 3
        // s for each side's callback.
        h->session->peerConnection()->getStats([&](const QList<rtc::StatsReport> &reports) {
            for (const auto &r : reports) {
                const QString t = r.value(QStringLiteral("type")).toString();
                if (t.endsWith(QLatin1String("-rtp"))) {
                    out << t << ":";
                    for (auto it = r.begin(); it != r.end(); ++it)
                        out << " " << it.key() << "=" << it.value().toString();
                    out << "\n";
                }
            }
            done = true;
        });
        QTest::qWaitFor([&] { return done; }, 3000);
    }
    out.flush();
    delete viewerSide;
    delete hostSide;
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}
