/*
 * Unit tests for session helpers that need no network: SDP rewriting, the stats summary and report
 * lines, which channel and encoding a message prefix selects, display entry parsing and capture
 * constraints, ICE server lists, elapsed-time text and the adaptive rate controller. Each
 * data-driven check pairs a *_data slot that fills QTest rows with a slot that fetches one row at
 * a time and compares.
 */
#include <QTest>

#include "session/host.h"
#include "session/rate_control.h"
#include "session/sdp_fix.h"
#include "session/session.h"
#include "session/stats_report.h"

namespace {
// Builds a minimal SDP around the given video section: session header and BUNDLE of mids 0 and 1,
// the video lines, then the data-channel m-line with mid 1, joined by CRLF with a trailing CRLF.
// Input and expected output share this frame, so only the video lines differ between them.
QString sdp(const QStringList &video)
{
    QStringList l{QStringLiteral("v=0"), QStringLiteral("o=- 1 0 IN IP4 0.0.0.0"), QStringLiteral("s=-"),
                  QStringLiteral("t=0 0"), QStringLiteral("a=group:BUNDLE 0 1")};
    l << video;
    l << QStringLiteral("m=application 9 UDP/DTLS/SCTP webrtc-datachannel") << QStringLiteral("a=mid:1");
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
}  // namespace

class TestSessionUnits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row holds the video section given to the rewriter and the video section expected back;
    // an empty expected list means the output must equal the input exactly.
    void fixSdp_data()
    {
        QTest::addColumn<QStringList>("video");
        QTest::addColumn<QStringList>("expected");   // empty: unchanged byte for byte
        const QStringList mixed{
            QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 98 96 97 102 127"),
            QStringLiteral("a=mid:0"),
            QStringLiteral("a=rtpmap:98 VP9/90000"),
            QStringLiteral("a=rtcp-fb:98 nack"),
            QStringLiteral("a=rtpmap:96 VP8/90000"),
            QStringLiteral("a=rtcp-fb:96 nack pli"),
            QStringLiteral("a=rtcp-fb:* transport-cc"),
            QStringLiteral("a=rtpmap:97 rtx/90000"),
            QStringLiteral("a=fmtp:97 apt=96"),
            QStringLiteral("a=rtpmap:102 H264/90000"),
            QStringLiteral("a=fmtp:102 profile-level-id=42e01f"),
            QStringLiteral("a=rtpmap:127 rtx/90000"),
            QStringLiteral("a=fmtp:127 apt=102"),
            QStringLiteral("a=sendrecv"),
        };
        // The row keeps payload types 96 (VP8) and 97 (its rtx, apt=96) and drops 98 (VP9), 102
        // (H264) and 127 (rtx for 102) with their rtcp-fb and fmtp lines. The m-line list shrinks
        // from "98 96 97 102 127" to "96 97" in the original order, and the wildcard rtcp-fb, mid
        // and direction lines stay.
        QTest::newRow("vp8, rtx, vp9, h264") << mixed << QStringList{
            QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 96 97"),
            QStringLiteral("a=mid:0"),
            QStringLiteral("a=rtpmap:96 VP8/90000"),
            QStringLiteral("a=rtcp-fb:96 nack pli"),
            QStringLiteral("a=rtcp-fb:* transport-cc"),
            QStringLiteral("a=rtpmap:97 rtx/90000"),
            QStringLiteral("a=fmtp:97 apt=96"),
            QStringLiteral("a=sendrecv"),
        };
        // With no VP8 in the offer the row expects the SDP untouched rather than an m-line left
        // with no payload types.
        QTest::newRow("no vp8") << QStringList{QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 98"),
                                               QStringLiteral("a=rtpmap:98 VP9/90000")}
                                << QStringList{};
        // The rtx fmtp comes before its rtpmap and before the VP8 entry, "apt=" is not the first
        // fmtp parameter, and the codec name is lower case; the row still expects 100 and its rtx
        // 101 kept and only 98 removed.
        QTest::newRow("rtx before vp8 entry") << QStringList{
            QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 100 101 98"),
            QStringLiteral("a=fmtp:101 x=1;apt=100"),
            QStringLiteral("a=rtpmap:101 rtx/90000"),
            QStringLiteral("a=rtpmap:98 VP9/90000"),
            QStringLiteral("a=rtpmap:100 vp8/90000"),
        } << QStringList{
            QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 100 101"),
            QStringLiteral("a=fmtp:101 x=1;apt=100"),
            QStringLiteral("a=rtpmap:101 rtx/90000"),
            QStringLiteral("a=rtpmap:100 vp8/90000"),
        };
    }
    // Checks both entry points: the text rewriter and the SessionDescription overload, which must
    // keep the type and carry the same rewritten text.
    void fixSdp()
    {
        QFETCH(QStringList, video);
        QFETCH(QStringList, expected);
        const QString in = sdp(video);
        const QString out = fixSdpText(in);
        QCOMPARE(out, expected.isEmpty() ? in : sdp(expected));
        const rtc::SessionDescription d = ::fixSdp({QStringLiteral("offer"), in});
        QCOMPARE(d.type, QStringLiteral("offer"));
        QCOMPARE(d.sdp, out);
        // An empty SDP string must come back empty from the description overload.
        QCOMPARE(::fixSdp({QStringLiteral("offer"), QString()}).sdp, QString());
    }

    // Each row is one inbound video stats entry and the summary line expected for it. The rows pin
    // the grading: 25 fps with 3 lost gives media, 0 lost with jitter 0.2 gives bassa, 5 fps gives
    // bassa, 12 fps gives media, 11 lost gives bassa.
    void stats_data()
    {
        QTest::addColumn<QVariantMap>("inbound");
        QTest::addColumn<QString>("summary");
        // Tags a map as an inbound-rtp video entry so each row lists only the measured fields.
        auto in = [](QVariantMap m) {
            m.insert(QStringLiteral("type"), QStringLiteral("inbound-rtp"));
            m.insert(QStringLiteral("kind"), QStringLiteral("video"));
            return m;
        };
        QTest::newRow("fps 25, lost 3") << in({{QStringLiteral("framesPerSecond"), 25}, {QStringLiteral("packetsLost"), 3}})
                                        << QStringLiteral("FPS: 25 - Quality:media");
        QTest::newRow("lost 0, jitter 0.2") << in({{QStringLiteral("framesPerSecond"), 25},
                                                   {QStringLiteral("packetsLost"), 0},
                                                   {QStringLiteral("jitter"), 0.2}})
                                            << QStringLiteral("FPS: 25 - Quality:bassa");
        QTest::newRow("fps 5") << in({{QStringLiteral("framesPerSecond"), 5}}) << QStringLiteral("FPS: 5 - Quality:bassa");
        QTest::newRow("fps 12") << in({{QStringLiteral("framesPerSecond"), 12}}) << QStringLiteral("FPS: 12 - Quality:media");
        QTest::newRow("lost 11") << in({{QStringLiteral("framesPerSecond"), 30}, {QStringLiteral("packetsLost"), 11}})
                                 << QStringLiteral("FPS: 30 - Quality:bassa");
        // A non-numeric frame rate shows as 0 and, like the empty map in the next row, grades
        // alta.
        QTest::newRow("fps text") << in({{QStringLiteral("framesPerSecond"), QStringLiteral("abc")}})
                                  << QStringLiteral("FPS: 0 - Quality:alta");
        QTest::newRow("nothing") << in({}) << QStringLiteral("FPS: 0 - Quality:alta");
    }
    // Feeds a codec entry, an outbound entry and the row's inbound entry, with both RTP entries
    // pointing to the codec by codecId "c1", and checks the returned summary and the text lines
    // written through the pointer.
    void stats()
    {
        QFETCH(QVariantMap, inbound);
        QFETCH(QString, summary);
        QVariantMap codec{{QStringLiteral("type"), QStringLiteral("codec")},
                          {QStringLiteral("id"), QStringLiteral("c1")},
                          {QStringLiteral("mimeType"), QStringLiteral("video/VP8")}};
        // The inbound entry needs the same codecId so its codec line can be resolved too.
        inbound.insert(QStringLiteral("codecId"), QStringLiteral("c1"));
        QVariantMap outbound{{QStringLiteral("type"), QStringLiteral("outbound-rtp")},
                             {QStringLiteral("kind"), QStringLiteral("video")},
                             {QStringLiteral("frameWidth"), 1280},
                             {QStringLiteral("frameHeight"), 720},
                             {QStringLiteral("codecId"), QStringLiteral("c1")}};
        QStringList lines;
        QCOMPARE(parseAndDisplayStats({codec, outbound, inbound}, &lines), summary);
        // The outbound section is expected first even though the codec entry comes first in the
        // input list.
        QCOMPARE(lines.first(), QStringLiteral("=== OUTBOUND-RTP (encoder) ==="));
        QCOMPARE(lines.at(1), QStringLiteral("frameWidth: 1280, frameHeight: 720"));
        // The mime type appears only in the codec entry, so this line shows that codecId was
        // followed to it.
        QVERIFY(lines.contains(QStringLiteral("codec: video/VP8")));
        // Separator lengths match the two headers: "=== OUTBOUND-RTP (encoder) ===" has 30
        // characters and "=== INBOUND-RTP (decoder) ===" has 29.
        QVERIFY(lines.contains(QString(30, QLatin1Char('='))));
        QVERIFY(lines.contains(QString(29, QLatin1Char('='))));
        QVERIFY(lines.contains(QStringLiteral("=== INBOUND-RTP (decoder) ===")));
    }

    // Maps a message's leading characters to the channel it goes on and its encoding: 0, 5, 7 and
    // leading-whitespace JSON go as text on DataChannel, 3 and 4 as binary on DataChannelDE, 1 as
    // binary on DataChannelFT, while "2L", 6 and other text get None.
    void framing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("encoding");
        // The enum values are stored as int because the data column is declared as int.
        const int T = int(Session::Encoding::Text), B = int(Session::Encoding::Binary), N = int(Session::Encoding::None);
        QTest::newRow("gui") << "0|GUI|" << "DataChannel" << T;
        QTest::newRow("mouse") << "3|Mouse|Move|1|2|" << "DataChannelDE" << B;
        QTest::newRow("clipboard") << "4text" << "DataChannelDE" << B;
        QTest::newRow("json") << "   {\"a\":1}" << "DataChannel" << T;
        QTest::newRow("chat") << "5{}" << "DataChannel" << T;
        QTest::newRow("listing") << "7L" << "DataChannel" << T;
        QTest::newRow("chunk") << "1abc" << "DataChannelFT" << B;
        QTest::newRow("2L") << "2Lx" << "DataChannel" << N;
        QTest::newRow("6") << "6cursor" << "DataChannel" << N;
        QTest::newRow("letter") << "x" << "DataChannel" << N;
    }
    // Label and encoding are computed by two separate static functions, so each is checked on its
    // own.
    void framing()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(int, encoding);
        QCOMPARE(Session::channelLabelFor(text), label);
        QCOMPARE(int(Session::encodingFor(text)), encoding);
    }

    // With no channels open a text message returns quietly, while a file chunk throws
    // std::runtime_error.
    void send_without_channels_is_silent()
    {
        Session s;
        s.RTCsendMessage(QStringLiteral("0|GUI|"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.RTCSendFile(QByteArray("1")));
    }

    // A display entry is a name, '@', then colon-separated numbers; for width 1512 the constraints
    // are 1512/4 = 378 and 1512/2 = 756, and for height 982/4 = 245.5 shows as 246 and 982/2 =
    // 491. The limits are expected as strings, with the cursor set to "never".
    void display_entry_and_constraints()
    {
        const auto d = Host::parseDisplayEntry(QStringLiteral("Built-in Retina@1512:982:0:0:2.0"));
        QVERIFY(d);
        QCOMPARE(d->width, 1512);
        QCOMPARE(d->height, 982);
        QCOMPARE(d->x, 0);
        const QVariantMap m = Host::captureConstraints(1512, 982).value(QStringLiteral("mandatory")).toMap();
        QCOMPARE(m.value(QStringLiteral("minWidth")).toString(), QStringLiteral("378"));
        QCOMPARE(m.value(QStringLiteral("maxWidth")).toString(), QStringLiteral("756"));
        QCOMPARE(m.value(QStringLiteral("minHeight")).toString(), QStringLiteral("246"));
        QCOMPARE(m.value(QStringLiteral("maxHeight")).toString(), QStringLiteral("491"));
        QCOMPARE(m.value(QStringLiteral("cursor")).toString(), QStringLiteral("never"));
        // An entry without '@', or with only two numbers after it, yields no value.
        QVERIFY(!Host::parseDisplayEntry(QStringLiteral("no at sign")));
        QVERIFY(!Host::parseDisplayEntry(QStringLiteral("x@1:2")));
    }

    // Servers are chosen by the "tipo" key: "stun" goes to the STUN list, while "turn" and "turns"
    // go, in input order, to the TURN list with their own scheme. The port may be an int or a
    // string, and an unknown type is dropped.
    void ice_servers()
    {
        const QVariantList l{
            QVariantMap{{"tipo", "stun"}, {"url", "stun.example"}, {"port", 3478}},
            QVariantMap{{"tipo", "turn"}, {"url", "t1"}, {"port", "3478"}, {"username", "u1"}, {"password", "p1"}},
            QVariantMap{{"tipo", "turn"}, {"url", "t2"}, {"port", 80}, {"username", "u2"}, {"password", "p2"}},
            QVariantMap{{"tipo", "turns"}, {"url", "t3"}, {"port", 443}},
            QVariantMap{{"tipo", "other"}, {"url", "x"}, {"port", 1}},
        };
        const Host::IceLists i = Host::iceListsFrom(l);
        QCOMPARE(i.stun, QStringList{QStringLiteral("stun:stun.example:3478")});
        QCOMPARE(i.turn, (QStringList{QStringLiteral("turn:t1:3478"), QStringLiteral("turn:t2:80"),
                                      QStringLiteral("turns:t3:443")}));
        // The credentials expected are those of t2: the later "turns" entry has none and does not
        // clear them.
        QCOMPARE(i.turnUsername, QStringLiteral("u2"));
        QCOMPARE(i.turnCredential, QStringLiteral("p2"));
    }

    // Seconds become zero-padded hours, minutes and seconds; 3725 = 1·3600 + 2·60 + 5 gives
    // "01:02:05".
    void elapsed_text()
    {
        QCOMPARE(Host::formatElapsed(0), QStringLiteral("00:00:00"));
        QCOMPARE(Host::formatElapsed(3725), QStringLiteral("01:02:05"));
        QCOMPARE(Host::formatElapsed(59), QStringLiteral("00:00:59"));
    }

    // The controller starts at 1 200 000 bit/s and 15 fps; update takes a loss fraction and a
    // queue delay.
    void rate_control()
    {
        RateControl rc;
        QCOMPARE(rc.current().bitrate, 1200000);
        QCOMPARE(rc.current().fps, 15);
        // Heavy loss: bitrate, then frame rate, then resolution step down.
        for (int i = 0; i < 30; ++i)
            rc.update(0.3, 0.05);
        // After 30 updates at 30% loss the bitrate is expected at 150000, an eighth of the start,
        // with frame rate and resolution also reduced.
        QCOMPARE(rc.current().bitrate, 150000);
        QVERIFY(rc.current().fps < 15);
        QVERIFY(rc.current().scaleDown > 1.0);
        // Clean link: back to the caps, never above.
        for (int i = 0; i < 100; ++i)
            rc.update(0.0, 0.05);
        // A long clean run must restore exactly the starting values and not go beyond them.
        QCOMPARE(rc.current().bitrate, 1200000);
        QCOMPARE(rc.current().fps, 15);
        QCOMPARE(rc.current().scaleDown, 1.0);
        // Growing queue delay reduces too.
        rc.update(0.0, 0.6);
        QVERIFY(rc.current().bitrate < 1200000);
    }
};

// QTEST_MAIN runs every private slot in order; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestSessionUnits)
#include "test_session_units.moc"
