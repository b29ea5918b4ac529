/*
 * Tests the REST-backed signalling providers against a local RestTestServer that records every
 * request and answers through a per-test handler with a CannedReply. init starts a fresh server,
 * points server_root and site at it and removes the stored token. cleanup clears the Registry and
 * drops the server, so each test sees only its own requests. Tests check exact paths, methods,
 * bodies, key order and headers, and how transport failures, redirects, 401 refreshes and status
 * codes turn into results. QCoro::waitFor runs each coroutine to completion before the next check.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/registry.h"
#include "core/secure_storage_service.h"
#include "signalling/control_provider.h"
#include "signalling/group_provider.h"
#include "signalling/host_provider.h"
#include "signalling/peer.h"
#include "rest_test_server.h"
#include "ws_test_server.h"

using testsupport::CannedReply;
using testsupport::RecordedRequest;
using testsupport::RestTestServer;

namespace {
// Keys of a JSON object text in the order they appear.
QStringList keysInOrder(const QByteArray &json)
{
    QStringList out;
    // Captures any quoted run without quotes or backslashes that is followed by optional spaces
    // and a colon. Keys of nested objects are therefore included and duplicates kept:
    // {"a":{"b":1},"a":2} gives a, b, a. Values never match because no colon follows them.
    static const QRegularExpression re(QStringLiteral("\"([^\"\\\\]+)\"\\s*:"));
    auto it = re.globalMatch(QString::fromUtf8(json));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}
}

class TestRestProviders : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Rebuilt in init before each test function and each data row.
    std::unique_ptr<RestTestServer> m_server;

    // Blocks until the "token" entry in signallingSecureStore is written, or removed when given
    // nullopt, so the next request sees the new bearer state.
    void setToken(const std::optional<QString> &t)
    {
        if (t)
            QCoro::waitFor(signallingSecureStore().set(QStringLiteral("token"), *t));
        else
            QCoro::waitFor(signallingSecureStore().remove(QStringLiteral("token")));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<RestTestServer>();
        QVERIFY(m_server->listen());
        QJsonObject cfg;
        cfg.insert(QStringLiteral("server_root"), m_server->base());
        cfg.insert(QStringLiteral("site"), m_server->base());
        testsupport::useConfig(m_dir.path(), cfg);
        // Clears any token left by an earlier test, so providers start without a bearer.
        setToken(std::nullopt);
    }
    void cleanup()
    {
        // Drops providers put into the Registry by the test, so the next test starts with none
        // registered.
        Registry::instance().clear();
        m_server.reset();
    }

    // Without a code the provider sends exactly one unauthenticated POST, with hashed_password "0"
    // and an empty token.
    void whereisthehostWithoutCode()
    {
        m_server->handler = [](const RecordedRequest &) {
            return CannedReply{200, {}, "{\"err\":\"\",\"warning\":\"\",\"is_onbook\":\"0\",\"id\":\"77\"}"};
        };
        ControlProvider p;
        const RestResponse r = QCoro::waitFor(p.whereisthehost(QStringLiteral("111222333"), QStringLiteral("secret"),
                                                               QStringLiteral("c9"), false));
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(r.map().value(QStringLiteral("id")).toString(), QStringLiteral("77"));
        QCOMPARE(m_server->requests.size(), 1);
        const RecordedRequest &req = m_server->requests[0];
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QStringLiteral("/api/computers/whereisthehost"));
        // Compared byte for byte, so field order and the string-typed "0" are part of what is
        // checked.
        QCOMPARE(req.body, QByteArray("{\"id_remote\":\"111222333\",\"password_remote\":\"secret\",\"id_computer\":\"c9\",\"hashed_password\":\"0\",\"token\":\"\"}"));
        QCOMPARE(req.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(!req.hasHeader("authorization"));
    }

    void whereisthehostWithCode()
    {
        // Only the check endpoint returns a token; every other path gets an empty success.
        m_server->handler = [](const RecordedRequest &r) {
            if (r.path == QLatin1String("/rest/api/computers/auth/mfa/check"))
                return CannedReply{200, {}, "{\"token\":\"chk-1\"}"};
            return CannedReply{200, {}, "{\"err\":\"\",\"warning\":\"\"}"};
        };
        ControlProvider p;
        QCoro::waitFor(p.whereisthehost(QStringLiteral("111222333"), QStringLiteral("d1g35t"), QStringLiteral("c9"), true,
                                        QStringLiteral("123456"), QStringLiteral("pc-5")));
        // With the flag set and a code given, a check request to mfa/check comes first, then
        // whereisthehost.
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(m_server->requests[0].path, QStringLiteral("/rest/api/computers/auth/mfa/check"));
        QCOMPARE(m_server->requests[0].body, QByteArray("{\"id_pc\":\"pc-5\",\"id_remote\":\"111222333\",\"validation_totp\":\"123456\"}"));
        QCOMPARE(m_server->requests[1].path, QStringLiteral("/api/computers/whereisthehost"));
        // The second body begins with the check request's three fields and then the usual five, so
        // id_remote appears twice; keysInOrder keeps both.
        QCOMPARE(keysInOrder(m_server->requests[1].body),
                 (QStringList{"id_pc", "id_remote", "validation_totp", "id_remote", "password_remote", "id_computer",
                              "hashed_password", "token"}));
        // hashed_password turns to "1", and the token from the check reply ("chk-1") replaces the
        // empty one.
        QVERIFY(m_server->requests[1].body.contains("\"hashed_password\":\"1\",\"token\":\"chk-1\""));
    }

    void whereisthehostTransportFailure()
    {
        // Listening on port 0 gets a free port; closing it right after leaves a port that refuses
        // connections.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        QJsonObject cfg;
        cfg.insert(QStringLiteral("server_root"), QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        // Overrides the config written by init, so the provider targets the closed port.
        testsupport::useConfig(m_dir.path(), cfg);
        ControlProvider p;
        const RestResponse r = QCoro::waitFor(p.whereisthehost(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), false));
        // At provider level a refused connection gives status 0 with empty status text and body.
        // This differs from RestClient directly, checked below, where the text carries the error.
        QVERIFY(!r.statusCode);
        QVERIFY(r.statusText.isEmpty());
        QVERIFY(r.body.isEmpty());
    }

    void transportFailures()
    {
        // refused
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        RestClient c;
        const RestResponse refused = QCoro::waitFor(c.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
        QVERIFY(!refused.statusCode);
        // Called directly, RestClient reports the connection error in statusText while statusCode
        // stays 0.
        QVERIFY(!refused.statusText.isEmpty());
        // silent: accepted and never answered; the time-out ends it
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> held;
        // Accepted sockets are kept in held and never written to, so the request can only end by
        // the time-out.
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        c.timeoutMs = 5000;
        const RestResponse timedOut = QCoro::waitFor(c.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()))));
        QVERIFY(!timedOut.statusCode);
        // The time-out message names the configured value, here 5000.
        QVERIFY(timedOut.statusText.contains(QLatin1String("5000")));
    }

    // expected has one entry per requested id, in request order. Ids missing from the answer are
    // false, and extra keys such as Z are ignored. Any status but 200, 201 included, gives an
    // empty list, and so does an empty id list.
    void arehostsonline_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("order and missing") << QStringList{"A", "B", "C"} << 200 << QByteArray("{\"B\":true,\"Z\":true}")
                                           << QList<bool>{false, true, false};
        QTest::newRow("all") << QStringList{"A", "B"} << 200 << QByteArray("{\"A\":true,\"B\":true}") << QList<bool>{true, true};
        QTest::newRow("not 200") << QStringList{"A"} << 500 << QByteArray("{}") << QList<bool>{};
        QTest::newRow("201 is not 200") << QStringList{"A"} << 201 << QByteArray("{\"A\":true}") << QList<bool>{};
        QTest::newRow("empty list") << QStringList{} << 200 << QByteArray("{}") << QList<bool>{};
    }
    void arehostsonline()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QList<bool>, expected);
        setToken(QStringLiteral("tok-online"));
        // Captures the fetched locals by reference; this holds because waitFor finishes before
        // they go out of scope.
        m_server->handler = [&](const RecordedRequest &) { return CannedReply{status, {}, answer}; };
        ControlProvider p;   // not registered: the bearer is added by the operation itself
        const QList<bool> got = QCoro::waitFor(p.arehostsonline(ids));
        QCOMPARE(got, expected);
        // An empty id list sends no request at all.
        if (ids.isEmpty()) {
            QVERIFY(m_server->requests.isEmpty());
            return;
        }
        QCOMPARE(m_server->requests.size(), 1);
        const RecordedRequest &r = m_server->requests[0];
        QCOMPARE(r.method, QByteArray("PUT"));
        QCOMPARE(r.path, QStringLiteral("/rest/api/computers/isonline"));
        // Ids are joined with '|' into the id_list parameter, e.g. A, B, C gives id_list=A|B|C.
        QCOMPARE(r.query, QStringLiteral("id_list=") + ids.join(QLatin1Char('|')));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-online"));
        // The ids travel in the query only; the PUT body stays empty.
        QVERIFY(r.body.isEmpty());
    }

    void registeredClientRefreshesOn401()
    {
        setToken(QStringLiteral("old-token"));
        int refreshes = 0;
        // Every groups request gets 401; each refresh returns a new numbered token: new-1, new-2,
        // new-3.
        m_server->handler = [&](const RecordedRequest &r) {
            if (r.path == QLatin1String("/rest/api/oauth/token"))
                return CannedReply{200, {}, QStringLiteral("{\"token\":\"new-%1\"}").arg(++refreshes).toUtf8()};
            return CannedReply{401, {}, "{\"error\":\"expired\"}"};
        };
        // Only a provider put into the Registry takes part in the bearer refresh; compare the
        // unregistered case below.
        GroupProvider *g = Registry::instance().put(std::make_unique<GroupProvider>());
        const RestResponse r = QCoro::waitFor(g->fetchGroups());
        QCOMPARE(r.statusCode, 401);
        const auto groups = m_server->requestsTo(QStringLiteral("/rest/api/groups"));
        // Each of the first three 401s causes one refresh and a retry with the new token.
        QCOMPARE(groups.size(), 4);   // the first try and 3 repeats; the fourth 401 is returned
        QCOMPARE(m_server->requestsTo(QStringLiteral("/rest/api/oauth/token")).size(), 3);
        QCOMPARE(groups[0].header("authorization"), QByteArray("Bearer old-token"));
        QCOMPARE(groups[1].header("authorization"), QByteArray("Bearer new-1"));
        QCOMPARE(groups[3].header("authorization"), QByteArray("Bearer new-3"));
        // the refresh itself carries the current bearer
        QCOMPARE(m_server->requestsTo(QStringLiteral("/rest/api/oauth/token"))[0].header("authorization"), QByteArray("Bearer old-token"));
        const auto stored = QCoro::waitFor(signallingSecureStore().get(QStringLiteral("token")));
        // The last refreshed token is written back to the secure store, replacing old-token.
        QCOMPARE(stored->toString(), QStringLiteral("new-3"));
    }

    void registeredClientSucceedsAfterRefresh()
    {
        setToken(QStringLiteral("old"));
        m_server->handler = [&](const RecordedRequest &r) {
            if (r.path == QLatin1String("/rest/api/oauth/token"))
                return CannedReply{200, {}, "{\"token\":\"fresh\"}"};
            // Only the refreshed bearer is accepted, so one refresh and one retry must be enough.
            if (r.header("authorization") == "Bearer fresh")
                return CannedReply{200, {}, "{\"groups\":[]}"};
            return CannedReply{401, {}, "{}"};
        };
        GroupProvider *g = Registry::instance().put(std::make_unique<GroupProvider>());
        const RestResponse r = QCoro::waitFor(g->fetchGroups());
        QCOMPARE(r.statusCode, 200);
        // The first try with "old" and one retry with "fresh".
        QCOMPARE(m_server->requestsTo(QStringLiteral("/rest/api/groups")).size(), 2);
    }

    // An unregistered GroupProvider sends no authorization header even with a token stored, and
    // returns the 401 after one request without refreshing.
    void unregisteredClientSendsNoCredentials()
    {
        setToken(QStringLiteral("tok"));
        m_server->handler = [](const RecordedRequest &) { return CannedReply{401, {}, "{}"}; };
        GroupProvider g;
        const RestResponse r = QCoro::waitFor(g.fetchGroups());
        QCOMPARE(r.statusCode, 401);
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(!m_server->requests[0].hasHeader("authorization"));
    }

    void redirects()
    {
        // /start redirects once to /end; /loop redirects to itself forever.
        m_server->handler = [](const RecordedRequest &r) {
            if (r.path == QLatin1String("/loop"))
                return CannedReply{302, {{"Location", "/loop"}}, ""};
            if (r.path == QLatin1String("/start"))
                return CannedReply{302, {{"Location", "/end"}}, ""};
            return CannedReply{200, {}, "{\"at\":\"end\"}"};
        };
        RestClient c;
        const RestResponse r = QCoro::waitFor(c.postJson(QUrl(m_server->base() + QStringLiteral("/start")), "{}"));
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(m_server->requests.size(), 2);
        // The POST to /start is followed with a GET to /end.
        QCOMPARE(m_server->requests[1].method, QByteArray("GET"));
        // Cleared so the next count covers only the /loop request and its redirects.
        m_server->requests.clear();
        const RestResponse loop = QCoro::waitFor(c.get(QUrl(m_server->base() + QStringLiteral("/loop"))));
        QCOMPARE(loop.statusCode, 302);
        // The client stops following after 5 redirects and returns the last 302 as the result.
        QCOMPARE(m_server->requests.size(), 6);   // the request and 5 redirects
    }

    void authloginRequire2FA()
    {
        m_server->handler = [](const RecordedRequest &r) {
            // The login answers with a redirect and a session cookie; the follow-up answers
            // Require2FA.
            if (r.path == QLatin1String("/rest/api/oauth/clogin"))
                return CannedReply{302, {{"Location", "/rest/api/oauth/mfa"}, {"Set-Cookie", "sid=abc123"}}, ""};
            return CannedReply{200, {}, "{\"message\":\"Require2FA\"}"};
        };
        ControlProvider p;
        const std::optional<QString> r = QCoro::waitFor(p.authlogin(QStringLiteral("op"), QStringLiteral("pw"), true));
        // On Require2FA the result is the cookie from the login reply, for later use in tfaAuth.
        QCOMPARE(r, std::optional<QString>(QStringLiteral("sid=abc123")));
        QCOMPARE(m_server->requests.size(), 2);
        // remember_me goes as a JSON boolean, not as a string like the other fields.
        QCOMPARE(m_server->requests[0].body, QByteArray("{\"username\":\"op\",\"password\":\"pw\",\"remember_me\":true}"));
        QCOMPARE(m_server->requests[1].method, QByteArray("GET"));
        QCOMPARE(m_server->requests[1].path, QStringLiteral("/rest/api/oauth/mfa"));
        // The redirect is followed by hand: a GET that sends the login cookie back and asks for
        // JSON.
        QCOMPARE(m_server->requests[1].header("cookie"), QByteArray("sid=abc123"));
        QCOMPARE(m_server->requests[1].header("accept"), QByteArray("application/json"));
    }

    void authloginOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("followStatus");
        QTest::addColumn<QByteArray>("followBody");
        QTest::addColumn<QString>("expected");   // "<none>" for absent
        // A 200 login gives the raw reply body; 401 gives nothing. After a 302, a failing
        // follow-up gives an empty string, not nothing, while a follow-up with a message other
        // than Require2FA gives nothing.
        QTest::newRow("200 body") << 200 << 0 << QByteArray() << "{\"access_token\":\"t\"}";
        QTest::newRow("401") << 401 << 0 << QByteArray() << "<none>";
        QTest::newRow("302 follow-up fails") << 302 << 500 << QByteArray("{}") << "";
        QTest::newRow("302 other message") << 302 << 200 << QByteArray("{\"message\":\"ok\"}") << "<none>";
    }
    void authloginOutcomes()
    {
        QFETCH(int, status);
        QFETCH(int, followStatus);
        QFETCH(QByteArray, followBody);
        QFETCH(QString, expected);
        m_server->handler = [&](const RecordedRequest &r) {
            if (r.path == QLatin1String("/rest/api/oauth/clogin"))
                return CannedReply{status, {{"Location", "/next"}, {"Set-Cookie", "c=1"}}, "{\"access_token\":\"t\"}"};
            return CannedReply{followStatus, {}, followBody};
        };
        ControlProvider p;
        const std::optional<QString> r = QCoro::waitFor(p.authlogin(QStringLiteral("op"), QStringLiteral("pw"), false));
        if (expected == QLatin1String("<none>"))
            QVERIFY(!r.has_value());
        else
            QCOMPARE(*r, expected);
    }

    void qrCodeFlowKeepsTheCookie()
    {
        m_server->handler = [](const RecordedRequest &r) {
            // The 303 from mfa sets a cookie; the later save call succeeds only when it sends that
            // cookie back.
            if (r.path == QLatin1String("/rest/api/computers/auth/mfa"))
                return CannedReply{303, {{"Location", "/rest/api/computers/auth/mfa/uri"}, {"Set-Cookie", "mfa=9"}}, ""};
            if (r.path == QLatin1String("/rest/api/computers/auth/mfa/uri"))
                return CannedReply{200, {}, "{\"auth_uri\":\"otpauth://totp/x\"}"};
            if (r.header("cookie") == "mfa=9")
                return CannedReply{200, {}, "{}"};
            return CannedReply{400, {}, "{\"errors\":[{\"message\":\"bad code\"}]}"};
        };
        // Peer is a shared instance; the values set here stay for later tests until resetInstance
        // is called.
        Peer *peer = Peer::instance();
        peer->idRemote.set(QStringLiteral("123456789"));
        peer->remote_guid = QStringLiteral("guid-1");
        ControlProvider p;
        QCOMPARE(QCoro::waitFor(p.getQRcode(*peer)), QStringLiteral("otpauth://totp/x"));
        // The QR request sends the peer's id_remote and its remote_guid as id_pc.
        QCOMPARE(m_server->requests[0].body, QByteArray("{\"id_remote\":\"123456789\",\"id_pc\":\"guid-1\"}"));
        // The same provider keeps the mfa=9 cookie from the redirect and sends it with the save
        // call.
        QVERIFY(QCoro::waitFor(p.saveQRcode(QStringLiteral("654321"))));
        ControlProvider other;
        // A fresh provider has no cookie, gets the 400 and reports false.
        QVERIFY(!QCoro::waitFor(other.saveQRcode(QStringLiteral("654321"))));
    }

    void remove2FAcrc()
    {
        Peer *peer = Peer::instance();
        peer->idRemote.set(QStringLiteral("123456789"));
        peer->remote_guid = QStringLiteral("guid-1");
        ControlProvider p;
        QVERIFY(QCoro::waitFor(p.remove2FA(*peer)));
        const AppConfig &cfg = AppConfig::instance();
        // Expected crc: uppercase hex SHA-256 of remote_guid, the configured separator, id_remote
        // and the configured suffix, in that order, built here from the same AppConfig values.
        const QByteArray crc = QCryptographicHash::hash(
                                   (QStringLiteral("guid-1") + cfg.mfaRemovalSeparator() + QStringLiteral("123456789") + cfg.mfaRemovalSuffix()).toUtf8(),
                                   QCryptographicHash::Sha256)
                                   .toHex()
                                   .toUpper();
        QCOMPARE(m_server->requests[0].path, QStringLiteral("/rest/api/computers/auth/mfa/disable"));
        QCOMPARE(m_server->requests[0].body, QByteArray("{\"id_pc\":\"guid-1\",\"id_remote\":\"123456789\",\"crc\":\"") + crc + "\"}");
    }

    void whoisStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answered");
        // 200, 400 and 422 give a value; 404 and 500 give none.
        QTest::newRow("200") << 200 << true;
        QTest::newRow("400") << 400 << true;
        QTest::newRow("422") << 422 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void whoisStatuses()
    {
        QFETCH(int, status);
        QFETCH(bool, answered);
        m_server->handler = [&](const RecordedRequest &) { return CannedReply{status, {}, "{\"computer_name\":\"pc\"}"}; };
        HostProvider h;
        const auto r = QCoro::waitFor(h.whois(QStringLiteral("987654321")));
        // Even with no value, exactly one request was sent with the queried id_remote.
        QCOMPARE(r.has_value(), answered);
        QCOMPARE(m_server->requests[0].path, QStringLiteral("/api/whois"));
        QCOMPARE(m_server->requests[0].body, QByteArray("{\"id_remote\":\"987654321\"}"));
    }

    void sessionEndpoints()
    {
        Peer *peer = Peer::instance();
        peer->idRemote.set(QStringLiteral("123456789"));
        // All four calls below go through one provider and one peer, so requests 0 to 3 follow
        // call order.
        peer->setPasswordRemote(QStringLiteral("424242"));
        peer->remote_guid = QStringLiteral("guid-1");
        peer->operatorid = QStringLiteral("op@example.org");
        m_server->handler = [](const RecordedRequest &) { return CannedReply{200, {}, "{\"idsession\":\"s1\"}"}; };
        ControlProvider p;
        QCoro::waitFor(p.controlconnecthost(*peer, QStringLiteral("987654321")));
        QCOMPARE(m_server->requests[0].path, QStringLiteral("/api/computers/controlconnecthost"));
        // The full field order of the connect request, checked separately from the values.
        QCOMPARE(keysInOrder(m_server->requests[0].body),
                 (QStringList{"id_remote", "password_remote", "gateway_id", "target_host_id", "version_remote", "country",
                              "language", "ipaddress_lan", "ipaddress_public", "os_version_number", "os_version_full",
                              "computer_name", "computer_descr", "organization_name", "device", "device_guid",
                              "remote_guid", "master_account_id", "username", "id_user"}));
        // gateway_id is sent as the string "1", and the target id follows it.
        QVERIFY(m_server->requests[0].body.startsWith("{\"id_remote\":\"123456789\",\"password_remote\":\"424242\",\"gateway_id\":\"1\",\"target_host_id\":\"987654321\""));
        // master_account_id is filled from the peer's operatorid.
        QVERIFY(m_server->requests[0].body.contains("\"master_account_id\":\"op@example.org\""));
        QCoro::waitFor(p.controldisconnecthost(*peer, QStringLiteral("987654321"), QStringLiteral("s1"), 75));
        QCOMPARE(m_server->requests[1].path, QStringLiteral("/api/controldisconnecthost"));
        QCOMPARE(m_server->requests[1].body,
                 QByteArray("{\"id_remote\":\"123456789\",\"target_host_id\":\"987654321\",\"session_id\":\"s1\",\"effective_time\":\"75\",\"guid_remote\":\"guid-1\"}"));
        QCoro::waitFor(p.tfaAuth(QStringLiteral("111111"), QStringLiteral("sid=1")));
        QCOMPARE(m_server->requests[2].path, QStringLiteral("/rest/api/oauth/mfa/login"));
        QCOMPARE(m_server->requests[2].body, QByteArray("{\"totp_code\":\"111111\"}"));
        // tfaAuth sends the cookie it is given, not one kept by the provider.
        QCOMPARE(m_server->requests[2].header("cookie"), QByteArray("sid=1"));
        QCoro::waitFor(p.marketingMessages(true));
        QCOMPARE(m_server->requests[3].path, QStringLiteral("/rest/api/messages/marketing"));
        // Passing true gives client=true; l=1 and device=MAC are sent each time in this test.
        QCOMPARE(m_server->requests[3].query, QStringLiteral("l=1&client=true&device=MAC"));
        // Resets the shared peer so later tests do not see this test's id, password and operator.
        Peer::resetInstance();
    }
};

QTEST_GUILESS_MAIN(TestRestProviders)
#include "test_rest_providers.moc"
