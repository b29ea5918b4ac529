#include <QtTest>

#include <QCloseEvent>
#include <QMainWindow>

#include <qcoro/qcorotask.h>

#include "core/app_main.h"
#include "core/logger.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/window_manager.h"

// Start-up of the application core on a main window: geometry, the "hide"
// argument, the shell as content, close interception and the error hooks.
class TestAppMain : public QObject {
    Q_OBJECT

    // A window whose close button asks the window manager, like the runner's.
    class Window : public QMainWindow {
    protected:
        void closeEvent(QCloseEvent *e) override
        {
            if (!WindowManager::instance().onCloseRequest())
                e->ignore();
            else
                QMainWindow::closeEvent(e);
        }
    };

    static QString readLog()
    {
        QFile f(appLog().logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void hideArgument()
    {
        QVERIFY(AppMain::startHidden({QStringLiteral("hide")}));
        QVERIFY(!AppMain::startHidden({QStringLiteral("--hide")}));
        QVERIFY(!AppMain::startHidden({QStringLiteral("Hide"), QStringLiteral("hidden")}));
        QVERIFY(!AppMain::startHidden({}));
    }

    void startsTheShellOnTheWindow()
    {
        Window window;
        QVERIFY(QCoro::waitFor(AppMain::run(&window, {})));
        QVERIFY(Registry::instance().find<SettingsService>());
        QCOMPARE(window.windowTitle(), QStringLiteral("Talvion Remote Desktop"));
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QVERIFY(window.isVisible());
        auto *shell = qobject_cast<MyApp *>(window.centralWidget());
        QVERIFY(shell);
        // Nothing stored: the splash is skipped.
        QCOMPARE(shell->navigator()->currentRoute(), QStringLiteral("/connect"));
        QVERIFY(readLog().contains(QStringLiteral("******* Logger avviato su ")));

        // Close interception: with a handler the window stays and the handler decides.
        int asked = 0;
        auto c = connect(&WindowManager::instance(), &WindowManager::closeRequested, this, [&asked]() { ++asked; });
        QVERIFY(!window.close());
        QCOMPARE(asked, 1);
        QVERIFY(window.isVisible());
        WindowManager::instance().destroy();
        QVERIFY(!window.isVisible());
        disconnect(c);
    }

    void hiddenStart()
    {
        Window window;
        QVERIFY(QCoro::waitFor(AppMain::run(&window, {QStringLiteral("hide")})));
        QVERIFY(!window.isVisible());
        QVERIFY(window.centralWidget());
        // Without a close handler the window closes normally.
        window.show();
        QVERIFY(window.close());
    }

    void errorHooks()
    {
        AppMain::onUiError(std::runtime_error("boom in a handler"));
        AppMain::onUnhandledError(QStringLiteral("lost future"), QStringLiteral("#0 somewhere"));
        const QString log = readLog();
        QVERIFY(log.contains(QStringLiteral("std::runtime_error: boom in a handler")));
        QVERIFY(log.contains(QStringLiteral("Unhandled platform error: lost future")));
        QVERIFY(log.contains(QStringLiteral("#0 somewhere")));
    }

    void cleanupTestCase() { AppMain::shutdown(); }
};

QTEST_MAIN(TestAppMain)
#include "test_app_main.moc"
