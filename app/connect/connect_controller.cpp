/*
 * Drives the connecting side of the application and its session pages. onInit runs the start-up
 * steps: seams, saved invitations, tray, display list, then a join that describes this computer to
 * the peer and reopens the signalling socket. connectToHost asks the control provider where a host
 * is, wires a Host, registers the control session and sends "init"; the host's stream callback
 * later opens a viewer page. Viewer pages are kept in viewerPages, where page 0 is the connect
 * form and session i is page i + 1; currentPage and showPageRequested follow every addition and
 * removal. Retries run on the single QTimer in m_retry, and each ConnectSeams hook is optional.
 */
#include "connect/connect_controller.h"

#include "components/password_dialog.h"
#include "connect/connect_seams.h"
#include "connect/connect_util.h"
#include "connect/connection.h"
#include "connect/tray_controller.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/json_util.h"
#include "core/logger.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "shell/helpers.h"
#include "shell/navigator.h"
#include "shell/notifications.h"
#include "shell/routes.h"
#include "shell/window_manager.h"
#include "signalling/control_provider.h"
#include "signalling/peer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QNetworkInterface>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {
// Holds the most recently constructed controller. The QPointer clears itself when that controller
// is deleted.
QPointer<ConnectController> &current()
{
    static QPointer<ConnectController> c;
    return c;
}

QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

std::optional<QString> optText(const QJsonValue &v)
{
    // Keeps a missing or null field apart from an empty one: null gives nullopt, while "" gives an
    // empty string.
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return jsonText(v);
}

// Total memory in MiB (integer division by 1048576).
QString totalMemoryMiB()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines) {
        if (!l.startsWith("MemTotal:"))
            continue;
        // For "MemTotal:       16318480 kB", the text after the 9-character label is trimmed and
        // its first word is "16318480". That becomes 16318480 × 1024 bytes, and / 1048576 gives
        // 15936. An unparsable value gives 0.
        const QByteArray kb = l.mid(9).trimmed().split(' ').value(0);
        const qint64 bytes = kb.toLongLong() * 1024;
        return QString::number(bytes / 1048576);
    }
    return QStringLiteral("0");
}

QString osUserName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("LOGNAME");
    return u;
}

// The IPv4 address of the first wireless interface that has one.
QString wifiIpv4()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        // Only interfaces with a wireless directory under /sys/class/net count. Where that path
        // does not exist, none qualify and the result is empty.
        if (!QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(i.name())))
            continue;
        if (!(i.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
    }
    return QString();
}

// The viewer page used when the viewer area is not built in: the remote frames.
class FramePage : public QWidget {
public:
    FramePage(const QString &peerId, rtc::VideoRenderer *renderer) : m_renderer(renderer)
    {
        setObjectName(QStringLiteral("viewerPage_") + peerId);
        // Each new frame schedules a repaint, and paintEvent then reads the renderer's current
        // frame.
        if (renderer)
            QObject::connect(renderer, &rtc::VideoRenderer::frameReady, this, [this](const QImage &, qint64) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!m_renderer)
            return;
        const QImage frame = m_renderer->currentFrame();
        if (frame.isNull())
            return;
        // A 1920x1080 frame on an 800x600 page scales to 800x450 and is drawn at (0,75), with
        // black bars above and below.
        const QSize s = frame.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.drawImage(target, frame);
    }

private:
    QPointer<rtc::VideoRenderer> m_renderer;
};
}  // namespace

ConnectController::ConnectController(QObject *parent) : QObject(parent)
{
    // The newest controller becomes instance(). The destructor clears that only while it still
    // points here.
    current() = this;
}

ConnectController::~ConnectController()
{
    // Stops the retry timer so no further timeout starts a connection attempt.
    if (m_retry)
        m_retry->stop();
    if (current() == this)
        current() = nullptr;
}

ConnectController *ConnectController::instance()
{
    return current().data();
}

// ------------------------------------------------------------------ start

void ConnectController::onInit()
{
    // 1. Window events and the settings service.
    connect(&WindowManager::instance(), &WindowManager::closeRequested, this, &ConnectController::onWindowClose);
    // Tries the registry first and then the singleton. The result can still be null, and the later
    // steps check for that.
    settingsService = Registry::instance().find<SettingsService>();
    if (!settingsService)
        settingsService = SettingsService::instance();
    logger = &appLog();

    // 2. Deep links.
    if (ConnectSeams::installDeepLinkHandler)
        ConnectSeams::installDeepLinkHandler(*this);

    // 3. Saved invitations.
    if (settingsService) {
        QStringList invites;
        for (const QVariant &v : settingsService->get(QStringLiteral("savedInvites")).toList())
            invites << v.toString();
        // Saved invitations are stored as a variant list and converted to strings one by one.
        invitations.set(invites);
    }

    // 4. Marketing, the connect screen's chat, first page.
    if (ConnectSeams::registerMarketingController)
        ConnectSeams::registerMarketingController(*this);
    // Registers the chat conversation and attaches it to any connect page already shown, before
    // the first page is selected.
    if (ConnectSeams::registerConnectScreenChat)
        ConnectSeams::registerConnectScreenChat(*this);
    currentPage.set(0);

    // 5. The tray and the display list (again whenever the screens change).
    m_tray = new TrayController(this);
    loadDevices();
    // Only a GUI application emits screen signals. Each screen change reloads the display list,
    // which also resets displayCount.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *) { loadDevices(); });
        connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen *) { loadDevices(); });
    }

    // 7. Launch-agent manager.
    if (ConnectSeams::createLaunchAgentManager)
        ConnectSeams::createLaunchAgentManager(*this);

    // 8. Join.
    _onInitJoin();

    // 9. Permissions.
    QPointer<ConnectController> self(this);
    // The permission checks run 2 s and 4 s after start, while the join may still be in progress.
    // The timers use this as context, and self is checked again inside.
    QTimer::singleShot(2000, this, [self] {
        if (self && ConnectSeams::checkTrustedPermissions)
            ConnectSeams::checkTrustedPermissions(*self);
    });
    QTimer::singleShot(4000, this, [self] {
        if (self && ConnectSeams::showPermissionDialogIfNeeded)
            ConnectSeams::showPermissionDialogIfNeeded(*self);
    });

    // 10. Window title.
    packageVersion = QCoreApplication::applicationVersion();
    // The title is changed only when the application version is known.
    if (!packageVersion.isEmpty())
        if (QWidget *w = WindowManager::instance().window())
            w->setWindowTitle(QStringLiteral("Talvion Remote ") + packageVersion);

    // 11. Downloads link.
    if (ConnectSeams::registerDownloadsLink)
        ConnectSeams::registerDownloadsLink(*this);
}

QCoro::Task<void> ConnectController::_onInitJoin()
{
    QPointer<ConnectController> self(this);
    // joinConnection logs its own exceptions, so this continues after a failed join.
    co_await joinConnection();
    if (!self)
        co_return;
    if (ConnectSeams::afterFirstJoin) {
        // An exception from the seam is logged, so m_joinFinished and joinCompleted still follow.
        try {
            ConnectSeams::afterFirstJoin(*this);
        } catch (const std::exception &e) {
            appLog().e(QStringLiteral("afterFirstJoin"), QString::fromUtf8(e.what()));
        }
    }
    m_joinFinished = true;
    Q_EMIT joinCompleted();
}

void ConnectController::onOperatorLoggedChanged(bool loggedIn)
{
    Peer *p = peer();
    // A rejoin is needed only when the login state and the operator id on the peer disagree,
    // either way round.
    const bool hasOperator = p && !p->operatorid.value_or(QString()).isEmpty();
    if ((loggedIn && !hasOperator) || (!loggedIn && hasOperator)) {
        QPointer<ConnectController> self(this);
        // An immediately invoked coroutine that runs to its first suspension and then continues on
        // its own. It receives self as a parameter, and after the rejoin it installs a
        // peers-update callback that refreshes the local peer and the address books.
        [](QPointer<ConnectController> self) -> QCoro::Task<void> {
            co_await self->joinConnection();
            if (!self || !self->peer())
                co_return;
            self->peer()->onPeersUpdate = [self](const QString &) {
                if (self && self->peer()) {
                    self->localPeer.refresh();
                    self->peer()->addressbooks.refresh();
                }
            };
        }(self);
    }
}

// ------------------------------------------------------------------ join

QCoro::Task<void> ConnectController::joinConnection()
{
    refreshConnections();
    // Each join gets a fresh provider, and the old one is released through deleteLater rather than
    // at once.
    if (controlprovider)
        controlprovider->deleteLater();
    controlprovider = new ControlProvider(this);
    QPointer<ConnectController> self(this);
    try {
        co_await _join();
    } catch (const std::exception &e) {
        appLog().e(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ConnectController::_join()
{
    QPointer<ConnectController> self(this);
    // Only the first join initialises the peer and connects its signals. Later joins skip this
    // block, so the connections are not duplicated.
    if (!localPeer.get()) {
        Peer *p = Peer::instance();
        co_await p->init();
        if (!self)
            co_return;
        localPeer.set(p);
        // A refusal closes the host being connected, clears connecting and stops retries.
        connect(p, &Peer::notAllowed, this, [this](const QString &, const QString &) {
            if (pendingHost)
                pendingHost->closeHost();
            connecting.set(false);
            cancelRetryTimer();
        });
        connect(p, &Peer::hostsChanged, this, [this] {
            // Every host is passed again, which costs little because _wireHost returns early for
            // hosts it has already wired.
            if (Peer *pp = peer())
                for (Host *h : std::as_const(pp->hosts))
                    _wireHost(h);
            localPeer.refresh();
        });
        connect(p, &Peer::controlConnectedWhois, this, [this](const QJsonObject &) { localPeer.refresh(); });
        p->isHost.watch(this, [this] { localPeer.refresh(); });
        p->isconnected.watch(this, [this] { localPeer.refresh(); });
        p->idRemote.watch(this, [this] { localPeer.refresh(); });
    }
    Peer *p = localPeer.get();

    // Screen size from the plug-in ("<w>:<h>"); the primary screen when it has none.
    double w = 0, h = 0;
    try {
        // "2560:1440" gives w = 2560 and h = 1440. A missing value or one without a colon leaves
        // both at zero.
        if (const std::optional<QString> size = co_await TalvionRemoteDesktopEvents::screenSize()) {
            const QStringList wh = size->split(QLatin1Char(':'));
            if (wh.size() >= 2) {
                w = wh.at(0).toDouble();
                h = wh.at(1).toDouble();
            }
        }
    } catch (const std::exception &e) {
        appLog().w(QStringLiteral("screenSize: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // A zero or negative size from the plug-in falls back to the primary screen's geometry.
    if ((w <= 0 || h <= 0) && QGuiApplication::primaryScreen()) {
        const QSize s = QGuiApplication::primaryScreen()->geometry().size();
        w = s.width();
        h = s.height();
    }
    const QMap<QString, QString> device = settingsService ? settingsService->deviceData() : QMap<QString, QString>();
    // The public address is cleared, and the LAN address is chosen fresh on each join.
    p->ipaddress_public = QString();
    p->ipaddress_lan = _resolveLanIp(settingsService);
    p->os_version_number = device.value(QStringLiteral("operatingSystem"));
    p->os_version_full = device.value(QStringLiteral("operatingSystem")) + QLatin1Char(' ') + device.value(QStringLiteral("systemVersion"));
    p->version = device.value(QStringLiteral("systemVersion"));
    p->version_remote = packageVersion.isEmpty() ? QCoreApplication::applicationVersion() : packageVersion;
    // Rounded to the nearest whole pixel, so 1439.6 becomes 1440.
    p->screen_width = qint64(std::llround(w));
    p->screen_height = qint64(std::llround(h));
    // Uses the count as loadDevices last set it, and that coroutine may not have finished yet.
    p->num_monitor = QString::number(displayCount);
    p->active_monitor = QStringLiteral("0");
    p->service = QStringLiteral("0");
    p->is_onbook = QStringLiteral("0");
    p->pc_cpu = device.value(QStringLiteral("arch"), QSysInfo::currentCpuArchitecture());
    p->pc_ram = totalMemoryMiB();
    p->country = connectutil::countryForLocale(QLocale::system().name());
    p->username = osUserName();
    p->device = device.value(QStringLiteral("device"), QStringLiteral("MAC"));

    // Operator fields.
    const ConnectSeams::OperatorInfo op = ConnectSeams::currentOperator ? ConnectSeams::currentOperator()
                                                                         : ConnectSeams::OperatorInfo{};
    // When logged out, the id, password and token are cleared but id_user is left as it was.
    if (!op.loggedIn) {
        p->operatorid = QString();
        p->operatorpwd = QString();
        p->token = QString();
    } else {
        p->operatorid = op.login;
        p->operatorpwd = op.password;
        p->token = op.token;
        p->id_user = op.userId;
    }
    // The fields are stored before the socket is closed and reopened below.
    p->saveMe();

    // Reopen the signalling connection (the login follows when it opens).
    if (SimpleWebSocket *s = p->socket()) {
        s->close();
        // Pauses for joinPauseMs between close and connect. self is checked afterwards because the
        // controller can be deleted during the wait.
        co_await wait(std::chrono::milliseconds(joinPauseMs));
        if (!self)
            co_return;
        co_await s->connect();
    }
    localPeer.refresh();
}

QString ConnectController::_resolveLanIp(SettingsService *)
{
    QString wifi;
    try {
        // The wireless address is passed to chooseLanIp together with the full list as a separate
        // candidate.
        wifi = wifiIpv4();
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("Failed to get Wifi IPv4"), QString::fromUtf8(e.what()));
    }
    QStringList addresses;
    try {
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            if (i.flags() & QNetworkInterface::IsLoopBack)
                continue;
            for (const QNetworkAddressEntry &e : i.addressEntries()) {
                const QHostAddress a = e.ip();
                // Loopback and link-local addresses are skipped even on interfaces that are not
                // loopback themselves.
                if (a.isLoopback() || a.isLinkLocal())
                    continue;
                if (a.protocol() != QAbstractSocket::IPv4Protocol && a.protocol() != QAbstractSocket::IPv6Protocol)
                    continue;
                QHostAddress plain = a;
                // Removes the scope id, so no IPv6 address carries an interface suffix.
                plain.setScopeId(QString());
                addresses << plain.toString();
            }
        }
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("Failed to enumerate local interfaces"), QString::fromUtf8(e.what()));
    }
    return connectutil::chooseLanIp(wifi, addresses);
}

bool ConnectController::_isPrivateIpv4(const QString &address)
{
    return connectutil::isPrivateIpv4(address);
}

// --------------------------------------------------------------- connect

QCoro::Task<bool> ConnectController::connectToHost(QString id, QString password, QString computerId, QString isHashed,
                                                   QString totp, QString totpComputerId)
{
    QPointer<ConnectController> self(this);
    const AppLocalizations l10n = AppLocalizations::of();
    // connecting stays true for the whole attempt. Each failure path below sets it false, and on
    // success openViewerPage clears it.
    connecting.set(true);
    if (!controlprovider)
        controlprovider = new ControlProvider(this);
    // Kept as a QPointer because a join started meanwhile replaces controlprovider and releases
    // the old one.
    QPointer<ControlProvider> provider(controlprovider);

    RestResponse r;
    try {
        // An isHashed of "1" is passed as true; any other text is passed as false.
        r = co_await provider->whereisthehost(id, password, computerId, isHashed == QLatin1String("1"), totp,
                                              totpComputerId);
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        cancelRetryTimer();
        connecting.set(false);
        showMessage(l10n.err(), 3);
        appLog().e(QStringLiteral("whereisthehost error: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    if (!self)
        co_return false;
    Peer *p = peer();

    const QJsonObject body = r.map();
    // Success requires a peer, an OK map response, and empty err and warning fields.
    if (p && r.ok() && r.isMap() && jsonText(body.value(QStringLiteral("err"))).isEmpty()
        && jsonText(body.value(QStringLiteral("warning"))).isEmpty()) {
        // 1. On the book?
        p->is_onbook = jsonText(body.value(QStringLiteral("is_onbook")));

        // 2. The Host of this viewer session.
        Host *host = p->hosts.value(id);
        // Reuses the host registered under this id or the current hostConnected before creating a
        // new one. A new host is given the peer as parent if it has none.
        if (!host && hostConnected && hostConnected->peerId == id)
            host = hostConnected;
        if (!host) {
            host = new Host(p, id);
            QObject *o = host;
            if (!o->parent())
                o->setParent(p);
        }
        // pendingHost marks the attempt in flight. Refusals and retries close it, and
        // openViewerPage clears it.
        hostConnected = host;
        pendingHost = host;
        _wireHost(host);

        // 3. Register the control session.
        const RestResponse c = co_await provider->controlconnecthost(*p, id);
        if (!self)
            co_return false;
        if (!c.ok() || !c.isMap()) {
            connecting.set(false);
            showMessage(c.statusText, 3);
            showMessage(c.bodyText, 3);
            co_return false;
        }
        // Either the host or the peer may have gone during the await.
        if (!host || !peer())
            co_return false;

        // 4. The host's facts.
        const QJsonObject b = c.map();
        host->idSession = jsonText(b.value(QStringLiteral("idsession")));
        // A missing or unparsable screen size becomes 0.
        host->remoteScreenWidth().set(int(json::lenientInt(b.value(QStringLiteral("screen_width")), 0)));
        host->remoteScreenHeight().set(int(json::lenientInt(b.value(QStringLiteral("screen_height")), 0)));
        if (!host->computer)
            host->computer = std::make_shared<Computer>();
        Computer &cm = *host->computer;
        // Optional fields keep null apart from empty, while the plain ones become empty text.
        cm.ipaddressLan = optText(b.value(QStringLiteral("ipaddress_lan")));
        cm.ipaddressPublic = optText(b.value(QStringLiteral("ipaddress_public")));
        cm.computerName = jsonText(b.value(QStringLiteral("computer_name")));
        cm.computerDescr = jsonText(b.value(QStringLiteral("computer_descr")));
        cm.organizationName = optText(b.value(QStringLiteral("organization_name")));
        cm.osVersionFull = optText(b.value(QStringLiteral("os_version_full")));
        cm.device = optText(b.value(QStringLiteral("device")));
        cm.osVersionNumber = optText(b.value(QStringLiteral("os_version_number")));
        cm.numMonitor = optText(b.value(QStringLiteral("num_monitor")));
        cm.activeMonitor.set(jsonText(b.value(QStringLiteral("active_monitor"))));
        cm.allowonlyviewing = jsonText(b.value(QStringLiteral("allowonlyviewing")));
        cm.customPassword = optText(b.value(QStringLiteral("custom_password")));
        cm.language = optText(b.value(QStringLiteral("language")));
        cm.cpu = optText(b.value(QStringLiteral("cpu")));
        cm.ram = json::lenientInt(b.value(QStringLiteral("ram")));
        cm.idRemote = id;
        cm.passwordRemote = password;
        cm.hashed = isHashed;

        // 5. Callbacks.
        p->onPeersUpdate = [self](const QString &) {
            if (self)
                self->localPeer.refresh();
        };
        host->onCallStateChange = [](Session *, CallState) {};
        // The viewer page opens only once the host delivers a remote stream, not at this point.
        host->onAddRemoteStream = [self, id](Session *, rtc::VideoRenderer *renderer) {
            if (self)
                self->openViewerPage(id, renderer);
        };
        host->onRemoveRemoteStream = [](Session *, rtc::VideoRenderer *) {};

        // 6. "init" to the host.
        p->sendMessage(OrderedJson()
                           .add(QStringLiteral("msg"), QStringLiteral("message"))
                           .add(QStringLiteral("to"), id)
                           .add(QStringLiteral("from"), p->idRemote.get())
                           .add(QStringLiteral("type"), QStringLiteral("init"))
                           .add(QStringLiteral("payload"), QString())
                           .add(QStringLiteral("device"), QStringLiteral("MAC"))
                           .add(QStringLiteral("JSONVer"), p->jsonVer)
                           .toString());

        // 7. Registered under the remote ID (offers and candidates find it there).
        if (p->hosts.value(id) != host) {
            // Inserted only when absent or different. hostsChanged then rewires all hosts, which
            // does nothing more for this one.
            p->hosts.insert(id, host);
            Q_EMIT p->hostsChanged();
        }
    } else {
        connecting.set(false);
        cancelRetryTimer();
        // A zero status with an empty body gets the generic error.
        if (!r.statusCode && r.bodyText.isEmpty()) {
            showMessage(l10n.err(), 3);
        } else if (!r.isMap()) {
            if (!r.bodyText.isEmpty())
                showMessage(r.bodyText, 3);
            else
                showMessage(l10n.err(), 3);
        } else {
            const QString err = jsonText(body.value(QStringLiteral("err")));
            if (err == QLatin1String("HNOTF")) {
                showMessage(l10n.hnotf(), 3);
            } else if (err == QLatin1String("MFA_REQUIRED")) {
                // For MFA_REQUIRED the user is asked for a code; "0" means the prompt was closed.
                // Otherwise the attempt is repeated with the code and the response's "id" as the
                // TOTP computer id. The nested result is not used and true is returned.
                const QString code = co_await PasswordDialog::ask(l10n.tfatitle());
                if (!self)
                    co_return false;
                if (code != QLatin1String("0")) {
                    _refreshPeer();
                    co_await connectToHost(id, password, computerId, isHashed, code,
                                           jsonText(body.value(QStringLiteral("id"))));
                    co_return true;
                }
                showMessage(l10n.err(), 3);
            } else if (err == QLatin1String("MFA_INVALID")) {
                showMessage(l10n.tfainvalid(), 3);
            } else {
                showMessage(l10n.err(), 3);
            }
        }
    }
    // Reached both on success and after a handled error message. false is returned only on
    // exceptions, on a failed control registration, or when the controller, host or peer is gone.
    _refreshPeer();
    co_return true;
}

void ConnectController::_refreshPeer()
{
    localPeer.refresh();
}

void ConnectController::_wireHost(Host *host)
{
    // m_wired makes sure each host is wired only once. The destroyed handler removes the host, so
    // a later object at the same address is wired again.
    if (!host || m_wired.contains(host))
        return;
    m_wired.insert(host);
    connect(host, &QObject::destroyed, this, [this, host] { m_wired.remove(host); });
    connect(host, &Host::trayIconRequested, this, &ConnectController::_setTrayIcon);
    connect(host, &Host::cancelRetryTimerRequested, this, &ConnectController::cancelRetryTimer);
    connect(host, &Host::showConnectScreenRequested, this, [this] {
        if (Navigator *n = Navigator::root())
            if (n->currentRoute() != Routes::connect)
                n->pushReplacement(Routes::connect);
        currentPage.set(0);
        Q_EMIT showPageRequested(0);
    });
    connect(host, &Host::restoreMainWindowRequested, this, [](bool resizeTo800x600) {
        WindowManager &wm = WindowManager::instance();
        wm.restoreNormal();
        // The window is brought back to normal in every case, and resized to 800x600 only when the
        // flag asks for it.
        if (resizeTo800x600)
            wm.setSize(QSize(800, 600));
        wm.show();
    });
    connect(host, &Host::sessionClosed, this, [this, host] {
        // A viewer session that ended takes its page with it.
        if (viewerPageIndex(host->peerId) >= 0 && host != (peer() ? peer()->controlConnected.data() : nullptr))
            _removeViewerPage(host->peerId);
        localPeer.refresh();
    });
    QPointer<ConnectController> self(this);
    // The viewer's reactions to the host's control messages, unless the
    // viewer page installed its own.
    if (host->parser) {
        ParseMessages::Routes &routes = host->parser->routes;
        const QPointer<Host> h(host);
        // Each route is set only when it is empty, so a viewer page's own handlers take
        // precedence. The QPointer h stops the lambdas from using a deleted host.
        if (!routes.controlClosed)
            routes.controlClosed = [self, h] {
                if (!self || !h)
                    return;
                self->cancelRetryTimer();
                const QString id = h->peerId;
                // With a page, the close goes through closeViewerSession's page switch and delayed
                // end. Without one, the host is closed directly.
                if (self->viewerPageIndex(id) >= 0) {
                    self->closeViewerSession(id);
                } else {
                    h->closeHost();
                }
            };
        if (!routes.reconnect)
            routes.reconnect = [self, h](int period) {
                if (!self || !h)
                    return;
                self->reboot = h->computer;
                // The hashed flag comes from the computer, or "0" when unknown. The empty id,
                // password and guid make reconnect fall back to the reboot computer and the peer's
                // guid.
                const QString hashed = h->computer ? h->computer->hashed.value_or(QStringLiteral("0")) : QStringLiteral("0");
                self->reconnect(period, QString(), QString(), QString(), hashed);
            };
        if (!routes.navigateBack)
            routes.navigateBack = [self] {
                if (!self)
                    return;
                self->currentPage.set(0);
                Q_EMIT self->showPageRequested(0);
            };
    }
    // Forwards the host's own reconnect requests for as long as the controller exists.
    host->reconnect = [self](int period, const QString &id, const QString &pw, const QString &guid, const QString &hashed) {
        if (self)
            self->reconnect(period, id, pw, guid, hashed);
    };
    host->removeViewerController = [self](const QString &id, const QString &) {
        if (self)
            self->_removeViewerPage(id);
    };
}

void ConnectController::_setTrayIcon(const QString &asset)
{
    if (m_tray)
        m_tray->setIcon(asset);
}

// ------------------------------------------------------------ viewer page

int ConnectController::viewerPageIndex(const QString &peerId) const
{
    // A linear search that returns -1 when the peer has no page.
    const QList<ViewerPage> &pages = viewerPages.get();
    for (int i = 0; i < pages.size(); ++i)
        if (pages.at(i).peerId == peerId)
            return i;
    return -1;
}

QWidget *ConnectController::_placeholderViewerPage(const QString &peerId, rtc::VideoRenderer *renderer)
{
    return new FramePage(peerId, renderer);
}

void ConnectController::openViewerPage(const QString &peerId, rtc::VideoRenderer *renderer)
{
    cancelRetryTimer();
    int index = viewerPageIndex(peerId);
    // Only a peer without a page gets a new one. An existing page is just selected below.
    if (index < 0) {
        _setTrayIcon(TrayController::kConnected);
        QWidget *page = nullptr;
        Host *host = hostConnected && hostConnected->peerId == peerId ? hostConnected.data()
                                                                       : (peer() ? peer()->hosts.value(peerId) : nullptr);
        // A page from the seam takes precedence, and FramePage is the fallback.
        if (ConnectSeams::openViewerPage)
            page = ConnectSeams::openViewerPage(*this, peerId, host, renderer);
        if (!page)
            page = _placeholderViewerPage(peerId, renderer);
        QList<ViewerPage> pages = viewerPages.get();
        pages.append(ViewerPage{peerId, page});
        viewerPages.set(pages);
        QPointer<ConnectController> self(this);
        // A page deleted elsewhere also removes itself from the list.
        connect(page, &QObject::destroyed, this, [self, peerId] {
            if (self)
                self->_removeViewerPage(peerId);
        });

        WindowManager &wm = WindowManager::instance();
        if (QWidget *w = wm.window()) {
            // The size limits are lifted so the window can take the remote screen's proportions.
            w->setMinimumSize(QSize(0, 0));
            w->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            wm.setPreventClose(true);
            w->move(0, 0);
            const QString device = host && host->computer ? host->computer->deviceKind() : QString();
            // Only the first viewer page, with a known host whose device is neither ADR nor IOS,
            // resizes the window.
            if (device != QLatin1String("ADR") && device != QLatin1String("IOS") && pages.size() == 1 && host) {
                // A positive override takes the place of the window's screen height.
                int localH = localScreenHeightOverride;
                if (localH <= 0) {
                    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
                    localH = s ? s->geometry().height() : 0;
                }
                const connectutil::ViewerWindowGeometry g = connectutil::viewerWindowGeometry(
                    host->remoteScreenWidth().get(), host->remoteScreenHeight().get(), localH);
                if (g.aspectRatio > 0) {
                    w->resize(g.size.toSize());
                    w->setProperty("talvionAspectRatio", g.aspectRatio);
                    // Re-centred after 500 ms, once the resize has taken effect.
                    QTimer::singleShot(500, w, [] { WindowManager::instance().center(); });
                }
            }
        }
        if (ConnectSeams::startRenderer)
            ConnectSeams::startRenderer(*this, peerId);
        index = int(pages.size()) - 1;
        // Reports the page number, which is the list index + 1.
        Q_EMIT viewerPageOpened(peerId, index + 1);
    }
    pendingHost = nullptr;
    connecting.set(false);
    if (Navigator *n = Navigator::root())
        if (n->currentRoute() != Routes::connect)
            n->pushReplacement(Routes::connect);
    QPointer<ConnectController> self(this);
    // Selection waits pageSelectDelayMs and looks the page up again by id, since the list can
    // change meanwhile.
    QTimer::singleShot(pageSelectDelayMs, this, [self, peerId] {
        if (!self)
            return;
        const int i = self->viewerPageIndex(peerId);
        if (i < 0)
            return;
        self->currentSessionId.set(peerId);
        self->currentPage.set(i + 1);
        Q_EMIT self->showPageRequested(i + 1);
    });
}

void ConnectController::_removeViewerPage(const QString &peerId)
{
    const int i = viewerPageIndex(peerId);
    if (i < 0)
        return;
    // Off the list first: the viewer's ending steps come back here.
    QList<ViewerPage> pages = viewerPages.get();
    // The widget is held by a QPointer and deleted only after the list, page and seam have been
    // updated.
    const QPointer<QWidget> screen = pages.at(i).screen;
    pages.removeAt(i);
    // The pages after it move down by one.
    const int removedPage = i + 1;
    int shown = currentPage.get();
    // With the form and three sessions (pages 1–3) and page 3 shown, removing page 2 shifts the
    // shown page down to 2. Removing the shown last page also lowers it, while removing a shown
    // middle page keeps its number, which now shows the next session.
    if (shown > removedPage || (shown == removedPage && shown > int(pages.size())))
        --shown;
    viewerPages.set(pages);
    if (pages.isEmpty()) {
        shown = 0;
        // Removing the last session returns to the connect form and sets the idle tray icon.
        _setTrayIcon(TrayController::kIdle);
    }
    currentPage.set(shown);
    Q_EMIT showPageRequested(shown);
    if (ConnectSeams::removeViewerPage)
        ConnectSeams::removeViewerPage(*this, peerId);
    if (screen)
        screen->deleteLater();
    Q_EMIT viewerPageClosed(peerId);
}

void ConnectController::removeSessionPage(const QString &peerId)
{
    _removeViewerPage(peerId);
}

void ConnectController::closeViewerSession(const QString &peerId)
{
    const int i = viewerPageIndex(peerId);
    if (i < 0)
        return;
    // Page 0 is the connect form; session i is page i + 1.
    const int count = int(viewerPages.get().size());
    // With three sessions: closing index 0 targets page 2, the next session; closing index 2
    // targets page 2, the previous one. With a single session the target is page 0 and the session
    // id becomes empty.
    const int target = i + 1 < count ? i + 2 : i;
    const QList<ViewerPage> pages = viewerPages.get();
    currentSessionId.set(target > 0 && target - 1 < count ? pages.at(target - 1).peerId : QString());
    currentPage.set(target);
    Q_EMIT showPageRequested(target);
    QPointer<ConnectController> self(this);
    // The session ends after sessionEndDelayMs, once the page switch is done.
    QTimer::singleShot(sessionEndDelayMs, this, [self, peerId] {
        if (self)
            self->_endViewerSession(peerId);
    });
}

void ConnectController::_endViewerSession(const QString &peerId)
{
    Peer *p = peer();
    QPointer<Host> host = p ? p->hosts.value(peerId) : nullptr;
    if (!host && hostConnected && hostConnected->peerId == peerId)
        host = hostConnected;
    // Read before the removal: when the removeViewerPage seam exists, ending the session is left
    // to it.
    const bool viewerArea = bool(ConnectSeams::removeViewerPage);
    _removeViewerPage(peerId);
    // Without the viewer area nothing else ends the session.
    if (!viewerArea && host)
        host->closeHost();
}

void ConnectController::restoreWindowForNoSession()
{
    WindowManager &wm = WindowManager::instance();
    QWidget *w = wm.window();
    if (!w)
        return;
    wm.restoreNormal();
    w->setProperty("talvionAspectRatio", QVariant());
    wm.setPreventClose(false);
    const QSize target(800, 600);
    w->setMinimumSize(QSize(0, 0));
    w->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Animates to 800x600 over 200 ms with the limits lifted, then fixes that size.
    auto *anim = new QPropertyAnimation(w, "size", w);
    anim->setDuration(200);
    anim->setEndValue(target);
    QPointer<QWidget> win(w);
    connect(anim, &QPropertyAnimation::finished, w, [win, target] {
        if (!win)
            return;
        // Not resizable any more.
        win->setFixedSize(target);
        WindowManager::instance().center();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    // A second centring at 250 ms, shortly after the 200 ms animation has finished.
    QTimer::singleShot(250, w, [] { WindowManager::instance().center(); });
}

// ---------------------------------------------------------------- retries

void ConnectController::cancelRetryTimer()
{
    if (!m_retry)
        return;
    // retryTimerChanged(false) is emitted only if the timer was running.
    const bool was = m_retry->isActive();
    m_retry->stop();
    m_retry->deleteLater();
    m_retry = nullptr;
    if (was)
        Q_EMIT retryTimerChanged(false);
}

void ConnectController::reconnect(int seconds, const QString &idRemote, const QString &passwordRemote,
                                  const QString &remoteguid, const QString &isHashed)
{
    connecting.set(true);
    // Empty arguments fall back to the reboot computer's stored id and password and to the peer's
    // remote_guid.
    const QString id = !idRemote.isEmpty() ? idRemote : (reboot ? reboot->idRemote.value_or(QString()) : QString());
    const QString password = !passwordRemote.isEmpty() ? passwordRemote
                                                       : (reboot ? reboot->passwordRemote.value_or(QString()) : QString());
    const QString guid = !remoteguid.isEmpty() ? remoteguid : (peer() ? peer()->remote_guid.value_or(QString()) : QString());

    Q_EMIT reconnectStarted(seconds, id, guid, isHashed);
    // The first attempt starts at once and is not awaited.
    connectToHost(id, password, guid, isHashed);

    cancelRetryTimer();
    auto *t = new QTimer(this);
    // Passing 5 gives a 5000 ms interval. The timer repeats until cancelRetryTimer replaces or
    // stops it.
    t->setInterval(seconds * 1000);
    m_retry = t;
    QPointer<ConnectController> self(this);
    connect(t, &QTimer::timeout, this, [self, t, id, password, guid, isHashed] {
        // Timeouts from a timer that has since been replaced are ignored.
        if (!self || self->m_retry != t)
            return;
        [](QPointer<ConnectController> self, QString id, QString password, QString guid, QString isHashed) -> QCoro::Task<void> {
            // Closes the previous pending host before each retry, and clears reboot after each
            // attempt.
            if (self->pendingHost)
                self->pendingHost->closeHost();
            co_await self->connectToHost(id, password, guid, isHashed);
            if (self)
                self->reboot.reset();
        }(self, id, password, guid, isHashed);
    });
    t->start();
    Q_EMIT retryTimerChanged(true);
}

// ------------------------------------------------------- incoming session

void ConnectController::closeControl()
{
    Peer *p = peer();
    Host *h = p ? p->controlConnected.data() : nullptr;
    if (h && h->hasPeerConnection())
        h->sendMessage(QStringLiteral("0|CClose|"));
    _setTrayIcon(TrayController::kIdle);
    if (h)
        h->closeHost();
    localPeer.refresh();
}

void ConnectController::connectGivenHashedPassword(const QString &id, const QDateTime &expiry, const QString &text)
{
    // Links that have expired are ignored.
    if (expiry < QDateTime::currentDateTime())
        return;
    // Retries every 5 s with the hashed flag set to "1".
    reconnect(5, id, connectutil::passwordFromHashedText(text), QString(), QStringLiteral("1"));
}

// ---------------------------------------------------------------- closing

void ConnectController::onWindowClose()
{
    Navigator *n = Navigator::root();
    // While sessions are open on the connect route, closing is refused and an explanation dialog
    // is shown instead.
    if (n && n->currentRoute() == Routes::connect && !viewerPages.get().isEmpty()) {
        const AppLocalizations l10n = AppLocalizations::of();
        auto *d = new QDialog(WindowManager::instance().window());
        d->setObjectName(QStringLiteral("avoidClosingDialog"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(l10n.avoidclosing());
        auto *layout = new QVBoxLayout(d);
        auto *label = new QLabel(l10n.avoidclosing(), d);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto *ok = new QPushButton(l10n.oklabel(), d);
        layout->addWidget(ok, 0, Qt::AlignRight);
        connect(ok, &QPushButton::clicked, d, &QDialog::accept);
        d->open();
        return;
    }
    if (ConnectSeams::closeDownloadsWindow)
        ConnectSeams::closeDownloadsWindow();
    WindowManager::instance().destroy();
}

void ConnectController::onClose()
{
    // Destroys the window, closes the signalling socket, then disposes, which quits the
    // application.
    WindowManager::instance().destroy();
    if (Peer *p = peer())
        if (p->socket())
            p->socket()->close();
    dispose();
}

void ConnectController::dispose()
{
    // Later calls do nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    if (ConnectSeams::removeDeepLinkHandler)
        ConnectSeams::removeDeepLinkHandler(*this);
    if (ConnectSeams::releaseMarketingClient)
        ConnectSeams::releaseMarketingClient(*this);
    disconnect(&WindowManager::instance(), nullptr, this, nullptr);
    if (m_tray)
        disconnect(m_tray, nullptr, this, nullptr);
    if (controlprovider) {
        controlprovider->deleteLater();
        controlprovider = nullptr;
    }
    // Ends the event loop with exit code 0.
    QCoreApplication::exit(0);
}

// ------------------------------------------------------------ the rest

QCoro::Task<void> ConnectController::loadDevices()
{
    QPointer<ConnectController> self(this);
    QStringList list;
    try {
        list = co_await TalvionRemoteDesktopEvents::screenList();
    } catch (const std::exception &e) {
        appLog().w(QStringLiteral("screenList: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // The fallback entries use the form "index@w:h:x:y:1". A first screen of 1920x1080 at the
    // origin gives "0@1920:1080:0:0:1".
    if (list.isEmpty()) {
        // No plug-in: the screens Qt knows.
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            const QRect g = screens.at(i)->geometry();
            list << QStringLiteral("%1@%2:%3:%4:%5:1").arg(i).arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
        }
    }
    displayList = list;
    // displayCount is never below 1.
    displayCount = list.isEmpty() ? 1 : int(list.size());
}

void ConnectController::refreshConnections()
{
    recentConnections.set(Connection::getList());
    recentConnections.refresh();
}

void ConnectController::submitConnection(const QString &idText, const QString &passwordText)
{
    Peer *p = peer();
    // Ignored unless the signalling connection is up.
    if (!p || !p->isconnected.get())
        return;
    const QString id = connectutil::withoutSpaces(idText);
    const QString password = connectutil::withoutSpaces(passwordText);
    // Spaces are removed before the checks. A password under 6 characters shows a message, and an
    // id that is not exactly 9 characters is dropped silently.
    if (password.size() < 6) {
        showMessage(AppLocalizations::of().passwordtooshort(), 3);
        return;
    }
    if (id.size() == 9)
        reconnect(5, id, password, p->remote_guid.value_or(QString()), QStringLiteral("0"));
}

QString ConnectController::connectedClientTitle() const
{
    Peer *p = peer();
    Host *h = p ? p->controlConnected.data() : nullptr;
    if (!h)
        return QString();
    QStringList parts;
    if (h->computer) {
        const QString name = h->computer->computerName.trimmed();
        const QString org = h->computer->organizationName.value_or(QString()).trimmed();
        const QString pc = h->computer->pcName.value_or(QString()).trimmed();
        // With name "Office PC", no organisation and pc "ws-12", the title is "Office PC - ws-12".
        for (const QString &s : {name, org, pc})
            if (!s.isEmpty())
                parts << s;
    }
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" - "));
    QString id = h->computer ? h->computer->idRemote.value_or(QString()) : QString();
    // The id comes from the computer's idRemote, else the first session key, else peerId.
    if (id.isEmpty())
        id = h->sessionMap.isEmpty() ? h->peerId : h->sessionMap.firstKey();
    return connectutil::formatRemoteId(id);
}

QString ConnectController::connectedClientSubtitle() const
{
    Peer *p = peer();
    Host *h = p ? p->controlConnected.data() : nullptr;
    if (!h)
        return QString();
    QString id = h->computer ? h->computer->idRemote.value_or(QString()) : QString();
    if (id.isEmpty())
        id = h->sessionMap.isEmpty() ? h->peerId : h->sessionMap.firstKey();
    const QDateTime start = h->startTime.isValid() ? h->startTime : QDateTime::currentDateTime();
    // The formatted id is HTML-escaped inside bold text. When the start time is invalid, the
    // current time is shown.
    return QStringLiteral("<b>") + connectutil::formatRemoteId(id).toHtmlEscaped() + QStringLiteral("</b> on ")
        + start.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}
