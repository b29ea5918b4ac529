#pragma once
#include <QFrame>
#include <QPointer>

#include "chat/chat_controller.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QLabel;

// The floating dialog of one conversation: an orange header with minimize and
// close, the list of tiles, a text field and a send button.
class ChatDialog : public QFrame {
    Q_OBJECT
public:
    explicit ChatDialog(ChatController *controller, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *sendButton() const { return m_send; }
    QListWidget *list() const { return m_list; }
    ChatController *controller() const { return m_controller; }
    // Texts of the shown tiles (titles, headers and bubbles), for checks.
    QStringList shownTexts() const;

private:
    void _rebuild();
    void _applyState();

    QPointer<ChatController> m_controller;
    QLineEdit *m_field = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_minimize = nullptr;
    QPushButton *m_close = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_body = nullptr;
};
