#pragma once
#include <QString>
#include <QStringList>
#include <exception>

#include <qcoro/qcorotask.h>

class QWidget;

// The start of the application core on the runner's main window: the
// settings service, the two error hooks, the window's start-up geometry, the
// "hide" start argument and the shell.
class AppMain {
public:
    // Runs the start-up steps and puts MyApp into `window`. Completes when the
    // shell is up (true) or start-up failed and was logged (false).
    static QCoro::Task<bool> run(QWidget *window, QStringList args);

    // True when an argument equals "hide" exactly.
    static bool startHidden(const QStringList &args);

    // Error hook for failures the UI reports (an exception escaping an event
    // handler): logged as "<type>: <text>\n<stack>".
    static void onUiError(const QString &typeName, const QString &text, const QString &stack = {});
    static void onUiError(const std::exception &e);
    // Error hook for asynchronous failures nobody handled: logged as
    // "Unhandled platform error: <error>\n<stack>"; the error then counts as handled.
    static void onUnhandledError(const QString &error, const QString &stack = {});
    // Installs the hooks (std::terminate for exceptions that escape everything).
    static void installErrorHooks();

    // Closes the registered services (before the application object goes away).
    static void shutdown();
};
