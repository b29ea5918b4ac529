// The chat of the end being viewed on the real connect screen (offscreen):
// the conversation registered by the connect controller's hook, its dialog at
// the bottom centre of the connect page when a message of the viewing
// operator arrives, and the answer typed into it.
#include <QCoroTask>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <memory>

#include "chat/chat_controller.h"
#include "chat/chat_dialog.h"
#include "chat/chat_seams.h"
#include "connect/connect_controller.h"
#include "connect/connect_screen.h"
#include "connect/connect_seams.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "signalling/peer.h"

namespace {
const QString kViewer = QStringLiteral("111111111");
const QString kHost = QStringLiteral("222222222");

QString fromViewer(const QString &text)
{
    return ChatController::buildMessage(text, kViewer, kHost, QDateTime::currentDateTime());
}
}  // namespace

class TestChatConnectScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<ConnectController> m_controller;
    QStringList m_toViewer;
    QStringList m_toSessions;

    ChatController *conversation() const
    {
        return Registry::instance().find<ChatController>(QStringLiteral("connectScreen"));
    }

    // This process plays the host: the operator 111111111 views it.
    void beViewed(bool viewed)
    {
        ChatEnvironment &env = ChatEnvironment::instance();
        env.ownId = [] { return kHost; };
        env.isBeingViewed = [viewed] { return viewed; };
        env.viewingPeerId = [] { return kViewer; };
        env.sendToViewingPeer = [this](const QString &text) {
            m_toViewer << text;
            return true;
        };
        env.sendToSession = [this](const QString &receiver, const QString &text) {
            m_toSessions << receiver + QLatin1Char(' ') + text;
            return true;
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<SettingsService>();
        QCoro::waitFor(m_settings->init());
        m_controller = std::make_unique<ConnectController>();
        m_controller->localPeer.set(Peer::instance());
        registerChatSeams();
        QVERIFY(ConnectSeams::registerConnectScreenChat);
    }
    void cleanupTestCase()
    {
        Registry::instance().clear();
        m_controller.reset();
        Peer::resetInstance();
    }
    void init()
    {
        m_toViewer.clear();
        m_toSessions.clear();
    }

    void hookRegistersTheConversation()
    {
        ConnectSeams::registerConnectScreenChat(*m_controller);
        ChatController *chat = conversation();
        QVERIFY(chat);
        QVERIFY(!chat->receiverPeer());
        QVERIFY(chat->closed());
        // Registering again keeps the conversation.
        ConnectSeams::registerConnectScreenChat(*m_controller);
        QCOMPARE(conversation(), chat);
        // Nobody views this computer: the environment says so.
        QVERIFY(!ChatEnvironment::instance().isBeingViewed());
        QVERIFY(!ChatEnvironment::instance().sendToViewingPeer(QStringLiteral("5{}")));
    }

    void messageOpensTheDialogAndTheHostAnswers()
    {
        ConnectScreen screen(m_controller.get());
        screen.resize(800, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        ConnectPage *page = screen.connectPage();
        ChatOverlay *overlay = ChatOverlay::of(page);
        QVERIFY(overlay);
        ChatDialog *dialog = overlay->dialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());

        // The operator's message arrives on the incoming session.
        beViewed(true);
        ChatInbox inbox(kViewer, [] { return true; });
        inbox.parseChatMessages(fromViewer(QStringLiteral("hello host")));
        QCOMPARE(inbox.pendingCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 5000);
        QCOMPARE(dialog->height(), 450);
        // Bottom centre of the connect page, over its widgets.
        const QRect g = dialog->geometry();
        QVERIFY2(qAbs(g.center().x() - page->width() / 2) <= 1, qPrintable(QString::number(g.center().x())));
        QVERIFY(g.bottom() < page->height() && g.bottom() > page->height() - 40);
        QCOMPARE(page->children().last(), dialog);
        QStringList shown = dialog->shownTexts();
        QVERIFY(shown.contains(QStringLiteral("hello host")));
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const QString &t) { return t.startsWith(QStringLiteral("111 111 111 ")); }));

        // The operator's bubble has the account icon before it.
        const QList<QLabel *> avatars = dialog->list()->findChildren<QLabel *>(QStringLiteral("chatAvatar"));
        QVERIFY(std::any_of(avatars.begin(), avatars.end(), [](QLabel *l) { return !l->pixmap().isNull(); }));

        // The answer typed into the dialog goes to the viewing operator.
        QTest::keyClicks(dialog->field(), QStringLiteral("hello viewer"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(m_toViewer.size(), 1);
        QVERIFY(m_toViewer.first().startsWith(QLatin1Char('5')));
        const QJsonObject sent = QJsonDocument::fromJson(m_toViewer.first().mid(1).toUtf8()).object();
        QCOMPARE(sent.keys().size(), 5);
        QCOMPARE(sent.value(QStringLiteral("text")).toString(), QStringLiteral("hello viewer"));
        QCOMPARE(sent.value(QStringLiteral("SenderPeer")).toString(), kHost);
        QCOMPARE(sent.value(QStringLiteral("receiverPeer")).toString(), kViewer);
        QCOMPARE(sent.value(QStringLiteral("direction")).toString(), QStringLiteral("outbound"));
        QVERIFY(m_toSessions.isEmpty());
        QVERIFY(dialog->field()->text().isEmpty());
        const QList<ChatTile> &tiles = conversation()->tiles();
        QCOMPARE(tiles.last().side, QStringLiteral("right"));
        QCOMPARE(tiles.last().text, QStringLiteral("hello viewer"));
        QVERIFY(dialog->shownTexts().contains(QStringLiteral("hello viewer")));

        // The page grows: the dialog stays at its bottom centre.
        screen.resize(1000, 760);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(dialog->geometry().center().x() - page->width() / 2) <= 1, 5000);
        QVERIFY(dialog->geometry().bottom() > page->height() - 40);

        // Closed by the user: hidden, the tiles kept; the next message opens it.
        conversation()->close();
        QVERIFY(!dialog->isVisible());
        inbox.parseChatMessages(fromViewer(QStringLiteral("still there?")));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->shownTexts().contains(QStringLiteral("hello viewer")));
    }

    void aConnectScreenBuiltLaterShowsTheConversation()
    {
        // The conversation is open (previous case): a connect screen built
        // afterwards (the route shown again) carries the dialog too.
        QVERIFY(conversation() && !conversation()->closed());
        ConnectScreen screen(m_controller.get());
        screen.resize(800, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        ChatOverlay *overlay = ChatOverlay::of(screen.connectPage());
        QVERIFY(overlay && overlay->dialog());
        QVERIFY(overlay->dialog()->isVisible());
        QVERIFY(overlay->dialog()->shownTexts().contains(QStringLiteral("still there?")));
    }

    void viewerConversationGoesToItsOwnSession()
    {
        // This computer is viewed and also views 333333333: what is typed in
        // that viewer page's chat goes on that session, not to the operator.
        beViewed(true);
        ChatController viewerChat(QStringLiteral("333333333"));
        viewerChat.sendChat(QStringLiteral("to the other computer"));
        QVERIFY(m_toViewer.isEmpty());
        QCOMPARE(m_toSessions.size(), 1);
        QVERIFY(m_toSessions.first().startsWith(QStringLiteral("333333333 5{\"text\":\"to the other computer\"")));
        QCOMPARE(viewerChat.tiles().last().side, QStringLiteral("right"));
    }
};

QTEST_MAIN(TestChatConnectScreen)
#include "test_chat_connect_screen.moc"
