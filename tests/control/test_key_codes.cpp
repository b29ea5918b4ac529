// KeyCodeMapping tables and KeyEventHandler conversion per device kind.
#include <QTest>

#include "control/key_code_mapping.h"
#include "control/key_event_handler.h"
#include "control_fixture.h"

// Qt Test driver. Each slot with a _data partner runs once for every row added there, and init
// runs before every test function.
class TestKeyCodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // settle() runs before each test, so calls still queued by an earlier test cannot show up in
    // this test's recorder.
    void init() { settle(); }
    void tableSizes();
    void asciicodes_data();
    void asciicodes();
    void keyCode_data();
    void keyCode();
    void fixedTables();
    void handler_data();
    void handler();
};

void TestKeyCodes::tableSizes()
{
    // These counts are fixed, so adding or removing a table entry must also update the numbers
    // here.
    QCOMPARE(KeyCodeMapping::asciicodes().size(), 183);
    QCOMPARE(KeyCodeMapping::keyCode().size(), 99);
    // The supplementary PC names are names of asciicodes that keyCode lacks.
    const auto names = KeyCodeMapping::asciicodes().values();
    // Each supplementary key must be missing from keyCode and must equal some asciicodes name
    // after that name is lowered. The key itself is compared as stored, so it has to be lower case
    // already.
    for (auto it = KeyCodeMapping::pcExtraKeyCode().cbegin(); it != KeyCodeMapping::pcExtraKeyCode().cend(); ++it) {
        QVERIFY2(!KeyCodeMapping::keyCode().contains(it.key()), qPrintable(it.key()));
        bool named = false;
        for (const QString &n : names)
            named = named || n.toLower() == it.key();
        QVERIFY2(named, qPrintable(it.key()));
    }
}

void TestKeyCodes::asciicodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // The rows cover both ends of the table (0 and 256) and names shared by different codes (13
    // and 36 are both "enter", 48 and 96 are both "0"). They also include non-ASCII names, which
    // is why names are read with fromUtf8.
    const std::pair<int, const char *> rows[] = {
        {0, "That key has no keycode"}, {8, "backspace"}, {13, "enter"}, {36, "enter"}, {41, "."},
        {44, "Print Screen"}, {48, "0"}, {57, "9"}, {63, "ß"}, {65, "a"}, {90, "z"}, {91, "Windows Key"},
        {93, "Windows Menu / Right ⌘"}, {96, "0"}, {105, "9"}, {112, "f1"}, {143, "f32"}, {165, "altgr"},
        {169, "closing paren (AZERTY)"}, {186, "è"}, {191, "ù"}, {192, "ò"}, {193, "?, / or °"}, {219, "?"},
        {220, "\\"}, {222, "à"}, {224, "left or right ⌘ key (firefox)"}, {231, "ç"}, {255, "toggle touchpad"},
        {256, "option"}};
    // The code itself is the row tag, and no code appears twice, so every tag is unique.
    for (const auto &[code, name] : rows)
        QTest::newRow(qPrintable(QString::number(code))) << code << QString::fromUtf8(name);
}

void TestKeyCodes::asciicodes()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    // The expected name is wrapped in an optional, so a missing entry fails the comparison instead
    // of matching an empty string.
    QCOMPARE(KeyCodeMapping::getStringOfAscii(code), std::optional<QString>(name));
}

void TestKeyCodes::keyCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mac");
    // Lookup ignores case ("A", "ESCAPE"). Names that are not in the table (f1, page up, Windows
    // Key) return 0, the same value as "a", so a result of 0 alone does not show that a name was
    // found.
    const std::pair<const char *, int> rows[] = {
        {"1", 18}, {"0", 29}, {"a", 0}, {"A", 0}, {"z", 6}, {"@", 41}, {"escape", 53}, {"ESCAPE", 53},
        {"delete", 51}, {"altgr", 41}, {"enter", 76}, {"return", 36}, {"\"", 39}, {"left back slash", 43},
        {"ctrl", 55}, {"alt", 55}, {"option", 256}, {" ", 49}, {"uparrow", 126}, {"numpad period (firefox)", 44},
        {"£", 20}, {"ò", 41}, {"è", 33}, {"f1", 0}, {"page up", 0}, {"Windows Key", 0}};
    for (const auto &[name, mac] : rows)
        QTest::newRow(name) << QString::fromUtf8(name) << mac;
}

void TestKeyCodes::keyCode()
{
    QFETCH(QString, name);
    QFETCH(int, mac);
    QCOMPARE(KeyCodeMapping::getKeyCodeOf(name), mac);
}

void TestKeyCodes::fixedTables()
{
    // A code that is not listed passes through unchanged, as 5 -> 5 shows. Some listed codes also
    // map to themselves (56, 58, 49).
    const std::pair<int, int> ios[] = {{127, 51}, {10, 36}, {27, 53}, {56, 56}, {57, 55}, {58, 58}, {49, 49}, {5, 5}};
    for (const auto &[from, to] : ios)
        QCOMPARE(KeyEventHandler::_convertIosToMacKeyCode(from), to);
    // Two Android codes, 59 and 60, land on the same result, 56.
    const std::pair<int, int> adr[] = {{67, 51}, {66, 36}, {82, 53}, {59, 56}, {60, 56}, {57, 55}, {58, 58}, {68, 49}, {5, 5}};
    for (const auto &[from, to] : adr)
        QCOMPARE(KeyEventHandler::_convertAndroidToMacKeyCode(from), to);
    // Names the keyCode table lacks: the PC key in the same place, or none.
    QCOMPARE(KeyCodeMapping::findKeyCode(QStringLiteral("f1")), std::optional<int>(122));
    // For names that keyCode lacks, findKeyCode uses the supplementary PC table and ignores case:
    // "F12" is found the same way "f1" is.
    QCOMPARE(KeyCodeMapping::findKeyCode(QStringLiteral("F12")), std::optional<int>(111));
    QCOMPARE(KeyCodeMapping::findKeyCode(QStringLiteral("Windows Key")), std::optional<int>(59));
    QCOMPARE(KeyCodeMapping::findKeyCode(QStringLiteral("home key")), std::optional<int>(115));
    // "pause/break" is in neither table, so the result is nullopt rather than 0.
    QCOMPARE(KeyCodeMapping::findKeyCode(QStringLiteral("pause/break")), std::nullopt);
}

void TestKeyCodes::handler_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("calls");
    // Messages are split on '|'. The key code is the fourth field and the character is the fifth.
    // For PC, the case of the character does not change the result: "a" and "A" both give 0.
    QTest::newRow("PC letter") << "PC" << QStringList{"3|Key|Down|65|a|", "3|Key|Up|65|A|"}
                               << QStringList{"keyboardClick(0,Down)", "keyboardClick(0,Up)"};
    // Control characters (\r, \x1a) and an empty character field still resolve through the key
    // code.
    QTest::newRow("PC control keys by key") << "PC"
        << QStringList{"3|Key|Down|13|\r|", "3|Key|Down|8|x|", "3|Key|Down|90|\x1a|", "3|Key|Down|27||"}
        << QStringList{"keyboardClick(76,Down)", "keyboardClick(51,Down)", "keyboardClick(6,Down)",
                       "keyboardClick(53,Down)"};
    // The character does not decide the result. Code 49 sent with '!' gives 18, the value keyCode
    // holds for the name "1".
    QTest::newRow("PC typed characters") << "PC" << QStringList{"3|Key|Down|49|!|", "3|Key|Down|187|+|"}
                                         << QStringList{"keyboardClick(18,Down)", "keyboardClick(30,Down)"};
    // MAC and any unrecognised device kind pass the code through as sent, even a value outside
    // every table such as 999.
    QTest::newRow("MAC as sent") << "MAC" << QStringList{"3|Key|Down|12|", "3|Key|Up|999|"}
                                 << QStringList{"keyboardClick(12,Down)", "keyboardClick(999,Up)"};
    QTest::newRow("other kind as sent") << "XYZ" << QStringList{"3|Key|Down|67|"} << QStringList{"keyboardClick(67,Down)"};
    // IOS codes go through the same conversion that fixedTables checks: 10 -> 36 and 57 -> 55.
    QTest::newRow("IOS") << "IOS" << QStringList{"3|Key|Down|10|", "3|Key|Down|57|"}
                         << QStringList{"keyboardClick(36,Down)", "keyboardClick(55,Down)"};
    // Press becomes a Down followed by an Up with the code as sent. No ADR conversion is applied,
    // so 67 stays 67 instead of becoming 51.
    QTest::newRow("press ignores device") << "ADR" << QStringList{"3|Key|Press|67|x|"}
                                          << QStringList{"keyboardClick(67,Down)", "keyboardClick(67,Up)"};
    // A message is ignored unless the first field is 3, the second is exactly "Key", and a code
    // field is present.
    QTest::newRow("not a key message") << "MAC" << QStringList{"3|KeySYS|Down|1|", "4|Key|Down|1|", "3|Key|Down"}
                                       << QStringList{};
    // A code that does not parse as a number is used as 0.
    QTest::newRow("non-numeric code counts as 0") << "MAC" << QStringList{"3|Key|Down|x|"}
                                                  << QStringList{"keyboardClick(0,Down)"};
}

void TestKeyCodes::handler()
{
    QFETCH(QString, device);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, calls);
    RecordingDesktop desktop;
    KeyboardState state;
    // A new KeyEventHandler is built for each message, but all of them share one KeyboardState.
    // Anything carried from one message to the next has to live in state.
    for (const QString &m : std::as_const(messages))
        KeyEventHandler(device, &state).onKeyEventReceived(m);
    // Calls can arrive after onKeyEventReceived returns. The test waits for the expected count and
    // then settles, so any extra late call still shows up in the comparison.
    QVERIFY(QTest::qWaitFor([&] { return desktop.calls.size() >= calls.size(); }, 5000));
    settle();
    QCOMPARE(desktop.calls, calls);
}

QTEST_MAIN(TestKeyCodes)
#include "test_key_codes.moc"
