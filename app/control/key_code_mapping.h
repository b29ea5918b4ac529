#pragma once
#include <QHash>
#include <QString>
#include <optional>

// Name tables for key conversion. `asciicodes` maps a Windows virtual-key
// code (as sent by "PC" viewers) to a key name; `keyCode` maps a key name to
// a macOS virtual key code. Both are built for the Italian layout on both
// ends and are built once, on first use.
class KeyCodeMapping {
public:
    // The asciicodes name of a Windows code, or none.
    static std::optional<QString> getStringOfAscii(int code);
    // The keyCode entry for the name in lower case; 0 when the name is not
    // in the table.
    static int getKeyCodeOf(const QString &name);

    // The macOS key for a name: the keyCode table first, then the keys a
    // PC keyboard has that the keyCode table does not name (function keys,
    // navigation block, Windows keys). None when neither knows the name.
    static std::optional<int> findKeyCode(const QString &name);

    static const QHash<int, QString> &asciicodes();
    static const QHash<QString, int> &keyCode();
    // Names of asciicodes that keyCode lacks, with their macOS key codes.
    static const QHash<QString, int> &pcExtraKeyCode();
};
