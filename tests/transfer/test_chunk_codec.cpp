/*
 * Unit tests for the chunked file-transfer code. They cover chunk arithmetic, the chunk header and
 * frame parser, per-chunk zlib compression, progress numbers and the ProgFile message. They also
 * cover lenient number reading, destination path checks and transfer identity. RecordingLink
 * replaces the transport and keeps every text and chunk. The last test uses it to check that
 * FileStreamCollection's command JSON keeps an exact key order and that a requested file's chunks
 * carry the expected header. Most expectations are literal strings or numbers.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "transfer/chunk_codec.h"
#include "transfer/file_stream.h"
#include "transfer/file_stream_collection.h"
#include "transfer/transfer_link.h"

namespace {
// Captures output instead of sending it; its fixed IDs are the host and remote that the command
// tests see.
class RecordingLink : public TransferLink {
public:
    void sendText(const QString &t) override { texts << t; }
    bool sendFileChunk(const QByteArray &b) override { chunks << b; return true; }
    QString hostPeerId() const override { return QStringLiteral("123456789"); }
    QString remoteId() const override { return QStringLiteral("987654321"); }
    QString remoteDevice() const override { return QStringLiteral("MAC"); }
    QStringList texts;
    QList<QByteArray> chunks;
};
}

class TestChunkCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The chunk size is 60000 throughout. The count is size divided by 60000 rounded up, and the
    // last chunk holds the rest, e.g. 150000 gives 3 chunks with 150000 - 2 * 60000 = 30000 in the
    // last.
    void chunkArithmetic_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("lastChunk");
        QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("one byte") << qint64(1) << qint64(1) << qint64(1);
        QTest::newRow("exactly one") << qint64(60000) << qint64(1) << qint64(60000);
        QTest::newRow("120000") << qint64(120000) << qint64(2) << qint64(60000);
        QTest::newRow("150000") << qint64(150000) << qint64(3) << qint64(30000);
    }
    void chunkArithmetic()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, count);
        QFETCH(qint64, lastChunk);
        QCOMPARE(chunk::chunkCount(size, 60000), count);
        // An empty file has no last chunk to check, but for every row a chunk number past the
        // count must have size 0.
        if (count > 0)
            QCOMPARE(chunk::chunkSize(count, size, 60000), lastChunk);
        QCOMPARE(chunk::chunkSize(count + 1, size, 60000), qint64(0));
    }

    void headerLayout()
    {
        const QByteArray id = "0123456789ABCDEF0123456789ABCDEF";
        // Per the assertions, the header is '1', the caller letter, the 32-byte id, then a
        // zero-padded chunk number and data length, here 000000007 and 000012, for 1 + 1 + 32 + 15
        // = 49 bytes.
        const QByteArray h = chunk::header('H', id, 7, 12);
        QCOMPARE(h.size(), 49);
        QVERIFY(h.startsWith(QByteArray("1H").append(id)));
        QVERIFY(h.endsWith("000000007000012"));
        const QByteArray f = chunk::frame('C', id, 7, QByteArray(12, 'x'));
        const auto parsed = chunk::parseFrame(f);
        QVERIFY(parsed);
        QCOMPARE(parsed->callerType, 'C');
        QCOMPARE(parsed->fileId, QString::fromLatin1(id));
        QCOMPARE(parsed->chunkNumber, qint64(7));
        QCOMPARE(parsed->dataLength, qint64(12));
        QCOMPARE(parsed->data, QByteArray(12, 'x'));
        // Exactly 49 bytes, or another first letter pair: not a chunk.
        QVERIFY(!chunk::parseFrame(f.left(49)));
        // A valid frame whose caller letter is changed to 'X' is rejected.
        QVERIFY(!chunk::parseFrame("1X" + f.mid(2)));
        // A frame of 50 bytes is accepted even though its header declares 12 data bytes.
        QVERIFY(chunk::parseFrame(f.left(50)));
    }

    void zlibPerChunk()
    {
        QByteArray plain;
        // Seven repeating letters compress well, so this checks real deflate output rather than
        // stored blocks.
        for (int i = 0; i < 60000; ++i)
            plain.append(char('a' + i % 7));
        const QByteArray z = chunk::compress(plain);
        QCOMPARE(quint8(z.at(0)), quint8(0x78)); // RFC 1950, 32K window
        QCOMPARE(quint8(z.at(1)), quint8(0x9C)); // default level (6)
        QCOMPARE(*chunk::decompress(z), plain);
        QString err;
        // Half a stream must fail and set err, non-zlib input fails too, and compressing nothing
        // round-trips to an empty array.
        QVERIFY(!chunk::decompress(z.left(z.size() / 2), &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!chunk::decompress("garbage"));
        QCOMPARE(*chunk::decompress(chunk::compress({})), QByteArray());
        // For compressible data, compress and compressFull produce identical bytes.
        QCOMPARE(chunk::compress(plain), chunk::compressFull(plain));
    }

    // Data deflate cannot shrink goes as stored blocks in the same zlib
    // framing: inflates to the original, no bigger than deflate's own output.
    void incompressibleChunks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("full chunk") << 60000;
        QTest::newRow("two stored blocks") << 70000;
        QTest::newRow("small") << 3000;
    }
    void incompressibleChunks()
    {
        QFETCH(int, size);
        QByteArray plain(size, Qt::Uninitialized);
        // A fixed seed keeps the random bytes the same on every run while deflate still cannot
        // shrink them.
        QRandomGenerator rng(5);
        for (char &c : plain)
            c = char(rng.bounded(256));
        const QByteArray z = chunk::compress(plain);
        QCOMPARE(quint8(z.at(0)), quint8(0x78));
        QCOMPARE(quint8(z.at(1)), quint8(0x9C));
        // decompress is given the expected output size here.
        QCOMPARE(*chunk::decompress(z, nullptr, size), plain);
        QVERIFY(z.size() <= chunk::compressFull(plain).size());
        // looksIncompressible is true only from 16384 bytes up, so the 3000-byte row expects false
        // even though its data is random.
        QCOMPARE(chunk::looksIncompressible(plain), size >= 16384);
    }

    // The rows show how progress is derived. bytes is n * 60000 capped at the file size. When the
    // size is known, realLast is size - (count - 1) * 60000, so 150000 gives 30000 and 120000
    // gives 60000. percent follows bytes / size, so chunk 1 of 150000 gives 40 and not 33. With
    // the size unknown, percent comes from n / count, so 1 / 8 = 12.5 becomes 13. With nothing
    // known, or at chunk 0, percent is 0.
    void progFileNumbers_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("realLast");
        QTest::addColumn<qint64>("percent");
        QTest::newRow("150000 chunk 1") << 1LL << 150000LL << 3LL << 60000LL << 30000LL << 40LL;
        QTest::newRow("150000 chunk 3") << 3LL << 150000LL << 3LL << 150000LL << 30000LL << 100LL;
        QTest::newRow("120000 chunk 2") << 2LL << 120000LL << 2LL << 120000LL << 60000LL << 100LL;
        QTest::newRow("size unknown") << 1LL << 0LL << 8LL << 60000LL << 0LL << 13LL; // 12.5 rounds up
        QTest::newRow("nothing known") << 1LL << 0LL << 0LL << 60000LL << 0LL << 0LL;
        QTest::newRow("chunk 0") << 0LL << 150000LL << 3LL << 0LL << 30000LL << 0LL;
    }
    void progFileNumbers()
    {
        QFETCH(qint64, n);
        QFETCH(qint64, size);
        QFETCH(qint64, count);
        QFETCH(qint64, bytes);
        QFETCH(qint64, realLast);
        QFETCH(qint64, percent);
        const auto p = chunk::progress(n, 60000, size, count);
        QCOMPARE(p.bytes, bytes);
        QCOMPARE(p.realLengthLastChunk, realLast);
        QCOMPARE(p.percent, percent);
    }

    // Builds a ProgFile message for chunk 3 of 3 of a 150000-byte file; the expected string fixes
    // the key order and which values are quoted strings and which are plain numbers.
    void progFileMessage()
    {
        FileStream s(nullptr, QStringLiteral("/f.bin"), QStringLiteral("ID"), QStringLiteral("C"),
                     QStringLiteral("/dest"), 1, 60000, QString());
        s.fileSize = 150000;
        s.nChunks.set(3);
        QCOMPARE(FileStreamCollection::buildProgFileMessage(QStringLiteral("C"), 3, s, QStringLiteral("S")),
                 QStringLiteral("{\"Command\":\"ProgFile\",\"CallerType\":\"C\",\"TransferType\":\"S\","
                                "\"FileId\":\"ID\",\"Fname\":\"/f.bin\",\"FileSize\":\"150000\","
                                "\"DestPath\":\"/dest\",\"FileProg\":\"150000\",\"ByteReceive\":\"150000\","
                                "\"MSEcToReceiveChunk\":\"0\",\"RealLengthLastChunk\":\"30000\","
                                "\"OnFileTransfer\":\"1\",\"OnClipboard\":\"0\",\"ChunksSent\":3,"
                                "\"TotalChunks\":3,\"PercentComplete\":100}"));
    }

    // readInt accepts integers, reals truncated toward zero (59999.9 gives 59999) and numeric
    // strings; unreadable text or a missing key gives the default, 60000.
    void lenientNumbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("lung");
        QTest::newRow("integer") << "{\"LungChunk\":60000}" << 60000LL;
        QTest::newRow("real") << "{\"LungChunk\":60000.0}" << 60000LL;
        QTest::newRow("real truncated") << "{\"LungChunk\":59999.9}" << 59999LL;
        QTest::newRow("text") << "{\"LungChunk\":\"60000\"}" << 60000LL;
        QTest::newRow("bad text") << "{\"LungChunk\":\"many\"}" << 60000LL;
        QTest::newRow("missing") << "{}" << 60000LL;
    }
    void lenientNumbers()
    {
        QFETCH(QString, json);
        QFETCH(qint64, lung);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(FileStreamCollection::parseFiles_readInt(o, QStringLiteral("LungChunk"), 60000), lung);
        // readPipeInt rejects trailing non-digits but tolerates surrounding spaces.
        QVERIFY(!chunk::readPipeInt(QStringLiteral("12a")));
        QCOMPARE(*chunk::readPipeInt(QStringLiteral(" 12 ")), 12LL);
    }

    void destPathAndIdentity()
    {
        // Backslashes become slashes and doubled separators collapse to one, leaving a single
        // trailing slash.
        QCOMPARE(chunk::normaliseDestPath(QStringLiteral("C:\\Temp\\\\")), QStringLiteral("C:/Temp/"));
        QCOMPARE(chunk::normaliseDestPath(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a"));
        // The expected id is a fixed 32-character string for these inputs, so any change in how
        // the id is derived fails here; the euro sign puts a non-ASCII character in the name.
        QCOMPARE(chunk::transferId(QStringLiteral("/a/b\u20AC.txt"), QStringLiteral("/tmp"),
                                   QStringLiteral("123456789"), QStringLiteral("987654321")),
                 QStringLiteral("F41159295070CD38A69A6165AE8D6B4E"));
        // The expected text is four digits of year, then two digits each of month, day, hour,
        // minute and second, with no separators.
        QCOMPARE(chunk::lastWriteText(QDateTime(QDate(2024, 3, 2), QTime(9, 5, 7))), QStringLiteral("20240302090507"));
    }

    // safeTarget joins destination, sub folder and name. It returns nothing when a part is '..',
    // when the name is empty or contains a slash, or when a part has backslashes or a drive
    // prefix; '.' parts are dropped.
    void safeTargets_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result"); // "" = refused
        QTest::newRow("plain") << "/tmp/in" << "/" << "a.txt" << "/tmp/in/a.txt";
        QTest::newRow("sub folder") << "/tmp/in" << "/docs/sub/" << "a.txt" << "/tmp/in/docs/sub/a.txt";
        QTest::newRow("trailing slash") << "/tmp/in/" << "" << "a.txt" << "/tmp/in/a.txt";
        QTest::newRow("dot part") << "/tmp/in" << "/./x/" << "a.txt" << "/tmp/in/x/a.txt";
        QTest::newRow("dotdot sub") << "/tmp/in" << "/../../etc/" << "passwd" << "";
        QTest::newRow("dotdot name") << "/tmp/in" << "/" << ".." << "";
        QTest::newRow("empty name") << "/tmp/in" << "/" << "" << "";
        QTest::newRow("slash in name") << "/tmp/in" << "/" << "a/b" << "";
        QTest::newRow("backslash part") << "/tmp/in" << "/..\\..\\/" << "a" << "";
        QTest::newRow("drive part") << "/tmp/in" << "/C:/" << "a" << "";
    }
    void safeTargets()
    {
        QFETCH(QString, dest);
        QFETCH(QString, sub);
        QFETCH(QString, name);
        QFETCH(QString, result);
        const auto t = chunk::safeTarget(dest, sub, name);
        QCOMPARE(t.value_or(QString()), result);
    }

    // Offers a 120000-byte file, requests a remote one, then answers a pipe-separated SendMeFile.
    // The JSON after the leading '0' is compared byte for byte, so key order is part of what is
    // tested.
    void commandsKeepTheirKeyOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(120000, 'z'));
        f.close();
        RecordingLink link;
        FileStreamCollection c;
        c.setLink(&link);
        c.offerFile(path, QStringLiteral("/remote"), 120000);
        QCOMPARE(link.texts.last(),
                 QStringLiteral("0{\"Command\":\"ReceiveFile\",\"Fname\":\"%1\",\"DestPath\":\"/remote\","
                                "\"FileSize\":120000,\"Attempt\":1,\"LungChunk\":60000,\"OnFileTransfer\":\"1\","
                                "\"OnClipboard\":\"0\"}")
                     .arg(path));
        const QString id = c.requestFile(QStringLiteral("/r/x.txt"), QStringLiteral("/l"), dir.path());
        QCOMPARE(link.texts.last(),
                 QStringLiteral("0{\"Command\":\"SendMeFile\",\"CallerType\":\"C\",\"FileId\":\"%1\","
                                "\"Fname\":\"/r/x.txt\",\"DestPath\":\"/l\",\"LungChunk\":60000,"
                                "\"FileCompression\":\"ZLIB\",\"OnFileTransfer\":\"1\",\"OnClipboard\":\"0\","
                                "\"Attempt\":1}")
                     .arg(id));
        // The other end asks for the file: InfoFile, keys in order, with the SHA-256.
        c.parseFiles(QStringLiteral("0|SendMeFile|H|%1|0123456789ABCDEF0123456789ABCDEF|/dst|1|60000").arg(path));
        const QString info = link.texts.last();
        QVERIFY2(info.startsWith(QStringLiteral("0{\"Command\":\"InfoFile\",\"CallerType\":\"H\",\"FileId\":"
                                                "\"0123456789ABCDEF0123456789ABCDEF\",\"NChunks\":2,\"FCheckSum\":\"")),
                 qPrintable(info));
        // 120000 splits evenly into two 60000-byte chunks, and in that case FLastChunkSize is 0
        // rather than 60000.
        QVERIFY(info.contains(QStringLiteral("\",\"FileSize\":120000,\"FLastChunkSize\":0,\"FileInUse\":\"0\","
                                             "\"FileAttribute\":\"38\",\"FLastWrite\":\"")));
        QVERIFY(info.endsWith(QStringLiteral("\",\"FileCompression\":\"ZLIB\",\"OnFileTransfer\":\"1\"}")));
        FileStream *s = c.getFile(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
        QVERIFY(s);
        // Chunk 2 is the last of two full 60000-byte chunks, and its compressed form inflates back
        // to the same bytes.
        QCOMPARE(s->getChunk(2).size(), 60000);
        QCOMPARE(*chunk::decompress(s->getChunkCompressed(2)), QByteArray(60000, 'z'));
        QVERIFY(s->sendFile(2));
        // sendFile hands the frame to the link; its header begins with '1H', the file id and the
        // zero-padded chunk number 2.
        QVERIFY(link.chunks.last().startsWith("1H0123456789ABCDEF0123456789ABCDEF000000002"));
    }
};

QTEST_GUILESS_MAIN(TestChunkCodec)
#include "test_chunk_codec.moc"
