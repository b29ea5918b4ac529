/*
 * Unit tests for the connect area's helpers: formatting of remote ids, private IPv4 checks, LAN
 * address choice, country names for locales, viewer window sizing, password and server-address
 * extraction, and the JSON form of a saved connection. They also cover the recent-connections
 * store that Connection keeps in settings. The store tests clear the "listConnections" key first,
 * so each starts from an empty list. The SettingsService must finish its asynchronous init before
 * any of these tests runs.
 */
#include <QtTest>

#include "connect/connect_screen.h"
#include "connect/connect_util.h"
#include "connect/connection.h"
#include "core/settings_service.h"

#include <QCoroTask>
#include <memory>

// The connect area's pure helpers and the recent-connections store.
class TestConnectUnits : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsService> m_settings;

    // Builds a fully filled record so the JSON and store tests can check every field; only the id
    // and name change between calls.
    static Connection record(const QString &id, const QString &name)
    {
        Connection c;
        c.idRemote = id;
        c.name = name;
        c.descr = QStringLiteral("Desk");
        c.ip = QStringLiteral("127.0.0.1");
        // The explicit length of six keeps the embedded zero byte, which a plain C-string
        // constructor would cut off, so the round trip is checked on binary data.
        c.lastscreen = QByteArray("\x89PNG\x00\xff", 6);
        // Goes through formatLastConnection so the stored string has the exact form that
        // parseLastConnection reads back later.
        c.lastconnection = Connection::formatLastConnection(QDateTime(QDate(2026, 12, 15), QTime(8, 30, 1, 250)));
        c.passwordAshed = QStringLiteral("0");
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service lives for the whole test run; the store tests reach the same settings
        // through Connection's static functions.
        m_settings = std::make_unique<SettingsService>();
        // init() is a coroutine; waitFor blocks until it finishes, so the store is ready before
        // the first test.
        QCoro::waitFor(m_settings->init());
    }

    void formatRemoteId_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Digits are grouped in threes from the left with single spaces; a short last group stays
        // as it is, e.g. "12345678" becomes "123 456 78".
        QTest::newRow("nine") << "123456789" << "123 456 789";
        QTest::newRow("eight") << "12345678" << "123 456 78";
        QTest::newRow("three") << "123" << "123";
        QTest::newRow("empty") << "" << "";
    }
    void formatRemoteId()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(connectutil::formatRemoteId(in), out);
    }
    // Without an id the result is a null QString rather than a formatted placeholder.
    void formatRemoteIdNone() { QCOMPARE(connectutil::formatRemoteId(std::nullopt), QString()); }

    void privateIpv4_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("priv");
        // Only 172.16 through 172.31 count as private, so both neighbours, 172.15 and 172.32, are
        // rejected.
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.255" << true;
        QTest::newRow("172.32") << "172.32.0.1" << false;
        // A second octet that is not a number gives false instead of an error.
        QTest::newRow("172.x") << "172.x.0.1" << false;
        QTest::newRow("192.168") << "192.168.1.1" << true;
        QTest::newRow("10") << "10.0.0.7" << true;
        // 100.64.x.x is expected not to count as private.
        QTest::newRow("100.64") << "100.64.0.2" << false;
        QTest::newRow("8.8") << "8.8.8.8" << false;
    }
    void privateIpv4()
    {
        QFETCH(QString, address);
        QFETCH(bool, priv);
        QCOMPARE(connectutil::isPrivateIpv4(address), priv);
    }

    void lanIp_data()
    {
        QTest::addColumn<QString>("wifi");
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("wifi wins") << "192.168.5.4" << QStringList{"10.0.0.1"} << "192.168.5.4";
        QTest::newRow("wifi zero") << "0.0.0.0" << QStringList{"10.0.0.1"} << "10.0.0.1";
        // The first private interface wins even when a non-private one comes before it.
        QTest::newRow("first private") << "" << QStringList{"100.64.0.2", "172.20.0.5"} << "172.20.0.5";
        // With no private address, the first usable entry is taken as it is: 172.40 is outside the
        // private range but still chosen.
        QTest::newRow("first collected") << "" << QStringList{"172.40.0.5", "8.8.8.8"} << "172.40.0.5";
        // Zero and empty entries are skipped, and an IPv6 address is accepted as the fallback.
        QTest::newRow("zeros skipped") << "" << QStringList{"0.0.0.0", "", "fd00::1"} << "fd00::1";
        QTest::newRow("nothing") << "" << QStringList{} << "0.0.0.0";
    }
    void lanIp()
    {
        QFETCH(QString, wifi);
        QFETCH(QStringList, interfaces);
        QFETCH(QString, chosen);
        QCOMPARE(connectutil::chooseLanIp(wifi, interfaces), chosen);
    }

    void country_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country");
        QTest::newRow("en") << "en" << "England";
        QTest::newRow("gb") << "gb" << "England";
        QTest::newRow("it_IT") << "it_IT" << "Italia";
        QTest::newRow("it") << "it" << "Italia";
        QTest::newRow("fr") << "fr" << "France";
        QTest::newRow("es") << "es" << "Espana";
        QTest::newRow("de") << "de" << "Germany";
        // A locale without its own entry, such as "pt", falls back to "England".
        QTest::newRow("pt") << "pt" << "England";
    }
    void country()
    {
        QFETCH(QString, locale);
        QFETCH(QString, country);
        QCOMPARE(connectutil::countryForLocale(locale), country);
    }

    void viewerWindow()
    {
        // The 900-pixel screen is too small for a 1920x1080 picture, so both sides are divided by
        // 1.3: 1920/1.3 ≈ 1476.9 rounds to 1477, and 1080/1.3 ≈ 830.8 plus 50 rounds to 881.
        const auto small = connectutil::viewerWindowGeometry(1920, 1080, 900);
        QCOMPARE(qRound(small.size.width()), 1477);
        QCOMPARE(qRound(small.size.height()), 881);
        QVERIFY(qAbs(small.aspectRatio - (1920 / 1.3) / (1080 / 1.3 + 50)) < 1e-9);
        // A 1200-pixel screen keeps the picture at full size; the expected ratio then uses a
        // height of 1230 (1080 plus 150), not the plus 50 of the scaled case.
        const auto large = connectutil::viewerWindowGeometry(1920, 1080, 1200);
        QCOMPARE(large.size, QSizeF(1920, 1080));
        QVERIFY(qAbs(large.aspectRatio - 1920.0 / 1230.0) < 1e-9);
    }

    void hashedText()
    {
        // From the 17-character input the expected password is the seven characters after the
        // first nine, with the last one dropped and the result in lower case; an input as short as
        // "short" gives an empty string.
        QCOMPARE(connectutil::passwordFromHashedText(QStringLiteral("123456789ABCDEF0X")), QStringLiteral("abcdef0"));
        QCOMPARE(connectutil::passwordFromHashedText(QStringLiteral("short")), QString());
        QCOMPARE(connectutil::withoutSpaces(QStringLiteral(" 123 456 789 ")), QStringLiteral("123456789"));
    }

    void serverAddress()
    {
        // Both cases expect the scheme and the path to be removed, leaving host and port whatever
        // the scheme is.
        QCOMPARE(BottomBar::serverAddress(QStringLiteral("https://127.0.0.1:8443/socket/websocket")),
                 QStringLiteral("127.0.0.1:8443"));
        QCOMPARE(BottomBar::serverAddress(QStringLiteral("wss://signal.example:443/socket/websocket")),
                 QStringLiteral("signal.example:443"));
    }

    void connectionJsonRoundTrip()
    {
        const Connection c = record(QStringLiteral("111222333"), QStringLiteral("Alpha"));
        const QVariantMap j = c.toJson();
        // Nine keys are expected, including password_remote, which is present with a null value
        // because the record never sets it.
        QCOMPARE(j.size(), 9);
        QVERIFY(j.value(QStringLiteral("password_remote")).isNull());
        // The screenshot is written as a list of byte values, one per byte, so 0xff comes back as
        // 255.
        QCOMPARE(j.value(QStringLiteral("lastscreen")).toList().size(), 6);
        QCOMPARE(j.value(QStringLiteral("lastscreen")).toList().at(5).toInt(), 255);
        // The fixed 250 ms time is written with six fractional digits, as .250000.
        QCOMPARE(j.value(QStringLiteral("lastconnection")).toString(), QStringLiteral("2026-12-15 08:30:01.250000"));
        const std::optional<Connection> back = Connection::fromJson(j);
        QVERIFY(back);
        QCOMPARE(back->lastscreen, c.lastscreen);
        // toString() of a record gives only its name.
        QCOMPARE(back->toString(), QStringLiteral("Alpha"));
        QCOMPARE(Connection::parseLastConnection(*back->lastconnection),
                 QDateTime(QDate(2026, 12, 15), QTime(8, 30, 1, 250)));
        QVariantMap bad = j;
        // A field of the wrong type makes fromJson return nothing instead of a partly filled
        // record; the name case below checks the same rule for a string field.
        bad.insert(QStringLiteral("lastscreen"), QStringLiteral("not a list"));
        QVERIFY(!Connection::fromJson(bad));
        bad = j;
        bad.insert(QStringLiteral("name"), 5);
        QVERIFY(!Connection::fromJson(bad));
    }

    void recentListKeepsOneRecordPerId()
    {
        m_settings->removeValue(QStringLiteral("listConnections"));
        QVERIFY(Connection::getList().isEmpty());
        Connection::save(record(QStringLiteral("111222333"), QStringLiteral("Alpha")));
        Connection::save(record(QStringLiteral("444555666"), QStringLiteral("Beta")));
        // Saving an id that is already stored replaces that record, so the list keeps two entries
        // and the second save of 111222333 wins.
        Connection::save(record(QStringLiteral("111222333"), QStringLiteral("Alpha again")));
        const QVariantList list = Connection::getList();
        QCOMPARE(list.size(), 2);
        // getList() puts the most recently saved record first, even though that id was first saved
        // before Beta.
        QCOMPARE(list.at(0).toMap().value(QStringLiteral("id_remote")).toString(), QStringLiteral("111222333"));
        QCOMPARE(list.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Alpha again"));
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("id_remote")).toString(), QStringLiteral("444555666"));
        // Stored oldest first.
        const QVariantList stored = m_settings->get(QStringLiteral("listConnections")).toList();
        // The raw settings value keeps the reverse order, so the re-saved record is appended at
        // the end.
        QCOMPARE(stored.last().toMap().value(QStringLiteral("id_remote")).toString(), QStringLiteral("111222333"));
    }

    void removalPersistsAcrossRestart()
    {
        m_settings->removeValue(QStringLiteral("listConnections"));
        Connection::save(record(QStringLiteral("111222333"), QStringLiteral("Alpha")));
        Connection::save(record(QStringLiteral("444555666"), QStringLiteral("Beta")));
        // Removing by id deletes only the matching record.
        Connection::remove(QStringLiteral("111222333"));
        // A new start reads the store from disk.
        m_settings.reset();
        m_settings = std::make_unique<SettingsService>();
        QCoro::waitFor(m_settings->init());
        const QVariantList list = Connection::getList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toMap().value(QStringLiteral("id_remote")).toString(), QStringLiteral("444555666"));
    }
};

QTEST_MAIN(TestConnectUnits)
#include "test_connect_units.moc"
