/*
 * Integration tests that build the whole application window and drive its navigator: the static
 * route table, the first screen, the login guard on guarded routes, the profile refresh hook,
 * pages pushed without a route, toasts by kind, the splash flow with its stored setting, and
 * locale resolution and switching. initTestCase installs fake authentication hooks that read this
 * object's fields, so each test steers the guard by setting m_logged before it pushes. One
 * SettingsService is shared by all tests and initialised once, before any application is built.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notifications.h"
#include "shell/placeholder_page.h"
#include "shell/splash_screen.h"

// The shell as a person meets it: first screen, routes and their guard,
// notifications, the splash flow.
class TestNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsService> m_settings;
    // Read by the isLogged hook; tests set it just around a guarded push and put it back to false,
    // so later tests start logged out.
    bool m_logged = false;
    // Incremented by the registerController hook; checked to be at least one after an application
    // has been built.
    int m_authRegistered = 0;

    // Builds the application in English at a fixed 800 by 600 size and shows it, since several
    // checks depend on geometry and visibility; skipSplash chooses between the splash and the
    // connect screen as first route.
    std::unique_ptr<MyApp> makeApp(bool skipSplash)
    {
        auto app = std::make_unique<MyApp>(QLocale(QStringLiteral("en")), skipSplash);
        app->resize(800, 600);
        app->show();
        return app;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The hooks capture this, which stays valid because the test object outlives every
        // application built in the tests.
        GlobalMiddleware::authHooks().registerController = [this]() { ++m_authRegistered; };
        GlobalMiddleware::authHooks().isLogged = [this]() { return m_logged; };
        GlobalMiddleware::authHooks().userName = []() { return QStringLiteral("anna"); };
        m_settings = std::make_unique<SettingsService>();
        // Settings must finish loading before any application reads them.
        QCoro::waitFor(m_settings->init());
    }

    void routeTable()
    {
        // Each row pairs a route name with its expected transition and whether the login guard
        // applies; in this table only the connection list is guarded.
        struct Row { QString name; Transition t; bool guarded; };
        const Row rows[] = {{Routes::splash, Transition::SlideUp, false},  {Routes::connect, Transition::None, false},
                            {Routes::connectionList, Transition::None, true}, {Routes::login, Transition::SlideUp, false},
                            {Routes::lastConnections, Transition::None, false}, {Routes::profile, Transition::None, false}};
        for (const Row &r : rows) {
            const RouteEntry *s = RouteTable::find(r.name);
            // QVERIFY2 prints the route name and returns when a lookup fails, so the dereferences
            // below only run for found entries.
            QVERIFY2(s, qPrintable(r.name));
            QCOMPARE(s->transition, r.t);
            QCOMPARE(s->guarded, r.guarded);
        }
        QCOMPARE(kTransitionMs, 250);
    }

    void firstScreenIsConnectWhenSplashSkipped()
    {
        auto app = makeApp(true);
        QCOMPARE(app->windowTitle(), QStringLiteral("Talvion Remote Desktop"));
        QCOMPARE(app->navigator()->currentRoute(), Routes::connect);
        auto *page = qobject_cast<PlaceholderPage *>(app->navigator()->currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Control Remote Computer"));
        // The static root accessor resolves to this application's navigator.
        QCOMPARE(Navigator::root(), app->navigator());
    }

    void guardRedirectsToLoginWhileLoggedOut()
    {
        auto app = makeApp(true);
        QVERIFY(m_authRegistered >= 1);   // the middleware registered a login controller
        m_logged = false;
        // push returns the widget actually shown, which here is the login page put in place of the
        // guarded route.
        QWidget *shown = app->navigator()->push(Routes::connectionList);
        QCOMPARE(app->navigator()->currentRoute(), Routes::login);
        auto *page = qobject_cast<PlaceholderPage *>(shown);
        QVERIFY(page);
        QCOMPARE(page->route(), Routes::login);
        // The transition is the login route's SlideUp from the table, not the guarded route's
        // None.
        QCOMPARE(app->navigator()->lastTransition(), Transition::SlideUp);
        // The "page" argument names the route the page was built for, here login rather than the
        // route that was requested.
        QCOMPARE(page->arguments().value(QStringLiteral("page")).toString(), Routes::login);
        // The login screen slides up, then covers the page below it.
        QTRY_VERIFY_WITH_TIMEOUT(shown->pos() == QPoint(0, 0), 5000);
        // Popping the login page lands on connect, which shows the guarded route was never put on
        // the stack.
        QVERIFY(app->navigator()->pop());
        QCOMPARE(app->navigator()->currentRoute(), Routes::connect);

        // The plain named route does not go through the middleware.
        app->navigator()->pushPlain(Routes::connectionList);
        // pushPlain skips the guard even while logged out.
        QCOMPARE(app->navigator()->currentRoute(), Routes::connectionList);
    }

    void guardLetsLoggedInOperatorThrough()
    {
        auto app = makeApp(true);
        // Logged in only for this one push; the flag is reset right after so it cannot leak into
        // later tests.
        m_logged = true;
        auto *page = qobject_cast<PlaceholderPage *>(app->navigator()->push(Routes::connectionList, {{QStringLiteral("x"), 1}}));
        m_logged = false;
        QVERIFY(page);
        QCOMPARE(app->navigator()->currentRoute(), Routes::connectionList);
        // The guard adds the hook's user name and the route to the arguments while keeping the
        // caller's own "x".
        QCOMPARE(page->arguments().value(QStringLiteral("user")).toString(), QStringLiteral("anna"));
        QCOMPARE(page->arguments().value(QStringLiteral("page")).toString(), Routes::connectionList);
        QCOMPARE(page->arguments().value(QStringLiteral("x")).toInt(), 1);
        // The stack lists routes from the bottom up.
        QCOMPARE(app->navigator()->stack(), (QStringList{Routes::connect, Routes::connectionList}));
    }

    void profilePushRefreshesProfile()
    {
        auto app = makeApp(true);
        int refreshed = 0;
        // The refresher is a static hook; it is cleared before the assertions so that a failing
        // check cannot leave it pointing at the local counter.
        MyRoutingObserver::profileRefresher() = [&refreshed]() { ++refreshed; };
        app->navigator()->push(Routes::profile);
        app->navigator()->pop();
        app->navigator()->push(Routes::profile);
        MyRoutingObserver::profileRefresher() = nullptr;
        // Two pushes of the profile route give two refreshes.
        QCOMPARE(refreshed, 2);
        QCOMPARE(app->navigator()->observer().current, Routes::profile);
        app->navigator()->push(Routes::lastConnections);
        QCOMPARE(app->navigator()->lastTransition(), Transition::None);
        // Pushing a different route leaves the count unchanged.
        QCOMPARE(refreshed, 2);
        // An unknown route gives null and leaves the current route as it was.
        QVERIFY(!app->navigator()->push(QStringLiteral("/nowhere")));
        QCOMPARE(app->navigator()->currentRoute(), Routes::lastConnections);
    }

    void pageWithoutRouteFadesIn()
    {
        auto app = makeApp(true);
        // The QPointer lets the test see the page being destroyed after the pop.
        QPointer<QWidget> page = new QWidget;
        // pushPage accepts any key as the route name; with no table entry the transition is Fade.
        QCOMPARE(app->navigator()->pushPage(QStringLiteral("viewer:123456789"), page), page.data());
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("viewer:123456789"));
        QCOMPARE(app->navigator()->lastTransition(), Transition::Fade);
        QVERIFY(app->navigator()->pop());
        QCOMPARE(app->navigator()->currentRoute(), Routes::connect);
        // Destruction is polled, since it need not happen inside pop itself.
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 5000);
    }

    void notificationsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        // A duration of -1 stands for calling showMessage without a duration, which must give the
        // 5 second default; kind 7 lies outside the named kinds and gets the info icon with a
        // dark, translucent colour.
        QTest::newRow("error, default 5 s") << 3 << -1 << "dangerous" << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("info 2 s") << 1 << 2 << "info" << QColor(0x4C, 0xAF, 0x50);
        QTest::newRow("warning 1 s") << 2 << 1 << "warning" << QColor::fromRgba(0xFFFFD900);
        QTest::newRow("other kind") << 7 << 1 << "info" << QColor::fromRgba(0xDD000000);
    }
    void notificationsByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, duration);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        auto app = makeApp(true);
        // The spy is connected before the toast is shown so that its hiding cannot be missed.
        QSignalSpy hidden(app->notifications(), &NotificationHost::toastHidden);
        Toast *t = duration < 0 ? showMessage(QStringLiteral("hello"), kind) : showMessage(QStringLiteral("hello"), kind, duration);
        QVERIFY(t);
        // Durations are given in seconds and kept in milliseconds: -1 becomes 5000 and 2 becomes
        // 2000.
        QCOMPARE(t->durationMs(), (duration < 0 ? 5 : duration) * 1000);
        QCOMPARE(t->style().iconName, icon);
        QCOMPARE(t->style().iconColor, color);
        QCOMPARE(NotificationStyle::kIconSize, 28);
        QCOMPARE(NotificationStyle::kCornerRadius, 10);
        QVERIFY(t->isVisible());
        QCOMPARE(t->findChild<QLabel *>(QStringLiteral("toastText"))->text(), QStringLiteral("hello"));
        // The icon is drawn in the kind's colour.
        const QImage img = t->findChild<QLabel *>(QStringLiteral("toastIcon"))->pixmap().toImage();
        // Scans pixel by pixel until one pixel matches the expected RGB with alpha above 200; the
        // threshold passes over faint anti-aliased edge pixels.
        bool found = false;
        for (int y = 0; y < img.height() && !found; ++y)
            for (int x = 0; x < img.width() && !found; ++x)
                found = img.pixelColor(x, y).rgb() == color.rgb() && img.pixelColor(x, y).alpha() > 200;
        QVERIFY(found);
        // Only the warning row saves a screenshot, into the directory named by the artifacts
        // environment variable.
        if (kind == 2) {
            QDir().mkpath(qEnvironmentVariable("TALVION_ARTIFACTS"));
            app->grab().save(qEnvironmentVariable("TALVION_ARTIFACTS") + QStringLiteral("/notification.png"));
        }
        // Only toasts of one or two seconds are waited out, not the five second default; the
        // timeout adds five seconds of slack to the toast's own duration.
        if (duration > 0 && duration <= 2) {
            QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 1, duration * 1000 + 5000);
            QVERIFY(app->notifications()->toasts().isEmpty());
        }
    }

    // Runs the splash flow once with the skip box ticked and once left untouched; the stored value
    // must match the box either way.
    void splashFlowStoresSkipSplash_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("box ticked") << true;
        QTest::newRow("box left empty") << false;
    }
    void splashFlowStoresSkipSplash()
    {
        QFETCH(bool, tick);
        // An earlier start stored "skipsplash" = false: the splash comes first.
        QCoro::waitFor(m_settings->secure().set(QStringLiteral("skipsplash"), false));
        // Reloaded so that skipSplash reflects the value just written.
        QCoro::waitFor(m_settings->_loadShowSplash());
        QCOMPARE(m_settings->skipSplash(), false);

        auto app = makeApp(m_settings->skipSplash());
        QCOMPARE(app->firstRoute(), Routes::splash);
        auto *splash = qobject_cast<SplashScreen *>(app->navigator()->currentPage());
        QVERIFY(splash);
        QCOMPARE(splash->pageCount(), 4);
        QCOMPARE(splash->pageText(0), AppLocalizations::of().splash1());
        QCOMPARE(splash->pageText(3), AppLocalizations::of().splash4());
        QCOMPARE(splash->skipBox()->text(), QStringLiteral("Skip info screen"));
        QCOMPARE(splash->continueButton()->text(), QStringLiteral("Continue"));
        QVERIFY(!splash->skipBox()->isChecked());
        // The active dot has a target width of 20, the others 6.
        QCOMPARE(splash->dots()->current(), 0);
        QCOMPARE(splash->dots()->targetWidth(0), 20);
        QCOMPARE(splash->dots()->targetWidth(1), 6);
        // Two right arrow presses move from page 0 to page 2, and the dots follow.
        QTest::keyClick(splash, Qt::Key_Right);
        QTest::keyClick(splash, Qt::Key_Right);
        QCOMPARE(splash->currentPage(), 2);
        QCOMPARE(splash->dots()->current(), 2);
        QCOMPARE(splash->dots()->targetWidth(2), 20);
        // Images are 10/29 of the screen height.
        QTRY_VERIFY_WITH_TIMEOUT(splash->height() > 0, 2000);
        const auto images = splash->findChildren<QLabel *>(QStringLiteral("splashImage"));
        QCOMPARE(images.size(), 4);
        // Compared after truncation to int, since widget heights are whole pixels.
        QCOMPARE(images.first()->height(), int(app->height() * SplashScreen::kImageHeightFactor));
        for (QLabel *image : images)
            QVERIFY((image->movie() && image->movie()->isValid()) || !image->pixmap().isNull());

        if (!tick) {
            QDir().mkpath(qEnvironmentVariable("TALVION_ARTIFACTS"));
            app->grab().save(qEnvironmentVariable("TALVION_ARTIFACTS") + QStringLiteral("/splash.png"));
        }
        if (tick)
            QTest::mouseClick(splash->skipBox(), Qt::LeftButton, {}, QPoint(8, splash->skipBox()->height() / 2));
        QCOMPARE(splash->skipBox()->isChecked(), tick);
        QTest::mouseClick(splash->continueButton(), Qt::LeftButton);
        // Continue may animate before it leaves, so the route change is polled for up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(app->navigator()->currentRoute(), Routes::connect, 10000);
        // Leaving the splash replaces it: connect is the only entry on the stack.
        QCOMPARE(app->navigator()->stack(), QStringList{Routes::connect});
        const std::optional<QVariant> stored = QCoro::waitFor(m_settings->secure().get(QStringLiteral("skipsplash")));
        QVERIFY(stored.has_value());
        // The setting must be stored as a real boolean, not as text or a number.
        QCOMPARE(stored->typeId(), int(QMetaType::Bool));
        QCOMPARE(stored->toBool(), tick);
    }

    void localeResolution()
    {
        // A preferred locale wins.
        QCOMPARE(MyApp::localeResolution({QLocale(QStringLiteral("fr_FR"))}).name(), QStringLiteral("fr_FR"));
        // No preferred locale: the legacy "me" of the key-value store decides.
        m_settings->setValue(QStringLiteral("me"), QVariantMap{{QStringLiteral("language"), QStringLiteral("DUT")}});
        // The legacy record's three-letter code "DUT" resolves to Dutch for the Netherlands.
        QCOMPARE(MyApp::localeResolution({}).name(), QStringLiteral("nl_NL"));
        m_settings->setValue(QStringLiteral("me"), QVariantMap{{QStringLiteral("id"), QStringLiteral("1")}});
        // A record without a language resolves to en_US.
        QCOMPARE(MyApp::localeResolution({}).name(), QStringLiteral("en_US"));
        // Nothing at all: the application switches to "en".
        m_settings->removeValue(QStringLiteral("me"));
        // With nothing stored, resolution also emits localeChanged exactly once.
        QSignalSpy switched(m_settings.get(), &SettingsService::localeChanged);
        QCOMPARE(localeLanguageCode(MyApp::localeResolution({})), QStringLiteral("en"));
        QCOMPARE(switched.count(), 1);
    }

    void startLocaleAndSwitching()
    {
        // Built without show(), since the text checks do not need visibility.
        auto app = std::make_unique<MyApp>(QLocale(QStringLiteral("de")), true);
        QCOMPARE(AppLocalizations::currentLanguage(), QStringLiteral("de"));
        auto *page = qobject_cast<PlaceholderPage *>(app->navigator()->currentPage());
        QCOMPARE(page->title(), QStringLiteral("Entfernten Computer steuern"));
        // Switching the language redraws visible texts at once.
        MyApp::setLocale(QLocale(QStringLiteral("it")));
        // The same page object shows the new text, so the page is retranslated in place rather
        // than rebuilt.
        QCOMPARE(page->title(), QStringLiteral("Controlla un computer remoto"));
        // The application's switch to English (updateLocale) is followed.
        m_settings->updateLocale();
        QCOMPARE(page->title(), QStringLiteral("Control Remote Computer"));
        // A language outside the eight falls back to English.
        auto other = std::make_unique<MyApp>(QLocale(QStringLiteral("ja")), true);
        // Building an application with an unsupported locale sets the global current language to
        // English.
        QCOMPARE(AppLocalizations::currentLanguage(), QStringLiteral("en"));
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
