#pragma once
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

// One item of a conversation as shown: a date title or a message bubble.
struct ChatTile {
    enum class Kind { Title, Bubble };
    Kind kind = Kind::Bubble;
    QString side;         // "left" (the other end) or "right" (this end)
    QString text;         // the message, or the title's date and time
    QString header;       // above the first bubble of a run; empty otherwise
    bool showAvatar = false;
    bool sameSender = false;
    QString sender;
    QString time;         // hour and minute
};

// What a conversation needs from the rest of the application (the connect
// controller and the session pages). Filled by whoever owns those; unset
// functions mean "not available".
struct ChatEnvironment {
    std::function<QString()> ownId;
    // True while this end is being viewed (an incoming session exists).
    std::function<bool()> isBeingViewed;
    // The idRemote of the viewing peer's record.
    std::function<QString()> viewingPeerId;
    // Sends on the viewing peer's session; false when there is none.
    std::function<bool(const QString &text)> sendToViewingPeer;
    // Sends on the session of the viewer page registered under receiverPeer.
    std::function<bool(const QString &receiverPeer, const QString &text)> sendToSession;

    static ChatEnvironment &instance();
};

// One conversation: the end being viewed has one (tag "connectScreen"), each
// viewer session one under the remote ID with receiverPeer set.
class ChatController : public QObject {
    Q_OBJECT
public:
    explicit ChatController(std::optional<QString> receiverPeer = std::nullopt, QObject *parent = nullptr);

    void sendChat(const QString &text);
    void addMessageToChat(const QJsonObject &message);
    // One bubble; none when the message has no readable "time".
    std::optional<ChatTile> chatTile(const QString &side, const QJsonObject &message, bool sameSender) const;
    ChatTile titleTile() const;
    void open();
    void minimize();
    void close();
    void reset();
    void onInit();
    void onClose() {}

    // "5" + the JSON object of a chat message, keys in order.
    static QString buildMessage(const QString &text, const QString &sender, const QString &receiver,
                                const QDateTime &when);
    // The sender of a received message: "senderPeer", else "SenderPeer".
    static QString senderOf(const QJsonObject &message);
    // "123456789" -> "123 456 789 ".
    static QString formatSenderId(const QString &id);
    // Tells every session's inbox that a conversation has been registered
    // (its queued messages can now be delivered).
    static QObject *registrations();

    const QList<ChatTile> &tiles() const { return m_tiles; }
    bool minimized() const { return m_minimized; }
    bool closed() const { return m_closed; }
    bool titlePending() const { return m_titlePending; }
    const std::optional<QString> &receiverPeer() const { return m_receiverPeer; }
    QString input;

Q_SIGNALS:
    void tilesChanged();
    void stateChanged();
    // The input was cleared and should get the focus.
    void inputReset();

private:
    QList<ChatTile> m_tiles;
    bool m_minimized = true;
    bool m_closed = true;
    bool m_titlePending = true;
    QString m_lastSender;
    std::optional<QString> m_receiverPeer;
};

// The delivery side of one session's parser: category-5 texts go to their
// conversation, or wait in a queue until it exists.
class ChatInbox {
public:
    // remoteId: the session's remote ID; isBeingViewed: whether this end is
    // the viewed one (the conversation is then the connect screen's).
    ChatInbox(QString remoteId, std::function<bool()> isBeingViewed);

    void parseChatMessages(const QString &text);
    bool _deliverChatMessage(const QJsonObject &message);
    void flushPendingChatMessages();
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    // Flushes the queue whenever a conversation is registered.
    QObject m_watch;
    ChatController *_conversation();
    QString m_remoteId;
    std::function<bool()> m_isBeingViewed;
    QPointer<ChatController> m_viewerChat;
    QList<QJsonObject> m_pending;
};
