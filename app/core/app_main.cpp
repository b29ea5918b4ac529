/*
 * Runs start-up on a given main window and provides the process's error-logging hooks. run reuses
 * or registers the SettingsService and awaits its init, then installs the terminate hook. It then
 * sizes, styles and shows the window through WindowManager and puts the MyApp shell into it.
 * Exceptions inside its try block are logged and reported as false. The terminate hook logs
 * through onUnhandledError and then chains to the previous handler. shutdown clears the registry.
 */
#include "core/app_main.h"

#include "core/logger.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "shell/my_app.h"
#include "shell/window_manager.h"

#include <QMainWindow>
#include <QPalette>
#include <QWidget>
#include <cxxabi.h>
#include <typeinfo>

namespace {
// If demangling fails, the raw mangled name is used. The demangled buffer is freed after it is
// copied.
QString demangledCurrentExceptionType()
{
    if (std::type_info *t = abi::__cxa_current_exception_type()) {
        int status = 0;
        char *name = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
        const QString out = QString::fromLatin1(status == 0 && name ? name : t->name());
        std::free(name);
        return out;
    }
    return QStringLiteral("unknown");
}

QString callerStack()
{
    // Frames of the caller are added by the logger for error events.
    return {};
}
}

bool AppMain::startHidden(const QStringList &args)
{
    // Only an exact element matches, so "--hide" or "hidden" do not count.
    return args.contains(QStringLiteral("hide"));
}

void AppMain::onUiError(const QString &typeName, const QString &text, const QString &stack)
{
    appLog().e(typeName + QStringLiteral(": ") + text + QStringLiteral("\n") + stack);
}

void AppMain::onUiError(const std::exception &e)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    // typeid on the reference gives the dynamic type, so a derived exception is logged under its
    // own name.
    const QString type = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
    std::free(name);
    onUiError(type, QString::fromUtf8(e.what()), callerStack());
}

void AppMain::onUnhandledError(const QString &error, const QString &stack)
{
    appLog().e(QStringLiteral("Unhandled platform error: ") + error + QStringLiteral("\n") + stack);
}

void AppMain::installErrorHooks()
{
    static std::terminate_handler previous = nullptr;
    // The previous handler lives in a static so that the capture-less lambda can reach it.
    previous = std::set_terminate([]() {
        QString what = QStringLiteral("terminate without an exception");
        if (std::exception_ptr ep = std::current_exception()) {
            try {
                // Rethrowing lets std::exception types add their what() text. Other thrown types
                // log only their name.
                std::rethrow_exception(ep);
            } catch (const std::exception &e) {
                what = demangledCurrentExceptionType() + QStringLiteral(": ") + QString::fromUtf8(e.what());
            } catch (...) {
                what = demangledCurrentExceptionType();
            }
        }
        AppMain::onUnhandledError(what);
        if (previous)
            previous();
        // abort runs whether or not a previous handler was set, so this handler never returns.
        std::abort();
    });
}

void AppMain::shutdown()
{
    Registry::instance().clear();
}

QCoro::Task<bool> AppMain::run(QWidget *window, QStringList args)
{
    // 2. The settings service, registered for the whole run.
    SettingsService *settings = Registry::instance().find<SettingsService>();
    if (!settings)
        settings = Registry::instance().put(std::make_unique<SettingsService>());
    // init completes before the hooks and the shell are set up, since both rely on the settings
    // service.
    co_await settings->init();

    // 3. The error hooks log through the settings service's logger.
    installErrorHooks();

    try {
        // 4. Start hidden?
        const bool hidden = startHidden(args);

        // 5. initServices, then the window manager.
        if (!Registry::instance().find<SettingsService>())
            throw std::runtime_error("settings service missing");
        if (!window)
            throw std::runtime_error("no main window");
        WindowManager &wm = WindowManager::instance();
        wm.setWindow(window);

        // 6. Prepare the window.
        window->setWindowTitle(MyApp::kTitle);
        wm.restoreNormal();
        // A hidden start gets a zero size, while a normal start gets 800 by 600.
        wm.setSize(hidden ? QSize(0, 0) : QSize(800, 600));
        wm.center();
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, Qt::white);
        window->setPalette(pal);
        window->setAutoFillBackground(true);

        // 8 (before showing, so the first frame shows the first screen).
        auto *shell = new MyApp(settings->initialLocale(), settings->skipSplash());
        if (auto *main = qobject_cast<QMainWindow *>(window))
            main->setCentralWidget(shell);
        else
            shell->setParent(window);

        // 7. Window ready: the application decides about the close button.
        wm.setPreventClose(true);
        wm.setMinimumSize(QSize(800, 600));
        wm.show();
        wm.focus();
        // The window is shown and focused first, then hidden, so a hidden start still goes through
        // show.
        if (hidden)
            wm.hide();
        appLog().i(QStringLiteral("Shell started (") + shell->firstRoute() + QStringLiteral(")"));
        co_return true;
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("Startup error: ") + QString::fromUtf8(e.what()) + QStringLiteral("\n"));
    }
    // This is reached only after a caught exception. Errors from settings->init propagate to the
    // awaiting caller instead.
    co_return false;
}
