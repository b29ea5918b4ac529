// The desktop-events plug-in's channel contract over the recording backend:
// argument checks, dispatch, click state, key sequences, Caps Lock, the
// Command-Tab interception state and the dark flag.
#include <QtTest>

#include "backends/recording/recording_backend.h"
#include "core/method_channel.h"
#include "desktop_events/native_log.h"
#include "desktop_events/plugin.h"

using namespace desktop_events;

namespace {

// Result of one handler call; answered stays false if the responder was never invoked before
// call() returned.
struct Call {
    MethodReply reply;
    bool answered = false;
};

}

class TestDesktopEventsCore : public QObject {
    Q_OBJECT

    RecordingBackend *m_backend = nullptr;
    // Owns the backend that m_backend points into, so m_backend is valid only while this plug-in
    // lives and is replaced whenever make() runs.
    std::unique_ptr<TalvionRemoteDesktopEventsPlugin> m_plugin;
    // Fake clock handed to the plug-in through hooks.nowMs; tests set it before each call to steer
    // the click-count and Caps Lock timing rules.
    qint64 m_now = 0;
    // Log lines captured by the native log sink installed in init(), in the order they were
    // written.
    QStringList m_lines;
    // Method name and arguments of each notification the plug-in sent to the app side of the
    // channel.
    QList<std::pair<QString, QVariant>> m_notifications;

    // Runs handle() directly and copies the shared Call when it returns, so only a responder that
    // fires before handle() returns is seen; the shared_ptr keeps the target alive if it fires
    // later.
    Call call(const QString &method, const QVariant &args = {})
    {
        auto c = std::make_shared<Call>();
        m_plugin->handle(method, args, MethodResponder([c](MethodReply r) {
                             c->reply = std::move(r);
                             c->answered = true;
                         }));
        return *c;
    }

    // Builds a fresh plug-in over a new recording backend; sleeps are turned into "wait N" backend
    // events, so sequences with pauses run instantly and can be compared as text. A plug-in built
    // here is not attached to the channel; only init() attaches it.
    void make(qint64 loadedAt = 0)
    {
        m_now = loadedAt;
        auto backend = std::make_unique<RecordingBackend>();
        m_backend = backend.get();
        TalvionRemoteDesktopEventsPlugin::Hooks hooks;
        hooks.nowMs = [this]() { return m_now; };
        hooks.sleepMs = [this](int ms) { m_backend->recordWait(ms); };
        m_plugin = std::make_unique<TalvionRemoteDesktopEventsPlugin>(std::move(backend), hooks);
    }

    // Waits (bounded) for queued notifications to reach the app side.
    void drainNotifications(int expected)
    {
        // Notifications arrive through the event loop, so first wait for the count, then wait
        // briefly and compare again so a late extra notification still fails the test.
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.size(), expected, 5000);
        QTest::qWait(20);
        QCOMPARE(m_notifications.size(), expected);
    }

private Q_SLOTS:
    // Each test starts with a new plug-in at t=0, attached to the channel, and an app-side handler
    // that records every notification and answers success.
    void init()
    {
        m_lines.clear();
        m_notifications.clear();
        // The sink is installed before make() so lines written while the plug-in is being built
        // are captured too.
        setNativeLogSink([this](const QString &line) { m_lines.append(line); });
        make(0);
        m_plugin->attachChannel();
        MethodChannel app(QStringLiteral("talvion_remote_desktop_events"), MethodChannel::Side::App);
        app.setMethodCallHandler([this](const QString &m, const QVariant &a, const MethodResponder &r) {
            m_notifications.append({m, a});
            r.success();
        });
    }

    // The plug-in is destroyed before the sink is removed, so anything it logs while shutting down
    // still goes to m_lines.
    void cleanup()
    {
        m_plugin.reset();
        setNativeLogSink({});
    }

    // Columns: method, arguments, the first log line expected, and the exact backend events;
    // refused input is expected to give no events at all.
    void keyboardArgumentChecks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("events");
        using M = QVariantMap;
        // 70000 is refused while the "down" row in keySequences accepts 65535, so the accepted key
        // range is 0 to 65535.
        QTest::newRow("out of range") << "keyboardClick" << QVariant(M{{"key", 70000}, {"type", "Down"}})
                                      << "Keyboard key out of range for keyboardClick: 70000" << QStringList{};
        QTest::newRow("negative") << "keyboardClick" << QVariant(M{{"key", -1}, {"type", "Down"}})
                                  << "Keyboard key out of range for keyboardClick: -1" << QStringList{};
        QTest::newRow("no type") << "keyboardClick" << QVariant(M{{"key", 0}})
                                 << "Missing or invalid keyboard type for keyboardClick: {key: 0}" << QStringList{};
        // The type must be text; an integer type is refused even with a valid key, and the log
        // shows the whole map.
        QTest::newRow("type not text") << "keyboardClick" << QVariant(M{{"key", 3}, {"type", 1}})
                                       << "Missing or invalid keyboard type for keyboardClick: {key: 3, type: 1}"
                                       << QStringList{};
        // A textual key is refused as a key rather than as a type, even though the type here is
        // valid.
        QTest::newRow("key is text") << "keyboardClick" << QVariant(M{{"key", "a"}, {"type", "Down"}})
                                     << "Missing or invalid keyboard key for keyboardClick: {key: a, type: Down}"
                                     << QStringList{};
        QTest::newRow("no key") << "keyboardClickCommandPressed" << QVariant(M{})
                                << "Missing or invalid keyboard key for keyboardClickCommandPressed: {}"
                                << QStringList{};
        QTest::newRow("not a map") << "keyboardClick" << QVariant(QStringLiteral("junk"))
                                   << "Invalid keyboard arguments for keyboardClick: junk" << QStringList{};
        QTest::newRow("no arguments") << "keyboardClickShiftPressed" << QVariant()
                                      << "Invalid keyboard arguments for keyboardClickShiftPressed: null"
                                      << QStringList{};
        // The Shift variant takes only a key; its first log line is the Shift key (56) going down,
        // followed by the full wrapped sequence.
        QTest::newRow("shift needs no type")
            << "keyboardClickShiftPressed" << QVariant(M{{"key", 0}}) << "key 56 is down"
            << QStringList{"key 56 down", "wait 10", "key 0 down", "key 0 up", "key 56 up", "wait 10"};
        // A real value of 12.0 is accepted as key 12, unlike a fractional mouse coordinate in
        // mouseArgumentChecks.
        QTest::newRow("key as real") << "keyboardClick" << QVariant(M{{"key", 12.0}, {"type", "Down"}})
                                     << "key 12 is down" << QStringList{"key 12 down"};
    }

    // Even refused input gets an ok reply with a null value; the refusal shows only in the first
    // log line and in the missing backend events.
    void keyboardArgumentChecks()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, args);
        QFETCH(QString, line);
        QFETCH(QStringList, events);
        const Call c = call(method, args);
        QVERIFY(c.answered);
        QVERIFY(c.reply.ok());
        QVERIFY(c.reply.value.isNull());
        QVERIFY(!m_lines.isEmpty());
        QCOMPARE(m_lines.first(), line);
        QCOMPARE(m_backend->events, events);
    }

    // Backend events read "mouse T at x,y click N"; every row with an empty list expects the call
    // to be refused without touching the backend.
    void mouseArgumentChecks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<QStringList>("events");
        using M = QVariantMap;
        // A plain move is recorded as mouse event type 5 with click count 1.
        QTest::newRow("move") << "moveMouse" << QVariant(M{{"x", 10}, {"y", 20}})
                              << QStringList{"mouse 5 at 10,20 click 1"};
        QTest::newRow("move x text") << "moveMouse" << QVariant(M{{"x", "10"}, {"y", 20}}) << QStringList{};
        QTest::newRow("move y missing") << "moveMouse" << QVariant(M{{"x", 10}}) << QStringList{};
        // A fractional coordinate such as 1.5 is refused, as are text, a missing y and a list
        // instead of a map.
        QTest::newRow("move real") << "moveMouse" << QVariant(M{{"x", 1.5}, {"y", 20}}) << QStringList{};
        QTest::newRow("move list") << "moveMouse" << QVariant(QVariantList{1, 2}) << QStringList{};
        QTest::newRow("drag") << "dragMouse" << QVariant(M{{"x", -5}, {"y", 7}})
                              << QStringList{"mouse 6 at -5,7 click 1"};
        QTest::newRow("wheel") << "wheelMouse" << QVariant(M{{"x", 0}, {"y", 0}, {"delta", -3}})
                               << QStringList{"scroll -3"};
        // A delta of 2^40 is refused rather than scrolled.
        QTest::newRow("wheel huge") << "wheelMouse"
                                    << QVariant(M{{"x", 0}, {"y", 0}, {"delta", qlonglong(1) << 40}})
                                    << QStringList{};
        QTest::newRow("wheel no x") << "wheelMouse" << QVariant(M{{"y", 0}, {"delta", 1}}) << QStringList{};
        // A numeric click type is refused, and Middle is not an accepted button, so neither row
        // reaches the backend.
        QTest::newRow("click type int")
            << "moveMouseAndClick" << QVariant(M{{"x", 1}, {"y", 2}, {"type", 1}, {"button", "Left"}})
            << QStringList{};
        QTest::newRow("click middle")
            << "moveMouseAndClick" << QVariant(M{{"x", 1}, {"y", 2}, {"type", "Down"}, {"button", "Middle"}})
            << QStringList{};
        // Right down and Right up map to event types 3 and 4; Left uses 1 and 2 in the
        // double-click row.
        QTest::newRow("right down")
            << "moveMouseAndClick" << QVariant(M{{"x", 1}, {"y", 2}, {"type", "Down"}, {"button", "Right"}})
            << QStringList{"mouse 3 at 1,2 click 1"};
        QTest::newRow("right up")
            << "moveMouseAndClick" << QVariant(M{{"x", 1}, {"y", 2}, {"type", "Up"}, {"button", "Right"}})
            << QStringList{"mouse 4 at 1,2 click 1"};
        // The given 900,900 is not used: the double click happens at the backend pointer set in
        // the test, 40.4,30.2, shown as 40,30, as two down/up pairs with click counts 1 and then
        // 2.
        QTest::newRow("double click") << "doubleClick" << QVariant(M{{"x", 900}, {"y", 900}})
                                      << QStringList{"mouse 1 at 40,30 click 1", "mouse 2 at 40,30 click 1",
                                                     "mouse 1 at 40,30 click 2", "mouse 2 at 40,30 click 2"};
        // keyboardPress is accepted but does nothing on the backend.
        QTest::newRow("keyboardPress") << "keyboardPress" << QVariant(M{{"key", 1}}) << QStringList{};
    }

    // The pointer is set before the call because doubleClick takes its position from the backend
    // rather than from the arguments.
    void mouseArgumentChecks()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, args);
        QFETCH(QStringList, events);
        m_backend->pointer = QPointF(40.4, 30.2);
        const Call c = call(method, args);
        QVERIFY(c.answered);
        QVERIFY(c.reply.ok());
        QVERIFY(c.reply.value.isNull());
        QCOMPARE(m_backend->events, events);
    }

    // Trace: loaded at 1000, the down at 1600 is 600 ms later, so click 1; the down at 1900 is 300
    // ms after it, so click 2, and its up carries 2 as well; the down at 2500 is 600 ms after
    // 1900, so back to 1. In the second run, a down at 1200 is only 200 ms after loading and
    // already counts as click 2, so the load time acts like an earlier down.
    void clickState()
    {
        make(1000); // loaded at t=1000
        // Moves the clock to at, then sends a Left click of the given type at 5,6.
        auto click = [&](qint64 at, const char *type) {
            m_now = at;
            call(QStringLiteral("moveMouseAndClick"),
                 QVariantMap{{"x", 5}, {"y", 6}, {"type", QLatin1String(type)}, {"button", "Left"}});
        };
        click(1600, "Down"); // first click, more than 500 ms after load
        click(1650, "Up");
        click(1900, "Down"); // 300 ms after the previous down
        click(1950, "Up");
        click(2500, "Down"); // 600 ms later
        click(2550, "Up");
        QCOMPARE(m_backend->events,
                 (QStringList{"mouse 1 at 5,6 click 1", "mouse 2 at 5,6 click 1", "mouse 1 at 5,6 click 2",
                              "mouse 2 at 5,6 click 2", "mouse 1 at 5,6 click 1", "mouse 2 at 5,6 click 1"}));

        make(1000);
        click(1200, "Down"); // within 500 ms of loading
        QCOMPARE(m_backend->events, QStringList{"mouse 1 at 5,6 click 2"});
    }

    // Columns: method, arguments, the backend events and the complete list of log lines the call
    // must produce.
    void keySequences_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("lines");
        // Shift (56) wraps the key with 10 ms pauses after pressing and after releasing the
        // modifier; the pauses come from the sleepMs hook set up in make().
        QTest::newRow("shift") << "keyboardClickShiftPressed" << QVariantMap{{"key", 0}}
                               << QStringList{"key 56 down", "wait 10", "key 0 down", "key 0 up", "key 56 up", "wait 10"}
                               << QStringList{"key 56 is down", "key 0 is down", "key 0 is released",
                                              "key 56 is released"};
        // Command uses key 55 in exactly the same pattern as Shift.
        QTest::newRow("command") << "keyboardClickCommandPressed" << QVariantMap{{"key", 48}}
                                 << QStringList{"key 55 down", "wait 10", "key 48 down", "key 48 up", "key 55 up",
                                                "wait 10"}
                                 << QStringList{"key 55 is down", "key 48 is down", "key 48 is released",
                                                "key 55 is released"};
        // Press means down, a 15 ms pause, then up, logged as two lines.
        QTest::newRow("press") << "keyboardClick" << QVariantMap{{"key", 5}, {"type", "Press"}}
                               << QStringList{"key 5 down", "wait 15", "key 5 up"}
                               << QStringList{"key 5 is down", "key 5 is released"};
        // 65535, the top of the accepted range, is still sent.
        QTest::newRow("down") << "keyboardClick" << QVariantMap{{"key", 65535}, {"type", "Down"}}
                              << QStringList{"key 65535 down"} << QStringList{"key 65535 is down"};
        QTest::newRow("up") << "keyboardClick" << QVariantMap{{"key", 7}, {"type", "Up"}}
                            << QStringList{"key 7 up"} << QStringList{"key 7 is released"};
        // An unknown type such as Hold sends nothing and logs nothing.
        QTest::newRow("other type") << "keyboardClick" << QVariantMap{{"key", 7}, {"type", "Hold"}}
                                    << QStringList{} << QStringList{};
    }

    // m_lines is compared whole, so any extra log line fails the row.
    void keySequences()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, args);
        QFETCH(QStringList, events);
        QFETCH(QStringList, lines);
        call(method, args);
        QCOMPARE(m_backend->events, events);
        QCOMPARE(m_lines, lines);
    }

    // Key 57 never reaches the backend as a key: each accepted Down or Up sets the Caps Lock state
    // instead. Trace: Down at 10000 turns it on; Up at 10100, only 100 ms later, is ignored; Down
    // at 10400, 400 ms after the applied toggle, turns it off again.
    void capsLockDebounce()
    {
        make(0);
        auto caps = [&](qint64 at, const char *type) {
            m_now = at;
            call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 57}, {"type", QLatin1String(type)}});
        };
        // The log shows currentState=false, the state read from the recording backend at this
        // first toggle.
        caps(10000, "Down");
        caps(10100, "Up"); // 100 ms later: one toggle only
        caps(10400, "Down"); // 400 ms after the toggle: toggles back
        QCOMPARE(m_backend->events, (QStringList{"capslock set true", "capslock flags 0x10000", "capslock set false",
                                                 "capslock flags 0"}));
        QCOMPARE(m_lines,
                 (QStringList{"CapsLock native keyboardClick received type=Down, key=57",
                              "CapsLock native toggle requested, type=Down, currentState=false, nextState=true",
                              "CapsLock native toggle applied, nextState=true",
                              "CapsLock native keyboardClick received type=Up, key=57",
                              "CapsLock native toggle ignored by debounce, type=Up, deltaMs=100",
                              "CapsLock native keyboardClick received type=Down, key=57",
                              "CapsLock native toggle requested, type=Down, currentState=true, nextState=false",
                              "CapsLock native toggle applied, nextState=false"}));
    }

    // When setting the state fails, the plug-in logs the failure and falls back to a toggle event
    // that carries the new flags: 0 when turning off, 0x10000 when turning on.
    void capsLockFallback()
    {
        make(0);
        // The first toggle reads true from the system, so the next state is false.
        m_backend->capsLock = true; // the system's state is read once
        m_backend->capsLockSetFails = true;
        m_now = 5000;
        // Press also toggles; 5000 ms after load is far past the debounce.
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 57}, {"type", "Press"}});
        // The plug-in toggles from its own last state (false), so the second call turns Caps Lock
        // on even though the system still reports true.
        m_backend->capsLock = true; // ignored now: the last known state rules
        m_now = 6000;
        // 1000 ms after the first toggle, so this Up is not debounced.
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 57}, {"type", "Up"}});
        QCOMPARE(m_backend->events, (QStringList{"capslock set failed", "capslock toggle event 0",
                                                 "capslock set failed", "capslock toggle event 0x10000"}));
        QCOMPARE(m_lines,
                 (QStringList{"CapsLock native keyboardClick received type=Press, key=57",
                              "CapsLock native toggle requested, type=Press, currentState=true, nextState=false",
                              "Unable to set Caps Lock state to false: recording",
                              "IOHID Caps Lock toggle failed, falling back to flagsChanged event",
                              "CapsLock native keyboardClick received type=Up, key=57",
                              "CapsLock native toggle requested, type=Up, currentState=false, nextState=true",
                              "Unable to set Caps Lock state to true: recording",
                              "IOHID Caps Lock toggle failed, falling back to flagsChanged event"}));
    }

    // Expected replies with the recording backend's defaults, plus a second display added in
    // queries(); methods without a result answer null.
    void queries_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("hasFullAccessDisk") << "hasFullAccessDisk" << QVariant(false);
        QTest::newRow("hasScreenAccess") << "hasScreenAccess" << QVariant(true);
        QTest::newRow("hasAXIsProcessTrusted") << "hasAXIsProcessTrusted" << QVariant(true);
        QTest::newRow("getPlatformVersion") << "getPlatformVersion" << QVariant(QStringLiteral("Recording 1.0"));
        QTest::newRow("getUsername") << "getUsername" << QVariant(QStringLiteral("tester"));
        QTest::newRow("getCurrentDirectory") << "getCurrentDirectory" << QVariant(QDir::currentPath());
        QTest::newRow("getFinderControl") << "getFinderControl" << QVariant(QStringLiteral("1"));
        // Coordinates are written with at least one decimal: 512 becomes "512.0".
        QTest::newRow("getMouseCoords") << "getMouseCoords" << QVariant(QStringLiteral("512.0:300.5"));
        QTest::newRow("screenSize") << "screenSize" << QVariant(QStringLiteral("1512:982"));
        // Each entry reads id@width:height:x:y:scale; the first is the backend's default display
        // and the second is the one with id 7 added in queries().
        QTest::newRow("screenList")
            << "screenList" << QVariant(QStringList{"1@1512:982:0:0:2.0", "7@1920:1080:1512:-98:1.0"});
        QTest::newRow("keyboardPress") << "keyboardPress" << QVariant();
        QTest::newRow("lockScreen") << "lockScreen" << QVariant();
        QTest::newRow("setScreenAccess") << "setScreenAccess" << QVariant();
        QTest::newRow("stopCmdTabInterception") << "stopCmdTabInterception" << QVariant();
        // Every row runs on a fresh plug-in from init(), so starting interception here is a first
        // start and succeeds.
        QTest::newRow("startCmdTabInterception") << "startCmdTabInterception" << QVariant(true);
        // The recording backend is not dark by default.
        QTest::newRow("getPlatformTheme") << "getPlatformTheme" << QVariant(false);
    }

    // Converting with toStringList lets a list reply compare equal whether it arrives as a string
    // list or as a list of variants.
    void queries()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, expected);
        m_backend->pointer = QPointF(512, 300.5);
        // Appended after the backend's single default display, so screenList returns two entries.
        m_backend->displayList.append(DisplayInfo{7, 1920, 1080, 1512, -98, 1.0, false});
        const Call c = call(method, {});
        QVERIFY(c.answered);
        QVERIFY(c.reply.ok());
        if (expected.typeId() == QMetaType::QStringList)
            QCOMPARE(c.reply.value.toStringList(), expected.toStringList());
        else
            QCOMPARE(c.reply.value, expected);
    }

    // A pointer at 0,0 gives "0.0:0.0" rather than null, while an unset pointer gives null. The
    // default display plus the eight added here make nine, yet only eight are listed, so
    // screenList reports at most eight displays.
    void topLeftCoordsAndNineDisplays()
    {
        m_backend->pointer = QPointF(0, 0);
        QCOMPARE(call(QStringLiteral("getMouseCoords")).reply.value.toString(), QStringLiteral("0.0:0.0"));
        m_backend->pointer.reset();
        QVERIFY(call(QStringLiteral("getMouseCoords")).reply.value.isNull());
        for (int i = 2; i <= 9; ++i)
            m_backend->displayList.append(DisplayInfo{quint64(i), 800, 600, 0, 0, 1.0, false});
        QCOMPARE(call(QStringLiteral("screenList")).reply.value.toStringList().size(), 8);
    }

    // An unknown method is answered NotImplemented and never touches the backend.
    void unknownMethodIsNotImplemented()
    {
        const Call c = call(QStringLiteral("noSuchMethod"), QVariantMap{});
        QVERIFY(c.answered);
        QCOMPARE(c.reply.kind, MethodReply::Kind::NotImplemented);
        QVERIFY(m_backend->events.isEmpty());
    }

    // openDirectory does nothing when path is not text or is missing; only the third call, with
    // "/tmp", opens something.
    void settingsPagesAndDirectory()
    {
        call(QStringLiteral("setFullAccessDisk"));
        call(QStringLiteral("setAXIsProcessTrusted"));
        call(QStringLiteral("setFinderControl"));
        call(QStringLiteral("openDirectory"), QVariantMap{{"path", 5}});
        call(QStringLiteral("openDirectory"), QVariantMap{});
        call(QStringLiteral("openDirectory"), QVariantMap{{"path", "/tmp"}});
        QCOMPARE(m_backend->events, (QStringList{"settings all-files", "settings accessibility", "settings automation",
                                                 "open /tmp"}));
    }

    // The kind is passed as an int and cast back in mousePath(). A file manager gives its folder,
    // an application gives "APP", and the desktop or a file manager with no known folder gives
    // null.
    void mousePath_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("desktop") << int(WindowUnderPointer::Kind::None) << QString() << QVariant();
        QTest::newRow("application") << int(WindowUnderPointer::Kind::Application) << QString()
                                     << QVariant(QStringLiteral("APP"));
        QTest::newRow("file manager") << int(WindowUnderPointer::Kind::FileManager) << QStringLiteral("/home/a/")
                                      << QVariant(QStringLiteral("/home/a/"));
        QTest::newRow("file manager, folder unknown")
            << int(WindowUnderPointer::Kind::FileManager) << QString() << QVariant();
    }

    void mousePath()
    {
        QFETCH(int, kind);
        QFETCH(QString, folder);
        QFETCH(QVariant, expected);
        m_backend->window = WindowUnderPointer{WindowUnderPointer::Kind(kind), folder};
        const Call c = call(QStringLiteral("getMousePath"));
        QVERIFY(c.reply.ok());
        QCOMPARE(c.reply.value, expected);
    }

    // Interception is reference-counted: two starts give a count of 2 but one "tap start"; the tap
    // stops only when the count reaches 0, and extra stops keep it at 0. A start that fails
    // returns false and is not counted.
    void interceptionCounting()
    {
        QCOMPARE(call(QStringLiteral("startCmdTabInterception")).reply.value, QVariant(true));
        QCOMPARE(call(QStringLiteral("startCmdTabInterception")).reply.value, QVariant(true));
        QCOMPARE(m_plugin->cmdTabInterceptionClients(), 2);
        call(QStringLiteral("stopCmdTabInterception"));
        QVERIFY(m_backend->interceptionActive);
        QCOMPARE(m_plugin->cmdTabInterceptionClients(), 1);
        call(QStringLiteral("stopCmdTabInterception"));
        QVERIFY(!m_backend->interceptionActive);
        QCOMPARE(m_plugin->cmdTabInterceptionClients(), 0);
        // A stop at 0 stays at 0.
        call(QStringLiteral("stopCmdTabInterception"));
        QCOMPARE(m_plugin->cmdTabInterceptionClients(), 0);
        QCOMPARE(m_backend->events, (QStringList{"tap start", "tap stop"}));

        m_backend->interceptionFails = true;
        QCOMPARE(call(QStringLiteral("startCmdTabInterception")).reply.value, QVariant(false));
        QCOMPARE(m_plugin->cmdTabInterceptionClients(), 0);
    }

    // handleTapEvent returns true to let an event through and false to swallow it. Only Tab (48)
    // while Command is held is swallowed and reported; Command changes on 55 are reported and
    // still pass.
    void interceptionEvents()
    {
        QVERIFY(m_plugin->startCmdTabInterception());
        TapSink *tap = m_backend->sink;
        QVERIFY(tap);
        // Tab without Command passes and says nothing.
        QVERIFY(tap->handleTapEvent(TapEventType::KeyDown, 48, false));
        QVERIFY(tap->handleTapEvent(TapEventType::KeyUp, 48, false));
        // Command down, Tab down, Tab up, Command up.
        QVERIFY(tap->handleTapEvent(TapEventType::FlagsChanged, 55, true));
        QVERIFY(!tap->handleTapEvent(TapEventType::KeyDown, 48, true));
        QVERIFY(!tap->handleTapEvent(TapEventType::KeyUp, 48, true));
        // Other keys pass even while Command is held, and they send no notification.
        QVERIFY(tap->handleTapEvent(TapEventType::KeyDown, 0, true)); // other keys pass
        QVERIFY(tap->handleTapEvent(TapEventType::FlagsChanged, 55, false));
        // Flags of other keys are not Command changes.
        QVERIFY(tap->handleTapEvent(TapEventType::FlagsChanged, 56, true));
        // An out-of-range key code passes without error.
        QVERIFY(tap->handleTapEvent(TapEventType::KeyDown, 70000, true));
        // When the system disables the tap, the backend re-enables it, which shows up as "tap
        // reenabled".
        QVERIFY(tap->handleTapEvent(TapEventType::DisabledBySystem, 0, false));
        // Exactly four: Command down, Tab down, Tab up, Command up.
        drainNotifications(4);
        QCOMPARE(m_notifications[0].first, QStringLiteral("onInterceptedCommandState"));
        QCOMPARE(m_notifications[0].second.toMap(), (QVariantMap{{"isDown", true}}));
        QCOMPARE(m_notifications[1].first, QStringLiteral("onInterceptedCmdTab"));
        QCOMPARE(m_notifications[1].second.toMap(), (QVariantMap{{"type", "down"}}));
        QCOMPARE(m_notifications[2].second.toMap(), (QVariantMap{{"type", "up"}}));
        QCOMPARE(m_notifications[3].second.toMap(), (QVariantMap{{"isDown", false}}));
        QVERIFY(m_backend->events.contains(QStringLiteral("tap reenabled")));

        // Stop while Command is held: one isDown false.
        m_notifications.clear();
        // A flags change on key 54 also counts as Command down; it gives notification 0 here.
        QVERIFY(tap->handleTapEvent(TapEventType::FlagsChanged, 54, true));
        // Stopping while Command is held sends one isDown false and clears the held state.
        m_plugin->stopCmdTabInterception();
        drainNotifications(2);
        QCOMPARE(m_notifications[1].second.toMap(), (QVariantMap{{"isDown", false}}));
        QVERIFY(!m_plugin->commandPressed());

        // With the count at 0 a stale tap reports nothing.
        m_notifications.clear();
        // The sink pointer is still callable after the stop, but with no clients left it passes
        // everything and sends nothing.
        QVERIFY(tap->handleTapEvent(TapEventType::FlagsChanged, 55, true));
        QVERIFY(tap->handleTapEvent(TapEventType::KeyDown, 48, true));
        QTest::qWait(50);
        QVERIFY(m_notifications.isEmpty());
    }

    // Notifications are posted to the event loop rather than sent at once; destroying the plug-in
    // before the loop runs drops the pending one.
    void notificationsNeedTheChannel()
    {
        QVERIFY(m_plugin->startCmdTabInterception());
        m_backend->sink->handleTapEvent(TapEventType::FlagsChanged, 55, true);
        // Gone before the posted notification runs: nothing is sent.
        m_plugin.reset();
        QTest::qWait(50);
        QVERIFY(m_notifications.isEmpty());
    }

    // getPlatformThemePointer returns the address of an atomic byte owned by the plug-in, which
    // the backend's appearance changes update directly; the address is the same on every call and
    // is read here only while the plug-in lives.
    void darkFlag()
    {
        const Call c = call(QStringLiteral("getPlatformThemePointer"));
        QVERIFY(c.reply.ok());
        const qint64 address = c.reply.value.toLongLong();
        QVERIFY(address != 0);
        const auto *flag = reinterpret_cast<const std::atomic<std::uint8_t> *>(quintptr(address));
        QCOMPARE(flag->load(), std::uint8_t(0));
        m_backend->setDark(true);
        QCOMPARE(flag->load(), std::uint8_t(1)); // no channel call in between
        QCOMPARE(call(QStringLiteral("getPlatformTheme")).reply.value, QVariant(true));
        QCOMPARE(call(QStringLiteral("getPlatformThemePointer")).reply.value.toLongLong(), address);
        m_backend->setDark(false);
        QCOMPARE(flag->load(), std::uint8_t(0));
    }

    // When the backend cannot watch its appearance, its dark setting is not picked up: the theme
    // stays light, yet the pointer is still returned and does not change.
    void darkFlagWithoutWatch()
    {
        m_backend->canWatchAppearance = false;
        m_backend->dark = true;
        QCOMPARE(call(QStringLiteral("getPlatformTheme")).reply.value, QVariant(false));
        const qint64 a1 = call(QStringLiteral("getPlatformThemePointer")).reply.value.toLongLong();
        const qint64 a2 = call(QStringLiteral("getPlatformThemePointer")).reply.value.toLongLong();
        QCOMPARE(a1, a2); // the address stays valid and unchanged
    }

    // Uses the channel instead of handle(), so replies arrive through the event loop; the running
    // count checks that each call is answered exactly once.
    void channelRoundTrip()
    {
        // Through the real channel: a reply arrives exactly once.
        MethodChannel app(QStringLiteral("talvion_remote_desktop_events"), MethodChannel::Side::App);
        int replies = 0;
        MethodReply last;
        app.invokeMethod(QStringLiteral("screenSize"), {}, [&](const MethodReply &r) {
            ++replies;
            last = r;
        });
        QTRY_COMPARE_WITH_TIMEOUT(replies, 1, 5000);
        QCOMPARE(last.value.toString(), QStringLiteral("1512:982"));
        app.invokeMethod(QStringLiteral("bogus"), {}, [&](const MethodReply &r) {
            ++replies;
            last = r;
        });
        QTRY_COMPARE_WITH_TIMEOUT(replies, 2, 5000);
        QCOMPARE(last.kind, MethodReply::Kind::NotImplemented);
    }
};

// A GUI-less application is enough here; it still runs the event loop that delivers the posted
// notifications.
QTEST_GUILESS_MAIN(TestDesktopEventsCore)
#include "test_desktop_events_core.moc"
