#pragma once
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "connect/connect_controller.h"
class QGridLayout;
class QLabel;
class QToolButton;

// One recent connection: the stored picture of its screen, the ID, names,
// address, organisation and the time of the connection, with a menu to remove it.
class ConnectionCard : public QWidget {
    Q_OBJECT
public:
    ConnectionCard(const QVariantMap &record, QWidget *parent = nullptr);
    QString idRemote() const { return m_id; }
    QToolButton *menuButton() const { return m_menu; }
    QStringList texts() const;

Q_SIGNALS:
    void clicked(const QString &idRemote);
    void removeRequested(const QString &idRemote);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_id;
    QImage m_shot;
    QToolButton *m_menu;
    QList<QLabel *> m_labels;
};

// Route "/lastConnections": the recent connections as a grid of cards.
class LastConnectionsScreen : public QWidget {
    Q_OBJECT
public:
    // Uses the registered ConnectController (registering one) unless given one.
    explicit LastConnectionsScreen(ConnectController *controller = nullptr, QWidget *parent = nullptr);
    QList<ConnectionCard *> cards() const;
    // Pull-down: reloads the list.
    void reload();
    // A click on the card of that ID (asks for the password, then reconnects).
    void openCard(const QString &idRemote);
    void removeCard(const QString &idRemote);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QPointer<ConnectController> m_controller;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QWidget *m_overlay;
};
