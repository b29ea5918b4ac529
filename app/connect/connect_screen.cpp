/*
 * Builds the connect screen: a top bar with the account link and navigation buttons, a bottom bar
 * with signalling and system-access status, the connect page with this computer's ID and password
 * beside the remote-connect form, a busy overlay, and ConnectScreen, which stacks the connect page
 * with the viewer session pages and draws a tab per session. Each widget redraws itself in a
 * refresh method that runs once at construction and again whenever the controller's watched
 * observables change. Optional ConnectSeams function pointers are called only when they are set,
 * with fixed fallbacks otherwise. ConnectScreen mirrors viewerPages into its stacked widget, where
 * page i sits at index i + 1 and index 0 is the form, and keeps currentPage and currentSessionId
 * in step with tab clicks. A static initialiser registers the route builders when the library
 * loads.
 */
#include "connect/connect_screen.h"

#include "connect/connect_controller.h"
#include "connect/connect_seams.h"
#include "connect/connect_util.h"
#include "connect/last_connections_screen.h"
#include "core/app_config.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "signalling/peer.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// The theme sets fonts in pixels (pointSize() is -1 then): grow whichever is set.
static void enlargeFont(QFont &f, int points)
{
    // Pixel branch converts points at 4/3 pixels each in integer arithmetic, e.g. 8 points adds
    // 32/3 = 10 pixels and 2 points adds 2; the point branch lifts an unset (-1) size to 1.0
    // before adding.
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + points * 4 / 3);
    else
        f.setPointSizeF(qMax(1.0, f.pointSizeF()) + points);
}

namespace {
// Orange marks the connected or highlighted look and grey the disconnected one, both on the
// this-computer card and on the connect button.
const QString kOrange = QStringLiteral("#FF5F15");
const QString kGrey = QStringLiteral("#9E9E9E");

// A fixed 10x10 label becomes a circle once paintDot gives it a 5 px border radius.
QLabel *makeDot(QWidget *parent)
{
    auto *d = new QLabel(parent);
    d->setFixedSize(10, 10);
    return d;
}

void paintDot(QLabel *dot, const QString &color)
{
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(color));
    // Also stored as a property, so the current colour can be read back without parsing the style
    // sheet.
    dot->setProperty("dotColor", color);
}

bool beingControlled(ConnectController *c)
{
    // True only when a controller, its peer and the peer's isHost flag are all present; any null
    // link gives false.
    return c && c->peer() && c->peer()->isHost.get();
}

// Watches the observables the connect screens draw from.
template<class F>
void watchController(ConnectController *c, QObject *context, F f)
{
    // The same callback is attached to five observables; currentPage, connectingText and
    // tabStripHidden are not among them, so screens needing those watch them separately.
    if (!c)
        return;
    c->localPeer.watch(context, f);
    c->connecting.watch(context, f);
    c->invitations.watch(context, f);
    c->downloadsBusy.watch(context, f);
    c->viewerPages.watch(context, f);
}

ConnectController *ensureController()
{
    // Returns the ConnectController registered under the empty key, building one only when none is
    // found yet.
    return Registry::instance().findOrPut<ConnectController>(QString(), [] { return std::make_unique<ConnectController>(); });
}
}  // namespace

// ------------------------------------------------------------------ top bar

TopBar::TopBar(ConnectController *controller, const QString &route, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_route(route)
{
    setObjectName(QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_account = new QLabel(this);
    m_account->setObjectName(QStringLiteral("accountLabel"));
    m_account->setCursor(Qt::PointingHandCursor);
    m_account->setTextFormat(Qt::RichText);
    // Link targets are ignored: when logged in a click logs out (if that seam is set), otherwise
    // it opens the login route unless it is already showing.
    connect(m_account, &QLabel::linkActivated, this, [](const QString &) {
        // With no currentOperator seam an empty OperatorInfo is used.
        const ConnectSeams::OperatorInfo op = ConnectSeams::currentOperator ? ConnectSeams::currentOperator()
                                                                             : ConnectSeams::OperatorInfo{};
        if (op.loggedIn) {
            if (ConnectSeams::logout)
                ConnectSeams::logout();
        } else if (Navigator *n = Navigator::root()) {
            if (n->currentRoute() != Routes::login)
                n->push(Routes::login);
        }
    });
    row->addWidget(m_account);
    row->addStretch(1);
    m_buttons = new QWidget(this);
    m_buttonRow = new QHBoxLayout(m_buttons);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_buttons);

    const AppLocalizations l10n = AppLocalizations::of();
    // Replaces the current route rather than stacking, and does nothing when the target is already
    // current, so pressing the active page's button is a no-op.
    auto replaceRoute = [this](const QString &r) {
        if (Navigator *n = Navigator::root())
            if (n->currentRoute() != r)
                n->pushReplacement(r);
    };
    // The home button is highlighted for both the connect route and the root route.
    connect(addButton(QStringLiteral("connectButtonTop"), QStringLiteral("\u2302"), QString(),
                      route == Routes::connect || route == QLatin1String("/")),
            &QToolButton::clicked, this, [replaceRoute] { replaceRoute(Routes::connect); });
    connect(addButton(QStringLiteral("recentButton"), QStringLiteral("\u231A"), l10n.lastsessionheader(),
                      route == Routes::lastConnections),
            &QToolButton::clicked, this, [replaceRoute] { replaceRoute(Routes::lastConnections); });
    QToolButton *book = addButton(QStringLiteral("addressBookButton"), QStringLiteral("\u2630"), l10n.addressbook(),
                                  route == Routes::connectionList);
    // A lock glyph is appended to the address book icon when an address book password is set.
    if (ConnectSeams::addressBookPasswordSet && ConnectSeams::addressBookPasswordSet())
        book->setText(book->text() + QStringLiteral("\U0001F512"));
    // Already on the connection list: nothing happens; otherwise the openAddressBook seam takes
    // precedence over plain navigation.
    connect(book, &QToolButton::clicked, this, [this] {
        Navigator *n = Navigator::root();
        if (n && n->currentRoute() == Routes::connectionList)
            return;
        if (ConnectSeams::openAddressBook)
            ConnectSeams::openAddressBook();
        else if (n)
            n->pushReplacement(Routes::connectionList);
    });
    connect(addButton(QStringLiteral("administrationButton"), QStringLiteral("\u2699"), l10n.administrationlabel(), false),
            &QToolButton::clicked, this, [] {
                // Opens the portal's login page in the system browser, built from the configured
                // portal base.
                QDesktopServices::openUrl(QUrl(AppConfig::instance().webPortal() + QStringLiteral("/home/login")));
            });
    // Invites and downloads buttons are kept as members because refresh changes their state later.
    m_invites = addButton(QStringLiteral("invitesButton"), QStringLiteral("\u2709"), l10n.sessioninvites(), false);
    connect(m_invites, &QToolButton::clicked, this, [this] {
        if (ConnectSeams::openSavedInvitesDialog)
            ConnectSeams::openSavedInvitesDialog(window());
    });
    m_downloads = addButton(QStringLiteral("downloadsButton"), QStringLiteral("\u21E9"), l10n.filebrowser(), false);
    connect(m_downloads, &QToolButton::clicked, this, [] {
        if (ConnectSeams::openDownloadsWindow)
            ConnectSeams::openDownloadsWindow();
    });
    connect(addButton(QStringLiteral("settingsButton"), QStringLiteral("\u2638"), l10n.settingslabel(), route == Routes::profile),
            &QToolButton::clicked, this, [replaceRoute] { replaceRoute(Routes::profile); });

    // The initial refresh follows the watch so the bar is correct before any observable changes.
    watchController(controller, this, [this] { refresh(); });
    refresh();
}

// Buttons go into the m_buttons row, which refresh hides as a whole; highlighted buttons get a
// property for styling plus an orange bold inline style.
QToolButton *TopBar::addButton(const QString &name, const QString &icon, const QString &tooltip, bool highlighted)
{
    auto *b = new QToolButton(m_buttons);
    b->setObjectName(name);
    b->setText(icon);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setProperty("highlighted", highlighted);
    if (highlighted)
        b->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(kOrange));
    m_buttonRow->addWidget(b);
    return b;
}

void TopBar::refresh()
{
    const AppLocalizations l10n = AppLocalizations::of();
    const ConnectSeams::OperatorInfo op = ConnectSeams::currentOperator ? ConnectSeams::currentOperator()
                                                                         : ConnectSeams::OperatorInfo{};
    // Label is rich text, so the display name and localized strings are HTML-escaped before being
    // wrapped in a link.
    if (op.loggedIn)
        m_account->setText(QStringLiteral("<a href=\"account\" style=\"color:black;text-decoration:none\">")
                           + op.displayName.toHtmlEscaped() + QStringLiteral("</a>"));
    else
        m_account->setText(QStringLiteral("<a href=\"login\" style=\"color:black\">") + l10n.notlogged().toHtmlEscaped()
                           + QStringLiteral(" (") + l10n.loginbutton().toHtmlEscaped() + QStringLiteral(")</a>"));
    // All navigation buttons disappear while this computer is being controlled; the account link
    // stays.
    m_buttons->setVisible(!beingControlled(m_controller));
    if (m_controller) {
        // The invite count is shown next to the icon, e.g. 3 invitations give "✉ 3" and an enabled
        // button; 0 gives the bare icon, disabled.
        const qsizetype n = m_controller->invitations.get().size();
        m_invites->setEnabled(n > 0);
        m_invites->setText(n > 0 ? QStringLiteral("\u2709 %1").arg(n) : QStringLiteral("\u2709"));
        // Downloads cannot be opened while the controller reports them busy.
        m_downloads->setEnabled(!m_controller->downloadsBusy.get());
    }
}

// --------------------------------------------------------------- bottom bar

BottomBar::BottomBar(ConnectController *controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("bottomBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    m_dot = makeDot(this);
    m_dot->setObjectName(QStringLiteral("signallingDot"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("signallingState"));
    row->addWidget(m_dot);
    row->addWidget(m_state);
    row->addStretch(1);
    m_right = new QWidget(this);
    auto *r = new QHBoxLayout(m_right);
    r->setContentsMargins(0, 0, 0, 0);
    m_accessDot = makeDot(m_right);
    m_access = new QLabel(m_right);
    m_access->setObjectName(QStringLiteral("systemAccess"));
    m_access->setCursor(Qt::PointingHandCursor);
    // The label has no click signal, so the bar filters its events to open the permission dialog.
    m_access->installEventFilter(this);
    r->addWidget(m_accessDot);
    r->addWidget(m_access);
    row->addWidget(m_right);
    // Same pattern as TopBar: redraw on controller changes, then once now.
    watchController(controller, this, [this] { refresh(); });
    refresh();
}

QString BottomBar::serverAddress(const QString &url)
{
    QString s = url;
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        s = s.mid(scheme + 3);
    s.remove(QStringLiteral("/socket/websocket"));
    // Second removal catches the path when no leading slash preceded it.
    s.remove(QStringLiteral("socket/websocket"));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

void BottomBar::refresh()
{
    const AppLocalizations l10n = AppLocalizations::of();
    Peer *p = m_controller ? m_controller->peer() : nullptr;
    // Three states: no peer yet shows grey "connecting"; an open socket with isconnected set shows
    // green with the server address; anything else shows red "not connected".
    if (!p) {
        paintDot(m_dot, kGrey);
        m_state->setText(l10n.connecting());
    } else if (p->socket() && p->socket()->isOpen() && p->isconnected.get()) {
        paintDot(m_dot, QStringLiteral("#2E7D32"));
        m_state->setText(l10n.connectedfooter() + QLatin1Char(' ') + serverAddress(AppConfig::instance().signallingUrl()));
    } else {
        paintDot(m_dot, QStringLiteral("#C62828"));
        m_state->setText(l10n.notconnected());
    }
    // The system-access part is shown only when a peer exists and it is not acting as a controlled
    // host.
    m_right->setVisible(p && !p->isHost.get());
    // With no seam, access counts as granted.
    const bool granted = ConnectSeams::systemAccessGranted ? ConnectSeams::systemAccessGranted() : true;
    paintDot(m_accessDot, granted ? QStringLiteral("#2E7D32") : QStringLiteral("#C62828"));
    // Not-granted text is underlined to read as a link, and escaped because the label may render
    // it as rich text.
    m_access->setText(granted ? l10n.systemaccessgranted()
                              : QStringLiteral("<u>") + l10n.systemaccessnotgranted().toHtmlEscaped() + QStringLiteral("</u>"));
}

bool BottomBar::eventFilter(QObject *watched, QEvent *event)
{
    // Opens on mouse release only, then passes the event on, so the label still gets its normal
    // handling.
    if (watched == m_access && event->type() == QEvent::MouseButtonRelease && ConnectSeams::openPermissionDialog)
        ConnectSeams::openPermissionDialog(window());
    return QWidget::eventFilter(watched, event);
}

// -------------------------------------------------------------- connect page

ConnectPage::ConnectPage(ConnectController *controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("connectPage"));
    const AppLocalizations l10n = AppLocalizations::of();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_topBar = new TopBar(controller, Routes::connect, this);
    outer->addWidget(m_topBar);
    // The top bar is hidden while topBarHeight is 0, which the controller uses for full-screen
    // sessions.
    if (controller)
        controller->topBarHeight.watch(this, [this, controller] { m_topBar->setVisible(controller->topBarHeight.get() > 0); });

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 12, 24, 12);
    outer->addLayout(body, 1);

    // Left: this computer.
    auto *left = new QVBoxLayout;
    body->addLayout(left, 1);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("thisComputerCard"));
    auto *card = new QVBoxLayout(m_card);
    m_idCaption = new QLabel(l10n.yourid().toUpper(), m_card);
    m_idValue = new QLabel(m_card);
    m_idValue->setObjectName(QStringLiteral("yourIdValue"));
    m_idValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = m_idValue->font();
    // One enlarged bold font (8 points larger) is shared by the ID and password values.
    enlargeFont(big, 8);
    big.setBold(true);
    m_idValue->setFont(big);
    m_passwordCaption = new QLabel(l10n.passwordText().toUpper(), m_card);
    m_passwordValue = new QLabel(m_card);
    m_passwordValue->setObjectName(QStringLiteral("yourPasswordValue"));
    m_passwordValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_passwordValue->setFont(big);
    for (QLabel *l : {m_idCaption, m_idValue, m_passwordCaption, m_passwordValue})
        card->addWidget(l);
    left->addWidget(m_card);

    m_operatorRow = new QWidget(this);
    m_operatorRow->setObjectName(QStringLiteral("connectedOperatorRow"));
    auto *opRow = new QHBoxLayout(m_operatorRow);
    auto *opTexts = new QVBoxLayout;
    m_operatorTitle = new QLabel(m_operatorRow);
    m_operatorSubtitle = new QLabel(m_operatorRow);
    m_operatorSubtitle->setTextFormat(Qt::RichText);
    opTexts->addWidget(m_operatorTitle);
    opTexts->addWidget(m_operatorSubtitle);
    opRow->addLayout(opTexts, 1);
    m_closeControl = new QToolButton(m_operatorRow);
    m_closeControl->setObjectName(QStringLiteral("closeControlButton"));
    m_closeControl->setText(QStringLiteral("\u2715"));
    opRow->addWidget(m_closeControl);
    // The close button in the operator row ends the incoming control session through the
    // controller.
    connect(m_closeControl, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->closeControl();
    });
    left->addWidget(m_operatorRow);

    m_runAtLoad = new QCheckBox(l10n.runatload(), this);
    m_runAtLoad->setObjectName(QStringLiteral("runAtLoadSwitch"));
    // Seeded before the toggled connection below, so setting the initial state does not write it
    // back through setRunAtLoad.
    m_runAtLoad->setChecked(ConnectSeams::runAtLoad ? ConnectSeams::runAtLoad() : false);
    connect(m_runAtLoad, &QCheckBox::toggled, this, [](bool on) {
        if (ConnectSeams::setRunAtLoad)
            ConnectSeams::setRunAtLoad(on);
    });
    left->addWidget(m_runAtLoad);

    m_books = new QLabel(this);
    m_books->setObjectName(QStringLiteral("addressBooksList"));
    m_books->setWordWrap(true);
    left->addWidget(m_books);

    auto *invite = new QToolButton(this);
    invite->setObjectName(QStringLiteral("sendInvitesButton"));
    invite->setText(QStringLiteral("\u2709+"));
    invite->setToolTip(l10n.sendinvites());
    connect(invite, &QToolButton::clicked, this, [this] {
        if (ConnectSeams::openInviteDialog)
            ConnectSeams::openInviteDialog(window());
    });
    left->addWidget(invite, 0, Qt::AlignLeft);
    left->addStretch(1);

    // The dashed divider.
    auto *divider = new QFrame(this);
    // A 1 px wide frame with a dashed left border, padded by 16 px on both sides.
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("border-left:1px dashed #9E9E9E;"));
    body->addSpacing(16);
    body->addWidget(divider);
    body->addSpacing(16);

    // Right: the connect form.
    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto *formTitle = new QLabel(l10n.controlremotecomputer(), this);
    QFont tf = formTitle->font();
    tf.setBold(true);
    enlargeFont(tf, 2);
    formTitle->setFont(tf);
    right->addWidget(formTitle);
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("remoteIdField"));
    m_id->setPlaceholderText(l10n.remoteIDText());
    right->addWidget(m_id);
    auto *pwRow = new QHBoxLayout;
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("remotePasswordField"));
    m_password->setPlaceholderText(l10n.passwordText());
    m_password->setEchoMode(QLineEdit::Password);
    pwRow->addWidget(m_password, 1);
    auto *eye = new QToolButton(this);
    eye->setObjectName(QStringLiteral("remotePasswordEye"));
    eye->setCheckable(true);
    eye->setText(QStringLiteral("\u25C9"));
    // The checkable eye button switches the password field between plain and masked echo.
    connect(eye, &QToolButton::toggled, this, [this](bool plain) {
        m_password->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    pwRow->addWidget(eye);
    right->addLayout(pwRow);
    m_connect = new QPushButton(l10n.connect(), this);
    m_connect->setObjectName(QStringLiteral("connectFormButton"));
    right->addWidget(m_connect);
    right->addStretch(1);
    // Return in the ID field moves to the password field; Return there submits, the same as the
    // button.
    connect(m_id, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(Qt::OtherFocusReason); });
    connect(m_password, &QLineEdit::returnPressed, this, &ConnectPage::submitConnection);
    connect(m_connect, &QPushButton::clicked, this, &ConnectPage::submitConnection);

    watchController(controller, this, [this] { refresh(); });
    // Only the peer present at construction is watched for address book changes; later peer
    // changes still refresh via the localPeer watch.
    if (controller && controller->peer())
        controller->peer()->addressbooks.watch(this, [this] { refresh(); });
    refresh();
}

void ConnectPage::submitConnection()
{
    // Passes the field texts unchanged to the controller.
    if (m_controller)
        m_controller->submitConnection(m_id->text(), m_password->text());
}

void ConnectPage::refresh()
{
    const AppLocalizations l10n = AppLocalizations::of();
    Peer *p = m_controller ? m_controller->peer() : nullptr;
    const bool connected = p && p->isconnected.get();
    const bool controlled = p && p->isHost.get();
    // The ID is shown formatted only while signalling is connected; otherwise the not-connected
    // text.
    m_idValue->setText(connected ? connectutil::formatRemoteId(p->idRemote.get()) : l10n.notconnected());
    // The password is masked when a custom password is set or while being controlled; without a
    // peer it is empty.
    if (p && (p->customPassword || controlled))
        m_passwordValue->setText(QStringLiteral("*******"));
    else
        m_passwordValue->setText(p ? p->passwordRemote() : QString());
    m_card->setStyleSheet(QStringLiteral("#thisComputerCard{background:%1;border-radius:10px;} #thisComputerCard QLabel{color:white;}")
                              .arg(connected ? kOrange : kGrey));
    // The connected state is also exposed as a property alongside the orange or grey card style.
    m_card->setProperty("connectedLook", connected);

    m_operatorRow->setVisible(controlled);
    // controlled implies a peer exists, so p is non-null inside this block.
    if (controlled && m_controller) {
        m_operatorTitle->setText(m_controller->connectedClientTitle());
        m_operatorSubtitle->setText(m_controller->connectedClientSubtitle());
        Host *h = p->controlConnected.data();
        // Tooltip ID comes from the host's computer record, else the first sessionMap key, else
        // the host's peerId.
        QString id = h && h->computer ? h->computer->idRemote.value_or(QString()) : QString();
        if (id.isEmpty() && h)
            id = h->sessionMap.isEmpty() ? h->peerId : h->sessionMap.firstKey();
        m_closeControl->setToolTip(QStringLiteral("Close connection to ") + connectutil::formatRemoteId(id));
    }

    // Each address book map contributes its "company" value, one per line; the label hides when
    // there are none.
    QStringList books;
    if (p)
        for (const QVariant &b : p->addressbooks.get())
            books << b.toMap().value(QStringLiteral("company")).toString();
    m_books->setText(books.join(QLatin1Char('\n')));
    m_books->setVisible(!books.isEmpty());

    // Connecting is only possible while signalling is connected; the button turns grey otherwise.
    m_connect->setEnabled(connected);
    m_connect->setStyleSheet(connected ? QStringLiteral("background:%1;color:white;").arg(kOrange)
                                       : QStringLiteral("background:%1;color:white;").arg(kGrey));
}

// --------------------------------------------------------- connecting overlay

QWidget *makeConnectingOverlay(ConnectController *controller, QWidget *parent, QPushButton **cancelOut)
{
    // Overlay is a translucent child of parent, sized by the caller and raised above siblings
    // whenever it becomes visible.
    auto *overlay = new QWidget(parent);
    overlay->setObjectName(QStringLiteral("connectingOverlay"));
    overlay->setAttribute(Qt::WA_StyledBackground);
    overlay->setStyleSheet(QStringLiteral("#connectingOverlay{background:rgba(0,0,0,110);}"));
    auto *v = new QVBoxLayout(overlay);
    v->addStretch(1);
    auto *bar = new QProgressBar(overlay);
    // A 0..0 range makes the progress bar indeterminate.
    bar->setRange(0, 0);
    bar->setMaximumWidth(240);
    v->addWidget(bar, 0, Qt::AlignHCenter);
    auto *cancel = new QPushButton(overlay);
    cancel->setObjectName(QStringLiteral("connectingCancel"));
    v->addWidget(cancel, 0, Qt::AlignHCenter);
    v->addStretch(1);
    // Guarded pointer: both lambdas do nothing once the controller is gone.
    QPointer<ConnectController> c(controller);
    // Cancel stops the retry timer, closes any host still being connected and clears connecting,
    // which hides the overlay through the watch below.
    QObject::connect(cancel, &QPushButton::clicked, overlay, [c] {
        if (!c)
            return;
        c->cancelRetryTimer();
        if (c->pendingHost)
            c->pendingHost->closeHost();
        c->connecting.set(false);
    });
    // Button text shows connectingText when set, else the localized cancel label.
    auto update = [overlay, cancel, c] {
        if (!c)
            return;
        const QString text = c->connectingText.get();
        cancel->setText(text.isEmpty() ? AppLocalizations::of().cancellabel() : text);
        overlay->setVisible(c->connecting.get());
        if (overlay->isVisible())
            overlay->raise();
    };
    if (controller) {
        controller->connecting.watch(overlay, update);
        controller->connectingText.watch(overlay, update);
    }
    update();
    // Optional out-parameter handing the cancel button to the caller.
    if (cancelOut)
        *cancelOut = cancel;
    return overlay;
}

// ------------------------------------------------------------ connect screen

ConnectScreen::ConnectScreen(ConnectController *controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connectScreen"));
    // With no controller given, the registered one is used, created if needed.
    m_controller = controller ? controller : ensureController();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The header bar (its update button belongs to the updates code).
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("headerBar"));
    // A 6 px orange strip; rebuildTabs shows it only while there are no viewer pages.
    m_header->setFixedHeight(6);
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setStyleSheet(QStringLiteral("background:%1;").arg(kOrange));
    v->addWidget(m_header);
    m_tabs = new QWidget(this);
    m_tabs->setObjectName(QStringLiteral("sessionTabs"));
    m_tabRow = new QHBoxLayout(m_tabs);
    m_tabRow->setContentsMargins(4, 2, 4, 2);
    v->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    // Index 0 of the stack is always the connect page; viewer pages follow from index 1.
    m_page = new ConnectPage(m_controller, m_pages);
    m_pages->addWidget(m_page);
    v->addWidget(m_pages, 1);
    m_bottom = new BottomBar(m_controller, this);
    v->addWidget(m_bottom);
    // Not in the layout: resizeEvent stretches it over the whole screen.
    m_overlay = makeConnectingOverlay(m_controller, this, &m_overlayCancel);

    if (m_controller) {
        // A change in the session list rebuilds the stack first, so the tab rebuild sees the pages
        // in place.
        m_controller->viewerPages.watch(this, [this] {
            rebuildPages();
            rebuildTabs();
        });
        m_controller->tabStripHidden.watch(this, [this] { rebuildTabs(); });
        m_controller->localPeer.watch(this, [this] { rebuildTabs(); });
        connect(m_controller, &ConnectController::showPageRequested, this, &ConnectScreen::showPage);
    }
    rebuildPages();
    rebuildTabs();
    // Restores the page the controller last recorded, falling back to 0 when out of range.
    if (m_controller)
        showPage(m_controller->currentPage.get());
}

ConnectScreen::~ConnectScreen()
{
    // Viewer pages outlive this screen (the route may come back).
    for (int i = m_pages->count() - 1; i >= 1; --i) {
        QWidget *w = m_pages->widget(i);
        m_pages->removeWidget(w);
        w->hide();
        w->setParent(nullptr);
    }
}

void ConnectScreen::rebuildPages()
{
    if (!m_controller)
        return;
    const QList<ViewerPage> pages = m_controller->viewerPages.get();
    // First pass drops stacked pages no longer in viewerPages; index 0, the form, is never
    // touched.
    for (int i = m_pages->count() - 1; i >= 1; --i) {
        QWidget *w = m_pages->widget(i);
        bool keep = false;
        for (const ViewerPage &p : pages)
            keep = keep || p.screen == w;
        if (!keep)
            m_pages->removeWidget(w);
    }
    for (int i = 0; i < pages.size(); ++i) {
        QWidget *w = pages.at(i).screen;
        if (!w)
            continue;
        // Second pass moves each page to index i + 1, e.g. pages [A, B] over a stack [form, B, A]
        // move A to 1, leaving B at 2.
        if (m_pages->indexOf(w) != i + 1) {
            if (m_pages->indexOf(w) >= 0)
                m_pages->removeWidget(w);
            m_pages->insertWidget(i + 1, w);
        }
    }
    // If removals left the current index invalid, the form is shown.
    if (m_pages->currentIndex() < 0 || m_pages->currentIndex() >= m_pages->count())
        m_pages->setCurrentIndex(0);
}

void ConnectScreen::rebuildTabs()
{
    while (QLayoutItem *item = m_tabRow->takeAt(0)) {
        // deleteLater, not delete, so a tab whose own click led to this rebuild is not destroyed
        // while its signal is still being delivered.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<ViewerPage> pages = m_controller ? m_controller->viewerPages.get() : QList<ViewerPage>();
    m_header->setVisible(pages.isEmpty());
    // The tab strip shows only with sessions open and tabStripHidden unset.
    m_tabs->setVisible(!pages.isEmpty() && !(m_controller && m_controller->tabStripHidden.get()));
    if (pages.isEmpty())
        return;
    auto *plus = new QToolButton(m_tabs);
    plus->setObjectName(QStringLiteral("addSessionTab"));
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(AppLocalizations::of().addremoteconnectionlabel());
    // The plus tab returns to the connect form and clears the current session.
    connect(plus, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->currentSessionId.set(QString());
            m_controller->currentPage.set(0);
        }
        showPage(0);
    });
    m_tabRow->addWidget(plus);
    Peer *peer = m_controller->peer();
    for (int i = 0; i < pages.size(); ++i) {
        const QString id = pages.at(i).peerId;
        // The host is looked up in the peer's hosts by ID, falling back to hostConnected when its
        // peerId matches.
        Host *h = peer ? peer->hosts.value(id) : nullptr;
        if (!h && m_controller->hostConnected && m_controller->hostConnected->peerId == id)
            h = m_controller->hostConnected;
        // Tabs read "..." until the host's computer record has an idRemote, then "name/org -
        // (lan/public)".
        QString label = QStringLiteral("...");
        if (h && h->computer && h->computer->idRemote) {
            const Computer &c = *h->computer;
            label = c.computerName + QStringLiteral("/") + c.organizationName.value_or(QString()) + QStringLiteral(" - (")
                + c.ipaddressLan.value_or(QString()) + QStringLiteral("/") + c.ipaddressPublic.value_or(QString())
                + QStringLiteral(")");
        }
        auto *tab = new QToolButton(m_tabs);
        tab->setObjectName(QStringLiteral("sessionTab_") + id);
        tab->setText(label);
        tab->setCheckable(true);
        tab->setChecked(m_controller->currentSessionId.get() == id);
        // The index is looked up at click time, so a tab still works after pages reorder; +1 skips
        // the form at index 0.
        connect(tab, &QToolButton::clicked, this, [this, id] {
            if (!m_controller)
                return;
            const int idx = m_controller->viewerPageIndex(id);
            if (idx < 0)
                return;
            m_controller->currentSessionId.set(id);
            m_controller->currentPage.set(idx + 1);
            showPage(idx + 1);
        });
        m_tabRow->addWidget(tab);
    }
    m_tabRow->addStretch(1);
}

void ConnectScreen::showPage(int index)
{
    // Out-of-range requests fall back to the connect form.
    if (index < 0 || index >= m_pages->count())
        index = 0;
    m_pages->setCurrentIndex(index);
    if (m_controller && index > 0) {
        const QList<ViewerPage> pages = m_controller->viewerPages.get();
        // Showing a viewer page also makes its peer the current session; showing the form leaves
        // the session ID as it was.
        if (index - 1 < pages.size())
            m_controller->currentSessionId.set(pages.at(index - 1).peerId);
    }
    // Tabs are rebuilt so the checked tab follows the current session.
    rebuildTabs();
}

void ConnectScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the connecting overlay covering the whole screen.
    m_overlay->setGeometry(rect());
}

// ------------------------------------------------------------------ routes

void registerConnectScreens()
{
    // Literal names: this may run during static initialisation, before Routes' constants exist.
    RouteTable::setBuilder(QStringLiteral("/connect"), [](const QVariantMap &) -> QWidget * { return new ConnectScreen(); });
    // The recent-connections route is built by its own screen class.
    RouteTable::setBuilder(QStringLiteral("/lastConnections"),
                           [](const QVariantMap &) -> QWidget * { return new LastConnectionsScreen(); });
}

namespace {
// The application library registers the screens when it is loaded.
const bool kRegistered = [] {
    // Runs during static initialisation, so the routes exist as soon as the library is loaded.
    registerConnectScreens();
    return true;
}();
}
