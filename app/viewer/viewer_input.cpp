/*
 * Turns viewer gestures and key events into pipe-separated text commands for the remote desktop
 * and passes each to the send callback given at construction. map and toRemote convert view
 * positions to remote pixels and cache the view size, fitted picture size and centring offsets
 * between calls; coords formats the last mapped point for every pointer command. Key events are
 * routed by the remote's device kind: Android gets a code plus a text label, macOS a code looked
 * up by key name, and PC goes through pcKey, which holds back Alt until it knows whether Alt
 * composes a character. For macOS remotes a native interceptor can report Cmd and Cmd+Tab, and a
 * shared flag keeps its async callbacks from touching a destroyed object.
 */
#include "viewer/viewer_input.h"

#include "control/key_code_mapping.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/logger.h"

#include <QCoroTask>
#include <QKeySequence>
#include <QPointer>
#include <QVariantMap>
#include <cmath>

namespace {
// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v)
{
    return int(std::lround(v));
}
bool isMetaKey(int k)
{
    return k == Qt::Key_Meta || k == Qt::Key_Super_L || k == Qt::Key_Super_R;
}
bool isArrow(int k)
{
    return k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
}
// A key with no known side gets " Left".
QString sideText(ViewerKeyEvent::Side s)
{
    switch (s) {
    case ViewerKeyEvent::Side::Left: return QStringLiteral(" Left");
    case ViewerKeyEvent::Side::Right: return QStringLiteral(" Right");
    case ViewerKeyEvent::Side::None: break;
    }
    return QStringLiteral(" Left");
}
// Formats a flag for log lines.
QString b(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
}

// Names a key for Android labels, macOS lookups and PC handling. Navigation and modifier keys get
// fixed names. A letter A–Z becomes itself, since Qt's letter key codes equal their uppercase code
// points. Any other key gets Qt's portable text, for example "F5".
QString ViewerKeyEvent::label() const
{
    switch (key) {
    case Qt::Key_Left: return QStringLiteral("Arrow Left");
    case Qt::Key_Right: return QStringLiteral("Arrow Right");
    case Qt::Key_Up: return QStringLiteral("Arrow Up");
    case Qt::Key_Down: return QStringLiteral("Arrow Down");
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Return: return QStringLiteral("Enter");
    case Qt::Key_Enter: return keypad ? QStringLiteral("Numpad Enter") : QStringLiteral("Enter");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("Tab");
    case Qt::Key_CapsLock: return QStringLiteral("Caps Lock");
    case Qt::Key_Space: return QStringLiteral(" ");
    case Qt::Key_Shift: return QStringLiteral("Shift") + sideText(side);
    case Qt::Key_Control: return QStringLiteral("Control") + sideText(side);
    case Qt::Key_Alt:
    // AltGr is always the right Alt.
    case Qt::Key_AltGr: return QStringLiteral("Alt") + (key == Qt::Key_AltGr ? QStringLiteral(" Right") : sideText(side));
    case Qt::Key_Meta: return QStringLiteral("Meta") + sideText(side);
    case Qt::Key_Super_L: return QStringLiteral("Meta Left");
    case Qt::Key_Super_R: return QStringLiteral("Meta Right");
    default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key));
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

// m_alive is the shared flag whose weak copies, held by async interceptor code, expire when this
// object is destroyed.
ViewerInput::ViewerInput(Remote remote, std::function<void(const QString &)> send)
    : m_remote(std::move(remote)), m_send(std::move(send)), m_alive(std::make_shared<bool>(true))
{
}

ViewerInput::~ViewerInput() = default;

// With no callback, the message is dropped.
void ViewerInput::send(const QString &m) const
{
    if (m_send)
        m_send(m);
}

// The trailing pipe lets callers append the next field directly.
QString ViewerInput::coords() const
{
    return QString::number(m_x) + QLatin1Char('|') + QString::number(m_y) + QLatin1Char('|');
}

// Returns false and keeps the last coordinates when the remote size is unknown or not positive. A
// given area replaces the stored view size. The fitted sizes apply the remote's aspect ratio to
// the view width and height: a 1920x1080 remote in an 800x600 view gives fittedH 450 and fittedW
// about 1066.7, then offY 75 and offX 0.
bool ViewerInput::map(QPointF pos, std::optional<QSizeF> area, bool recomputeOffsets)
{
    const int W = m_remote.width ? m_remote.width() : 0;
    const int H = m_remote.height ? m_remote.height() : 0;
    if (W <= 0 || H <= 0)
        return false;
    if (area) {
        m_viewW = area->width();
        m_viewH = area->height();
    }
    m_fittedH = m_viewW * H / W;
    m_fittedW = m_viewH * W / H;
    // Callers pass false during drags, keeping the offsets computed at the press.
    if (recomputeOffsets) {
        m_offY = std::max(0.0, (m_viewH - m_fittedH) / 2);
        m_offX = std::max(0.0, (m_viewW - m_fittedW) / 2);
    }
    return toRemote(pos);
}

// Uses the smaller of fitted and view size on each axis as the drawn extent. Continuing the map
// example, view point (400, 300) gives x = 400·1920/800 = 960 and y = (300−75)·1080/450 = 540. The
// result isn't clamped, so points in the black bars map outside the remote's range.
bool ViewerInput::toRemote(QPointF pos)
{
    const int W = m_remote.width ? m_remote.width() : 0;
    const int H = m_remote.height ? m_remote.height() : 0;
    const double dw = std::min(m_fittedW, m_viewW);
    const double dh = std::min(m_fittedH, m_viewH);
    if (W <= 0 || H <= 0 || dw <= 0 || dh <= 0)
        return false;
    // Undoes pictureTransform first so the point is measured in untransformed picture coordinates.
    const QPointF q = pictureTransform.inverted().map(pos);
    m_x = roundAway((q.x() - m_offX) * W / dw);
    m_y = roundAway((q.y() - m_offY) * H / dh);
    return true;
}

// Clears scrolling and control mode, asks for focus, then sends a left Down at the mapped point.
// Nothing is sent when mapping fails.
void ViewerInput::onTapDown(QPointF pos, QSizeF area)
{
    m_scrolling = false;
    m_controlMode = false;
    if (requestFocus)
        requestFocus();
    if (!map(pos, area, true))
        return;
    send(QStringLiteral("3|Mouse|Down|") + coords() + QStringLiteral("Left|"));
}

// Sends the left Up at the last mapped point and sets m_tapRelease.
void ViewerInput::onTapUp()
{
    m_tapRelease = true;
    send(QStringLiteral("3|Mouse|Up|") + coords() + QStringLiteral("Left|"));
}

void ViewerInput::mouseMove(QPointF pos, QSizeF area)
{
    if (!map(pos, area, true))
        return;
    // After a tap, the next hover move sends another left Up before moving, then clears the flag.
    if (m_tapRelease) {
        send(QStringLiteral("3|Mouse|Up|") + coords() + QStringLiteral("Left|"));
        m_tapRelease = false;
    }
    send(QStringLiteral("3|Mouse|Move|") + coords());
}

// Stores the press point in remote pixels so onLongPressEnd can measure how far the pointer
// travelled.
void ViewerInput::onLongPressStart()
{
    m_lpX = m_x;
    m_lpY = m_y;
}

// Keeps the view size and offsets from the press. Mac remotes get Drag commands; the others get
// Move.
void ViewerInput::onLongPressMoveUpdate(QPointF pos)
{
    if (!map(pos, std::nullopt, false))
        return;
    const bool mac = m_remote.device && m_remote.device() == QLatin1String("MAC");
    send((mac ? QStringLiteral("3|Mouse|Drag|") : QStringLiteral("3|Mouse|Move|")) + coords());
}

// Releases the left button. If the pointer ended less than 10 remote pixels from where the long
// press began, a right click follows at the release point; a move of (6, 8) is exactly 10 and
// gives none.
void ViewerInput::onLongPressEnd()
{
    send(QStringLiteral("3|Mouse|Up|") + coords() + QStringLiteral("Left|"));
    const double dist = std::hypot(double(m_x - m_lpX), double(m_y - m_lpY));
    if (dist < 10)
        rightClick();
}

// With no position, clicks at the last mapped point. A position that fails to map sends nothing.
void ViewerInput::rightClick(std::optional<QPointF> pos)
{
    // Keeps the stored view, fitted sizes and offsets.
    if (pos && !toRemote(*pos))
        return;
    send(QStringLiteral("3|Mouse|Down|") + coords() + QStringLiteral("Right|"));
    send(QStringLiteral("3|Mouse|Up|") + coords() + QStringLiteral("Right|"));
}

// Ignored while scrolling. Otherwise it starts a left press like onTapDown, but without clearing
// the scrolling flag.
void ViewerInput::onInteractionStart(QPointF focal, QSizeF area)
{
    if (m_scrolling)
        return;
    m_controlMode = false;
    if (requestFocus)
        requestFocus();
    if (!map(focal, area, true))
        return;
    send(QStringLiteral("3|Mouse|Down|") + coords() + QStringLiteral("Left|"));
}

// Both the update and the end are ignored while scrolling. Every onScroll sets that flag, and in
// this code only onTapDown clears it.
void ViewerInput::onInteractionUpdate(QPointF focal, QSizeF area)
{
    if (m_scrolling)
        return;
    if (!map(focal, area, false))
        return;
    send(QStringLiteral("3|Mouse|Move|") + coords());
}

void ViewerInput::onInteractionEnd()
{
    if (m_scrolling)
        return;
    send(QStringLiteral("3|Mouse|Up|") + coords() + QStringLiteral("Left|"));
}

// Sends a wheel command at the last mapped point with ten times the delta, rounded: one wheel
// notch (40) sends 400 and a 3-px trackpad step sends 30.
void ViewerInput::onScroll(double d)
{
    m_scrolling = true;
    send(QStringLiteral("3|Mouse|Wheel|") + coords() + QString::number(roundAway(d * 10)) + QLatin1Char('|'));
}

// Sends a MouseTrap command at the mapped point instead of a move.
void ViewerInput::mouseMoveDrag(QPointF pos, QSizeF area)
{
    if (!map(pos, area, true))
        return;
    send(QStringLiteral("3|MouseTrap|") + coords());
}

// The strip covers the rightmost 90 px when expanded or 35 px when collapsed, from the top down to
// 50 px above the bottom on desktops, or to the bottom on Android and iOS. For a collapsed
// 1280x720 desktop that is x in [1245, 1280] and y in [0, 670].
bool ViewerInput::isPointerOnToolbar(QPointF pos, QSizeF max, bool menuExpanded, const QString &device)
{
    const double left = max.width() - (menuExpanded ? 90 : 35);
    const bool mobile = device == QLatin1String("ADR") || device == QLatin1String("IOS");
    const double bottom = mobile ? max.height() : max.height() - 50;
    return pos.x() >= left && pos.x() <= max.width() && pos.y() >= 0 && pos.y() <= bottom;
}

// Builds a lower-case key name: fixed names for special keys, else the typed text, else the label.
// The name is looked up in KeyCodeMapping's table, giving -1 when absent; a Shift-typed "A" is
// lowered to "a" before the lookup.
int ViewerInput::_macKeyCodeFromEvent(const ViewerKeyEvent &e)
{
    QString name;
    switch (e.key) {
    case Qt::Key_Up: name = QStringLiteral("uparrow"); break;
    case Qt::Key_Down: name = QStringLiteral("downarrow"); break;
    case Qt::Key_Left: name = QStringLiteral("leftarrow"); break;
    case Qt::Key_Right: name = QStringLiteral("rightarrow"); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: name = QStringLiteral("enter"); break;
    case Qt::Key_Backspace: name = QStringLiteral("backspace"); break;
    case Qt::Key_Delete: name = QStringLiteral("delete"); break;
    case Qt::Key_Escape: name = QStringLiteral("escape"); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: name = QStringLiteral("tab"); break;
    case Qt::Key_CapsLock: name = QStringLiteral("caps lock"); break;
    case Qt::Key_Space: name = QStringLiteral("spacebar"); break;
    case Qt::Key_Shift: name = QStringLiteral("shift"); break;
    case Qt::Key_Control: name = QStringLiteral("ctrl"); break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: name = QStringLiteral("command"); break;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: name = QStringLiteral("option"); break;
    // Text takes priority over the label, so layout-dependent characters are looked up by what
    // they produce.
    default: name = (e.text.isEmpty() ? e.label() : e.text).trimmed(); break;
    }
    name = name.toLower();
    const auto &table = KeyCodeMapping::keyCode();
    const auto it = table.constFind(name);
    return it == table.constEnd() ? -1 : it.value();
}

// m_interceptorActive, m_controlMode and the Alt state in pcKey persist between calls, so events
// must arrive in their real order.
void ViewerInput::keyRawPress(const ViewerKeyEvent &e)
{
    const QString device = m_remote.device ? m_remote.device() : QString();
    const QString &L = keyboardLayout;
    const bool down = e.isDown();
    const bool meta = isMetaKey(e.key);
    const bool tab = e.key == Qt::Key_Tab || e.key == Qt::Key_Backtab;

    // On Mac remotes, Meta keys and Meta+Tab go straight out as system keys carrying the layout.
    // They are dropped while the interceptor is active, because its callback forwards Cmd and
    // Cmd+Tab on its own path.
    if (device == QLatin1String("MAC")) {
        if (m_interceptorActive && (meta || (tab && (e.meta || m_remoteCommandDown))))
            return;
        if (meta) {
            send((down ? QStringLiteral("3|KeySYS|Down|55|") : QStringLiteral("3|KeySYS|Up|55|")) + L + QLatin1Char('|'));
            return;
        }
        if (tab && e.meta) {
            send((down ? QStringLiteral("3|KeySYS|Down|48|") : QStringLiteral("3|KeySYS|Up|48|")) + L + QLatin1Char('|'));
            return;
        }
    }

    // k is a device-neutral code chosen by rules in this order: modifier releases without text,
    // Return/Enter, Ctrl or Meta held, Alt held, Backspace/Escape/CapsLock, Shift held. The last
    // matching rule wins, so Shift+Backspace ends as 15; -1 means no rule applied.
    int k = -1;
    if (!down && e.text.isEmpty()) {
        if (e.key == Qt::Key_Control || meta) {
            k = 17;
            m_controlMode = false;
        } else if (e.key == Qt::Key_Shift) {
            k = 15;
        } else if (e.key == Qt::Key_Alt || e.key == Qt::Key_AltGr) {
            k = 61;
        }
    }
    // The macOS code is looked up for every event but used only for Mac remotes.
    const int m = _macKeyCodeFromEvent(e);
    if (e.key == Qt::Key_Return || e.key == Qt::Key_Enter)
        k = 13;
    // Holding Ctrl or Meta sets control mode, in which pcKey sends the next typed character as a
    // Ctrl chord.
    if (e.meta || e.control) {
        m_controlMode = true;
        k = 17;
    }
    if (e.alt)
        k = 61;
    if (e.key == Qt::Key_Backspace)
        k = 8;
    else if (e.key == Qt::Key_Escape)
        k = 27;
    else if (e.key == Qt::Key_CapsLock)
        k = 20;
    if (e.shift)
        k = 15;

    // Without a code, Android gets the typed text or the label. With a code, it gets the label
    // without side words, with Alt renamed Altgr, trimmed and lower-cased, so "Shift Left" becomes
    // "shift".
    if (device == QLatin1String("ADR")) {
        QString s;
        if (k == -1) {
            s = e.text.isEmpty() ? e.label() : e.text;
        } else {
            s = e.label();
            s.remove(QStringLiteral("Left")).remove(QStringLiteral("Right"));
            s.replace(QStringLiteral("Alt"), QStringLiteral("Altgr"));
            s = s.trimmed().toLower();
        }
        send((down ? QStringLiteral("3|Key|Down|") : QStringLiteral("3|Key|Up|")) + QString::number(k) + QLatin1Char('|')
             + s + QStringLiteral("|IT|"));
        return;
    }
    // Codes outside 0..65535, including a failed lookup's -1, are logged and dropped.
    if (device == QLatin1String("MAC")) {
        if (m < 0 || m > 65535) {
            appLog().w(QStringLiteral("Scarto evento tastiera macOS con keycode non valido: ") + QString::number(m));
            return;
        }
        send((down ? QStringLiteral("3|Key|Down|") : QStringLiteral("3|Key|Up|")) + QString::number(m) + QLatin1Char('|'));
        return;
    }
    // Any other device kind, including an empty one, gets nothing.
    if (device == QLatin1String("PC"))
        pcKey(e, k);
}

// Alt isn't sent on press; it stays pending. A printable character that follows counts as composed
// with Alt, and Alt is never sent. A non-printable key first flushes Alt Down. Releasing Alt then
// sends Up if Down went out, nothing after a composed character, or a Down/Up tap when Alt was
// pressed alone.
void ViewerInput::pcKey(const ViewerKeyEvent &e, int k)
{
    const QString &L = keyboardLayout;
    const bool down = e.isDown();
    const QString label = e.label();
    const bool printable = e.text.size() == 1 && e.text.at(0).isPrint();

    if (e.key == Qt::Key_Alt || e.key == Qt::Key_AltGr) {
        if (down) {
            m_altPending = true;
            m_altComposed = false;
            appLog().d(QStringLiteral("PC keyboard Alt/Option pending: logical=") + label + QStringLiteral(", layout=") + L);
            return;
        }
        if (m_altDownSent) {
            send(QStringLiteral("3|KeySYS|Up|61|"));
            appLog().d(QStringLiteral("PC keyboard Alt/Option Up sent"));
        } else if (m_altComposed) {
            appLog().d(QStringLiteral("PC keyboard Alt/Option suppressed after composed character"));
        } else {
            send(QStringLiteral("3|KeySYS|Down|61|"));
            send(QStringLiteral("3|KeySYS|Up|61|"));
            appLog().d(QStringLiteral("PC keyboard Alt/Option tap sent"));
        }
        m_altPending = m_altDownSent = m_altComposed = false;
        return;
    }

    // While Alt is pending and a character has been composed, releases without printable text are
    // swallowed. Any other non-printable event ends the pending state by sending Alt Down.
    if (m_altPending) {
        if (printable) {
            m_altComposed = true;
            appLog().d(QStringLiteral("PC keyboard composed char via Alt/Option: char='") + e.text + QStringLiteral("', logical=")
                       + label + QStringLiteral(", layout=") + L);
        } else if (!down && m_altComposed) {
            appLog().d(QStringLiteral("PC keyboard key up suppressed after Alt/Option composed character: logical=") + label
                       + QStringLiteral(", layout=") + L);
            return;
        } else {
            send(QStringLiteral("3|KeySYS|Down|61|"));
            m_altPending = false;
            m_altDownSent = true;
            appLog().d(QStringLiteral("PC keyboard Alt/Option Down flushed before non printable key: logical=") + label
                       + QStringLiteral(", layout=") + L);
        }
    }

    // Logs every event whose text is "#".
    if (e.text == QLatin1String("#")) {
        const QString type = e.type == ViewerKeyEvent::Type::Down ? QStringLiteral("Down")
                             : e.type == ViewerKeyEvent::Type::Up ? QStringLiteral("Up")
                                                                  : QStringLiteral("Other");
        appLog().i(QStringLiteral("PC keyboard # event: type=") + type + QStringLiteral(", logical=") + label
                   + QStringLiteral(", physical=null, alt=") + b(e.alt) + QStringLiteral(", shift=") + b(e.shift)
                   + QStringLiteral(", layout=") + L);
    }

    auto sendLogged = [this](const QString &msg, int tag) {
        send(msg);
        appLog().d(QString::number(tag) + QStringLiteral(" RTCsendMessage: ") + msg);
    };

    // Any key that isn't an arrow falls to the right-arrow code, which is used only for arrows.
    const int arrowCode = e.key == Qt::Key_Up ? 38 : e.key == Qt::Key_Down ? 40 : e.key == Qt::Key_Left ? 37 : 39;
    if (e.shift && isArrow(e.key)) {
        sendLogged((down ? QStringLiteral("3|KeySYS|Down|") : QStringLiteral("3|KeySYS|Up|")) + QString::number(arrowCode)
                       + QLatin1Char('|') + L + QLatin1Char('|'),
                   down ? 1 : 2);
        return;
    }
    // Shift itself and Shift+arrows go as system keys that carry the layout.
    if (e.key == Qt::Key_Shift) {
        sendLogged((down ? QStringLiteral("3|KeySYS|Down|16|") : QStringLiteral("3|KeySYS|Up|16|")) + L + QLatin1Char('|'),
                   down ? 3 : 4);
        return;
    }
    if (isArrow(e.key))
        k = arrowCode;
    // A coded key is sent by code only when it has no text, or is an arrow or Backspace. Return
    // keeps its text, so it skips this and is sent below as a Press with that text.
    if (k != -1 && (e.text.isEmpty() || label.contains(QLatin1String("Arrow")) || label == QLatin1String("Backspace"))) {
        sendLogged((down ? QStringLiteral("3|KeySYS|Down|") : QStringLiteral("3|KeySYS|Up|")) + QString::number(k)
                       + QLatin1Char('|'),
                   down ? 5 : 6);
        return;
    }
    // Only presses with text are sent here; releases with text send nothing. In control mode, one
    // character goes as a Ctrl chord and the mode ends.
    if (!e.text.isEmpty() && down) {
        if (m_controlMode) {
            sendCTRL(e.text);
            m_controlMode = false;
        } else {
            sendLogged(QStringLiteral("3|Key|Press|0|") + e.text + QLatin1Char('|'), 7);
        }
    }
}

// Ctrl down, then down and up of the first character's uppercase code point, then Ctrl up; "c"
// sends 67. Empty text sends nothing.
void ViewerInput::sendCTRL(const QString &t)
{
    if (t.isEmpty())
        return;
    const QString u = QString::number(t.at(0).toUpper().unicode());
    send(QStringLiteral("3|Key|Down|17|"));
    send(QStringLiteral("3|Key|Down|") + u + QLatin1Char('|'));
    send(QStringLiteral("3|Key|Up|") + u + QLatin1Char('|'));
    send(QStringLiteral("3|Key|Up|17|"));
}

// The same shape as sendCTRL, with code 55 held around the given code.
void ViewerInput::sendHotKeys(int code)
{
    const QString c = QString::number(code);
    send(QStringLiteral("3|Key|Down|55|"));
    send(QStringLiteral("3|Key|Down|") + c + QLatin1Char('|'));
    send(QStringLiteral("3|Key|Up|") + c + QLatin1Char('|'));
    send(QStringLiteral("3|Key|Up|55|"));
}

// The Win system key is held around a Press of the text, so "r" sends Win+R.
void ViewerInput::sendWin(const QString &t)
{
    send(QStringLiteral("3|KeySYS|Down|91|"));
    send(QStringLiteral("3|Key|Press|0|") + t + QLatin1Char('|'));
    send(QStringLiteral("3|KeySYS|Up|91|"));
}

// Special keys go as fixed command names that the remote interprets.
void ViewerInput::sendWinKey() { send(QStringLiteral("3|SpecialKey|WinKey|")); }
void ViewerInput::sendShowDesktop() { send(QStringLiteral("3|SpecialKey|ShowDesktop|")); }
void ViewerInput::sendAllWinMessage() { send(QStringLiteral("3|SpecialKey|WINTAB|")); }
void ViewerInput::sendCTRLALTCANC() { send(QStringLiteral("3|SpecialKey|CTRLATLCANC|")); }

// Only for Mac remotes. The handler checks the weak guard first, so callbacks that arrive after
// this object is destroyed do nothing; interception then starts.
void ViewerInput::_setupNativeCmdTabInterceptor()
{
    if (!m_remote.device || m_remote.device() != QLatin1String("MAC"))
        return;
    // The handler outlives nothing: it is replaced by the next session or
    // cleared at teardown.
    TalvionRemoteDesktopEvents::setNativeKeyEventHandler(
        [this, guard = std::weak_ptr<bool>(m_alive)](const QString &method,
                                                     const std::optional<QVariantMap> &args) -> QCoro::Task<void> {
            if (!guard.expired())
                _onNativeKeyIntercepted(method, args);
            co_return;
        });
    _startNativeCmdTabInterceptor();
}

// Skipped when already active or when the remote isn't a Mac. The start result arrives
// asynchronously: only a reported true activates the interceptor, and a missing result counts as
// unavailable.
void ViewerInput::_startNativeCmdTabInterceptor()
{
    if (m_interceptorActive || !m_remote.device || m_remote.device() != QLatin1String("MAC"))
        return;
    [](ViewerInput *self, std::weak_ptr<bool> guard) -> QCoro::Task<void> {
        const std::optional<bool> ok = co_await TalvionRemoteDesktopEvents::startCmdTabInterception();
        // The object may be destroyed while awaiting, hence the guard check before touching self.
        if (guard.expired())
            co_return;
        self->m_interceptorActive = ok.value_or(false);
        appLog().i(self->m_interceptorActive ? QStringLiteral("Native Cmd+Tab interceptor started")
                                             : QStringLiteral("Native Cmd+Tab interceptor unavailable"));
    }(this, m_alive);
}

// Does nothing when the interceptor isn't active.
void ViewerInput::_stopNativeCmdTabInterceptor()
{
    if (!m_interceptorActive)
        return;
    TalvionRemoteDesktopEvents::stopCmdTabInterception();
    m_interceptorActive = false;
    // Releases Cmd on the remote if the interceptor had pressed it, so the remote isn't left
    // holding Cmd.
    _sendRemoteMacCommandUp();
    appLog().i(QStringLiteral("Native Cmd+Tab interceptor stopped"));
}

void ViewerInput::_teardownNativeCmdTabInterceptor()
{
    _stopNativeCmdTabInterceptor();
}

// Ignored unless the interceptor is active and the remote is a Mac. For command-state reports,
// only a real bool true counts as down; anything else, including a missing value, sends Up.
void ViewerInput::_onNativeKeyIntercepted(const QString &method, const std::optional<QVariantMap> &arguments)
{
    if (!m_interceptorActive || !m_remote.device || m_remote.device() != QLatin1String("MAC"))
        return;
    const QVariantMap args = arguments.value_or(QVariantMap());
    // For Cmd+Tab, a "down" presses Cmd if needed and then Tab, and an "up" releases only Tab, so
    // Cmd stays down until a command-state Up. The type is compared case-insensitively.
    if (method == QLatin1String("onInterceptedCommandState")) {
        const QVariant isDown = args.value(QStringLiteral("isDown"));
        if (isDown.typeId() == QMetaType::Bool && isDown.toBool())
            _sendRemoteMacCommandDown();
        else
            _sendRemoteMacCommandUp();
    } else if (method == QLatin1String("onInterceptedCmdTab")) {
        const QString type = args.value(QStringLiteral("type")).toString().toLower();
        if (type == QLatin1String("down")) {
            _sendRemoteMacCommandDown();
            _sendRemoteMacTabEvent(QStringLiteral("Down"));
        } else if (type == QLatin1String("up")) {
            _sendRemoteMacTabEvent(QStringLiteral("Up"));
        }
    }
}

// m_remoteCommandDown makes the Down and Up senders idempotent: repeated Down reports send one
// Down, and an Up without a prior Down sends nothing.
void ViewerInput::_sendRemoteMacCommandDown()
{
    if (m_remoteCommandDown)
        return;
    m_remoteCommandDown = true;
    send(QStringLiteral("3|KeySYS|Down|55|") + keyboardLayout + QLatin1Char('|'));
}

void ViewerInput::_sendRemoteMacCommandUp()
{
    if (!m_remoteCommandDown)
        return;
    m_remoteCommandDown = false;
    send(QStringLiteral("3|KeySYS|Up|55|") + keyboardLayout + QLatin1Char('|'));
}

// type is "Down" or "Up" and goes in the command as given, with the layout appended.
void ViewerInput::_sendRemoteMacTabEvent(const QString &type)
{
    send(QStringLiteral("3|KeySYS|") + type + QStringLiteral("|48|") + keyboardLayout + QLatin1Char('|'));
}
