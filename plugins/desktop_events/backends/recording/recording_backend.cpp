/*
 * Implements the desktop backend for tests without touching the desktop. Each posting call appends
 * one text line to events, and queries answer from public fields that a test sets beforehand.
 * Calls that change state also update the matching field (capsLock, sink, interceptionActive), so
 * later queries see the change. capsLockSetFails, interceptionFails and canWatchAppearance turn
 * the matching calls into failures. watchAppearance stores the callback that setDark later
 * invokes, so a test can simulate a change of desktop appearance.
 */
#include "recording_backend.h"

namespace desktop_events {

void RecordingBackend::setDark(bool d)
{
    // Stored before the callback runs, so a callback that asks appearanceIsDark() already gets the
    // new value.
    dark = d;
    if (appearanceChanged)
        appearanceChanged(d);
}

void RecordingBackend::postMouseEvent(MouseEventType type, QPoint point, int clickState)
{
    events.append(QStringLiteral("mouse %1 at %2,%3 click %4").arg(int(type)).arg(point.x()).arg(point.y()).arg(clickState));
}

void RecordingBackend::postScrollLines(int lines)
{
    events.append(QStringLiteral("scroll %1").arg(lines));
}

void RecordingBackend::postKey(quint16 macKeyCode, bool down)
{
    events.append(QStringLiteral("key %1 %2").arg(macKeyCode).arg(down ? QStringLiteral("down") : QStringLiteral("up")));
}

CapsLockSetResult RecordingBackend::setCapsLockLocked(bool on)
{
    // On failure capsLock keeps its old value and only the failure is recorded.
    if (capsLockSetFails) {
        events.append(QStringLiteral("capslock set failed"));
        return {false, {QStringLiteral("Unable to set Caps Lock state to %1: recording").arg(on ? QStringLiteral("true") : QStringLiteral("false"))}};
    }
    capsLock = on;
    events.append(QStringLiteral("capslock set %1").arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    return {true, {}};
}

void RecordingBackend::announceCapsLockChange(bool turnOn)
{
    events.append(QStringLiteral("capslock flags %1").arg(turnOn ? QStringLiteral("0x10000") : QStringLiteral("0")));
}

void RecordingBackend::postCapsLockToggleEvent(bool turnOn)
{
    // Unlike announceCapsLockChange, the toggle event also changes the state that capsLockState()
    // reports.
    capsLock = turnOn;
    events.append(QStringLiteral("capslock toggle event %1").arg(turnOn ? QStringLiteral("0x10000") : QStringLiteral("0")));
}

void RecordingBackend::openSettingsPage(SettingsPage page)
{
    // Indexed by the enum's value, so the names follow the enum's order.
    static const char *names[] = {"screen-capture", "all-files", "accessibility", "automation"};
    events.append(QStringLiteral("settings ") + QLatin1String(names[int(page)]));
}

bool RecordingBackend::startKeyInterception(TapSink *s)
{
    if (interceptionFails)
        return false;
    sink = s;
    interceptionActive = true;
    events.append(QStringLiteral("tap start"));
    return true;
}

// Clears the active flag but keeps sink as it was.
void RecordingBackend::stopKeyInterception()
{
    interceptionActive = false;
    events.append(QStringLiteral("tap stop"));
}

bool RecordingBackend::watchAppearance(std::function<void(bool)> onChange)
{
    // When watching is refused, any earlier callback stays in place.
    if (!canWatchAppearance)
        return false;
    appearanceChanged = std::move(onChange);
    return true;
}

}
