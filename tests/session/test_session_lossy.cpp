// A host and a viewer in two network namespaces that this test creates, joined
// by a veth pair (10.200.0.1/30 and 10.200.0.2/30) that loses packets: the
// picture keeps flowing and the sender adapts. Each end is its own process
// (talvion_session_peer); the test relays their signalling. The host captures
// an Xvfb started inside its namespace (an X server outside is reachable
// only through its file-system socket, which another Xvfb on the machine may
// take over). Needs root (it runs inside scripts/test's private namespace as root).
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <unistd.h>


namespace {
// Builds two network namespaces joined by a veth pair, makes the link lossy with netem or, failing
// that, an nftables random drop, and starts an Xvfb inside the host's namespace. It then runs a
// host and a viewer peer process, one in each namespace, and relays each one's "SIG" lines
// verbatim to the other's standard input. End wraps one such process and sorts its output into
// events, a signalling count and a log. run and inNs execute helper commands with timeouts.
// initTestCase must succeed before the test slot runs, and cleanupTestCase stops Xvfb and deletes
// both namespaces, which also takes the veth pair with them.
const QString kHostId = QStringLiteral("111222333");
const QString kViewerId = QStringLiteral("444555666");
// The only two usable addresses of the /30, one per namespace; each also goes into
// TALVION_ICE_LOCAL_ADDRESSES so that each peer gathers candidates only on its veth address.
const QString kHostAddr = QStringLiteral("10.200.0.1");
const QString kViewerAddr = QStringLiteral("10.200.0.2");

struct RunResult {
    // Stays -1 when the process did not start, timed out or crashed, so callers see failure in all
    // three cases.
    int code = -1;
    QString output;
};

// Runs a command to its end (at most 15 s).
RunResult run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Merged so that the output quoted in failure messages includes stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(5000))
        return r;
    // A command still running after 15 s is killed and reported as code -1 with no output.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.output = QString::fromUtf8(p.readAll()).trimmed();
    // A crash counts as -1 even if exitCode() happens to read 0, so ip() never treats it as
    // success.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// One end of the session in its namespace; its lines are collected.
struct End {
    QProcess proc;
    // Text after "EV ", for example "ice connected" or "frames 120 1280x800"; other non-empty
    // stdout lines go to log.
    QStringList events;
    int signalsOut = 0;
    QStringList log;
    // Receives the whole line including "SIG ", which is exactly the form the other end's stdin
    // parser expects.
    std::function<void(const QByteArray &)> onSignal;

    bool start(const QString &ns, const QStringList &args, const QProcessEnvironment &env)
    {
        proc.setProcessEnvironment(env);
        // Only stdout is parsed; stderr goes straight to the test's own stderr.
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
            // canReadLine leaves a partial line buffered in QProcess until its newline arrives, so
            // no report is ever split.
            while (proc.canReadLine()) {
                const QByteArray line = proc.readLine().trimmed();
                if (line.startsWith("SIG ")) {
                    ++signalsOut;
                    if (onSignal)
                        onSignal(line);
                } else if (line.startsWith("EV ")) {
                    events << QString::fromUtf8(line.mid(3));
                } else if (!line.isEmpty()) {
                    log << QString::fromUtf8(line);   // the application log
                }
            }
        });
        const QString bin = QDir(qEnvironmentVariable("TALVION_BIN_DIR")).filePath(QStringLiteral("talvion_session_peer"));
        // Running through "ip netns exec" places the peer in the given namespace's network stack;
        // the role arguments follow the binary path.
        proc.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, bin} + args);
        return proc.waitForStarted(10000);
    }
    void write(const QByteArray &line) { proc.write(line + '\n'); }
    QString last(const QString &prefix) const
    {
        // Scans newest first, so last("frames ") gives the latest report; returns an empty string
        // when nothing matches, which frames() turns into 0.
        for (auto it = events.crbegin(); it != events.crend(); ++it)
            if (it->startsWith(prefix))
                return *it;
        return {};
    }
    void stop()
    {
        // Returns at once if the process has already ended, so the explicit calls and the
        // destructor can both run safely.
        if (proc.state() == QProcess::NotRunning)
            return;
        // "quit" lets the peer close its Host and exit normally; it is killed only after 8 s
        // without exiting.
        write("quit");
        if (!proc.waitForFinished(8000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    QString describe() const
    {
        // Used in failure messages: the process state, the number of signals sent, every event,
        // and only the last 30 log lines.
        return QStringLiteral("[%1, %2 signalling messages] ")
                   .arg(proc.state() == QProcess::Running ? QStringLiteral("running")
                                                          : QStringLiteral("exit %1").arg(proc.exitCode()))
                   .arg(signalsOut) +
               events.join(QLatin1String("; ")) + QStringLiteral("\n  log: ") + log.mid(qMax(0, int(log.size()) - 30)).join(QLatin1String(" / "));
    }
    // Stopping in the destructor ends the process even when a failed QVERIFY returns early from
    // the test.
    ~End() { stop(); }
};

}  // namespace

class TestSessionLossy : public QObject {
    Q_OBJECT
    QString nsHost, nsViewer, vethHost, vethViewer;
    // Set as soon as the first namespace exists, so removeNamespaces acts only if creation got
    // that far.
    bool nsMade = false;
    QString impairment;
    QTemporaryDir dir;
    QProcess xvfb;
    QString display;

    bool ip(const QStringList &args, QString *why = nullptr)
    {
        const RunResult r = run(QStringLiteral("ip"), args);
        if (r.code != 0 && why)
            *why = QStringLiteral("ip ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") + r.output;
        return r.code == 0;
    }
    // The input is written and stdin is then closed, so "nft -f -" reads the rule set to EOF. why
    // is filled on success as well as on failure.
    bool inNs(const QString &ns, const QStringList &cmd, const QByteArray &input = {}, QString *why = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + cmd);
        if (!p.waitForStarted(5000))
            return false;
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
        if (why)
            *why = cmd.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromUtf8(p.readAll()).trimmed();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // 5 % loss and 20 ms delay on each side's way out. Without netem in the
    // kernel, nftables drops 5 % at random (no delay then).
    bool impair(QString *why)
    {
        bool netem = true;
        // The && short-circuits: once one side fails, netem is not tried on the other.
        for (const auto &[ns, dev] : {std::pair{nsHost, vethHost}, std::pair{nsViewer, vethViewer}})
            netem = netem && inNs(ns, {QStringLiteral("tc"), QStringLiteral("qdisc"), QStringLiteral("add"),
                                       QStringLiteral("dev"), dev, QStringLiteral("root"), QStringLiteral("netem"),
                                       QStringLiteral("loss"), QStringLiteral("5%"), QStringLiteral("delay"),
                                       QStringLiteral("20ms")});
        if (netem) {
            impairment = QStringLiteral("netem loss 5% delay 20ms");
            return true;
        }
        for (const auto &[ns, dev] : {std::pair{nsHost, vethHost}, std::pair{nsViewer, vethViewer}}) {
            // Removes any netem qdisc that was already added, for example on the host side when
            // only the viewer's add failed, so that loss is not applied twice; errors from del are
            // ignored.
            inNs(ns, {QStringLiteral("tc"), QStringLiteral("qdisc"), QStringLiteral("del"), QStringLiteral("dev"), dev,
                      QStringLiteral("root")});
            // The output hook with "numgen random mod 100 < 5" drops about 5 of every 100 packets
            // leaving through the veth, so each side loses only its own outgoing traffic, as with
            // netem.
            const QByteArray rules = QStringLiteral("table inet talvion_loss {\n"
                                                    "  chain out {\n"
                                                    "    type filter hook output priority 0; policy accept;\n"
                                                    "    oifname \"%1\" numgen random mod 100 < 5 drop\n"
                                                    "  }\n"
                                                    "}\n")
                                         .arg(dev)
                                         .toUtf8();
            if (!inNs(ns, {QStringLiteral("nft"), QStringLiteral("-f"), QStringLiteral("-")}, rules, why))
                return false;
        }
        // Without netem no delay is added; the message records this for the log.
        impairment = QStringLiteral("nftables random loss 5% (no netem in this kernel: no added delay)");
        return true;
    }

    void removeNamespaces()
    {
        if (!nsMade)
            return;
        // Cleared before deleting, so a second call does nothing even if a delete fails.
        nsMade = false;
        // Deleting a namespace deletes the veth end inside it, and with it the pair.
        ip({QStringLiteral("netns"), QStringLiteral("del"), nsHost});
        ip({QStringLiteral("netns"), QStringLiteral("del"), nsViewer});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        if (geteuid() != 0)
            QSKIP("needs root to create network namespaces (scripts/test runs the tests as root)");
        // Names based on the PID keep parallel runs apart; tag.right(8) keeps veth names such as
        // "tvh12345" within Linux's 15-character limit for interface names.
        const QString tag = QString::number(getpid());
        nsHost = QStringLiteral("tvlossy-h-") + tag;
        nsViewer = QStringLiteral("tvlossy-v-") + tag;
        vethHost = QStringLiteral("tvh") + tag.right(8);
        vethViewer = QStringLiteral("tvv") + tag.right(8);
        QString why;
        // A failure to create the first namespace skips the test rather than failing it, since the
        // environment cannot provide namespaces.
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), nsHost}, &why))
            QSKIP(qPrintable(QStringLiteral("cannot create a network namespace: ") + why));
        nsMade = true;
        QVERIFY2(ip({QStringLiteral("netns"), QStringLiteral("add"), nsViewer}, &why), qPrintable(why));
        QVERIFY2(ip({QStringLiteral("link"), QStringLiteral("add"), vethHost, QStringLiteral("type"), QStringLiteral("veth"),
                     QStringLiteral("peer"), QStringLiteral("name"), vethViewer},
                    &why),
                 qPrintable(why));
        QVERIFY2(ip({QStringLiteral("link"), QStringLiteral("set"), vethHost, QStringLiteral("netns"), nsHost}, &why),
                 qPrintable(why));
        QVERIFY2(ip({QStringLiteral("link"), QStringLiteral("set"), vethViewer, QStringLiteral("netns"), nsViewer}, &why),
                 qPrintable(why));
        // Each end gets its address and is brought up, and so is loopback, which starts down in a
        // fresh namespace.
        for (const auto &[ns, dev, addr] : {std::tuple{nsHost, vethHost, kHostAddr}, std::tuple{nsViewer, vethViewer, kViewerAddr}}) {
            QVERIFY2(ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), addr + QStringLiteral("/30"),
                         QStringLiteral("dev"), dev},
                        &why),
                     qPrintable(why));
            QVERIFY2(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("up")}, &why),
                     qPrintable(why));
            QVERIFY2(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                         QStringLiteral("up")},
                        &why),
                     qPrintable(why));
        }
        if (!impair(&why))
            QSKIP(qPrintable(QStringLiteral("cannot make the link lossy (neither netem nor nftables): ") + why));
        qInfo("link: %s", qPrintable(impairment));

        // The host's display, inside its namespace; a free number is one whose
        // lock file does not exist.
        for (int n = 300 + int(getpid() % 400); n < 1000 && display.isEmpty(); ++n) {
            // The lock file is checked in the same /tmp that the Xvfb uses.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            xvfb.setProcessChannelMode(QProcess::ForwardedChannels);
            xvfb.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), nsHost, QStringLiteral("Xvfb"),
                                              QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-noreset")});
            QVERIFY(xvfb.waitForStarted(5000));
            // A display counts as ready once its Unix socket appears while Xvfb is still running;
            // otherwise that Xvfb is killed and the next number is tried.
            if (QTest::qWaitFor([n] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 10000) &&
                xvfb.state() == QProcess::Running)
                display = QStringLiteral(":%1").arg(n);
            else if (xvfb.state() != QProcess::NotRunning) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
        }
        QVERIFY2(!display.isEmpty(), "no Xvfb in the host's namespace");
    }

    void cleanupTestCase()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            // Terminate first, and kill only if Xvfb has not exited within 5 s.
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
        }
        removeNamespaces();
    }

    void picture_keeps_flowing_over_a_lossy_link()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform means the peers' Qt GUI needs no display; the host still captures
        // X through DISPLAY.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcessEnvironment hostEnv = env, viewerEnv = env;
        hostEnv.insert(QStringLiteral("TALVION_ICE_LOCAL_ADDRESSES"), kHostAddr);
        // Only the host gets DISPLAY, pointing at the Xvfb in its namespace. Separate TALVION_HOME
        // directories keep the two ends from sharing state.
        hostEnv.insert(QStringLiteral("DISPLAY"), display);
        hostEnv.insert(QStringLiteral("TALVION_HOME"), dir.filePath(QStringLiteral("host")));
        viewerEnv.insert(QStringLiteral("TALVION_ICE_LOCAL_ADDRESSES"), kViewerAddr);
        viewerEnv.insert(QStringLiteral("TALVION_HOME"), dir.filePath(QStringLiteral("viewer")));

        // A viewer whose session does not come up connects again (the connect
        // controller's retry); so does this test, once, and says why.
        std::unique_ptr<End> hostEnd, viewerEnd;
        // Runs at most twice: on attempt 1 a failure warns and retries, and on attempt 2 QVERIFY2
        // decides the outcome.
        for (int attempt = 1;; ++attempt) {
            hostEnd = std::make_unique<End>();
            viewerEnd = std::make_unique<End>();
            End *h = hostEnd.get(), *v = viewerEnd.get();
            // The relay: each end's SIG lines go unchanged to the other end's stdin.
            h->onSignal = [v](const QByteArray &line) { v->write(line); };
            v->onSignal = [h](const QByteArray &line) { h->write(line); };
            QVERIFY(h->start(nsHost, {QStringLiteral("host"), kHostId, kViewerId, QStringLiteral("--animate")}, hostEnv));
            QVERIFY(v->start(nsViewer, {QStringLiteral("viewer"), kViewerId, kHostId}, viewerEnv));
            auto failed = [h, v] {
                return h->events.contains(QStringLiteral("ice failed")) || v->events.contains(QStringLiteral("ice failed"));
            };
            // Waits up to 30 s for both ends to report "open", or for either to report "ice
            // failed".
            const bool up = QTest::qWaitFor(
                [&] { return failed() || (h->events.contains(QStringLiteral("open")) && v->events.contains(QStringLiteral("open"))); },
                30000);
            if ((!up || failed()) && attempt == 1) {
                qWarning("the session did not come up; connecting again.\nhost: %s\nviewer: %s", qPrintable(h->describe()),
                         qPrintable(v->describe()));
                // The relays are cleared before stopping so that a late line from one dying
                // process is not written to the other; the old End objects are destroyed when the
                // pointers are reassigned at the top of the loop.
                h->onSignal = v->onSignal = nullptr;
                h->stop();
                v->stop();
                continue;
            }
            QVERIFY2(up && !failed(), qPrintable(QStringLiteral("host: ") + h->describe() + QStringLiteral("\nviewer: ") +
                                                 v->describe()));
            break;
        }
        End &host = *hostEnd, &viewer = *viewerEnd;
        // Takes the second field of the latest report, so "frames 120 1280x800" gives 120, and 0
        // before any report.
        auto frames = [&viewer] {
            return viewer.last(QStringLiteral("frames ")).section(QLatin1Char(' '), 1, 1).toInt();
        };
        // The picture is up (the first seconds go to the key frame and to the
        // first retransmissions)...
        QVERIFY(QTest::qWaitFor([&] { return frames() >= 20; }, 30000));

        // ...and keeps coming: over ten seconds at least 4 frames a second on
        // average, and still coming at the end. (A stall of a few seconds on
        // a loaded machine shows in the trace.)
        QList<int> counts{frames()};
        // Together with the first value this gives six samples 2 s apart, covering 10 s.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(2000);
            counts << frames();
        }
        QString trace;
        for (int c : counts)
            trace += QString::number(c) + QLatin1Char(' ');
        qInfo("decoded frames every 2 s: %s", qPrintable(trace));
        QStringList progress;
        for (const QString &e : std::as_const(viewer.events))
            if (e.startsWith(QLatin1String("recv ")) || e.startsWith(QLatin1String("ice ")))
                progress << e;
        for (const QString &e : std::as_const(host.events))
            if (e.startsWith(QLatin1String("rate ")) || e.startsWith(QLatin1String("ice ")))
                progress << QStringLiteral("host ") + e;
        qInfo("%s", qPrintable(progress.join(QLatin1String("; "))));
        // 40 frames over the 10 s amount to the required average of 4 frames a second.
        QVERIFY2(counts.last() - counts.first() >= 40, qPrintable(trace));
        // The last 2 s interval must still have added frames, which catches a stream that stalled
        // near the end.
        QVERIFY2(counts.last() > counts.at(counts.size() - 2), qPrintable(trace));

        // The link did lose packets (the viewer asked for them again), and
        // the data channels still carry messages.
        const QString recv = viewer.last(QStringLiteral("recv "));
        qInfo("viewer: %s (packetsLost bytesReceived packetsReceived nackCount pliCount)", qPrintable(recv));
        // In "recv 3 100 200 7 1", field 4 (counting "recv" as field 0) is nackCount, 7 here; it
        // must be positive.
        QVERIFY2(recv.section(QLatin1Char(' '), 4, 4).toLongLong() > 0, qPrintable(recv));
        // (At most 3 retransmissions per message: one can be lost; of five,
        // some arrive.)
        for (int i = 0; i < 5; ++i) {
            // Five messages go each way; the receiving side reports each one as "msg DataChannel
            // 0|Hello|".
            viewer.write("SEND 0|Hello|");
            host.write("SEND 0|Hello|");
        }
        auto arrived = [](const End &e) { return int(e.events.count(QStringLiteral("msg DataChannel 0|Hello|"))); };
        // Passes if all five arrive in both directions within 10 s; otherwise at least one in each
        // direction is enough.
        QVERIFY(QTest::qWaitFor([&] { return arrived(host) == 5 && arrived(viewer) == 5; }, 10000) ||
                (arrived(host) > 0 && arrived(viewer) > 0));
        qInfo("messages arrived: %d of 5 at the host, %d of 5 at the viewer", arrived(host), arrived(viewer));

        // Sender adaptation: where the encoder settled.
        QStringList rates;
        for (const QString &e : std::as_const(host.events))
            if (e.startsWith(QLatin1String("rate ")))
                rates << e.mid(5).section(QLatin1Char(' '), 0, 0);
        const QString rate = host.last(QStringLiteral("rate "));
        qInfo("sender: %s (bitrate fps scale bytesSent); bitrates over time: %s", qPrintable(rate),
              qPrintable(rates.join(QLatin1Char(' '))));
        QVERIFY(!rate.isEmpty());
        // Here the full event still starts with "rate", so field 1 is the bitrate.
        const int bitrate = rate.section(QLatin1Char(' '), 1, 1).toInt();
        // The latest bitrate must lie between 150000 and 1200000.
        QVERIFY(bitrate >= 150000 && bitrate <= 1200000);
        const QString ice = viewer.last(QStringLiteral("ice "));
        // ICE must not have ended in the failed state by the end of the run.
        QVERIFY2(ice != QLatin1String("ice failed"), qPrintable(ice));

        host.stop();
        viewer.stop();
    }
};

QTEST_MAIN(TestSessionLossy)
#include "test_session_lossy.moc"
