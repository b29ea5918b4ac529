#pragma once
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "chat/chat_controller.h"
#include "transfer/file_system_screen.h"
#include "viewer/connected_controller.h"
class QFrame;
class QToolButton;
class ChatDialog;
class QVBoxLayout;

// The remote picture: paints the latest decoded frame fitted without
// distortion ("contain"), shows a progress ring until video arrives, and
// turns pointer and key events into the session's input gestures.
class PictureArea : public QWidget {
    Q_OBJECT
public:
    explicit PictureArea(ConnectedController *controller, QWidget *parent = nullptr);
    void setFrame(const QImage &frame);
    bool hasFrame() const { return !m_frame.isNull(); }
    // Pointer positions on the action-menu strip are not sent to the remote.
    std::function<bool(QPointF)> onToolbar;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void key(QKeyEvent *e, bool down);
    bool viewOnly() const;
    QPointer<ConnectedController> m_c;
    QImage m_frame;
    QTimer m_spin;
    int m_angle = 0;
    QTimer m_longPress;
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_longPressing = false;
};

// The page of one viewer session: the picture and the action menu at the
// right edge (desktop form for PC/Mac remotes, device form for Android/iOS).
class ConnectedScreen : public QWidget {
    Q_OBJECT
public:
    ConnectedScreen(ConnectedController *controller, QWidget *parent = nullptr);
    PictureArea *picture() const { return m_picture; }
    ConnectedController *controller() const { return m_c.data(); }
    QFrame *menu() const { return m_menu; }
    // Rebuilds the menu entries (device kind, monitors, login state changed).
    void rebuildMenu();
    // The monitor menu's entries: "1".."n".
    QStringList monitorEntries() const;
    void chooseMonitor(int index);
    // Tooltips of the entries currently in the menu, top to bottom.
    QStringList entryTooltips() const;
    // The entry with that tooltip (the n-th one when several share it).
    QToolButton *entry(const QString &tooltip, int nth = 0) const;
    // This session's conversation and its dialog.
    ChatController *chat() const { return m_chat.data(); }
    ChatDialog *chatDialog() const { return m_chatDialog; }
    // The file-browser overlay while it is shown, else nullptr.
    FileSystemScreen *fileBrowser() const { return m_fileBrowser.data(); }
    // The close entry's menu item: leaves the page, then ends the session.
    void closeThisSession();
    // Hooks (chat, file browser, sessions count) filled by their areas.
    static inline std::function<void(ConnectedController &)> openChat;
    static inline std::function<int()> openSessions;
    static inline std::function<bool()> operatorLoggedIn;
    static inline std::function<void()> toggleSessionsStrip;
    static inline std::function<void(ConnectedController &)> closeSession;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void linkChat();
    void showFileBrowser(bool shown);
    void placeOverlays();
    QToolButton *addEntry(const QString &tooltip, const QString &glyph, std::function<void()> action);
    void placeMenu();
    QPointer<ConnectedController> m_c;
    PictureArea *m_picture = nullptr;
    QFrame *m_menu = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QLabel *m_duration = nullptr;
    QList<QToolButton *> m_buttons;
    QPointer<ChatController> m_chat;
    ChatDialog *m_chatDialog = nullptr;
    QPointer<FileSystemScreen> m_fileBrowser;
};

// Creates and registers the controller and screen of a viewer session for
// `host` (tagged with its peer ID) and returns the screen.
class Host;
namespace rtc {
class VideoRenderer;
}
ConnectedScreen *openConnectedSession(Host *host, rtc::VideoRenderer *renderer, QWidget *parent = nullptr);
// Fills the connect area's seams so it opens viewer pages through this area.
void registerViewerSeams();
