#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class MethodChannel;

// A failed call on the desktop-events channel: the plug-in answered with an
// error (a platform failure) or does not know the method (not implemented,
// for example when no plug-in is registered).
class DesktopEventsError : public std::runtime_error {
public:
    enum class Kind { PlatformFailure, NotImplemented };
    DesktopEventsError(Kind kind, QString method, QString code, QString message);
    Kind kind() const { return m_kind; }
    const QString &method() const { return m_method; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    QString m_method;
    QString m_code;
    QString m_message;
};

// The application's gateway to the desktop-events plug-in (channel
// "talvion_remote_desktop_events"). Static operations only; each wraps one
// channel method. Every operation except lockScreen() completes after the
// plug-in's reply. Key codes are macOS virtual key codes.
class TalvionRemoteDesktopEvents {
public:
    static constexpr const char *channelName = "talvion_remote_desktop_events";

    // Called by the plug-in ("onInterceptedCommandState" {"isDown"},
    // "onInterceptedCmdTab" {"type"}); the arguments are none when the call
    // carried no map.
    using NativeKeyEventHandler =
        std::function<QCoro::Task<void>(const QString &method, const std::optional<QVariantMap> &arguments)>;

    // Injection. Platform failures of the mouse calls are logged (debug) and
    // swallowed; keyboard failures reach the caller.
    static QCoro::Task<void> moveMouse(int x, int y);
    static QCoro::Task<void> dragMouse(int x, int y);
    // type "Down"/"Up", button "Left"/"Right".
    static QCoro::Task<void> clickMouse(int x, int y, QString type, QString button);
    static QCoro::Task<void> wheelMouse(int x, int y, int delta);
    // type "Down", "Up" or "Press".
    static QCoro::Task<void> keyboardClick(int key, QString type);
    // Command+Tab on the host.
    static QCoro::Task<void> keyboardClickCommandPressed();

    // Queries.
    // "<x>:<y>" (reals, origin top-left of the primary display), or none.
    static QCoro::Task<std::optional<QString>> getMouseCoords();
    // The folder under the pointer; none over an application window, over
    // nothing, or on any failure.
    static QCoro::Task<std::optional<QString>> getMousePath();
    // "<w>:<h>" of the main display, or none.
    static QCoro::Task<std::optional<QString>> screenSize();
    // "<id>@<w>:<h>:<x>:<y>:<scale>" per display, primary first.
    static QCoro::Task<QStringList> screenList();
    // Not awaited: the call is sent and the function returns.
    static void lockScreen();
    // Address of the plug-in's one-byte dark-appearance flag, or none.
    static QCoro::Task<std::optional<qint64>> getPlatformThemeAutomatic();
    // Reads the flag behind an address from getPlatformThemeAutomatic().
    static bool readDarkFlag(qint64 address);
    // "1" when the plug-in may inspect the file manager, else "0".
    static QCoro::Task<QString> getFinderControl();
    static QCoro::Task<std::optional<bool>> hasAXIsProcessTrusted();
    static QCoro::Task<std::optional<bool>> hasScreenAccess();
    static QCoro::Task<void> setAXIsProcessTrusted();
    static QCoro::Task<void> setScreenAccess();
    static QCoro::Task<void> setFullAccessDisk();
    static QCoro::Task<std::optional<bool>> startCmdTabInterception();
    static QCoro::Task<void> stopCmdTabInterception();

    // Replaces the process-wide handler of the plug-in's notifications; only
    // the handler set last receives them.
    static void setNativeKeyEventHandler(NativeKeyEventHandler handler);

    // The shared channel object (App side).
    static MethodChannel &channel();
};
