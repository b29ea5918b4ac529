// Chat between a viewing end and the end it views, through a fake sender:
// message format, delivery with the queue, tiles and the dialog.
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "chat/chat_controller.h"
#include "chat/chat_dialog.h"
#include "core/registry.h"

namespace {
const QString kViewer = QStringLiteral("111111111");
const QString kHost = QStringLiteral("222222222");

// Plays one end at a time in this process: the environment says who we are.
struct TwoEnds {
    QStringList toHost, toViewer;
    bool hostConversationExists = false;
    void actAsViewer()
    {
        auto &env = ChatEnvironment::instance();
        env.ownId = [] { return kViewer; };
        env.isBeingViewed = [] { return false; };
        env.sendToSession = [this](const QString &receiver, const QString &text) {
            if (receiver != kHost)
                return false;
            toHost << text;
            return true;
        };
    }
    void actAsHost()
    {
        auto &env = ChatEnvironment::instance();
        env.ownId = [] { return kHost; };
        env.isBeingViewed = [] { return true; };
        env.viewingPeerId = [] { return kViewer; };
        env.sendToViewingPeer = [this](const QString &text) {
            toViewer << text;
            return true;
        };
    }
};
}

class TestChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Registry::instance().clear(); }

    void formatsSenderIds()
    {
        QCOMPARE(ChatController::formatSenderId(QStringLiteral("123456789")), QStringLiteral("123 456 789 "));
        QCOMPARE(ChatController::senderOf(QJsonObject{{"senderPeer", "1"}, {"SenderPeer", "2"}}), QStringLiteral("1"));
        QCOMPARE(ChatController::senderOf(QJsonObject{{"SenderPeer", "2"}}), QStringLiteral("2"));
        QCOMPARE(ChatController::senderOf(QJsonObject{}), QString());
    }

    void chatBothWaysWithQueue()
    {
        TwoEnds ends;
        auto *viewerChat = Registry::instance().put(std::make_unique<ChatController>(kHost), kHost);
        ChatInbox hostInbox(kViewer, [] { return true; });
        ChatInbox viewerInbox(kHost, [] { return false; });

        // The viewer writes first: no date title, a right bubble with the time only.
        ends.actAsViewer();
        viewerChat->sendChat(QStringLiteral("hello"));
        QCOMPARE(ends.toHost.size(), 1);
        static const QRegularExpression format(QStringLiteral(
            "^5\\{\"text\":\"hello\",\"time\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}\","
            "\"SenderPeer\":\"111111111\",\"receiverPeer\":\"222222222\",\"direction\":\"outbound\"\\}$"));
        QVERIFY2(format.match(ends.toHost.first()).hasMatch(), qPrintable(ends.toHost.first()));
        QCOMPARE(viewerChat->tiles().size(), 1);
        QCOMPARE(viewerChat->tiles().first().side, QStringLiteral("right"));
        QCOMPARE(viewerChat->tiles().first().header, viewerChat->tiles().first().time);
        viewerChat->sendChat(QStringLiteral("are you there?"));

        // Both reach the host before its conversation exists: they wait.
        ends.actAsHost();
        for (const QString &m : ends.toHost)
            hostInbox.parseChatMessages(m);
        QCOMPARE(hostInbox.pendingCount(), 2);
        auto *hostChat = Registry::instance().put(std::make_unique<ChatController>(), QStringLiteral("connectScreen"));
        QVERIFY(hostChat->closed());
        hostInbox.flushPendingChatMessages();
        QCOMPARE(hostInbox.pendingCount(), 0);
        QVERIFY(!hostChat->closed() && !hostChat->minimized());
        // A date title, then one run of two left bubbles: one avatar, one header.
        QCOMPARE(hostChat->tiles().size(), 3);
        QCOMPARE(hostChat->tiles()[0].kind, ChatTile::Kind::Title);
        const ChatTile &first = hostChat->tiles()[1];
        QCOMPARE(first.side, QStringLiteral("left"));
        QVERIFY(first.showAvatar);
        QCOMPARE(first.header, QStringLiteral("111 111 111 ") + first.time);
        QCOMPARE(first.text, QStringLiteral("hello"));
        QVERIFY(hostChat->tiles()[2].header.isEmpty());
        QVERIFY(!hostChat->tiles()[2].showAvatar);

        // The host answers; the viewer shows it on the left, starting a new run.
        hostChat->sendChat(QStringLiteral("yes"));
        QCOMPARE(hostChat->tiles().last().side, QStringLiteral("right"));
        QVERIFY(ends.toViewer.first().contains(QStringLiteral("\"SenderPeer\":\"222222222\",\"receiverPeer\":\"111111111\"")));
        ends.actAsViewer();
        viewerInbox.parseChatMessages(ends.toViewer.first());
        QCOMPARE(viewerChat->tiles().last().side, QStringLiteral("left"));
        QVERIFY(viewerChat->tiles().last().showAvatar);
        QCOMPARE(viewerChat->tiles().last().header, QStringLiteral("222 222 222 ") + viewerChat->tiles().last().time);

        // After a reset, the first received message gets a date title again.
        viewerChat->reset();
        QVERIFY(viewerChat->tiles().isEmpty());
        viewerInbox.parseChatMessages(ends.toViewer.first());
        QCOMPARE(viewerChat->tiles().first().kind, ChatTile::Kind::Title);

        // Not an object: dropped. No readable time: not shown.
        const auto before = viewerChat->tiles().size();
        viewerInbox.parseChatMessages(QStringLiteral("5[1,2]"));
        viewerInbox.parseChatMessages(QStringLiteral("5{\"text\":\"x\",\"SenderPeer\":\"222222222\"}"));
        QCOMPARE(viewerChat->tiles().size(), before);
        QCOMPARE(viewerInbox.pendingCount(), 0);
    }

    void dialogShowsAndSends()
    {
        TwoEnds ends;
        ends.actAsViewer();
        auto *chat = Registry::instance().put(std::make_unique<ChatController>(kHost), kHost);
        ChatDialog dialog(chat);
        QVERIFY(dialog.isHidden());
        ChatInbox inbox(kHost, [] { return false; });
        inbox.parseChatMessages(ChatController::buildMessage(QStringLiteral("ping?"), kHost, kViewer,
                                                             QDateTime::currentDateTime()));
        QVERIFY(!dialog.isHidden());
        QCOMPARE(dialog.height(), 450);
        QVERIFY(dialog.shownTexts().contains(QStringLiteral("ping?")));
        // Enter with an empty field sends nothing; with text it sends and clears.
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QVERIFY(ends.toHost.isEmpty());
        QTest::keyClicks(dialog.field(), QStringLiteral("pong"));
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QCOMPARE(ends.toHost.size(), 1);
        QVERIFY(dialog.field()->text().isEmpty());
        QVERIFY(dialog.shownTexts().contains(QStringLiteral("pong")));
        // The button sends even an empty text.
        dialog.sendButton()->click();
        QCOMPARE(ends.toHost.size(), 2);
        chat->minimize();
        QCOMPARE(dialog.height(), 40);
        chat->close();
        QVERIFY(dialog.isHidden());
        QVERIFY(!chat->tiles().isEmpty()); // closing keeps the conversation
    }
};

QTEST_MAIN(TestChat)
#include "test_chat.moc"
