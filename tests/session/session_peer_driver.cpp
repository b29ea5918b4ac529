// talvion_session_peer: one end of a session in a process of its own, for tests
// that put the two ends in different network namespaces.
//   talvion_session_peer host <localId> <remoteId>     waits for "init", captures $DISPLAY
//   talvion_session_peer viewer <localId> <remoteId>   sends "init", shows the picture
// Signalling travels over standard input and output as lines "SIG <json>";
// the test relays them. Standard input also takes "quit". Reports, one a line:
//   EV open                                   the three channels this end created are open
//   EV ice <state>
//   EV frames <count> <width>x<height>        viewer, every 500 ms once the track is there
//   EV rate <bitrate> <fps> <scaleDown> <bytesSent>   host, every second (sender adaptation)
//   EV recv <packetsLost> <bytesReceived> <packetsReceived> <nackCount> <pliCount>   viewer, every second
//   EV msg <label> <text>                     a data-channel message arrived
// Standard input also takes "SEND <text>": the text goes out on the data channels.
// ICE uses the addresses in TALVION_ICE_LOCAL_ADDRESSES. With --animate (host)
// it repaints random rectangles on its display 15 times a second, so that the
// encoder has a moving picture to send.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

#include <X11/Xlib.h>
#undef None
#undef Bool

#include "session/host.h"
#include "session/rtc_peer_connection.h"

namespace {
void emitLine(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

struct StdioLink : HostPeerLink {
    bool hostRole = false;
    void sendSignal(const QString &text) override { emitLine(QStringLiteral("SIG ") + text); }
    QVariantList iceServers() const override { return {}; }
    void registerHost(const QString &, Host *) override {}
    void unregisterHost(const QString &, Host *) override {}
    bool isHost() const override { return hostRole; }
    void incomingSessionEnded() override { hostRole = false; }
};

bool channelsOpen(Host *h)
{
    if (!h || !h->session || h->session->channels().size() != 3)
        return false;
    for (const auto &c : h->session->channels())
        if (!c || !c->isOpen())
            return false;
    return true;
}
}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args.at(1) != QLatin1String("host") && args.at(1) != QLatin1String("viewer"))) {
        std::fprintf(stderr, "usage: talvion_session_peer host|viewer <localId> <remoteId>\n");
        return 2;
    }
    const bool hostRole = args.at(1) == QLatin1String("host");
    const bool animate = args.contains(QLatin1String("--animate"));
    const QString localId = args.at(2), remoteId = args.at(3);
    if (!rtc::PeerConnection::ensureGst())
        return 1;

    auto link = std::make_unique<StdioLink>();
    link->hostRole = hostRole;
    // As host the incoming session is registered under the local ID, as viewer under the remote one.
    auto *host = new Host(std::move(link), hostRole ? localId : remoteId, &app);
    QPointer<rtc::VideoRenderer> renderer;
    host->onAddRemoteStream = [&renderer](Session *, rtc::VideoRenderer *r) { renderer = r; };
    QObject::connect(host, &Host::iceStateChanged, &app,
                     [](rtc::IceConnectionState s) { emitLine(QStringLiteral("EV ice ") + rtc::toString(s)); });
    QObject::connect(host, &Host::rtcMessage, &app, [](const QByteArray &d, bool, const QString &label) {
        emitLine(QStringLiteral("EV msg ") + label + QLatin1Char(' ') + QString::fromUtf8(d.left(200)));
    });

    QTimer report;
    bool open = false;
    report.setInterval(500);
    int ticks = 0;
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        ++ticks;
        if (!open && channelsOpen(host)) {
            open = true;
            emitLine(QStringLiteral("EV open"));
        }
        if (renderer)
            emitLine(QStringLiteral("EV frames %1 %2x%3")
                         .arg(renderer->frameCount())
                         .arg(renderer->videoWidth())
                         .arg(renderer->videoHeight()));
        rtc::PeerConnection *pc = host->session ? host->session->peerConnection() : nullptr;
        if (!hostRole && pc && renderer && ticks % 2 == 0) {
            pc->getStats([](const QList<rtc::StatsReport> &reports) {
                for (const auto &s : reports)
                    if (s.value(QStringLiteral("type")).toString() == QLatin1String("inbound-rtp"))
                        emitLine(QStringLiteral("EV recv %1 %2 %3 %4 %5")
                                     .arg(s.value(QStringLiteral("packetsLost")).toLongLong())
                                     .arg(s.value(QStringLiteral("bytesReceived")).toULongLong())
                                     .arg(s.value(QStringLiteral("packetsReceived")).toULongLong())
                                     .arg(s.value(QStringLiteral("nackCount")).toULongLong())
                                     .arg(s.value(QStringLiteral("pliCount")).toULongLong()));
            });
        }
        if (hostRole && pc && pc->hasScreenTrack() && ticks % 2 == 0) {
            const RateControl::Output r = pc->sendRate();
            pc->getStats([r](const QList<rtc::StatsReport> &reports) {
                quint64 bytes = 0;
                for (const auto &s : reports)
                    if (s.value(QStringLiteral("type")).toString() == QLatin1String("outbound-rtp"))
                        bytes = s.value(QStringLiteral("bytesSent")).toULongLong();
                emitLine(QStringLiteral("EV rate %1 %2 %3 %4").arg(r.bitrate).arg(r.fps).arg(r.scaleDown).arg(bytes));
            });
        }
    });
    report.start();

    Display *dpy = animate ? XOpenDisplay(nullptr) : nullptr;
    QTimer paint;
    if (dpy) {
        paint.setInterval(66);
        QObject::connect(&paint, &QTimer::timeout, &app, [dpy] {
            Window root = DefaultRootWindow(dpy);
            const int s = DefaultScreen(dpy);
            const int w = DisplayWidth(dpy, s), h = DisplayHeight(dpy, s);
            GC gc = XCreateGC(dpy, root, 0, nullptr);
            auto *rnd = QRandomGenerator::global();
            for (int i = 0; i < 40; ++i) {
                XSetForeground(dpy, gc, rnd->bounded(0x1000000));
                XFillRectangle(dpy, root, gc, rnd->bounded(w), rnd->bounded(h), uint(20 + rnd->bounded(200)),
                               uint(20 + rnd->bounded(150)));
            }
            XFreeGC(dpy, gc);
            XFlush(dpy);
        });
        paint.start();
    }

    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&in, &QSocketNotifier::activated, &app, [&] {
        char chunk[65536];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            app.quit();
            return;
        }
        buffer.append(chunk, n);
        int nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl).trimmed();
            buffer.remove(0, nl + 1);
            if (line == "quit") {
                app.quit();
                return;
            }
            if (line.startsWith("SIG ")) {
                const QJsonObject o = QJsonDocument::fromJson(line.mid(4)).object();
                if (!o.isEmpty())
                    host->onMessageFromSocket(o);
            } else if (line.startsWith("SEND ")) {
                host->sendMessage(QString::fromUtf8(line.mid(5)));
            }
        }
    });

    if (!hostRole) {
        // What the connect controller does once the server granted the session.
        emitLine(QStringLiteral("SIG ") +
                 QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                                             {QStringLiteral("to"), remoteId},
                                                             {QStringLiteral("from"), localId},
                                                             {QStringLiteral("type"), QStringLiteral("init")},
                                                             {QStringLiteral("payload"), QString()}})
                                       .toJson(QJsonDocument::Compact)));
    }
    const int rc = app.exec();
    paint.stop();
    host->closeHost();
    delete host;
    if (dpy)
        XCloseDisplay(dpy);
    return rc;
}
