/*
 * ConnectionCard turns one stored recent-connection map into a card: the formatted ID with a
 * remove menu, the lower-cased name, description, address and organisation, the localised time of
 * the last connection, and the stored screenshot painted faded behind them. LastConnectionsScreen
 * lays these cards out in a grid from its ConnectController's recentConnections value and rebuilds
 * the grid each time that value changes. A card click asks for a password and then calls the
 * controller's reconnect. A remove request deletes the entry from the store and asks the
 * controller to refresh, which is also what F5 does.
 */
#include "connect/last_connections_screen.h"

#include "components/password_dialog.h"
#include "connect/connect_controller.h"
#include "connect/connect_screen.h"
#include "connect/connect_util.h"
#include "connect/connection.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "shell/routes.h"
#include "signalling/peer.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// ------------------------------------------------------------------- card

ConnectionCard::ConnectionCard(const QVariantMap &record, QWidget *parent) : QWidget(parent)
{
    const AppLocalizations l10n = AppLocalizations::of();
    m_id = record.value(QStringLiteral("id_remote")).toString();
    setObjectName(QStringLiteral("recentCard_") + m_id);
    setFixedHeight(250);
    setMinimumWidth(220);
    setCursor(Qt::PointingHandCursor);
    // fromJson is used only to decode the picture bytes; a record it rejects, or bytes QImage
    // cannot read, leave m_shot null and paintEvent skips the picture, while the labels still read
    // the raw map.
    if (const std::optional<Connection> c = Connection::fromJson(record); c && !c->lastscreen.isEmpty())
        m_shot = QImage::fromData(c->lastscreen);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *idLabel = new QLabel(connectutil::formatRemoteId(m_id), this);
    QFont f = idLabel->font();
    f.setBold(true);
    // The font may be set in pixels or in points (the other getter then returns -1), so the size
    // of the kind in use is raised; qMax keeps the point size positive.
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + 3);
    else
        f.setPointSizeF(qMax(1.0, f.pointSizeF()) + 2);
    idLabel->setFont(f);
    top->addWidget(idLabel, 1);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("recentCardMenu"));
    m_menu->setText(QStringLiteral("\u22EE"));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menu);
    QAction *remove = menu->addAction(l10n.remove());
    remove->setObjectName(QStringLiteral("recentCardRemove"));
    connect(remove, &QAction::triggered, this, [this] { Q_EMIT removeRequested(m_id); });
    m_menu->setMenu(menu);
    top->addWidget(m_menu);
    v->addLayout(top);
    // m_labels keeps creation order: ID, name, description, address, organisation, then the
    // last-connection line; texts() returns them in that order.
    m_labels << idLabel;

    auto add = [this, v](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setWordWrap(true);
        v->addWidget(l);
        m_labels << l;
    };
    // A missing key gives an empty string, so its label still takes a row.
    add(record.value(QStringLiteral("name")).toString().toLower());
    add(record.value(QStringLiteral("descr")).toString().toLower());
    add(record.value(QStringLiteral("ip")).toString().toLower());
    add(record.value(QStringLiteral("organization_name")).toString().toLower());
    v->addStretch(1);
    const QDateTime when = Connection::parseLastConnection(record.value(QStringLiteral("lastconnection")).toString());
    // An unparsable time leaves only the label text; the line break puts the time on a line of its
    // own.
    add(l10n.lastconnectionlabel() + QStringLiteral(": \n")
        + (when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString()));
}

QStringList ConnectionCard::texts() const
{
    QStringList out;
    for (QLabel *l : m_labels)
        out << l->text();
    return out;
}

void ConnectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by one pixel so the outline drawn at the end is not cut off at the widget edge.
    path.addRoundedRect(rect().adjusted(1, 1, -1, -1), 10, 10);
    p.fillPath(path, Qt::white);
    if (!m_shot.isNull()) {
        // Fitted to the width, aligned bottom-left, half transparent.
        const QImage scaled = m_shot.scaledToWidth(width(), Qt::SmoothTransformation);
        p.save();
        p.setClipPath(path);
        p.setOpacity(0.5);
        // The y offset lines up the picture's bottom with the card's; a picture taller than the
        // card starts above it and its top is clipped.
        p.drawImage(QPoint(0, height() - scaled.height()), scaled);
        p.restore();
    }
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    p.drawPath(path);
}

void ConnectionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the card counts, so pressing and then dragging out of it
    // opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_id);
    QWidget::mouseReleaseEvent(event);
}

// ----------------------------------------------------------------- screen

LastConnectionsScreen::LastConnectionsScreen(ConnectController *controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lastConnectionsScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // With no controller given, the registry's one under the empty key is used, created by the
    // factory when none is there. m_controller is a QPointer, so later uses check it for null.
    m_controller = controller ? controller
                              : Registry::instance().findOrPut<ConnectController>(
                                    QString(), [] { return std::make_unique<ConnectController>(); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The header strip is added only while no viewer page is open.
    if (m_controller && m_controller->viewerPages.get().isEmpty()) {
        auto *header = new QWidget(this);
        header->setObjectName(QStringLiteral("headerBar"));
        header->setFixedHeight(6);
        header->setAttribute(Qt::WA_StyledBackground);
        header->setStyleSheet(QStringLiteral("background:#FF5F15;"));
        v->addWidget(header);
    }
    v->addWidget(new TopBar(m_controller, Routes::lastConnections, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_grid = new QWidget(scroll);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setSpacing(12);
    scroll->setWidget(m_grid);
    v->addWidget(scroll, 1);
    v->addWidget(new BottomBar(m_controller, this));
    m_overlay = makeConnectingOverlay(m_controller, this);
    if (m_controller) {
        // rebuild() runs on every change of recentConnections; the direct call below fills the
        // grid at once from the current value.
        m_controller->recentConnections.watch(this, [this] { rebuild(); });
        m_controller->refreshConnections();
    }
    rebuild();
}

QList<ConnectionCard *> LastConnectionsScreen::cards() const
{
    return m_grid->findChildren<ConnectionCard *>();
}

void LastConnectionsScreen::reload()
{
    if (m_controller)
        m_controller->refreshConnections();
}

void LastConnectionsScreen::rebuild()
{
    // Each widget is hidden and detached at once, so cards(), which searches m_grid's children, no
    // longer returns it, while its deletion waits for the event loop.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A card may be the sender of the signal that got us here.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (!m_controller)
        return;
    const QVariantList list = m_controller->recentConnections.get();
    // The column count comes from the screen width at rebuild time, one per 260 pixels and at
    // least one: 800 px gives 3. A resize alone does not rebuild.
    const int columns = qMax(1, width() / 260);
    int i = 0;
    for (const QVariant &r : list) {
        auto *card = new ConnectionCard(r.toMap(), m_grid);
        connect(card, &ConnectionCard::clicked, this, &LastConnectionsScreen::openCard);
        connect(card, &ConnectionCard::removeRequested, this, &LastConnectionsScreen::removeCard);
        m_gridLayout->addWidget(card, i / columns, i % columns);
        ++i;
    }
    // The stretch goes to the row after the last one used and keeps the cards at the top: 4 cards
    // in 3 columns fill rows 0 and 1 and stretch row 2.
    m_gridLayout->setRowStretch(i / columns + 1, 1);
}

void LastConnectionsScreen::openCard(const QString &idRemote)
{
    // Nothing happens unless the controller's peer exists and reports a connection.
    if (!m_controller || !m_controller->peer() || !m_controller->peer()->isconnected.get())
        return;
    QPointer<LastConnectionsScreen> self(this);
    // The ID and the QPointer are passed as parameters, which are copied into the coroutine frame;
    // captures of this temporary lambda would not outlive the call while the coroutine waits on
    // the dialog.
    [](QPointer<LastConnectionsScreen> self, QString id) -> QCoro::Task<void> {
        const QString password = co_await PasswordDialog::ask(AppLocalizations::of().passwordText(), self);
        // The screen or its controller may be gone by the time the dialog answers; an answer of
        // "0" also ends here without reconnecting.
        if (!self || !self->m_controller || password == QLatin1String("0"))
            co_return;
        // The peer is read again after the await, and an absent peer gives an empty GUID.
        Peer *p = self->m_controller->peer();
        self->m_controller->reconnect(5, id, password, p ? p->remote_guid.value_or(QString()) : QString(),
                                      QStringLiteral("0"));
    }(self, idRemote);
}

void LastConnectionsScreen::removeCard(const QString &idRemote)
{
    // The store is changed first so that the refresh after it reads the list without this entry.
    Connection::remove(idRemote);
    if (m_controller)
        m_controller->refreshConnections();
}

void LastConnectionsScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LastConnectionsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is not in the layout, so it is sized here to cover the whole screen.
    m_overlay->setGeometry(rect());
}
