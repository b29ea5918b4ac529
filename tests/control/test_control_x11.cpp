// Control messages for real: ParseMessages drives the desktop-events plug-in
// with its X11 backend on a private Xvfb; the results are read back from the
// X server (pointer position, key and button events on a focused window).
#include <QTest>

#include "backends/x11/x11_backend.h"
#include "control_fixture.h"
#include "talvion_remote_desktop_events_plugin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Uses its own Xlib connection, separate from the backend's, to create a 1280x800 window at the
// root's origin and to read the pointer and the input events back from the server.
class TestControlX11 : public QObject {
    Q_OBJECT
    Display *m_dpy = nullptr;
    Window m_window = 0;

    QPoint pointer()
    {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // Coordinates are taken relative to the root window, which matches the host coordinates
        // the parser writes.
        XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    // Events the test window received so far, as "press a", "release a", "button 1".
    QStringList drain()
    {
        QStringList out;
        // XSync flushes the requests and waits for the server, so events caused by earlier calls
        // are queued before XPending is read.
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (ev.type == KeyPress || ev.type == KeyRelease) {
                // Index 0 gives the unshifted keysym, so "a" is reported as "a" regardless of
                // modifiers.
                const KeySym sym = XLookupKeysym(&ev.xkey, 0);
                const char *name = XKeysymToString(sym);
                out << QStringLiteral("%1 %2").arg(ev.type == KeyPress ? QStringLiteral("press") : QStringLiteral("release"),
                                                   QString::fromLatin1(name ? name : "?"));
            } else if (ev.type == ButtonPress) {
                // Only presses are recorded for buttons, so one click gives one entry.
                out << QStringLiteral("button %1").arg(ev.xbutton.button);
            }
        }
        return out;
    }

    QStringList collect(int count)
    {
        QStringList got;
        // Polls for up to 5 seconds; on a timeout it returns what it has, and the caller's
        // comparison then fails.
        QTest::qWaitFor([&] { got << drain(); return got.size() >= count; }, 5000);
        return got;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dpy = XOpenDisplay(nullptr);
        QVERIFY2(m_dpy, "no X display (run under with-xvfb)");
        const int screen = DefaultScreen(m_dpy);
        XSetWindowAttributes attrs{};
        attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask;
        m_window = XCreateWindow(m_dpy, RootWindow(m_dpy, screen), 0, 0, 1280, 800, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWEventMask, &attrs);
        XMapWindow(m_dpy, m_window);
        XSync(m_dpy, False);
        // Input focus can only go to a viewable window, so the test waits for the map to finish
        // before setting it.
        QVERIFY(QTest::qWaitFor([&] {
            XWindowAttributes wa;
            XGetWindowAttributes(m_dpy, m_window, &wa);
            return wa.map_state == IsViewable;
        }, 5000));
        XSetInputFocus(m_dpy, m_window, RevertToPointerRoot, CurrentTime);
        XSync(m_dpy, False);
        // Throws away the events produced by mapping and focusing, so later checks see only their
        // own input.
        drain();
        auto backend = std::make_unique<desktop_events::X11Backend>();
        QVERIFY(backend->available());
        // Registered once for all tests; the plug-in then answers the desktop-events channel
        // through this backend.
        talvionRemoteDesktopEventsRegisterWithBackend(std::move(backend));
    }

    void cleanupTestCase()
    {
        talvionRemoteDesktopEventsUnregister();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    void pointerFollowsScaledMoves()
    {
        FakeSession s;
        s.width = 1280;
        s.height = 800;
        s.origin = QPoint(0, 0);
        ParseMessages p(&s);
        // A viewer whose picture is 640 wide: coordinates double.
        p.parseRTCMessages(QByteArray("3|Mouse|Move|300|200|640|"), true);
        QVERIFY(QTest::qWaitFor([&] { return pointer() == QPoint(600, 400); }, 5000));
        // This system's viewer sends host coordinates.
        p.parseRTCMessages(QByteArray("3|Mouse|Move|101|57||"), true);
        QVERIFY(QTest::qWaitFor([&] { return pointer() == QPoint(101, 57); }, 5000));
        // A click lands on the window under the pointer.
        drain();
        p.parseRTCMessages(QByteArray("3|Mouse|Down|50|60|Left||"), true);
        p.parseRTCMessages(QByteArray("3|Mouse|Up|50|60|Left||"), true);
        // The down and up pair at (50,60) moves the pointer there and yields exactly one button-1
        // press on the window.
        QCOMPARE(collect(1), QStringList{"button 1"});
        QCOMPARE(pointer(), QPoint(50, 60));
    }

    void keysFromPcViewerArriveAsKeys()
    {
        FakeSession s;
        s.device = QStringLiteral("PC");
        ParseMessages p(&s);
        // Focus is set again, because the previous test may have left it elsewhere.
        XSetInputFocus(m_dpy, m_window, RevertToPointerRoot, CurrentTime);
        drain();
        p.parseRTCMessages(QByteArray("3|Key|Down|65|a|"), true);
        p.parseRTCMessages(QByteArray("3|Key|Up|65|a|"), true);
        // For a PC viewer, KeySYS code 37 is expected to arrive as the Left key.
        p.parseRTCMessages(QByteArray("3|KeySYS|Down|37|"), true);
        p.parseRTCMessages(QByteArray("3|KeySYS|Up|37|"), true);
        QCOMPARE(collect(4), (QStringList{"press a", "release a", "press Left", "release Left"}));
    }

    void refusedOnViewingEnd()
    {
        FakeSession s;
        // The viewing end must ignore mouse and key input completely.
        s.controlled = false;
        ParseMessages p(&s);
        const QPoint before = pointer();
        drain();
        p.parseRTCMessages(QByteArray("3|Mouse|Move|700|700||"), true);
        p.parseRTCMessages(QByteArray("3|Key|Down|0|"), true);
        // Gives any wrongly forwarded input time to reach the server before checking that nothing
        // moved or arrived.
        QTest::qWait(300);
        QCOMPARE(pointer(), before);
        QCOMPARE(drain(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestControlX11)
#include "test_control_x11.moc"
