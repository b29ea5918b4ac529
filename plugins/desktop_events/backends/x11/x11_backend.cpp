/*
 * Drives an X11 desktop through Xlib. The constructor opens the display and probes XTEST, RandR,
 * XInput 2 and XKB; when the display fails to open, every later call does nothing or answers
 * empty. Mouse, wheel and key input are injected with XTEST, with points shifted from
 * primary-monitor coordinates to root coordinates. Mac key codes are translated through a keymap
 * that is rebuilt lazily after keyboard mapping changes. Super+Tab is captured with a passive grab
 * plus XI2 raw events that track the Super keys, and both are reported to a TapSink from
 * processEvents. A socket notifier and the dispatcher's aboutToBlock signal drive processEvents.
 * Queries cover the pointer, the monitors, and the window under the pointer, including a file
 * manager's folder taken from its title.
 */
#include "x11_backend.h"

#include "desktop_events/native_log.h"
#include "mac_keymap.h"
#include "palette_appearance.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace desktop_events {

namespace {

// Collects X errors of the calls made while it lives instead of letting
// Xlib's default handler end the process.
class ErrorTrap {
public:
    // Syncs first, so errors of earlier requests arrive under the old handler and are not charged
    // to this trap. The error is static because an Xlib handler is a plain function with no user
    // data.
    explicit ErrorTrap(Display *dpy) : m_dpy(dpy)
    {
        XSync(m_dpy, False);
        s_error = 0;
        m_previous = XSetErrorHandler(&ErrorTrap::handler);
    }
    ~ErrorTrap() { release(); }
    // Waits for the server and returns the first error code (0: none).
    int release()
    {
        // Safe to call more than once: the destructor calls it again after an explicit release.
        if (m_released)
            return s_error;
        // Waits for the server's replies, so errors caused by the trapped requests reach this
        // handler before the old one is restored.
        XSync(m_dpy, False);
        XSetErrorHandler(m_previous);
        m_released = true;
        return s_error;
    }

private:
    static int handler(Display *, XErrorEvent *e)
    {
        // Only the first error of the trapped span is kept.
        if (!s_error)
            s_error = e->error_code;
        return 0;
    }
    static inline int s_error = 0;
    Display *m_dpy;
    XErrorHandler m_previous = nullptr;
    bool m_released = false;
};

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A passive grab matches only the exact modifier set. Super+Tab is therefore grabbed once for each
// combination of LockMask and Mod2Mask; otherwise an active lock would let the key through.
const unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Reads up to 4096 32-bit units. Only 8-bit data is decoded as UTF-8; any other format, a failed
// read or a missing property gives an empty string.
QString windowProperty(Display *dpy, Window w, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) != Success
        || !data)
        return {};
    QString text = format == 8 ? QString::fromUtf8(reinterpret_cast<const char *>(data), int(count)) : QString();
    XFree(data);
    return text;
}

// Xlib returns 32-bit property items as an array of long, hence the unsigned long view. Data in
// any other format yields an empty list.
QList<Window> windowListProperty(Display *dpy, Window w, Atom property)
{
    QList<Window> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 65536, False, XA_WINDOW, &actual, &format, &count, &after, &data)
            != Success
        || !data)
        return out;
    if (format == 32) {
        const auto *ids = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(Window(ids[i]));
    }
    XFree(data);
    return out;
}

// Reads at most 64 atoms, which is enough for a window type list.
QList<Atom> atomListProperty(Display *dpy, Window w, Atom property)
{
    QList<Atom> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 64, False, XA_ATOM, &actual, &format, &count, &after, &data) != Success
        || !data)
        return out;
    if (format == 32) {
        const auto *ids = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(Atom(ids[i]));
    }
    XFree(data);
    return out;
}

// A zero-length read fetches only the type; a missing property reports the type None (0).
bool hasProperty(Display *dpy, Window w, Atom property)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &actual, &format, &count, &after, &data)
        != Success)
        return false;
    if (data)
        XFree(data);
    return actual != 0;
}

// The client window inside a top-level (or frame) window: the first
// descendant with WM_STATE, else the window itself.
Window clientWindow(Display *dpy, Window w, Atom wmState, int depth = 0)
{
    // Depth counts levels below the starting window. Beyond 3, a window is returned without a
    // check, and the caller's test below rejects it unless it really has WM_STATE.
    if (hasProperty(dpy, w, wmState) || depth > 3)
        return w;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return w;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        const Window c = clientWindow(dpy, children[i], wmState, depth + 1);
        // A child without a client returns itself, so the result is checked again to tell a real
        // client from that fallback.
        if (hasProperty(dpy, c, wmState))
            found = c;
    }
    if (children)
        XFree(children);
    return found ? found : w;
}

// Exact, case-insensitive match on an instance or class name.
bool isFileManagerClass(const QString &name)
{
    static const QStringList managers{
        QStringLiteral("nautilus"), QStringLiteral("org.gnome.nautilus"), QStringLiteral("nemo"),
        QStringLiteral("caja"), QStringLiteral("thunar"), QStringLiteral("pcmanfm"),
        QStringLiteral("pcmanfm-qt"), QStringLiteral("dolphin"), QStringLiteral("org.kde.dolphin"),
        QStringLiteral("spacefm"), QStringLiteral("konqueror")};
    return managers.contains(name.toLower());
}

// Adds a trailing slash: "/home/me/Docs" becomes "/home/me/Docs/", while "/" stays "/".
QString withSlash(const QFileInfo &info)
{
    QString path = info.absoluteFilePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// A folder named only by its name (most file managers title their windows so):
// the home folder for its own name or "Home", else a direct child of the home
// folder or of its Desktop folder. Empty when no such folder exists or when
// both places hold one (no guessing between them).
QString folderFromName(const QString &name)
{
    // A name with '/', or a name that is "." or "..", could point outside the two places searched,
    // so it is refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return {};
    const QDir home = QDir::home();
    // With a home of /home/me, both "me" and "Home" give "/home/me/".
    if (name == home.dirName() || name == QLatin1String("Home"))
        return withSlash(QFileInfo(home.absolutePath()));
    QString found;
    // If "Docs" exists both in the home folder and in its Desktop folder, the second hit returns
    // empty.
    for (const QString &place : {home.absolutePath(), home.absoluteFilePath(QStringLiteral("Desktop"))}) {
        const QFileInfo info(place + QLatin1Char('/') + name);
        if (!info.isDir())
            continue;
        if (!found.isEmpty())
            return {};
        found = withSlash(info);
    }
    return found;
}

// A file manager's folder from its window title: an absolute folder path
// ("/home/me/Docs", "/home/me/Docs - Thunar", "~/Docs"), else a folder's
// name that resolves to exactly one folder (folderFromName).
QString folderFromTitle(const QString &title)
{
    // Candidates are the whole title and then the text before the last occurrence of each
    // separator. "Docs - Thunar" gives "Docs - Thunar" and "Docs". A separator at the very start
    // is ignored.
    QStringList candidates{title};
    for (const QString &sep : {QStringLiteral(" - "), QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 ")}) {
        const int at = title.lastIndexOf(sep);
        if (at > 0)
            candidates.append(title.left(at));
    }
    // Absolute paths are tried over all candidates before any bare name is resolved.
    for (QString c : std::as_const(candidates)) {
        c = c.trimmed();
        // "~/Docs" becomes the home path followed by "/Docs".
        if (c == QLatin1String("~") || c.startsWith(QLatin1String("~/")))
            c = QDir::homePath() + c.mid(1);
        if (!c.startsWith(QLatin1Char('/')))
            continue;
        const QFileInfo info(c);
        if (info.isDir())
            return withSlash(info);
    }
    for (const QString &c : std::as_const(candidates))
        if (const QString folder = folderFromName(c.trimmed()); !folder.isEmpty())
            return folder;
    return {};
}

}

X11Backend::X11Backend() : X11Backend(Options{}) {}

X11Backend::X11Backend(Options options) : m_options(std::move(options)), m_appearance(std::make_unique<PaletteAppearance>())
{
    const QByteArray name = m_options.displayName.toLocal8Bit();
    // A null name makes XOpenDisplay use the DISPLAY environment variable, which the log message
    // below also shows.
    m_dpy = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_dpy) {
        const QString shown = name.isEmpty() ? QString::fromLocal8Bit(qgetenv("DISPLAY")) : m_options.displayName;
        nativeLog(QStringLiteral("X11 desktop events: cannot open X display \"%1\"; input is not injected and "
                                 "desktop queries answer nothing")
                      .arg(shown));
        // m_dpy stays null; every method checks it, directly or through usable().
        return;
    }
    m_root = DefaultRootWindow(m_dpy);
    int ev = 0, err = 0, major = 0, minor = 0;
    // ev and err are only scratch here and are reused for the RandR probe.
    m_hasXTest = XTestQueryExtension(m_dpy, &ev, &err, &major, &minor);
    if (!m_hasXTest)
        nativeLog(QStringLiteral("X11 desktop events: the XTEST extension is missing; input is not injected"));
    m_hasRandr = XRRQueryExtension(m_dpy, &ev, &err);
    int xiEvent = 0, xiError = 0;
    // Asks for XI2 version 2.2. A missing or failing XInput sets m_xiOpcode to -1, which disables
    // interception and matches no generic event in processEvents.
    if (XQueryExtension(m_dpy, "XInputExtension", &m_xiOpcode, &xiEvent, &xiError)) {
        int xiMajor = 2, xiMinor = 2;
        if (XIQueryVersion(m_dpy, &xiMajor, &xiMinor) != Success)
            m_xiOpcode = -1;
    } else {
        m_xiOpcode = -1;
    }
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    // Asks for keyboard and map change notifications, which processEvents uses to mark the keymap
    // stale. -1 means no XKB events are expected.
    if (XkbQueryExtension(m_dpy, &xkbOpcode, &m_xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
        XkbSelectEvents(m_dpy, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    else
        m_xkbEventBase = -1;

    // Without an application object no notifier is created, so nothing in an event loop calls
    // processEvents.
    if (QCoreApplication::instance()) {
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Backend::processEvents);
        // Xlib may read events into its queue during our own round trips;
        // handle those before the loop sleeps.
        if (auto *dispatcher = QCoreApplication::eventDispatcher())
            m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this]() {
                // QueuedAlready only inspects Xlib's own queue and never reads the socket.
                if (m_dpy && XEventsQueued(m_dpy, QueuedAlready) > 0)
                    processEvents();
            });
    }
    // Sends the event selection requests to the server now instead of with the next request.
    XFlush(m_dpy);
}

X11Backend::~X11Backend()
{
    // Interception is undone first, while the display is still open.
    if (m_sink)
        stopKeyInterception();
    // Disconnected before the display closes, so a late aboutToBlock cannot touch a closed
    // connection.
    disconnect(m_aboutToBlock);
    delete m_notifier;
    m_notifier = nullptr;
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

// Logs the first refusal only, once per backend.
bool X11Backend::usable(const char *what)
{
    if (m_dpy && m_hasXTest)
        return true;
    if (!m_loggedUnavailable) {
        nativeLog(QStringLiteral("X11 desktop events: %1 ignored, no X display with XTEST").arg(QLatin1String(what)));
        m_loggedUnavailable = true;
    }
    return false;
}

// XTEST requests sit in Xlib's buffer until flushed; XFlush sends them without waiting for the
// server.
void X11Backend::flush()
{
    XFlush(m_dpy);
}

// Top-left of the primary monitor, else of the first monitor, else (0,0) when there is no RandR or
// no monitor.
QPoint X11Backend::primaryOrigin()
{
    if (!m_dpy || !m_hasRandr)
        return {};
    int n = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(m_dpy, m_root, True, &n);
    QPoint origin;
    if (monitors) {
        for (int i = 0; i < n; ++i) {
            if (monitors[i].primary) {
                origin = QPoint(monitors[i].x, monitors[i].y);
                break;
            }
            // Holds the first monitor as a fallback until a later monitor turns out to be primary.
            if (i == 0)
                origin = QPoint(monitors[i].x, monitors[i].y);
        }
        XRRFreeMonitors(monitors);
    }
    return origin;
}

// With the primary monitor at (1920,0), the point (10,20) becomes root (1930,20).
QPoint X11Backend::toRoot(QPoint global)
{
    return global + primaryOrigin();
}

void X11Backend::postMouseEvent(MouseEventType type, QPoint point, int clickState)
{
    Q_UNUSED(clickState) // X clients count clicks themselves.
    if (!usable("mouse event"))
        return;
    const QPoint root = toRoot(point);
    // Screen -1 means the current screen. The pointer is moved first, so a button event lands at
    // the point; Moved and LeftDragged only move it.
    XTestFakeMotionEvent(m_dpy, -1, root.x(), root.y(), CurrentTime);
    switch (type) {
    case MouseEventType::LeftDown:
        XTestFakeButtonEvent(m_dpy, Button1, True, CurrentTime);
        break;
    case MouseEventType::LeftUp:
        XTestFakeButtonEvent(m_dpy, Button1, False, CurrentTime);
        break;
    case MouseEventType::RightDown:
        XTestFakeButtonEvent(m_dpy, Button3, True, CurrentTime);
        break;
    case MouseEventType::RightUp:
        XTestFakeButtonEvent(m_dpy, Button3, False, CurrentTime);
        break;
    case MouseEventType::Moved:
    case MouseEventType::LeftDragged:
        break;
    }
    flush();
}

void X11Backend::postScrollLines(int lines)
{
    if (!usable("scroll") || lines == 0)
        return;
    // One wheel step per line; a runaway delta must not stall the loop.
    constexpr int kMaxLines = 100;
    // With a delta of 250, 100 wheel clicks are sent and the excess is only logged.
    if (lines > kMaxLines || lines < -kMaxLines) {
        nativeLog(QStringLiteral("X11 desktop events: scroll of %1 lines limited to %2").arg(lines).arg(kMaxLines));
        lines = lines > 0 ? kMaxLines : -kMaxLines;
    }
    // Positive counts use button 4 and negative counts button 5, each click being a press and a
    // release.
    const unsigned button = lines > 0 ? Button4 : Button5;
    for (int i = 0; i < std::abs(lines); ++i) {
        XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
    }
    flush();
}

void X11Backend::rebuildKeymap()
{
    m_keycodes.clear();
    m_superKeycodes.clear();
    // Marked valid before the fetch, so a failed XkbGetMap leaves empty maps and is not retried
    // until the next mapping notification.
    m_keymapValid = true;
    XkbDescPtr desc = XkbGetMap(m_dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!desc)
        return;
    XkbGetNames(m_dpy, XkbKeyNamesMask, desc);
    QHash<QByteArray, unsigned> byName; // keys that carry symbols, by XKB name
    QHash<KeySym, std::pair<unsigned, int>> bySym; // keysym -> (keycode, lowest level)
    // The first keycode carrying a name keeps it. For a keysym, the keycode with the lowest shift
    // level in group 0 wins: a key with the sym at level 0 beats one with it at level 1, and on a
    // tie the lower keycode stays.
    for (int kc = desc->min_key_code; kc <= desc->max_key_code; ++kc) {
        const int groups = XkbKeyNumGroups(desc, kc);
        if (groups < 1)
            continue;
        if (desc->names && desc->names->keys) {
            const QByteArray name(desc->names->keys[kc].name, strnlen(desc->names->keys[kc].name, XkbKeyNameLength));
            if (!name.isEmpty() && !byName.contains(name))
                byName.insert(name, unsigned(kc));
        }
        const int width = XkbKeyGroupWidth(desc, kc, 0);
        for (int level = 0; level < width; ++level) {
            const KeySym sym = XkbKeySymEntry(desc, kc, level, 0);
            if (sym == NoSymbol)
                continue;
            auto it = bySym.find(sym);
            if (it == bySym.end() || level < it->second)
                bySym.insert(sym, {unsigned(kc), level});
            if (sym == XK_Super_L || sym == XK_Super_R)
                m_superKeycodes.insert(unsigned(kc));
        }
    }
    // The physical XKB name is tried first, so the key keeps its place under any layout; the
    // keysym only helps when the keymap lacks that name.
    for (const MacKey &key : macKeyTable()) {
        unsigned kc = 0;
        if (key.xkbName)
            kc = byName.value(QByteArray(key.xkbName), 0);
        if (!kc) {
            const auto it = bySym.constFind(KeySym(key.keysym));
            if (it != bySym.constEnd())
                kc = it->first;
        }
        if (kc)
            m_keycodes.insert(key.macCode, kc);
    }
    // The keycodes that the Command entries (mac 55 and 54) resolved to also count as Super keys;
    // a value of 0 means none was found.
    if (const unsigned l = m_keycodes.value(55))
        m_superKeycodes.insert(l);
    if (const unsigned r = m_keycodes.value(54))
        m_superKeycodes.insert(r);
    // Freeing with True releases the whole description, names included.
    XkbFreeKeyboard(desc, 0, True);
}

// Rebuilds on demand after a mapping change. 0 means no display or no key for that code.
unsigned X11Backend::keycodeFor(quint16 macCode)
{
    if (!m_dpy)
        return 0;
    if (!m_keymapValid)
        rebuildKeymap();
    return m_keycodes.value(macCode, 0);
}

void X11Backend::postKey(quint16 macKeyCode, bool down)
{
    if (!usable("key event"))
        return;
    const unsigned kc = keycodeFor(macKeyCode);
    if (!kc) {
        nativeLog(QStringLiteral("X11 desktop events: no key for macOS key code %1").arg(macKeyCode));
        return;
    }
    XTestFakeKeyEvent(m_dpy, kc, down ? True : False, CurrentTime);
    flush();
}

std::optional<bool> X11Backend::capsLockState()
{
    if (!m_dpy)
        return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(m_dpy, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // Caps Lock shows as LockMask in XKB's locked modifiers.
    return (state.locked_mods & LockMask) != 0;
}

CapsLockSetResult X11Backend::setCapsLockLocked(bool on)
{
    if (!m_dpy)
        return {false, {QStringLiteral("Unable to set Caps Lock state to %1: no X display").arg(boolText(on))}};
    // The trap covers only the lock request. Success needs the request to be sent, no X error, and
    // a re-read state equal to on; an unreadable state also counts as failure.
    ErrorTrap trap(m_dpy);
    const Bool sent = XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    const int error = trap.release();
    const std::optional<bool> now = capsLockState();
    if (!sent || error || now != on)
        return {false,
                {QStringLiteral("Unable to set Caps Lock state to %1: %2")
                     .arg(boolText(on), error ? QStringLiteral("X error %1").arg(error)
                                              : QStringLiteral("the lock did not change"))}};
    return {true, {}};
}

void X11Backend::announceCapsLockChange(bool turnOn)
{
    // XKB already told every client (XkbStateNotify); nothing to post.
    Q_UNUSED(turnOn)
}

void X11Backend::postCapsLockToggleEvent(bool turnOn)
{
    if (!usable("Caps Lock event"))
        return;
    // A Caps Lock press toggles the lock; only press it when the lock is
    // not already where it should go.
    if (capsLockState() == turnOn)
        return;
    // Reached when the state is unknown too, since an empty optional never equals turnOn, so the
    // key is then pressed. 57 is the table's Caps Lock entry.
    const unsigned kc = keycodeFor(57);
    if (!kc) {
        nativeLog(QStringLiteral("X11 desktop events: no Caps Lock key in the keymap"));
        return;
    }
    XTestFakeKeyEvent(m_dpy, kc, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, kc, False, CurrentTime);
    flush();
}

std::optional<QPointF> X11Backend::pointerPosition()
{
    if (!m_dpy)
        return std::nullopt;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_dpy, m_root, &root, &child, &rx, &ry, &wx, &wy, &mask))
        return std::nullopt;
    // The inverse of toRoot: root (1930,20) with the primary at (1920,0) gives (10,20).
    const QPoint origin = primaryOrigin();
    return QPointF(rx - origin.x(), ry - origin.y());
}

QList<DisplayInfo> X11Backend::displays()
{
    QList<DisplayInfo> out;
    if (!m_dpy)
        return out;
    // Each monitor's RandR name atom serves as its id. Positions are relative to the primary and
    // the scale is always 1.0.
    if (m_hasRandr) {
        int n = 0;
        XRRMonitorInfo *monitors = XRRGetMonitors(m_dpy, m_root, True, &n);
        if (monitors) {
            int primary = 0;
            for (int i = 0; i < n; ++i) {
                if (monitors[i].primary) {
                    primary = i;
                    break;
                }
            }
            // The guard covers a non-null list that holds no monitors.
            const int ox = n > 0 ? monitors[primary].x : 0;
            const int oy = n > 0 ? monitors[primary].y : 0;
            // With 3 monitors and the primary at index 1, k = 0, 1, 2 reads monitors 1, 0, 2.
            for (int k = 0; k < n; ++k) {
                // Primary first, the others in the server's order.
                const int i = k == 0 ? primary : (k <= primary ? k - 1 : k);
                const XRRMonitorInfo &m = monitors[i];
                out.append(DisplayInfo{quint64(m.name), m.width, m.height, m.x - ox, m.y - oy, 1.0, i == primary});
            }
            XRRFreeMonitors(monitors);
        }
    }
    // Without RandR or monitors, the whole default screen is reported as one primary display with
    // id screen + 1.
    if (out.isEmpty()) {
        const int screen = DefaultScreen(m_dpy);
        out.append(DisplayInfo{quint64(screen + 1), DisplayWidth(m_dpy, screen), DisplayHeight(m_dpy, screen), 0, 0,
                               1.0, true});
    }
    return out;
}

// Walks windows from the top down; the first viewable, typed-as-ordinary window that contains the
// pointer decides the result. If no window matches or the pointer can't be read, result keeps its
// defaults.
WindowUnderPointer X11Backend::windowUnderPointer()
{
    WindowUnderPointer result;
    if (!m_dpy)
        return result;
    Window rootRet = 0, child = 0;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_dpy, m_root, &rootRet, &child, &px, &py, &wx, &wy, &mask))
        return result;

    // Covers every query until the release at the end; errors from vanished windows are collected
    // and dropped.
    ErrorTrap trap(m_dpy); // windows may vanish while we look at them
    const Atom stackingAtom = XInternAtom(m_dpy, "_NET_CLIENT_LIST_STACKING", False);
    const Atom wmState = XInternAtom(m_dpy, "WM_STATE", False);
    const Atom typeAtom = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom normal = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    const Atom dialog = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const Atom utility = XInternAtom(m_dpy, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    const Atom netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);

    // Bottom to top, from the window manager's stacking list when there is
    // one, else the root's children.
    QList<Window> stack = windowListProperty(m_dpy, m_root, stackingAtom);
    // A managed stack lists client windows, while the root's children are frames or unmanaged
    // windows; this changes the override-redirect test and the frame climb below.
    const bool fromWm = !stack.isEmpty();
    if (!fromWm) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(m_dpy, m_root, &r, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i)
                stack.append(children[i]);
            if (children)
                XFree(children);
        }
    }
    // Reverse order, so the topmost window is checked first.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        const Window w = *it;
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(m_dpy, w, &attrs))
            continue;
        if (attrs.map_state != IsViewable || attrs.c_class != InputOutput)
            continue;
        if (!fromWm && attrs.override_redirect)
            continue; // menus, tooltips
        const Window client = clientWindow(m_dpy, w, wmState);
        // Only ordinary application windows; desktop, docks and panels are
        // not windows the pointer can be "over" here.
        const QList<Atom> types = atomListProperty(m_dpy, client, typeAtom);
        // A window without a type property is accepted as an application window.
        if (!types.isEmpty() && !types.contains(normal) && !types.contains(dialog) && !types.contains(utility))
            continue;
        // The frame's place on the root (the client in a managed stack is
        // inside its frame, so measure the outermost window we walk).
        Window frame = w;
        // Width and height come from attrs, which is re-read for the frame, so the hit test uses
        // the frame's size and not the client's.
        if (fromWm) {
            // Climb to the child of the root that holds the client.
            Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            while (XQueryTree(m_dpy, frame, &r, &parent, &children, &n)) {
                if (children)
                    XFree(children);
                if (!parent || parent == m_root)
                    break;
                frame = parent;
            }
            if (frame != w && !XGetWindowAttributes(m_dpy, frame, &attrs))
                continue;
        }
        int ax = 0, ay = 0;
        Window dummy = 0;
        // The window's origin in root coordinates; a failed translation, for example for a
        // vanished window, skips it.
        if (!XTranslateCoordinates(m_dpy, frame, m_root, 0, 0, &ax, &ay, &dummy))
            continue;
        if (px < ax || px > ax + attrs.width || py < ay || py > ay + attrs.height)
            continue;

        XClassHint hint{};
        QString resName, resClass;
        if (XGetClassHint(m_dpy, client, &hint)) {
            resName = QString::fromLocal8Bit(hint.res_name);
            resClass = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        // The title comes from _NET_WM_NAME in UTF-8, else from WM_NAME. The folder stays empty
        // when the title resolves to none.
        if (isFileManagerClass(resName) || isFileManagerClass(resClass)) {
            result.kind = WindowUnderPointer::Kind::FileManager;
            QString title = windowProperty(m_dpy, client, netName, utf8);
            if (title.isEmpty()) {
                char *name = nullptr;
                if (XFetchName(m_dpy, client, &name) && name) {
                    title = QString::fromLocal8Bit(name);
                    XFree(name);
                }
            }
            result.folder = folderFromTitle(title);
        } else {
            result.kind = WindowUnderPointer::Kind::Application;
        }
        // Only the topmost hit counts, whether or not it is a file manager.
        break;
    }
    trap.release();
    return result;
}

void X11Backend::lockScreen()
{
    // lockCommand holds the program followed by its arguments; when it is empty, nothing happens.
    if (m_options.lockCommand.isEmpty())
        return;
    // An argument list, no shell; the outcome is only logged.
    auto *process = new QProcess(this);
    // The process is a child of the backend. Each handler deletes it once: the error handler after
    // a failed start, and the finished handler after any exit.
    const QString program = m_options.lockCommand.first();
    connect(process, &QProcess::errorOccurred, process, [process, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            nativeLog(QStringLiteral("X11 desktop events: unable to lock the screen, %1 could not be started")
                          .arg(program));
            process->deleteLater();
        }
    });
    connect(process, &QProcess::finished, process, [process, program](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            nativeLog(QStringLiteral("X11 desktop events: unable to lock the screen, %1 exited with %2")
                          .arg(program)
                          .arg(code));
        process->deleteLater();
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, m_options.lockCommand.mid(1));
}

void X11Backend::openSettingsPage(SettingsPage page)
{
    // Indexed by the enum's value; nothing is opened, only logged.
    static const char *names[] = {"screen capture", "full disk access", "accessibility", "automation"};
    nativeLog(QStringLiteral("X11 desktop events: no settings page for %1, the permission is granted on X11")
                  .arg(QLatin1String(names[int(page)])));
}

void X11Backend::openDirectory(const QString &path)
{
    const QFileInfo info(path);
    // Anything that is not an existing folder, including an empty path, is refused.
    if (path.isEmpty() || !info.isDir()) {
        nativeLog(QStringLiteral("X11 desktop events: not a folder, not opened: %1").arg(path));
        return;
    }
    // A file: URL, so the path can never be read as an option.
    const QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url}))
        nativeLog(QStringLiteral("X11 desktop events: xdg-open could not be started"));
}

std::optional<QString> X11Backend::fileManagerControl()
{
    // Window titles and classes are readable by every X client.
    if (!m_dpy)
        return std::nullopt;
    // The same answer whenever a display is open.
    return QStringLiteral("1");
}

QString X11Backend::platformVersion()
{
    QString name, version;
    QFile f(QStringLiteral("/etc/os-release"));
    // When /etc/os-release can't be opened, /usr/lib/os-release is tried by the open in the next
    // condition.
    if (!f.open(QIODevice::ReadOnly))
        f.setFileName(QStringLiteral("/usr/lib/os-release"));
    if (f.isOpen() || f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            QString value = line.mid(eq + 1).trimmed();
            // Matching quotes are stripped: NAME="Example Linux" gives Example Linux.
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            const QString key = line.left(eq);
            if (key == QLatin1String("NAME"))
                name = value;
            else if (key == QLatin1String("VERSION_ID"))
                version = value;
        }
    }
    if (name.isEmpty())
        name = QSysInfo::productType();
    if (version.isEmpty())
        version = QSysInfo::productVersion();
    // NAME="Example Linux" with VERSION_ID=1.2 gives "Example Linux 1.2". The trim removes the
    // space left when one part is empty.
    return QString(name + QLatin1Char(' ') + version).trimmed();
}

QString X11Backend::userName()
{
    // The effective user's account name, else $USER, which may be empty.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

// Mod4Mask is taken as the Super modifier, combined with each lock combination.
void X11Backend::grabTab(bool grab)
{
    for (unsigned extra : kLockCombos) {
        if (grab)
            XGrabKey(m_dpy, int(m_tabKeycode), Mod4Mask | extra, m_root, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(m_dpy, int(m_tabKeycode), Mod4Mask | extra, m_root);
    }
}

// Needs a display, XI2, a keycode for Tab (mac 48) and at least one Super keycode.
bool X11Backend::startKeyInterception(TapSink *sink)
{
    if (!m_dpy) {
        nativeLog(QStringLiteral("X11 desktop events: Command-Tab interception unavailable, no X display"));
        return false;
    }
    if (m_xiOpcode < 0) {
        nativeLog(QStringLiteral("X11 desktop events: Command-Tab interception needs XInput 2"));
        return false;
    }
    // keycodeFor may rebuild the keymap, which also fills m_superKeycodes; it must run before that
    // set is checked.
    m_tabKeycode = keycodeFor(48);
    if (!m_tabKeycode || m_superKeycodes.isEmpty()) {
        nativeLog(QStringLiteral("X11 desktop events: Command-Tab interception needs Tab and Super keys"));
        return false;
    }
    ErrorTrap trap(m_dpy);
    grabTab(true);
    // A failed grab, for example one already held by another client, is undone for every
    // combination before giving up.
    if (const int error = trap.release()) {
        grabTab(false);
        XSync(m_dpy, False);
        nativeLog(QStringLiteral("X11 desktop events: unable to grab Super+Tab (X error %1)").arg(error));
        return false;
    }
    // Raw key events on the root arrive whatever window has focus; they keep m_superHeld current.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(m_dpy, m_root, &mask, 1);

    // Which Super keys are held right now.
    m_superHeld.clear();
    // XQueryKeymap fills a 256-bit vector: keycode 133 is bit 5 of byte 16. This seeds
    // m_superHeld, so a Super key already held counts.
    char keys[32] = {};
    XQueryKeymap(m_dpy, keys);
    for (unsigned kc : std::as_const(m_superKeycodes)) {
        if (kc < 256 && (keys[kc / 8] & (1 << (kc % 8))))
            m_superHeld.insert(kc);
    }
    m_sink = sink;
    // Waits until the grab and the event selection are in effect before reporting success.
    XSync(m_dpy, False);
    return true;
}

void X11Backend::stopKeyInterception()
{
    if (!m_dpy)
        return;
    if (m_tabKeycode)
        grabTab(false);
    // An all-zero mask clears the raw event selection made at start.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    if (m_xiOpcode >= 0)
        XISelectEvents(m_dpy, m_root, &mask, 1);
    XSync(m_dpy, False);
    // Once the sink is null, processEvents reports nothing more, even for events still queued.
    m_sink = nullptr;
    m_superHeld.clear();
}

void X11Backend::processEvents()
{
    if (!m_dpy)
        return;
    // Drains every event Xlib has or can read now; XPending also flushes the output buffer.
    while (XPending(m_dpy) > 0) {
        XEvent ev;
        XNextEvent(m_dpy, &ev);
        // Cookie data must be freed after XGetEventData; both the handled and the ignored cases
        // below reach the free.
        if (ev.type == GenericEvent && ev.xcookie.extension == m_xiOpcode && XGetEventData(m_dpy, &ev.xcookie)) {
            const int evtype = ev.xcookie.evtype;
            const auto *raw = static_cast<const XIRawEvent *>(ev.xcookie.data);
            const unsigned kc = unsigned(raw->detail);
            if ((evtype == XI_RawKeyPress || evtype == XI_RawKeyRelease) && m_superKeycodes.contains(kc)) {
                const bool wasDown = superDown();
                if (evtype == XI_RawKeyPress)
                    m_superHeld.insert(kc);
                else
                    m_superHeld.remove(kc);
                // The keycode resolved from mac 54 reports as 54, and any other Super key as 55.
                const long mac = kc == m_keycodes.value(54) ? 54 : 55;
                // Reported only when superDown() differs before and after the update.
                if (m_sink && wasDown != superDown())
                    m_sink->handleTapEvent(TapEventType::FlagsChanged, mac, superDown());
            }
            XFreeEventData(m_dpy, &ev.xcookie);
            continue;
        }
        if ((ev.type == KeyPress || ev.type == KeyRelease) && ev.xkey.keycode == m_tabKeycode && m_sink) {
            // Delivered to us by the Super+Tab grab, so the focused window
            // does not see it.
            const bool pass = m_sink->handleTapEvent(ev.type == KeyPress ? TapEventType::KeyDown : TapEventType::KeyUp,
                                                     48, superDown());
            // Whatever the sink answers, the grabbed Tab is not sent on; a true answer is only
            // logged.
            if (pass)
                nativeLog(QStringLiteral("X11 desktop events: Super+Tab held by the grab, not replayed"));
            continue;
        }
        if (ev.type == MappingNotify) {
            // Updates Xlib's own mapping and marks the keymap stale; it is rebuilt on the next
            // keycodeFor.
            XRefreshKeyboardMapping(&ev.xmapping);
            m_keymapValid = false;
            continue;
        }
        // All XKB events share one event type; xkb_type tells them apart.
        if (m_xkbEventBase >= 0 && ev.type == m_xkbEventBase) {
            const auto *xkb = reinterpret_cast<const XkbAnyEvent *>(&ev);
            if (xkb->xkb_type == XkbNewKeyboardNotify || xkb->xkb_type == XkbMapNotify)
                m_keymapValid = false;
        }
    }
}

bool X11Backend::appearanceIsDark()
{
    // Read fresh on every call, with no cached value.
    return PaletteAppearance::isDark();
}

bool X11Backend::watchAppearance(std::function<void(bool)> onChange)
{
    // The callback is kept by the member PaletteAppearance and fires for as long as this backend
    // lives.
    return m_appearance->watch(std::move(onChange));
}

}
