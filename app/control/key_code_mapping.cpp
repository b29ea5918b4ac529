/*
 * Builds three lookup tables once each, on first use, as function-local statics: asciicodes from a
 * numeric key code to a key's name, keyCode from a name to a number, and pcExtraKeyCode from
 * further PC key names to a number. getStringOfAscii reads the first table. getKeyCodeOf and
 * findKeyCode lower-case a name and read keyCode, and findKeyCode then tries pcExtraKeyCode as
 * well. A name taken from asciicodes can thus be looked up in the other two after lower-casing, as
 * with 91's "Windows Key", found as "windows key".
 */
#include "control/key_code_mapping.h"

namespace {

QHash<int, QString> buildAsciicodes()
{
    // Several codes share a name (13 and 36 are both "enter"; 16, 160 and 161 are all "shift"), so
    // the table cannot be inverted. Code 0 has an entry of its own, so getStringOfAscii returns a
    // text for it rather than none.
    QHash<int, QString> m{
        {0, QStringLiteral("That key has no keycode")},
        {3, QStringLiteral("break")},
        {8, QStringLiteral("backspace")},
        {9, QStringLiteral("tab")},
        {12, QStringLiteral("clear")},
        {13, QStringLiteral("enter")},
        {16, QStringLiteral("shift")},
        {17, QStringLiteral("ctrl")},
        {18, QStringLiteral("alt")},
        {19, QStringLiteral("pause/break")},
        {20, QStringLiteral("caps lock")},
        {21, QStringLiteral("hangul")},
        {23, QStringLiteral("@")},
        {25, QStringLiteral("hanja")},
        {27, QStringLiteral("escape")},
        {28, QStringLiteral("conversion")},
        {29, QStringLiteral("non-conversion")},
        {32, QStringLiteral("spacebar")},
        {33, QStringLiteral("page up")},
        {34, QStringLiteral("page down")},
        {35, QStringLiteral("end")},
        {36, QStringLiteral("enter")},
        {37, QStringLiteral("leftarrow")},
        {38, QStringLiteral("uparrow")},
        {39, QStringLiteral("rightarrow")},
        {40, QStringLiteral("downarrow")},
        {41, QStringLiteral(".")},
        {42, QStringLiteral("print")},
        {43, QStringLiteral(",")},
        {44, QStringLiteral("Print Screen")},
        {45, QStringLiteral("insert")},
        {46, QStringLiteral("delete")},
        {47, QStringLiteral("help")},
        {58, QStringLiteral(":")},
        {59, QStringLiteral(";")},
        {60, QStringLiteral("<")},
        {61, QStringLiteral("=")},
        {63, QStringLiteral("ß")},
        {64, QStringLiteral("@")},
        {91, QStringLiteral("Windows Key")},
        {92, QStringLiteral("right window key")},
        {93, QStringLiteral("Windows Menu / Right ⌘")},
        {95, QStringLiteral("sleep")},
        {106, QStringLiteral("*")},
        {107, QStringLiteral("+")},
        {108, QStringLiteral(".")},
        {109, QStringLiteral("-")},
        {110, QStringLiteral(".")},
        {111, QStringLiteral("/")},
        {144, QStringLiteral("num lock")},
        {145, QStringLiteral("scroll lock")},
        {151, QStringLiteral("airplane mode")},
        {160, QStringLiteral("shift")},
        {161, QStringLiteral("shift")},
        {162, QStringLiteral("ctrl")},
        {163, QStringLiteral("#")},
        {164, QStringLiteral("alt")},
        {165, QStringLiteral("altgr")},
        {166, QStringLiteral("page backward")},
        {167, QStringLiteral("page forward")},
        {168, QStringLiteral("refresh")},
        {169, QStringLiteral("closing paren (AZERTY)")},
        {170, QStringLiteral("*")},
        {171, QStringLiteral("~ + * key")},
        {172, QStringLiteral("home key")},
        {173, QStringLiteral("minus (firefox), mute/unmute")},
        {174, QStringLiteral("decrease volume level")},
        {175, QStringLiteral("increase volume level")},
        {176, QStringLiteral("next")},
        {177, QStringLiteral("previous")},
        {178, QStringLiteral("stop")},
        {179, QStringLiteral("play/pause")},
        {180, QStringLiteral("e-mail")},
        {181, QStringLiteral("mute/unmute (firefox)")},
        {182, QStringLiteral("decrease volume level (firefox)")},
        {183, QStringLiteral("increase volume level (firefox)")},
        {186, QStringLiteral("è")},
        {187, QStringLiteral("+")},
        {188, QStringLiteral(",")},
        {189, QStringLiteral("-")},
        {190, QStringLiteral(".")},
        {191, QStringLiteral("ù")},
        {192, QStringLiteral("ò")},
        {193, QStringLiteral("?, / or °")},
        {194, QStringLiteral(".")},
        {219, QStringLiteral("?")},
        {220, QStringLiteral("\\")},
        {221, QStringLiteral("ì")},
        {222, QStringLiteral("à")},
        {223, QStringLiteral("`")},
        {224, QStringLiteral("left or right ⌘ key (firefox)")},
        {225, QStringLiteral("altgr")},
        {226, QStringLiteral("left back slash")},
        {230, QStringLiteral("GNOME Compose Key")},
        {231, QStringLiteral("ç")},
        {233, QStringLiteral("XF86Forward")},
        {234, QStringLiteral("XF86Back")},
        {235, QStringLiteral("non-conversion")},
        {240, QStringLiteral("alphanumeric")},
        {242, QStringLiteral("hiragana/katakana")},
        {243, QStringLiteral("half-width/full-width")},
        {244, QStringLiteral("kanji")},
        {251, QStringLiteral("unlock trackpad (Chrome/Edge)")},
        {255, QStringLiteral("toggle touchpad")},
        {256, QStringLiteral("option")},
    };
    // Digits of the main block (48..57) and of the keypad (96..105).
    for (int d = 0; d <= 9; ++d) {
        // Main-block and keypad digits get the same text: 53 and 101 both give "5".
        m.insert(48 + d, QString::number(d));
        m.insert(96 + d, QString::number(d));
    }
    // Letters 65..90.
    for (int c = 'a'; c <= 'z'; ++c)
        m.insert(65 + (c - 'a'), QString(QChar(c)));
    // Function keys 112..143: "f1".."f32".
    for (int f = 1; f <= 32; ++f)
        m.insert(111 + f, QStringLiteral("f") + QString::number(f));
    // Letters come out lower case (67 gives "c") and function keys run from 112, "f1", to 143,
    // "f32"; none of these ranges meets an entry of the list above, so the loops only add.
    return m;
}

QHash<QString, int> buildKeyCode()
{
    // Every key is lower case, which matters because both lookups lower-case the name first.
    // Several names share a number ("delete" and "backspace"; "ctrl", "alt" and "command"), and
    // "option" carries 256, the same number that asciicodes names "option".
    return QHash<QString, int>{
        {QStringLiteral("1"), 18},
        {QStringLiteral("2"), 19},
        {QStringLiteral("3"), 20},
        {QStringLiteral("4"), 21},
        {QStringLiteral("5"), 23},
        {QStringLiteral("6"), 22},
        {QStringLiteral("7"), 26},
        {QStringLiteral("8"), 28},
        {QStringLiteral("9"), 25},
        {QStringLiteral("0"), 29},
        {QStringLiteral("a"), 0},
        {QStringLiteral("b"), 11},
        {QStringLiteral("c"), 8},
        {QStringLiteral("d"), 2},
        {QStringLiteral("e"), 14},
        {QStringLiteral("f"), 3},
        {QStringLiteral("g"), 5},
        {QStringLiteral("h"), 4},
        {QStringLiteral("i"), 34},
        {QStringLiteral("j"), 38},
        {QStringLiteral("k"), 40},
        {QStringLiteral("l"), 37},
        {QStringLiteral("m"), 46},
        {QStringLiteral("n"), 45},
        {QStringLiteral("o"), 31},
        {QStringLiteral("p"), 35},
        {QStringLiteral("q"), 12},
        {QStringLiteral("r"), 15},
        {QStringLiteral("s"), 1},
        {QStringLiteral("t"), 17},
        {QStringLiteral("u"), 32},
        {QStringLiteral("v"), 9},
        {QStringLiteral("w"), 13},
        {QStringLiteral("x"), 7},
        {QStringLiteral("y"), 16},
        {QStringLiteral("z"), 6},
        {QStringLiteral("@"), 41},
        {QStringLiteral("#"), 39},
        {QStringLiteral("$"), 21},
        {QStringLiteral("%"), 23},
        {QStringLiteral("escape"), 53},
        {QStringLiteral("dash"), 27},
        {QStringLiteral("delete"), 51},
        {QStringLiteral("backspace"), 51},
        {QStringLiteral("tab"), 48},
        {QStringLiteral("["), 33},
        {QStringLiteral("]"), 30},
        {QStringLiteral("altgr"), 41},
        {QStringLiteral("open bracket"), 25},
        {QStringLiteral("close bracket"), 29},
        {QStringLiteral("back slash"), 42},
        {QStringLiteral("caps lock"), 57},
        {QStringLiteral("enter"), 76},
        {QStringLiteral("return"), 36},
        {QStringLiteral("shift"), 56},
        {QStringLiteral(";"), 43},
        {QStringLiteral(":"), 47},
        {QStringLiteral("comma"), 43},
        {QStringLiteral("\""), 39},
        {QStringLiteral("left back slash"), 43},
        {QStringLiteral(","), 43},
        {QStringLiteral("!"), 18},
        {QStringLiteral("period"), 47},
        {QStringLiteral("point"), 47},
        {QStringLiteral("."), 47},
        {QStringLiteral("decimal point"), 47},
        {QStringLiteral("right back slash"), 47},
        {QStringLiteral("/"), 26},
        {QStringLiteral("?"), 27},
        {QStringLiteral("fn"), 63},
        {QStringLiteral("ctrl"), 55},
        {QStringLiteral("alt"), 55},
        {QStringLiteral("option"), 256},
        {QStringLiteral("command"), 55},
        {QStringLiteral(" "), 49},
        {QStringLiteral("spacebar"), 49},
        {QStringLiteral("uparrow"), 126},
        {QStringLiteral("downarrow"), 125},
        {QStringLiteral("leftarrow"), 123},
        {QStringLiteral("rightarrow"), 124},
        {QStringLiteral("multiply"), 28},
        {QStringLiteral("*"), 30},
        {QStringLiteral("add"), 30},
        {QStringLiteral("+"), 30},
        {QStringLiteral("numpad period (firefox)"), 44},
        {QStringLiteral("subtract"), 44},
        {QStringLiteral("-"), 44},
        {QStringLiteral("_"), 44},
        {QStringLiteral("divide"), 26},
        {QStringLiteral("^"), 24},
        {QStringLiteral("("), 28},
        {QStringLiteral(")"), 25},
        {QStringLiteral("="), 29},
        {QStringLiteral("&"), 22},
        {QStringLiteral("£"), 20},
        {QStringLiteral("è"), 33},
        {QStringLiteral("ù"), 42},
        {QStringLiteral("à"), 39},
        {QStringLiteral("ò"), 41},
    };
}

// Keys of a PC keyboard that the keyCode table does not name, mapped to the
// macOS key in the same place, so a PC operator's F-keys, navigation block
// and Windows keys reach the Mac. Keys without a macOS counterpart stay out
// (their events are dropped rather than typed as some other key).
QHash<QString, int> buildPcExtra()
{
    // Keys are lower case like keyCode's, so asciicodes' "Windows Key" matches after lower-casing.
    // Some PC keys share a number here too: "insert" and "help", "clear" and "num lock".
    QHash<QString, int> m{
        {QStringLiteral("page up"), 116},
        {QStringLiteral("page down"), 121},
        {QStringLiteral("end"), 119},
        {QStringLiteral("home key"), 115},
        {QStringLiteral("insert"), 114},  // Help sits where Insert is
        {QStringLiteral("help"), 114},
        {QStringLiteral("clear"), 71},
        {QStringLiteral("num lock"), 71},  // keypad Clear sits where Num Lock is
        {QStringLiteral("windows key"), 59},       // Control: Ctrl and Alt already give Command
        {QStringLiteral("right window key"), 62},  // right Control
        {QStringLiteral("left or right ⌘ key (firefox)"), 55},
        {QStringLiteral("increase volume level"), 72},
        {QStringLiteral("decrease volume level"), 73},
        {QStringLiteral("increase volume level (firefox)"), 72},
        {QStringLiteral("decrease volume level (firefox)"), 73},
        {QStringLiteral("mute/unmute (firefox)"), 74},
    };
    // fkeys[f - 1] is the number for "f" followed by f, so "f5" takes fkeys[4]. Only f1 to f20 are
    // listed, so "f21" to "f32", which asciicodes does name, are found in neither table.
    static const int fkeys[20] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                  103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    for (int f = 1; f <= 20; ++f)
        m.insert(QStringLiteral("f") + QString::number(f), fkeys[f - 1]);
    return m;
}

}

// Returns a reference to the static table, so callers read it without copying it.
const QHash<int, QString> &KeyCodeMapping::asciicodes()
{
    // Built on the first call and kept for the rest of the program; C++ runs this initialisation
    // once even when threads race to it.
    static const QHash<int, QString> m = buildAsciicodes();
    return m;
}

const QHash<QString, int> &KeyCodeMapping::keyCode()
{
    // The same once-only build as asciicodes.
    static const QHash<QString, int> m = buildKeyCode();
    return m;
}

const QHash<QString, int> &KeyCodeMapping::pcExtraKeyCode()
{
    static const QHash<QString, int> m = buildPcExtra();
    return m;
}

std::optional<QString> KeyCodeMapping::getStringOfAscii(int code)
{
    const auto &m = asciicodes();
    const auto it = m.constFind(code);
    // A code without an entry, such as 200, gives none.
    if (it == m.constEnd())
        return std::nullopt;
    return *it;
}

int KeyCodeMapping::getKeyCodeOf(const QString &name)
{
    // An unknown name gives 0, which is also what "a" maps to, so the result alone cannot tell the
    // two apart; findKeyCode can.
    return keyCode().value(name.toLower(), 0);
}

std::optional<int> KeyCodeMapping::findKeyCode(const QString &name)
{
    // Lower-casing makes "Escape" and "escape" the same key; "F5" becomes "f5", which keyCode
    // lacks, so the second table answers.
    const QString lower = name.toLower();
    const auto &k = keyCode();
    // constFind tests for the key and reaches its value in one search.
    if (auto it = k.constFind(lower); it != k.constEnd())
        return *it;
    // keyCode is tried first, so a name present in both tables would take its keyCode number.
    const auto &x = pcExtraKeyCode();
    if (auto it = x.constFind(lower); it != x.constEnd())
        return *it;
    // A name in neither table gives none, such as "print screen" from asciicodes' "Print Screen".
    return std::nullopt;
}
