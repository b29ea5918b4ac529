// The X11 backend for real: a private Xvfb (one wide screen split into two
// monitors), a small test window that records what it receives, and the
// plug-in driven through its channel contract. Everything is read back from
// the X server.
#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>

#include "backends/x11/x11_backend.h"
#include "core/method_channel.h"
#include "desktop_events/native_log.h"
#include "desktop_events/plugin.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace desktop_events;

namespace {

// The parts of an X event the test windows received; x and y are relative to the window and are
// filled only for button and motion events.
struct Received {
    int type = 0;
    unsigned detail = 0; // keycode or button
    unsigned state = 0;
    int x = 0;
    int y = 0;
};

struct Call {
    MethodReply reply;
    bool answered = false;
};

}

// Runs against a private Xvfb. The slots depend on QtTest running them in declaration order:
// primaryOriginElsewhere changes the monitor layout for everything after it.
class TestX11Backend : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    // The test's own connection to the X server, separate from the one the backend opens, used to
    // create windows and read back what arrived.
    Display *m_dpy = nullptr;
    Window m_window = 0;
    // A window with class Thunar and a title of "<folder> - Thunar", which getMousePath reports as
    // a file manager showing m_folder.
    Window m_fileManager = 0;
    // A real folder, so that the file manager's title names a directory that exists.
    QTemporaryDir m_folder;
    X11Backend *m_backend = nullptr;
    std::unique_ptr<TalvionRemoteDesktopEventsPlugin> m_plugin;
    // Starting value of the fake clock; the Caps Lock tests move it forward from 200000.
    qint64 m_now = 100000;
    QStringList m_lines;
    // Arguments are stored as maps so they can be compared directly with QVariantMap literals.
    QList<std::pair<QString, QVariantMap>> m_notifications;
    QList<Received> m_events;

    // Creates and maps a top-level window that selects key, button, motion and structure events,
    // with WM_CLASS and WM_NAME set. XSync makes the window exist on the server before it is
    // returned.
    static Window makeWindow(Display *dpy, int x, int y, int w, int h, const char *resName, const char *resClass,
                             const QByteArray &title)
    {
        const int screen = DefaultScreen(dpy);
        XSetWindowAttributes attrs{};
        attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
                           | StructureNotifyMask;
        attrs.background_pixel = WhitePixel(dpy, screen);
        const Window win = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(w), unsigned(h), 0,
                                         CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attrs);
        XClassHint hint{const_cast<char *>(resName), const_cast<char *>(resClass)};
        XSetClassHint(dpy, win, &hint);
        XStoreName(dpy, win, title.constData());
        XMapWindow(dpy, win);
        XSync(dpy, False);
        return win;
    }

    // True only if xrandr exits normally with code 0 within 10 seconds.
    bool runXrandr(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xrandr"), args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Reads what the test windows received so far.
    void pump()
    {
        // Reads queued events without blocking; only key, button and motion events are recorded.
        while (XPending(m_dpy) > 0) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            Received r;
            r.type = ev.type;
            switch (ev.type) {
            case KeyPress:
            case KeyRelease:
                r.detail = ev.xkey.keycode;
                r.state = ev.xkey.state;
                break;
            case ButtonPress:
            case ButtonRelease:
                r.detail = ev.xbutton.button;
                r.state = ev.xbutton.state;
                r.x = ev.xbutton.x;
                r.y = ev.xbutton.y;
                break;
            case MotionNotify:
                r.state = ev.xmotion.state;
                r.x = ev.xmotion.x;
                r.y = ev.xmotion.y;
                break;
            default:
                // Map, configure and other structure events are skipped.
                continue;
            }
            m_events.append(r);
        }
    }

    // Waits (bounded) until `pred` holds for what was received.
    template <typename Pred>
    bool waitFor(Pred pred, int timeoutMs = 5000)
    {
        // Each round syncs the test connection so that events the server has already sent get read
        // into the queue; returns false after the timeout.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            XSync(m_dpy, False);
            pump();
            if (pred())
                return true;
            QTest::qWait(5);
        }
        return false;
    }

    // A detail of 0 matches any keycode or button; X uses neither keycode 0 nor button 0, so the
    // wildcard cannot hide a real match.
    int count(int type, unsigned detail = 0) const
    {
        int n = 0;
        for (const Received &r : m_events)
            n += r.type == type && (detail == 0 || r.detail == detail);
        return n;
    }

    // Everything the X server will deliver for what was sent so far.
    void settle()
    {
        // The backend writes on its own connection, so a single sync here cannot order its
        // requests; the short wait gives them time to land before the second sync reads the
        // results.
        XSync(m_dpy, False);
        QTest::qWait(30);
        XSync(m_dpy, False);
        pump();
    }

    // Same direct call as in the core tests: only a reply given before handle() returns is seen.
    Call call(const QString &method, const QVariant &args = {})
    {
        auto c = std::make_shared<Call>();
        m_plugin->handle(method, args, MethodResponder([c](MethodReply r) {
                             c->reply = std::move(r);
                             c->answered = true;
                         }));
        return *c;
    }

    // Asks the server for the pointer in root coordinates, independently of the backend.
    QPoint rootPointer()
    {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    // Caps Lock is on when the Lock modifier is locked in the core keyboard's XKB state.
    bool capsLocked()
    {
        XkbStateRec st{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &st);
        return st.locked_mods & LockMask;
    }

    // Focus goes to the test window so that keys the backend fakes arrive there; the events caused
    // by the focus change are then discarded.
    void focusTestWindow()
    {
        XSetInputFocus(m_dpy, m_window, RevertToPointerRoot, CurrentTime);
        XSync(m_dpy, False);
        settle();
        m_events.clear();
    }

private Q_SLOTS:
    // -displayfd 1 makes Xvfb choose a free display and write its number on stdout, which is read
    // here. One 2560x800 screen is used, with RANDR for the monitors and XTEST for faked input.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QFAIL("Xvfb is not installed");
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("2560x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"),
                             QStringLiteral("RANDR"), QStringLiteral("+extension"), QStringLiteral("XTEST")});
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.start();
        QVERIFY(m_xvfb.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (!m_xvfb.canReadLine() && t.elapsed() < 15000)
            m_xvfb.waitForReadyRead(500);
        const QByteArray number = m_xvfb.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb did not report its display");
        // From here on, XOpenDisplay(nullptr) and the backend's default connection both use this
        // server.
        qputenv("DISPLAY", ":" + number);

        // Two monitors side by side on the one screen.
        QVERIFY(runXrandr({QStringLiteral("--setmonitor"), QStringLiteral("LEFT"),
                           QStringLiteral("1280/338x800/211+0+0"), QStringLiteral("screen")}));
        QVERIFY(runXrandr({QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                           QStringLiteral("1280/338x800/211+1280+0"), QStringLiteral("none")}));

        m_dpy = XOpenDisplay(nullptr);
        QVERIFY(m_dpy);
        // Placed at 100,100, so root point 150,160 is window point 50,60 in clicksAndDrag.
        m_window = makeWindow(m_dpy, 100, 100, 400, 300, "talvion-test", "TalvionTest", "test window");
        QVERIFY(m_folder.isValid());
        // Covers root x 600 to 900 and y 100 to 300.
        m_fileManager = makeWindow(m_dpy, 600, 100, 300, 200, "thunar", "Thunar",
                                   (m_folder.path() + QStringLiteral(" - Thunar")).toUtf8());

        setNativeLogSink([this](const QString &line) { m_lines.append(line); });
        auto backend = std::make_unique<X11Backend>();
        m_backend = backend.get();
        // True only when the backend managed to open the display.
        QVERIFY(m_backend->available());
        TalvionRemoteDesktopEventsPlugin::Hooks hooks;
        hooks.nowMs = [this]() { return m_now; };
        m_plugin = std::make_unique<TalvionRemoteDesktopEventsPlugin>(std::move(backend), hooks);
        m_plugin->attachChannel();
        // Registers the app side of the channel, recording each notification as a name and map and
        // answering success.
        MethodChannel app(QStringLiteral("talvion_remote_desktop_events"), MethodChannel::Side::App);
        app.setMethodCallHandler([this](const QString &m, const QVariant &a, const MethodResponder &r) {
            m_notifications.append({m, a.toMap()});
            r.success();
        });
        // Done last so that the key tests that follow send their keys to m_window.
        focusTestWindow();
    }

    // The plug-in and its backend connection go first, then the test connection, then Xvfb:
    // terminate, and kill only if it has not stopped within 5 seconds.
    void cleanupTestCase()
    {
        m_plugin.reset();
        setNativeLogSink({});
        if (m_dpy)
            XCloseDisplay(m_dpy);
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished(5000);
            }
        }
    }

    // Events left over from the previous test are read and dropped so they do not count here.
    void init()
    {
        m_lines.clear();
        m_notifications.clear();
        settle();
        m_events.clear();
    }

    // Root coordinates of the monitors are listed as id@w:h:x:y:scale with nonzero ids, and
    // screenSize gives the first monitor's 1280:800, not the 2560-wide root.
    void displays()
    {
        const Call list = call(QStringLiteral("screenList"));
        const QStringList screens = list.reply.value.toStringList();
        QCOMPARE(screens.size(), 2);
        QVERIFY2(screens[0].endsWith(QStringLiteral("@1280:800:0:0:1.0")), qPrintable(screens[0]));
        QVERIFY2(screens[1].endsWith(QStringLiteral("@1280:800:1280:0:1.0")), qPrintable(screens[1]));
        QVERIFY(screens[0].section(QLatin1Char('@'), 0, 0).toULongLong() > 0);
        QCOMPARE(call(QStringLiteral("screenSize")).reply.value.toString(), QStringLiteral("1280:800"));
    }

    // 1500,100 lies on the RIGHT monitor, which starts at x 1280. getMouseCoords needs no polling,
    // because the backend's query follows its own move on the same connection and X handles one
    // connection's requests in order.
    void pointerMoves()
    {
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 300}, {"y", 200}});
        // The backend's connection flushes without waiting for the server:
        // poll until the move has landed.
        QTRY_COMPARE_WITH_TIMEOUT(rootPointer(), QPoint(300, 200), 5000);
        QCOMPARE(call(QStringLiteral("getMouseCoords")).reply.value.toString(), QStringLiteral("300.0:200.0"));
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 1500}, {"y", 100}}); // right monitor
        QTRY_COMPARE_WITH_TIMEOUT(rootPointer(), QPoint(1500, 100), 5000);
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 0}, {"y", 0}});
        QCOMPARE(call(QStringLiteral("getMouseCoords")).reply.value.toString(), QStringLiteral("0.0:0.0"));
    }

    // A press at root 150,160 arrives at window 50,60, since the window sits at 100,100. Right is
    // X button 3. dragMouse to 250,180 must produce motion at window 150,80 with Button1Mask held.
    // The double click ignores its 0,0 and clicks twice with button 1 at the pointer, which is
    // left at 250,180 inside the window.
    void clicksAndDrag()
    {
        auto click = [&](int x, int y, const char *type, const char *button) {
            call(QStringLiteral("moveMouseAndClick"), QVariantMap{{"x", x}, {"y", y}, {"type", QLatin1String(type)},
                                                                  {"button", QLatin1String(button)}});
        };
        click(150, 160, "Down", "Left");
        click(150, 160, "Up", "Left");
        QVERIFY(waitFor([&] { return count(ButtonRelease, 1) == 1; }));
        QCOMPARE(count(ButtonPress, 1), 1);
        const Received press = *std::find_if(m_events.cbegin(), m_events.cend(),
                                             [](const Received &r) { return r.type == ButtonPress; });
        QCOMPARE(QPoint(press.x, press.y), QPoint(50, 60)); // window coordinates

        click(200, 200, "Down", "Right");
        click(200, 200, "Up", "Right");
        QVERIFY(waitFor([&] { return count(ButtonRelease, 3) == 1; }));

        // Drag: motion with the left button held.
        m_events.clear();
        click(150, 150, "Down", "Left");
        call(QStringLiteral("dragMouse"), QVariantMap{{"x", 250}, {"y", 180}});
        click(250, 180, "Up", "Left");
        QVERIFY(waitFor([&] { return count(ButtonRelease, 1) == 1; }));
        QVERIFY(std::any_of(m_events.cbegin(), m_events.cend(), [](const Received &r) {
            return r.type == MotionNotify && (r.state & Button1Mask) && r.x == 150 && r.y == 80;
        }));

        // Double click at the pointer.
        m_events.clear();
        call(QStringLiteral("doubleClick"), QVariantMap{{"x", 0}, {"y", 0}});
        QVERIFY(waitFor([&] { return count(ButtonRelease, 1) == 2; }));
        QCOMPARE(count(ButtonPress, 1), 2);
    }

    // Each wheel step is a press and release of a button: delta 2 gives two clicks of button 4 and
    // delta -1 gives one click of button 5.
    void scrolls()
    {
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 300}, {"y", 300}});
        call(QStringLiteral("wheelMouse"), QVariantMap{{"x", 0}, {"y", 0}, {"delta", 2}});
        call(QStringLiteral("wheelMouse"), QVariantMap{{"x", 0}, {"y", 0}, {"delta", -1}});
        QVERIFY(waitFor([&] { return count(ButtonRelease, 4) == 2 && count(ButtonRelease, 5) == 1; }));
        settle();
        QCOMPARE(count(ButtonPress, 4), 2);
        QCOMPARE(count(ButtonPress, 5), 1);
    }

    // Each macOS key code is paired with the keysym it must type plainly and with Shift; every
    // code gets two rows, "N" and "N+shift".
    void keysymsOfMacKeyCodes_data()
    {
        QTest::addColumn<int>("mac");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<qulonglong>("keysym");
        struct Row {
            int mac;
            KeySym plain;
            KeySym shifted;
        };
        const Row rows[] = {
            {0, XK_a, XK_A},
            {11, XK_b, XK_B},
            {6, XK_z, XK_Z},
            {12, XK_q, XK_Q},
            {46, XK_m, XK_M},
            {18, XK_1, XK_exclam},
            {23, XK_5, XK_percent},
            {29, XK_0, XK_parenright},
            {27, XK_minus, XK_underscore},
            {24, XK_equal, XK_plus},
            {33, XK_bracketleft, XK_braceleft},
            {30, XK_bracketright, XK_braceright},
            {41, XK_semicolon, XK_colon},
            {39, XK_apostrophe, XK_quotedbl},
            {42, XK_backslash, XK_bar},
            {43, XK_comma, XK_less},
            {47, XK_period, XK_greater},
            {44, XK_slash, XK_question},
            {50, XK_grave, XK_asciitilde},
            {49, XK_space, XK_space},
            {36, XK_Return, XK_Return},
            {76, XK_KP_Enter, XK_KP_Enter},
            {48, XK_Tab, XK_ISO_Left_Tab},
            {51, XK_BackSpace, XK_BackSpace},
            {53, XK_Escape, XK_Escape},
            {117, XK_Delete, XK_Delete},
            {115, XK_Home, XK_Home},
            {119, XK_End, XK_End},
            {116, XK_Prior, XK_Prior},
            {121, XK_Next, XK_Next},
            {123, XK_Left, XK_Left},
            {124, XK_Right, XK_Right},
            {125, XK_Down, XK_Down},
            {126, XK_Up, XK_Up},
            {122, XK_F1, XK_F1},
            {99, XK_F3, XK_F3},
            {111, XK_F12, XK_F12},
            {83, XK_KP_End, XK_KP_End}, // Num Lock is off
            {92, XK_KP_Prior, XK_KP_Prior},
            {67, XK_KP_Multiply, XK_KP_Multiply},
            {78, XK_KP_Subtract, XK_KP_Subtract},
            {59, XK_Control_L, XK_Control_L},
            {58, XK_Alt_L, XK_Meta_L},
            {55, XK_Super_L, XK_Super_L},
            {60, XK_Shift_R, XK_Shift_R},
        };
        // Row names are the key code, with "+shift" on the shifted variant.
        for (const Row &r : rows) {
            QTest::addRow("%d", r.mac) << r.mac << false << qulonglong(r.plain);
            QTest::addRow("%d+shift", r.mac) << r.mac << true << qulonglong(r.shifted);
        }
    }

    // keycodeFor gives the X keycode for a macOS code, or 0 if it has none. The press that arrived
    // is decoded with its own modifier state through XKB, so the check covers both the keycode and
    // the Shift that came with it.
    void keysymsOfMacKeyCodes()
    {
        QFETCH(int, mac);
        QFETCH(bool, shift);
        QFETCH(qulonglong, keysym);
        const unsigned kc = m_backend->keycodeFor(quint16(mac));
        QVERIFY2(kc != 0, "no keycode");
        if (shift)
            call(QStringLiteral("keyboardClickShiftPressed"), QVariantMap{{"key", mac}});
        else
            call(QStringLiteral("keyboardClick"), QVariantMap{{"key", mac}, {"type", "Press"}});
        // Waits for the release, then settles so that the matching press is certainly recorded.
        QVERIFY(waitFor([&] { return count(KeyRelease, kc) >= 1; }));
        settle();
        const auto press = std::find_if(m_events.cbegin(), m_events.cend(), [kc](const Received &r) {
            return r.type == KeyPress && r.detail == kc;
        });
        QVERIFY(press != m_events.cend());
        QCOMPARE(bool(press->state & ShiftMask), shift);
        unsigned mods = 0;
        KeySym sym = NoSymbol;
        QVERIFY(XkbLookupKeySym(m_dpy, KeyCode(kc), press->state, &mods, &sym));
        QCOMPARE(qulonglong(sym), keysym);
    }

    // macOS keypad digit codes, which skip 90, must map to the same keycodes as the KP_0 to KP_9
    // keysyms, not to the top-row digits.
    void keypadDigitsAreKeypadKeys()
    {
        const std::pair<int, KeySym> digits[] = {{82, XK_KP_0}, {83, XK_KP_1}, {84, XK_KP_2}, {85, XK_KP_3},
                                                 {86, XK_KP_4}, {87, XK_KP_5}, {88, XK_KP_6}, {89, XK_KP_7},
                                                 {91, XK_KP_8}, {92, XK_KP_9}};
        for (const auto &[mac, sym] : digits)
            QCOMPARE(m_backend->keycodeFor(quint16(mac)), unsigned(XKeysymToKeycode(m_dpy, sym)));
        // Return and keypad Enter are different keys.
        QVERIFY(m_backend->keycodeFor(36) != m_backend->keycodeFor(76));
    }

    // Trace: Down at 200000 turns Caps Lock on; Up at 200100 is 100 ms later and ignored; typing
    // key 0 then gives a capital A; Down at 200400 turns it off.
    void capsLockToggles()
    {
        QVERIFY(!capsLocked());
        auto caps = [&](qint64 at, const char *type) {
            m_now = at;
            call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 57}, {"type", QLatin1String(type)}});
            XSync(m_dpy, False);
        };
        // Starts off, as the first check in this test requires.
        caps(200000, "Down");
        QVERIFY(capsLocked());
        caps(200100, "Up"); // debounced
        QVERIFY(capsLocked());
        QVERIFY(m_lines.contains(QStringLiteral("CapsLock native toggle ignored by debounce, type=Up, deltaMs=100")));

        // Typing with the lock on gives capitals.
        m_events.clear();
        const unsigned a = m_backend->keycodeFor(0);
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 0}, {"type", "Press"}});
        QVERIFY(waitFor([&] { return count(KeyPress, a) == 1; }));
        const auto press = std::find_if(m_events.cbegin(), m_events.cend(),
                                        [a](const Received &r) { return r.type == KeyPress && r.detail == a; });
        unsigned mods = 0;
        KeySym sym = NoSymbol;
        XkbLookupKeySym(m_dpy, KeyCode(a), press->state, &mods, &sym);
        QCOMPARE(sym, KeySym(XK_A));

        caps(200400, "Down");
        QVERIFY(!capsLocked());
        QVERIFY(m_lines.contains(QStringLiteral("CapsLock native toggle applied, nextState=false")));

        // The lock changed behind the plug-in's back: the last known state
        // still rules the next toggle, as on the Mac.
        XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, LockMask);
        XSync(m_dpy, False);
        caps(201000, "Down");
        QVERIFY(capsLocked());
        caps(202000, "Down");
        QVERIFY(!capsLocked());
    }

    // Four refusals: 70000 is out of range, 63 and 256 have no X key, and a string is not a map.
    // None of them produces a key press, and each leaves its own log line.
    void refusedKeysDoNothing()
    {
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 70000}, {"type", "Down"}});
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 63}, {"type", "Press"}}); // fn: no X key
        call(QStringLiteral("keyboardClick"), QVariantMap{{"key", 256}, {"type", "Press"}});
        call(QStringLiteral("keyboardClick"), QStringLiteral("garbage"));
        settle();
        QCOMPARE(count(KeyPress), 0);
        QVERIFY(m_lines.contains(QStringLiteral("Keyboard key out of range for keyboardClick: 70000")));
        QVERIFY(m_lines.contains(QStringLiteral("X11 desktop events: no key for macOS key code 63")));
        QVERIFY(m_lines.contains(QStringLiteral("X11 desktop events: no key for macOS key code 256")));
        QVERIFY(m_lines.contains(QStringLiteral("Invalid keyboard arguments for keyboardClick: garbage")));
    }

    // 200,200 is inside the test window ("APP"); 2000,700 has no window, so the result is null;
    // 700,150 is inside the Thunar window, which gives its folder with a trailing slash; 500,400
    // is the test window's bottom-right corner (100+400, 100+300) and still counts as inside.
    void windowUnderPointer()
    {
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 200}, {"y", 200}});
        QCOMPARE(call(QStringLiteral("getMousePath")).reply.value, QVariant(QStringLiteral("APP")));
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 2000}, {"y", 700}});
        QVERIFY(call(QStringLiteral("getMousePath")).reply.value.isNull());
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 700}, {"y", 150}});
        QCOMPARE(call(QStringLiteral("getMousePath")).reply.value.toString(), m_folder.path() + QLatin1Char('/'));
        // Edges count as inside.
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 500}, {"y", 400}});
        QCOMPARE(call(QStringLiteral("getMousePath")).reply.value, QVariant(QStringLiteral("APP")));
    }

    // Most file managers (pcmanfm, caja, nemo) title their windows with the
    // folder's name only: it names a folder of the home, of its Desktop, or
    // the home itself; several matches or none give no folder.
    void folderNamedByTitle_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("folder"); // relative to the home; null: no folder
        // The folder is written relative to the temporary home; an empty string means the home
        // itself and a null string means no folder is reported.
        QTest::newRow("child of the home") << QByteArray("Inbox") << QStringLiteral("Inbox/");
        // A trailing " - File Manager" is removed before the name is looked up.
        QTest::newRow("with the manager's name") << QByteArray("Inbox - File Manager") << QStringLiteral("Inbox/");
        QTest::newRow("child of the Desktop") << QByteArray("Shots") << QStringLiteral("Desktop/Shots/");
        QTest::newRow("the Desktop") << QByteArray("Desktop") << QStringLiteral("Desktop/");
        // The title fm-home matches the home directory's own name, so the home is reported.
        QTest::newRow("the home by its name") << QByteArray("fm-home") << QStringLiteral("");
        QTest::newRow("the home as Home") << QByteArray("Home") << QStringLiteral("");
        QTest::newRow("home-relative path") << QByteArray("~/Inbox") << QStringLiteral("Inbox/");
        // Both exists under the home and under its Desktop, so the title is ambiguous and gives
        // nothing.
        QTest::newRow("in both places") << QByteArray("Both") << QString();
        QTest::newRow("not there") << QByteArray("Missing") << QString();
        QTest::newRow("a file") << QByteArray("notes.txt") << QString();
        // Deep exists only under Inbox, and deeper folders are not searched.
        QTest::newRow("deeper folder by name") << QByteArray("Deep") << QString();
        QTest::newRow("parent") << QByteArray("..") << QString();
        // Paths that climb with .. and another user's ~name are refused even where they would
        // resolve.
        QTest::newRow("relative path") << QByteArray("Inbox/../..") << QString();
        QTest::newRow("another user's home") << QByteArray("~root") << QString();
    }
    // Builds a temporary home with Inbox, Desktop/Shots, Both, Desktop/Both, Inbox/Deep and the
    // file notes.txt, and points HOME at it. HOME is restored before any check, so a failing check
    // cannot leave it changed for later tests.
    void folderNamedByTitle()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, folder);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString home = base.path() + QStringLiteral("/fm-home");
        for (const char *dir : {"Inbox", "Desktop/Shots", "Both", "Desktop/Both", "Inbox/Deep"})
            QVERIFY(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(dir)));
        QFile file(home + QStringLiteral("/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        // Placed at 1400,100 on the RIGHT monitor, clear of the other windows; the pointer at
        // 1500,150 is inside it.
        const Window manager = makeWindow(m_dpy, 1400, 100, 300, 200, "pcmanfm", "Pcmanfm", title);
        const Atom netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        // The title is also set as _NET_WM_NAME in UTF-8, next to the WM_NAME that makeWindow set.
        XChangeProperty(m_dpy, manager, netName, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
        XSync(m_dpy, False);
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 1500}, {"y", 150}});
        const QVariant path = call(QStringLiteral("getMousePath")).reply.value;
        qputenv("HOME", oldHome);
        XDestroyWindow(m_dpy, manager);
        XSync(m_dpy, False);
        if (folder.isNull())
            QVERIFY2(path.isNull(), qPrintable(path.toString()));
        else
            QCOMPARE(path.toString(), home + QLatin1Char('/') + folder);
    }

    // The stacking list is published bottom to top: desktop, file manager, test window, editor.
    // The editor covers 650 to 750 by 120 to 170, inside the file manager's area, so the list
    // decides which of the two is under the pointer.
    void windowUnderPointerFromStackingList()
    {
        // What a window manager publishes: clients with WM_STATE, a desktop
        // window at the bottom, the stacking list on the root.
        const Atom wmState = XInternAtom(m_dpy, "WM_STATE", False);
        const Atom type = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE", False);
        const Atom desktopType = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        const Atom stacking = XInternAtom(m_dpy, "_NET_CLIENT_LIST_STACKING", False);
        const Window desktop = makeWindow(m_dpy, 0, 0, 2560, 800, "desktop", "Desktop", "desktop");
        XChangeProperty(m_dpy, desktop, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&desktopType), 1);
        XLowerWindow(m_dpy, desktop);
        const Window editor = makeWindow(m_dpy, 650, 120, 100, 50, "gedit", "Gedit", "notes");
        // WM_STATE holds the state and an icon window: 1 is the normal state, and 0 means no icon.
        const long normalState[2] = {1, 0};
        for (Window w : {desktop, m_window, m_fileManager, editor})
            XChangeProperty(m_dpy, w, wmState, wmState, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(normalState), 2);
        const unsigned long order[] = {desktop, m_fileManager, m_window, editor};
        XChangeProperty(m_dpy, DefaultRootWindow(m_dpy), stacking, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(order), 4);
        XSync(m_dpy, False);

        auto pathAt = [&](int x, int y) {
            call(QStringLiteral("moveMouse"), QVariantMap{{"x", x}, {"y", y}});
            return call(QStringLiteral("getMousePath")).reply.value;
        };
        // At 2000,700 only the full-screen desktop window is present, and it gives no path.
        QVERIFY(pathAt(2000, 700).isNull()); // only the desktop there
        QCOMPARE(pathAt(200, 200), QVariant(QStringLiteral("APP")));
        // 850,250 is inside the file manager but outside the editor, so the folder is reported.
        QCOMPARE(pathAt(850, 250).toString(), m_folder.path() + QLatin1Char('/'));
        QCOMPARE(pathAt(700, 150), QVariant(QStringLiteral("APP"))); // the editor is above the file manager

        // The stacking list and the extra windows are removed so later tests go back to the plain
        // window tree; focus is then set on the test window again.
        XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), stacking);
        XDestroyWindow(m_dpy, editor);
        XDestroyWindow(m_dpy, desktop);
        XSync(m_dpy, False);
        focusTestWindow();
    }

    // On X11, Super takes the place of Command: Super+Tab is swallowed and reported as four
    // notifications, while Super itself still reaches the window. Tab alone passes without a
    // notification, and once interception stops, Super+Tab reaches the window again.
    void superTabInterception()
    {
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 200}, {"y", 200}});
        focusTestWindow();
        QCOMPARE(call(QStringLiteral("startCmdTabInterception")).reply.value, QVariant(true));
        const unsigned super = XKeysymToKeycode(m_dpy, XK_Super_L);
        const unsigned tab = XKeysymToKeycode(m_dpy, XK_Tab);
        auto key = [&](unsigned kc, bool down) {
            XTestFakeKeyEvent(m_dpy, kc, down, CurrentTime);
            XSync(m_dpy, False);
            // The short pause lets the backend's interception handle each key before the next is
            // faked.
            QTest::qWait(20);
        };
        key(super, true);
        key(tab, true);
        key(tab, false);
        key(super, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.size(), 4, 5000);
        QCOMPARE(m_notifications[0].first, QStringLiteral("onInterceptedCommandState"));
        QCOMPARE(m_notifications[0].second, (QVariantMap{{"isDown", true}}));
        QCOMPARE(m_notifications[1].first, QStringLiteral("onInterceptedCmdTab"));
        QCOMPARE(m_notifications[1].second, (QVariantMap{{"type", "down"}}));
        QCOMPARE(m_notifications[2].second, (QVariantMap{{"type", "up"}}));
        QCOMPARE(m_notifications[3].second, (QVariantMap{{"isDown", false}}));
        settle();
        QCOMPARE(count(KeyPress, tab), 0); // swallowed
        QCOMPARE(count(KeyPress, super), 1); // Command passes

        // Tab alone reaches the window and reports nothing.
        key(tab, true);
        key(tab, false);
        QVERIFY(waitFor([&] { return count(KeyPress, tab) == 1; }));
        QCOMPARE(m_notifications.size(), 4);

        // A stop while Super is held reports the release once.
        key(super, true);
        // Super going down again is notification 4; the stop while it is held adds notification 5
        // with isDown false.
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.size(), 5, 5000);
        call(QStringLiteral("stopCmdTabInterception"));
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.size(), 6, 5000);
        QCOMPARE(m_notifications[5].second, (QVariantMap{{"isDown", false}}));
        // Interception off: Super+Tab reaches the window again.
        key(tab, true);
        key(tab, false);
        key(super, false);
        // This is the second Tab press to reach the window; the first was the lone Tab above.
        QVERIFY(waitFor([&] { return count(KeyPress, tab) == 2; }));
        QTest::qWait(30);
        QCOMPARE(m_notifications.size(), 6);
    }

    // Needs the QGuiApplication from QTEST_MAIN. A palette with a dark window colour and light
    // text sets the shared flag to 1 at once, with no channel call, and a light palette sets it
    // back to 0.
    void darkFlagFollowsThePalette()
    {
        QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        const qint64 address = call(QStringLiteral("getPlatformThemePointer")).reply.value.toLongLong();
        QVERIFY(address);
        const auto *flag = reinterpret_cast<const std::atomic<std::uint8_t> *>(quintptr(address));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        QPalette light;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        light.setColor(QPalette::WindowText, QColor(10, 10, 10));
        QGuiApplication::setPalette(light);
        QCOMPARE(flag->load(), std::uint8_t(0));
        QGuiApplication::setPalette(dark);
        QCOMPARE(flag->load(), std::uint8_t(1)); // no channel call in between
        QCOMPARE(call(QStringLiteral("getPlatformTheme")).reply.value, QVariant(true));
        QGuiApplication::setPalette(light);
        QCOMPARE(flag->load(), std::uint8_t(0));
    }

    // These permission answers are fixed on this backend, with the same values the recording
    // backend gives.
    void platformFacts()
    {
        const QString version = call(QStringLiteral("getPlatformVersion")).reply.value.toString();
        QVERIFY2(!version.isEmpty() && !version.startsWith(QLatin1String("macOS")), qPrintable(version));
        QVERIFY(!call(QStringLiteral("getUsername")).reply.value.toString().isEmpty());
        QCOMPARE(call(QStringLiteral("hasScreenAccess")).reply.value, QVariant(true));
        QCOMPARE(call(QStringLiteral("hasAXIsProcessTrusted")).reply.value, QVariant(true));
        QCOMPARE(call(QStringLiteral("hasFullAccessDisk")).reply.value, QVariant(false));
        QCOMPARE(call(QStringLiteral("getFinderControl")).reply.value, QVariant(QStringLiteral("1")));
    }

    // The lock command runs as a program with an argument list: the marker name contains ";" and
    // ">", yet one file with exactly that name appears and no file y. The command runs in the
    // background, hence the waits.
    void lockScreenRunsTheCommandWithoutShell()
    {
        QTemporaryDir dir;
        // A shell would split this name; run as an argument list it is one file.
        const QString marker = dir.filePath(QStringLiteral("locked; echo x > y"));
        X11Backend::Options options;
        options.lockCommand = {QStringLiteral("touch"), marker};
        X11Backend backend(options);
        backend.lockScreen();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 5000);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("y"))));

        // A failing lock command is logged, nothing more.
        options.lockCommand = {QStringLiteral("false")};
        X11Backend failing(options);
        failing.lockScreen();
        QTRY_VERIFY_WITH_TIMEOUT(m_lines.contains(QStringLiteral(
                                     "X11 desktop events: unable to lock the screen, false exited with 1")),
                                 5000);
        // A program that cannot be started is also only logged.
        options.lockCommand = {QStringLiteral("/nonexistent/lock-tool")};
        X11Backend missing(options);
        missing.lockScreen();
        QTRY_VERIFY_WITH_TIMEOUT(m_lines.contains(QStringLiteral("X11 desktop events: unable to lock the screen, "
                                                                 "/nonexistent/lock-tool could not be started")),
                                 5000);
    }

    // The monitor bound to the output named screen now sits at root x 1280 and is listed first at
    // origin 0,0, with the other one at -1280. Coordinates are relative to that monitor: 10,20
    // lands at root 1290,20 and is reported back as 10.0:20.0.
    void primaryOriginElsewhere()
    {
        // The first monitor (primary) now sits on the right half of the root.
        QVERIFY(runXrandr({QStringLiteral("--delmonitor"), QStringLiteral("LEFT")}));
        QVERIFY(runXrandr({QStringLiteral("--delmonitor"), QStringLiteral("RIGHT")}));
        QVERIFY(runXrandr({QStringLiteral("--setmonitor"), QStringLiteral("MAIN"),
                           QStringLiteral("1280/338x800/211+1280+0"), QStringLiteral("screen")}));
        QVERIFY(runXrandr({QStringLiteral("--setmonitor"), QStringLiteral("SIDE"),
                           QStringLiteral("1280/338x800/211+0+0"), QStringLiteral("none")}));
        const QStringList screens = call(QStringLiteral("screenList")).reply.value.toStringList();
        QCOMPARE(screens.size(), 2);
        QVERIFY2(screens[0].endsWith(QStringLiteral("@1280:800:0:0:1.0")), qPrintable(screens[0]));
        QVERIFY2(screens[1].endsWith(QStringLiteral("@1280:800:-1280:0:1.0")), qPrintable(screens[1]));
        call(QStringLiteral("moveMouse"), QVariantMap{{"x", 10}, {"y", 20}});
        XSync(m_dpy, False);
        QCOMPARE(rootPointer(), QPoint(1290, 20));
        QCOMPARE(call(QStringLiteral("getMouseCoords")).reply.value.toString(), QStringLiteral("10.0:20.0"));
    }

    // Against a display that does not open, every method still answers ok: lists are empty, values
    // are null, and interception returns false with no clients. Caps Lock logs the failed set and
    // then the fallback line. A local sink gathers these lines and is replaced by the usual one at
    // the end.
    void missingDisplay()
    {
        QStringList lines;
        setNativeLogSink([&](const QString &line) { lines.append(line); });
        X11Backend::Options options;
        options.displayName = QStringLiteral(":4999");
        auto backend = std::make_unique<X11Backend>(options);
        QVERIFY(!backend->available());
        // Built without hooks and not attached to the channel; only direct calls are used.
        TalvionRemoteDesktopEventsPlugin plugin(std::move(backend));
        auto run = [&](const QString &method, const QVariant &args = {}) {
            auto c = std::make_shared<Call>();
            plugin.handle(method, args, MethodResponder([c](MethodReply r) {
                              c->reply = std::move(r);
                              c->answered = true;
                          }));
            return *c;
        };
        QVERIFY(run(QStringLiteral("moveMouse"), QVariantMap{{"x", 1}, {"y", 1}}).reply.ok());
        QVERIFY(run(QStringLiteral("keyboardClick"), QVariantMap{{"key", 0}, {"type", "Press"}}).reply.ok());
        QVERIFY(run(QStringLiteral("keyboardClick"), QVariantMap{{"key", 57}, {"type", "Down"}}).reply.ok());
        QVERIFY(run(QStringLiteral("wheelMouse"), QVariantMap{{"x", 1}, {"y", 1}, {"delta", 1}}).reply.ok());
        QCOMPARE(run(QStringLiteral("screenList")).reply.value.toStringList(), QStringList{});
        QVERIFY(run(QStringLiteral("screenSize")).reply.value.isNull());
        QVERIFY(run(QStringLiteral("getMouseCoords")).reply.value.isNull());
        QVERIFY(run(QStringLiteral("getMousePath")).reply.value.isNull());
        QCOMPARE(run(QStringLiteral("startCmdTabInterception")).reply.value, QVariant(false));
        QCOMPARE(plugin.cmdTabInterceptionClients(), 0);
        // The first log line is the failure to open the display, written when the backend is
        // built.
        QVERIFY(lines.first().startsWith(QStringLiteral("X11 desktop events: cannot open X display \":4999\"")));
        QVERIFY(lines.contains(QStringLiteral("Unable to set Caps Lock state to true: no X display")));
        QVERIFY(lines.contains(QStringLiteral("IOHID Caps Lock toggle failed, falling back to flagsChanged event")));
        setNativeLogSink([this](const QString &line) { m_lines.append(line); });
    }
};

// Here the application is a QGuiApplication, which darkFlagFollowsThePalette checks for and which
// it needs to change the palette.
QTEST_MAIN(TestX11Backend)
#include "test_x11_backend.moc"
