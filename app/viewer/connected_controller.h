#pragma once
#include <QByteArray>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/observable.h"
#include "viewer/viewer_input.h"

#include "session/host.h"
#include "session/rtc_peer_connection.h"

// The controller of one viewer session, registered under the remote's ID:
// input translation (ViewerInput), the remote video, the recent-connection
// record, screenshots, window events, remote commands and the ending steps.
class FileSysController;

class ConnectedController : public QObject {
    Q_OBJECT
public:
    explicit ConnectedController(Host *host, QObject *parent = nullptr);
    ~ConnectedController() override;

    void onInit();
    void onClose();

    void startRenderer();
    QByteArray captureFrame() const;
    void _captureFirstRemoteFrame();
    bool saveConnection();
    // Path of the written file, empty on failure.
    QString saveImageToFile();
    void getKeyboardLayoutMacOS();

    // Window events.
    void onWindowFocus();
    void onWindowBlur();
    void onWindowMaximize() { menuOpacity.set(0); }
    void onWindowUnmaximize() { menuOpacity.set(0); }
    void onWindowResize() { menuOpacity.set(0); }
    void onWindowResized();
    void onWindowRestore() { menuOpacity.set(1); }
    void onWindowEnterFullScreen();
    void onWindowLeaveFullScreen();
    // Shows the close confirmation (once, and only on the "/connected"
    // route); false when nothing was shown.
    bool onWindowClose();
    QDialog *closeDialog() const { return m_closeDialog.data(); }
    // Follows the application window's events (focus, blur, state, size, close).
    void listenToWindow(QWidget *window);
    // The window's resizing counts as finished after this pause.
    int resizeSettleMs = 300;

    void sendCommand(const QString &c);
    void sendBootCommands(const QString &c);
    bool isInBook() const;
    void addToAddressBook();
    void resizeView() { m_viewFlag = !m_viewFlag; }
    // Files dropped on the picture: kept by the file browser until the host
    // names the folder under its pointer ("0|DropPath|"), which the drop probe asks.
    void dropFiles(const QStringList &files, QPointF pos, QSizeF area);
    void send(const QString &message) const;

    Host *host() const { return m_host.data(); }
    QString remoteId() const { return m_remoteId; }
    ViewerInput &input() { return *m_input; }
    rtc::VideoRenderer *renderer() const { return m_renderer.data(); }
    // This session's file browser (the host's, which its transfers use).
    FileSysController *fileSyscontroller() const;
    void setRenderer(rtc::VideoRenderer *r) { m_renderer = r; }

    Observable<bool> busy{true};
    Observable<double> menuOpacity{1.0};
    Observable<bool> fileBrowserShown{false};
    Observable<bool> remoteLocked{false};
    Observable<bool> menuExpanded{false};
    Observable<bool> winKeyDown{false};
    // Where messages go instead of the host's session (tests).
    std::function<void(const QString &)> sink;
    bool closeDialogOpen = false;
    bool firstFrameCaptured = false;

    // Hooks filled by the surrounding areas (connect screen, window, address book).
    struct Hooks {
        std::function<void(const QString &remoteId)> removeSessionPage;   // step 3 of the ending
        std::function<int()> openSessionCount;                            // sessions still open
        std::function<void()> restoreWindowForNoSession;                  // step 4 of the ending
        std::function<bool(const QString &idRemote)> inAddressBook;       // nullptr: not logged in
        std::function<QString()> currentRoute;                            // default: the shell's navigator
        std::function<void()> jumpToCurrentPage;
        std::function<void(int)> setTopBarHeight;
    };
    static Hooks &hooks();

Q_SIGNALS:
    void firstFrame();
    void ended();

private:
    QPointer<Host> m_host;
    QString m_remoteId;
    std::unique_ptr<ViewerInput> m_input;
    QPointer<rtc::VideoRenderer> m_renderer;
    QMetaObject::Connection m_frameConn;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_closeDialog;
    QTimer m_resizeSettle;
    bool m_viewFlag = false;
    bool m_closed = false;
};
