/*
 * Wires the connect screen's conversation into the application. `registerChatSeams` installs a
 * connect seam; when the connect controller calls it, the seam finds or creates the ChatController
 * tagged "connectScreen", points ChatEnvironment's callbacks at the peer's incoming session, and
 * attaches the dialog to every ConnectPage already on screen. An application-wide event filter
 * attaches it to connect pages shown later. ChatOverlay is a child of its page and listens to the
 * page's resize and show events and to the controller's state changes. On each of these it places
 * the dialog again at the bottom centre.
 */
#include "chat/chat_seams.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "chat/chat_controller.h"
#include "chat/chat_dialog.h"
#include "connect/connect_controller.h"
#include "connect/connect_screen.h"
#include "connect/connect_seams.h"
#include "core/registry.h"
#include "session/host.h"
#include "signalling/peer.h"

namespace {
const QString kConnectScreenTag = QStringLiteral("connectScreen");
constexpr int kBottomMargin = 16;

// The incoming session while a remote operator views this computer.
Host *viewingSession()
{
    // Returns null when there is no peer or this end is not acting as host. Otherwise it returns
    // the current control session, which may itself be null.
    Peer *p = Peer::instance();
    if (!p || !p->isHost.get())
        return nullptr;
    return p->controlConnected.data();
}

// Puts the connect screen's conversation on every connect page that shows up.
class ConnectPageWatcher : public QObject {
public:
    static ConnectPageWatcher &instance()
    {
        // Built once, on the first call, and installed as a filter on the whole application. It is
        // never deleted, so the filter lasts for the life of the application.
        static ConnectPageWatcher *w = [] {
            auto *watcher = new ConnectPageWatcher;
            qApp->installEventFilter(watcher);
            return watcher;
        }();
        return *w;
    }

    void attachToShownPages()
    {
        // Covers pages that were shown before the filter existed, since their Show event has
        // already passed.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *page = qobject_cast<ConnectPage *>(w))
                attach(page);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every object's Show event passes through here, but only ConnectPage ones are attached.
        // Returning false lets the event go on as usual.
        if (event->type() == QEvent::Show)
            if (auto *page = qobject_cast<ConnectPage *>(watched))
                attach(page);
        return false;
    }

private:
    static void attach(ConnectPage *page)
    {
        // Does nothing until the conversation is registered under the tag. When the page already
        // has an overlay for this controller, attach returns it, so repeated shows create nothing
        // new.
        if (auto *chat = Registry::instance().find<ChatController>(kConnectScreenTag))
            ChatOverlay::attach(page, chat);
    }
};
}  // namespace

// ------------------------------------------------------------------ overlay

ChatOverlay::ChatOverlay(QWidget *page, ChatController *controller)
    : QObject(page), m_page(page), m_dialog(new ChatDialog(controller, page))
{
    // of() finds the overlay among the page's direct children by this name.
    setObjectName(QStringLiteral("chatOverlay"));
    page->installEventFilter(this);
    connect(controller, &ChatController::stateChanged, this, &ChatOverlay::place);
    // The dialog is a child of the page and can be deleted on its own. Clearing the pointer keeps
    // place() and attach() from touching a deleted widget.
    connect(m_dialog, &QObject::destroyed, this, [this] { m_dialog = nullptr; });
    place();
}

ChatOverlay *ChatOverlay::of(QWidget *page)
{
    // Uses dynamic_cast rather than qobject_cast, because ChatOverlay has no Q_OBJECT meta-object
    // of its own.
    return page ? dynamic_cast<ChatOverlay *>(page->findChild<QObject *>(QStringLiteral("chatOverlay"), Qt::FindDirectChildrenOnly))
                : nullptr;
}

ChatOverlay *ChatOverlay::attach(QWidget *page, ChatController *controller)
{
    if (!page || !controller)
        return nullptr;
    ChatOverlay *o = of(page);
    // A conversation registered anew replaces the page's dialog.
    if (o && o->m_dialog && o->m_dialog->controller() == controller)
        return o;
    if (o) {
        // Deleting the old dialog fires its destroyed handler, which nulls the old overlay's
        // pointer before the overlay itself is deleted. When that pointer is already null, the
        // delete does nothing.
        delete o->m_dialog;
        delete o;
    }
    return new ChatOverlay(page, controller);
}

void ChatOverlay::place()
{
    if (!m_page || !m_dialog)
        return;
    m_dialog->adjustSize();
    const QSize s = m_dialog->size();
    // For a 800x600 page and a 300x200 dialog: x = (800-300)/2 = 250 and y = 600-16-200 = 384.
    // qMax pins a dialog larger than the page to 0.
    m_dialog->move(qMax(0, (m_page->width() - s.width()) / 2), qMax(0, m_page->height() - kBottomMargin - s.height()));
    // Keeps the dialog above page widgets created after it.
    m_dialog->raise();
}

bool ChatOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false so the page still handles its own resize and show.
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return false;
}

// ------------------------------------------------------------------ seams

void registerChatSeams()
{
    // The lambda ignores the controller it receives and runs each time the controller calls the
    // seam.
    ConnectSeams::registerConnectScreenChat = [](ConnectController &) {
        Registry::instance().findOrPut<ChatController>(kConnectScreenTag,
                                                        [] { return std::make_unique<ChatController>(); });
        ChatEnvironment &env = ChatEnvironment::instance();
        // A previously set ownId is kept, while the other callbacks are replaced on every call.
        if (!env.ownId)
            env.ownId = [] {
                Peer *p = Peer::instance();
                return p ? p->idRemote.get() : QString();
            };
        // The session is looked up when each callback runs, so a session that starts or ends later
        // is seen.
        env.isBeingViewed = [] { return viewingSession() != nullptr; };
        env.viewingPeerId = [] {
            Host *h = viewingSession();
            return h ? h->remotePeerId() : QString();
        };
        env.sendToViewingPeer = [](const QString &text) {
            Host *h = viewingSession();
            // Returns false when there is no session or no peer connection, so the caller knows
            // the text was not sent.
            if (!h || !h->hasPeerConnection())
                return false;
            h->sendMessage(text);
            return true;
        };
        // The connect page may already be up (onInit runs while the connect
        // screen is being built, or later).
        ConnectPageWatcher::instance().attachToShownPages();
    };
}
