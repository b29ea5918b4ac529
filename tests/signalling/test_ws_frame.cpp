/*
 * Unit tests for the ws frame helpers: encodeFrame and encodeClientFrame for outgoing masked
 * frames, closePayload and parseClosePayload for close bodies, and FrameReader for incoming bytes.
 * The reader turns fed bytes into a list of events, which describe renders as one string so that
 * each data row can state the events it expects. Every reader row is fed once whole and once byte
 * by byte, so splitting input must never change the result.
 */
#include <QtTest>

#include "signalling/ws_frame.h"

using namespace ws;
using Kind = FrameReader::Event::Kind;

namespace {
// An unmasked frame as a server sends it.
QByteArray sf(int b0, const QByteArray &payload, int lenForm = 0)
{
    // lenForm 0 picks the shortest length form, while 16 or 64 force the longer forms even for
    // short payloads; for example "x" with 16 gives the first byte, 126, then 0 and 1, then "x".
    QByteArray out;
    out.append(char(b0));
    const quint64 len = quint64(payload.size());
    if (lenForm == 0 && len < 126) {
        out.append(char(len));
    } else if (lenForm == 16 || (lenForm == 0 && len <= 0xFFFF)) {
        out.append(char(126));
        out.append(char(len >> 8));
        out.append(char(len & 0xFF));
    } else {
        out.append(char(127));
        // The 64-bit length is written most significant byte first.
        for (int s = 56; s >= 0; s -= 8)
            out.append(char((len >> s) & 0xFF));
    }
    return out + payload;
}
QByteArray maskedFrame(int b0, const QByteArray &payload)
{
    // The low four bits of b0 give the opcode and the top bit the final flag; the fixed mask
    // produces the masked frames a server must not send.
    return encodeFrame(Opcode(b0 & 0x0F), payload, b0 & 0x80, {1, 2, 3, 4});
}
QString describe(const std::vector<FrameReader::Event> &evs)
{
    QStringList out;
    for (const auto &e : evs) {
        switch (e.kind) {
        case Kind::Text: out << QStringLiteral("T:") + e.text; break;
        case Kind::Binary: out << QStringLiteral("B:%1").arg(e.payload.size()); break;
        case Kind::Ping: out << QStringLiteral("PING:") + QString::fromLatin1(e.payload); break;
        case Kind::Pong: out << QStringLiteral("PONG"); break;
        case Kind::Close:
            // A close renders as code or "none", then reason, then 1 or 0 for valid, for example
            // "CLOSE:1000:bye:1".
            out << QStringLiteral("CLOSE:%1:%2:%3")
                       .arg(e.close.code ? QString::number(*e.close.code) : QStringLiteral("none"), e.close.reason)
                       .arg(e.close.valid ? 1 : 0);
            break;
        case Kind::Dropped: out << QStringLiteral("DROP"); break;
        case Kind::Fatal: out << QStringLiteral("FATAL"); break;
        }
    }
    return out.join(QLatin1Char(' '));
}
}

class TestWsFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeLengthForms_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("headerLen");
        // The header is 2 bytes plus 4 mask bytes up to 125, 2 more for the 16-bit length up to
        // 65535, and 8 more beyond that.
        QTest::newRow("0") << 0 << 6;
        QTest::newRow("125") << 125 << 6;
        QTest::newRow("126") << 126 << 8;
        QTest::newRow("65535") << 65535 << 8;
        QTest::newRow("65536") << 65536 << 14;
        QTest::newRow("100000") << 100000 << 14;
    }
    void encodeLengthForms()
    {
        QFETCH(int, len);
        QFETCH(int, headerLen);
        QByteArray payload(len, 'x');
        const QByteArray f = encodeFrame(Opcode::Text, payload, true, {0xA1, 0xB2, 0xC3, 0xD4});
        QCOMPARE(f.size(), len + headerLen);
        QCOMPARE(quint8(f[0]), quint8(0x81));
        QVERIFY(quint8(f[1]) & 0x80);   // client frames are masked
        // unmask and compare
        const QByteArray mask = f.mid(headerLen - 4, 4);
        QCOMPARE(mask, QByteArray("\xA1\xB2\xC3\xD4", 4));
        QByteArray body = f.mid(headerLen);
        for (int i = 0; i < body.size(); ++i)
            body[i] = char(body[i] ^ mask[i & 3]);
        QCOMPARE(body, payload);
    }

    void randomMaskDiffers()
    {
        const QByteArray a = encodeClientFrame(Opcode::Text, "same");
        QByteArray b;
        // Tries up to five more times, so a single chance match of two random masks does not fail
        // the test.
        for (int i = 0; i < 5 && (b.isEmpty() || b == a); ++i)
            b = encodeClientFrame(Opcode::Text, "same");
        QVERIFY(a != b);
    }

    void closePayloads()
    {
        QCOMPARE(closePayload(std::nullopt), QByteArray());
        QCOMPARE(closePayload(1000, QStringLiteral("bye")), QByteArray("\x03\xe8" "bye", 5));
        // The reason is cut so the body fits the 125-byte control-frame limit; 200 two-byte
        // characters would otherwise make 400 bytes plus the code.
        QVERIFY(closePayload(1000, QString(200, QChar(0xE9))).size() <= 125);
        const auto c = parseClosePayload(QByteArray("\x03\xe9", 2));
        QCOMPARE(*c.code, 1001);
        QVERIFY(c.valid);
        // A one-byte body cannot hold a two-byte code and is invalid; an empty body gives no code
        // at all.
        QVERIFY(!parseClosePayload(QByteArray("\x03", 1)).valid);
        QVERIFY(!parseClosePayload(QByteArray("\x03\xed", 2)).valid);   // 1005 is not for the wire
        QVERIFY(!parseClosePayload(QByteArray("\x03\xe8\xff", 3)).valid);
        QVERIFY(!parseClosePayload({}).code.has_value());
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("events");
        const QByteArray ok = sf(0x81, "ok");
        QTest::newRow("text") << ok << "T:ok";
        QTest::newRow("empty text") << sf(0x81, "") << "T:";
        QTest::newRow("binary") << sf(0x82, "abc") << "B:3";
        QTest::newRow("fragmented") << sf(0x01, "he") + sf(0x00, "ll") + sf(0x80, "o") << "T:hello";
        QTest::newRow("ping between fragments")
            << sf(0x01, "a") + sf(0x89, "p") + sf(0x80, "b") << "PING:p T:ab";
        QTest::newRow("pong") << sf(0x8A, "") << "PONG";
        QTest::newRow("close with code") << sf(0x88, QByteArray("\x03\xe8" "bye", 5)) << "CLOSE:1000:bye:1";
        QTest::newRow("close without code") << sf(0x88, "") << "CLOSE:none::1";
        QTest::newRow("close one byte") << sf(0x88, "x") << "CLOSE:none::0";
        QTest::newRow("16-bit length forced") << sf(0x81, "x", 16) + ok << "T:x T:ok";
        QTest::newRow("64-bit length forced") << sf(0x81, "x", 64) + ok << "T:x T:ok";
        // Each faulty frame yields one DROP, and the reader carries on, so the following "ok"
        // still arrives.
        QTest::newRow("reserved bits") << sf(0xC1, "zz") + ok << "DROP T:ok";
        QTest::newRow("unknown opcode") << sf(0x83, "zz") + ok << "DROP T:ok";
        QTest::newRow("unknown control opcode") << sf(0x8B, "zz") + ok << "DROP T:ok";
        QTest::newRow("fragmented ping") << sf(0x09, "zz") + ok << "DROP T:ok";
        QTest::newRow("long ping") << sf(0x89, QByteArray(126, 'p')) + ok << "DROP T:ok";
        QTest::newRow("masked from server") << maskedFrame(0x81, "zz") + ok << "DROP T:ok";
        QTest::newRow("continuation alone") << sf(0x80, "zz") + ok << "DROP T:ok";
        // A new text frame while a fragmented message is still open drops the unfinished message.
        QTest::newRow("interrupted message") << sf(0x01, "a") + ok << "DROP T:ok";
        QTest::newRow("invalid utf-8") << sf(0x81, "\xc3\x28") + ok << "DROP T:ok";
        // UTF-8 is checked on the joined message, so a character split across two fragments is
        // accepted.
        QTest::newRow("utf-8 split over fragments") << sf(0x01, "\xc3") + sf(0x80, "\xa9") << QStringLiteral("T:é");
        // A fatal length stops reading, so the "ok" frame that follows is never reported.
        QTest::newRow("top length bit") << QByteArray("\x81\x7f\x80\x00\x00\x00\x00\x00\x00\x01", 10) + ok << "FATAL";
    }
    void reader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, events);
        // whole
        FrameReader r;
        QCOMPARE(describe(r.feed(bytes)), events);
        // byte by byte gives the same
        FrameReader r2;
        std::vector<FrameReader::Event> all;
        for (char c : bytes) {
            auto evs = r2.feed(QByteArray(1, c));
            all.insert(all.end(), evs.begin(), evs.end());
        }
        QCOMPARE(describe(all), events);
    }

    void tooBigMessageIsSkipped()
    {
        // With a 10-byte message limit, the 8+8+2 fragmented message is dropped once as a whole,
        // the 11-byte frame is dropped, and the final "ok" still comes through.
        FrameReader r(10);
        const QByteArray bytes = sf(0x01, QByteArray(8, 'a')) + sf(0x00, QByteArray(8, 'b')) + sf(0x80, "cc")
                                 + sf(0x81, QByteArray(11, 'd')) + sf(0x81, "ok");
        QCOMPARE(describe(r.feed(bytes)), QStringLiteral("DROP DROP T:ok"));
    }

    void bigPayloads_data()
    {
        QTest::addColumn<int>("len");
        // Sizes on both sides of the 126 and 65536 length-form boundaries, plus one well above.
        for (int n : {125, 126, 65535, 65536, 200000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void bigPayloads()
    {
        QFETCH(int, len);
        FrameReader r;
        const auto evs = r.feed(sf(0x81, QByteArray(len, 'q')));
        QCOMPARE(int(evs.size()), 1);
        QCOMPARE(evs[0].text.size(), len);
    }
};

QTEST_GUILESS_MAIN(TestWsFrame)
#include "test_ws_frame.moc"
