// Viewer input translation: mapping, gestures, keys per remote kind, chords, interception.
#include <QtTest>

#include "viewer/viewer_input.h"

namespace {
// Stands in for the remote end. Each callback reads a field of this Rig when it is called, so a
// test can change the screen size or the remote kind between calls and the next call sees the new
// value. Every message the input emits is appended to sent.
struct Rig {
    int w = 1920, h = 1080;
    QString device = QStringLiteral("MAC");
    QStringList sent;
    // The lambdas capture this, so they read the fields of the Rig they were built in. The fourth
    // callback always answers "0".
    ViewerInput in{ViewerInput::Remote{[this] { return w; }, [this] { return h; }, [this] { return device; },
                                       [] { return QStringLiteral("0"); }},
                   [this](const QString &m) { sent << m; }};
    // Returns the messages sent since the last call and clears them, so each comparison sees only
    // the calls made after the previous take().
    QStringList take()
    {
        QStringList s = sent;
        sent.clear();
        return s;
    }
};
// Local picture area used by every mapping call. A 1920x1080 remote fits it at 800x450 with 75 px
// bands above and below.
const QSizeF area(800, 600);

// Builds a key event. Side is always Left, and modifiers default to off.
ViewerKeyEvent key(ViewerKeyEvent::Type t, int k, QString text = {}, bool shift = false, bool ctrl = false,
                   bool alt = false, bool meta = false)
{
    ViewerKeyEvent e;
    e.type = t;
    e.key = k;
    e.text = std::move(text);
    e.shift = shift;
    e.control = ctrl;
    e.alt = alt;
    e.meta = meta;
    e.side = ViewerKeyEvent::Side::Left;
    return e;
}
using T = ViewerKeyEvent::Type;
}

class TestViewerInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Letterbox: 800*1080/1920 = 450 high, offset (600-450)/2 = 75. A tap at (400,300) maps to x =
    // 400/800*1920 = 960 and y = (300-75)/450*1080 = 540.
    void containMapping()
    {
        Rig r;
        r.in.onTapDown({400, 300}, area);
        QCOMPARE(r.in.fittedHeight(), 450.0);
        QCOMPARE(r.in.verticalOffset(), 75.0);
        QVERIFY(qAbs(r.in.fittedWidth() - 1066.67) < 0.01);
        QCOMPARE(r.in.horizontalOffset(), 0.0);
        // y = 50 lies above the picture: (50-75)/450*1080 = -60, which is sent unclamped.
        r.in.onTapDown({400, 50}, area);
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Down|960|540|Left|", "3|Mouse|Down|960|-60|Left|"}));
        // Pillar-boxed: a 1080x1920 portrait remote in the same area.
        r.w = 1080;
        r.h = 1920;
        r.in.onTapDown({400, 0}, area);
        // Portrait fit: 600*1080/1920 = 337.5 wide, offset 231.25. x = (400-231.25)/337.5*1080 =
        // 540.
        QCOMPARE(r.in.horizontalOffset(), (800 - 337.5) / 2);
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Down|540|0|Left|"}));
    }

    // With a width of 0 no mapping is possible. Down and Move are dropped, but Up and Wheel still
    // go out with coordinates 0,0, and a scroll of 1 becomes a wheel delta of 10.
    void noMappingBeforeScreenSize()
    {
        Rig r;
        r.w = 0;
        r.in.onTapDown({10, 10}, area);
        r.in.mouseMove({10, 10}, area);
        r.in.onTapUp();
        r.in.onScroll(1);
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Up|0|0|Left|", "3|Mouse|Wheel|0|0|10|"}));
    }

    // After a tap, the first hover move sends an extra Left Up at its own position (410/800*1920 =
    // 984) before the Move. Later moves send only Move.
    void tapThenHover()
    {
        Rig r;
        r.in.onTapDown({400, 300}, area);
        r.in.onTapUp();
        r.in.mouseMove({410, 300}, area);
        r.in.mouseMove({420, 300}, area);
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Down|960|540|Left|", "3|Mouse|Up|960|540|Left|",
                                        "3|Mouse|Up|984|540|Left|", "3|Mouse|Move|984|540|", "3|Mouse|Move|1008|540|"}));
    }

    void longPress_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<QStringList>("tail");
        // 1 local px = 2.4 remote px here: 3.75 local px -> 9 remote px, 4.2 -> 10.
        QTest::newRow("within 9 px: right click") << 3.75
            << QStringList{"3|Mouse|Up|969|540|Left|", "3|Mouse|Down|969|540|Right|", "3|Mouse|Up|969|540|Right|"};
        QTest::newRow("10 px away: plain release") << 4.2 << QStringList{"3|Mouse|Up|970|540|Left|"};
    }
    // A long press ends in a right click only if the pointer stayed within 9 remote px of the
    // press point. At 10 px it is an ordinary left release.
    void longPress()
    {
        QFETCH(double, dx);
        QFETCH(QStringList, tail);
        Rig r;
        r.device = QStringLiteral("PC");
        r.in.onTapDown({400, 300}, area);
        r.in.onLongPressStart();
        r.in.onLongPressMoveUpdate({400 + dx, 300});
        // Drops the Down and the long-press move messages so only the release sequence is
        // compared.
        r.take();
        r.in.onLongPressEnd();
        QCOMPARE(r.take(), tail);
        // After the press has ended, a long-press move update on a MAC remote still sends Drag, at
        // the mapped point (960,540).
        r.device = QStringLiteral("MAC");
        r.in.onLongPressMoveUpdate({400, 300});
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Drag|960|540|"}));
    }

    // Scroll deltas are multiplied by 10 and rounded: -40 gives -400 and 2.35 gives 24.
    void wheelThenDragSendsNothingUntilTap()
    {
        Rig r;
        r.in.onScroll(-40);    // wheel: negated vertical delta of 40
        r.in.onScroll(2.35);   // trackpad pan update
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Wheel|0|0|-400|", "3|Mouse|Wheel|0|0|24|"}));
        // Without a preceding tap-down, a pan sends nothing at all.
        r.in.onInteractionStart({100, 100}, area);
        r.in.onInteractionUpdate({120, 100}, area);
        r.in.onInteractionEnd();
        QVERIFY(r.take().isEmpty());
        r.in.onTapDown({400, 300}, area);
        // After a tap-down, the pan start repeats the Down. The update maps y = (310-75)/450*1080
        // = 564, and the end sends Up at the last mapped point.
        r.in.onInteractionStart({400, 300}, area);
        r.in.onInteractionUpdate({400, 310}, area);
        r.in.onInteractionEnd();
        QCOMPARE(r.take(), (QStringList{"3|Mouse|Down|960|540|Left|", "3|Mouse|Down|960|540|Left|",
                                        "3|Mouse|Move|960|564|", "3|Mouse|Up|960|564|Left|"}));
    }

    // mouseMoveDrag sends a MouseTrap at the mapped point. rightClick takes no area: (0,75) is the
    // top-left corner of the letterboxed picture, so it is sent as 0,0.
    void dropAndRightClick()
    {
        Rig r;
        r.in.mouseMoveDrag({400, 300}, area);
        r.in.rightClick(QPointF(0, 75));
        QCOMPARE(r.take(), (QStringList{"3|MouseTrap|960|540|", "3|Mouse|Down|0|0|Right|", "3|Mouse|Up|0|0|Right|"}));
    }

    void pcAltHandling()
    {
        Rig r;
        r.device = QStringLiteral("PC");
        // Option + a composed character: only the Press; the releases send nothing.
        r.in.keyRawPress(key(T::Down, Qt::Key_Alt, {}, false, false, true));
        // On PC, an Alt-composed character goes out as one Press with its text. The held Alt down
        // is not sent.
        r.in.keyRawPress(key(T::Down, Qt::Key_E, QStringLiteral("€"), false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_E, {}, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_Alt));
        QCOMPARE(r.take(), (QStringList{"3|Key|Press|0|€|"}));
        // Option tapped alone.
        r.in.keyRawPress(key(T::Down, Qt::Key_Alt, {}, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_Alt));
        QCOMPARE(r.take(), (QStringList{"3|KeySYS|Down|61|", "3|KeySYS|Up|61|"}));
        // Option held with an arrow: the Alt down is flushed first.
        r.in.keyRawPress(key(T::Down, Qt::Key_Alt, {}, false, false, true));
        r.in.keyRawPress(key(T::Down, Qt::Key_Left, {}, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_Left, {}, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_Alt));
        QCOMPARE(r.take(), (QStringList{"3|KeySYS|Down|61|", "3|KeySYS|Down|37|", "3|KeySYS|Up|37|", "3|KeySYS|Up|61|"}));
    }

    // On PC, Command+C sends the C down/up wrapped in Key 17 inside KeySYS 17. The Meta release
    // adds one more KeySYS Up, and control mode is off at the end.
    void pcCommandC()
    {
        Rig r;
        r.device = QStringLiteral("PC");
        r.in.keyRawPress(key(T::Down, Qt::Key_Meta, {}, false, false, false, true));
        r.in.keyRawPress(key(T::Down, Qt::Key_C, QStringLiteral("c"), false, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_C, {}, false, false, false, true));
        r.in.keyRawPress(key(T::Up, Qt::Key_Meta));
        QCOMPARE(r.take(), (QStringList{"3|KeySYS|Down|17|", "3|Key|Down|17|", "3|Key|Down|67|", "3|Key|Up|67|",
                                        "3|Key|Up|17|", "3|KeySYS|Up|17|", "3|KeySYS|Up|17|"}));
        QVERIFY(!r.in.controlMode());
    }

    // Each row is one Down on a PC remote. Shifted keys carry the trailing layout field (IT here).
    // Backspace goes as KeySYS despite having text, Return goes as a Press with its text, and an
    // unmapped key without text sends nothing.
    void pcKeys_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << false << QStringList{"3|Key|Press|0|a|"};
        QTest::newRow("shift+arrow") << int(Qt::Key_Up) << "" << true << QStringList{"3|KeySYS|Down|38|IT|"};
        QTest::newRow("shift key") << int(Qt::Key_Shift) << "" << true << QStringList{"3|KeySYS|Down|16|IT|"};
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << false << QStringList{"3|KeySYS|Down|8|"};
        QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << false << QStringList{"3|Key|Press|0|\r|"};
        QTest::newRow("escape") << int(Qt::Key_Escape) << "" << false << QStringList{"3|KeySYS|Down|27|"};
        QTest::newRow("arrow") << int(Qt::Key_Right) << "" << false << QStringList{"3|KeySYS|Down|39|"};
        QTest::newRow("unknown no text") << int(Qt::Key_F5) << "" << false << QStringList{};
    }
    void pcKeys()
    {
        QFETCH(int, k);
        QFETCH(QString, text);
        QFETCH(bool, shift);
        QFETCH(QStringList, expected);
        Rig r;
        r.device = QStringLiteral("PC");
        r.in.keyRawPress(key(T::Down, k, text, shift));
        QCOMPARE(r.take(), expected);
    }

    // MAC letters go as Key Down/Up with code 0 and no text, and Command and Tab go as KeySYS with
    // the layout field. IOS sends nothing for a letter, and ADR sends code -1 with the text, plus
    // an altgr release for Alt.
    void macAndOtherRemotes()
    {
        Rig r;
        r.in.keyRawPress(key(T::Down, Qt::Key_A, QStringLiteral("a")));
        r.in.keyRawPress(key(T::Up, Qt::Key_A));
        r.in.keyRawPress(key(T::Down, Qt::Key_Meta, {}, false, false, false, true));
        r.in.keyRawPress(key(T::Down, Qt::Key_Tab, {}, false, false, false, true));
        QCOMPARE(r.take(), (QStringList{"3|Key|Down|0|", "3|Key|Up|0|", "3|KeySYS|Down|55|IT|", "3|KeySYS|Down|48|IT|"}));
        // Not in the key-name table: dropped.
        r.in.keyRawPress(key(T::Down, Qt::Key_F19));
        QVERIFY(r.take().isEmpty());
        r.device = QStringLiteral("IOS");
        r.in.keyRawPress(key(T::Down, Qt::Key_A, QStringLiteral("a")));
        QVERIFY(r.take().isEmpty());
        r.device = QStringLiteral("ADR");
        r.in.keyRawPress(key(T::Down, Qt::Key_A, QStringLiteral("a")));
        r.in.keyRawPress(key(T::Up, Qt::Key_Alt));
        QCOMPARE(r.take(), (QStringList{"3|Key|Down|-1|a|IT|", "3|Key|Up|61|altgr|IT|"}));
    }

    // While the interceptor is active, a local Meta down is held back until an intercepted Cmd+Tab
    // arrives.
    void interception()
    {
        Rig r;
        r.in.keyboardLayout = QStringLiteral("US");
        r.in.setInterceptorActive(true);
        r.in.keyRawPress(key(T::Down, Qt::Key_Meta, {}, false, false, false, true));
        QVERIFY(r.take().isEmpty());
        r.in._onNativeKeyIntercepted(QStringLiteral("onInterceptedCmdTab"), QVariantMap{{"type", "DOWN"}});
        // The type match ignores case: "Down" counts as a down. Command is already held, so only
        // Tab is sent again. A payload of nullopt sends nothing.
        r.in._onNativeKeyIntercepted(QStringLiteral("onInterceptedCmdTab"), QVariantMap{{"type", "Down"}});
        r.in._onNativeKeyIntercepted(QStringLiteral("onInterceptedCmdTab"), QVariantMap{{"type", "up"}});
        r.in._onNativeKeyIntercepted(QStringLiteral("onInterceptedCmdTab"), std::nullopt);
        QCOMPARE(r.take(), (QStringList{"3|KeySYS|Down|55|US|", "3|KeySYS|Down|48|US|", "3|KeySYS|Down|48|US|",
                                        "3|KeySYS|Up|48|US|"}));
        // Stopping releases the Command the remote still holds.
        r.in._stopNativeCmdTabInterceptor();
        QCOMPARE(r.take(), (QStringList{"3|KeySYS|Up|55|US|"}));
        // Once stopped, an intercepted command-state event sends nothing.
        r.in._onNativeKeyIntercepted(QStringLiteral("onInterceptedCommandState"), QVariantMap{{"isDown", true}});
        QVERIFY(r.take().isEmpty());
    }

    // Hot keys are wrapped in Key 55 down/up, and sendWin wraps a text Press in KeySYS 91. The
    // special-key message is compared exactly as sent.
    void chords()
    {
        Rig r;
        r.in.sendHotKeys(8);
        r.in.sendWin(QStringLiteral("r"));
        r.in.sendCTRLALTCANC();
        QCOMPARE(r.take(), (QStringList{"3|Key|Down|55|", "3|Key|Down|8|", "3|Key|Up|8|", "3|Key|Up|55|",
                                        "3|KeySYS|Down|91|", "3|Key|Press|0|r|", "3|KeySYS|Up|91|",
                                        "3|SpecialKey|CTRLATLCANC|"}));
    }

    // For MAC without the flag the strip starts at x 765, so x 764 is outside. On PC with the
    // flag, x 710 near the top is inside but (790,551) is outside. On IOS with the flag, the
    // bottom edge y 600 is inside.
    void toolbarStrip()
    {
        const QSizeF max(800, 600);
        QVERIFY(ViewerInput::isPointerOnToolbar({765, 550}, max, false, QStringLiteral("MAC")));
        QVERIFY(!ViewerInput::isPointerOnToolbar({764, 10}, max, false, QStringLiteral("MAC")));
        QVERIFY(ViewerInput::isPointerOnToolbar({710, 10}, max, true, QStringLiteral("PC")));
        QVERIFY(!ViewerInput::isPointerOnToolbar({790, 551}, max, true, QStringLiteral("PC")));
        QVERIFY(ViewerInput::isPointerOnToolbar({790, 600}, max, true, QStringLiteral("IOS")));
    }
};

QTEST_MAIN(TestViewerInput)
#include "test_viewer_input.moc"
