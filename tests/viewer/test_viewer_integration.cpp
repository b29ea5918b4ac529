// A viewer session end to end, through the real talvion-server on 127.0.0.1:
// the host is a second application core (talvion_connect_driver with the
// desktop-events plug-in) on its own Xvfb display showing the test desk
// (talvion-e2e-desk); the viewer is this process, on the test's Xvfb display,
// with the connect screen and the viewer page as a person uses them. A click
// and typed text in the viewer's picture arrive in the host's desk window,
// the clipboard crosses on focus changes both ways, the screenshot entry
// writes its file, the file-browser overlay lists a folder of the host, and
// closing the session ends it at both ends and at the server.
#include <QtTest>

#include "../server/server_fixture.h"
#include "connect/connect_controller.h"
#include "connect/connect_screen.h"
#include "core/app_config.h"
#include "core/app_paths.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "shell/notifications.h"
#include "shell/window_manager.h"
#include "signalling/peer.h"
#include "transfer/file_sys_controller.h"
#include "transfer/file_system_screen.h"
#include "viewer/connected_controller.h"
#include "viewer/connected_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Passed to the driver as --password and typed into the connect form; the two must match for the
// session to open.
const QString kHostPassword = QStringLiteral("246810");

// The host: with-xvfb runs the desk and the driver on a display of their own.
struct HostProcess {
    QProcess proc;
    // Lines that start with "EV ", with that prefix removed; waitFor searches only these.
    QStringList events;
    // Every trimmed stdout line, including ones that are not events such as "desk window ready".
    QStringList lines;

    bool start(const QString &home, const QString &config, const QString &report)
    {
        const QString bin = qEnvironmentVariable("TALVION_BIN_DIR");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVION_HOME"), home);
        env.insert(QStringLiteral("TALVION_CONFIG"), config);
        env.insert(QStringLiteral("TALVION_ICE_LOCAL_ADDRESSES"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("TALVION_DESKTOP_BACKEND"), QStringLiteral("x11"));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
            // Reads only whole lines; a partial line stays buffered until a later readyRead
            // completes it.
            while (proc.canReadLine()) {
                const QString line = QString::fromUtf8(proc.readLine()).trimmed();
                lines << line;
                if (line.startsWith(QLatin1String("EV ")))
                    events << line.mid(3);
            }
        });
        // $1 is the desk, $2 the report file, $3 the driver and $4 the password ($0 is the "sh"
        // argument). The desk runs in the background and is killed when the driver exits, and the
        // wrapper exits with the driver's status.
        const QString script = QStringLiteral(
            "\"$1\" window --report \"$2\" & desk=$!; \"$3\" --password \"$4\" --desktop-events; rc=$?; "
            "kill $desk; wait $desk; exit $rc");
        proc.start(qEnvironmentVariable("TALVION_SOURCE_DIR") + QStringLiteral("/tests/tools/with-xvfb"),
                   {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                    bin + QStringLiteral("/talvion-e2e-desk"), report, bin + QStringLiteral("/talvion_connect_driver"),
                    kHostPassword});
        return proc.waitForStarted(10000);
    }
    // Commands such as quit, setclip and clipboard go to the driver's stdin, one per line.
    void send(const QString &line) { proc.write((line + QLatin1Char('\n')).toUtf8()); }
    // The first event from `from` on that starts with prefix; empty on time-out.
    QString waitFor(const QString &prefix, int ms, int from = 0)
    {
        QString found;
        // qWaitFor keeps the event loop running, so the readyRead handler keeps appending events
        // while this polls and rescans from index from.
        QTest::qWaitFor([&] {
            for (int i = from; i < events.size(); ++i)
                if (events.at(i).startsWith(prefix)) {
                    found = events.at(i);
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    // Returns at once if the process has already stopped, so the later call from the destructor
    // after cleanupTestCase does nothing. A host that ignores quit for 10 s is killed.
    void stop()
    {
        if (proc.state() == QProcess::NotRunning)
            return;
        send(QStringLiteral("quit"));
        if (!proc.waitForFinished(10000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    ~HostProcess() { stop(); }
};

// Sums of the matching pixels' coordinates and their count; spotOf turns the sums into the
// centroid.
struct Spot {
    qint64 x = 0, y = 0, n = 0;
};

// A pixel matches when each channel is within 59 of want: (200,30,30) counts as red (255,0,0), but
// (190,0,0) does not. With no match, n stays 0 and x,y stay 0.
Spot spotOf(const QImage &source, QRgb want)
{
    // RGB32 lets each scan line be read directly as QRgb values, whatever the source format.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    Spot s;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - qRed(want)) < 60 && qAbs(qGreen(p) - qGreen(want)) < 60 && qAbs(qBlue(p) - qBlue(want)) < 60) {
                s.x += x;
                s.y += y;
                ++s.n;
            }
        }
    }
    if (s.n) {
        s.x /= s.n;
        s.y /= s.n;
    }
    return s;
}

QString readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty string, so polls made before the desk writes
    // its report simply keep waiting.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Presses the entry, waits for its pop-up menu and clicks the item with that text.
bool chooseFromPopup(QToolButton *entry, const QString &item)
{
    // The timer is started before click() and is checked while click() runs, so a menu that
    // click() opens and waits on is found and clicked from inside that menu's own event loop.
    bool chosen = false;
    QTimer poll;
    QElapsedTimer since;
    since.start();
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == item) {
                poll.stop();
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        // After 5 s without the item the menu is closed, so click() can return and false is
        // reported.
        if (since.elapsed() > 5000)
            menu->close();
    });
    poll.start();
    entry->click();
    poll.stop();
    return chosen;
}
}  // namespace

class TestViewerIntegration : public QObject {
    Q_OBJECT
    ServerFixture m_server;
    // Holds the config file, the desk report, the host's home and the host-files folder; all are
    // removed with the test object.
    QTemporaryDir m_dir;
    QString m_config;
    QString m_report;
    HostProcess m_host;
    QString m_hostId;
    std::unique_ptr<QWidget> m_window;
    ConnectController *m_cc = nullptr;
    ConnectScreen *m_connectScreen = nullptr;
    // QPointer, so it reads as null once the page is deleted, for instance after the session is
    // closed.
    QPointer<ConnectedScreen> m_page;

    // Looks up the session controller by host id each time; it is null once the session has been
    // closed.
    ConnectedController *session() const { return Registry::instance().find<ConnectedController>(m_hostId); }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *exe : {"talvion-server", "talvion_connect_driver", "talvion-e2e-desk"})
            QVERIFY2(QFileInfo(qEnvironmentVariable("TALVION_BIN_DIR") + QLatin1Char('/') + QLatin1String(exe)).isExecutable(), exe);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb");
        QVERIFY(m_server.start());
        // The host and this process read the same file, so both use this server, its certificate
        // and loopback ICE.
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
        m_report = m_dir.filePath(QStringLiteral("desk.txt"));

        // The host.
        QVERIFY(m_host.start(m_dir.filePath(QStringLiteral("host-home")), m_config, m_report));
        const QString authorized = m_host.waitFor(QStringLiteral("authorized "), 60000);
        QVERIFY2(!authorized.isEmpty(), "the host did not log in");
        // The event reads "authorized <id>"; the id is its second space-separated field.
        m_hostId = authorized.section(QLatin1Char(' '), 1, 1);
        // Searches from the first event, so the first link event must be "link 1".
        QCOMPARE(m_host.waitFor(QStringLiteral("link "), 1000), QStringLiteral("link 1"));
        // Checks raw lines rather than events, because this line has no "EV " prefix.
        QTRY_VERIFY_WITH_TIMEOUT(m_host.lines.contains(QStringLiteral("desk window ready")), 30000);

        // The viewer: this process, as the application wires it.
        qputenv("TALVION_CONFIG", m_config.toUtf8());
        AppConfig::reload();
        auto *settings = Registry::instance().put(std::make_unique<SettingsService>());
        // Blocks until settings are loaded, so everything created after it sees initialized
        // settings.
        QCoro::waitFor(settings->init());
        registerViewerSeams();
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("viewer"));
        WindowManager::instance().setWindow(m_window.get());
        WindowManager::instance().setSize(QSize(800, 600));
        WindowManager::instance().setMinimumSize(QSize(800, 600));
        WindowManager::instance().setPreventClose(true);
        new NotificationHost(m_window.get());
        m_cc = Registry::instance().put(std::make_unique<ConnectController>());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_connectScreen = new ConnectScreen(m_cc, m_window.get());
        layout->addWidget(m_connectScreen);
        m_window->show();
        // The connect form only works once the peer is both authorized and connected to the
        // server.
        QTRY_VERIFY_WITH_TIMEOUT(m_cc->peer() && m_cc->peer()->isauthorized.get() && m_cc->peer()->isconnected.get(), 60000);
    }

    void cleanupTestCase()
    {
        // The host is stopped first, this end's registry, window and peer next, and the server
        // last.
        m_host.stop();
        Registry::instance().clear();
        m_window.reset();
        Peer::resetInstance();
        m_server.stop();
    }

    void connectFormOpensTheViewerPage()
    {
        QSignalSpy opened(m_cc, &ConnectController::viewerPageOpened);
        ConnectPage *form = m_connectScreen->connectPage();
        form->idField()->setText(m_hostId);
        form->passwordField()->setText(kHostPassword);
        form->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(opened.size() == 1, 60000);
        QVERIFY(session());
        // The first open viewer page is the one for this host, since it is the only session.
        m_page = qobject_cast<ConnectedScreen *>(m_cc->viewerPages.get().value(0).screen.data());
        QVERIFY(m_page);
        // The page is shown and the host's desk is in the picture.
        QTRY_COMPARE_WITH_TIMEOUT(m_connectScreen->pageView()->currentWidget(), m_page.data(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(session()->renderer() && m_page->picture()->hasFrame(), 30000);
        // The desk shows a large red area; more than 1000 red pixels in the frame means the host's
        // desk is in the picture.
        QTRY_VERIFY_WITH_TIMEOUT(spotOf(session()->renderer()->currentFrame(), qRgb(255, 0, 0)).n > 1000, 30000);
        QVERIFY(!m_host.waitFor(QStringLiteral("controlled 1"), 20000).isEmpty());
    }

    void clickAndTextArriveOnTheHost()
    {
        QVERIFY(m_page && session());
        PictureArea *picture = m_page->picture();
        // Wait until the remote screen size is known (the picture maps onto it).
        QTRY_VERIFY_WITH_TIMEOUT(session()->host()->screenWidth() > 0, 20000);
        const QImage frame = session()->renderer()->currentFrame();
        const Spot red = spotOf(frame, qRgb(255, 0, 0));
        QVERIFY(red.n > 0);
        // Same centered fit as the viewer. For example, a 1280x720 frame in an 800x600 picture
        // gives scale 0.625 and offset (0,75), so a red centre at (640,360) lands at (400,300).
        const double scale = qMin(double(picture->width()) / frame.width(), double(picture->height()) / frame.height());
        const QPointF offset((picture->width() - frame.width() * scale) / 2, (picture->height() - frame.height() * scale) / 2);
        const QPoint at = (offset + QPointF(red.x * scale, red.y * scale)).toPoint();
        QTest::mouseMove(picture, at);
        QTest::mouseClick(picture, Qt::LeftButton, {}, at);
        QTRY_VERIFY2_WITH_TIMEOUT(readAll(m_report).contains(QStringLiteral("click #ff0000")),
                                  qPrintable(QStringLiteral("desk report: ") + readAll(m_report)), 30000);

        QTest::keyClicks(picture, QStringLiteral("hello"));
        QTRY_VERIFY2_WITH_TIMEOUT(readAll(m_report).contains(QStringLiteral("text hello")),
                                  qPrintable(QStringLiteral("desk report: ") + readAll(m_report)), 30000);
    }

    void clipboardCrossesOnFocusChange()
    {
        QVERIFY(session());
        // The window must be active first so that showing another window is a real focus change.
        m_window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), 10000);

        // Leaving the window asks the host for its clipboard.
        const int from = int(m_host.events.size());
        m_host.send(QStringLiteral("setclip from the host"));
        QVERIFY(!m_host.waitFor(QStringLiteral("setclip"), 10000, from).isEmpty());
        QWidget other;
        other.setWindowTitle(QStringLiteral("elsewhere"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isActiveWindow(), 10000);
        // (A host of this application leaves the request unanswered; the
        // driver answers it as the service's other clients do.)
        QVERIFY(!m_host.waitFor(QStringLiteral("getclip"), 20000, from).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("from the host"), 20000);

        // Coming back gives the host this end's clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("from the viewer"));
        m_window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), 10000);
        bool arrived = false;
        // Up to 40 attempts of about 5.5 s each. Each reads a fresh index, so an answer from
        // before that request is ignored.
        for (int i = 0; i < 40 && !arrived; ++i) {
            const int at = int(m_host.events.size());
            m_host.send(QStringLiteral("clipboard"));
            arrived = m_host.waitFor(QStringLiteral("clipboard"), 5000, at) == QLatin1String("clipboard from the viewer");
            if (!arrived)
                QTest::qWait(500);
        }
        QVERIFY2(arrived, "the viewer's clipboard did not reach the host");
    }

    void screenshotEntryWritesItsFile()
    {
        QVERIFY(m_page);
        const QString folder = AppPaths::documentsDir() + QStringLiteral("/Talvion Remote Screenshots");
        const QStringList pattern{m_hostId + QStringLiteral("_*.png")};
        // Files already in the folder are excluded later, so only the file written by this click
        // is counted.
        const QStringList before = QDir(folder).entryList(pattern, QDir::Files);
        // The entry after Undo that shares its tooltip.
        QToolButton *shot = m_page->entry(AppLocalizations::of().text("undolabel"), 1);
        QVERIFY(shot);
        shot->click();
        // Listed right after click() with no wait, so the file must already be written when the
        // click returns.
        QStringList files = QDir(folder).entryList(pattern, QDir::Files);
        for (const QString &old : before)
            files.removeAll(old);
        QCOMPARE(files.size(), 1);
        // The name must be nine digits, eight digits and six digits joined by underscores, so it
        // also checks that the host id here is nine digits long.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{9}_\\d{8}_\\d{6}\\.png$")).match(files.first()).hasMatch());
        const QImage image(folder + QLatin1Char('/') + files.first());
        QVERIFY(!image.isNull());
        QVERIFY(spotOf(image, qRgb(255, 0, 0)).n > 1000);
    }

    void fileBrowserListsTheHostsFolder()
    {
        QVERIFY(m_page && session());
        // The host runs on this machine, so a folder made here is visible to it under the same
        // path.
        const QString folder = m_dir.filePath(QStringLiteral("host-files"));
        QVERIFY(QDir().mkpath(folder));
        QFile marker(folder + QStringLiteral("/from-the-host.txt"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("hello");
        marker.close();

        m_page->entry(QStringLiteral("Open File Transfer"))->click();
        FileSystemScreen *overlay = m_page->fileBrowser();
        QVERIFY(overlay);
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
        FileSysController *fs = session()->fileSyscontroller();
        QVERIFY(fs);
        fs->getRemoteDir(folder, false, true);
        auto listed = [fs] {
            // Each remote entry is a string list whose second field is the name.
            for (const QStringList &e : fs->remoteEntries)
                if (e.value(1) == QLatin1String("from-the-host.txt"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 30000);
        // The name may appear in any column of any top-level row of the overlay's remote list.
        auto shown = [overlay] {
            QTreeWidget *tree = overlay->remoteList();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int c = 0; c < tree->columnCount(); ++c)
                    if (tree->topLevelItem(i)->text(c).contains(QLatin1String("from-the-host.txt")))
                        return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 5000);
        // Hiding the browser through the session's property must remove the overlay from the page.
        session()->fileBrowserShown.set(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->fileBrowser(), 5000);
    }

    void closingEndsTheSessionEverywhere()
    {
        QVERIFY(m_page && session());
        // Read before closing, because the server's log line names both the viewer and the host.
        const QString viewerId = m_cc->peer()->idRemote.get();
        QSignalSpy closed(m_cc, &ConnectController::viewerPageClosed);
        const int from = int(m_host.events.size());
        const QString label = AppLocalizations::of().text("closesessionlabel");
        QVERIFY(chooseFromPopup(m_page->entry(label), label));
        // The viewer: page and controller gone, window back to the connect form's size.
        QTRY_VERIFY_WITH_TIMEOUT(closed.size() == 1, 10000);
        QVERIFY(!session());
        QVERIFY(m_cc->viewerPages.get().isEmpty());
        // After the session closes, the window returns to the connect form's 800x600 size.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(800, 600), 10000);
        QVERIFY(!m_cc->peer()->hosts.contains(m_hostId));
        // The host: no longer controlled.
        QVERIFY2(!m_host.waitFor(QStringLiteral("controlled 0"), 30000, from).isEmpty(), "the host's session did not end");
        // The server: the session's end is recorded.
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(m_server.stderrText)
                                      .contains(QStringLiteral("session end viewer=%1 host=%2 session=").arg(viewerId, m_hostId)),
                                  "the server did not record the session's end", 20000);
    }

};

QTEST_MAIN(TestViewerIntegration)
#include "test_viewer_integration.moc"
