// ParseMessages over a recording desktop-events plug-in and a fake session.
#include <QBuffer>
#include <QTest>

#include "control_fixture.h"

namespace {

// "b:" sends the rest as a binary message, "t:" as a text message.
void feed(ParseMessages &p, const QStringList &messages)
{
    // Only the "b:" prefix is checked. Every other message, including "t:", goes in as text, and
    // the first two characters are always removed.
    for (const QString &m : messages) {
        const bool binary = m.startsWith(QLatin1String("b:"));
        // The payload is passed as UTF-8 bytes together with the binary flag. Text and binary
        // messages are treated differently, as the text-versus-binary rows show.
        p.parseRTCMessages(m.mid(2).toUtf8(), binary);
    }
}

// Builds a cursor message: "6CUSTOM", then the hotspot x and y as two zero-padded digits each,
// then the PNG bytes of a 4x6 image in one colour. That puts 7 + 4 = 11 characters before the
// image, which is why cursorShapeOnce compares against mid(11).
QString pngCursorText(int hx, int hy, QColor color)
{
    QImage img(4, 6, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QStringLiteral("6CUSTOM%1%2").arg(hx, 2, 10, QLatin1Char('0')).arg(hy, 2, 10, QLatin1Char('0')) +
           QString::fromLatin1(bytes);
}

}

// Each data-driven slot runs once per row of its _data partner. Each test builds its own
// FakeSession, and most also build a RecordingDesktop, so recorded calls and events start out
// empty.
class TestParseMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Calls still queued from the previous test must not reach this one's recorder.
    void init() { settle(); }
    void dispatch_data();
    void dispatch();
    void scaleFactorAndButtonState();
    void cursorShapeOnce();
    void mouseTrap_data();
    void mouseTrap();
    void changeActiveMonitor();
    void changeActiveMonitorWithoutVideoSender();
    void routing();
    void invalidUtf8Dropped();
    void roleGate_data();
    void roleGate();
    void sendMeFileOnViewer();
    void parserDestroyedWhileWaiting();
};

// Columns: the session's role and remote device, the display (width and
// origin), the messages, and what must follow: injected calls, messages sent
// back, and session/route events.
void TestParseMessages::dispatch_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    // none stands for an expected empty list in any of the three result columns.
    const QStringList none;
    const QString host = QStringLiteral("host"), viewer = QStringLiteral("viewer");
    const QString MAC = QStringLiteral("MAC"), PC = QStringLiteral("PC");

    // Mouse coordinates with display origin and scale.
    QTest::newRow("move, origin, empty width") << host << MAC << 1920 << QPoint(1920, 0)
        << QStringList{"b:3|Mouse|Move|100|50||"} << QStringList{"moveMouse(2020,50)"} << none << none;
    // A width of 960 on a display 1920 wide gives a factor of 2: 960 * 2 + 1920 = 3840, and 540 *
    // 2 = 1080.
    QTest::newRow("move, width 960 on 1920") << host << MAC << 1920 << QPoint(1920, 0)
        << QStringList{"b:3|Mouse|Move|960|540|960|"} << QStringList{"moveMouse(3840,1080)"} << none << none;
    // The factor is 1000 / 400 = 2.5. Then 1 * 2.5 = 2.5 rounds to 3, and 3 * 2.5 = 7.5 rounds to
    // 8.
    QTest::newRow("move rounds half away from zero") << host << MAC << 1000 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|1|3|400|"} << QStringList{"moveMouse(3,8)"} << none << none;
    // A drag with an empty width reuses the factor of 2 set by the move before it, so 10 * 2 = 20.
    QTest::newRow("drag keeps last factor") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|960|540|960|", "b:3|Mouse|Drag|10|10||"}
        << QStringList{"moveMouse(1920,1080)", "dragMouse(20,20)"} << none << none;
    // A plain move with an empty width resets the factor to 1. Button events with an empty width
    // then use that factor, so 10 stays 10.
    QTest::newRow("button keeps factor 1 after plain move") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|960|540|960|", "b:3|Mouse|Move|1|1||", "b:3|Mouse|Down|10|10|Left||",
                       "b:3|Mouse|Up|10|10|Left||"}
        << QStringList{"moveMouse(1920,1080)", "moveMouse(1,1)", "clickMouse(10,10,Down,Left)",
                       "clickMouse(10,10,Up,Left)"} << none << none;
    // A button width of 960 gives a factor of 2, and the origin is added: 10 * 2 + 100 = 120, and
    // 10 * 2 + 200 = 220.
    QTest::newRow("button with width") << host << MAC << 1920 << QPoint(100, 200)
        << QStringList{"b:3|Mouse|Down|10|10|Right|960|"} << QStringList{"clickMouse(120,220,Down,Right)"} << none << none;
    // While a button is held, a Move is injected as a drag. After the Up it becomes a plain move
    // again.
    QTest::newRow("drag after down, move after up") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Down|10|10|Left||", "b:3|Mouse|Move|20|20||", "b:3|Mouse|Up|20|20|Left||",
                       "b:3|Mouse|Move|30|30||"}
        << QStringList{"clickMouse(10,10,Down,Left)", "dragMouse(20,20)", "clickMouse(20,20,Up,Left)",
                       "moveMouse(30,30)"} << none << none;
    // Holding the right button also turns moves into drags, not only the left.
    QTest::newRow("right down also drags") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Down|1|1|Right||", "b:3|Mouse|Move|2|2||"}
        << QStringList{"clickMouse(1,1,Down,Right)", "dragMouse(2,2)"} << none << none;
    // A "null" coordinate drops the whole event, for moves and for button events alike.
    QTest::newRow("move null ignored") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|null|null||", "b:3|Mouse|Down|null|null|Left||"} << none << none << none;
    // A move needs its width field. Too few fields, a non-numeric x, or a non-numeric width each
    // drop the message.
    QTest::newRow("move without width field dropped") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|1|1", "b:3|Mouse|Move|x|1||", "b:3|Mouse|Move|1|1|abc|"} << none << none << none;
    // With a width of 1 the factor is 1920, and 2000000000 * 1920 is far beyond the int range, so
    // nothing is injected.
    QTest::newRow("move far out of range dropped") << host << MAC << 1920 << QPoint(0, 0)
        << QStringList{"b:3|Mouse|Move|2000000000|1|1|"} << none << none << none;

    // Wheel: delta / 200 rounded; x and y as received.
    QTest::newRow("wheel") << host << MAC << 1920 << QPoint(1920, 0)
        << QStringList{"b:3|Mouse|Wheel|5|5|1000|", "b:3|Mouse|Wheel|5|5|90|", "b:3|Mouse|Wheel|5|5|-300|",
                       "b:3|Mouse|Wheel|5|5|100|"}
        << QStringList{"wheelMouse(5,5,5)", "wheelMouse(5,5,0)", "wheelMouse(5,5,-2)", "wheelMouse(5,5,1)"} << none << none;

    // System keys.
    QTest::newRow("KeySYS 4 fields injected, 3 ignored") << host << MAC << 1920 << QPoint()
        << QStringList{"b:3|KeySYS|Down|55", "b:3|KeySYS|Down", "b:3|KeySYS|Up|55|it-IT|"}
        << QStringList{"keyboardClick(55,Down)", "keyboardClick(55,Up)"} << none << none;
    // From PC, KeySYS codes are converted, while from MAC they pass unchanged. 112 gives 122, the
    // same value findKeyCode returns for "f1".
    QTest::newRow("KeySYS from PC") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|KeySYS|Down|37|", "b:3|KeySYS|Down|17|", "b:3|KeySYS|Down|112|", "b:3|KeySYS|Down|20|"}
        << QStringList{"keyboardClick(123,Down)", "keyboardClick(55,Down)", "keyboardClick(122,Down)",
                       "keyboardClick(57,Down)"} << none << none;
    // Code 19 and a non-numeric code inject nothing, but 500 passes through unchanged.
    QTest::newRow("KeySYS from PC without a macOS key dropped") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|KeySYS|Down|19|", "b:3|KeySYS|Down|x|", "b:3|KeySYS|Down|500|"} << QStringList{"keyboardClick(500,Down)"}
        << none << none;

    // Keys (conversion per device kind).
    QTest::newRow("PC key a") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|65|a|"} << QStringList{"keyboardClick(0,Down)"} << none << none;
    // A control character (0x16) in the character field still resolves through key code 86.
    QTest::newRow("PC Ctrl+V by key") << host << PC << 1920 << QPoint()
        << QStringList{QStringLiteral("b:3|Key|Down|86|") + QChar(0x16) + QStringLiteral("|")}
        << QStringList{"keyboardClick(9,Down)"} << none << none;
    QTest::newRow("PC comma") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|188|,|"} << QStringList{"keyboardClick(43,Down)"} << none << none;
    QTest::newRow("PC space") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|49||"} << QStringList{"keyboardClick(49,Down)"} << none << none;
    // "é" has no entry of its own, so key code 186 decides. asciicodes names 186 "è", and keyCode
    // maps "è" to 33.
    QTest::newRow("PC unknown character falls back to its key") << host << PC << 1920 << QPoint()
        << QStringList{QStringLiteral("b:3|Key|Down|186|é|")} << QStringList{"keyboardClick(33,Down)"} << none << none;
    // These names are missing from keyCode and resolve the same way findKeyCode resolves "f1" and
    // "F12".
    QTest::newRow("PC F5 and page up") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|116||", "b:3|Key|Down|33||"}
        << QStringList{"keyboardClick(96,Down)", "keyboardClick(116,Down)"} << none << none;
    // Unlike KeySYS 500, a Key code with no mapping is not passed through. Both 19 and 600 inject
    // nothing.
    QTest::newRow("PC key without a macOS key dropped") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|19||", "b:3|Key|Down|600||"} << none << none << none;
    QTest::newRow("MAC key unchanged") << host << MAC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|12|"} << QStringList{"keyboardClick(12,Down)"} << none << none;
    // The ADR conversion applies to Down and Up alike (67 -> 51, 68 -> 49, as in fixedTables).
    // Fields after the character are ignored.
    QTest::newRow("ADR backspace") << host << QStringLiteral("ADR") << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|67|x|IT|", "b:3|Key|Up|68|x|IT|"}
        << QStringList{"keyboardClick(51,Down)", "keyboardClick(49,Up)"} << none << none;
    QTest::newRow("IOS backspace") << host << QStringLiteral("IOS") << 1920 << QPoint()
        << QStringList{"b:3|Key|Down|127|"} << QStringList{"keyboardClick(51,Down)"} << none << none;
    // Press gives a Down followed by an Up. A sixth field, when present, replaces the code: 5 is
    // used instead of 0.
    QTest::newRow("press") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|Key|Press|0|x|", "b:3|Key|Press|0|x|5|"}
        << QStringList{"keyboardClick(0,Down)", "keyboardClick(0,Up)", "keyboardClick(5,Down)", "keyboardClick(5,Up)"}
        << none << none;
    QTest::newRow("key with too few fields") << host << MAC << 1920 << QPoint()
        << QStringList{"b:3|Key|Down"} << none << none << none;
    // The KeySYS Down for 165 stays held while Key 192 goes down and up, and is released by its
    // own KeySYS Up. The Key path also maps 165 to the same 61.
    QTest::newRow("AltGr held across messages") << host << PC << 1920 << QPoint()
        << QStringList{"b:3|KeySYS|Down|165|", "b:3|Key|Down|192||", "b:3|Key|Up|192||", "b:3|KeySYS|Up|165|",
                       "b:3|Key|Down|165||", "b:3|Key|Up|165||"}
        << QStringList{"keyboardClick(61,Down)", "keyboardClick(41,Down)", "keyboardClick(41,Up)",
                       "keyboardClick(61,Up)", "keyboardClick(61,Down)", "keyboardClick(61,Up)"} << none << none;

    // Special keys.
    QTest::newRow("special keys") << host << MAC << 1920 << QPoint()
        << QStringList{"b:3|SpecialKey|ShowDesktop|", "b:3|SpecialKey|CMDTAB|", "b:3|SpecialKey|WINTAB|",
                       "b:3|SpecialKey|WinKey|", "b:3|SpecialKey|CTRLATLCANC|"}
        << QStringList{"keyboardClick(103,Press)", "keyboardClickCommandPressed(48)", "keyboardClick(101,Press)"}
        << none << none;

    // Clipboard.
    QTest::newRow("clipboard on host") << host << MAC << 1920 << QPoint()
        << QStringList{QStringLiteral("b:4città|x")} << none << none << QStringList{QStringLiteral("clipboard(città|x)")};
    QTest::newRow("clipboard on viewer (GetClip answer)") << viewer << MAC << 1920 << QPoint()
        << QStringList{"b:4hello"} << none << none << QStringList{"clipboard(hello)"};

    // Text versus binary.
    QTest::newRow("text reconnect, binary same, text input") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|CReconnect|", "b:0|CReconnect|", "t:3|Mouse|Move|1|1||"} << none << none
        << QStringList{"reconnect(10)"};
    // On the host, input acts only when binary. The same messages sent as text do nothing, and
    // since dispatch requires refusedCount to stay 0, they are not counted as refused either.
    QTest::newRow("text input on host does nothing") << host << MAC << 1920 << QPoint()
        << QStringList{"t:3|Mouse|Move|1|1||", "t:3|Key|Down|12|"} << none << none << none;

    // Screen information.
    QTest::newRow("Req|Screen answered") << host << MAC << 1920 << QPoint()
        << QStringList{"t:0|Req|Screen"} << none << QStringList{"0|Info|Screen|1920|1080|0|0|2|"} << none;
    // Only an Info|Screen with enough numeric fields becomes a screen event. A non-numeric width
    // or too few fields drops the message.
    QTest::newRow("Info|Screen on viewer") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|Info|Screen|1280|800|0|1|2|", "t:0|Info|Screen|x|800|", "t:0|Info|Screen|5|"}
        << none << none << QStringList{"screen(1280,800)"};
    QTest::newRow("RMonRes and GUI ignored") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|RMonRes|", "t:0|GUI|", "t:0|GetClip|"} << none << none << none;
    // On the viewer, a display change is answered by asking the host for its screen again.
    QTest::newRow("CHMon asks for the screen") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|CHMon|"} << none << QStringList{"0|Req|Screen"} << none;

    // Viewer reactions.
    QTest::newRow("CCloseTU") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|CCloseTU|"} << none << none << QStringList{"reconnect(10)", "navigateBack"};
    QTest::newRow("CCloseTR and IS") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|CCloseTR|", "t:0|CCloseIS|"} << none << none
        << QStringList{"reconnect(6)", "navigateBack", "reconnect(6)", "navigateBack"};
    QTest::newRow("CClose") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:0|CClose|"} << none << none << QStringList{"controlClosed"};

    // Host commands.
    QTest::newRow("CCall") << host << MAC << 1920 << QPoint()
        << QStringList{"t:0|Exec|CCall|"} << none << none << QStringList{"resetChat", "closeHost"};
    QTest::newRow("reboot and update hooks") << host << MAC << 1920 << QPoint()
        << QStringList{"t:0|Exec|CReboot|", "t:0|Exec|CAutoUpdate|"} << none << none
        << QStringList{"rebootHelper", "autoUpdate"};
    QTest::newRow("UAreFreezed") << host << MAC << 1920 << QPoint()
        << QStringList{"t:0|UAreFreezed|"} << none << none << QStringList{"closeGrabVideo"};

    // File browser routing.
    QTest::newRow("file browser requests on host") << host << MAC << 1920 << QPoint()
        << QStringList{"t:0|DFile|/tmp/a.txt", "t:0|GListFile|/|", "t:7R#/tmp/x", "t:0|MkDir|/tmp/n|",
                       "t:0|RFile|/a|/b"}
        << none << none
        << QStringList{"browser(DeleteFile)", "browser(ListRequest)", "browser(DeleteFolders)", "browser(MakeDir)",
                       "browser(Rename)"};
    QTest::newRow("file browser answers on viewer") << viewer << MAC << 1920 << QPoint()
        << QStringList{"t:7L/home#a", "t:2L/home\nb", "t:0|DropPath|/tmp/|"} << none << none
        << QStringList{"browser(Listing)", "browser(Listing)", "browser(DropPath)"};
}

void TestParseMessages::dispatch()
{
    QFETCH(QString, role);
    QFETCH(QString, device);
    QFETCH(int, width);
    QFETCH(QPoint, origin);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);

    RecordingDesktop desktop;
    FakeSession s;
    // Any role other than "host" makes this session the viewer end.
    s.controlled = role == QLatin1String("host");
    s.device = device;
    s.width = width;
    s.origin = origin;
    ParseMessages p(&s);
    // The routes must be recorded before the first message is fed, or the routed events would be
    // missed.
    recordRoutes(p, s);
    feed(p, messages);
    // Calls can arrive after parseRTCMessages returns. The test waits for the expected count and
    // then settles, so extra late calls also fail the comparison.
    QVERIFY(QTest::qWaitFor([&] { return desktop.calls.size() >= calls.size(); }, 5000));
    settle();

    QCOMPARE(desktop.calls, calls);
    QCOMPARE(s.sent, sent);
    QStringList routed;
    // Every message also reaches the transfer route (see routing), so "files(" events are filtered
    // out and only the other routes are compared.
    for (const QString &e : std::as_const(s.events)) {
        if (!e.startsWith(QLatin1String("files(")))
            routed << e;
    }
    QCOMPARE(routed, events);
    // No dispatch row counts as refused, not even the ones that are ignored.
    QCOMPARE(p.refusedCount(), 0);
}

void TestParseMessages::scaleFactorAndButtonState()
{
    RecordingDesktop desktop;
    FakeSession s;
    ParseMessages p(&s);
    // A new parser starts with a factor of 1 and no button held.
    QCOMPARE(p.scaleFactor(), 1.0);
    QCOMPARE(p.buttonHeld(), false);
    // 960 against the default session width gives 2, so that default is 1920.
    p.parseRTCMessages(QByteArray("3|Mouse|Move|960|540|960|"), true);
    QCOMPARE(p.scaleFactor(), 2.0);
    // A drag keeps the factor, while a plain move with an empty width resets it to 1.
    p.parseRTCMessages(QByteArray("3|Mouse|Drag|1|1||"), true);
    QCOMPARE(p.scaleFactor(), 2.0);
    p.parseRTCMessages(QByteArray("3|Mouse|Move|1|1||"), true);
    QCOMPARE(p.scaleFactor(), 1.0);
    p.parseRTCMessages(QByteArray("3|Mouse|Down|1|1|Left||"), true);
    QVERIFY(p.buttonHeld());
    // An Up with a different button from the Down still clears the held state.
    p.parseRTCMessages(QByteArray("3|Mouse|Up|1|1|Right||"), true);
    QVERIFY(!p.buttonHeld());

    // aspectRatio: finite S / W, else 1.
    QCOMPARE(p.aspectRatio(960), 2.0);
    QCOMPARE(p.aspectRatio(0), 1.0);
    QCOMPARE(p.aspectRatio(-5), 1.0);
    // A session width of 0 also falls back to 1.
    s.width = 0;
    QCOMPARE(p.aspectRatio(960), 1.0);
}

void TestParseMessages::cursorShapeOnce()
{
    FakeSession s;
    // Cursor messages act only on the viewer end; roleGate refuses them on the host.
    s.controlled = false;
    ParseMessages p(&s);
    const QString red = pngCursorText(3, 5, Qt::red);
    p.parseRTCMessages(red.toUtf8(), true);
    // Sending the identical message again raises no second event, because the parser keeps the
    // last cursor text and compares against it.
    p.parseRTCMessages(red.toUtf8(), true);
    QCOMPARE(s.events, QStringList{"cursor(3,5,4x6)"});
    // lastCursorText holds what follows the 11-character prefix, that is, the image data only.
    QCOMPARE(p.lastCursorText(), red.mid(11));
    // A different image updates again; bad hotspot or unreadable image is dropped.
    p.parseRTCMessages(pngCursorText(0, 0, Qt::blue).toUtf8(), true);
    // These messages are dropped: the hotspot "x3" is not a number, "not-an-image" cannot be
    // loaded, and "6CUSTOM03" is too short to hold both coordinates.
    p.parseRTCMessages(QByteArray("6CUSTOMx305abc"), true);
    p.parseRTCMessages(QByteArray("6CUSTOM0305not-an-image"), true);
    p.parseRTCMessages(QByteArray("6CUSTOM03"), true);
    QCOMPARE(s.events, (QStringList{"cursor(3,5,4x6)", "cursor(0,0,4x6)"}));
}

void TestParseMessages::mouseTrap_data()
{
    // The path is what the desktop reports for the place under the pointer. An invalid QVariant
    // stands for no answer at all.
    QTest::addColumn<QVariant>("path");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("folder") << QVariant(QStringLiteral("/Users/op/Documents")) << QStringList{"0|DropPath|/Users/op/Documents|"}
                            << QStringList{};
    // An empty path is replaced by a desktop folder ending in '/'.
    QTest::newRow("empty: desktop") << QVariant(QStringLiteral("")) << QStringList{"0|DropPath|/home/op/Desktop/|"}
                                    << QStringList{};
    // With no path, nothing is sent and a notice event is raised instead.
    QTest::newRow("none: notice") << QVariant() << QStringList{}
                                  << QStringList{"notice(Non trovo il path di destinazione,1)"};
}

void TestParseMessages::mouseTrap()
{
    QFETCH(QVariant, path);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);
    RecordingDesktop desktop;
    desktop.mousePath = path;
    FakeSession s;
    ParseMessages p(&s);
    recordRoutes(p, s);
    // The click lands at 100,201, not at the 10,10 in the message, because it uses the coordinates
    // the desktop reports to getMouseCoords.
    p.parseRTCMessages(QByteArray("3|MouseTrap|10|10|"), true);
    // The path query is the last step of the trap, so the test waits on it before checking
    // anything else.
    QVERIFY(QTest::qWaitFor([&] { return desktop.queries.contains(QStringLiteral("getMousePath")); }, 5000));
    settle();
    // The coordinates are queried first and the path second.
    QCOMPARE(desktop.queries, (QStringList{"getMouseCoords", "getMousePath"}));
    QCOMPARE(desktop.calls, (QStringList{"clickMouse(100,201,Down,Left)", "clickMouse(100,201,Up,Left)"}));
    QCOMPARE(s.sent, sent);
    // Transfer-route events are removed, since every message produces one.
    s.events.removeIf([](const QString &e) { return e.startsWith(QLatin1String("files(")); });
    QCOMPARE(s.events, events);
}

void TestParseMessages::changeActiveMonitor()
{
    FakeSession s;
    ParseMessages p(&s);
    // The QString overload takes the message as text.
    p.parseRTCMessages(QStringLiteral("0|ChangeActiveMonitor|1|"));
    QCOMPARE(s.sent, QStringList{"0|CHMon|"});  // first one at once
    // A second CHMon and an Info|Screen for display 1 (1280x1024) arrive later, not during the
    // call itself.
    QVERIFY(QTest::qWaitFor([&] { return s.sent.size() >= 3; }, 5000));
    settle();
    QCOMPARE(s.sent, (QStringList{"0|CHMon|", "0|CHMon|", "0|Info|Screen|1280|1024|0|1|2|"}));
    // The selected display is set before the local stream is created, and the track is replaced
    // last.
    QCOMPARE(s.events, (QStringList{"setSelectedDisplay(1)", "createLocalStream(1)", "replaceVideoSenderTrack"}));
    QCOMPARE(s.selected, 1);

    // A display that does not exist is refused.
    s.sent.clear();
    // A non-numeric display index is refused as well, and neither message sends anything.
    p.parseRTCMessages(QStringLiteral("0|ChangeActiveMonitor|7|"));
    p.parseRTCMessages(QStringLiteral("0|ChangeActiveMonitor|x|"));
    settle();
    QCOMPARE(s.sent, QStringList{});
}

void TestParseMessages::changeActiveMonitorWithoutVideoSender()
{
    FakeSession s;
    s.videoSender = false;
    ParseMessages p(&s);
    p.parseRTCMessages(QStringLiteral("0|ChangeActiveMonitor|0|"));
    // The track replacement still happens without a video sender. The extra 500 ms wait checks
    // that no later CHMon or Info|Screen follows the first one.
    QVERIFY(QTest::qWaitFor([&] { return s.events.contains(QStringLiteral("replaceVideoSenderTrack")); }, 5000));
    QTest::qWait(500);
    QCOMPARE(s.sent, QStringList{"0|CHMon|"});
}

void TestParseMessages::routing()
{
    FakeSession s;
    ParseMessages p(&s);
    recordRoutes(p, s);
    // Every message reaches the transfer code first, then chat sees it.
    p.parseRTCMessages(QStringLiteral("5{\"msg\":\"hi\"}"));
    // Binary messages reach the transfer route too, tagged "bin". Each recorded payload is cut to
    // 20 characters. Only the "5" message also goes to chat.
    p.parseRTCMessages(QByteArray("1H0123"), true);
    p.parseRTCMessages(QStringLiteral("0{\"Command\":\"SendMeFile\",\"Fname\":\"/a\"}"));
    QCOMPARE(s.events, (QStringList{"files(text,5{\"msg\":\"hi\"})", "chat", "files(bin,1H0123)",
                                    "files(text,0{\"Command\":\"SendMeF)"}));
}

void TestParseMessages::invalidUtf8Dropped()
{
    RecordingDesktop desktop;
    FakeSession s;
    ParseMessages p(&s);
    recordRoutes(p, s);
    // The trailing 0xff makes the bytes invalid UTF-8. Nothing is injected, but the transfer route
    // has already received the message.
    p.parseRTCMessages(QByteArray("3|Mouse|Move|1|1||\xff"), true);
    settle();
    QCOMPARE(desktop.calls, QStringList{});
    QCOMPARE(s.events.size(), 1);  // the transfer code still sees the raw bytes
    QVERIFY(s.events[0].startsWith(QLatin1String("files(bin,")));
}

// Messages that act on this machine for the remote operator: obeyed only on
// the controlled end, and there not at all with viewing only.
void TestParseMessages::roleGate_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("refused");
    const QStringList operatorMessages{
        "b:3|Mouse|Move|1|1||", "b:3|Mouse|Down|1|1|Left||", "b:3|Mouse|Wheel|1|1|400|", "b:3|KeySYS|Down|55|",
        "b:3|Key|Down|12|", "b:3|Key|Press|0|x|", "b:3|SpecialKey|CMDTAB|", "b:3|MouseTrap|1|1|",
        "t:0|Exec|CReboot|", "t:0|Exec|CAutoUpdate|", "t:0|UAreFreezed|", "t:0|GListFile|/|", "t:0|DFile|/etc/x.conf",
        "t:0|MkDir|/tmp/q|", "t:0|RFile|/a|/b", "t:7R#/home"};
    // On the viewer, all 16 operator messages plus CCall and ChangeActiveMonitor are refused: 16 +
    // 2 = 18.
    QTest::newRow("viewer") << QStringLiteral("viewer")
        << (operatorMessages + QStringList{"t:0|Exec|CCall|", "t:0|ChangeActiveMonitor|1|"})
        << QStringList{} << QStringList{} << 18;
    // With viewing only, the 16 operator messages and the clipboard write are refused (17). The
    // screen request, the display change, CCall and chat still act.
    QTest::newRow("host, viewing only") << QStringLiteral("viewonly")
        << (operatorMessages + QStringList{"b:4secret", "t:0|Req|Screen", "t:0|ChangeActiveMonitor|1|",
                                           "t:0|Exec|CCall|", "t:5{}"})
        << QStringList{"0|Info|Screen|1920|1080|0|0|2|", "0|CHMon|", "0|CHMon|", "0|Info|Screen|1280|1024|0|1|2|"}
        << QStringList{"resetChat", "closeHost", "chat"} << 17;
    // On the host, all 8 messages meant for a viewer are refused.
    QTest::newRow("viewer reactions on host") << QStringLiteral("host")
        << QStringList{"t:0|Info|Screen|1|1|0|0|1|", "t:0|CClose|", "t:0|CReconnect|", "t:0|CCloseTU|",
                       "t:0|CHMon|", "t:7L/x#y", "t:0|DropPath|/x|", "b:6CUSTOM0000abc"}
        << QStringList{} << QStringList{} << 8;
}

void TestParseMessages::roleGate()
{
    QFETCH(QString, role);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);
    QFETCH(int, refused);
    RecordingDesktop desktop;
    desktop.mousePath = QStringLiteral("/tmp");
    FakeSession s;
    // "viewonly" is a controlled session with viewOnly set.
    s.controlled = role != QLatin1String("viewer");
    s.viewOnly = role == QLatin1String("viewonly");
    ParseMessages p(&s);
    recordRoutes(p, s);
    int files = 0;
    // The transfer route is replaced by a counter, so no "files(" events appear in s.events.
    p.routes.files = [&files](const QByteArray &, bool) { ++files; };
    feed(p, messages);
    QVERIFY(QTest::qWaitFor([&] { return s.sent.size() >= sent.size(); }, 5000));
    QTest::qWait(200);  // a refused mouse trap would have queried the pointer by now
    settle();
    QCOMPARE(desktop.calls, QStringList{});
    QCOMPARE(desktop.queries, QStringList{});
    QCOMPARE(s.sent, sent);
    // The display-switch events from ChangeActiveMonitor are removed. The CHMon and Info|Screen
    // messages in sent already show that the switch happened.
    s.events.removeIf([](const QString &e) {
        return e.startsWith(QLatin1String("setSelectedDisplay")) || e.startsWith(QLatin1String("createLocalStream")) ||
               e.startsWith(QLatin1String("replaceVideo"));
    });
    QCOMPARE(s.events, events);
    QCOMPARE(p.refusedCount(), refused);
    if (role == QLatin1String("viewonly"))
        QCOMPARE(files, 0);  // a viewing-only host takes no file messages
    else
        QCOMPARE(files, messages.size());
}

void TestParseMessages::sendMeFileOnViewer()
{
    FakeSession s;
    s.controlled = false;
    ParseMessages p(&s);
    QStringList offered{"/Users/op/report.pdf"};
    // For SendMeFile, only paths listed in offered are handed to the transfer route.
    recordRoutes(p, s, &offered);
    p.parseRTCMessages(QStringLiteral(
        "0{\"Command\":\"SendMeFile\",\"CallerType\":\"H\",\"FileId\":\"abc\",\"Fname\":\"/Users/op/report.pdf\"}"));
    p.parseRTCMessages(QStringLiteral(
        "0{\"Command\":\"SendMeFile\",\"CallerType\":\"H\",\"FileId\":\"abd\",\"Fname\":\"/Users/op/.ssh/id_rsa\"}"));
    p.parseRTCMessages(QStringLiteral("0|SendMeFile|H|/etc/passwd|abe|/tmp|1|60000|"));
    // The pipe form is checked against offered the same way as the JSON form, so /etc/passwd is
    // refused and report.pdf passes.
    p.parseRTCMessages(QStringLiteral("0|SendMeFile|H|/Users/op/report.pdf|abf|/tmp|1|60000|"));
    p.parseRTCMessages(QStringLiteral(
        "0{\"Command\":\"ReceiveFile\",\"Fname\":\"/x\",\"DestPath\":\"/Users/op/Library\"}"));
    p.parseRTCMessages(QStringLiteral("0{\"Command\":\"InfoFile\",\"FileId\":\"abc\"}"));
    QStringList files;
    for (const QString &e : std::as_const(s.events))
        if (e.startsWith(QLatin1String("files(")))
            files << e;
    // Three messages pass: the offered file in JSON form, the offered file in pipe form, and
    // InfoFile. The other two path requests and ReceiveFile are refused, which makes 3.
    QCOMPARE(files, (QStringList{"files(text,0{\"Command\":\"SendMeF)", "files(text,0|SendMeFile|H|/User)",
                                 "files(text,0{\"Command\":\"InfoFil)"}));
    QCOMPARE(p.refusedCount(), 3);
}

void TestParseMessages::parserDestroyedWhileWaiting()
{
    RecordingDesktop desktop;
    desktop.mousePath = QStringLiteral("/tmp");
    FakeSession s;
    // The parser is created on the heap so it can be deleted while its work is still pending.
    auto *p = new ParseMessages(&s);
    p->parseRTCMessages(QByteArray("3|MouseTrap|1|1|"), true);
    p->parseRTCMessages(QStringLiteral("0|ChangeActiveMonitor|1|"));
    // The test waits for the trap's Down click, then deletes the parser while the Up click and the
    // second CHMon are still to come.
    QVERIFY(QTest::qWaitFor([&] { return desktop.calls.size() >= 1; }, 5000));
    delete p;
    // After the parser is gone, none of the pending steps may reach the desktop or the session
    // during this 900 ms wait.
    QTest::qWait(900);
    settle();
    QCOMPARE(desktop.calls, QStringList{"clickMouse(100,201,Down,Left)"});
    QCOMPARE(s.sent, QStringList{"0|CHMon|"});
}

QTEST_MAIN(TestParseMessages)
#include "test_parse_messages.moc"
