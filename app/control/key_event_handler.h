#pragma once
#include <QString>
#include <optional>

// Keyboard state a session keeps between key messages: whether the remote
// operator holds AltGr (PC viewers only).
struct KeyboardState {
    bool altGrHeld = false;
};

// Converts one "3|Key|…" message into a macOS key event and injects it.
// Created per message; reads the remote device kind ("PC", "MAC", "ADR",
// "IOS") of the session and its keyboard state.
class KeyEventHandler {
public:
    KeyEventHandler(QString remoteDevice, KeyboardState *state);

    void onKeyEventReceived(const QString &message);
    void simulateKeyEvent(int code, const QString &type, QString text);

    static int _convertIosToMacKeyCode(int code);
    static int _convertAndroidToMacKeyCode(int code);

    // The macOS key for a "PC" viewer's Windows code and typed text: the
    // text's key, else the key named by the code, else none (dropped).
    static std::optional<int> pcKeyCode(int code, QString text);

    // Windows codes of AltGr and the macOS key it becomes (right Option).
    static bool isAltGr(int windowsCode) { return windowsCode == 165 || windowsCode == 225; }
    static constexpr int macAltGrKey = 61;
    // Applies an AltGr key event of a "PC" viewer to the state.
    static void trackAltGr(KeyboardState *state, const QString &type);

private:
    QString m_device;
    KeyboardState *m_state;
};
