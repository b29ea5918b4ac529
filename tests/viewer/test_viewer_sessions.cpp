// Viewer sessions inside the connect flow (offscreen): pages opened by the
// connect controller through the viewer area, the page view moving off a
// closing session, the window's size while sessions are open and after the
// last one ends, window events reaching the session, the close confirmation.
#include <QtTest>

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindowStateChangeEvent>

#include "chat/chat_controller.h"
#include "connect/connect_controller.h"
#include "core/app_config.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "shell/window_manager.h"
#include "signalling/peer.h"
#include "viewer/connected_controller.h"
#include "viewer/connected_screen.h"

namespace {
class FakeLink : public HostPeerLink {
public:
    void sendSignal(const QString &) override {}
    QVariantList iceServers() const override { return {}; }
    void registerHost(const QString &, Host *) override {}
    void unregisterHost(const QString &, Host *) override {}
};

// Builds a Host on a FakeLink, whose overrides do nothing and report no ICE servers, so no
// signalling or network is involved; the remote screen is set to 1920x1080, the size the window
// takes once the first session opens.
std::unique_ptr<Host> makeHost(const QString &id, const QString &device = QStringLiteral("PC"))
{
    auto h = std::make_unique<Host>(std::make_unique<FakeLink>(), id);
    h->computer = std::make_shared<Computer>();
    h->computer->device = device;
    h->computer->idRemote = id;
    h->computer->computerName = QStringLiteral("box ") + id;
    h->remoteScreenWidth().set(1920);
    h->remoteScreenHeight().set(1080);
    return h;
}
}  // namespace

// Each test gets a fresh window and ConnectController from init() and tears them down in
// cleanup(); m_hosts owns the hosts whose raw pointers the controller is handed, and m_sent
// collects what a session's sink emits.
class TestViewerSessions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ConnectController> m_cc;
    std::vector<std::unique_ptr<Host>> m_hosts;
    QStringList m_sent;

    // The host is stored in m_hosts before its raw pointer goes to hostConnected, so the pointer
    // stays valid until cleanup() clears the vector, which happens after the controller is gone.
    void open(const QString &id)
    {
        m_hosts.push_back(makeHost(id));
        m_cc->hostConnected = m_hosts.back().get();
        m_cc->openViewerPage(id, nullptr);
        QTest::qWait(50);   // the page selection that follows
    }

private Q_SLOTS:
    // Config has to be in place before any controller reads it: the file is written into the
    // temporary dir, TALVION_CONFIG points at it, and only then is AppConfig reloaded.
    void initTestCase()
    {
        // The disconnect notice goes nowhere: nothing listens on port 1.
        QFile cfg(m_dir.filePath(QStringLiteral("config.json")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(QJsonDocument(QJsonObject{{QStringLiteral("signalling_url"), QStringLiteral("https://127.0.0.1:1/socket/websocket")},
                                            {QStringLiteral("server_root"), QStringLiteral("https://127.0.0.1:1")}})
                      .toJson());
        cfg.close();
        qputenv("TALVION_CONFIG", cfg.fileName().toUtf8());
        AppConfig::reload();
        registerViewerSeams();
    }

    // Every test starts from an 800x600 window with close prevention on; these are the values the
    // last-session test expects to be restored, except that close prevention must end up off.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        WindowManager::instance().setWindow(m_window.get());
        WindowManager::instance().setSize(QSize(800, 600));
        WindowManager::instance().setMinimumSize(QSize(800, 600));
        WindowManager::instance().setPreventClose(true);
        m_window->show();
        m_cc = std::make_unique<ConnectController>();
        // Sets the local screen height the controller works with to a fixed value instead of
        // reading it from the machine's screen.
        m_cc->localScreenHeightOverride = 1200;
        // With no page-select delay, the selection runs on the next event-loop turn, which the 50
        // ms wait in open() covers; the 50 ms session-end delay is why a closed session's
        // controller is still registered right after closeViewerSession returns.
        m_cc->pageSelectDelayMs = 0;
        m_cc->sessionEndDelayMs = 50;
    }
    // The order matters: registered controllers are cleared and the connect controller is
    // destroyed before the hosts are freed, with a wait in between for the hosts' delayed close,
    // and the window goes last.
    void cleanup()
    {
        Registry::instance().clear();
        m_cc.reset();
        QTest::qWait(1100);   // the hosts' delayed close
        m_hosts.clear();
        m_window.reset();
    }
    void cleanupTestCase() { Peer::resetInstance(); }

    // Opening a page registers both a ConnectedController and a ChatController under the peer id,
    // as the two lookups show.
    void lastSessionClosedRestoresTheWindow()
    {
        open(QStringLiteral("111111111"));
        open(QStringLiteral("222222222"));
        QCOMPARE(m_cc->viewerPages.get().size(), 2);
        QVERIFY(Registry::instance().find<ConnectedController>(QStringLiteral("111111111")));
        QVERIFY(Registry::instance().find<ChatController>(QStringLiteral("222222222")));
        // The first session sized the window after the remote screen.
        QCOMPARE(m_window->size(), QSize(1920, 1080));
        QVERIFY(WindowManager::instance().isPreventClose());

        // One of two: the window stays as it is.
        m_cc->closeViewerSession(QStringLiteral("222222222"));
        QTRY_VERIFY_WITH_TIMEOUT(!Registry::instance().find<ConnectedController>(QStringLiteral("222222222")), 5000);
        QCOMPARE(m_cc->viewerPages.get().size(), 1);
        // This gives any delayed resize time to happen before the size is checked as unchanged.
        QTest::qWait(400);
        QCOMPARE(m_window->size(), QSize(1920, 1080));
        QVERIFY(WindowManager::instance().isPreventClose());

        // The last one: 800x600, not resizable, closable, centred.
        m_cc->closeViewerSession(QStringLiteral("111111111"));
        QTRY_VERIFY_WITH_TIMEOUT(m_cc->viewerPages.get().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(800, 600), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->maximumSize(), QSize(800, 600), 5000);
        QCOMPARE(m_window->minimumSize(), QSize(800, 600));
        QVERIFY(!WindowManager::instance().isPreventClose());
        // The frame's centre is compared with the centre of the available screen area, so
        // "centred" takes the title bar and borders into account.
        const QRect avail = m_window->screen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry().center(), avail.center(), 5000);
        // Page 0 is the connect form; session pages follow from 1.
        QCOMPARE(m_cc->currentPage.get(), 0);
        // The chat of an ended session is reset, its controller gone.
        QVERIFY(!Registry::instance().find<ConnectedController>(QStringLiteral("111111111")));
    }

    // Session i is shown as page i+1. First row: page 1 is closing and the view moves to page 2 at
    // once; when the session is removed, the remaining one shifts to index 0, which is page 1.
    // Second row: page 2 is closing, the view moves back to page 1 and stays there.
    void pageViewMovesOffTheClosingSession_data()
    {
        QTest::addColumn<int>("closing");      // index of the session closed
        QTest::addColumn<int>("movedTo");      // page shown right away
        QTest::addColumn<int>("shownAfter");   // page shown once it has gone
        QTest::addColumn<QString>("sessionAfter");
        QTest::newRow("first of two: the next") << 0 << 2 << 1 << "222222222";
        QTest::newRow("last of two: the previous") << 1 << 1 << 1 << "111111111";
    }
    void pageViewMovesOffTheClosingSession()
    {
        QFETCH(int, closing);
        QFETCH(int, movedTo);
        QFETCH(int, shownAfter);
        QFETCH(QString, sessionAfter);
        open(QStringLiteral("111111111"));
        open(QStringLiteral("222222222"));
        const QString id = m_cc->viewerPages.get().at(closing).peerId;
        // Puts the view on the closing session's own page, so the controller has to move it.
        m_cc->currentPage.set(closing + 1);
        QList<int> shown;
        // The local context object ends the connection when this function returns, so the lambda
        // never writes to `shown` after it is gone.
        QObject context;
        connect(m_cc.get(), &ConnectController::showPageRequested, &context, [&shown](int i) { shown << i; });
        m_cc->closeViewerSession(id);
        // value(0) gives 0 when no signal arrived; no row expects 0, so a missing emission fails
        // here.
        QCOMPARE(shown.value(0), movedTo);
        QVERIFY(Registry::instance().find<ConnectedController>(id));   // ends a moment later
        QTRY_VERIFY_WITH_TIMEOUT(!Registry::instance().find<ConnectedController>(id), 5000);
        QCOMPARE(m_cc->currentPage.get(), shownAfter);
        QCOMPARE(m_cc->viewerPages.get().at(shownAfter - 1).peerId, sessionAfter);
    }

    // With no other session to move to, the view goes back to the connect form during the call
    // itself, before the page is removed.
    void onlySessionMovesBackToTheConnectForm()
    {
        open(QStringLiteral("111111111"));
        m_cc->currentPage.set(1);
        m_cc->closeViewerSession(QStringLiteral("111111111"));
        QCOMPARE(m_cc->currentPage.get(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_cc->viewerPages.get().isEmpty(), 5000);
    }

    void sessionClosedByItsMenuEntry()
    {
        open(QStringLiteral("111111111"));
        // qobject_cast yields null if the page's screen is not a ConnectedScreen, which the
        // QVERIFY catches.
        auto *screen = qobject_cast<ConnectedScreen *>(m_cc->viewerPages.get().at(0).screen.data());
        QVERIFY(screen);
        screen->closeThisSession();
        QTRY_VERIFY_WITH_TIMEOUT(m_cc->viewerPages.get().isEmpty(), 5000);
        QVERIFY(!Registry::instance().find<ConnectedController>(QStringLiteral("111111111")));
    }

    void windowEventsReachTheSession()
    {
        open(QStringLiteral("111111111"));
        ConnectedController *c = Registry::instance().find<ConnectedController>(QStringLiteral("111111111"));
        QVERIFY(c);
        // `sent` is an alias of m_sent, which the sink lambda fills through `this`.
        QStringList &sent = m_sent;
        sent.clear();
        c->sink = [this](const QString &m) { m_sent << m; };
        QEvent blur(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(m_window.get(), &blur);
        // Deactivating the window sends exactly this one message and nothing else.
        QCOMPARE(sent, QStringList{QStringLiteral("0|GetClip|")});

        // Full screen hides the connect screen's top bar; leaving shows it again.
        m_window->setWindowState(Qt::WindowFullScreen);
        // A QWindowStateChangeEvent carries the previous state, so the new state is set on the
        // window first and the event then reports the state it left.
        QWindowStateChangeEvent enter(Qt::WindowNoState);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        QCOMPARE(m_cc->topBarHeight.get(), 0);
        m_window->setWindowState(Qt::WindowNoState);
        QWindowStateChangeEvent leave(Qt::WindowFullScreen);
        QCoreApplication::sendEvent(m_window.get(), &leave);
        QCOMPARE(m_cc->topBarHeight.get(), 35);

        // Resizing hides the menu until it settles.
        c->resizeSettleMs = 50;
        m_window->resize(1000, 700);
        QTRY_COMPARE_WITH_TIMEOUT(c->menuOpacity.get(), 0.0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(c->menuOpacity.get(), 1.0, 2000);
    }

    void closeConfirmationShownOnce()
    {
        open(QStringLiteral("111111111"));
        ConnectedController *c = Registry::instance().find<ConnectedController>(QStringLiteral("111111111"));
        QString route = QStringLiteral("/connect");
        // The route hook is static and shared by all tests; this lambda reads the local `route`,
        // which the test changes between calls.
        ConnectedController::hooks().currentRoute = [&route] { return route; };
        QVERIFY(!c->onWindowClose());   // another route: nothing
        route = QStringLiteral("/connected");
        QVERIFY(c->onWindowClose());
        QPointer<QDialog> d = c->closeDialog();
        QVERIFY(d);
        // While the dialog is open, a further close request neither opens a second dialog nor
        // reports true.
        QVERIFY(!c->onWindowClose());   // already open
        QCOMPARE(d->windowTitle(), AppLocalizations::of().text("confirmclose"));
        auto *no = d->findChild<QPushButton *>(QStringLiteral("nolabel"));
        QVERIFY(no);
        no->click();
        // The QPointer turns null once the dialog is deleted after "no" is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!d, 2000);
        QVERIFY(!c->closeDialogOpen);
        QVERIFY(c->onWindowClose());    // can open again
        c->closeDialog()->findChild<QPushButton *>(QStringLiteral("yeslabel"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c->closeDialogOpen, 2000);
        // Cleared before returning because the hook captures `route`, which goes out of scope with
        // this function.
        ConnectedController::hooks().currentRoute = nullptr;
    }
};

QTEST_MAIN(TestViewerSessions)
#include "test_viewer_sessions.moc"
