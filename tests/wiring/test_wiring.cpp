// Two sessions in one process (host capturing this test's Xvfb display, and
// viewer), in-process signalling, ICE on 127.0.0.1 only: files (empty, small,
// 50 MB, folder trees, with lost chunks, with hostile names) and chat move
// through the real data channels by the parser's routes.
#include <QCryptographicHash>
#include <QDateTime>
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
// Two fixed ids: the host session's and the viewer session's, used as sender and receiver
// throughout.
const QString kHostId = QStringLiteral("111222333");
const QString kViewerId = QStringLiteral("444555666");

// Returns the hex SHA-256 of the file, or an empty array if it cannot be opened; an empty result
// never matches a real digest, so waitForFile keeps polling.
QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Random (incompressible) bytes; returns their SHA-256.
QByteArray writeRandomFile(const QString &path, qint64 size, quint32 seed)
{
    // The parent folders are created first, so nested names such as tree/sub/deeper/d.txt can be
    // written directly.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return {};
    // The generator is seeded, so the same seed always yields the same bytes.
    QRandomGenerator gen(seed);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Each pass fills the whole 1 MiB block (its size divides by 4) but writes and hashes only
    // min(left, block) bytes: 120000 bytes is a single partial pass, 50 MB is 50 full passes, and
    // size 0 never enters the loop, leaving an empty file and the digest of no data.
    for (qint64 left = size; left > 0;) {
        gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 n = std::min<qint64>(left, block.size());
        if (f.write(block.constData(), n) != n)
            return {};
        h.addData(QByteArrayView(block.constData(), n));
        left -= n;
    }
    return h.result().toHex();
}

// Only bubble tiles count, and the text has to match exactly.
bool hasBubble(ChatController *c, const QString &text)
{
    for (const ChatTile &t : c->tiles())
        if (t.kind == ChatTile::Kind::Bubble && t.text == text)
            return true;
    return false;
}
}  // namespace

// hostSide and viewerSide are QPointers, so they read null once a host is deleted; each LoopLink
// holds the address of the other side's pointer to reach it.
class TestWiring : public QObject {
    Q_OBJECT

    QPointer<Host> hostSide, viewerSide;
    LoopLink *hostLink = nullptr, *viewerLink = nullptr;
    QTemporaryDir dir;

    // A session counts as ready only when it has exactly three channels and every one of them is
    // open.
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

        // Raw pointers to the links are kept before ownership moves into the Hosts; the peer
        // pointers refer to the member QPointers, whose addresses are already fixed even though
        // the hosts do not exist yet.
        auto hl = std::make_unique<LoopLink>();
        auto vl = std::make_unique<LoopLink>();
        hostLink = hl.get();
        viewerLink = vl.get();
        hostLink->hostRole = true;
        hostLink->peer = &viewerSide;
        viewerLink->peer = &hostSide;
        hostSide = new Host(std::move(hl), kHostId, this);
        viewerSide = new Host(std::move(vl), kViewerId, this);

        // Feeds the host an "init" message as if signalling had delivered it from the viewer,
        // which starts the connection between the two sessions.
        hostSide->onMessageFromSocket(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                                  {QStringLiteral("type"), QStringLiteral("init")},
                                                  {QStringLiteral("from"), kViewerId},
                                                  {QStringLiteral("to"), kHostId},
                                                  {QStringLiteral("payload"), QString()}});
        QVERIFY(QTest::qWaitFor([this] { return channelsOpen(hostSide) && channelsOpen(viewerSide); }, 25000));
        // Messages sent in the first moments after the channels report open
        // can be lost: probe each way until one gets through.
        for (Host *from : {viewerSide.data(), hostSide.data()}) {
            // Each pass retries for up to 20 s: it sends the probe, then waits 500 ms for it to
            // arrive before sending again. The connection is dropped afterwards because the lambda
            // captures the local `got`.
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
        // The host is the controlled end and the viewer is not, matching the hostRole set on the
        // host's link.
        QVERIFY(hostSide->isControlledEnd());
        QVERIFY(!viewerSide->isControlledEnd());
    }

    // Removes the chat controllers registered in chat_both_ways and resets the chat environment,
    // whose lambdas capture that test's locals and `this`, before the hosts are deleted.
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
        // On the viewer's link, the host peer id is the viewer's own id and the remote id is the
        // host's; on the host's side the remote id is the viewer.
        TransferLink *link = viewerSide->transferLink();
        QVERIFY(link);
        QCOMPARE(link->hostPeerId(), kViewerId);
        QCOMPARE(link->remoteId(), kHostId);
        QCOMPARE(hostSide->transferLink()->remoteId(), kViewerId);
        QCOMPARE(viewerSide->fileSys()->link(), link);
        // Only checks that the link accepts the send; what the receiving end makes of the payload
        // is not checked here.
        QVERIFY(link->sendFileChunk(QByteArray("1Xnot a chunk")));
    }

    // Uploads and downloads through the session's channels, each file checked
    // by SHA-256 where it lands. "drop" loses every Nth chunk message the
    // sending end writes (about 5 % at 20): the receiver asks again for what
    // is missing ("0|SendMeChunk|") and the file still arrives whole.
    void transfers_data()
    {
        // Five rows for each direction, ten in all: empty, small, 50 MB, a four-file tree, and 3
        // MB with chunk loss.
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("tree");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("drop");
        for (bool up : {true, false}) {
            const char *d = up ? "upload" : "download";
            QTest::addRow("%s 0 B", d) << up << false << qint64(0) << 0;
            QTest::addRow("%s 120 000 B", d) << up << false << qint64(120000) << 0;
            QTest::addRow("%s 50 MB incompressible", d) << up << false << qint64(50) * 1048576 << 0;
            QTest::addRow("%s folder tree", d) << up << true << qint64(0) << 0;
            QTest::addRow("%s 3 MB, 5 %% of chunks lost", d) << up << false << qint64(3) * 1048576 << 20;
        }
    }
    void transfers()
    {
        QFETCH(bool, upload);
        QFETCH(bool, tree);
        QFETCH(qint64, size);
        QFETCH(int, drop);
        // The static counter gives every row its own folder (t1, t2, …) and, together with the
        // file count, a distinct seed for each file.
        static int round = 0;
        const QString base = dir.filePath(QStringLiteral("t%1").arg(++round));
        // For an upload the viewer's out folder is the source and the host's in folder the
        // destination; for a download the two are swapped, and `sender` below follows the same
        // choice.
        const QString srcRoot = base + (upload ? QStringLiteral("/viewer/out") : QStringLiteral("/host/out"));
        const QString dest = base + (upload ? QStringLiteral("/host/in") : QStringLiteral("/viewer/in"));
        QVERIFY(QDir().mkpath(dest));

        // relative path -> SHA-256
        QMap<QString, QByteArray> files;
        auto make = [&](const QString &rel, qint64 bytes) {
            const QByteArray sum = writeRandomFile(srcRoot + QLatin1Char('/') + rel, bytes, quint32(round * 100 + files.size()));
            QVERIFY(!sum.isEmpty());
            files.insert(rel, sum);
        };
        QString top;
        if (tree) {
            top = QStringLiteral("tree");
            make(QStringLiteral("tree/a.txt"), 1000);
            make(QStringLiteral("tree/b.bin"), 70000);
            make(QStringLiteral("tree/sub/c.dat"), 130000);
            make(QStringLiteral("tree/sub/deeper/d.txt"), 61000);
        } else {
            top = size == 0 ? QStringLiteral("empty.txt") : QStringLiteral("file-%1.bin").arg(size);
            make(top, size);
        }
        // A QVERIFY inside the `make` lambda only returns from the lambda, so a failure there is
        // caught here and stops the test.
        if (QTest::currentTestFailed())
            return;

        Host *sender = upload ? viewerSide.data() : hostSide.data();
        sender->fileSys()->transfers.dropEveryNthChunk = drop;
        sender->fileSys()->transfers.droppedChunks = 0;
        FileSysController *viewerBrowser = viewerSide->fileSys();
        if (upload) {
            viewerBrowser->sendFile(srcRoot + QLatin1Char('/') + top, dest);
        } else {
            // The browser shows the folder that holds what is fetched; files
            // listed within the collection window are fetched.
            viewerBrowser->remoteFolder = srcRoot;
            viewerBrowser->collectWindowMs = 3000;
            viewerBrowser->receiveFile(srcRoot + QLatin1Char('/') + top, dest, true);
        }

        // Only the 50 MB rows exceed 10 MB and get 120 s per file; every other row gets 45 s.
        const int waitMs = size > 10 * 1048576 ? 120000 : 45000;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString landed = dest + QLatin1Char('/') + it.key();
            QVERIFY2(waitForFile(landed, it.value(), waitMs), qPrintable(it.key() + QStringLiteral(" did not arrive whole")));
            // After the hash matches, the sizes are also compared against the source file.
            QCOMPARE(QFileInfo(landed).size(), QFileInfo(srcRoot + QLatin1Char('/') + it.key()).size());
        }
        // Proves that chunks really were lost, so the row shows recovery and not a clean run.
        if (drop > 0)
            QVERIFY(sender->fileSys()->transfers.droppedChunks > 0);
        // Loss is switched off before the wait below, so no later row starts with it on.
        sender->fileSys()->transfers.dropEveryNthChunk = 0;
        // Both ends done (the sender has its "FileComplete") before the next case.
        QVERIFY(QTest::qWaitFor([this] {
            return !viewerSide->fileSys()->transfers.busy() && !hostSide->fileSys()->transfers.busy();
        }, 20000));
    }

    // Names that would place a file outside the folder it is meant for are
    // refused, with a notice on the end that refuses them.
    void malicious_names_are_refused()
    {
        const QString base = dir.filePath(QStringLiteral("malicious"));
        QList<std::pair<QString, int>> hostNotices, viewerNotices;
        // The notice hooks capture the local lists and are cleared at the end of the test; only
        // notices of kind 3 that name the file count as refusals.
        hostSide->fileSys()->notice = [&](const QString &t, int k) { hostNotices.append({t, k}); };
        viewerSide->fileSys()->notice = [&](const QString &t, int k) { viewerNotices.append({t, k}); };
        auto refused = [](const QList<std::pair<QString, int>> &list, const QString &name) {
            for (const auto &[t, k] : list)
                if (k == 3 && t.contains(name))
                    return true;
            return false;
        };

        // An upload whose name is "..": the host does not ask for it.
        const QString hostIn = base + QStringLiteral("/host/in");
        QVERIFY(QDir().mkpath(hostIn));
        // The receive count is taken before the bad request, so the check below shows no receive
        // was started.
        const int receiving = hostSide->fileSys()->transfers.receivingCount();
        const QString dots = base + QStringLiteral("/viewer/..");
        // The viewer sends a raw ReceiveFile command naming a path that ends in "..", as an upload
        // request would.
        viewerSide->sendMessage(QStringLiteral("0{\"Command\":\"ReceiveFile\",\"Fname\":\"%1\",\"DestPath\":\"%2\","
                                               "\"FileSize\":5,\"Attempt\":1,\"LungChunk\":60000,"
                                               "\"OnFileTransfer\":\"1\",\"OnClipboard\":\"0\"}")
                                    .arg(dots, hostIn));
        QVERIFY2(QTest::qWaitFor([&] { return refused(hostNotices, dots); }, 10000), "host did not refuse \"..\"");
        QCOMPARE(hostSide->fileSys()->transfers.receivingCount(), receiving);
        QVERIFY(QDir(hostIn).isEmpty());

        // A host listing that names "../../escape.txt" inside a folder being
        // downloaded: the good file lands, the escaping one is refused.
        const QString hostOut = base + QStringLiteral("/host/out");
        const QString viewerIn = base + QStringLiteral("/viewer/in");
        QVERIFY(QDir().mkpath(viewerIn));
        // box/../../escape.txt resolves from host/out to host/escape.txt, so a real file is placed
        // there; the refusal cannot be put down to a missing source.
        const QByteArray good = writeRandomFile(hostOut + QStringLiteral("/box/good.txt"), 500, 3);
        QVERIFY(!writeRandomFile(base + QStringLiteral("/host/escape.txt"), 4, 4).isEmpty());
        FileSysController *browser = viewerSide->fileSys();
        browser->remoteFolder = hostOut;
        browser->collectWindowMs = 3000;
        browser->receiveFile(hostOut + QStringLiteral("/box"), viewerIn, true);
        // While the collection window is open, the host injects a listing entry under the box
        // folder that names ../../escape.txt.
        hostSide->sendMessage(QStringLiteral("7L%1/box#F|../../escape.txt|20240101000000|38|4").arg(hostOut));
        QVERIFY(waitForFile(viewerIn + QStringLiteral("/box/good.txt"), good, 30000));
        QVERIFY2(QTest::qWaitFor([&] { return refused(viewerNotices, QStringLiteral("escape.txt")); }, 30000),
                 "viewer did not refuse the escaping name");
        // These are the places the escaping name could resolve to from the viewer's side, such as
        // viewer/in/box/../../escape.txt, which is viewer/escape.txt.
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/viewer/escape.txt")));
        QVERIFY(!QFileInfo::exists(viewerIn + QStringLiteral("/escape.txt")));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/escape.txt")));
        hostSide->fileSys()->notice = nullptr;
        viewerSide->fileSys()->notice = nullptr;
    }

    void chat_both_ways()
    {
        // The host's conversation is registered under "connectScreen" and the viewer's under the
        // host id; cleanupTestCase removes both.
        auto *atHost = Registry::instance().put(std::make_unique<ChatController>(), QStringLiteral("connectScreen"));
        auto *atViewer = Registry::instance().put(std::make_unique<ChatController>(kHostId), kHostId);
        bool hostSending = false;
        ChatEnvironment &env = ChatEnvironment::instance();
        // hostSending switches which side the environment acts as: the host's id and "being
        // viewed" when the host sends, the viewer's id otherwise.
        env.ownId = [&] { return hostSending ? kHostId : kViewerId; };
        env.isBeingViewed = [&] { return hostSending; };
        env.viewingPeerId = [] { return kViewerId; };
        env.sendToViewingPeer = [this](const QString &text) {
            hostSide->sendMessage(text);
            return true;
        };
        // Only the host session can be reached from the viewer; any other receiver is reported as
        // not sent.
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
        // Direct delivery leaves nothing waiting in either session's queue.
        QCOMPARE(viewerSide->chatInbox()->pendingCount(), 0);
        QCOMPARE(hostSide->chatInbox()->pendingCount(), 0);

        // A message that arrives before its conversation exists waits in the
        // session's queue and is shown once the conversation is registered.
        struct Case {
            Host *receiver;
            QString tag;
            bool hostSends;
            QString text;
        };
        for (const Case &c : {Case{viewerSide.data(), kHostId, true, QStringLiteral("before the viewer page")},
                              Case{hostSide.data(), QStringLiteral("connectScreen"), false,
                                   QStringLiteral("before the connect screen")}}) {
            // The receiving conversation is removed first, so the message finds none and has to
            // wait in the queue.
            Registry::instance().remove<ChatController>(c.tag);
            hostSending = c.hostSends;
            if (c.hostSends)
                hostSide->sendMessage(ChatController::buildMessage(c.text, kHostId, kViewerId, QDateTime::currentDateTime()));
            else
                viewerSide->sendMessage(ChatController::buildMessage(c.text, kViewerId, kHostId, QDateTime::currentDateTime()));
            QVERIFY2(QTest::qWaitFor([&] { return c.receiver->chatInbox()->pendingCount() == 1; }, 10000),
                     qPrintable(c.text));
            // Registered again under the same key it had before, so the queued message can find
            // it.
            auto *chat = c.tag == kHostId
                ? Registry::instance().put(std::make_unique<ChatController>(kHostId), kHostId)
                : Registry::instance().put(std::make_unique<ChatController>(), c.tag);
            QVERIFY2(QTest::qWaitFor([&] { return hasBubble(chat, c.text); }, 10000), qPrintable(c.text));
            QCOMPARE(c.receiver->chatInbox()->pendingCount(), 0);
        }
    }
};

QTEST_MAIN(TestWiring)
#include "test_wiring.moc"
