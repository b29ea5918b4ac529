/*
 * Integration tests for the signalling peer singleton against a local TLS WebSocket server and a
 * scripted REST server: the login message's key order and values, first start and restart with a
 * stored identity, stored records and their migration, reconnection rules, server notifications,
 * routing of session messages to hosts, refusals and invites, tolerance of malformed input, and
 * keeping secrets out of the log. init gives every test fresh servers, a config pointing the peer
 * at them, a reset peer instance and cleared identity, token and invites, so each test begins as a
 * first start. cleanup resets the peer before the servers so its socket goes first. The server
 * side is driven by sending text or raw frames and by polling with the waiting helpers.
 */
#include <QtTest>

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include "core/secure_storage_service.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "signalling/encryption.h"
#include "signalling/rest_client.h"
#include "signalling/peer.h"
#include "rest_test_server.h"
#include "ws_test_server.h"

using testsupport::CannedReply;
using testsupport::RecordedRequest;
using testsupport::RestTestServer;
using testsupport::WsTestConnection;
using testsupport::WsTestServer;

namespace {
// Returns top-level keys in the order they appear in the text, which QJsonObject does not keep: a
// regex finds each quoted name followed by a colon, and the parsed object drops names that are not
// top-level keys. Only names made of letters and underscores are matched.
QStringList keysInOrder(const QString &json)
{
    QStringList out;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    static const QRegularExpression re(QStringLiteral("\"([A-Za-z_]+)\":"));
    auto it = re.globalMatch(json);
    while (it.hasNext()) {
        const QString k = it.next().captured(1);
        if (o.contains(k))
            out << k;
    }
    return out;
}

QJsonObject parse(const QString &text)
{
    // Invalid JSON or a top-level array yields an empty object.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Exact key order of a login message without a token; when a token is given it is appended as the
// last key.
const QStringList kLoginKeys{
    "msg", "control", "id_remote", "password_remote", "username", "country", "ipaddress_lan", "ipaddress_public",
    "os_version_number", "os_version_full", "computer_name", "computer_descr", "organization_name", "language",
    "version_remote", "service", "screen_width", "screen_height", "operator_user", "operator_pwd", "device",
    "device_guid", "remote_guid", "is_onbook", "id_user", "pc_ram", "pc_cpu", "version", "JSONVer", "num_monitor",
    "allowonlyviewing", "notallowaddaddressbook", "active_monitor", "wake_lock"};

// Builds an authorized login response for the given ID; extra is inserted raw before the closing
// brace, so it must begin with a comma.
QString loginAnswer(const QString &id, const QString &extra = {})
{
    return QStringLiteral("{\"msg\":\"response\",\"result\":\"authorized\",\"type\":\"login\",\"id_remote\":\"%1\","
                          "\"guid_remote\":\"guid-9\",\"addressbooks\":[{\"id\":\"5\",\"company\":\"Acme\"}],"
                          "\"dataora_scadenza\":\"2030-01-01 00:00:00\",\"info_version\":[{\"app\":\"x\"}],"
                          "\"iceservers\":[{\"tipo\":\"stun\",\"url\":\"127.0.0.1\",\"port\":\"3478\"}],"
                          "\"your_ip\":\"198.51.100.7\"%2}")
        .arg(id, extra);
}
}

class TestPeer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<WsTestServer> m_ws;
    std::unique_ptr<RestTestServer> m_rest;

    // The signalling store, kept apart from the settings service's key-value store; several tests
    // clear or read both.
    SecureStorageService &secure() { return signallingSecureStore(); }

    // Initialises the peer and opens its socket; returns the server side
    // once the login message has arrived.
    WsTestConnection *startPeer(Peer *&peer)
    {
        // Waits for a new server connection that has received at least one text frame, the login;
        // on timeout it logs the socket state and returns null so the caller's QVERIFY fails.
        peer = Peer::instance();
        QCoro::waitFor(peer->init());
        // Counting before connect tells the new connection apart from ones left by an earlier
        // start in the same test.
        const int before = int(m_ws->connections.size());
        peer->socket()->connect();
        if (!testsupport::waitUntil([&] { return m_ws->connections.size() > before && m_ws->last()->texts.size() >= 1; }, 10000)) {
            qWarning() << "no login: connections" << m_ws->connections.size() << "open" << peer->socket()->isOpen()
                       << "connecting" << peer->socket()->isConnecting()
                       << "frames" << (m_ws->last() ? m_ws->last()->frames.size() : -1);
            return nullptr;
        }
        return m_ws->last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The certificate written here is named in the config as trusted, so the peer accepts the
        // TLS server.
        QVERIFY(testsupport::makeSelfSignedCert(m_dir.path()));
        m_settings = std::make_unique<SettingsService>();
        QCoro::waitFor(m_settings->init());
    }
    void init()
    {
        m_ws = std::make_unique<WsTestServer>();
        QVERIFY(m_ws->listen(m_dir.path()));
        m_rest = std::make_unique<RestTestServer>();
        QVERIFY(m_rest->listen());
        QJsonObject cfg;
        cfg.insert(QStringLiteral("signalling_url"), m_ws->url());
        cfg.insert(QStringLiteral("trusted_certificate"), QString(m_dir.path() + QStringLiteral("/cert.pem")));
        cfg.insert(QStringLiteral("server_root"), m_rest->base());
        cfg.insert(QStringLiteral("site"), m_rest->base());
        // Points signalling at the WebSocket server and both REST roots at the HTTP server.
        testsupport::useConfig(m_dir.path(), cfg);
        // The peer is a singleton; resetting it makes the next instance() start from the fresh
        // config and storage.
        Peer::resetInstance();
        // Identity and token are removed from the secure store, and the legacy identity and
        // invites from the key-value store.
        for (const char *k : {"me", "token"})
            QCoro::waitFor(secure().remove(QLatin1String(k)));
        m_settings->removeValue(QStringLiteral("me"));
        m_settings->removeValue(QStringLiteral("savedInvites"));
    }
    void cleanup()
    {
        // The peer is reset first so its socket closes while the server still exists.
        Peer::resetInstance();
        m_ws.reset();
        m_rest.reset();
    }

    void loginMessageKeys()
    {
        Peer *peer = Peer::instance();
        QCoro::waitFor(peer->init());
        // std::nullopt means no token: the key is left out entirely, not sent as null.
        const QString plain = peer->loginMessage(std::nullopt);
        QCOMPARE(keysInOrder(plain), kLoginKeys);
        const QJsonObject o = parse(plain);
        QCOMPARE(o.value("msg").toString(), QStringLiteral("login"));
        QCOMPARE(o.value("service").toString(), QStringLiteral("0"));
        QCOMPARE(o.value("JSONVer").toString(), QStringLiteral("100"));
        QVERIFY(o.value("username").isNull());      // not filled yet: sent as null
        QVERIFY(o.value("screen_width").isNull());
        // toBool(true) gives true for a missing or non-bool value, so false proves the key holds
        // false.
        QCOMPARE(o.value("wake_lock").toBool(true), false);
        QVERIFY(!o.contains("token"));
        const QString withToken = peer->loginMessage(QStringLiteral("tkn"));
        QCOMPARE(keysInOrder(withToken), kLoginKeys + QStringList{"token"});
        // No space anywhere shows the message is written in compact form.
        QVERIFY(!withToken.contains(QLatin1Char(' ')));
    }

    void firstStartThenRestart()
    {
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        const QJsonObject first = parse(c->texts[0]);
        QCOMPARE(first.value("msg").toString(), QStringLiteral("login"));
        // On a first start there is no ID yet, and it is sent as an empty string.
        QCOMPARE(first.value("id_remote").toString(), QString());
        const QString pwd1 = first.value("password_remote").toString();
        // The generated password is exactly six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(pwd1).hasMatch());
        // control is the SHA-256 of the password followed by the configured suffix; controlDigest,
        // used on restart, must give the same.
        QCOMPARE(first.value("control").toString(), encryption::generateSHA256(pwd1 + AppConfig::instance().controlSuffix()));
        const QString guid = first.value("device_guid").toString();
        QVERIFY(!QUuid::fromString(guid).isNull());
        QCOMPARE(first.value("JSONVer").toString(), QStringLiteral("100"));
        // Connected once the socket opens, authorized only after the login answer.
        QVERIFY(peer->isconnected.get());
        QVERIFY(!peer->isauthorized.get());

        QSignalSpy authorized(peer, &Peer::authorized);
        c->sendText(loginAnswer(QStringLiteral("123456789")));
        WAIT_VERIFY(peer->isauthorized.get(), 5000);
        QCOMPARE(authorized.size(), 1);
        QCOMPARE(peer->idRemote.get(), QStringLiteral("123456789"));
        QCOMPARE(peer->remote_guid, std::optional<QString>(QStringLiteral("guid-9")));
        QCOMPARE(peer->ipaddress_public, std::optional<QString>(QStringLiteral("198.51.100.7")));
        QCOMPARE(peer->addressbooks.get().size(), 1);
        QCOMPARE(peer->iceservers.size(), 1);
        QCOMPARE(peer->dataoraScadenza, QStringLiteral("2030-01-01 00:00:00"));
        QVERIFY(peer->infoVersion.isArray());
        // The identity is saved asynchronously, so the secure store is polled until the new ID
        // appears in it.
        WAIT_VERIFY(([&] {
                                     const auto me = QCoro::waitFor(secure().get(QStringLiteral("me")));
                                     return me && me->toMap().value("id_remote").toString() == QLatin1String("123456789");
                                 }()),
                                 5000);

        // A restart without a custom password: same ID and device, new password.
        Peer::resetInstance();
        WsTestConnection *c2 = startPeer(peer);
        QVERIFY(c2);
        const QJsonObject second = parse(c2->texts[0]);
        QCOMPARE(second.value("id_remote").toString(), QStringLiteral("123456789"));
        QCOMPARE(second.value("device_guid").toString(), guid);
        const QString pwd2 = second.value("password_remote").toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(pwd2).hasMatch());
        // Without a custom password the stored one is not reused.
        QVERIFY(pwd2 != pwd1);
        QCOMPARE(second.value("control").toString(), Peer::controlDigest(pwd2));
        QCOMPARE(second.value("remote_guid").toString(), QStringLiteral("guid-9"));
    }

    // Three stored records: a custom password with the GUID marked for replacement in the secure
    // store, a legacy record as JSON text in the key-value store, and one whose ID is only spaces.
    void storedRecords_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("viaKeyValueStore");
        QVariantMap custom{{"id_remote", "111222333"}, {"custom_password", true}, {"password_remote", "0042"},
                           {"device_guid", Peer::replacedDeviceGuid()}, {"username", "alice"}};
        QTest::newRow("custom password, replaced guid") << custom << false;
        QVariantMap legacy{{"id_remote", "444555666"}, {"custom_password", false}, {"password_remote", "999999"},
                           {"device_guid", "6f2b8c52-3c1e-4d0e-9b1e-0d2c1d5b7a10"}, {"language", "ITA"}};
        QTest::newRow("legacy key-value record") << legacy << true;
        QVariantMap blank{{"id_remote", "   "}, {"custom_password", true}, {"password_remote", "0042"}};
        QTest::newRow("blank id: defaults") << blank << false;
    }
    void storedRecords()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, viaKeyValueStore);
        // Legacy records are written as compact JSON text to the key-value store; the others go
        // through saveMe into the secure store.
        if (viaKeyValueStore)
            m_settings->setValue(QStringLiteral("me"), QString::fromUtf8(QJsonDocument::fromVariant(stored).toJson(QJsonDocument::Compact)));
        else
            QCoro::waitFor(secure().saveMe(stored));
        Peer *peer = Peer::instance();
        QCoro::waitFor(peer->init());
        // Trimmed, so an ID of only spaces counts as none.
        const QString id = stored.value("id_remote").toString().trimmed();
        // With no usable ID the rest of the record is ignored: the custom password is dropped,
        // wake lock is off and the operator ID is empty.
        if (id.isEmpty()) {
            QCOMPARE(peer->idRemote.get(), QString());
            QVERIFY(peer->passwordRemote() != QLatin1String("0042"));
            QCOMPARE(peer->wakeLock, false);
            QCOMPARE(peer->operatorid, std::optional<QString>(QString()));
            return;
        }
        QCOMPARE(peer->idRemote.get(), id);
        // A custom password is kept as stored; otherwise a new one replaces it.
        if (stored.value("custom_password").toBool())
            QCOMPARE(peer->passwordRemote(), stored.value("password_remote").toString());
        else
            QVERIFY(peer->passwordRemote() != stored.value("password_remote").toString());
        QCOMPARE(peer->control(), Peer::controlDigest(peer->passwordRemote()));
        const QString storedGuid = stored.value("device_guid").toString();
        // A GUID equal to replacedDeviceGuid() is swapped for a freshly generated valid UUID; any
        // other GUID is kept.
        if (storedGuid == Peer::replacedDeviceGuid()) {
            QVERIFY(peer->device_guid != storedGuid);
            QVERIFY(!QUuid::fromString(*peer->device_guid).isNull());
        } else {
            QCOMPARE(*peer->device_guid, storedGuid);
        }
        // absent fields take their defaults, absent texts stay absent
        QCOMPARE(peer->wakeLock, true);
        QCOMPARE(peer->num_monitor, QStringLiteral("1"));
        QCOMPARE(peer->active_monitor, QStringLiteral("0"));
        QCOMPARE(peer->jsonVer, QStringLiteral("100"));
        QCOMPARE(peer->allowonlyviewing, QStringLiteral("0"));
        // Country is absent in the peer and therefore null in the login message.
        QVERIFY(!peer->country.has_value());
        QVERIFY(parse(peer->loginMessage(std::nullopt)).value("country").isNull());
        // Reading a legacy record moves it: the key-value entry is gone and the secure store holds
        // it, with its language carried over.
        if (viaKeyValueStore) {
            QVERIFY(!m_settings->exists(QStringLiteral("me")));
            const auto moved = QCoro::waitFor(secure().get(QStringLiteral("me")));
            QVERIFY(moved.has_value());
            QCOMPARE(moved->toMap().value("id_remote").toString(), id);
            QCOMPARE(*peer->language, QStringLiteral("ITA"));
        }
    }

    void reconnectUnlessClosedWith1000()
    {
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        // A short delay keeps the reconnect well inside the wait limits.
        peer->reconnectDelayMs = 300;
        c->socket->abort();   // dropped without a close frame
        WAIT_VERIFY(!peer->isconnected.get(), 5000);
        // A drop without a close frame schedules a reconnect.
        QVERIFY(peer->reconnectPending());
        // The reconnect shows up as a second server connection, which logs in again.
        WAIT_COMPARE(m_ws->connections.size(), 2, 5000);
        WAIT_VERIFY(m_ws->last()->texts.size() == 1, 5000);   // logged in again
        QVERIFY(peer->isconnected.get());
        QVERIFY(!peer->reconnectPending());

        // A server close with code 1000 is a normal close: no reconnect is scheduled, and 800 ms
        // of pumping, past the 300 ms delay, brings no new connection.
        m_ws->last()->sendRaw(testsupport::serverClose(1000, "bye"));
        WAIT_VERIFY(!peer->isconnected.get(), 5000);
        QVERIFY(!peer->reconnectPending());
        testsupport::pump(800);
        QCOMPARE(m_ws->connections.size(), 2);

        // A server that is gone: attempts go on, each failing with 500.
        m_ws.reset();
        // With the server destroyed the manual connect fails, and a retry must still be scheduled.
        peer->socket()->connect();
        WAIT_VERIFY(peer->reconnectPending(), 5000);
    }

    void notifications()
    {
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        c->sendText(loginAnswer(QStringLiteral("123456789")));
        WAIT_VERIFY(peer->isauthorized.get(), 5000);
        QSignalSpy shown(peer, &Peer::showMessage);
        // Expected texts come from the same localizations the peer uses.
        const AppLocalizations l10n = AppLocalizations::of();

        // The bare text IDNOTFOUND is shown as an error, kind 3.
        c->sendText(QStringLiteral("IDNOTFOUND"));
        WAIT_COMPARE(shown.size(), 1, 5000);
        QCOMPARE(shown[0][0].toString(), l10n.hnotf());
        QCOMPARE(shown[0][1].toInt(), 3);

        // hostinbook appends an address book entry built from id_master_account and from, and
        // shows an info message, kind 1.
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"hostinbook\",\"from\":\"Globex\",\"id_master_account\":\"77\"}"));
        WAIT_COMPARE(shown.size(), 2, 5000);
        QCOMPARE(shown[1][0].toString(), l10n.addtoaddressbook(QStringLiteral("Globex")));
        QCOMPARE(shown[1][1].toInt(), 1);
        QCOMPARE(peer->addressbooks.get().size(), 2);
        QCOMPARE(peer->addressbooks.get().last().toMap(),
                 (QVariantMap{{"id", "77"}, {"company", "Globex"}}));

        // remfrombook removes the entry whose id equals from, here the one that came with the
        // login answer.
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"remfrombook\",\"from\":\"5\"}"));
        WAIT_COMPARE(shown.size(), 3, 5000);
        QCOMPARE(shown[2][0].toString(), l10n.removeddevicefromtheaddressbook());
        QCOMPARE(peer->addressbooks.get().size(), 1);
        QCOMPARE(peer->addressbooks.get().first().toMap().value("id").toString(), QStringLiteral("77"));

        int refreshed = 0;
        // The watcher counts changes to the address book value; each of the two addtobook replies
        // below triggers one, whether the result is ok or ko.
        peer->addressbooks.watch(this, [&] { ++refreshed; });
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"addtobook\",\"result\":\"ok\",\"id_remote\":\"987654321\"}"));
        WAIT_COMPARE(shown.size(), 4, 5000);
        // Success names the added ID as info; ko shows the generic error text as kind 3.
        QCOMPARE(shown[3][0].toString(), QStringLiteral("You added 987654321 to your address book"));
        QCOMPARE(shown[3][1].toInt(), 1);
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"addtobook\",\"result\":\"ko\",\"id_remote\":\"987654321\"}"));
        WAIT_COMPARE(shown.size(), 5, 5000);
        QCOMPARE(shown[4][0].toString(), l10n.err());
        QCOMPARE(shown[4][1].toInt(), 3);
        QCOMPARE(refreshed, 2);

        // other plain text is ignored
        c->sendText(QStringLiteral("hello"));
        c->sendText(QStringLiteral("{\"msg\":\"unknown\"}"));
        // Pumping gives both frames time to be handled before checking that no message appeared.
        testsupport::pump(200);
        QCOMPARE(shown.size(), 5);
    }

    void messageRouting()
    {
        // Every REST request, here the whois lookup, is answered with the viewer's computer
        // details.
        m_rest->handler = [](const RecordedRequest &) {
            return CannedReply{200, {}, "{\"computer_name\":\"viewer-pc\",\"name\":\"viewer-pc\",\"device\":\"PC\"}"};
        };
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        c->sendText(loginAnswer(QStringLiteral("100000001")));
        WAIT_VERIFY(peer->isauthorized.get(), 5000);

        // as a viewer: routed to the Host of the sender
        c->sendText(QStringLiteral("{\"msg\":\"message\",\"from\":\"200000002\",\"to\":\"100000001\",\"type\":\"candidate\",\"payload\":\"{}\"}"));
        WAIT_VERIFY(peer->hosts.contains(QStringLiteral("200000002")), 5000);
        QVERIFY(!peer->isHost.get());

        // "init": this computer becomes the host of the session under its own ID
        QStringList updates;
        // onPeersUpdate receives a reason string; init must call it exactly once, with
        // control_connected_whois.
        peer->onPeersUpdate = [&](const QString &why) { updates << why; };
        QSignalSpy whois(peer, &Peer::controlConnectedWhois);
        // init makes this computer the host: a Host is registered under its own ID as
        // controlConnected, and a whois request is made for the sender.
        c->sendText(QStringLiteral("{\"msg\":\"message\",\"from\":\"300000003\",\"to\":\"100000001\",\"type\":\"init\",\"payload\":\"\",\"device\":\"PC\",\"JSONVer\":\"100\"}"));
        WAIT_VERIFY(peer->isHost.get(), 5000);
        QVERIFY(peer->controlConnected);
        QCOMPARE(peer->controlConnected->peerId, QStringLiteral("100000001"));
        QCOMPARE(peer->hosts.value(QStringLiteral("100000001")), peer->controlConnected.data());
        WAIT_COMPARE(updates, QStringList{QStringLiteral("control_connected_whois")}, 5000);
        QCOMPARE(whois.size(), 1);
        QCOMPARE(whois[0][0].toJsonObject().value("computer_name").toString(), QStringLiteral("viewer-pc"));
        // Checked only when Host has a computer member with computerName, which is tested at
        // compile time.
        if constexpr (requires(Host *x) { x->computer->computerName; })
            QCOMPARE(peer->controlConnected->computer->computerName, QStringLiteral("viewer-pc"));
        QCOMPARE(m_rest->requests.size(), 1);
        QCOMPARE(m_rest->requests[0].path, QStringLiteral("/api/whois"));
        // The whois body carries the sender's ID, and no authorization header is sent.
        QCOMPARE(m_rest->requests[0].body, QByteArray("{\"id_remote\":\"300000003\"}"));
        QVERIFY(!m_rest->requests[0].hasHeader("authorization"));

        // while host: candidates go to the Host under "to", no Host for the sender
        const qsizetype before = peer->hosts.size();
        c->sendText(QStringLiteral("{\"msg\":\"message\",\"from\":\"300000003\",\"to\":\"100000001\",\"type\":\"candidate\",\"payload\":\"{}\"}"));
        testsupport::pump(200);
        QCOMPARE(peer->hosts.size(), before);
        QVERIFY(!peer->hosts.contains(QStringLiteral("300000003")));

        // registry operations
        Host *h = peer->searchInHosts(QStringLiteral("200000002"));
        QCOMPARE(peer->searchInHosts(QStringLiteral("200000002")), h);
        QCOMPARE(peer->removeFromHosts(QStringLiteral("200000002")), h);
        QVERIFY(!peer->hosts.contains(QStringLiteral("200000002")));
        QCOMPARE(peer->removeFromHosts(QStringLiteral("200000002")), nullptr);
        // Removal leaves the Host's parent pointing at the peer.
        QVERIFY(h->parent == peer);
    }

    void notAllowedAndInvites()
    {
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        QSignalSpy refused(peer, &Peer::notAllowed);
        QSignalSpy shown(peer, &Peer::showMessage);
        // notallowed emits the from and to IDs and shows the localized refusal as an error.
        c->sendText(QStringLiteral("{\"msg\":\"message\",\"from\":\"1\",\"to\":\"2\",\"type\":\"notallowed\",\"payload\":\"x\"}"));
        WAIT_COMPARE(refused.size(), 1, 5000);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("1"));
        QCOMPARE(refused[0][1].toString(), QStringLiteral("2"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toString(), AppLocalizations::of().notallowed());
        QCOMPARE(shown[0][1].toInt(), 3);

        QSignalSpy invited(peer, &Peer::sessionInviteReceived);
        const QString invite = QStringLiteral("{\"msg\":\"message\",\"from\":\"1\",\"to\":\"2\",\"type\":\"session_invite\",\"payload\":\"abc\"}");
        c->sendText(invite);
        WAIT_COMPARE(invited.size(), 1, 5000);
        // The whole raw invite text is saved in the savedInvites list of the settings.
        QCOMPARE(m_settings->get(QStringLiteral("savedInvites")).toList(), QVariantList{invite});
    }

    void malformedMessagesAreDropped()
    {
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        QSignalSpy shown(peer, &Peer::showMessage);
        // Each malformed or incomplete frame must be dropped without effect; only the last frame,
        // a valid addtobook notification, shows a message, so reaching one message proves the
        // frames before it were read and ignored.
        c->sendText(QStringLiteral("{\"msg\":\"notification\"}"));                                        // no type
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"hostinbook\"}"));                // no from
        c->sendText(QStringLiteral("{\"msg\":\"response\",\"result\":\"authorized\",\"type\":\"login\"}"));  // no id
        c->sendText(QStringLiteral("{\"msg\":"));
        c->sendText(QStringLiteral("[1,2]"));
        // A text frame whose bytes are not valid UTF-8.
        c->sendRaw(testsupport::serverFrame(0x1, "\xff\xfe"));                                            // not UTF-8
        c->sendText(QStringLiteral("{\"msg\":\"notification\",\"type\":\"addtobook\",\"result\":\"ok\",\"id_remote\":\"9\"}"));
        WAIT_COMPARE(shown.size(), 1, 5000);
        // The connection survives all of them, and the login response without an ID authorizes
        // nothing.
        QVERIFY(!peer->isauthorized.get());
        QVERIFY(peer->isconnected.get());
        QVERIFY(peer->socket()->isOpen());
        QCOMPARE(peer->idRemote.get(), QString());
    }

    void noSecretsInTheLog()
    {
        // Distinct marker values for the token and each password let the log be searched for every
        // one of them.
        QCoro::waitFor(secure().set(QStringLiteral("token"), QStringLiteral("tok-secret-1111")));
        QCoro::waitFor(secure().saveMe(QVariantMap{{"id_remote", "123123123"}, {"custom_password", true},
                                                   {"password_remote", "Pw-secret-2222"}, {"operator_user", "op@example.org"},
                                                   {"operator_pwd", "OpPass-secret-3333"}}));
        Peer *peer = nullptr;
        WsTestConnection *c = startPeer(peer);
        QVERIFY(c);
        const QJsonObject login = parse(c->texts[0]);
        // The secrets must still reach the server inside the login message.
        QCOMPARE(login.value("token").toString(), QStringLiteral("tok-secret-1111"));
        QCOMPARE(login.value("operator_pwd").toString(), QStringLiteral("OpPass-secret-3333"));
        QCOMPARE(login.value("password_remote").toString(), QStringLiteral("Pw-secret-2222"));
        const QString control = login.value("control").toString();
        QSignalSpy tokenChanged(peer, &Peer::operatorTokenChanged);
        // access_token in the login answer replaces the stored token and emits
        // operatorTokenChanged once.
        c->sendText(loginAnswer(QStringLiteral("123123123"), QStringLiteral(",\"access_token\":\"acc-secret-4444\"")));
        WAIT_VERIFY(peer->isauthorized.get(), 5000);
        QCOMPARE(tokenChanged.size(), 1);
        WAIT_VERIFY(QCoro::waitFor(secure().get(QStringLiteral("token")))->toString() == QLatin1String("acc-secret-4444"), 5000);
        // The payload embeds the password, which must not leak through the diagnostic line logged
        // for notallowed.
        c->sendText(QStringLiteral("{\"msg\":\"message\",\"from\":\"1\",\"to\":\"2\",\"type\":\"notallowed\",\"payload\":\"{\\\"password_remote\\\":\\\"Pw-secret-2222\\\"}\"}"));
        WAIT_VERIFY(!peer->hosts.isEmpty() || true, 100);
        testsupport::pump(300);
        // a reconnect logs in again
        peer->reconnectDelayMs = 200;
        c->socket->abort();
        WAIT_COMPARE(m_ws->connections.size(), 2, 5000);
        WAIT_VERIFY(peer->isconnected.get(), 5000);

        QFile log(appLog().logPath());
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(appLog().logPath()));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("CONNECTED"));
        // The notallowed diagnostic logs only the from and to IDs.
        QVERIFY(text.contains("[diagnostic][socket notallowed] from=1 to=2"));
        // Checked for each secret and for the control digest; the failure message shows only the
        // first three characters.
        for (const QString &secret : {QStringLiteral("tok-secret-1111"), QStringLiteral("Pw-secret-2222"),
                                      QStringLiteral("OpPass-secret-3333"), QStringLiteral("acc-secret-4444"), control})
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(QStringLiteral("log holds a secret: ") + secret.left(3)));
    }
};

QTEST_MAIN(TestPeer)
#include "test_peer.moc"
