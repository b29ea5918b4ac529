/*
 * Widget tests for the connect page and the recent-connections screen, with the real controller
 * and the shared Peer singleton. The setup writes a config file whose server URLs point at local
 * port 1 and makes AppConfig read it, so every connection attempt fails fast. Each test sets the
 * peer's state and builds a ConnectPage or LastConnectionsScreen under a shared window, drives it,
 * then checks the controller's signals, the page's widgets and the toasts that the
 * NotificationHost records. The peer keeps its state across tests, so each test sets the fields it
 * relies on.
 */
#include <QtTest>

#include "connect/connect_controller.h"
#include "connect/connect_screen.h"
#include "connect/connection.h"
#include "connect/last_connections_screen.h"
#include "core/app_config.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "shell/notifications.h"
#include "signalling/peer.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// The connect form's validation and the recent-connections screen, on real
// widgets (offscreen).
class TestConnectWidgets : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Recreated nowhere else; it gives the recent-connections test direct access to the stored
    // list.
    std::unique_ptr<SettingsService> m_settings;
    // Parent of every page built here and of the notification host, so toasts have a place to
    // appear.
    std::unique_ptr<QWidget> m_window;
    NotificationHost *m_notes = nullptr;
    // Texts of every toast shown; tests clear it before acting and look for localized messages in
    // it.
    QStringList m_toasts;

private Q_SLOTS:
    void initTestCase()
    {
        // Nothing listens on port 1: a locate fails at once.
        QFile cfg(m_dir.filePath(QStringLiteral("config.json")));
        // The temporary directory must outlive the tests, because the environment variable set
        // below points to this file.
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(QJsonDocument(QJsonObject{{QStringLiteral("signalling_url"), QStringLiteral("https://127.0.0.1:1/socket/websocket")},
                                            {QStringLiteral("server_root"), QStringLiteral("https://127.0.0.1:1")},
                                            {QStringLiteral("site"), QStringLiteral("https://127.0.0.1:1")}})
                      .toJson());
        cfg.close();
        // Set before reload() so AppConfig reads this file and not the default configuration.
        qputenv("TALVION_CONFIG", cfg.fileName().toUtf8());
        AppConfig::reload();
        m_settings = std::make_unique<SettingsService>();
        QCoro::waitFor(m_settings->init());
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 600);
        // The host is a child of the window and is deleted with it in cleanupTestCase.
        m_notes = new NotificationHost(m_window.get());
        connect(m_notes, &NotificationHost::toastShown, this, [this](Toast *t) { m_toasts << t->text(); });
    }
    void cleanupTestCase()
    {
        m_window.reset();
        // Peer is a process-wide singleton and is touched by every test, so it is reset only once
        // all of them have run.
        Peer::resetInstance();
    }

    void connectForm_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("connectsTo");   // empty: no connection attempt
        QTest::addColumn<bool>("tooShort");
        // Spaces are removed from the id before the check, so the grouped form connects to the
        // plain nine digits.
        QTest::newRow("grouped id") << "123 456 789" << "123456" << "123456789" << false;
        QTest::newRow("spaces in password") << "123456789" << "12 34 56" << "123456789" << false;
        // Spaces are removed from the password before its length is checked: "12345 " becomes five
        // characters and gives the too-short toast, while "12 34 56" still has six digits and
        // passes.
        QTest::newRow("five plus a space") << "123456789" << "12345 " << "" << true;
        // An id of eight or ten digits gives no attempt and no too-short toast, so the id length
        // is refused without a message about the password.
        QTest::newRow("eight digits") << "12345678" << "123456" << "" << false;
        QTest::newRow("ten digits") << "1234567890" << "123456" << "" << false;
        QTest::newRow("short id, short password") << "1234" << "123" << "" << true;
    }
    void connectForm()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, connectsTo);
        QFETCH(bool, tooShort);

        ConnectController controller;
        // The same Peer instance serves every data row, so the fields the form depends on are set
        // again here.
        Peer *peer = Peer::instance();
        controller.localPeer.set(peer);
        peer->remote_guid = QStringLiteral("viewer-guid");
        peer->isconnected.set(true);
        auto *page = new ConnectPage(&controller, m_window.get());
        QVERIFY(page->connectButton()->isEnabled());

        QStringList started;
        QString guid, hashed;
        int period = 0;
        // Records what reconnectStarted reports: the retry period, the target id, the viewer guid
        // and the hashed password.
        connect(&controller, &ConnectController::reconnectStarted, this,
                [&](int s, const QString &i, const QString &g, const QString &h) {
                    started << i;
                    period = s;
                    guid = g;
                    hashed = h;
                });
        m_toasts.clear();
        page->idField()->setText(id);
        page->passwordField()->setText(password);
        QTest::mouseClick(page->connectButton(), Qt::LeftButton);

        if (connectsTo.isEmpty()) {
            QVERIFY(started.isEmpty());
            QVERIFY(!controller.retryActive());
        } else {
            QCOMPARE(started, QStringList{connectsTo});
            // The first attempt uses a period of 5, the viewer's guid, and the "0" hash sent with
            // a plain password.
            QCOMPARE(period, 5);
            QCOMPARE(guid, QStringLiteral("viewer-guid"));
            QCOMPARE(hashed, QStringLiteral("0"));
            // The locate fails (nothing listens): the retries stop and `err` is shown.
            QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting.get(), 10000);
            QVERIFY(!controller.retryActive());
            QTRY_VERIFY_WITH_TIMEOUT(m_toasts.contains(AppLocalizations::of().err()), 5000);
        }
        QCOMPARE(m_toasts.contains(AppLocalizations::of().passwordtooshort()), tooShort);
        // Pages are deleted by hand because their parent window lives through every data row.
        delete page;
    }

    void notConnectedDoesNothing()
    {
        ConnectController controller;
        Peer *peer = Peer::instance();
        controller.localPeer.set(peer);
        peer->isconnected.set(false);
        auto *page = new ConnectPage(&controller, m_window.get());
        // Without a signalling connection the button is disabled and the id label shows the
        // not-connected text.
        QVERIFY(!page->connectButton()->isEnabled());
        QCOMPARE(page->idLabel()->text(), AppLocalizations::of().notconnected());
        bool started = false;
        connect(&controller, &ConnectController::reconnectStarted, this, [&] { started = true; });
        m_toasts.clear();
        page->idField()->setText(QStringLiteral("123456789"));
        page->passwordField()->setText(QStringLiteral("1"));
        // Calls the slot directly, because a click on the disabled button would prove nothing; the
        // page must still refuse to start and must show no toast.
        page->submitConnection();
        QVERIFY(!started);
        QVERIFY(m_toasts.isEmpty());
        delete page;
    }

    void idAndPasswordShown()
    {
        ConnectController controller;
        Peer *peer = Peer::instance();
        controller.localPeer.set(peer);
        peer->idRemote.set(QStringLiteral("987654321"));
        peer->setPasswordRemote(QStringLiteral("246810"));
        peer->customPassword = false;
        peer->isconnected.set(true);
        auto *page = new ConnectPage(&controller, m_window.get());
        // The peer's id is shown grouped in threes.
        QCOMPARE(page->idLabel()->text(), QStringLiteral("987 654 321"));
        QCOMPARE(page->passwordLabel()->text(), QStringLiteral("246810"));
        peer->customPassword = true;
        page->refresh();
        // With a custom password the label shows seven asterisks, whatever the real length; the
        // six-digit password does not show through. refresh() is needed for the page to re-read
        // the peer.
        QCOMPARE(page->passwordLabel()->text(), QStringLiteral("*******"));
        // isVisibleTo(page) checks whether the row would be shown with the page, which works even
        // though the page itself is never shown.
        QVERIFY(!page->operatorRow()->isVisibleTo(page));
        delete page;
    }

    void enterMovesFocusToPassword()
    {
        ConnectController controller;
        controller.localPeer.set(Peer::instance());
        auto *page = new ConnectPage(&controller, m_window.get());
        m_window->show();
        // Focus only moves inside an active window, so the window is shown and awaited first.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        page->show();
        page->idField()->setFocus();
        QTest::keyClick(page->idField(), Qt::Key_Return);
        // QTRY lets the focus change finish before the check.
        QTRY_VERIFY(page->passwordField()->hasFocus());
        m_window->hide();
        delete page;
    }

    void recentConnectionsScreen()
    {
        m_settings->removeValue(QStringLiteral("listConnections"));
        auto make = [](const QString &id, const QString &name) {
            Connection c;
            c.idRemote = id;
            c.name = name;
            c.descr = QStringLiteral("Office PC");
            c.organizationName = QStringLiteral("ACME");
            c.ip = QStringLiteral("127.0.0.1");
            c.lastconnection = Connection::formatLastConnection(QDateTime::currentDateTime());
            c.passwordAshed = QStringLiteral("0");
            return c;
        };
        Connection::save(make(QStringLiteral("111222333"), QStringLiteral("Alpha")));
        Connection::save(make(QStringLiteral("444555666"), QStringLiteral("Beta")));
        // The repeated save of Alpha replaces its record, so the screen must show two cards, not
        // three.
        Connection::save(make(QStringLiteral("111222333"), QStringLiteral("Alpha")));

        ConnectController controller;
        Peer::instance()->isconnected.set(false);
        controller.localPeer.set(Peer::instance());
        auto screen = std::make_unique<LastConnectionsScreen>(&controller, m_window.get());
        QList<ConnectionCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 2);
        // The re-saved Alpha is first in the controller's list because it was saved last.
        QCOMPARE(controller.recentConnections.get().at(0).toMap().value(QStringLiteral("id_remote")).toString(),
                 QStringLiteral("111222333"));
        // Cards are found by object name, which is "recentCard_" followed by the plain id.
        ConnectionCard *alpha = screen->findChild<ConnectionCard *>(QStringLiteral("recentCard_111222333"));
        QVERIFY(alpha);
        QVERIFY(alpha->texts().contains(QStringLiteral("111 222 333")));
        // The card shows the description and organization in lower case and the id grouped in
        // threes.
        QVERIFY(alpha->texts().contains(QStringLiteral("office pc")));
        QVERIFY(alpha->texts().contains(QStringLiteral("acme")));

        // A click while the signalling socket is down opens nothing.
        screen->openCard(QStringLiteral("111222333"));
        // The short wait lets queued work run, so a dialog opened late would still be seen by the
        // check below.
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());

        screen->removeCard(QStringLiteral("444555666"));
        // The card count is checked with QTRY, since it may update only after queued events run.
        QTRY_COMPARE(screen->cards().size(), 1);
        // Removing a card also removes the record from the stored settings list, not only from the
        // screen.
        const QVariantList stored = m_settings->get(QStringLiteral("listConnections")).toList();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toMap().value(QStringLiteral("id_remote")).toString(), QStringLiteral("111222333"));
    }
};

QTEST_MAIN(TestConnectWidgets)
#include "test_connect_widgets.moc"
