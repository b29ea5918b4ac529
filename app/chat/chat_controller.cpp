/*
 * Manages chat conversations and routes their messages. A ChatController holds the tiles of one
 * conversation: sendChat builds a "5"-prefixed JSON message, hands it to a ChatEnvironment
 * callback and adds it locally, while addMessageToChat turns a message into a bubble, picks its
 * side and groups runs from one sender. A ChatInbox receives one session's texts, delivers
 * category-5 messages to the conversation it finds in the Registry, and queues them in arrival
 * order while none is found. Each onInit fires the shared ChatRegistrations signal, which makes
 * every inbox retry its queue.
 */
#include "chat/chat_controller.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>

#include "core/json_util.h"
#include "core/registry.h"

ChatEnvironment &ChatEnvironment::instance()
{
    // Function-local static, created on first use; the callbacks are filled in by other code, and
    // each is checked before it is called.
    static ChatEnvironment env;
    return env;
}

ChatController::ChatController(std::optional<QString> receiverPeer, QObject *parent)
    : QObject(parent), m_receiverPeer(std::move(receiverPeer))
{
}

namespace {
// A private QObject whose only job is to carry the registered signal to every inbox at once.
class ChatRegistrations : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void registered();
};
ChatRegistrations &chatRegistrations()
{
    static ChatRegistrations r;
    return r;
}
}  // namespace

QObject *ChatController::registrations()
{
    return &chatRegistrations();
}

void ChatController::onInit()
{
    input.clear();
    // onInit runs once the registry holds this conversation.
    QMetaObject::invokeMethod(&chatRegistrations(), &ChatRegistrations::registered, Qt::QueuedConnection);
}

QString ChatController::buildMessage(const QString &text, const QString &sender, const QString &receiver,
                                     const QDateTime &when)
{
    // The result is "5" followed by the object with keys text, time, SenderPeer, receiverPeer and
    // direction. Three zeros pad the milliseconds to six fractional digits, so ".123" becomes
    // ".123000".
    return QLatin1Char('5')
        + OrderedJson()
              .add(QStringLiteral("text"), text)
              .add(QStringLiteral("time"), QString(when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000")))
              .add(QStringLiteral("SenderPeer"), sender)
              .add(QStringLiteral("receiverPeer"), receiver)
              .add(QStringLiteral("direction"), QStringLiteral("outbound"))
              .toString();
}

QString ChatController::senderOf(const QJsonObject &m)
{
    // The lower-case key wins; a numeric sender is truncated to an integer string, and any other
    // type gives "".
    QJsonValue v = m.value(QLatin1String("senderPeer"));
    if (v.isUndefined() || v.isNull())
        v = m.value(QLatin1String("SenderPeer"));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return {};
}

QString ChatController::formatSenderId(const QString &id)
{
    QString out;
    // A space follows every third character, including the last when the length is a multiple of
    // three: "12345" gives "123 45".
    for (qsizetype i = 0; i < id.size(); ++i) {
        out += id.at(i);
        if (i % 3 == 2)
            out += QLatin1Char(' ');
    }
    return out;
}

void ChatController::sendChat(const QString &text)
{
    // Clearing the flag first means a locally sent message is never preceded by a date title tile.
    m_titlePending = false;
    auto &env = ChatEnvironment::instance();
    // Without ownId nothing is sent, and the input is left as it was.
    if (!env.ownId)
        return;
    const QString own = env.ownId();
    const QDateTime now = QDateTime::currentDateTime();
    QString message;
    // The end being viewed answers its operator from the connect screen's
    // conversation; a viewer page's conversation always goes to its own session.
    if (!m_receiverPeer && env.isBeingViewed && env.isBeingViewed()) {
        // With no viewingPeerId callback, the receiver is empty.
        const QString receiver = env.viewingPeerId ? env.viewingPeerId() : QString();
        message = buildMessage(text, own, receiver, now);
        // The send result is ignored; the message is shown locally even when no session took it.
        if (env.sendToViewingPeer)
            env.sendToViewingPeer(message);
    } else {
        const QString receiver = m_receiverPeer.value_or(QString());
        message = buildMessage(text, own, receiver, now);
        if (env.sendToSession)
            env.sendToSession(receiver, message);
    }
    input.clear();
    Q_EMIT inputReset();
    // Dropping the leading "5" lets the local copy take the same path as a received message;
    // senderOf finds its sender under "SenderPeer".
    addMessageToChat(QJsonDocument::fromJson(message.mid(1).toUtf8()).object());
}

void ChatController::open()
{
    m_closed = false;
    m_minimized = false;
    Q_EMIT stateChanged();
}

void ChatController::minimize()
{
    // Toggles, whereas open() always clears the minimized state.
    m_minimized = !m_minimized;
    Q_EMIT stateChanged();
}

void ChatController::close()
{
    m_closed = true;
    // Forgetting the last sender makes the first message after reopening get a header again.
    m_lastSender.clear();
    Q_EMIT stateChanged();
}

void ChatController::reset()
{
    m_tiles.clear();
    input.clear();
    // The next message added after a reset gets a fresh date title.
    m_titlePending = true;
    m_lastSender.clear();
    Q_EMIT tilesChanged();
    Q_EMIT inputReset();
}

ChatTile ChatController::titleTile() const
{
    ChatTile t;
    t.kind = ChatTile::Kind::Title;
    const QDateTime now = QDateTime::currentDateTime();
    t.text = QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + now.time().toString(QStringLiteral("HH:mm"));
    return t;
}

std::optional<ChatTile> ChatController::chatTile(const QString &side, const QJsonObject &m, bool sameSender) const
{
    // A missing or non-string "time" reads as "", fails both parses and drops the message.
    QDateTime when = QDateTime::fromString(m.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(m.value(QLatin1String("time")).toString(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    ChatTile t;
    t.side = side;
    t.text = m.value(QLatin1String("text")).toString();
    t.sender = senderOf(m);
    t.sameSender = sameSender;
    t.time = QLocale().toString(when.time(), QLocale::ShortFormat);
    // The avatar and header appear only on the first bubble of a run; on the left the header is
    // the spaced sender ID followed by the time, e.g. "123456" at "10:05" gives "123 456 10:05".
    t.showAvatar = side == QLatin1String("left") && !sameSender;
    if (!sameSender)
        t.header = side == QLatin1String("left") ? formatSenderId(t.sender) + t.time : t.time;
    return t;
}

void ChatController::addMessageToChat(const QJsonObject &message)
{
    // Any new message reopens and unminimizes the conversation.
    open();
    if (m_titlePending) {
        m_tiles.append(titleTile());
        m_titlePending = false;
    }
    const QString sender = senderOf(message);
    QString side;
    // In the connect screen's conversation this end's messages go right; in a viewer conversation
    // messages from the remote go left and all others right.
    if (!m_receiverPeer) {
        const QString own = ChatEnvironment::instance().ownId ? ChatEnvironment::instance().ownId() : QString();
        side = sender == own ? QStringLiteral("right") : QStringLiteral("left");
    } else {
        side = sender == *m_receiverPeer ? QStringLiteral("left") : QStringLiteral("right");
    }
    // A dropped message leaves m_lastSender as it was, but tilesChanged is still sent because a
    // title may have been added.
    if (auto tile = chatTile(side, message, sender == m_lastSender)) {
        m_tiles.append(*tile);
        m_lastSender = sender;
    }
    Q_EMIT tilesChanged();
}

// ---- delivery ------------------------------------------------------------------

ChatInbox::ChatInbox(QString remoteId, std::function<bool()> isBeingViewed)
    : m_remoteId(std::move(remoteId)), m_isBeingViewed(std::move(isBeingViewed))
{
    // m_watch is the connection's context, so the connection ends when the inbox and its m_watch
    // are destroyed.
    QObject::connect(&chatRegistrations(), &ChatRegistrations::registered, &m_watch,
                     [this] { flushPendingChatMessages(); });
}

ChatController *ChatInbox::_conversation()
{
    // While this end is being viewed the connect screen's conversation is looked up on every call;
    // otherwise the viewer conversation is cached in a QPointer, which turns null if that
    // controller is destroyed, so it is then looked up again.
    if (m_isBeingViewed && m_isBeingViewed())
        return Registry::instance().find<ChatController>(QStringLiteral("connectScreen"));
    if (!m_viewerChat)
        m_viewerChat = Registry::instance().find<ChatController>(m_remoteId);
    return m_viewerChat;
}

bool ChatInbox::_deliverChatMessage(const QJsonObject &message)
{
    ChatController *c = _conversation();
    if (!c)
        return false;
    c->addMessageToChat(message);
    return true;
}

void ChatInbox::flushPendingChatMessages()
{
    // Stops at the first message that cannot be delivered, so the queue keeps its order.
    while (!m_pending.isEmpty()) {
        if (!_deliverChatMessage(m_pending.first()))
            break;
        m_pending.removeFirst();
    }
}

void ChatInbox::parseChatMessages(const QString &text)
{
    // Texts without the "5" prefix are ignored, and a body that is not a JSON object is dropped
    // silently.
    if (!text.startsWith(QLatin1Char('5')))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(1).toUtf8());
    if (!doc.isObject())
        return;
    flushPendingChatMessages();
    // Older queued messages are flushed first; if any remain, the new one joins the queue so it is
    // never shown before them.
    if (!m_pending.isEmpty() || !_deliverChatMessage(doc.object()))
        m_pending.append(doc.object());
}

#include "chat_controller.moc"
