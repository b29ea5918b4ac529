#include "desktop_events/plugin.h"

#include "desktop_events/native_log.h"

#include "core/method_channel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <limits>

namespace desktop_events {

namespace {

const QString kChannelName = QStringLiteral("talvion_remote_desktop_events");

bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumberType(const QVariant &v)
{
    return isIntegerType(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// An integer argument that fits in 32 bits.
std::optional<int> intArgument(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || !isIntegerType(*it))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = it->toLongLong(&ok);
    if (!ok && it->typeId() == QMetaType::ULongLong)
        return std::nullopt;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

std::optional<QString> textArgument(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

QString realText(double v)
{
    // At least one decimal: 512 -> "512.0", 300.5 -> "300.5".
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(QLatin1Char('0')) && !s.endsWith(QLatin1String(".0")))
        s.chop(1);
    if (s == QLatin1String("-0.0"))
        s = QStringLiteral("0.0");
    return s;
}


}

QString describeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList parts;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + describeValue(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts.append(describeValue(v));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return realText(value.toDouble());
    default:
        return value.toString();
    }
}

TalvionRemoteDesktopEventsPlugin::TalvionRemoteDesktopEventsPlugin(std::unique_ptr<DesktopBackend> backend,
                                                                   Hooks hooks)
    : m_backend(std::move(backend)), m_hooks(std::move(hooks))
{
    // Both click times start at load time, so the first click after more
    // than 500 ms is a single click.
    m_currentDateDown = now();
    m_currentDateUp = m_currentDateDown;
}

TalvionRemoteDesktopEventsPlugin::~TalvionRemoteDesktopEventsPlugin()
{
    if (m_tapActive)
        m_backend->stopKeyInterception();
    detachChannel();
}

void TalvionRemoteDesktopEventsPlugin::attachChannel()
{
    m_channel = std::make_unique<MethodChannel>(kChannelName, MethodChannel::Side::Native);
    QPointer<TalvionRemoteDesktopEventsPlugin> self(this);
    m_channel->setMethodCallHandler([self](const QString &method, const QVariant &args, const MethodResponder &result) {
        if (!self) {
            result.notImplemented();
            return;
        }
        self->handle(method, args, result);
    });
}

void TalvionRemoteDesktopEventsPlugin::detachChannel()
{
    if (!m_channel)
        return;
    m_channel->setMethodCallHandler({});
    m_channel.reset();
}

void TalvionRemoteDesktopEventsPlugin::write(const QString &line) const
{
    if (m_hooks.output) {
        m_hooks.output(line);
        return;
    }
    nativeLog(line);
}

qint64 TalvionRemoteDesktopEventsPlugin::now() const
{
    return m_hooks.nowMs ? m_hooks.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void TalvionRemoteDesktopEventsPlugin::sleep(int ms) const
{
    if (m_hooks.sleepMs)
        m_hooks.sleepMs(ms);
    else
        QThread::msleep(ulong(ms));
}

void TalvionRemoteDesktopEventsPlugin::notifyApp(const QString &method, const QVariantMap &arguments)
{
    // Posted to the main loop; runs only if the plug-in and its channel
    // still exist then.
    QPointer<TalvionRemoteDesktopEventsPlugin> self(this);
    auto run = [self, method, arguments]() {
        if (!self || !self->m_channel)
            return;
        self->m_channel->invokeMethod(method, arguments);
    };
    QObject *ctx = QCoreApplication::instance();
    if (!ctx)
        return;
    QMetaObject::invokeMethod(ctx, std::move(run), Qt::QueuedConnection);
}

std::optional<quint16> TalvionRemoteDesktopEventsPlugin::keyboardKey(const QString &method, const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        write(QStringLiteral("Invalid keyboard arguments for %1: %2").arg(method, describeValue(arguments)));
        return std::nullopt;
    }
    const QVariantMap map = arguments.toMap();
    const QVariant key = map.value(QStringLiteral("key"));
    if (!isNumberType(key)) {
        write(QStringLiteral("Missing or invalid keyboard key for %1: %2").arg(method, describeValue(arguments)));
        return std::nullopt;
    }
    bool inRange = false;
    qint64 k = 0;
    if (isIntegerType(key)) {
        bool ok = false;
        k = key.toLongLong(&ok);
        inRange = ok && k >= 0 && k <= 65535;
    } else {
        const double d = key.toDouble();
        inRange = d >= 0 && d < 65536;
        k = inRange ? qint64(d) : 0;
    }
    if (!inRange) {
        write(QStringLiteral("Keyboard key out of range for %1: %2").arg(method, describeValue(key)));
        return std::nullopt;
    }
    if (method == QLatin1String("keyboardClick") && map.value(QStringLiteral("type")).typeId() != QMetaType::QString) {
        write(QStringLiteral("Missing or invalid keyboard type for %1: %2").arg(method, describeValue(arguments)));
        return std::nullopt;
    }
    return quint16(k);
}

void TalvionRemoteDesktopEventsPlugin::handle(const QString &method, const QVariant &arguments,
                                              const MethodResponder &result)
{
    const QVariantMap args = arguments.toMap();
    const bool isMap = arguments.typeId() == QMetaType::QVariantMap;
    auto point = [&]() -> std::optional<QPoint> {
        if (!isMap)
            return std::nullopt;
        const auto x = intArgument(args, QStringLiteral("x"));
        const auto y = intArgument(args, QStringLiteral("y"));
        if (!x || !y)
            return std::nullopt;
        return QPoint(*x, *y);
    };

    if (method == QLatin1String("lockScreen")) {
        m_backend->lockScreen();
        result.success();
    } else if (method == QLatin1String("getMousePath")) {
        const auto path = getMousePath();
        result.success(path ? QVariant(*path) : QVariant());
    } else if (method == QLatin1String("getPlatformThemePointer")) {
        allocateNewIconThemeAndGetIsDark();
        result.success(QVariant::fromValue<qint64>(qint64(reinterpret_cast<std::uintptr_t>(darkFlag()))));
    } else if (method == QLatin1String("getPlatformTheme")) {
        result.success(allocateNewIconThemeAndGetIsDark());
    } else if (method == QLatin1String("getPlatformVersion")) {
        result.success(m_backend->platformVersion());
    } else if (method == QLatin1String("startCmdTabInterception")) {
        result.success(startCmdTabInterception());
    } else if (method == QLatin1String("stopCmdTabInterception")) {
        stopCmdTabInterception();
        result.success();
    } else if (method == QLatin1String("openDirectory")) {
        if (const auto path = textArgument(args, QStringLiteral("path")); isMap && path)
            m_backend->openDirectory(*path);
        result.success();
    } else if (method == QLatin1String("getMouseCoords")) {
        const QString coords = mouseCoords();
        result.success(coords.isEmpty() ? QVariant() : QVariant(coords));
    } else if (method == QLatin1String("hasScreenAccess")) {
        result.success(m_backend->hasScreenAccess());
    } else if (method == QLatin1String("hasAXIsProcessTrusted")) {
        result.success(m_backend->hasAccessibility());
    } else if (method == QLatin1String("hasFullAccessDisk")) {
        result.success(false);
    } else if (method == QLatin1String("setScreenAccess")) {
        m_backend->openSettingsPage(SettingsPage::ScreenCapture);
        result.success();
    } else if (method == QLatin1String("setFullAccessDisk")) {
        m_backend->openSettingsPage(SettingsPage::AllFiles);
        result.success();
    } else if (method == QLatin1String("setAXIsProcessTrusted")) {
        m_backend->openSettingsPage(SettingsPage::Accessibility);
        result.success();
    } else if (method == QLatin1String("setFinderControl")) {
        m_backend->openSettingsPage(SettingsPage::Automation);
        result.success();
    } else if (method == QLatin1String("getFinderControl")) {
        const auto text = m_backend->fileManagerControl();
        result.success(text ? QVariant(*text) : QVariant());
    } else if (method == QLatin1String("getCurrentDirectory")) {
        result.success(QDir::currentPath());
    } else if (method == QLatin1String("getUsername")) {
        result.success(m_backend->userName());
    } else if (method == QLatin1String("moveMouse")) {
        if (const auto p = point())
            m_backend->postMouseEvent(MouseEventType::Moved, *p, 1);
        result.success();
    } else if (method == QLatin1String("wheelMouse")) {
        // x and y are read (and checked) but not used.
        if (point()) {
            if (const auto delta = intArgument(args, QStringLiteral("delta")))
                m_backend->postScrollLines(*delta);
        }
        result.success();
    } else if (method == QLatin1String("dragMouse")) {
        if (const auto p = point())
            m_backend->postMouseEvent(MouseEventType::LeftDragged, *p, 1);
        result.success();
    } else if (method == QLatin1String("moveMouseAndClick")) {
        const auto p = point();
        const auto type = textArgument(args, QStringLiteral("type"));
        const auto button = textArgument(args, QStringLiteral("button"));
        if (p && type && button)
            mouseMoveAndClick(*p, *type, *button);
        result.success();
    } else if (method == QLatin1String("doubleClick")) {
        if (point())
            doubleClick();
        result.success();
    } else if (method == QLatin1String("screenSize")) {
        const QList<DisplayInfo> displays = m_backend->displays();
        if (displays.isEmpty())
            result.success();
        else
            result.success(QStringLiteral("%1:%2").arg(displays.first().width).arg(displays.first().height));
    } else if (method == QLatin1String("screenList")) {
        QStringList list;
        for (const DisplayInfo &d : m_backend->displays()) {
            if (list.size() == 8)
                break;
            list.append(QStringLiteral("%1@%2:%3:%4:%5:%6")
                            .arg(d.id)
                            .arg(d.width)
                            .arg(d.height)
                            .arg(d.x)
                            .arg(d.y)
                            .arg(realText(d.scale)));
        }
        result.success(list);
    } else if (method == QLatin1String("keyboardClickShiftPressed")) {
        if (const auto key = keyboardKey(method, arguments))
            keyboardKeyDownShiftPressed(*key, {56});
        result.success();
    } else if (method == QLatin1String("keyboardClickCommandPressed")) {
        if (const auto key = keyboardKey(method, arguments))
            keyboardKeyDownShiftPressed(*key, {55});
        result.success();
    } else if (method == QLatin1String("keyboardClick")) {
        if (const auto key = keyboardKey(method, arguments)) {
            const QString type = args.value(QStringLiteral("type")).toString();
            if (*key == 57) {
                write(QStringLiteral("CapsLock native keyboardClick received type=%1, key=57").arg(type));
                keyboardCapsLock(type);
            } else if (type == QLatin1String("Down")) {
                keyboardKeyDown(*key);
            } else if (type == QLatin1String("Up")) {
                keyboardKeyUp(*key);
            } else if (type == QLatin1String("Press")) {
                keyboardKeyDown(*key);
                sleep(15);
                keyboardKeyUp(*key);
            }
        }
        result.success();
    } else if (method == QLatin1String("keyboardPress")) {
        result.success();
    } else {
        result.notImplemented();
    }
}

std::optional<quint64> TalvionRemoteDesktopEventsPlugin::mainDisplayID()
{
    const QList<DisplayInfo> displays = m_backend->displays();
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first().id;
}

void TalvionRemoteDesktopEventsPlugin::mouseMoveAndClick(QPoint point, const QString &type, const QString &button)
{
    const bool left = button == QLatin1String("Left");
    const bool right = button == QLatin1String("Right");
    if (left && (type == QLatin1String("Down") || type == QLatin1String("Up"))) {
        const bool down = type == QLatin1String("Down");
        qint64 &last = down ? m_currentDateDown : m_currentDateUp;
        const qint64 t = now();
        const int clickState = last + 500 > t ? 2 : 1;
        m_backend->postMouseEvent(down ? MouseEventType::LeftDown : MouseEventType::LeftUp, point, clickState);
        last = now();
    } else if (right && type == QLatin1String("Down")) {
        m_backend->postMouseEvent(MouseEventType::RightDown, point, 1);
    } else if (right && type == QLatin1String("Up")) {
        m_backend->postMouseEvent(MouseEventType::RightUp, point, 1);
    }
}

void TalvionRemoteDesktopEventsPlugin::doubleClick()
{
    const auto where = m_backend->pointerPosition();
    if (!where)
        return;
    const QPoint p = where->toPoint();
    m_backend->postMouseEvent(MouseEventType::LeftDown, p, 1);
    m_backend->postMouseEvent(MouseEventType::LeftUp, p, 1);
    m_backend->postMouseEvent(MouseEventType::LeftDown, p, 2);
    m_backend->postMouseEvent(MouseEventType::LeftUp, p, 2);
}

void TalvionRemoteDesktopEventsPlugin::keyboardKeyDown(quint16 key)
{
    m_backend->postKey(key, true);
    write(QStringLiteral("key %1 is down").arg(key));
}

void TalvionRemoteDesktopEventsPlugin::keyboardKeyUp(quint16 key)
{
    m_backend->postKey(key, false);
    write(QStringLiteral("key %1 is released").arg(key));
}

void TalvionRemoteDesktopEventsPlugin::keyboardKeyDownShiftPressed(quint16 key, const QList<quint16> &keepDowns)
{
    for (quint16 k : keepDowns)
        keyboardKeyDown(k);
    sleep(10);
    keyboardKeyDown(key);
    keyboardKeyUp(key);
    for (quint16 k : keepDowns)
        keyboardKeyUp(k);
    sleep(10);
}

void TalvionRemoteDesktopEventsPlugin::keyboardCapsLock(const QString &type)
{
    const qint64 t = now();
    const qint64 delta = t - m_lastCapsLockToggleMillis;
    if (delta < 250) {
        write(QStringLiteral("CapsLock native toggle ignored by debounce, type=%1, deltaMs=%2").arg(type).arg(delta));
        return;
    }
    m_lastCapsLockToggleMillis = t;
    bool current = false;
    if (m_lastKnownCapsLockState)
        current = *m_lastKnownCapsLockState;
    else
        current = m_backend->capsLockState().value_or(false);
    const bool next = !current;
    auto text = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    write(QStringLiteral("CapsLock native toggle requested, type=%1, currentState=%2, nextState=%3")
              .arg(type, text(current), text(next)));
    const CapsLockSetResult set = m_backend->setCapsLockLocked(next);
    if (set.ok) {
        m_lastKnownCapsLockState = next;
        m_backend->announceCapsLockChange(!current);
        write(QStringLiteral("CapsLock native toggle applied, nextState=%1").arg(text(next)));
        return;
    }
    for (const QString &line : set.failureLines)
        write(line);
    write(QStringLiteral("IOHID Caps Lock toggle failed, falling back to flagsChanged event"));
    m_lastKnownCapsLockState = next;
    m_backend->postCapsLockToggleEvent(!current);
}

std::optional<QString> TalvionRemoteDesktopEventsPlugin::getMousePath()
{
    const WindowUnderPointer w = m_backend->windowUnderPointer();
    std::optional<QString> answer;
    switch (w.kind) {
    case WindowUnderPointer::Kind::None:
        break;
    case WindowUnderPointer::Kind::Application:
        answer = QStringLiteral("APP");
        break;
    case WindowUnderPointer::Kind::FileManager:
        if (!w.folder.isEmpty())
            answer = w.folder;
        break;
    }
    write(answer ? *answer : QStringLiteral("null"));
    return answer;
}

QString TalvionRemoteDesktopEventsPlugin::mouseCoords()
{
    const auto p = m_backend->pointerPosition();
    if (!p)
        return {};
    return realText(p->x()) + QLatin1Char(':') + realText(p->y());
}

bool TalvionRemoteDesktopEventsPlugin::startCmdTabInterception()
{
    ++m_cmdTabInterceptionClients;
    if (m_tapActive)
        return true;
    if (!m_backend->startKeyInterception(this)) {
        m_cmdTabInterceptionClients = std::max(0, m_cmdTabInterceptionClients - 1);
        return false;
    }
    m_tapActive = true;
    m_commandPressed = false;
    return true;
}

void TalvionRemoteDesktopEventsPlugin::stopCmdTabInterception()
{
    if (m_cmdTabInterceptionClients >= 1) {
        const int was = m_cmdTabInterceptionClients;
        --m_cmdTabInterceptionClients;
        if (was > 1)
            return;
    }
    if (m_tapActive) {
        m_backend->stopKeyInterception();
        m_tapActive = false;
    }
    if (m_commandPressed)
        notifyApp(QStringLiteral("onInterceptedCommandState"), {{QStringLiteral("isDown"), false}});
    m_commandPressed = false;
}

bool TalvionRemoteDesktopEventsPlugin::handleTapEvent(TapEventType type, long keyCode, bool commandDown)
{
    if (type == TapEventType::DisabledBySystem) {
        m_backend->reenableKeyInterception();
        return true;
    }
    if (m_cmdTabInterceptionClients <= 0)
        return true;
    if (keyCode < 0 || keyCode > 65535)
        return true;
    switch (type) {
    case TapEventType::FlagsChanged:
        if (m_commandKeyCodes.count(keyCode) && commandDown != m_commandPressed) {
            m_commandPressed = commandDown;
            notifyApp(QStringLiteral("onInterceptedCommandState"), {{QStringLiteral("isDown"), commandDown}});
        }
        return true;
    case TapEventType::KeyDown:
    case TapEventType::KeyUp:
        if (keyCode == m_tabKeyCode && m_commandPressed) {
            notifyApp(QStringLiteral("onInterceptedCmdTab"),
                      {{QStringLiteral("type"),
                        type == TapEventType::KeyDown ? QStringLiteral("down") : QStringLiteral("up")}});
            return false;
        }
        return true;
    default:
        return true;
    }
}

std::atomic<std::uint8_t> *TalvionRemoteDesktopEventsPlugin::darkFlag()
{
    // One byte for the whole process: its address is handed out and read
    // by the application for as long as it runs.
    static std::atomic<std::uint8_t> flag{0};
    return &flag;
}

bool TalvionRemoteDesktopEventsPlugin::allocateNewIconThemeAndGetIsDark()
{
    if (!m_appearanceWatched) {
        darkFlag()->store(m_backend->appearanceIsDark() ? 1 : 0);
        m_appearanceWatched = m_backend->watchAppearance([](bool dark) { darkFlag()->store(dark ? 1 : 0); });
        if (!m_appearanceWatched)
            return false;
    }
    return m_backend->appearanceIsDark();
}

}
