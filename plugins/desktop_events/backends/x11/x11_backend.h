#pragma once
#include "desktop_events/desktop_backend.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace desktop_events {

class PaletteAppearance;

// The desktop of an X11 session: XTest injection, XKB key resolution and
// Caps Lock, XRandR monitors, the window stack, Super+Tab interception via a
// key grab plus XInput 2 raw key events, appearance from the Qt palette.
// Global display coordinates have their origin at the primary monitor's
// top-left corner; the backend maps them to root-window coordinates.
class X11Backend : public QObject, public DesktopBackend {
    Q_OBJECT
public:
    struct Options {
        // Empty: $DISPLAY.
        QString displayName;
        // Program and arguments run by lockScreen (no shell).
        QStringList lockCommand{QStringLiteral("loginctl"), QStringLiteral("lock-session")};
    };

    X11Backend();
    explicit X11Backend(Options options);
    ~X11Backend() override;

    // The X keycode a macOS key code is injected as (0 when none).
    unsigned keycodeFor(quint16 macCode);

    QString name() const override { return QStringLiteral("x11"); }
    bool available() const override { return m_dpy != nullptr; }
    void postMouseEvent(MouseEventType type, QPoint point, int clickState) override;
    void postScrollLines(int lines) override;
    void postKey(quint16 macKeyCode, bool down) override;
    std::optional<bool> capsLockState() override;
    CapsLockSetResult setCapsLockLocked(bool on) override;
    void announceCapsLockChange(bool turnOn) override;
    void postCapsLockToggleEvent(bool turnOn) override;
    std::optional<QPointF> pointerPosition() override;
    QList<DisplayInfo> displays() override;
    WindowUnderPointer windowUnderPointer() override;
    void lockScreen() override;
    bool hasScreenAccess() override { return true; }
    bool hasAccessibility() override { return true; }
    void openSettingsPage(SettingsPage page) override;
    void openDirectory(const QString &path) override;
    std::optional<QString> fileManagerControl() override;
    QString platformVersion() override;
    QString userName() override;
    bool startKeyInterception(TapSink *sink) override;
    void stopKeyInterception() override;
    bool appearanceIsDark() override;
    bool watchAppearance(std::function<void(bool)> onChange) override;

    // Reads pending X events now (interception, keymap changes).
    void processEvents();

private:
    bool usable(const char *what);
    QPoint primaryOrigin();
    QPoint toRoot(QPoint global);
    void rebuildKeymap();
    void flush();
    void grabTab(bool grab);
    bool superDown() const { return !m_superHeld.isEmpty(); }

    Options m_options;
    Display *m_dpy = nullptr;
    unsigned long m_root = 0;
    bool m_hasXTest = false;
    bool m_hasRandr = false;
    int m_xiOpcode = -1;
    int m_xkbEventBase = -1;
    bool m_loggedUnavailable = false;
    QSocketNotifier *m_notifier = nullptr;
    QMetaObject::Connection m_aboutToBlock;

    bool m_keymapValid = false;
    QHash<quint16, unsigned> m_keycodes;
    QSet<unsigned> m_superKeycodes;

    TapSink *m_sink = nullptr;
    unsigned m_tabKeycode = 0;
    QSet<unsigned> m_superHeld;

    std::unique_ptr<PaletteAppearance> m_appearance;
};

}
