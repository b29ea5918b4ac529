/*
 * Each function starts the matching desktop-events client call and hands its task to detach, which
 * awaits it and logs any exception at debug level under the call's name.
 */
#include "control/injection.h"

#include "control/talvion_remote_desktop_events.h"
#include "core/logger.h"

#include <exception>

namespace {

// Owns the client's task until it finishes; nobody waits for this one.
QCoro::Task<void> detach(QCoro::Task<void> call, const char *what)
{
    try {
        co_await std::move(call);
    } catch (const std::exception &e) {
        // For example "clickMouse failed: " followed by the exception's message.
        appLog().d(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        appLog().d(QStringLiteral("%1 failed").arg(QLatin1String(what)));
    }
}

}

namespace injection {

void moveMouse(int x, int y)
{
    // The name is a string literal, so the pointer detach keeps stays valid for the whole await.
    detach(TalvionRemoteDesktopEvents::moveMouse(x, y), "moveMouse");
}

void dragMouse(int x, int y)
{
    detach(TalvionRemoteDesktopEvents::dragMouse(x, y), "dragMouse");
}

void clickMouse(int x, int y, const QString &type, const QString &button)
{
    detach(TalvionRemoteDesktopEvents::clickMouse(x, y, type, button), "clickMouse");
}

void wheelMouse(int x, int y, int delta)
{
    detach(TalvionRemoteDesktopEvents::wheelMouse(x, y, delta), "wheelMouse");
}

void keyboardClick(int key, const QString &type)
{
    detach(TalvionRemoteDesktopEvents::keyboardClick(key, type), "keyboardClick");
}

void keyboardClickCommandPressed()
{
    detach(TalvionRemoteDesktopEvents::keyboardClickCommandPressed(), "keyboardClickCommandPressed");
}

}
