// Two FileStreamCollections back to back over an in-process wire: downloads
// and uploads verified by SHA-256, a lossy file channel, refused names and a
// damaged file.
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "loop_wire.h"
#include "transfer/chunk_codec.h"
#include "transfer/file_stream_collection.h"

namespace {
// Returns the file's SHA-256 in hex, or an empty array when the file cannot be opened.
QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Writes `size` bytes: random (incompressible) or text-like.
void writeFile(const QString &path, qint64 size, bool random, quint32 seed = 7)
{
    // A failed QVERIFY here returns only from this helper, after the failure has been recorded.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Seeded, so the same seed always produces the same bytes.
    QRandomGenerator rng(seed);
    // A single 1 MiB buffer is reused. For 3 MiB + 17 bytes the loop writes three full blocks and
    // then 17 bytes.
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        // The random branch refills the whole block on every round, even when fewer bytes are
        // written.
        if (random)
            rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        else
            for (int i = 0; i < n; ++i)
                block[i] = char('a' + (i * 31 + left) % 23);
        f.write(block.constData(), n);
        left -= n;
    }
}

// The chained assignments and the shared notice hook give both ends the same settings. Only the
// viewer's progress reports are recorded.
struct Ends {
    // "viewer" is the control, "host" the end being viewed.
    LoopWire viewerWire{QStringLiteral("111111111"), QStringLiteral("111111111")};
    LoopWire hostWire{QStringLiteral("222222222"), QStringLiteral("333333333")};
    FileStreamCollection viewer, host;
    QStringList viewerDone, hostDone, viewerFailed, hostFailed, notices;
    QList<TransferReport> reports;
    Ends(const QString &temp)
    {
        // No forwarding lambda is given here, unlike in the file browser test; each wire is
        // connected to the collection at its far end.
        viewerWire.connectTo(&host);
        hostWire.connectTo(&viewer);
        viewer.setLink(&viewerWire);
        host.setLink(&hostWire);
        viewer.servesOnlyOffered = true;
        viewer.tempFolder = temp + QStringLiteral("/viewer-tmp");
        host.tempFolder = temp + QStringLiteral("/host-tmp");
        // Both ends get the same 300 ms stall interval.
        viewer.stallIntervalMs = host.stallIntervalMs = 300;
        viewer.completed = [this](const QString &, const QString &p) { viewerDone << p; };
        host.completed = [this](const QString &, const QString &p) { hostDone << p; };
        // Failures are recorded by transfer id; the success checks below require both of these
        // lists to stay empty.
        viewer.failed = [this](const QString &id, const QString &) { viewerFailed << id; };
        host.failed = [this](const QString &id, const QString &) { hostFailed << id; };
        viewer.notice = host.notice = [this](const QString &t, int) { notices << t; };
        viewer.report = [this](const TransferReport &r) { reports << r; };
    }
};
}

class TestTransferLoop : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString p(const QString &rel) const { return m_dir.filePath(rel); }

private Q_SLOTS:
    // The rows cover an empty file, a compressible 120000-byte file, 50 MiB of random data, and a
    // random file that is not a whole number of MiB sent over wires that drop and swap 5% of
    // chunks.
    void transfersBothWays_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("random");
        QTest::addColumn<double>("drop");
        QTest::newRow("empty") << qint64(0) << false << 0.0;
        QTest::newRow("120000") << qint64(120000) << false << 0.0;
        QTest::newRow("50 MB incompressible") << qint64(50) * 1024 * 1024 << true << 0.0;
        QTest::newRow("lossy 3 MB") << qint64(3) * 1024 * 1024 + 17 << true << 0.05;
    }
    void transfersBothWays()
    {
        QFETCH(qint64, size);
        QFETCH(bool, random);
        QFETCH(double, drop);
        // The data tag, with spaces made into underscores, names the row's own folder.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        Ends e(p(tag));
        // The drop rate is also used as the swap rate, so the lossless rows neither drop nor
        // reorder.
        e.viewerWire.dropRate = e.hostWire.dropRate = drop;
        e.viewerWire.swapRate = e.hostWire.swapRate = drop;

        // Download: the host's file lands in the viewer's folder.
        const QString remoteFile = p(tag + QStringLiteral("/host-files/data.bin"));
        writeFile(remoteFile, size, random);
        const QString localFolder = p(tag + QStringLiteral("/viewer-in"));
        e.viewer.requestFile(remoteFile, localFolder, QString());
        QTRY_COMPARE_WITH_TIMEOUT(e.viewerDone.size(), 1, 120000);
        // The file lands in the local folder under its source's base name.
        QCOMPARE(e.viewerDone.first(), localFolder + QStringLiteral("/data.bin"));
        QCOMPARE(QFileInfo(e.viewerDone.first()).size(), size);
        QCOMPARE(sha256Of(e.viewerDone.first()), sha256Of(remoteFile));
        // The last progress report of the download reads 100%.
        QCOMPARE(e.reports.last().percent, 100.0);

        // Upload: the viewer's file lands in the host's folder.
        const QString localFile = p(tag + QStringLiteral("/viewer-files/up.bin"));
        writeFile(localFile, size, random, 99);
        const QString remoteFolder = p(tag + QStringLiteral("/host-in"));
        // The upload is offered with its size. The host must then ask for it, which the viewer
        // permits because it offered the file.
        e.viewer.offerFile(localFile, remoteFolder, size);
        QTRY_COMPARE_WITH_TIMEOUT(e.hostDone.size(), 1, 120000);
        QCOMPARE(e.hostDone.first(), remoteFolder + QStringLiteral("/up.bin"));
        QCOMPARE(sha256Of(e.hostDone.first()), sha256Of(localFile));
        QVERIFY(e.viewerFailed.isEmpty() && e.hostFailed.isEmpty());
        // Proves the lossy row really lost chunks; otherwise it would only repeat a lossless run.
        if (drop > 0)
            QVERIFY(e.viewerWire.chunksDropped + e.hostWire.chunksDropped > 0);
        // Temporary files do not stay behind.
        QCOMPARE(QDir(e.viewer.tempFolder).entryList(QDir::Files).size(), 0);
        QCOMPARE(QDir(e.host.tempFolder).entryList(QDir::Files).size(), 0);
        // Each row removes its big files once it is done with them.
        QFile::remove(remoteFile);
        QFile::remove(localFile);
        QFile::remove(e.viewerDone.first());
        QFile::remove(e.hostDone.first());
    }

    void refusesNamesOutsideTheDestination()
    {
        Ends e(p(QStringLiteral("names")));
        // A "ReceiveFile" whose name is ".." gets no "SendMeFile".
        e.host.parseFiles(QStringLiteral("0{\"Command\":\"ReceiveFile\",\"Fname\":\"/x/..\",\"DestPath\":\"%1\","
                                         "\"FileSize\":5,\"Attempt\":1,\"LungChunk\":60000}")
                              .arg(p(QStringLiteral("names/in"))));
        // Refused outright: no receiving stream, no message back, and exactly one notice.
        QCOMPARE(e.host.receivingCount(), 0);
        QVERIFY(e.hostWire.sentTexts.isEmpty());
        QCOMPARE(e.notices.size(), 1);

        // A download whose path climbs out of the folder shown is refused at completion.
        const QString base = p(QStringLiteral("names/host/share"));
        writeFile(p(QStringLiteral("names/host/secret.txt")), 10, false);
        QDir().mkpath(base);
        // The folder shown on the viewer. The requested path below resolves to
        // names/host/secret.txt, which lies outside it.
        e.viewer.remoteFolder = [base] { return base; };
        const QString climbing = base + QStringLiteral("/../../host/secret.txt");
        e.viewer.requestFile(climbing, p(QStringLiteral("names/viewer-in")), QString());
        // The data still travels, but the completion check fails the transfer instead of
        // delivering the file.
        QTRY_COMPARE_WITH_TIMEOUT(e.viewerFailed.size(), 1, 10000);
        QVERIFY(e.viewerDone.isEmpty());
        // No ".part" file is left anywhere, neither beside the source nor in the viewer's
        // temporary folder.
        QVERIFY(!QFileInfo::exists(p(QStringLiteral("names/host/secret.txt.part"))));
        QCOMPARE(QDir(e.viewer.tempFolder).entryList(QDir::Files).size(), 0);

        // The viewing end serves only files it offered.
        writeFile(p(QStringLiteral("names/viewer-private.txt")), 10, false);
        const int before = e.viewerWire.sentTexts.size();
        // A "SendMeFile" for a file the viewer never offered. With servesOnlyOffered set, it opens
        // no stream and sends nothing.
        e.viewer.parseFiles(QStringLiteral("0{\"Command\":\"SendMeFile\",\"CallerType\":\"H\",\"FileId\":"
                                           "\"0123456789ABCDEF0123456789ABCDEF\",\"Fname\":\"%1\",\"DestPath\":\"/\","
                                           "\"LungChunk\":60000,\"Attempt\":1}")
                                .arg(p(QStringLiteral("names/viewer-private.txt"))));
        QCOMPARE(e.viewer.sendingCount(), 0);
        QCOMPARE(e.viewerWire.sentTexts.size(), before);
    }

    void damagedFileIsNotKept()
    {
        // A sender whose checksum does not match its data.
        LoopWire toNowhere(QStringLiteral("1"), QStringLiteral("2"));
        // `dummy` only absorbs what the receiver sends back.
        FileStreamCollection receiver;
        FileStreamCollection dummy;
        toNowhere.connectTo(&dummy);
        receiver.setLink(&toNowhere);
        receiver.tempFolder = p(QStringLiteral("damaged/tmp"));
        QList<TransferReport> reports;
        receiver.report = [&](const TransferReport &r) { reports << r; };
        const QString dest = p(QStringLiteral("damaged/in"));
        receiver.parseFiles(QStringLiteral("0|ReceiveFile|/src/a.txt|%1|1|60000").arg(dest));
        QCOMPARE(receiver.receivingCount(), 1);
        // Rebuilt from the source, the destination and the wire's two ids, the same way the
        // receiver builds its own, so the test can address that transfer.
        const QString id = chunk::transferId(QStringLiteral("/src/a.txt"), dest, QStringLiteral("1"), QStringLiteral("2"));
        QVERIFY(receiver.getReceiving(id));
        const QByteArray data = "hello world";
        // A 64-character checksum that does not belong to the data. Size and last chunk size are
        // 11, the length of "hello world".
        receiver.parseFiles(QStringLiteral("0{\"Command\":\"InfoFile\",\"CallerType\":\"H\",\"FileId\":\"%1\","
                                           "\"NChunks\":\"1\",\"FCheckSum\":\"%2\",\"FileSize\":11.0,"
                                           "\"FLastChunkSize\":11}")
                                .arg(id, QString(64, QLatin1Char('0'))));
        // A single binary chunk, number 1, tagged 'H' and carrying the id; the `true` flag marks
        // the payload as binary.
        receiver.parseFiles(chunk::frame('H', id.toLatin1(), 1, chunk::compress(data)), true);
        QVERIFY(!reports.isEmpty());
        // A percent of -1 reports the failed verification.
        QCOMPARE(reports.last().percent, -1.0);
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/a.txt")));
        // The receiver tells the sender with "VerFFailed", followed by 'H' and the transfer id.
        QVERIFY(toNowhere.sentTexts.last().startsWith(QStringLiteral("0|VerFFailed|H|") + id));

        // The same with an empty checksum (an older sender) is accepted.
        receiver.parseFiles(QStringLiteral("0|ReceiveFile|/src/b.txt|%1|1|60000").arg(dest));
        const QString id2 = chunk::transferId(QStringLiteral("/src/b.txt"), dest, QStringLiteral("1"), QStringLiteral("2"));
        // The pipe form of "InfoFile": the checksum field between "1" and "11" is empty.
        receiver.parseFiles(QStringLiteral("0|InfoFile|H|%1|1||11|11|0|38").arg(id2));
        receiver.parseFiles(chunk::frame('H', id2.toLatin1(), 1, chunk::compress(data)), true);
        QCOMPARE(reports.last().percent, 100.0);
        QFile f(dest + QStringLiteral("/b.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), data);
    }
};

// No widgets are used here, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestTransferLoop)
#include "test_transfer_loop.moc"
