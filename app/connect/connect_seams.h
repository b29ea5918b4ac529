#pragma once
#include <QString>
#include <functional>

class ConnectController;
class Host;
class QWidget;
namespace rtc {
class VideoRenderer;
}

// Where the connect controller meets the areas built around it. Each area
// fills its hooks when it is linked in; an empty hook means "not there yet"
// and the controller carries on without it.
struct ConnectSeams {
    // Deep links (installed in onInit, removed in dispose).
    static inline std::function<void(ConnectController &)> installDeepLinkHandler;
    static inline std::function<void(ConnectController &)> removeDeepLinkHandler;
    // The marketing controller and the connect screen's chat ("connectScreen").
    static inline std::function<void(ConnectController &)> registerMarketingController;
    static inline std::function<void(ConnectController &)> registerConnectScreenChat;
    static inline std::function<void(ConnectController &)> releaseMarketingClient;
    // The launch-agent manager: created in onInit; reads the start-at-login state.
    static inline std::function<void(ConnectController &)> createLaunchAgentManager;
    // After the first join: the tray menu and the start-at-login reconciliation.
    static inline std::function<void(ConnectController &)> afterFirstJoin;
    // 2 s after start: the trusted-permission check; 4 s: the permission dialog when needed.
    static inline std::function<void(ConnectController &)> checkTrustedPermissions;
    static inline std::function<void(ConnectController &)> showPermissionDialogIfNeeded;
    // The downloads window link.
    static inline std::function<void(ConnectController &)> registerDownloadsLink;
    static inline std::function<void()> closeDownloadsWindow;
    static inline std::function<void()> openDownloadsWindow;
    // Invitations and the address book (top bar, connect page).
    static inline std::function<void(QWidget *parent)> openInviteDialog;
    static inline std::function<void(QWidget *parent)> openSavedInvitesDialog;
    static inline std::function<void()> openAddressBook;
    static inline std::function<bool()> addressBookPasswordSet;
    // The permission dialog and its state (bottom bar).
    static inline std::function<bool()> systemAccessGranted;
    static inline std::function<void(QWidget *parent)> openPermissionDialog;
    // Start at login (connect page switch).
    static inline std::function<bool()> runAtLoad;
    static inline std::function<void(bool)> setRunAtLoad;

    // The logged-in operator (login controller).
    struct OperatorInfo {
        bool loggedIn = false;
        QString login;
        QString password;
        QString token;
        QString userId;
        QString displayName;
    };
    static inline std::function<OperatorInfo()> currentOperator;
    static inline std::function<void()> logout;

    // The viewer area: builds the viewer page for a session whose remote video
    // arrived (it registers its ConnectedScreen, ConnectedController and chat
    // controller tagged with the peer ID, and gives the controller the Host).
    // Without it the connect area shows a plain page with the remote frames.
    static inline std::function<QWidget *(ConnectController &, const QString &peerId, Host *host,
                                          rtc::VideoRenderer *renderer)>
        openViewerPage;
    // Starts the viewer's renderer for an opened page.
    static inline std::function<void(ConnectController &, const QString &peerId)> startRenderer;
    // Drops the viewer page of a peer and its controllers (ICE failure).
    static inline std::function<void(ConnectController &, const QString &peerId)> removeViewerPage;
};
