// The downloads-window link: the controller's messages, read by a listener in
// the test and by the real talvion-downloads program on 127.0.0.1.
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "message_stream.h"
#include "transfer/downloads_com_controller.h"
#include "transfer/transfer_peer.h"

namespace {
// The port is released again when s is destroyed, so it is only known to be free at the moment of
// the call.
int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Collects every byte written to it.
struct Listener {
    QTcpServer server;
    QByteArray received;
    QList<QTcpSocket *> clients;
    Listener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        // Takes every pending connection in one signal and appends each client's bytes to one
        // shared buffer, in arrival order.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                clients << s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
            }
        });
    }
};
}

class TestDownloadsLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Feeds words and JSON objects in 7-byte pieces. Braces and escaped quotes inside the fileName
    // string must not end the object early. The result is five messages with nothing left pending.
    void splitsBackToBackMessages()
    {
        MessageStream ms;
        const QByteArray all = "show{\"method\":\"updateDownloadStatus\",\"id\":\"A\",\"item\":{\"fileName\":\"a}{\\\"b\"}}"
                               "ping{\"method\":\"updateDownloadStatus\",\"id\":\"B\",\"item\":{}}close";
        QList<MessageStream::Message> got;
        for (qsizetype i = 0; i < all.size(); i += 7) // arrives in pieces
            got += ms.feed(all.mid(i, 7));
        QCOMPARE(got.size(), 5);
        QCOMPARE(got[0].word, QStringLiteral("show"));
        QCOMPARE(got[1].object.value(QStringLiteral("item")).toObject().value(QStringLiteral("fileName")).toString(),
                 QStringLiteral("a}{\"b"));
        QCOMPARE(got[2].word, QStringLiteral("ping"));
        QCOMPARE(got[3].object.value(QStringLiteral("id")).toString(), QStringLiteral("B"));
        QCOMPARE(got[4].word, QStringLiteral("close"));
        QCOMPARE(ms.pending(), 0);
    }

    // Sends three updates for one file id, and only the first carries the real file name. Every
    // expected message repeats that first name, so an entry keeps its first values while only the
    // percent changes.
    void entryKeepsItsFirstValues()
    {
        Listener l;
        DownloadsComController c;
        c.port = l.server.serverPort();
        for (double p : {0.0, 50.0, 100.0})
            c.transfer(QStringLiteral("Remote"), QStringLiteral("Local"), QStringLiteral("111"), QStringLiteral("222"),
                       QStringLiteral("FID"), p, p == 0 ? QStringLiteral("/a/b.txt") : QStringLiteral("other"), 42,
                       true, QStringLiteral("/in"));
        const QByteArray item = "{\"idLocal\":\"111\",\"idRemote\":\"222\",\"localName\":\"Local\",\"remoteName\":"
                                "\"Remote\",\"fileName\":\"/a/b.txt\",\"fileId\":\"FID\",\"percent\":%1,"
                                "\"download\":true,\"fileSize\":42,\"destPath\":\"/in\"}";
        QByteArray expected;
        for (const char *p : {"0", "50", "100"})
            expected += "{\"method\":\"updateDownloadStatus\",\"id\":\"FID\",\"item\":" + QByteArray(item).replace("%1", p) + "}";
        QTRY_COMPARE_WITH_TIMEOUT(l.received, expected, 5000);
        QVERIFY(c.connected);
    }

    void noListenerDropsQuietlyAndFailedWriteMovesOn()
    {
        DownloadsComController c;
        const int port = freePort();
        c.port = port;
        // With nothing listening, the send fails and the controller stays on the same port.
        c.sendMessage(QStringLiteral("ping"));
        QVERIFY(!c.connected);
        QCOMPARE(c.port, port);
        // A failed write: the next connection goes to the next port.
        Listener l;
        c.port = l.server.serverPort();
        c.sendMessage(QStringLiteral("ping"));
        QVERIFY(c.connected);
        // Calling the write-error handler directly drops the connection and moves to the
        // listener's port + 1.
        c._onWriteError(QStringLiteral("broken pipe"));
        QVERIFY(!c.connected);
        QCOMPARE(c.port, int(l.server.serverPort()) + 1);
    }

    // Starts the downloads window program from the folder named by TALVION_BIN_DIR, hidden and
    // with Italian text, and reads its standard output. The test expects a listening line and then
    // an update line with id, percent and status for each message. Percent -1 shows as a failed
    // check and 100 as completed.
    void realWindowListsTransfers()
    {
        const int port = freePort();
        QProcess window;
        window.setProgram(qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/talvion-downloads"));
        window.setArguments({QStringLiteral("--lang=it"), QStringLiteral("--port=%1").arg(port), QStringLiteral("--hidden")});
        window.start();
        QVERIFY(window.waitForStarted(10000));
        QByteArray out;
        // Output is accumulated across polls, since readAllStandardOutput returns only bytes not
        // read before.
        QTRY_VERIFY_WITH_TIMEOUT((out += window.readAllStandardOutput()).contains("listening on 127.0.0.1:"), 10000);
        DownloadsComController c;
        c.port = port;
        c.sendMessage(QStringLiteral("show"));
        for (double p : {0.0, 50.0, -1.0})
            c.transfer(QStringLiteral("R"), QStringLiteral("L"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("F1"), p, QStringLiteral("/x/y.bin"), 10, false);
        c.transfer(QStringLiteral("R"), QStringLiteral("L"), QStringLiteral("1"), QStringLiteral("2"),
                   QStringLiteral("F2"), 100, QStringLiteral("/x/z.bin"), 10, true, QStringLiteral("/in"));
        // Waiting only for the final F2 line relies on the window handling messages in order,
        // after which the F1 lines are already in out.
        QTRY_VERIFY_WITH_TIMEOUT((out += window.readAllStandardOutput()).contains("update F2 100 Completato"), 10000);
        QVERIFY(out.contains("update F1 0 In corso"));
        QVERIFY(out.contains("update F1 50 In corso"));
        QVERIFY(out.contains("update F1 -1 Verifica non riuscita"));
        c.sendMessage(QStringLiteral("close"));
        // The close message makes the window exit, and the test expects status 0.
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitCode(), 0);
    }

    // The application starts its own talvion-downloads from the bin folder
    // when the window cannot be reached, once, and then talks to it.
    void showStartsTheWindowOnce()
    {
        DownloadsComController c;
        c.port = freePort();
        bool busy = true;
        // busy stands for the helper still being fetched; while it returns true,
        // showDownloadsWindow starts nothing.
        c.busy = [&] { return busy; };
        c.showDownloadsWindow();
        QVERIFY(!c.pingTimer.isActive()); // nothing while the helper is being fetched
        busy = false;
        c.showDownloadsWindow();
        QVERIFY(c.pingTimer.isActive());
        c.showDownloadsWindow(); // within the launch's grace: no second window
        // Waits up to 15 s for the launched window to accept connections on c.port.
        QTRY_VERIFY_WITH_TIMEOUT(c._ensureConnected(), 15000);
        c.sendMessage(QStringLiteral("close"));
        QTRY_VERIFY_WITH_TIMEOUT(!c.connected, 10000);
    }

    // Who a transfer's report names as the other party.
    void otherParty_data()
    {
        QTest::addColumn<QString>("callerType");
        QTest::addColumn<QString>("current");      // the connect controller's current remote
        QTest::addColumn<bool>("sessionWithCurrent");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        // For C the session's own party is kept. For H the page's session comes first, then the
        // incoming viewer, then the local name with the current ID.
        QTest::newRow("C: the session's remote") << "C" << "222" << true << true << "Session" << "111";
        QTest::newRow("H: the page shown") << "H" << "222" << true << true << "Page" << "222";
        QTest::newRow("H: no session with the page's remote") << "H" << "222" << false << true << "Viewer" << "333";
        QTest::newRow("H: nothing: local name, current ID") << "H" << "222" << false << false << "Local" << "222";
        QTest::newRow("H: nothing at all") << "H" << "" << false << false << "Local" << "";
    }
    void otherParty()
    {
        QFETCH(QString, callerType);
        QFETCH(QString, current);
        QFETCH(bool, sessionWithCurrent);
        QFETCH(bool, incoming);
        // Each source is a lambda over the row's values, so _resolveTransferPeer sees only what
        // the row describes.
        TransferPeerSources src;
        src.currentRemoteId = [&] { return current; };
        src.sessionWith = [&](const QString &id) -> std::optional<TransferParty> {
            if (sessionWithCurrent && id == current)
                return TransferParty{QStringLiteral("Page"), id};
            return std::nullopt;
        };
        src.incomingSession = [&]() -> std::optional<TransferParty> {
            if (incoming)
                return TransferParty{QStringLiteral("Viewer"), QStringLiteral("333")};
            return std::nullopt;
        };
        src.localComputerName = [] { return QStringLiteral("Local"); };
        const TransferParty p =
            _resolveTransferPeer(callerType, TransferParty{QStringLiteral("Session"), QStringLiteral("111")}, src);
        QTEST(p.name, "name");
        QTEST(p.id, "id");
    }
};

QTEST_GUILESS_MAIN(TestDownloadsLink)
#include "test_downloads_link.moc"
