// Two sessions in one process (host capturing this test's Xvfb display, and
// viewer), in-process signalling, ICE on 127.0.0.1 only: files and chat move
// through the real data channels by the parser's routes.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "chat/chat_controller.h"
#include "core/registry.h"
#include "loop_link.h"
#include "session/rtc_peer_connection.h"
#include "transfer/file_sys_controller.h"
#include "transfer/transfer_link.h"

namespace {
const QString kHostId = QStringLiteral("111222333");
const QString kViewerId = QStringLiteral("444555666");

QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

QByteArray writeRandomFile(const QString &path, int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(gen.bounded(256));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != size)
        return {};
    f.close();
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool hasBubble(ChatController *c, const QString &text)
{
    for (const ChatTile &t : c->tiles())
        if (t.kind == ChatTile::Kind::Bubble && t.text == text)
            return true;
    return false;
}
}  // namespace

class TestWiring : public QObject {
    Q_OBJECT

    QPointer<Host> hostSide, viewerSide;
    LoopLink *hostLink = nullptr, *viewerLink = nullptr;
    QTemporaryDir dir;

    static bool channelsOpen(Host *h)
    {
        if (!h || !h->session || h->session->channels().size() != 3)
            return false;
        for (const auto &c : h->session->channels())
            if (!c || !c->isOpen())
                return false;
        return true;
    }

    // A file is whole at `path` when its SHA-256 is `sum` (checked on every
    // poll: the file may appear before its last chunk has landed).
    static bool waitForFile(const QString &path, const QByteArray &sum, int ms)
    {
        return QTest::qWaitFor([&] { return QFile::exists(path) && sha256Of(path) == sum; }, ms);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
        QVERIFY(rtc::PeerConnection::ensureGst());
        QVERIFY(dir.isValid());

        auto hl = std::make_unique<LoopLink>();
        auto vl = std::make_unique<LoopLink>();
        hostLink = hl.get();
        viewerLink = vl.get();
        hostLink->hostRole = true;
        hostLink->peer = &viewerSide;
        viewerLink->peer = &hostSide;
        hostSide = new Host(std::move(hl), kHostId, this);
        viewerSide = new Host(std::move(vl), kViewerId, this);

        hostSide->onMessageFromSocket(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                                  {QStringLiteral("type"), QStringLiteral("init")},
                                                  {QStringLiteral("from"), kViewerId},
                                                  {QStringLiteral("to"), kHostId},
                                                  {QStringLiteral("payload"), QString()}});
        QVERIFY(QTest::qWaitFor([this] { return channelsOpen(hostSide) && channelsOpen(viewerSide); }, 25000));
        // Messages sent in the first moments after the channels report open
        // can be lost: probe each way until one gets through.
        for (Host *from : {viewerSide.data(), hostSide.data()}) {
            Host *to = from == viewerSide ? hostSide.data() : viewerSide.data();
            bool got = false;
            auto c = connect(to, &Host::rtcMessage, this, [&](const QByteArray &d, bool, const QString &) {
                if (d == "0|Hello|")
                    got = true;
            });
            QVERIFY(QTest::qWaitFor([&] {
                from->sendMessage(QStringLiteral("0|Hello|"));
                return QTest::qWaitFor([&] { return got; }, 500);
            }, 20000));
            disconnect(c);
        }
        QVERIFY(hostSide->isControlledEnd());
        QVERIFY(!viewerSide->isControlledEnd());
    }

    void cleanupTestCase()
    {
        Registry::instance().remove<ChatController>(QStringLiteral("connectScreen"));
        Registry::instance().remove<ChatController>(kHostId);
        ChatEnvironment::instance() = ChatEnvironment{};
        delete hostSide;
        delete viewerSide;
    }

    void transfer_link_names_the_session()
    {
        TransferLink *link = viewerSide->transferLink();
        QVERIFY(link);
        QCOMPARE(link->hostPeerId(), kViewerId);
        QCOMPARE(link->remoteId(), kHostId);
        QCOMPARE(hostSide->transferLink()->remoteId(), kViewerId);
        QCOMPARE(viewerSide->fileSys()->link(), link);
        QVERIFY(link->sendFileChunk(QByteArray("1Xnot a chunk")));
    }

    void upload_reaches_the_host_whole()
    {
        const QString src = dir.filePath(QStringLiteral("viewer/upload.bin"));
        const QString dest = dir.filePath(QStringLiteral("host/inbox"));
        QVERIFY(QDir().mkpath(QFileInfo(src).path()));
        QVERIFY(QDir().mkpath(dest));
        const QByteArray sum = writeRandomFile(src, 120000, 7);
        QVERIFY(!sum.isEmpty());

        viewerSide->fileSys()->sendFile(src, dest);
        QVERIFY2(waitForFile(dest + QStringLiteral("/upload.bin"), sum, 30000), "upload did not arrive whole");
        QCOMPARE(QFileInfo(dest + QStringLiteral("/upload.bin")).size(), 120000);
    }

    void download_reaches_the_viewer_whole()
    {
        const QString src = dir.filePath(QStringLiteral("host/outbox/small.txt"));
        const QString dest = dir.filePath(QStringLiteral("viewer/downloads"));
        QVERIFY(QDir().mkpath(QFileInfo(src).path()));
        QVERIFY(QDir().mkpath(dest));
        const QByteArray sum = writeRandomFile(src, 3000, 11);
        QVERIFY(!sum.isEmpty());

        viewerSide->fileSys()->receiveFile(src, dest, true);
        QVERIFY2(waitForFile(dest + QStringLiteral("/small.txt"), sum, 20000), "download did not arrive whole");
    }

    void chat_both_ways()
    {
        auto *atHost = Registry::instance().put(std::make_unique<ChatController>(), QStringLiteral("connectScreen"));
        auto *atViewer = Registry::instance().put(std::make_unique<ChatController>(kHostId), kHostId);
        bool hostSending = false;
        ChatEnvironment &env = ChatEnvironment::instance();
        env.ownId = [&] { return hostSending ? kHostId : kViewerId; };
        env.isBeingViewed = [&] { return hostSending; };
        env.viewingPeerId = [] { return kViewerId; };
        env.sendToViewingPeer = [this](const QString &text) {
            hostSide->sendMessage(text);
            return true;
        };
        env.sendToSession = [this](const QString &receiver, const QString &text) {
            if (receiver != kHostId)
                return false;
            viewerSide->sendMessage(text);
            return true;
        };

        const QString toHost = QStringLiteral("ciao dal visore è");
        atViewer->sendChat(toHost);
        QVERIFY2(QTest::qWaitFor([&] { return hasBubble(atHost, toHost); }, 10000), "chat did not reach the host");

        hostSending = true;
        const QString toViewer = QStringLiteral("ciao dall'host €");
        atHost->sendChat(toViewer);
        QVERIFY2(QTest::qWaitFor([&] { return hasBubble(atViewer, toViewer); }, 10000),
                 "chat did not reach the viewer");
        QVERIFY(!hasBubble(atHost, QStringLiteral("never sent")));
        QCOMPARE(viewerSide->chatInbox()->pendingCount(), 0);
        QCOMPARE(hostSide->chatInbox()->pendingCount(), 0);
    }
};

QTEST_MAIN(TestWiring)
#include "test_wiring.moc"
