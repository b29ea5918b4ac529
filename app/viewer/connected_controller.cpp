/*
 * Drives one viewer session over a Host: it builds ViewerInput around the host's screen size and
 * device facts, sends messages through the host's session or a test sink, follows the application
 * window's events, and captures the remote picture for the recent-connection record and
 * screenshots. onInit is expected after construction to hook the window, the file browser and the
 * keyboard layout. onClose runs its steps once, after which the window filter and close
 * confirmation stay silent. Behaviour shared with surrounding screens goes through the static
 * Hooks, each of which may be unset and is checked before use.
 */
#include "viewer/connected_controller.h"

#include "connect/connect_controller.h"
#include "connect/connection.h"
#include "core/app_paths.h"
#include "core/logger.h"
#include "core/method_channel.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "session/session.h"
#include "shell/notifications.h"
#include "signalling/control_provider.h"
#include "signalling/peer.h"
#include "chat/chat_controller.h"
#include "shell/navigator.h"
#include "shell/window_manager.h"
#include "transfer/file_sys_controller.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

// One set of hooks shared by every controller.
ConnectedController::Hooks &ConnectedController::hooks()
{
    static Hooks h;
    return h;
}

ConnectedController::ConnectedController(Host *host, QObject *parent)
    : QObject(parent), m_host(host), m_remoteId(host ? host->peerId : QString())
{
    // Captured as a QPointer so, once the Host is gone, the lambdas report zero size, an empty
    // device kind and "0" for view-only instead of touching freed memory.
    QPointer<Host> h(host);
    ViewerInput::Remote remote{
        [h] { return h ? h->screenWidth() : 0; },
        [h] { return h ? h->screenHeight() : 0; },
        [h] { return h && h->computer ? h->computer->deviceKind() : QString(); },
        [h] { return h && h->computer ? h->computer->allowonlyviewing : QStringLiteral("0"); }};
    // ViewerInput sends through this controller, so a test sink also catches input messages.
    m_input = std::make_unique<ViewerInput>(std::move(remote), [this](const QString &m) { send(m); });
}

ConnectedController::~ConnectedController() = default;

void ConnectedController::send(const QString &message) const
{
    // When a sink is set it takes every message and the session is never used.
    if (sink) {
        sink(message);
        return;
    }
    if (m_host && m_host->session)
        m_host->session->RTCsendMessage(message);
}

void ConnectedController::onInit()
{
    listenToWindow(WindowManager::instance().window());
    busy.set(false);
    // The session's file browser talks through this session.
    if (FileSysController *fs = fileSyscontroller())
        fs->remoteId = m_host->remotePeerId();
    getKeyboardLayoutMacOS();
    m_input->_setupNativeCmdTabInterceptor();
}

void ConnectedController::dropFiles(const QStringList &files, QPointF pos, QSizeF area)
{
    if (FileSysController *fs = fileSyscontroller())
        fs->setDroppedFiles(files);
    m_input->mouseMoveDrag(pos, area);
}

FileSysController *ConnectedController::fileSyscontroller() const
{
    return m_host ? m_host->fileSys() : nullptr;
}

void ConnectedController::listenToWindow(QWidget *window)
{
    // A later call with another window first detaches from the old one and drops every
    // WindowManager connection to this object, so no filter or close handler is left attached
    // twice.
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(&WindowManager::instance(), nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(&WindowManager::instance(), &WindowManager::closeRequested, this, [this] { onWindowClose(); });
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(resizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &ConnectedController::onWindowResized, Qt::UniqueConnection);
}

bool ConnectedController::eventFilter(QObject *watched, QEvent *event)
{
    // Events of other objects, and all window events after onClose, pass on untouched.
    if (watched != m_window || m_closed)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        onWindowFocus();
        break;
    case QEvent::WindowDeactivate:
        onWindowBlur();
        break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = m_window->windowState();
        // Only the first matching change is reported: with before=FullScreen and now=Maximized,
        // only onWindowLeaveFullScreen runs, not onWindowMaximize.
        if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
            onWindowEnterFullScreen();
        else if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen))
            onWindowLeaveFullScreen();
        else if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
            onWindowMaximize();
        else if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized))
            onWindowUnmaximize();
        else if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized))
            onWindowRestore();
        break;
    }
    // Each Resize hides the menu and restarts the single-shot timer, so onWindowResized fires
    // once, resizeSettleMs after the last resize of a burst.
    case QEvent::Resize:
        onWindowResize();
        m_resizeSettle.setInterval(resizeSettleMs);
        m_resizeSettle.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ConnectedController::getKeyboardLayoutMacOS()
{
    // Static, so one channel is shared by all controllers and created on the first call.
    static MethodChannel channel(QStringLiteral("keyboard/layout"), MethodChannel::Side::App);
    QPointer<ConnectedController> self(this);
    // The reply may arrive after this controller is deleted; the QPointer check drops it then.
    channel.invokeMethod(QStringLiteral("getLayout"), {}, [self](const MethodReply &r) {
        if (!self)
            return;
        QString layout;
        if (r.ok()) {
            layout = r.value.toString();
        } else {
            appLog().e(QStringLiteral("Errore nel recupero layout tastiera"),
                       r.errorMessage.isEmpty() ? r.errorCode : r.errorMessage);
            // A failed query still sets a layout, so the input side always has a value.
            layout = QStringLiteral("Unknown");
        }
        self->m_input->keyboardLayout = layout;
        appLog().i(QStringLiteral("Layout tastiera rilevato: ") + layout);
    });
}

void ConnectedController::startRenderer()
{
    busy.set(true);
    // The host's first remote stream is taken only when no renderer was set before, for example
    // through setRenderer.
    if (!m_renderer && m_host && !m_host->remoteStreams.isEmpty())
        m_renderer = m_host->remoteStreams.first();
    // m_frameConn keeps a repeated startRenderer from connecting frameReady twice.
    if (m_renderer && !m_frameConn) {
        m_frameConn = connect(m_renderer, &rtc::VideoRenderer::frameReady, this, [this] {
            if (!firstFrameCaptured)
                _captureFirstRemoteFrame();
        });
        // A frame may already exist before the connection is made; it is then captured now rather
        // than waiting for the next frameReady.
        if (m_renderer->frameCount() > 0)
            _captureFirstRemoteFrame();
    }
    busy.set(false);
    // Returns false while there is no frame yet; _captureFirstRemoteFrame saves the record again
    // once one exists.
    saveConnection();
}

QByteArray ConnectedController::captureFrame() const
{
    if (!m_renderer)
        return {};
    return m_renderer->currentFramePng();
}

void ConnectedController::_captureFirstRemoteFrame()
{
    if (firstFrameCaptured)
        return;
    // Set before any failure is checked, so a missing renderer or a failed write is not retried on
    // later frames.
    firstFrameCaptured = true;
    if (!m_renderer) {
        appLog().w(QStringLiteral("captureFrame: no remote video track"));
        return;
    }
    const QByteArray png = captureFrame();
    const QString path = AppPaths::ensure(AppPaths::supportDir()) + QStringLiteral("/captureFrame.png");
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write leaves any earlier capture in place.
    if (png.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.commit()) {
        appLog().e(QStringLiteral("captureFrame failed: ")
                   + (png.isEmpty() ? QStringLiteral("no frame") : f.errorString()));
        return;
    }
    appLog().i(QStringLiteral("captureFrame saved: ") + path);
    // The recent-connection card gets the picture too.
    saveConnection();
    Q_EMIT firstFrame();
}

bool ConnectedController::saveConnection()
{
    if (!m_host || !m_host->computer)
        return false;
    // Without a frame no record is written, so a saved connection always carries a picture.
    const QByteArray png = captureFrame();
    if (png.isEmpty())
        return false;
    const Computer &c = *m_host->computer;
    Connection record;
    record.name = c.computerName;
    record.descr = c.computerDescr;
    record.organizationName = c.organizationName;
    record.ip = c.ipaddressPublic;
    record.lastscreen = png;
    record.lastconnection = Connection::formatLastConnection(QDateTime::currentDateTime());
    record.idRemote = m_host->peerId;
    record.passwordAshed = c.hashed;
    Connection::save(record);
    return true;
}

QString ConnectedController::saveImageToFile()
{
    const QByteArray png = captureFrame();
    if (png.isEmpty())
        return {};
    const QString dir = AppPaths::ensure(AppPaths::documentsDir() + QStringLiteral("/Talvion Remote Screenshots"));
    if (dir.isEmpty())
        return {};
    // The name is <remoteId>_yyyyMMdd_HHmmss.png, so two shots of one remote within the same
    // second share a path and the later replaces the earlier.
    const QString path = dir + QLatin1Char('/') + m_remoteId + QLatin1Char('_')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".png");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.commit())
        return {};
    return path;
}

void ConnectedController::onWindowFocus()
{
    // Gaining focus calls the host's sendClipboardTo; losing it sends "0|GetClip|" in
    // onWindowBlur.
    if (m_host)
        m_host->sendClipboardTo();
    menuOpacity.set(1);
    m_input->_startNativeCmdTabInterceptor();
}

void ConnectedController::onWindowBlur()
{
    send(QStringLiteral("0|GetClip|"));
    m_input->_stopNativeCmdTabInterceptor();
}

void ConnectedController::onWindowResized()
{
    menuOpacity.set(1);
    if (hooks().jumpToCurrentPage)
        hooks().jumpToCurrentPage();
}

void ConnectedController::onWindowEnterFullScreen()
{
    menuOpacity.set(1);
    if (hooks().setTopBarHeight)
        hooks().setTopBarHeight(0);
    if (hooks().jumpToCurrentPage)
        hooks().jumpToCurrentPage();
}

void ConnectedController::onWindowLeaveFullScreen()
{
    menuOpacity.set(1);
    // 35 restores the top bar that entering full screen set to 0.
    if (hooks().setTopBarHeight)
        hooks().setTopBarHeight(35);
}

bool ConnectedController::onWindowClose()
{
    // closeDialogOpen stops a second close request from stacking another dialog while one is
    // shown.
    if (closeDialogOpen || m_closed)
        return false;
    const Navigator *nav = Navigator::root();
    // A set currentRoute hook overrides the root navigator; with neither, the route is empty and
    // no dialog is shown.
    const QString route = hooks().currentRoute ? hooks().currentRoute() : (nav ? nav->currentRoute() : QString());
    if (route != QLatin1String("/connected"))
        return false;
    closeDialogOpen = true;
    const AppLocalizations l10n = AppLocalizations::of();
    auto *d = new QDialog(m_window);
    d->setObjectName(QStringLiteral("confirmCloseDialog"));
    // The dialog frees itself when closed; m_closeDialog is a QPointer and reads null afterwards.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(l10n.text("confirmclose"));
    auto *v = new QVBoxLayout(d);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("⚠"), d);
    icon->setStyleSheet(QStringLiteral("color:#FF5F15;font-size:32px;"));
    row->addWidget(icon);
    auto *title = new QLabel(l10n.text("confirmclose"), d);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    v->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const char *key : {"yeslabel", "nolabel"}) {
        auto *b = new QPushButton(l10n.text(key), d);
        b->setObjectName(QLatin1String(key));
        connect(b, &QPushButton::clicked, d, &QDialog::accept);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    QPointer<ConnectedController> self(this);
    // Cleared on any finish so a later close request can show the dialog again.
    connect(d, &QDialog::finished, this, [self] {
        if (self)
            self->closeDialogOpen = false;
    });
    m_closeDialog = d;
    d->open();
    return true;
}

void ConnectedController::sendCommand(const QString &c)
{
    send(QStringLiteral("0|") + c + QLatin1Char('|'));
    // remoteLocked follows only "lockdc" and "unlockdc"; other commands leave it unchanged.
    if (c == QLatin1String("lockdc"))
        remoteLocked.set(true);
    else if (c == QLatin1String("unlockdc"))
        remoteLocked.set(false);
}

void ConnectedController::sendBootCommands(const QString &c)
{
    if (m_host && m_host->computer) {
        // Stores the computer on the connect controller's reboot field before the Exec message
        // goes out.
        if (auto *cc = Registry::instance().find<ConnectController>())
            cc->reboot = m_host->computer;
    }
    send(QStringLiteral("0|Exec|") + c + QLatin1Char('|'));
}

bool ConnectedController::isInBook() const
{
    // An unset hook means not logged in, so the answer is false, as it is without a computer.
    if (!hooks().inAddressBook || !m_host || !m_host->computer)
        return false;
    return hooks().inAddressBook(m_host->computer->idRemote.value_or(QString()));
}

void ConnectedController::addToAddressBook()
{
    Peer *peer = Peer::instance();
    if (!peer || !m_host || !m_host->computer)
        return;
    QJsonObject msg{{QStringLiteral("msg"), QStringLiteral("addtobook")},
                    {QStringLiteral("id_remote"), peer->idRemote.get()},
                    {QStringLiteral("id_target"), m_host->computer->idRemote.value_or(QString())},
                    {QStringLiteral("password_target"), m_host->computer->passwordRemote.value_or(QString())}};
    peer->sendMessage(msg);
}

void ConnectedController::onClose()
{
    // m_closed also silences the event filter and onWindowClose from here on.
    if (m_closed)
        return;
    m_closed = true;
    m_input->_teardownNativeCmdTabInterceptor();

    const QString name = m_host && m_host->computer ? m_host->computer->computerName : QString();
    const AppLocalizations l10n = AppLocalizations::of();
    showMessage(l10n.text("connectionto") + QLatin1Char(' ') + name + QLatin1Char(' ') + l10n.text("closed"), 1, 2);

    if (hooks().removeSessionPage)
        hooks().removeSessionPage(m_remoteId);
    // The window is restored only when both hooks are set and the count hook reports zero open
    // sessions.
    if (hooks().openSessionCount && hooks().openSessionCount() == 0 && hooks().restoreWindowForNoSession)
        hooks().restoreWindowForNoSession();

    Peer *peer = Peer::instance();
    if (peer && m_host) {
        // The provider is passed by value into the coroutine's frame, so it lives until the
        // disconnect request finishes; the task is started and not awaited.
        auto provider = std::make_shared<ControlProvider>();
        [](std::shared_ptr<ControlProvider> p, Peer *peer, QString target, QString sid, qint64 secs) -> QCoro::Task<void> {
            co_await p->controldisconnecthost(*peer, target, sid, secs);
        }(provider, peer, m_remoteId, m_host->idSession, m_host->elapsedSeconds);
    }

    if (m_frameConn)
        disconnect(m_frameConn);
    m_renderer = nullptr;

    // The left button is released at the last known pointer position before "0|Exec|CCall|" is
    // sent.
    send(QStringLiteral("3|Mouse|Up|") + QString::number(m_input->x()) + QLatin1Char('|') + QString::number(m_input->y())
         + QStringLiteral("|Left|"));
    send(QStringLiteral("0|Exec|CCall|"));

    // The host leaves the peer's table before the timer starts, so an entry equal to h after one
    // second can only come from a new connection.
    if (peer)
        peer->removeFromHosts(m_remoteId);
    // Host objects are reused by the next connection to the same remote: the
    // delayed close ends this session only, not one started meanwhile.
    QPointer<Host> h = m_host;
    QPointer<Session> ending = m_host ? m_host->session : nullptr;
    const bool hadSession = ending;
    const QString remoteId = m_remoteId;
    // After a second, closeHost runs only if the Host still exists, is not back in the table and
    // still holds the ended session; when there was no session, it runs only if none has appeared
    // since.
    QTimer::singleShot(1000, QCoreApplication::instance(), [h, ending, hadSession, remoteId] {
        if (!h)
            return;
        // Registered again: a new connection has sent its "init" and owns the
        // Host now; its offer replaces the ended connection.
        if (Peer *p = Peer::instance(); p && p->hosts.value(remoteId) == h)
            return;
        if (hadSession ? h->session == ending : !h->session)
            h->closeHost();
    });
    // busy is toggled rather than set, so its observers see a change whatever its value was.
    busy.set(!busy.get());
    if (ChatController *chat = Registry::instance().find<ChatController>(m_remoteId))
        chat->reset();
    if (m_window)
        m_window->removeEventFilter(this);
    m_resizeSettle.stop();
    // An open confirmation dialog is closed as well, since the session it asks about has ended.
    if (m_closeDialog)
        m_closeDialog->close();
    Q_EMIT ended();
}
