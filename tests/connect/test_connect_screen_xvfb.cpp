/*
 * Launches the talvion-remote binary against the server fixture with its own home and a recording
 * desktop backend, finds its window through xdotool, and checks that the installation registered
 * with the server. The assigned ID and password are read back from the application's secure
 * storage by pointing this process at the same TALVION_HOME, then confirmed with a locate request.
 * Finally the window is grabbed, saved under TALVION_ARTIFACTS and checked for enough orange
 * pixels.
 */
#include <QtTest>

#include "../server/server_fixture.h"
#include "core/secure_storage_service.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

// The real talvion-remote under Xvfb against the real server on 127.0.0.1:
// the connect screen comes up, the installation gets its ID from the server,
// and a picture of the window is kept as a test artifact.
class TestConnectScreenXvfb : public QObject {
    Q_OBJECT
    ServerFixture m_server;
    QTemporaryDir m_dir;
    QProcess m_app;

    // Runs a helper program to completion, killing it after 15 s, and returns its trimmed standard
    // output; a killed or failed run returns whatever output there was, often empty.
    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        // terminate lets the application close normally; kill follows only if it is still running
        // after 5 s.
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(5000)) {
                m_app.kill();
                m_app.waitForFinished(5000);
            }
        }
        m_server.stop();
    }

    void connectScreenShowsAssignedId()
    {
        const QString bin = qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/talvion-remote");
        QVERIFY2(QFileInfo::exists(bin), qPrintable(bin));
        QVERIFY(m_server.start());
        const QString config = m_dir.filePath(QStringLiteral("config.json"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("signalling_url"), QString(m_server.base() + QStringLiteral("/socket/websocket"))},
                                          {QStringLiteral("server_root"), m_server.base()},
                                          {QStringLiteral("site"), m_server.base()},
                                          {QStringLiteral("trusted_certificate"), m_server.certPath()}})
                    .toJson());
        f.close();

        const QString home = m_dir.filePath(QStringLiteral("app-home"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVION_HOME"), home);
        env.insert(QStringLiteral("TALVION_CONFIG"), config);
        env.insert(QStringLiteral("TALVION_DESKTOP_BACKEND"), QStringLiteral("recording"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(bin, {});
        QVERIFY(m_app.waitForStarted(10000));

        // The window comes up (its title carries the version once the connect screen runs).
        QString found;
        // Polls until a visible window whose title matches the pattern exists; xdotool prints one
        // window ID per line, so an empty result means none yet.
        QTRY_VERIFY_WITH_TIMEOUT(!(found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                          QStringLiteral("--name"), QStringLiteral("^Talvion Remote")}))
                                      .isEmpty(),
                                 30000);
        // Only the first match is used; a line that is not a number converts to 0 and fails the
        // next check.
        const WId window = found.split(QLatin1Char('\n')).first().toULongLong();
        QVERIFY(window);

        // The server assigned an ID; the application stored it with its password.
        qputenv("TALVION_HOME", home.toUtf8());
        SecureStorageService store;
        QString id, password;
        // Polled because the ID comes from the server after start-up; a missing "me" entry or an
        // ID not yet 9 characters keeps the loop waiting.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const std::optional<QVariant> me = QCoro::waitFor(store.get(QStringLiteral("me")));
                                     if (!me)
                                         return false;
                                     id = me->toMap().value(QStringLiteral("id_remote")).toString();
                                     password = me->toMap().value(QStringLiteral("password_remote")).toString();
                                     return id.size() == 9;
                                 }()),
                                 30000);
        QCOMPARE(password.size(), 6);
        // That ID is online with that password.
        const HttpResult located = postJson(m_server, QStringLiteral("/api/computers/whereisthehost"),
                                            QJsonObject{{QStringLiteral("id_remote"), id},
                                                        {QStringLiteral("password_remote"), password},
                                                        {QStringLiteral("id_computer"), QStringLiteral("probe")},
                                                        {QStringLiteral("hashed_password"), QStringLiteral("0")},
                                                        {QStringLiteral("token"), QString()}});
        QCOMPARE(located.status, 200);

        // Give the screen a moment to show the connected state, then keep a picture.
        QTest::qWait(1500);
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QImage shot = screen->grabWindow(window).toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.width() >= 800 && shot.height() >= 600);
        // The orange card of a connected installation is there.
        int orange = 0;
        // Every fourth pixel in each direction is sampled, 1 in 16: an 800x600 window gives 30000
        // samples, of which more than 500 must be orange (red above 230, green 71 to 119, blue
        // below 60).
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 230 && c.green() > 70 && c.green() < 120 && c.blue() < 60)
                    ++orange;
            }
        const QString artifacts = qEnvironmentVariable("TALVION_ARTIFACTS");
        QDir().mkpath(artifacts);
        // The picture is saved before the orange check so it is kept even when that check fails.
        QVERIFY(shot.save(QDir(artifacts).filePath(QStringLiteral("connect-screen.png"))));
        QVERIFY2(orange > 500, qPrintable(QStringLiteral("orange samples: %1").arg(orange)));
    }
};

QTEST_MAIN(TestConnectScreenXvfb)
#include "test_connect_screen_xvfb.moc"
