#pragma once
#include <QPointer>
#include <QWidget>

#include "connect/connect_controller.h"
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QCheckBox;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QFrame;

// The connect-page top bar: the account label and the navigation buttons
// (hidden while this computer is being controlled).
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(ConnectController *controller, const QString &route, QWidget *parent = nullptr);
    QLabel *accountLabel() const { return m_account; }
    QWidget *buttons() const { return m_buttons; }
    void refresh();

private:
    QToolButton *addButton(const QString &name, const QString &icon, const QString &tooltip, bool highlighted);
    QPointer<ConnectController> m_controller;
    QString m_route;
    QLabel *m_account;
    QWidget *m_buttons;
    QHBoxLayout *m_buttonRow;
    QToolButton *m_invites = nullptr;
    QToolButton *m_downloads = nullptr;
};

// The bottom bar: the signalling state with the server address, and the
// state of the system permissions.
class BottomBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomBar(ConnectController *controller, QWidget *parent = nullptr);
    QLabel *stateLabel() const { return m_state; }
    QLabel *stateDot() const { return m_dot; }
    QLabel *accessLabel() const { return m_access; }
    void refresh();
    // The signalling endpoint without scheme and "socket/websocket" path.
    static QString serverAddress(const QString &signallingUrl);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<ConnectController> m_controller;
    QLabel *m_dot;
    QLabel *m_state;
    QWidget *m_right;
    QLabel *m_accessDot;
    QLabel *m_access;
};

// Page 0 of the connect screen: this computer's ID and password, the
// connected operator, the run-at-login switch, address books, invitations
// and the connect form.
class ConnectPage : public QWidget {
    Q_OBJECT
public:
    explicit ConnectPage(ConnectController *controller, QWidget *parent = nullptr);
    QLineEdit *idField() const { return m_id; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *connectButton() const { return m_connect; }
    QLabel *idLabel() const { return m_idValue; }
    QLabel *passwordLabel() const { return m_passwordValue; }
    QWidget *operatorRow() const { return m_operatorRow; }
    QToolButton *closeControlButton() const { return m_closeControl; }
    void refresh();
    // The form's action.
    void submitConnection();

private:
    QPointer<ConnectController> m_controller;
    TopBar *m_topBar;
    QFrame *m_card;
    QLabel *m_idCaption;
    QLabel *m_idValue;
    QLabel *m_passwordCaption;
    QLabel *m_passwordValue;
    QWidget *m_operatorRow;
    QLabel *m_operatorTitle;
    QLabel *m_operatorSubtitle;
    QToolButton *m_closeControl;
    QCheckBox *m_runAtLoad;
    QLabel *m_books;
    QLineEdit *m_id;
    QLineEdit *m_password;
    QPushButton *m_connect;
};

// The connect screen: header, session tab strip, the page view (connect
// page, then one page per viewer session), the bottom bar and the
// connecting overlay.
class ConnectScreen : public QWidget {
    Q_OBJECT
public:
    // Uses the registered ConnectController (registering one) unless given one.
    explicit ConnectScreen(ConnectController *controller = nullptr, QWidget *parent = nullptr);
    ~ConnectScreen() override;
    ConnectController *controller() const { return m_controller; }
    ConnectPage *connectPage() const { return m_page; }
    QStackedWidget *pageView() const { return m_pages; }
    QWidget *tabStrip() const { return m_tabs; }
    QWidget *overlay() const { return m_overlay; }
    void showPage(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildPages();
    void rebuildTabs();
    QPointer<ConnectController> m_controller;
    QWidget *m_header;
    QWidget *m_tabs;
    QHBoxLayout *m_tabRow;
    QStackedWidget *m_pages;
    ConnectPage *m_page;
    BottomBar *m_bottom;
    QWidget *m_overlay;
    QPushButton *m_overlayCancel;
};

// The connecting overlay shared by the connect and recent-connections
// screens: a progress bar and a cancel button labelled with the message.
QWidget *makeConnectingOverlay(ConnectController *controller, QWidget *parent, QPushButton **cancelOut = nullptr);

// Registers the builders of "/connect" and "/lastConnections".
void registerConnectScreens();
