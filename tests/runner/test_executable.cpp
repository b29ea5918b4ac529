/*
 * Launches the real talvion-remote binary under an X server and drives it from outside. xdotool
 * and Xlib find its window and check its title, size and mapping, and a screen grab counts pixels
 * of the accent colour. Further launches with URLs are judged by the first instance's captured
 * standard output. The first instance, started in startsAndShowsFirstScreen, keeps running through
 * secondStartHandsItsUrlOver and is stopped in cleanupTestCase, so the slots rely on QtTest
 * running them in declaration order. Each launch of the binary gets the same TALVION_HOME from
 * env().
 */
#include <QtTest>
#include <QRegularExpression>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>

#include "keyboard_layout.h"

// The real talvion-remote under Xvfb: it starts, shows its first screen at
// 800x600 with the application's title, hands a second start's URL to the
// running instance, and reads the X server's keyboard layout.
class TestExecutable : public QObject {
    Q_OBJECT

    QString m_bin;
    // Directory named by TALVION_ARTIFACTS, created in initTestCase; the first screen's PNG is
    // saved there.
    QString m_artifacts;
    // The long-lived first instance; secondStartHandsItsUrlOver and cleanupTestCase expect it to
    // still exist.
    QProcess m_first;
    // Everything the first instance has printed to stdout so far. readFirst only appends and
    // nothing clears it, so later checks search the whole history.
    QByteArray m_firstOut;
    // X window id found by xdotool; stays 0 until startsAndShowsFirstScreen finds a match.
    unsigned long m_window = 0;

    // Runs a helper synchronously and returns only its stdout. A run longer than 15 s is killed,
    // and when rc is given a killed or crashed process reports -1 instead of an exit code.
    static QString run(const QString &program, const QStringList &args, int *rc = nullptr)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (rc)
            *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    void readFirst() { m_firstOut += m_first.readAllStandardOutput(); }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The path depends only on this test process's pid, so every call returns the same
        // TALVION_HOME and all launched instances share it; cleanupTestCase derives the same path
        // to delete it.
        e.insert(QStringLiteral("TALVION_HOME"), QDir::temp().filePath(QStringLiteral("talvion-exe-%1").arg(QCoreApplication::applicationPid())));
        return e;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/talvion-remote");
        QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
        m_artifacts = qEnvironmentVariable("TALVION_ARTIFACTS");
        QDir().mkpath(m_artifacts);
        // Xlib, xdotool and the screen grab all need a display to talk to.
        QVERIFY(!qEnvironmentVariable("DISPLAY").isEmpty());
    }

    void startsAndShowsFirstScreen()
    {
        m_first.setProcessEnvironment(env());
        m_first.setProcessChannelMode(QProcess::SeparateChannels);
        m_first.start(m_bin, {});
        QVERIFY(m_first.waitForStarted(10000));

        // The window appears with the application's title.
        QString found;
        // xdotool prints one window id per line, or nothing while no visible window matches. The
        // assignment inside the condition keeps the latest output, and the search repeats until it
        // is non-empty or 30 s pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                       QStringLiteral("^Talvion Remote( Desktop| [0-9.]+)$")}).trimmed()).isEmpty(),
            30000);
        // With several matches the first id listed is used; toULong gives 0 on text that is not a
        // number, which the next check rejects.
        m_window = found.split(QLatin1Char('\n')).first().toULong();
        QVERIFY(m_window);

        Display *dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        XWindowAttributes attrs{};
        QVERIFY(XGetWindowAttributes(dpy, m_window, &attrs));
        char *name = nullptr;
        // XFetchName can leave name null when the window has no name, hence the empty fallback and
        // the conditional XFree.
        XFetchName(dpy, m_window, &name);
        const QString title = QString::fromUtf8(name ? name : "");
        if (name)
            XFree(name);
        XCloseDisplay(dpy);
        // The application title, or "Talvion Remote <version>" once the
        // connect controller knows the package version.
        QVERIFY2(QRegularExpression(QStringLiteral("^Talvion Remote( Desktop| [0-9.]+)$")).match(title).hasMatch(),
                 qPrintable(title));
        QCOMPARE(attrs.width, 800);
        QCOMPARE(attrs.height, 600);
        QCOMPARE(attrs.map_state, IsViewable);

        // What a person sees: the first screen (the logo's accent orange on the page).
        QImage shot;
        int accentPixels = 0;
        // Retried for up to 20 s because the window can be mapped before its content has been
        // drawn.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                shot = QGuiApplication::primaryScreen()->grabWindow(WId(m_window)).toImage();
                accentPixels = 0;
                // Only every second column of every second row is sampled, a quarter of the
                // pixels. An 800x600 grab gives 400x300 = 120000 samples, and more than 200 of
                // them must fall within the per-channel tolerance of the accent colour.
                for (int y = 0; y < shot.height(); y += 2)
                    for (int x = 0; x < shot.width(); x += 2)
                        if (qAbs(shot.pixelColor(x, y).red() - 0xFF) < 8 && qAbs(shot.pixelColor(x, y).green() - 0x5F) < 12
                            && qAbs(shot.pixelColor(x, y).blue() - 0x15) < 12)
                            ++accentPixels;
                return accentPixels > 200;
            }(),
            20000);
        QCOMPARE(shot.size(), QSize(800, 600));
        QVERIFY(shot.save(m_artifacts + QStringLiteral("/first-screen.png")));
        // Collects what the first instance printed at start-up, so secondStartHandsItsUrlOver only
        // needs to add what comes later.
        readFirst();
    }

    void secondStartHandsItsUrlOver()
    {
        // Depends on startsAndShowsFirstScreen having launched the first instance.
        QVERIFY(m_first.state() == QProcess::Running);
        QProcess second;
        second.setProcessEnvironment(env());
        second.start(m_bin, {QStringLiteral("talvionremote://invite?code=HANDED42")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("handed over"));
        // QTRY only re-evaluates its condition, so the comma expression pulls fresh output from
        // the first instance on every retry before searching it.
        QTRY_VERIFY_WITH_TIMEOUT((readFirst(), m_firstOut.contains("[DeepLink][macOS] received URL => talvionremote://invite?code=HANDED42")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT((readFirst(), m_firstOut.contains("[DeepLink][macOS] forwarding")), 10000);

        // Another scheme is handed over too, and ignored by the running instance.
        QProcess third;
        third.setProcessEnvironment(env());
        third.start(m_bin, {QStringLiteral("https://example.com/x")});
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        // The short wait gives the first instance time to print anything about the foreign URL
        // before its absence is asserted.
        QTest::qWait(300);
        readFirst();
        QVERIFY(!m_firstOut.contains("example.com"));
        QCOMPARE(m_first.state(), QProcess::Running);
    }

    void keyboardLayoutOfTheXServer_data()
    {
        QTest::addColumn<QStringList>("setxkbmap");
        QTest::addColumn<QString>("code");
        // Each row holds setxkbmap arguments and the code KeyboardLayout::getLayout must then
        // report for the X server's layout.
        QTest::newRow("us") << QStringList{QStringLiteral("us")} << "US";
        QTest::newRow("it") << QStringList{QStringLiteral("it")} << "IT";
        QTest::newRow("fr") << QStringList{QStringLiteral("fr")} << "FR-PC";
        QTest::newRow("fr mac") << QStringList{QStringLiteral("fr"), QStringLiteral("mac")} << "FR";
        QTest::newRow("de") << QStringList{QStringLiteral("de")} << "Unknown";
    }
    void keyboardLayoutOfTheXServer()
    {
        QFETCH(QStringList, setxkbmap);
        QFETCH(QString, code);
        int rc = -1;
        run(QStringLiteral("setxkbmap"), setxkbmap, &rc);
        // When setxkbmap fails the layout stays unchanged, so the row is skipped rather than
        // compared against a layout that was never set.
        if (rc != 0)
            QSKIP("setxkbmap cannot change the layout here");
        QCOMPARE(KeyboardLayout::getLayout(), code);
    }

    // The desktop entry registers the URL scheme; the run script installs it for the user.
    void desktopEntryRegistersTheScheme()
    {
        const QString entry = qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/../share/applications/talvion-remote.desktop");
        QFile f(entry);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(entry));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/talvionremote;")));
        // The Exec line must end with the binary followed by %u, so the desktop passes the URL as
        // an argument.
        QVERIFY(text.contains(QStringLiteral("/talvion-remote %u\n")));

        // HOME and both XDG locations point into a temporary directory, so the install script
        // writes into a throw-away profile that is removed when home goes out of scope.
        QTemporaryDir home;
        QProcess install;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home.path());
        e.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        install.setProcessEnvironment(e);
        install.start(qEnvironmentVariable("TALVION_SOURCE_DIR") + QStringLiteral("/runner/install-desktop-entry"),
                      {qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/..")});
        QVERIFY(install.waitForFinished(30000));
        QCOMPARE(install.exitCode(), 0);
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("data/applications/talvion-remote.desktop"))));
    }

    void cleanupTestCase()
    {
        // Restores the layout that the keyboard rows changed.
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        if (m_first.state() != QProcess::NotRunning) {
            m_first.terminate();
            if (!m_first.waitForFinished(10000)) {
                m_first.kill();
                m_first.waitForFinished(5000);
            }
        }
        // env() yields the same path that was used at launch, so this deletes the shared home.
        QDir(env().value(QStringLiteral("TALVION_HOME"))).removeRecursively();
    }
};

QTEST_MAIN(TestExecutable)
#include "test_executable.moc"
