#pragma once
#include "desktop_events/desktop_backend.h"

#include <QStringList>

namespace desktop_events {

// A backend that posts nothing and records every event, in order, as one
// line of text ("mouse 1 at 10,20 click 2", "key 56 down", "scroll 3",
// "capslock set true", "wait 10", ...). Queries answer from settable fields.
class RecordingBackend : public DesktopBackend {
public:
    QStringList events;

    // Scripted answers.
    bool isAvailable = true;
    std::optional<QPointF> pointer = QPointF(0, 0);
    QList<DisplayInfo> displayList{{1, 1512, 982, 0, 0, 2.0, true}};
    WindowUnderPointer window;
    std::optional<bool> capsLock = false;
    bool capsLockSetFails = false;
    bool interceptionFails = false;
    bool interceptionActive = false;
    TapSink *sink = nullptr;
    bool dark = false;
    bool canWatchAppearance = true;
    std::function<void(bool)> appearanceChanged;
    std::optional<QString> fileManagerAnswer = QStringLiteral("1");

    // Changes the appearance as the desktop would.
    void setDark(bool d);
    // Records a pause of the plug-in (use as its sleep hook).
    void recordWait(int ms) { events.append(QStringLiteral("wait %1").arg(ms)); }

    QString name() const override { return QStringLiteral("recording"); }
    bool available() const override { return isAvailable; }
    void postMouseEvent(MouseEventType type, QPoint point, int clickState) override;
    void postScrollLines(int lines) override;
    void postKey(quint16 macKeyCode, bool down) override;
    std::optional<bool> capsLockState() override { return capsLock; }
    CapsLockSetResult setCapsLockLocked(bool on) override;
    void announceCapsLockChange(bool turnOn) override;
    void postCapsLockToggleEvent(bool turnOn) override;
    std::optional<QPointF> pointerPosition() override { return pointer; }
    QList<DisplayInfo> displays() override { return displayList; }
    WindowUnderPointer windowUnderPointer() override { return window; }
    void lockScreen() override { events.append(QStringLiteral("lock")); }
    bool hasScreenAccess() override { return true; }
    bool hasAccessibility() override { return true; }
    void openSettingsPage(SettingsPage page) override;
    void openDirectory(const QString &path) override { events.append(QStringLiteral("open ") + path); }
    std::optional<QString> fileManagerControl() override { return fileManagerAnswer; }
    QString platformVersion() override { return QStringLiteral("Recording 1.0"); }
    QString userName() override { return QStringLiteral("tester"); }
    bool startKeyInterception(TapSink *s) override;
    void stopKeyInterception() override;
    void reenableKeyInterception() override { events.append(QStringLiteral("tap reenabled")); }
    bool appearanceIsDark() override { return dark; }
    bool watchAppearance(std::function<void(bool)> onChange) override;
};

}
