#pragma once
#include "desktop_events/desktop_backend.h"

#include <QObject>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class MethodChannel;
class MethodResponder;

namespace desktop_events {

// The plug-in object behind the channel "talvion_remote_desktop_events":
// method dispatch, argument checks and the portable rules (click state, key
// sequences, Caps Lock debounce, Command-Tab interception state, dark flag).
// Every OS call goes through the backend.
class TalvionRemoteDesktopEventsPlugin : public QObject, public TapSink {
    Q_OBJECT
public:
    struct Hooks {
        // Milliseconds since 1970.
        std::function<qint64()> nowMs;
        // Blocking pause of the main thread.
        std::function<void(int ms)> sleepMs;
        // Diagnostic lines (written to standard output by default).
        std::function<void(const QString &line)> output;
    };

    explicit TalvionRemoteDesktopEventsPlugin(std::unique_ptr<DesktopBackend> backend, Hooks hooks = {});
    ~TalvionRemoteDesktopEventsPlugin() override;

    // Creates the channel "talvion_remote_desktop_events" (native side) and
    // installs this object as its handler.
    void attachChannel();
    void detachChannel();

    // One channel call; replies exactly once through `result`.
    void handle(const QString &method, const QVariant &arguments, const MethodResponder &result);

    DesktopBackend &backend() { return *m_backend; }

    // Helpers not reachable through the channel.
    std::optional<quint64> mainDisplayID();

    // Command-Tab interception.
    bool startCmdTabInterception();
    void stopCmdTabInterception();
    bool handleTapEvent(TapEventType type, long keyCode, bool commandDown) override;
    int cmdTabInterceptionClients() const { return m_cmdTabInterceptionClients; }
    bool commandPressed() const { return m_commandPressed; }
    bool interceptionActive() const { return m_tapActive; }

    // Appearance.
    bool allocateNewIconThemeAndGetIsDark();
    // Address of the one-byte dark flag (stable for the whole process).
    static std::atomic<std::uint8_t> *darkFlag();

private:
    void write(const QString &line) const;
    qint64 now() const;
    void sleep(int ms) const;
    void notifyApp(const QString &method, const QVariantMap &arguments);

    // Injection.
    void mouseMoveAndClick(QPoint point, const QString &type, const QString &button);
    void doubleClick();
    void keyboardKeyDown(quint16 key);
    void keyboardKeyUp(quint16 key);
    void keyboardKeyDownShiftPressed(quint16 key, const QList<quint16> &keepDowns);
    void keyboardCapsLock(const QString &type);
    std::optional<QString> getMousePath();
    QString mouseCoords();

    // Argument checks.
    std::optional<quint16> keyboardKey(const QString &method, const QVariant &arguments);

    std::unique_ptr<DesktopBackend> m_backend;
    Hooks m_hooks;
    std::unique_ptr<MethodChannel> m_channel;

    qint64 m_currentDateDown = 0;
    qint64 m_currentDateUp = 0;
    qint64 m_lastCapsLockToggleMillis = 0;
    std::optional<bool> m_lastKnownCapsLockState;

    bool m_tapActive = false;
    int m_cmdTabInterceptionClients = 0;
    bool m_commandPressed = false;
    const std::set<long> m_commandKeyCodes{54, 55};
    const long m_tabKeyCode = 48;

    bool m_appearanceWatched = false;
};

// Renders a channel value the way diagnostics show it: maps as
// "{key: value, ...}", lists as "[a, b]", none as "null".
QString describeValue(const QVariant &value);

}
