#pragma once
#include <QObject>
#include <QPointer>

class ChatController;
class ChatDialog;
class QWidget;

// Links the chat of the end being viewed into the application at start: the
// connect controller registers the conversation tagged "connectScreen" (its
// messages go out on the incoming session) and the connect page shows its
// dialog at the bottom centre whenever the conversation is open.
void registerChatSeams();

// Keeps one conversation's dialog floating over a page: bottom centre, on top
// of the page's own widgets, following the page's size and the dialog's
// minimized and closed states. Owned by the page (deleted with it).
// (No Q_OBJECT: the chat library's other users must not pull in this file,
// which needs the connect and session areas.)
class ChatOverlay : public QObject {
public:
    // The overlay of `page`, created on first use.
    static ChatOverlay *attach(QWidget *page, ChatController *controller);
    static ChatOverlay *of(QWidget *page);

    ChatDialog *dialog() const { return m_dialog; }
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ChatOverlay(QWidget *page, ChatController *controller);
    QPointer<QWidget> m_page;
    ChatDialog *m_dialog = nullptr;
};
