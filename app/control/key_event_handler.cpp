/*
 * Turns one "3|Key|…" message from a remote viewer into macOS key injections. onKeyEventReceived
 * splits the message on '|' and sends a "Press" straight to injection as a Down then Up pair.
 * Other event types go to simulateKeyEvent, which picks the key code by the remote device kind. PC
 * codes are looked up through KeyCodeMapping, with AltGr tracked in the shared KeyboardState, and
 * unknown keys are dropped. Android and iOS codes go through fixed tables, and any other kind
 * passes unchanged.
 */
#include "control/key_event_handler.h"

#include "control/injection.h"
#include "control/key_code_mapping.h"
#include "core/logger.h"

#include <QStringList>

namespace {

int intOrZero(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

// Windows codes whose typed character does not identify the key (control
// keys, and V and Z whose character is a control character under Ctrl).
bool identifiedByKey(int code)
{
    switch (code) {
    case 8: case 9: case 13: case 18: case 20: case 27: case 86: case 90:
    case 160: case 161: case 163: case 164: case 219:
        return true;
    default:
        return false;
    }
}

}

KeyEventHandler::KeyEventHandler(QString remoteDevice, KeyboardState *state)
    : m_device(std::move(remoteDevice)), m_state(state)
{
}

void KeyEventHandler::onKeyEventReceived(const QString &message)
{
    // The message needs at least four fields with "3" and "Key" first. Field 2 is the event type
    // and field 3 the code; the optional fields 4 and 5 are the text and a second code.
    const QStringList f = message.split(QLatin1Char('|'));
    if (f.size() < 4 || f[0] != QLatin1String("3") || f[1] != QLatin1String("Key"))
        return;
    const QString type = f[2];
    const int code = intOrZero(f[3]);
    const QString text = f.size() >= 5 ? f[4] : QString();
    const int code2 = f.size() >= 6 ? intOrZero(f[5]) : 0;

    if (type == QLatin1String("Press")) {
        // A second code of 1 or more wins over the first. A Press is injected as Down then Up of
        // that code with no device conversion.
        const int c = code2 >= 1 ? code2 : code;
        injection::keyboardClick(c, QStringLiteral("Down"));
        injection::keyboardClick(c, QStringLiteral("Up"));
        return;
    }
    simulateKeyEvent(code, type, text);
}

void KeyEventHandler::trackAltGr(KeyboardState *state, const QString &type)
{
    if (!state)
        return;
    if (type == QLatin1String("Down"))
        state->altGrHeld = true;
    else if (type == QLatin1String("Up"))
        state->altGrHeld = false;
}

std::optional<int> KeyEventHandler::pcKeyCode(int code, QString text)
{
    const std::optional<QString> name = KeyCodeMapping::getStringOfAscii(code);
    // When no text came, or the code is one whose text is unreliable, the code's table name
    // replaces the text. Ctrl+V's control character, for example, is then looked up by the V key's
    // name.
    if (text.isEmpty() || identifiedByKey(code)) {
        if (name)
            text = *name;
    }
    if (std::optional<int> k = KeyCodeMapping::findKeyCode(text))
        return k;
    // A character the tables do not know: fall back to the key that typed it.
    if (name)
        return KeyCodeMapping::findKeyCode(*name);
    return std::nullopt;
}

void KeyEventHandler::simulateKeyEvent(int code, const QString &type, QString text)
{
    // For every device kind, an empty text with code 49 becomes a single space, so the PC lookup
    // in pcKeyCode can find the key by its text.
    if (code == 49 && text.isEmpty())
        text = QStringLiteral(" ");

    if (m_device == QLatin1String("PC")) {
        if (isAltGr(code)) {
            // AltGr acts as Option, which gives the same characters on an
            // Italian Mac keyboard (Option+ò is "@", Option+è is "[").
            trackAltGr(m_state, type);
            injection::keyboardClick(macAltGrKey, type);
            return;
        }
        std::optional<int> mac;
        // While AltGr is held, code 192 becomes the keyCode entry for "@". getKeyCodeOf gives 0
        // rather than none when "@" is absent, so this branch never drops the key.
        if (code == 192 && m_state && m_state->altGrHeld)
            mac = KeyCodeMapping::getKeyCodeOf(QStringLiteral("@"));
        else
            mac = pcKeyCode(code, text);
        if (!mac) {
            appLog().d(QStringLiteral("key %1 has no macOS key, dropped").arg(code));
            return;
        }
        code = *mac;
    } else if (m_device == QLatin1String("ADR")) {
        code = _convertAndroidToMacKeyCode(code);
    } else if (m_device == QLatin1String("IOS")) {
        code = _convertIosToMacKeyCode(code);
    }
    injection::keyboardClick(code, type);
}

int KeyEventHandler::_convertIosToMacKeyCode(int code)
{
    switch (code) {
    case 127: return 51;
    case 10: return 36;
    case 27: return 53;
    case 56: return 56;
    case 57: return 55;
    case 58: return 58;
    case 49: return 49;
    default: return code;
    }
}

int KeyEventHandler::_convertAndroidToMacKeyCode(int code)
{
    switch (code) {
    case 67: return 51;
    case 66: return 36;
    case 82: return 53;
    case 59: return 56;
    case 60: return 56;
    case 57: return 55;
    case 58: return 58;
    case 68: return 49;
    default: return code;
    }
}
