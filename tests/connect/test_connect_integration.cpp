/*
 * Runs two copies of talvion_connect_driver, a host and a viewer with separate homes but one
 * shared config, against the server fixture, and checks the connect flow through the EV lines they
 * print. Each Driver collects those lines into events; a case sends commands on standard input and
 * waits for an event prefix from the index where the case began, so events of earlier cases never
 * satisfy later ones. The cases run in order and share both processes: the session cases need a
 * host that reported link 1, and the restart case replaces the host process.
 */
#include <QtTest>

#include "../server/server_fixture.h"
#include "l10n/app_localizations.h"

#include <QJsonArray>
#include <QProcess>
#include <memory>

// Two application cores (host and viewer, each with its own TALVION_HOME)
// and the real talvion-server on 127.0.0.1: locating, the locate failures,
// the two-factor prompt, and (when the Host is wired to the Peer) the
// session itself, closeControl and reconnecting to a restarted host.
namespace {
// The host is started with this fixed password, so the viewer can connect with the right one while
// the wrong-password case uses 000000.
const QString kHostPassword = QStringLiteral("135790");

struct Driver {
    QProcess proc;
    QStringList events;
    QString home;

    // Each driver gets its own TALVION_HOME, so host and viewer keep separate identities, and only
    // local ICE addresses; stderr goes through to the test log while stdout is parsed for events.
    bool start(const QString &homeDir, const QString &config, const QStringList &extra = {})
    {
        home = homeDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVION_HOME"), homeDir);
        env.insert(QStringLiteral("TALVION_CONFIG"), config);
        env.insert(QStringLiteral("TALVION_ICE_LOCAL_ADDRESSES"), QStringLiteral("127.0.0.1"));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only complete lines are read; lines starting with "EV " are stored without that prefix,
        // so events hold entries such as "authorized 222222222".
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
            while (proc.canReadLine()) {
                const QString line = QString::fromUtf8(proc.readLine()).trimmed();
                if (line.startsWith(QLatin1String("EV ")))
                    events << line.mid(3);
            }
        });
        proc.start(QDir(qEnvironmentVariable("TALVION_BIN_DIR")).filePath(QStringLiteral("talvion_connect_driver")), extra);
        return proc.waitForStarted(10000);
    }
    void send(const QString &line) { proc.write((line + QLatin1Char('\n')).toUtf8()); }
    // The first event (from `from` on) that starts with prefix; empty on time-out.
    QString waitFor(const QString &prefix, int ms, int *at = nullptr, int from = 0)
    {
        QString found;
        // qWaitFor keeps the event loop running, which is what lets readyReadStandardOutput append
        // new events during the wait; with 0 ms it only looks at what has already been collected.
        QTest::qWaitFor([&] {
            for (int i = from; i < events.size(); ++i)
                if (events.at(i).startsWith(prefix)) {
                    found = events.at(i);
                    if (at)
                        *at = i;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    void stop()
    {
        // A process that is already gone is left alone, so stopping twice (explicitly and then in
        // the destructor) is harmless; kill is used only when quit does not end it within 5 s.
        if (proc.state() == QProcess::NotRunning)
            return;
        send(QStringLiteral("quit"));
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    ~Driver() { stop(); }
};
}  // namespace

class TestConnectIntegration : public QObject {
    Q_OBJECT
    ServerFixture m_server;
    QTemporaryDir m_dir;
    QString m_config;
    std::unique_ptr<Driver> m_host;
    std::unique_ptr<Driver> m_viewer;
    QString m_hostId;
    bool m_linked = false;

    bool startHost()
    {
        m_host = std::make_unique<Driver>();
        if (!m_host->start(m_dir.filePath(QStringLiteral("host-home")), m_config, {QStringLiteral("--password"), kHostPassword}))
            return false;
        // The ID is the second word of "authorized <id>"; m_linked is true only for "link 1", and
        // any other or missing link event makes the session cases skip.
        const QString a = m_host->waitFor(QStringLiteral("authorized "), 30000);
        if (a.isEmpty())
            return false;
        m_hostId = a.section(QLatin1Char(' '), 1, 1);
        m_linked = m_host->waitFor(QStringLiteral("link "), 1000) == QLatin1String("link 1");
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The config points signalling, server root and site at the fixture and trusts its
        // certificate; both drivers read this same file.
        QVERIFY(m_server.start());
        QJsonObject cfg{{QStringLiteral("signalling_url"), QString(m_server.base() + QStringLiteral("/socket/websocket"))},
                        {QStringLiteral("server_root"), m_server.base()},
                        {QStringLiteral("site"), m_server.base()},
                        {QStringLiteral("trusted_certificate"), m_server.certPath()},
                        {QStringLiteral("ice_local_addresses"), QJsonArray{QJsonValue(QStringLiteral("127.0.0.1"))}}};
        m_config = m_dir.filePath(QStringLiteral("config.json"));
        QFile f(m_config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(cfg).toJson());
        f.close();

        QVERIFY(startHost());
        // The server assigns 9-character IDs; startHost has stored this one for the later cases.
        QVERIFY(m_hostId.size() == 9);
        m_viewer = std::make_unique<Driver>();
        QVERIFY(m_viewer->start(m_dir.filePath(QStringLiteral("viewer-home")), m_config));
        QVERIFY(!m_viewer->waitFor(QStringLiteral("authorized "), 30000).isEmpty());
    }
    void cleanupTestCase()
    {
        if (m_viewer)
            m_viewer->stop();
        if (m_host)
            m_host->stop();
        m_server.stop();
    }

    void unknownHostShowsHnotf()
    {
        // Searching from the current count ignores every event left by earlier cases.
        const int from = int(m_viewer->events.size());
        m_viewer->send(QStringLiteral("connect 999999999 123456"));
        int at = 0;
        // An ID the server does not know must give a kind-3 toast with the localized hnotf text,
        // and "retry 0" shows the retry timer was stopped rather than left running.
        const QString toast = m_viewer->waitFor(QStringLiteral("toast 3 "), 15000, &at, from);
        QCOMPARE(toast, QStringLiteral("toast 3 ") + AppLocalizations::of().hnotf());
        QVERIFY(!m_viewer->waitFor(QStringLiteral("retry 0"), 5000, nullptr, from).isEmpty());
    }

    void wrongPasswordStopsRetrying()
    {
        const int from = int(m_viewer->events.size());
        m_viewer->send(QStringLiteral("connect ") + m_hostId + QStringLiteral(" 000000"));
        const QString toast = m_viewer->waitFor(QStringLiteral("toast 3 "), 15000, nullptr, from);
        QCOMPARE(toast, QStringLiteral("toast 3 ") + AppLocalizations::of().err());
        QVERIFY(!m_viewer->waitFor(QStringLiteral("retry 0"), 5000, nullptr, from).isEmpty());
        // No further attempt after the 5 s period.
        const int after = int(m_viewer->events.size());
        // 6.5 s is longer than the 5 s period the driver's connect command uses, so a retry would
        // have printed "connecting 1" by now; the 0 ms wait inspects only events from after the
        // toast.
        QTest::qWait(6500);
        QVERIFY(m_viewer->waitFor(QStringLiteral("connecting 1"), 0, nullptr, after).isEmpty());
    }

    void viewerPageOpensWhenVideoArrives()
    {
        if (!m_linked)
            QSKIP("the Host is not wired to the Peer in this build");
        const int from = int(m_viewer->events.size());
        m_viewer->send(QStringLiteral("connect ") + m_hostId + QLatin1Char(' ') + kHostPassword);
        // The viewer's page for the host is expected at index 1, and the host must report the
        // incoming session as controlled 1.
        QCOMPARE(m_viewer->waitFor(QStringLiteral("viewer_opened "), 60000, nullptr, from),
                 QStringLiteral("viewer_opened ") + m_hostId + QStringLiteral(" 1"));
        QVERIFY(!m_viewer->waitFor(QStringLiteral("retry 0"), 5000, nullptr, from).isEmpty());
        QVERIFY(!m_host->waitFor(QStringLiteral("controlled 1"), 10000).isEmpty());
        QTest::qWait(1000);
    }

    void closeControlEndsViewerPage()
    {
        if (!m_linked)
            QSKIP("the Host is not wired to the Peer in this build");
        const int from = int(m_viewer->events.size());
        m_host->send(QStringLiteral("closeControl"));
        QCOMPARE(m_viewer->waitFor(QStringLiteral("viewer_closed "), 30000, nullptr, from),
                 QStringLiteral("viewer_closed ") + m_hostId);
    }

    void reconnectAfterHostRestart_data()
    {
        QTest::addColumn<int>("period");
        QTest::newRow("10 s") << 10;
        QTest::newRow("6 s") << 6;
    }
    void reconnectAfterHostRestart()
    {
        if (!m_linked)
            QSKIP("the Host is not wired to the Peer in this build");
        QFETCH(int, period);
        // Restarting with the same home must give back the same ID; the case runs once per period
        // row, each time replacing the host process.
        const QString oldId = m_hostId;
        m_host->stop();
        QVERIFY(startHost());
        QCOMPARE(m_hostId, oldId);
        const int from = int(m_viewer->events.size());
        // reboot takes the period first, then ID and password; the viewer must report "reconnect
        // <period> <id>" before it opens the page again.
        m_viewer->send(QStringLiteral("reboot %1 %2 %3").arg(period).arg(m_hostId, kHostPassword));
        QCOMPARE(m_viewer->waitFor(QStringLiteral("reconnect "), 5000, nullptr, from),
                 QStringLiteral("reconnect %1 %2").arg(period).arg(m_hostId));
        QVERIFY(!m_viewer->waitFor(QStringLiteral("viewer_opened ") + m_hostId, 60000, nullptr, from).isEmpty());
        // The host's side of the session is up (its data channels carry the close).
        QVERIFY(!m_host->waitFor(QStringLiteral("controlled 1"), 10000).isEmpty());
        QTest::qWait(1000);
        m_host->send(QStringLiteral("closeControl"));
        QVERIFY(!m_viewer->waitFor(QStringLiteral("viewer_closed "), 30000, nullptr, from).isEmpty());
    }

    void twoFactorPromptCancelled()
    {
        m_host->send(QStringLiteral("enable_mfa"));
        // With two-factor on, the viewer's driver, started without --prompt-answer, closes the
        // prompt; that must end in the err toast with no retry within 6 s, and two-factor is
        // switched off again at the end.
        QCOMPARE(m_host->waitFor(QStringLiteral("mfa_enabled"), 15000), QStringLiteral("mfa_enabled 1"));
        const int from = int(m_viewer->events.size());
        m_viewer->send(QStringLiteral("connect ") + m_hostId + QLatin1Char(' ') + kHostPassword);
        QCOMPARE(m_viewer->waitFor(QStringLiteral("prompt "), 15000, nullptr, from),
                 QStringLiteral("prompt ") + AppLocalizations::of().tfatitle());
        QCOMPARE(m_viewer->waitFor(QStringLiteral("toast 3 "), 10000, nullptr, from),
                 QStringLiteral("toast 3 ") + AppLocalizations::of().err());
        QVERIFY(!m_viewer->waitFor(QStringLiteral("retry 0"), 5000, nullptr, from).isEmpty());
        const int after = int(m_viewer->events.size());
        QTest::qWait(6000);
        QVERIFY(m_viewer->waitFor(QStringLiteral("connecting 1"), 0, nullptr, after).isEmpty());
        m_host->send(QStringLiteral("disable_mfa"));
        QCOMPARE(m_host->waitFor(QStringLiteral("mfa_disabled"), 15000), QStringLiteral("mfa_disabled 1"));
    }
};

QTEST_MAIN(TestConnectIntegration)
#include "test_connect_integration.moc"
