#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

class FileSysController;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The two-pane file browser shown over the remote picture: the local folder on
// the left, the remote one on the right, send and receive between them.
class FileSystemScreen : public QWidget {
    Q_OBJECT
public:
    struct Facts {
        QString localName, localId, localDescr, localIp;
        QString remoteName, remoteId, remoteDescr, remoteIp;
    };
    FileSystemScreen(FileSysController *controller, const Facts &facts, QWidget *parent = nullptr);

    // The close button clears the session's file-browser-shown flag.
    std::function<void()> onClose;
    // Asks before deleting; true to go on. Default: a modal question.
    std::function<bool(const QString &side)> confirmDelete;

    QTreeWidget *localList() const { return m_local; }
    QTreeWidget *remoteList() const { return m_remote; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *receiveButton() const { return m_receive; }
    void requestDelete(const QString &side);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void _fillLocal();
    void _fillRemote();
    void _fillSelection();
    QWidget *_pane(bool local, const Facts &facts);

    QPointer<FileSysController> m_c;
    QTreeWidget *m_local = nullptr;
    QTreeWidget *m_remote = nullptr;
    QLineEdit *m_localPath = nullptr;
    QLineEdit *m_remotePath = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_receive = nullptr;
    QPushButton *m_localDelete = nullptr;
    QPushButton *m_remoteDelete = nullptr;
};
