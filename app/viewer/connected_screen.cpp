/*
 * Builds the page of one viewer session: PictureArea paints frames from the controller's renderer
 * and turns pointer, wheel, key and drop events into calls on the controller's ViewerInput, while
 * ConnectedScreen lays that picture under a right-edge action menu, a chat dialog and an optional
 * file-browser overlay. The screen watches controller, host and computer properties (menu
 * expansion and opacity, remote lock, elapsed time, active monitor, file-browser flag) and
 * re-places or rebuilds its parts when they change. rebuildMenu recreates every menu entry from
 * scratch, so the entries reflect the remote's device kind and login state at that moment.
 * openConnectedSession replaces any controller registered under the host's peer ID before creating
 * the screen. registerViewerSeams fills static function hooks so the connect area, the session
 * controller and the chat environment reach this area through them.
 */
#include "viewer/connected_screen.h"

#include "connect/connect_controller.h"
#include "connect/connect_seams.h"
#include "core/logger.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "viewer/connected_controller.h"
#include "chat/chat_controller.h"
#include "chat/chat_dialog.h"
#include "signalling/peer.h"
#include "transfer/file_sys_controller.h"
#include "transfer/file_system_screen.h"

#include <QApplication>
#include <QFrame>
#include <QSysInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Colour of the loading ring, the same orange as the menu style sheets set in the ConnectedScreen
// constructor.
const QColor kAccent(0xFF, 0x5F, 0x15);

// Classifies a native virtual key as the left or right member of a modifier pair; any key outside
// the two lists, including every ordinary key, yields None.
ViewerKeyEvent::Side sideOf(quint32 keysym)
{
    switch (keysym) {
    case 0xffe1: case 0xffe3: case 0xffe7: case 0xffe9: case 0xffeb: return ViewerKeyEvent::Side::Left;
    case 0xffe2: case 0xffe4: case 0xffe8: case 0xffea: case 0xffec: case 0xfe03: return ViewerKeyEvent::Side::Right;
    default: return ViewerKeyEvent::Side::None;
    }
}
// Reports whether a Qt key is itself a modifier and, if so, which modifier flag it drives: AltGr
// counts as Alt and both Super keys count as Meta. When false is returned, which is left
// untouched.
bool isModifierKey(int k, Qt::KeyboardModifier &which)
{
    switch (k) {
    case Qt::Key_Shift: which = Qt::ShiftModifier; return true;
    case Qt::Key_Control: which = Qt::ControlModifier; return true;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: which = Qt::AltModifier; return true;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: which = Qt::MetaModifier; return true;
    default: return false;
    }
}
}

// The spinner starts at once and keeps running until setFrame delivers the first frame.
PictureArea::PictureArea(ConnectedController *controller, QWidget *parent) : QWidget(parent), m_c(controller)
{
    // Strong focus lets key events reach the remote after a click. Mouse tracking makes hover
    // moves arrive even with no button pressed, so the remote pointer follows them.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Every paint fills the whole rect black first, so Qt can skip clearing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every 50 ms the ring advances 30 degrees, so a full turn takes 12 ticks, or 600 ms.
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_spin.start();
    // The long press fires once, 500 ms after a left press, and only if the button is still down
    // and no drag has begun by then.
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(500);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (m_pressed && !m_dragging && m_c) {
            m_longPressing = true;
            m_c->input().onLongPressStart();
        }
    });
    // ViewerInput calls requestFocus on taps so the picture takes keyboard focus back.
    if (m_c)
        m_c->input().requestFocus = [this] { setFocus(Qt::MouseFocusReason); };
}

// Keeps the latest frame. The first call stops the progress spinner; later calls only repaint.
void PictureArea::setFrame(const QImage &frame)
{
    m_frame = frame;
    if (m_spin.isActive())
        m_spin.stop();
    update();
}

// View-only holds only when the host's computer record has allowonlyviewing equal to "1". A
// missing controller, host or computer means input is allowed.
bool PictureArea::viewOnly() const
{
    return m_c && m_c->host() && m_c->host()->computer && m_c->host()->computer->allowonlyviewing == QLatin1String("1");
}

// QPainter angles are in sixteenths of a degree, hence the factor 16. A negative start angle turns
// clockwise, so the 270-degree arc of the 36-px ring spins clockwise as m_angle grows.
void PictureArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        p.drawArc(ring, -m_angle * 16, 270 * 16);
        return;
    }
    // Scales the frame to fit while keeping its aspect ratio, then centres it. For example, a
    // 1920x1080 frame in an 800x600 widget becomes 800x450 at y offset 75, with black bars above
    // and below.
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_frame);
}

// Presses over the menu strip or in view-only mode never reach the remote. A right press sends a
// complete right click at once. Only the left button starts the tap, drag and long-press handling.
void PictureArea::mousePressEvent(QMouseEvent *e)
{
    if (!m_c || viewOnly() || (onToolbar && onToolbar(e->position())))
        return;
    if (e->button() == Qt::RightButton) {
        m_c->input().rightClick(e->position());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Resets the gesture state, sends the Down through onTapDown and arms the long-press timer.
    m_pressed = true;
    m_dragging = false;
    m_longPressing = false;
    m_pressPos = e->position();
    m_c->input().onTapDown(e->position(), size());
    m_longPress.start();
}

// With no button down, moves are plain hover moves. During a long press, moves update the
// long-press drag. Otherwise the pointer must travel 4 px (Manhattan distance) before the press
// becomes a drag; for example, 2 px right and 1 px down sums to 3 and is still a tap.
void PictureArea::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_c || viewOnly())
        return;
    if (!m_pressed) {
        m_c->input().mouseMove(e->position(), size());
        return;
    }
    if (m_longPressing) {
        m_c->input().onLongPressMoveUpdate(e->position());
        return;
    }
    if (!m_dragging && (e->position() - m_pressPos).manhattanLength() < 4)
        return;
    // Once a drag starts, the long press can no longer fire.
    m_dragging = true;
    m_longPress.stop();
    // The Down was sent by the tap: a drag only moves and releases.
    m_c->input().onInteractionUpdate(e->position(), size());
}

// Ends whichever gesture the press became: long press, drag or tap. Releases of other buttons, and
// releases without a tracked press, are ignored. A press in view-only mode never sets m_pressed,
// so its release ends here too.
void PictureArea::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_c || e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_longPress.stop();
    if (m_longPressing)
        m_c->input().onLongPressEnd();
    else if (m_dragging)
        m_c->input().onInteractionEnd();
    else
        m_c->input().onTapUp();
    m_dragging = m_longPressing = false;
}

void PictureArea::wheelEvent(QWheelEvent *e)
{
    if (!m_c || (onToolbar && onToolbar(e->position())))
        return;
    // Pixel deltas with a scroll phase mark a trackpad gesture. ScrollBegin and ScrollEnd only
    // switch the scrolling flag; the updates in between send the vertical pixel delta unchanged.
    if (!e->pixelDelta().isNull() && e->phase() != Qt::NoScrollPhase) {
        if (e->phase() == Qt::ScrollBegin) {
            appLog().i(QStringLiteral("trackpad scroll started"));
            m_c->input().setScrolling(true);
        } else if (e->phase() == Qt::ScrollEnd) {
            appLog().i(QStringLiteral("trackpad scroll ended"));
            m_c->input().setScrolling(false);
        } else {
            m_c->input().onScroll(e->pixelDelta().y());
        }
        return;
    }
    // One wheel notch is 120 eighths of a degree: a scroll delta of 40.
    m_c->input().onScroll(e->angleDelta().y() / 3.0);
}

bool PictureArea::event(QEvent *e)
{
    // Tab and Backtab belong to the remote, not to focus navigation.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        // Press and release are both taken here, before QWidget::event can use Tab for focus
        // navigation, and are reported as handled.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            key(k, e->type() == QEvent::KeyPress);
            return true;
        }
    }
    return QWidget::event(e);
}

void PictureArea::keyPressEvent(QKeyEvent *e)
{
    key(e, true);
}

void PictureArea::keyReleaseEvent(QKeyEvent *e)
{
    key(e, false);
}

// Builds a ViewerKeyEvent from a Qt key event and hands it to ViewerInput. The type is Up on
// release, Repeat for auto-repeated presses and Down otherwise.
void PictureArea::key(QKeyEvent *e, bool down)
{
    if (!m_c)
        return;
    ViewerKeyEvent k;
    k.type = !down ? ViewerKeyEvent::Type::Up : e->isAutoRepeat() ? ViewerKeyEvent::Type::Repeat : ViewerKeyEvent::Type::Down;
    k.key = e->key();
    // The left or right side comes from the native virtual key, since the Qt key code is the same
    // for both sides.
    k.side = sideOf(e->nativeVirtualKey());
    Qt::KeyboardModifiers mods = e->modifiers();
    k.keypad = mods & Qt::KeypadModifier;
    // A modifier key's own flag is forced on for its press and off for its release, whatever
    // modifiers() reported. For example, releasing Shift always yields shift=false.
    Qt::KeyboardModifier own{};
    if (isModifierKey(e->key(), own)) {
        if (down)
            mods |= own;
        else
            mods &= ~own;
    }
    k.shift = mods & Qt::ShiftModifier;
    k.control = mods & Qt::ControlModifier;
    k.alt = mods & Qt::AltModifier;
    k.meta = mods & Qt::MetaModifier;
    // Only presses carry text. A single control character below 0x20, such as the text of Tab,
    // Backspace, Escape or a Ctrl combination, is dropped so the key is sent by its code instead;
    // Return and Enter keep their text.
    k.text = down ? e->text() : QString();
    if (k.text.size() == 1 && k.text.at(0).unicode() < 0x20 && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        k.text.clear();
    m_c->input().keyRawPress(k);
    e->accept();
}

// The forbidden cursor signals view-only sessions, where press and move handlers return early.
void PictureArea::enterEvent(QEnterEvent *)
{
    setCursor(viewOnly() ? Qt::ForbiddenCursor : Qt::ArrowCursor);
}

// Only drags that carry URLs are accepted; dropEvent then keeps the local-file ones.
void PictureArea::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

// During a drag the remote pointer follows the hover position.
void PictureArea::dragMoveEvent(QDragMoveEvent *e)
{
    if (m_c)
        m_c->input().mouseMove(e->position(), size());
    e->acceptProposedAction();
}

// Collects local file paths from the dropped URLs and skips any other URL, so a drop with no local
// files passes an empty list. The list goes to the controller with the drop position and the
// widget size.
void PictureArea::dropEvent(QDropEvent *e)
{
    appLog().i(QStringLiteral("onDragDone:"));
    if (m_c) {
        QStringList files;
        for (const QUrl &u : e->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        m_c->dropFiles(files, e->position(), size());
    }
    e->acceptProposedAction();
}

// ---------------------------------------------------------------------------

ConnectedScreen::ConnectedScreen(ConnectedController *controller, QWidget *parent) : QWidget(parent), m_c(controller)
{
    // The picture is created before the menu. Later siblings stack above earlier ones, so the menu
    // is drawn over the picture.
    setObjectName(QStringLiteral("ConnectedScreen"));
    m_picture = new PictureArea(controller, this);
    // The picture asks the screen whether a point lies on the menu strip. The answer depends on
    // the screen size, the current expansion and the device kind, which sets the strip's height.
    m_picture->onToolbar = [this](QPointF pos) {
        const QString dev = m_c && m_c->host() && m_c->host()->computer ? m_c->host()->computer->deviceKind() : QString();
        return m_c && ViewerInput::isPointerOnToolbar(pos, size(), m_c->menuExpanded.get(), dev);
    };
    // The menu is a 40x40 tab that toggles expansion, beside a 50-px column that holds the
    // duration label and the entry buttons.
    m_menu = new QFrame(this);
    m_menu->setObjectName(QStringLiteral("actionMenu"));
    auto *row = new QHBoxLayout(m_menu);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *tab = new QToolButton(m_menu);
    tab->setObjectName(QStringLiteral("menuTab"));
    tab->setText(QStringLiteral("☰"));
    tab->setFixedSize(40, 40);
    tab->setStyleSheet(QStringLiteral("QToolButton{background:#FF5F15;color:white;border:none;font-size:18px;}"));
    row->addWidget(tab, 0, Qt::AlignTop);
    auto *column = new QFrame(m_menu);
    column->setFixedWidth(50);
    column->setStyleSheet(QStringLiteral("QFrame{background:#FF5F15;} QToolButton{color:white;border:none;font-size:16px;}"
                                         "QLabel{color:white;font-size:9px;}"));
    m_entries = new QVBoxLayout(column);
    m_entries->setContentsMargins(2, 4, 2, 4);
    m_entries->setSpacing(2);
    row->addWidget(column);
    // The duration label belongs to the column but is added to the layout by each rebuildMenu,
    // since the rebuild empties the layout first.
    m_duration = new QLabel(column);
    m_duration->setAlignment(Qt::AlignCenter);
    m_duration->setWordWrap(true);
    // The tab only flips menuExpanded; the watch below then moves the menu through placeMenu.
    connect(tab, &QToolButton::clicked, this, [this] {
        if (m_c)
            m_c->menuExpanded.set(!m_c->menuExpanded.get());
    });
    if (m_c) {
        m_c->menuExpanded.watch(this, [this] { placeMenu(); });
        m_c->menuOpacity.watch(this, [this] { m_menu->setWindowOpacity(m_c->menuOpacity.get()); });
        m_c->remoteLocked.watch(this, [this] { rebuildMenu(); });
        if (Host *h = m_c->host()) {
            // The label reads "Session" for Android and iOS remotes and the localized label
            // otherwise, followed by the host's elapsed text on a new line.
            auto updateDuration = [this, h] {
                const bool device = h->computer && (h->computer->deviceKind() == QLatin1String("ADR")
                                                    || h->computer->deviceKind() == QLatin1String("IOS"));
                m_duration->setText((device ? QStringLiteral("Session") : AppLocalizations::of().text("sessionlabel"))
                                    + QStringLiteral(":\n") + h->elapsedText.get());
            };
            h->elapsedText.watch(this, updateDuration);
            updateDuration();
            // A change of active monitor rebuilds the menu so the monitor entry shows the new
            // number.
            if (h->computer)
                h->computer->activeMonitor.watch(this, [this] { rebuildMenu(); });
        }
        // Frames are painted as they arrive. If the renderer already has frames from before this
        // screen existed, the current one is shown at once instead of waiting for the next.
        if (m_c->renderer()) {
            connect(m_c->renderer(), &rtc::VideoRenderer::frameReady, m_picture,
                    [this](const QImage &frame, qint64) { m_picture->setFrame(frame); });
            if (m_c->renderer()->frameCount() > 0)
                m_picture->setFrame(m_c->renderer()->currentFrame());
        }
        // Showing or hiding the file browser follows the controller flag, so both the menu entry
        // and the browser's own close path go through it.
        m_c->fileBrowserShown.watch(this, [this] { showFileBrowser(m_c && m_c->fileBrowserShown.get()); });
    }
    linkChat();
    rebuildMenu();
}

// Looks up the conversation for the remote ID in the registry and creates it only when none is
// registered, so a later session to the same remote gets the same ChatController.
void ConnectedScreen::linkChat()
{
    if (!m_c)
        return;
    const QString id = m_c->remoteId();
    m_chat = Registry::instance().findOrPut<ChatController>(id, [&id] { return std::make_unique<ChatController>(id); });
    m_chatDialog = new ChatDialog(m_chat, this);
    // The dialog is re-placed and raised on every chat state change.
    connect(m_chat, &ChatController::stateChanged, this, [this] { placeOverlays(); });
    // Messages that came before the conversation existed.
    if (Host *h = m_c->host())
        if (ChatInbox *inbox = h->chatInbox())
            inbox->flushPendingChatMessages();
    placeOverlays();
}

// Hiding schedules the overlay for deletion and forgets it. Showing creates an overlay only if
// none exists and the controller has a file-system controller.
void ConnectedScreen::showFileBrowser(bool shown)
{
    if (!shown) {
        if (m_fileBrowser)
            m_fileBrowser->deleteLater();
        m_fileBrowser = nullptr;
        return;
    }
    FileSysController *fs = m_c ? m_c->fileSyscontroller() : nullptr;
    if (m_fileBrowser || !fs)
        return;
    // Identity shown in the browser: this machine's name plus the peer's ID and LAN address, and
    // the remote computer's name, ID, description and address. Missing values stay empty.
    FileSystemScreen::Facts facts;
    Peer *peer = Peer::instance();
    facts.localName = QSysInfo::machineHostName();
    facts.localId = peer ? peer->idRemote.get() : QString();
    facts.localIp = peer ? peer->ipaddress_lan.value_or(QString()) : QString();
    if (Host *h = m_c->host(); h && h->computer) {
        const Computer &c = *h->computer;
        facts.remoteName = c.computerName;
        // The remote ID falls back to the host's peer ID when the computer record has none.
        facts.remoteId = c.idRemote.value_or(h->peerId);
        facts.remoteDescr = c.computerDescr;
        facts.remoteIp = c.ipaddressLan.value_or(QString());
    }
    m_fileBrowser = new FileSystemScreen(fs, facts, this);
    // The close callback holds a guarded pointer, so closing the browser after the controller is
    // gone does nothing. Setting the flag to false comes back through the watch to
    // showFileBrowser(false), which deletes the overlay.
    QPointer<ConnectedController> c = m_c;
    m_fileBrowser->onClose = [c] {
        if (c)
            c->fileBrowserShown.set(false);
    };
    // The file-system controller is initialised before the overlay is shown.
    fs->onInit();
    m_fileBrowser->show();
    placeOverlays();
}

// The chat dialog sits 150 px left of the right edge and 40 px above the bottom; for example, a
// 300x200 dialog in a 1280x720 screen goes to (830, 480). The raise order stacks the chat under
// the menu and the file browser above both.
void ConnectedScreen::placeOverlays()
{
    if (m_chatDialog) {
        const QSize s = m_chatDialog->size();
        m_chatDialog->move(width() - 150 - s.width(), height() - 40 - s.height());
        m_chatDialog->raise();
    }
    m_menu->raise();
    if (m_fileBrowser) {
        // The browser is inset 20 px on three sides and 100 px on the right, which is wider than
        // the 90-px menu.
        m_fileBrowser->setGeometry(rect().adjusted(20, 20, -100, -20));
        m_fileBrowser->raise();
    }
}

void ConnectedScreen::closeThisSession()
{
    if (!m_c)
        return;
    // When the hook is installed, it decides how the session closes.
    if (closeSession) {
        closeSession(*m_c);
        return;
    }
    // Without a hook, the controller is removed from the registry one second later. The timer
    // belongs to the application and captures only the ID, so it still fires if this screen is
    // deleted first.
    const QString id = m_c->remoteId();
    QTimer::singleShot(1000, QCoreApplication::instance(), [id] { Registry::instance().remove<ConnectedController>(id); });
}

// Scans the entries in menu order. nth is decreased only on a tooltip match, so nth=1 returns the
// second match. Returns nullptr when fewer entries match.
QToolButton *ConnectedScreen::entry(const QString &tooltip, int nth) const
{
    for (QToolButton *b : m_buttons)
        if (b->toolTip() == tooltip && nth-- == 0)
            return b;
    return nullptr;
}

// Creates a fixed 44x30 button that runs action on click; an empty action does nothing. The button
// is appended to the column layout and to m_buttons, which rebuildMenu clears and entry and
// entryTooltips search.
QToolButton *ConnectedScreen::addEntry(const QString &tooltip, const QString &glyph, std::function<void()> action)
{
    auto *b = new QToolButton(m_menu);
    b->setText(glyph);
    b->setToolTip(tooltip);
    b->setFixedSize(44, 30);
    connect(b, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    m_entries->addWidget(b, 0, Qt::AlignHCenter);
    m_buttons << b;
    return b;
}

// The count comes from the numMonitor string and defaults to "1". It is clamped to 1..16, so "0"
// or a non-number yields ["1"] and "20" yields 16 entries.
QStringList ConnectedScreen::monitorEntries() const
{
    QString n = QStringLiteral("1");
    if (m_c && m_c->host() && m_c->host()->computer && m_c->host()->computer->numMonitor)
        n = *m_c->host()->computer->numMonitor;
    QStringList out;
    for (int i = 1; i <= qBound(1, n.toInt(), 16); ++i)
        out << QString::number(i);
    return out;
}

// Sends ChangeActiveMonitor with the zero-based index and records it as the computer's active
// monitor, whose watch rebuilds the menu.
void ConnectedScreen::chooseMonitor(int index)
{
    if (!m_c)
        return;
    m_c->send(QStringLiteral("0|ChangeActiveMonitor|") + QString::number(index) + QLatin1Char('|'));
    if (m_c->host() && m_c->host()->computer)
        m_c->host()->computer->activeMonitor.set(QString::number(index));
}

QStringList ConnectedScreen::entryTooltips() const
{
    QStringList out;
    for (QToolButton *b : m_buttons)
        out << b->toolTip();
    return out;
}

// Buttons are deleted through deleteLater, which keeps them alive until control returns to the
// event loop, so a rebuild started inside a button's own click handler doesn't destroy that button
// mid-call.
void ConnectedScreen::rebuildMenu()
{
    for (QToolButton *b : std::as_const(m_buttons))
        b->deleteLater();
    m_buttons.clear();
    // Deleting the layout items doesn't delete their widgets, so the duration label survives and
    // is added again below; the old stretch goes with its item.
    while (QLayoutItem *it = m_entries->takeAt(0))
        delete it;
    // With no controller or no host, the menu stays empty.
    if (!m_c || !m_c->host())
        return;
    const AppLocalizations t = AppLocalizations::of();
    ConnectedController *c = m_c;
    Host *h = c->host();
    const QString dev = h->computer ? h->computer->deviceKind() : QString();
    const bool mac = dev == QLatin1String("MAC");
    const bool mobile = dev == QLatin1String("ADR") || dev == QLatin1String("IOS");
    // Without the hook installed, the operator counts as logged out.
    const bool loggedIn = operatorLoggedIn && operatorLoggedIn();

    m_entries->addWidget(m_duration);
    addEntry(t.text("closesessionlabel"), QStringLiteral("✕"), [this] {
        QMenu menu(this);
        QAction *close = menu.addAction(AppLocalizations::of().text("closesessionlabel"));
        if (menu.exec(QCursor::pos()) == close)
            closeThisSession();
    });
    // Adds a connections entry labelled with the session count only when the hook reports at least
    // one open session.
    auto sessions = [&] {
        if (openSessions && openSessions() > 0)
            addEntry(t.text("connections"), QString::number(openSessions()), [] {
                if (toggleSessionsStrip)
                    toggleSessionsStrip();
            });
    };
    // The device form spans the full height. An iOS remote keeps only the duration and the close
    // entry. An Android remote gets device commands sent through sendCommand, and its add-device
    // entry appears only when the remote isn't already in the book.
    if (mobile) {
        m_menu->setFixedHeight(height());
        if (dev == QLatin1String("IOS"))
            return;
        sessions();
        if (loggedIn && !c->isInBook())
            addEntry(t.text("adddevice"), QStringLiteral("＋"), [c] { c->addToAddressBook(); });
        addEntry(t.text("showsecurityscreen"), QStringLiteral("⏻"), [c] { c->sendCommand(QStringLiteral("powerdc")); });
        // The glyph shows the lock state at build time; the click sends the opposite command.
        addEntry(t.text("lockscreen"), c->remoteLocked.get() ? QStringLiteral("🔒") : QStringLiteral("🔓"), [c] {
            c->sendCommand(c->remoteLocked.get() ? QStringLiteral("unlockdc") : QStringLiteral("lockdc"));
        });
        addEntry(t.text("showdesktop"), QStringLiteral("⌂"), [c] { c->sendCommand(QStringLiteral("homedc")); });
        addEntry(t.text("taskview"), QStringLiteral("▤"), [c] { c->sendCommand(QStringLiteral("recentsdc")); });
        addEntry(t.text("showsecurityscreen"), QStringLiteral("←"), [c] { c->sendCommand(QStringLiteral("backdc")); });
        addEntry(t.text("settingslabel"), QStringLiteral("⚙"), [c] { c->sendCommand(QStringLiteral("settingsdc")); });
        m_entries->addStretch();
        return;
    }
    // The desktop form stops 50 px short of the bottom, the same edge isPointerOnToolbar uses for
    // desktops.
    m_menu->setFixedHeight(qMax(0, height() - 50));
    ViewerInput &in = c->input();
    if (!mac)
        addEntry(t.text("showsecurityscreen"), QStringLiteral("⛨"), [&in] { in.sendCTRLALTCANC(); });
    // The monitor entry appears only when numMonitor is present and isn't "1". Its glyph shows the
    // active monitor one-based, so an activeMonitor of "0" shows 1.
    if (h->computer && h->computer->numMonitor.value_or(QStringLiteral("1")) != QLatin1String("1")) {
        const int active = h->computer->activeMonitor.get().toInt() + 1;
        addEntry(t.text("monitorlabel"), QStringLiteral("🖵%1").arg(active), [this] {
            QMenu menu(this);
            const QStringList entries = monitorEntries();
            for (int i = 0; i < entries.size(); ++i)
                menu.addAction(entries[i], this, [this, i] { chooseMonitor(i); });
            menu.exec(QCursor::pos());
        });
    }
    sessions();
    // Here the add-device entry is disabled, not hidden, when the remote is already in the book.
    if (loggedIn) {
        QToolButton *b = addEntry(t.text("adddevice"), QStringLiteral("＋"), [c] { c->addToAddressBook(); });
        b->setEnabled(!c->isInBook());
    }
    addEntry(QStringLiteral("Open File Transfer"), QStringLiteral("⇅"), [c] { c->fileBrowserShown.set(true); });
    // The task-view entry resizes the view on every remote; only non-Mac remotes also get the
    // WINTAB message.
    addEntry(t.text("taskview"), QStringLiteral("▤"), [c, mac, &in] {
        c->resizeView();
        if (!mac)
            in.sendAllWinMessage();
    });
    addEntry(t.text("showdesktop"), QStringLiteral("▭"), [&in] { in.sendShowDesktop(); });
    // Prefers the openChat hook; without it, opens this session's own conversation.
    addEntry(t.text("openchat"), QStringLiteral("✉"), [this, c] {
        if (openChat)
            openChat(*c);
        else if (m_chat)
            m_chat->open();
    });
    // For non-Mac remotes, these shortcuts go as Win plus a letter through sendWin.
    if (!mac) {
        addEntry(t.text("runshell"), QStringLiteral(">_"), [&in] { in.sendWin(QStringLiteral("r")); });
        addEntry(t.text("settingslabel"), QStringLiteral("⚙"), [&in] { in.sendWin(QStringLiteral("i")); });
        addEntry(t.text("fileandfolderlabel"), QStringLiteral("🗀"), [&in] { in.sendWin(QStringLiteral("e")); });
        addEntry(t.text("remotecommands"), QStringLiteral("↻"), [this, c] {
            QMenu menu(this);
            const AppLocalizations t2 = AppLocalizations::of();
            menu.addAction(t2.text("reboothost"), this, [c] { c->sendBootCommands(QStringLiteral("CReboot")); });
            menu.addAction(t2.text("updatehost"), this, [c] { c->sendBootCommands(QStringLiteral("CAutoUpdate")); });
            menu.exec(QCursor::pos());
        });
        // The checkable button shows winKeyDown at build time. A click flips the stored flag and
        // sends the Win key.
        QToolButton *win = addEntry(t.text("openwinkey"), QStringLiteral("⊞"), [c, &in] {
            c->winKeyDown.set(!c->winKeyDown.get());
            in.sendWinKey();
        });
        win->setCheckable(true);
        win->setChecked(c->winKeyDown.get());
    }
    // Each chord holds a localization key, a glyph, a code sent through sendHotKeys for Mac
    // remotes and a letter sent through sendCTRL for the others.
    struct Chord {
        const char *key;
        const char *glyph;
        int mac;
        const char *pc;
    };
    static const Chord chords[] = {{"selectalllabel", "⌘A", 0, "a"}, {"copylabel", "⎘", 8, "c"},
                                   {"cutlabel", "✂", 7, "x"},        {"pastelabel", "📋", 9, "v"},
                                   {"undolabel", "↶", 6, "z"}};
    for (const Chord &ch : chords) {
        addEntry(t.text(ch.key), QString::fromUtf8(ch.glyph), [mac, ch, &in] {
            if (mac)
                in.sendHotKeys(ch.mac);
            else
                in.sendCTRL(QLatin1String(ch.pc));
        });
    }
    // The last entry saves the current picture to a file.
    addEntry(t.text("undolabel"), QStringLiteral("📷"), [c] { c->saveImageToFile(); });
    m_entries->addStretch();
}

// Animates the menu over 100 ms to width-90 when expanded, showing all of the 90-px menu, or to
// width-35 when collapsed, leaving the tab in view. In a 1280-px screen that is x=1190 or x=1245.
// The animation belongs to the menu and deletes itself when it stops.
void ConnectedScreen::placeMenu()
{
    const bool expanded = m_c && m_c->menuExpanded.get();
    const int x = width() - (expanded ? 90 : 35);
    auto *anim = new QPropertyAnimation(m_menu, "pos", m_menu);
    anim->setDuration(100);
    anim->setEndValue(QPoint(x, 0));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Applies the same size and position rules as rebuildMenu and placeMenu, without animation, so the
// picture fills the screen and the menu stays on the right edge at its current expansion.
void ConnectedScreen::resizeEvent(QResizeEvent *)
{
    m_picture->setGeometry(rect());
    m_menu->setFixedWidth(90);
    const bool mobile = m_c && m_c->host() && m_c->host()->computer
                        && (m_c->host()->computer->deviceKind() == QLatin1String("ADR")
                            || m_c->host()->computer->deviceKind() == QLatin1String("IOS"));
    m_menu->setFixedHeight(mobile ? height() : qMax(0, height() - 50));
    const bool expanded = m_c && m_c->menuExpanded.get();
    m_menu->move(width() - (expanded ? 90 : 35), 0);
    placeOverlays();
}

// ---------------------------------------------------------------------------

ConnectedScreen *openConnectedSession(Host *host, rtc::VideoRenderer *renderer, QWidget *parent)
{
    // A null host yields no screen.
    if (!host)
        return nullptr;
    const QString id = host->peerId;
    Registry &reg = Registry::instance();
    // Any controller already registered under this peer ID is removed before the new one is
    // registered. The registry takes ownership, and c is the pointer it returns.
    reg.remove<ConnectedController>(id);
    auto controller = std::make_unique<ConnectedController>(host);
    controller->setRenderer(renderer);
    ConnectedController *c = reg.put(std::move(controller), id);
    auto *screen = new ConnectedScreen(c, parent);
    // The renderer starts only after the screen has connected to frameReady.
    c->startRenderer();
    return screen;
}

namespace {
// The registered connect controller, else the one that exists.
ConnectController *connectController()
{
    if (auto *cc = Registry::instance().find<ConnectController>())
        return cc;
    return ConnectController::instance();
}
}  // namespace

// Until this runs, the ConnectedScreen hooks are empty: the menu omits the sessions entry, treats
// the operator as logged out, and closeThisSession falls back to a delayed registry removal.
void registerViewerSeams()
{
    // The connect controller and peer ID arguments are ignored; the session is keyed by the host's
    // own peer ID.
    ConnectSeams::openViewerPage = [](ConnectController &, const QString &, Host *host, rtc::VideoRenderer *renderer) -> QWidget * {
        return openConnectedSession(host, renderer);
    };
    ConnectSeams::removeViewerPage = [](ConnectController &, const QString &peerId) {
        Registry::instance().remove<ConnectedController>(peerId);
    };
    // Counts the connect controller's viewer pages, or returns 0 when there is no connect
    // controller.
    ConnectedScreen::openSessions = [] {
        auto *cc = connectController();
        return cc ? int(cc->viewerPages.get().size()) : 0;
    };
    ConnectedScreen::toggleSessionsStrip = [] {
        if (auto *cc = connectController())
            cc->tabStripHidden.set(!cc->tabStripHidden.get());
    };
    ConnectedScreen::operatorLoggedIn = [] {
        return ConnectSeams::currentOperator && ConnectSeams::currentOperator().loggedIn;
    };
    // If the connect controller has a page for this remote, it closes the viewer session itself.
    // Otherwise the controller leaves the registry a second later, like the fallback in
    // closeThisSession.
    ConnectedScreen::closeSession = [](ConnectedController &c) {
        const QString id = c.remoteId();
        if (auto *cc = connectController(); cc && cc->viewerPageIndex(id) >= 0) {
            cc->closeViewerSession(id);
            return;
        }
        QTimer::singleShot(1000, QCoreApplication::instance(), [id] { Registry::instance().remove<ConnectedController>(id); });
    };

    // The session's ending and window events reach the connect controller.
    ConnectedController::Hooks &hooks = ConnectedController::hooks();
    // The controller's session count is the same function the menu uses.
    hooks.openSessionCount = ConnectedScreen::openSessions;
    hooks.removeSessionPage = [](const QString &id) {
        if (auto *cc = connectController())
            cc->removeSessionPage(id);
    };
    hooks.restoreWindowForNoSession = [] {
        if (auto *cc = connectController())
            cc->restoreWindowForNoSession();
    };
    hooks.jumpToCurrentPage = [] {
        if (auto *cc = connectController())
            Q_EMIT cc->showPageRequested(cc->currentPage.get());
    };
    hooks.setTopBarHeight = [](int h) {
        if (auto *cc = connectController())
            cc->topBarHeight.set(h);
    };

    // A viewer session's conversation goes out on that session.
    ChatEnvironment &chat = ChatEnvironment::instance();
    // The chat hooks are filled only when empty, so any installed earlier are kept.
    if (!chat.ownId)
        chat.ownId = [] {
            Peer *p = Peer::instance();
            return p ? p->idRemote.get() : QString();
        };
    if (!chat.sendToSession)
        chat.sendToSession = [](const QString &receiver, const QString &text) {
            ConnectedController *c = Registry::instance().find<ConnectedController>(receiver);
            if (!c || !c->host() || !c->host()->session)
                return false;
            c->send(text);
            return true;
        };
}
