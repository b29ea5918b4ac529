#pragma once
#include <QString>
#include <optional>

// The current keyboard layout as an input source: an identifier and a display name.
struct InputSource {
    QString id;
    QString name;
};

class KeyboardLayout {
public:
    // "IT", "US", "FR-PC", "FR" or "Unknown", tested in that order: the id
    // contains "Italian"; the id contains "US"; the id contains "French-PC" or
    // "FrenchPC"; the id contains "French" or the name contains "Français" or "French".
    static QString layoutCode(const InputSource &source);
    // The input source for an XKB layout and variant ("fr", "" -> "...French-PC").
    static InputSource fromXkb(const QString &layout, const QString &variant, const QString &groupName);
    // Reads the current layout of the X server ($DISPLAY); none without one.
    static std::optional<InputSource> current();
    // "getLayout": the code of current(), "Unknown" without a source. Logs
    // "[KeyboardLayout][macOS] id=<id>, name=<name>" on standard output.
    static QString getLayout();
};
