#pragma once
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace desktop_events {

// Mouse events the plug-in posts (values as on the wire of the macOS event
// services, so a Quartz backend can pass them straight through).
enum class MouseEventType {
    LeftDown = 1,
    LeftUp = 2,
    RightDown = 3,
    RightUp = 4,
    Moved = 5,
    LeftDragged = 6,
};

// One active display. Coordinates are global display coordinates: origin at
// the top-left corner of the primary display, y growing downwards.
struct DisplayInfo {
    quint64 id = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    double scale = 1.0;
    bool primary = false;
};

// What lies under the pointer.
struct WindowUnderPointer {
    enum class Kind { None, Application, FileManager };
    Kind kind = Kind::None;
    // For a file-manager window: its folder (absolute, ending in "/"), or
    // empty when it cannot be determined.
    QString folder;
};

enum class SettingsPage { ScreenCapture, AllFiles, Accessibility, Automation };

// Key events seen by the Command-Tab interception (key codes are macOS
// virtual key codes: 54/55 Command, 48 Tab).
enum class TapEventType { KeyDown = 10, KeyUp = 11, FlagsChanged = 12, DisabledBySystem };

class TapSink {
public:
    virtual ~TapSink() = default;
    // Returns true when the event may pass to the focused application.
    virtual bool handleTapEvent(TapEventType type, long keyCode, bool commandDown) = 0;
};

// Result of setting the Caps Lock lock state directly.
struct CapsLockSetResult {
    bool ok = false;
    // Lines to write on failure ("Unable to ..."), in order.
    QStringList failureLines;
};

// The platform side of the plug-in. The portable core (argument checks,
// click state, modifier sequences, Caps Lock debounce, interception state)
// drives one backend, chosen at run time. All calls happen on the main thread.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;

    virtual QString name() const = 0;
    // False when the backend cannot reach its desktop (for example no X
    // display); calls then do nothing and queries answer nothing.
    virtual bool available() const = 0;

    // Injection. clickState is 1 for a single click, 2 for the second click
    // of a double click.
    virtual void postMouseEvent(MouseEventType type, QPoint point, int clickState) = 0;
    // Scroll by lines; positive scrolls up (content moves down).
    virtual void postScrollLines(int lines) = 0;
    virtual void postKey(quint16 macKeyCode, bool down) = 0;

    // Caps Lock. State: the system's current modifier state (none when it
    // cannot be read). setCapsLockLocked sets the lock directly; after it
    // succeeded, announceCapsLockChange tells applications (it must not
    // toggle again). The fallback postCapsLockToggleEvent posts the event
    // that makes the system change the state.
    virtual std::optional<bool> capsLockState() = 0;
    virtual CapsLockSetResult setCapsLockLocked(bool on) = 0;
    virtual void announceCapsLockChange(bool turnOn) = 0;
    virtual void postCapsLockToggleEvent(bool turnOn) = 0;

    // Queries.
    virtual std::optional<QPointF> pointerPosition() = 0;
    // Active displays, primary first.
    virtual QList<DisplayInfo> displays() = 0;
    virtual WindowUnderPointer windowUnderPointer() = 0;

    // Session services.
    virtual void lockScreen() = 0;
    virtual bool hasScreenAccess() = 0;
    virtual bool hasAccessibility() = 0;
    virtual void openSettingsPage(SettingsPage page) = 0;
    virtual void openDirectory(const QString &path) = 0;
    // Whether the file manager may be inspected ("getFinderControl"): a text
    // on success, none on failure.
    virtual std::optional<QString> fileManagerControl() = 0;
    // "<OS name> <version>".
    virtual QString platformVersion() = 0;
    virtual QString userName() = 0;

    // Command-Tab interception: start delivering Command and Command+Tab key
    // events to the sink and keep Command+Tab from the local switcher.
    virtual bool startKeyInterception(TapSink *sink) = 0;
    virtual void stopKeyInterception() = 0;
    virtual void reenableKeyInterception() {}

    // Appearance: whether the desktop's colour scheme is dark, and a watch
    // that reports every change (returns false when changes cannot be seen).
    virtual bool appearanceIsDark() = 0;
    virtual bool watchAppearance(std::function<void(bool dark)> onChange) = 0;
};

}
