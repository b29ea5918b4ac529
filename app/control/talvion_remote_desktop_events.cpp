/*
 * Wraps each channel method of the desktop-events plug-in in a static coroutine that sends the
 * call on one shared App-side channel and turns the reply into a typed result. Calls go through
 * invoke, which rethrows error and not-implemented replies as DesktopEventsError, or through
 * invokeLoggingFailure, which only logs error replies. A reply of the wrong type becomes none
 * rather than a converted value. Notifications flow the other way: setNativeKeyEventHandler stores
 * one process-wide handler and routes incoming calls to it through dispatchNotification.
 */
#include "control/talvion_remote_desktop_events.h"

#include "core/logger.h"
#include "core/method_channel.h"

#include <atomic>
#include <cstdint>

namespace {

// This static starts empty, so dispatchNotification skips it until setNativeKeyEventHandler fills
// it.
TalvionRemoteDesktopEvents::NativeKeyEventHandler &nativeKeyEventHandler()
{
    static TalvionRemoteDesktopEvents::NativeKeyEventHandler handler;
    return handler;
}

// This is the base map for the mouse calls; clickMouse and wheelMouse add their own keys to it.
QVariantMap point(int x, int y)
{
    return QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

// Turns an error or not-implemented reply into the exception callers see.
void throwIfFailed(const QString &method, const MethodReply &reply)
{
    // A Success reply returns without throwing. The not-implemented message names both the method
    // and channelName.
    switch (reply.kind) {
    case MethodReply::Kind::Success:
        return;
    case MethodReply::Kind::Error:
        throw DesktopEventsError(DesktopEventsError::Kind::PlatformFailure, method, reply.errorCode,
                                 reply.errorMessage);
    case MethodReply::Kind::NotImplemented:
        throw DesktopEventsError(DesktopEventsError::Kind::NotImplemented, method, {},
                                 QStringLiteral("No implementation found for method %1 on channel %2")
                                     .arg(method, QLatin1String(TalvionRemoteDesktopEvents::channelName)));
    }
}

// Any reply other than Success throws; otherwise the raw reply value is returned for callers to
// narrow.
QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {})
{
    const MethodReply reply = co_await TalvionRemoteDesktopEvents::channel().call(method, arguments);
    throwIfFailed(method, reply);
    co_return reply.value;
}

// The mouse and settings calls swallow platform failures with a debug note.
QCoro::Task<void> invokeLoggingFailure(QString method, QVariant arguments = {})
{
    const MethodReply reply = co_await TalvionRemoteDesktopEvents::channel().call(method, arguments);
    // Only Error replies are logged and dropped. A NotImplemented reply still falls through to
    // throwIfFailed and throws.
    if (reply.kind == MethodReply::Kind::Error) {
        appLog().d(QStringLiteral("Failed to get %1: '%2'.").arg(method, reply.errorMessage));
        co_return;
    }
    throwIfFailed(method, reply);
}

// A number or a list yields none rather than being converted to text.
std::optional<QString> optionalText(const QVariant &v)
{
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Text such as "true" and the number 1 both yield none, not true.
std::optional<bool> optionalBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

// Arguments that are not a map reach the handler as none. A handler exception is logged and
// swallowed, and the reply is success either way.
QCoro::Task<void> dispatchNotification(QString method, QVariant arguments, MethodResponder result)
{
    std::optional<QVariantMap> map;
    if (arguments.typeId() == QMetaType::QVariantMap)
        map = arguments.toMap();
    // Copy: a handler may replace itself while it runs.
    const auto handler = nativeKeyEventHandler();
    if (handler) {
        try {
            co_await handler(method, map);
        } catch (const std::exception &e) {
            appLog().e(QStringLiteral("Native key-event handler failed on %1").arg(method),
                       QString::fromUtf8(e.what()));
        }
    }
    // The plug-in's reply is sent only after the handler has finished.
    result.success();
}

}

// what() reads "<method>: <message>". Not-implemented errors carry an empty code.
DesktopEventsError::DesktopEventsError(Kind kind, QString method, QString code, QString message)
    : std::runtime_error(QString(method + QStringLiteral(": ") + message).toStdString()), m_kind(kind),
      m_method(std::move(method)), m_code(std::move(code)), m_message(std::move(message))
{
}

MethodChannel &TalvionRemoteDesktopEvents::channel()
{
    static MethodChannel c(QString::fromLatin1(channelName), MethodChannel::Side::App);
    return c;
}

QCoro::Task<void> TalvionRemoteDesktopEvents::moveMouse(int x, int y)
{
    co_await invokeLoggingFailure(QStringLiteral("moveMouse"), point(x, y));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::dragMouse(int x, int y)
{
    co_await invokeLoggingFailure(QStringLiteral("dragMouse"), point(x, y));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::clickMouse(int x, int y, QString type, QString button)
{
    QVariantMap args = point(x, y);
    args.insert(QStringLiteral("type"), type);
    args.insert(QStringLiteral("button"), button);
    // The channel method is moveMouseAndClick, carrying x, y, type and button in one map.
    co_await invokeLoggingFailure(QStringLiteral("moveMouseAndClick"), args);
}

QCoro::Task<void> TalvionRemoteDesktopEvents::wheelMouse(int x, int y, int delta)
{
    QVariantMap args = point(x, y);
    args.insert(QStringLiteral("delta"), delta);
    co_await invokeLoggingFailure(QStringLiteral("wheelMouse"), args);
}

QCoro::Task<void> TalvionRemoteDesktopEvents::keyboardClick(int key, QString type)
{
    // (arguments built apart: GCC 12 miscompiles braced lists in co_await)
    QVariantMap args;
    args.insert(QStringLiteral("key"), key);
    args.insert(QStringLiteral("type"), type);
    // This uses invoke, not the logging variant, so an Error reply reaches the caller as
    // DesktopEventsError.
    co_await invoke(QStringLiteral("keyboardClick"), args);
}

QCoro::Task<void> TalvionRemoteDesktopEvents::keyboardClickCommandPressed()
{
    QVariantMap args;
    // The key code is fixed and no type is sent.
    args.insert(QStringLiteral("key"), 48);
    co_await invoke(QStringLiteral("keyboardClickCommandPressed"), args);
}

QCoro::Task<std::optional<QString>> TalvionRemoteDesktopEvents::getMouseCoords()
{
    co_return optionalText(co_await invoke(QStringLiteral("getMouseCoords")));
}

QCoro::Task<std::optional<QString>> TalvionRemoteDesktopEvents::getMousePath()
{
    try {
        // A reply equal to "APP" and a non-text reply both become none.
        const std::optional<QString> path = optionalText(co_await invoke(QStringLiteral("getMousePath")));
        if (!path || *path == QLatin1String("APP"))
            co_return std::nullopt;
        co_return path;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> TalvionRemoteDesktopEvents::screenSize()
{
    co_return optionalText(co_await invoke(QStringLiteral("screenSize")));
}

QCoro::Task<QStringList> TalvionRemoteDesktopEvents::screenList()
{
    const QVariant v = co_await invoke(QStringLiteral("screenList"));
    QStringList out;
    // Each item is converted with toString. A reply that is not a list gives an empty list.
    for (const QVariant &item : v.toList())
        out.append(item.toString());
    co_return out;
}

void TalvionRemoteDesktopEvents::lockScreen()
{
    channel().invokeMethod(QStringLiteral("lockScreen"));
}

QCoro::Task<std::optional<qint64>> TalvionRemoteDesktopEvents::getPlatformThemeAutomatic()
{
    const QVariant v = co_await invoke(QStringLiteral("getPlatformThemePointer"));
    bool ok = false;
    const qint64 address = v.toLongLong(&ok);
    // A missing, non-integer or zero reply gives none, so readDarkFlag is never handed 0 from
    // here.
    if (!v.isValid() || v.isNull() || !ok || address == 0)
        co_return std::nullopt;
    co_return address;
}

bool TalvionRemoteDesktopEvents::readDarkFlag(qint64 address)
{
    // Zero reads as not dark, without touching memory.
    if (address == 0)
        return false;
    // One byte written whole by the plug-in, read whole here.
    const auto *flag = reinterpret_cast<const std::atomic<std::uint8_t> *>(static_cast<std::uintptr_t>(address));
    // Any non-zero byte counts as dark.
    return flag->load(std::memory_order_relaxed) != 0;
}

QCoro::Task<QString> TalvionRemoteDesktopEvents::getFinderControl()
{
    const QVariant v = co_await invoke(QStringLiteral("getFinderControl"));
    // Any text reply, even an empty one, gives "1", and a non-text reply gives "0". Failures still
    // throw.
    co_return optionalText(v) ? QStringLiteral("1") : QStringLiteral("0");
}

QCoro::Task<std::optional<bool>> TalvionRemoteDesktopEvents::hasAXIsProcessTrusted()
{
    co_return optionalBool(co_await invoke(QStringLiteral("hasAXIsProcessTrusted")));
}

QCoro::Task<std::optional<bool>> TalvionRemoteDesktopEvents::hasScreenAccess()
{
    co_return optionalBool(co_await invoke(QStringLiteral("hasScreenAccess")));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::setAXIsProcessTrusted()
{
    co_await invokeLoggingFailure(QStringLiteral("setAXIsProcessTrusted"));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::setScreenAccess()
{
    co_await invokeLoggingFailure(QStringLiteral("setScreenAccess"));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::setFullAccessDisk()
{
    co_await invokeLoggingFailure(QStringLiteral("setFullAccessDisk"));
}

QCoro::Task<std::optional<bool>> TalvionRemoteDesktopEvents::startCmdTabInterception()
{
    co_return optionalBool(co_await invoke(QStringLiteral("startCmdTabInterception")));
}

QCoro::Task<void> TalvionRemoteDesktopEvents::stopCmdTabInterception()
{
    co_await invoke(QStringLiteral("stopCmdTabInterception"));
}

void TalvionRemoteDesktopEvents::setNativeKeyEventHandler(NativeKeyEventHandler handler)
{
    // The handler is stored before routing is installed, so the first routed notification already
    // sees it. Calling this again replaces the handler and reinstalls the same routing.
    nativeKeyEventHandler() = std::move(handler);
    channel().setMethodCallHandler([](const QString &method, const QVariant &arguments, const MethodResponder &result) {
        dispatchNotification(method, arguments, result);
    });
}
