/*
 * Starts talvion-server through ServerFixture and exercises it the way clients would. The tests
 * cover WebSocket login and ID assignment, relays gated by a grant that needs a locate and then a
 * connect, password rate limiting, host and operator two-factor flows driven by crypto_util's TOTP
 * codes, operator address books and marketing messages. They also cover rejection of malformed
 * HTTP, a PostgreSQL backend, and the socket layer over TLS and plain loopback. One TLS server
 * started in initTestCase is shared by most slots, so operators, rate-limit counts and logs carry
 * over between them, while the plain server is started on first use. Raw sockets with hand-built
 * frames send what QWebSocket and QNetworkAccessManager would not.
 */
#include "crypto_util.h"
#include "server_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSslSocket>
#include <QUrlQuery>
#include <QUuid>
#include <QtEndian>

namespace {
// UUID text without braces, used as a fresh device GUID for each client.
QString newGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Lower-case hex SHA-256 of the UTF-8 text; callers upper-case it where the server expects that
// form.
QString sha(const QString &s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The code of the next 30-second step: still accepted (one step of clock
// drift is allowed) and never a replay of a code used in this step.
QString totpFor(const QString &base32, int stepOffset = 0)
{
    // The TOTP counter is the current Unix time divided by 30 plus stepOffset, so 0 gives the
    // current step's code and 1 the next step's. For example, at 1,000,000,000 s the counter is
    // 33,333,333, or 33,333,334 with offset 1.
    return crypto::totpCode(crypto::base32Decode(base32), QDateTime::currentSecsSinceEpoch() / 30 + stepOffset);
}

// Body for /api/computers/whereisthehost. hashed says whether password is the plain password ("0")
// or its upper-case SHA-256 hex ("1"). The token is left empty for hosts without two-factor.
QJsonObject locateBody(const QString &target, const QString &password, const QString &viewerGuid, bool hashed = false)
{
    return QJsonObject{{QStringLiteral("id_remote"), target},
                       {QStringLiteral("password_remote"), password},
                       {QStringLiteral("id_computer"), viewerGuid},
                       {QStringLiteral("hashed_password"), hashed ? QStringLiteral("1") : QStringLiteral("0")},
                       {QStringLiteral("token"), QString()}};
}

// Body for controlconnecthost built from the viewer's own login. relayNeedsGrant shows that a
// device_guid differing from that login is refused with 403.
QJsonObject connectBody(const SigClient &viewer, const QString &target)
{
    return QJsonObject{{QStringLiteral("id_remote"), viewer.id},
                       {QStringLiteral("password_remote"), viewer.password},
                       {QStringLiteral("gateway_id"), QStringLiteral("1")},
                       {QStringLiteral("target_host_id"), target},
                       {QStringLiteral("device"), QStringLiteral("MAC")},
                       {QStringLiteral("device_guid"), viewer.guid},
                       {QStringLiteral("remote_guid"), viewer.remoteGuid},
                       {QStringLiteral("master_account_id"), QString()}};
}

// Predicates for SigClient::waitFor; text that is not a JSON object has an empty type and never
// matches.
bool isNotAllowed(const QString &m)
{
    return QJsonDocument::fromJson(m.toUtf8()).object().value(QStringLiteral("type")).toString() == QLatin1String("notallowed");
}
bool isType(const QString &m, const QString &type)
{
    return QJsonDocument::fromJson(m.toUtf8()).object().value(QStringLiteral("type")).toString() == type;
}

// Builds one client-to-server text frame: first byte 0x81, then the length with the mask bit set,
// then a four-byte mask and the masked payload. Payloads under 126 bytes use one length byte, so
// 80 bytes give 0x80|80 = 0xD0. Longer payloads use the 126 marker followed by a 16-bit big-endian
// length.
QByteArray maskedTextFrame(const QByteArray &payload)
{
    QByteArray f;
    f += char(0x81);
    if (payload.size() < 126) {
        f += char(0x80 | payload.size());
    } else {
        f += char(0x80 | 126);
        char b[2];
        qToBigEndian<quint16>(quint16(payload.size()), b);
        f.append(b, 2);
    }
    const QByteArray mask("\x11\x22\x33\x44", 4);
    f += mask;
    // Each payload byte is XORed with mask byte i & 3, so the four mask bytes repeat along the
    // payload.
    for (int i = 0; i < payload.size(); ++i)
        f += char(payload[i] ^ mask[i & 3]);
    return f;
}
}

namespace {
// Complete server frames at the front of buf (removed from it): (opcode, payload).
QList<QPair<int, QByteArray>> takeServerFrames(QByteArray &buf)
{
    // Loops until a frame is incomplete, so one call returns every frame that has fully arrived.
    QList<QPair<int, QByteArray>> out;
    for (;;) {
        if (buf.size() < 2)
            return out;
        // Server frames carry no mask, so the header is 2 bytes, or 4 with a 16-bit length (marker
        // 126), or 10 with a 64-bit length (marker 127). For example, a 300-byte payload has 126
        // in the second byte, then 0x012C, a 4-byte header and a 304-byte frame.
        qint64 len = quint8(buf[1]) & 0x7f;
        int h = 2;
        if (len == 126) {
            if (buf.size() < 4)
                return out;
            len = qFromBigEndian<quint16>(buf.constData() + 2);
            h = 4;
        } else if (len == 127) {
            if (buf.size() < 10)
                return out;
            len = qint64(qFromBigEndian<quint64>(buf.constData() + 2));
            h = 10;
        }
        // A frame that has not fully arrived stays in buf, so callers can keep appending received
        // bytes and call again.
        if (buf.size() < h + len)
            return out;
        // Only the low four bits of the first byte, the opcode, are kept; 0x81 gives 1, text.
        out.append({quint8(buf[0]) & 0x0f, buf.mid(h, int(len))});
        buf.remove(0, h + int(len));
    }
}
}

class TestServerIntegration : public QObject {
    Q_OBJECT
    ServerFixture srv;
    ServerFixture plainSrv; // --insecure-loopback, started by the first test that needs it

    // TLS rows use the shared server. Plain rows start plainSrv on first use, and a failed start
    // leaves port at 0, so this returns null and the next call tries again.
    ServerFixture *serverFor(bool tls)
    {
        if (tls)
            return &srv;
        if (plainSrv.port == 0 && !plainSrv.start({}, false))
            return nullptr;
        return &plainSrv;
    }

    // A raw client socket, TLS or plain, connected (and encrypted) or null.
    std::unique_ptr<QSslSocket> rawSocket(ServerFixture *s)
    {
        // One QSslSocket type serves both cases; connecting without encryption leaves it a plain
        // TCP socket.
        auto sock = std::make_unique<QSslSocket>();
        sock->setSslConfiguration(s->sslConfig());
        if (s->tls) {
            sock->connectToHostEncrypted(QStringLiteral("127.0.0.1"), s->port);
            if (!sock->waitForEncrypted(10000))
                return nullptr;
        } else {
            sock->connectToHost(QStringLiteral("127.0.0.1"), s->port);
            if (!sock->waitForConnected(10000))
                return nullptr;
        }
        // Null is returned when the connect or the TLS handshake does not finish within 10 s.
        return sock;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(serverBinary()), qPrintable(serverBinary()));
        // Three free failures per target match what bruteForceIsSlowed counts, and the 60 s base
        // delay keeps a blocked target blocked for the rest of that test.
        QJsonObject rl{{QStringLiteral("target_free_failures"), 3},
                       {QStringLiteral("address_free_failures"), 1000},
                       {QStringLiteral("base_delay_ms"), 60000}};
        // The TURN entry's port is a string while the STUN one is a number; loginAssignsStableId
        // expects the TURN port back as the string "3478".
        QJsonObject cfg{{QStringLiteral("rate_limit"), rl},
                        {QStringLiteral("turn_secret"), QStringLiteral("coturn-shared-secret")},
                        {QStringLiteral("ice_servers"),
                         QJsonArray{QJsonObject{{QStringLiteral("tipo"), QStringLiteral("stun")}, {QStringLiteral("url"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), 3478}},
                                    QJsonObject{{QStringLiteral("tipo"), QStringLiteral("turn")}, {QStringLiteral("url"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), QStringLiteral("3478")}}}}};
        // On failure the message shows what the server wrote to stderr.
        QVERIFY2(srv.start(cfg), srv.stderrText.constData());
    }

    void cleanupTestCase()
    {
        srv.stop();
        plainSrv.stop();
    }

    void helpDocumentsVerbs()
    {
        QByteArray out;
        QCOMPARE(runServerTool({QStringLiteral("--help")}, {}, &out), 0);
        // Each listed verb or flag must appear literally in the help output.
        for (const char *verb : {"init --data-dir", "serve --data-dir", "--insecure-loopback", "operator add", "group add", "computer add", "message add"})
            QVERIFY2(out.contains(verb), verb);
    }

    void loginAssignsStableId()
    {
        const QString guid = newGuid();
        SigClient a;
        QVERIFY(a.open(srv));
        const QJsonObject first = a.login(guid, QStringLiteral("123456"));
        QCOMPARE(first.value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
        // An ID is nine digits with no leading zero.
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{8}$")).match(a.id).hasMatch());
        QVERIFY(!a.remoteGuid.isEmpty());
        QCOMPARE(first.value(QStringLiteral("your_ip")).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(first.value(QStringLiteral("addressbooks")).isArray());
        QVERIFY(!first.value(QStringLiteral("dataora_scadenza")).toString().isEmpty());
        QCOMPARE(first.value(QStringLiteral("info_version")).toArray().first().toObject().value(QStringLiteral("major")).toInt(), 1);
        QVERIFY(!first.contains(QStringLiteral("access_token")));
        const QJsonArray ice = first.value(QStringLiteral("iceservers")).toArray();
        QCOMPARE(ice.size(), 2);
        const QJsonObject turn = ice.at(1).toObject();
        QCOMPARE(turn.value(QStringLiteral("port")).toString(), QStringLiteral("3478"));
        const QString user = turn.value(QStringLiteral("username")).toString();
        // The TURN username ends with ':' and the client's ID. Its password must equal
        // crypto::turnCredential of the configured shared secret and that exact username.
        QVERIFY(user.endsWith(QLatin1Char(':') + a.id));
        QCOMPARE(turn.value(QStringLiteral("password")).toString(), crypto::turnCredential("coturn-shared-secret", user));

        // The same installation on a new socket gets the same ID; the old socket is replaced.
        SigClient b;
        QVERIFY(b.open(srv));
        // The same device GUID with a different password keeps both the ID and the remote GUID.
        QCOMPARE(b.login(guid, QStringLiteral("654321")).value(QStringLiteral("id_remote")).toString(), a.id);
        QCOMPARE(b.remoteGuid, a.remoteGuid);
        // The earlier socket of that installation is closed by the server with code 1000.
        QVERIFY(QTest::qWaitFor([&] { return a.ws->state() == QAbstractSocket::UnconnectedState; }, 5000));
        QCOMPARE(int(a.ws->closeCode()), 1000);

        SigClient c;
        QVERIFY(c.open(srv));
        c.login(newGuid(), QStringLiteral("111111"));
        QVERIFY(!c.id.isEmpty());
        QVERIFY(c.id != a.id);

        // Without a device GUID there is no ID.
        SigClient d;
        QVERIFY(d.open(srv));
        // A login with an empty device GUID is refused.
        QCOMPARE(d.login(QString(), QStringLiteral("1")).value(QStringLiteral("result")).toString(), QStringLiteral("notauthorized"));
        // Anything before login is refused.
        d.relay(c.id, QStringLiteral("offer"), QStringLiteral("123456789"));
        // The relay above named a made-up sender from a socket with no successful login; the
        // answer is a plain response with result notauthorized, not a notallowed message.
        QCOMPARE(d.waitJson(QStringLiteral("response"), QString()).value(QStringLiteral("result")).toString(), QStringLiteral("notauthorized"));
    }

    void shortHandshakeKeyIsAccepted()
    {
        // A client that sends a 12-character lower-case key and ignores the
        // accept header must still get its WebSocket.
        QSslSocket sock;
        sock.setSslConfiguration(srv.sslConfig());
        sock.connectToHostEncrypted(QStringLiteral("127.0.0.1"), srv.port);
        QVERIFY2(sock.waitForEncrypted(10000), qPrintable(sock.errorString()));
        const QByteArray key = "abcdefghij0=";
        sock.write("GET /socket/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                   "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + key + "\r\n\r\n");
        QByteArray in;
        QVERIFY(QTest::qWaitFor([&] { sock.waitForReadyRead(100); in += sock.readAll(); return in.contains("\r\n\r\n"); }, 10000));
        QVERIFY2(in.startsWith("HTTP/1.1 101"), in.constData());
        const QByteArray accept = QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"), QCryptographicHash::Sha1).toBase64();
        QVERIFY(in.contains(QByteArray("Sec-WebSocket-Accept: " + accept)));
        in = in.mid(in.indexOf("\r\n\r\n") + 4);
        const QByteArray login = "{\"msg\":\"login\",\"password_remote\":\"123456\",\"device_guid\":\"" + newGuid().toLatin1() + "\"}";
        sock.write(maskedTextFrame(login));
        QVERIFY(QTest::qWaitFor([&] { sock.waitForReadyRead(100); in += sock.readAll(); return in.contains("authorized"); }, 10000));
        QCOMPARE(quint8(in[0]), quint8(0x81)); // unmasked text frame from the server
    }

    void relayNeedsGrant()
    {
        SigClient viewer, host;
        QVERIFY(viewer.open(srv));
        QVERIFY(host.open(srv));
        viewer.login(newGuid(), QStringLiteral("222222"));
        host.login(newGuid(), QStringLiteral("345678"));
        QVERIFY(!viewer.id.isEmpty() && !host.id.isEmpty());

        // No grant yet: every session message is refused, nothing reaches the host.
        for (const char *type : {"init", "offer", "answer", "candidate", "whatever"}) {
            // Each refusal comes back addressed as if from the target to the viewer, one refusal
            // per relay, and nothing is delivered to the host.
            viewer.relay(host.id, QLatin1String(type));
            const QJsonObject na = QJsonDocument::fromJson(viewer.waitFor(isNotAllowed).toUtf8()).object();
            QCOMPARE(na.value(QStringLiteral("from")).toString(), host.id);
            QCOMPARE(na.value(QStringLiteral("to")).toString(), viewer.id);
        }
        // Unknown target: plain text IDNOTFOUND.
        viewer.relay(QStringLiteral("999999999") == host.id ? QStringLiteral("999999998") : QStringLiteral("999999999"), QStringLiteral("offer"));
        // The target is 999999999, or 999999998 if that happens to be the host's ID; an unknown
        // target is answered with bare text, not JSON.
        QCOMPARE(viewer.waitFor([](const QString &m) { return m == QLatin1String("IDNOTFOUND"); }), QStringLiteral("IDNOTFOUND"));

        // Session set-up without locating first is refused.
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/controlconnecthost"), connectBody(viewer, host.id)).status, 403);
        // Wrong password.
        HttpResult r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, QStringLiteral("000000"), viewer.remoteGuid));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value(QStringLiteral("err")).toString(), QStringLiteral("PASSWORD_NOT_VALID"));
        // A failed locate grants nothing, so connecting is still refused.
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/controlconnecthost"), connectBody(viewer, host.id)).status, 403);
        // Right password.
        r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, QStringLiteral("345678"), viewer.remoteGuid));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("err")).toString(), QString());
        QCOMPARE(r.json.value(QStringLiteral("warning")).toString(), QString());
        // A successful locate answers with empty err and warning and is_onbook "0".
        QCOMPARE(r.json.value(QStringLiteral("is_onbook")).toString(), QStringLiteral("0"));
        // A forged device GUID does not get the grant.
        QJsonObject forged = connectBody(viewer, host.id);
        // The grant is tied to the device GUID the viewer logged in with.
        forged.insert(QStringLiteral("device_guid"), newGuid());
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/controlconnecthost"), forged).status, 403);
        r = postJson(srv, QStringLiteral("/api/computers/controlconnecthost"), connectBody(viewer, host.id));
        QCOMPARE(r.status, 200);
        // idsession is passed back later as session_id to end the session.
        const qint64 session = r.json.value(QStringLiteral("idsession")).toInteger();
        QVERIFY(session > 0);
        QCOMPARE(r.json.value(QStringLiteral("screen_width")).toInt(), 1920);
        QCOMPARE(r.json.value(QStringLiteral("device")).toString(), QStringLiteral("MAC"));
        QVERIFY(r.json.value(QStringLiteral("ram")).isString());

        // Now the pair talks, in both directions.
        viewer.relay(host.id, QStringLiteral("init"));
        QVERIFY(!host.waitFor([](const QString &m) { return isType(m, QStringLiteral("init")); }).isEmpty());
        // The host learns who the viewer is.
        r = postJson(srv, QStringLiteral("/api/whois"), QJsonObject{{QStringLiteral("id_remote"), viewer.id}});
        // whois answers while the session exists and leaves out remote_guid; after the disconnect
        // below it answers 404.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("id_remote")).toString(), viewer.id);
        QVERIFY(!r.json.contains(QStringLiteral("remote_guid")));
        host.relay(viewer.id, QStringLiteral("offer"));
        QVERIFY(!viewer.waitFor([](const QString &m) { return isType(m, QStringLiteral("offer")); }).isEmpty());
        viewer.relay(host.id, QStringLiteral("answer"));
        QVERIFY(!host.waitFor([](const QString &m) { return isType(m, QStringLiteral("answer")); }).isEmpty());
        // "init" only goes from viewer to host.
        host.relay(viewer.id, QStringLiteral("init"));
        // The refusal goes back to the host, which sent it.
        QVERIFY(!host.waitFor(isNotAllowed).isEmpty());
        // A third peer cannot use the pair's grant, nor speak for the viewer.
        SigClient third;
        QVERIFY(third.open(srv));
        third.login(newGuid(), QStringLiteral("999000"));
        third.relay(host.id, QStringLiteral("candidate"));
        QVERIFY(!third.waitFor(isNotAllowed).isEmpty());
        // Claiming the viewer's ID in "from" is refused as well, so the field cannot borrow
        // another peer's grant.
        third.relay(host.id, QStringLiteral("candidate"), viewer.id);
        QVERIFY(!third.waitFor(isNotAllowed).isEmpty());
        // Invitations need no grant.
        third.relay(host.id, QStringLiteral("session_invite"));
        QVERIFY(!host.waitFor([](const QString &m) { return isType(m, QStringLiteral("session_invite")); }).isEmpty());

        // The digest of the password works as well (hashed_password "1").
        r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, sha(QStringLiteral("345678")).toUpper(), viewer.remoteGuid, true));
        // With hashed_password "1", the upper-case hex SHA-256 of the password is accepted in its
        // place.
        QCOMPARE(r.status, 200);

        // Ending the session ends the grant.
        r = postJson(srv, QStringLiteral("/api/controldisconnecthost"),
                     QJsonObject{{QStringLiteral("id_remote"), viewer.id}, {QStringLiteral("target_host_id"), host.id},
                                 {QStringLiteral("session_id"), QString::number(session)}, {QStringLiteral("effective_time"), QStringLiteral("12")},
                                 {QStringLiteral("guid_remote"), viewer.remoteGuid}});
        // After a 200 here the grant is gone: the viewer's next relay is refused and whois answers
        // 404.
        QCOMPARE(r.status, 200);
        viewer.relay(host.id, QStringLiteral("candidate"));
        QVERIFY(!viewer.waitFor(isNotAllowed).isEmpty());
        QCOMPARE(postJson(srv, QStringLiteral("/api/whois"), QJsonObject{{QStringLiteral("id_remote"), viewer.id}}).status, 404);
    }

    void bruteForceIsSlowed()
    {
        SigClient host;
        QVERIFY(host.open(srv));
        const QString secret = QStringLiteral("731946");
        host.login(newGuid(), secret);
        const QString viewerGuid = newGuid();
        // One viewer GUID for every attempt, so only the target's count of failures changes.
        auto attempt = [&](const QString &pw) {
            return postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, pw, viewerGuid));
        };
        // A few free failures...
        for (int i = 0; i < 3; ++i) {
            // Passwords 000000, 000001 and 000002 use up the three free failures.
            const HttpResult r = attempt(QStringLiteral("00000%1").arg(i));
            QCOMPARE(r.status, 401);
            QVERIFY(!r.json.contains(QStringLiteral("retry_after")));
        }
        // ...then every failure blocks the target for a while, even for the right password.
        QCOMPARE(attempt(QStringLiteral("000009")).status, 401);
        // The fourth wrong password, sent just above, starts the block. During it even the right
        // password is refused with the same error, plus a positive retry_after in the body and a
        // positive Retry-After header.
        const HttpResult blocked = attempt(secret);
        QCOMPARE(blocked.status, 401);
        QCOMPARE(blocked.json.value(QStringLiteral("err")).toString(), QStringLiteral("PASSWORD_NOT_VALID"));
        QVERIFY(blocked.json.value(QStringLiteral("retry_after")).toInt() > 0);
        QVERIFY(blocked.headers.value("retry-after").toInt() > 0);
        // Another target is not affected.
        SigClient other;
        QVERIFY(other.open(srv));
        other.login(newGuid(), QStringLiteral("282828"));
        // The same viewer GUID and address reach another target unhindered, so the block is per
        // target.
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(other.id, QStringLiteral("282828"), viewerGuid)).status, 200);
        // No password is ever written to the log.
        QTest::qWait(200);
        // The wait lets the stderr handler run, and the direct read picks up anything still
        // buffered.
        srv.stderrText += srv.proc.readAllStandardError();
        QVERIFY(srv.stderrText.contains(QByteArray("wrong password target=" + host.id.toLatin1())));
        QVERIFY(srv.stderrText.contains(QByteArray("blocked target=" + host.id.toLatin1())));
        // Log lines name the target but contain neither the right password nor the wrong one.
        QVERIFY(!srv.stderrText.contains(secret.toLatin1()));
        QVERIFY(!srv.stderrText.contains("000009"));
    }

    void hostTwoFactor()
    {
        SigClient viewer, host;
        QVERIFY(viewer.open(srv));
        QVERIFY(host.open(srv));
        viewer.login(newGuid(), QStringLiteral("121212"));
        host.login(newGuid(), QStringLiteral("565656"));

        // Enrolment: 303 + cookie, the provisioning URI, then a confirming code.
        QCOMPARE(postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa"),
                          QJsonObject{{QStringLiteral("id_remote"), host.id}, {QStringLiteral("id_pc"), newGuid()}}).status, 403);
        // Only the host's own remote GUID as id_pc starts enrolment; the call just above with a
        // random GUID got 403. The 303 sets the enrolment cookie and points to the page.
        HttpResult r = postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa"),
                                QJsonObject{{QStringLiteral("id_remote"), host.id}, {QStringLiteral("id_pc"), host.remoteGuid}});
        QCOMPARE(r.status, 303);
        const QByteArray cookie = r.headers.value("set-cookie");
        const QByteArray location = r.headers.value("location");
        QVERIFY(cookie.startsWith("_talvion_mfa="));
        QVERIFY(location.startsWith('/'));
        // Both headers go with every later enrolment call; the cookie from the 303 links them to
        // this enrolment, since the manager keeps no cookies.
        const QList<QPair<QByteArray, QByteArray>> hdrs = {{"Accept", "application/json"}, {"cookie", cookie}};
        r = httpCall(srv, "GET", QString::fromLatin1(location), {}, hdrs);
        QCOMPARE(r.status, 200);
        const QUrl uri(r.json.value(QStringLiteral("auth_uri")).toString());
        QCOMPARE(uri.scheme(), QStringLiteral("otpauth"));
        // The base32 secret from the otpauth URI feeds totpFor.
        const QString secret = QUrlQuery(uri).queryItemValue(QStringLiteral("secret"));
        QVERIFY(!secret.isEmpty());
        // A fixed wrong code must be refused unless it happens to be the current code, in which
        // case acceptance is expected; comparing the two booleans covers both.
        QCOMPARE(postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa/enable"), QJsonObject{{QStringLiteral("validation_totp"), QStringLiteral("000000")}}, hdrs).status == 200,
                 totpFor(secret) == QLatin1String("000000"));
        // Confirms with the current step's code, which is used up from here on.
        r = postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa/enable"), QJsonObject{{QStringLiteral("validation_totp"), totpFor(secret)}}, hdrs);
        QCOMPARE(r.status, 200);

        // Locating now asks for a code.
        r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, QStringLiteral("565656"), viewer.remoteGuid));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value(QStringLiteral("err")).toString(), QStringLiteral("MFA_REQUIRED"));
        const QString totpId = r.json.value(QStringLiteral("id")).toString();
        QVERIFY(!totpId.isEmpty());
        // A wrong code is refused.
        const QString wrong = totpFor(secret, 1) == QLatin1String("123456") ? QStringLiteral("654321") : QStringLiteral("123456");
        // The wrong code is whichever of 123456 and 654321 differs from the next step's code,
        // which is sent later.
        r = postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa/check"),
                     QJsonObject{{QStringLiteral("id_pc"), totpId}, {QStringLiteral("id_remote"), host.id}, {QStringLiteral("validation_totp"), wrong}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value(QStringLiteral("err")).toString(), QStringLiteral("MFA_INVALID"));
        // The right code gives a token that opens the locate step once.
        const QString code = totpFor(secret, 1);
        // Uses the next step's code, because the current one was just spent on enabling, and the
        // test expects one step of drift to be accepted.
        r = postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa/check"),
                     QJsonObject{{QStringLiteral("id_pc"), totpId}, {QStringLiteral("id_remote"), host.id}, {QStringLiteral("validation_totp"), code}});
        QCOMPARE(r.status, 200);
        const QString token = r.json.value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        // The locate body adds the MFA id, the code and the token to the usual fields.
        QJsonObject body{{QStringLiteral("id_pc"), totpId}, {QStringLiteral("id_remote"), host.id}, {QStringLiteral("validation_totp"), code},
                         {QStringLiteral("password_remote"), QStringLiteral("565656")}, {QStringLiteral("id_computer"), viewer.remoteGuid},
                         {QStringLiteral("hashed_password"), QStringLiteral("0")}, {QStringLiteral("token"), token}};
        r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), body);
        QCOMPARE(r.status, 200);
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/controlconnecthost"), connectBody(viewer, host.id)).status, 200);
        // Replaying the token and the used code fails.
        r = postJson(srv, QStringLiteral("/api/computers/whereisthehost"), body);
        // The same body a second time is refused, so both the token and the code are single use.
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value(QStringLiteral("err")).toString(), QStringLiteral("MFA_INVALID"));

        // Removal needs the right "crc".
        auto removal = [&](const QString &crc) {
            return postJson(srv, QStringLiteral("/rest/api/computers/auth/mfa/disable"),
                            QJsonObject{{QStringLiteral("id_pc"), host.remoteGuid}, {QStringLiteral("id_remote"), host.id}, {QStringLiteral("crc"), crc}});
        };
        // crc is the upper-case SHA-256 hex of remote GUID, "#|#", ID and a fixed suffix; only the
        // suffix differs between the refused and the accepted call.
        QCOMPARE(removal(sha(host.remoteGuid + QStringLiteral("#|#") + host.id + QStringLiteral("wrong-suffix")).toUpper()).status, 403);
        QCOMPARE(removal(sha(host.remoteGuid + QStringLiteral("#|#") + host.id + QStringLiteral("Talvion2FAremove!")).toUpper()).status, 200);
        // With two-factor removed, the password alone locates the host again.
        QCOMPARE(postJson(srv, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, QStringLiteral("565656"), viewer.remoteGuid)).status, 200);
    }

    void operatorLoginAndAddressBook()
    {
        const QString dd = srv.dataDir();
        // The operator password is fed on stdin with a trailing newline.
        QCOMPARE(runServerTool({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("--data-dir"), dd,
                                QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--company"), QStringLiteral("Acme")},
                               "correct horse\n"), 0);
        // A three-character password makes the tool exit non-zero.
        QVERIFY(runServerTool({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("--data-dir"), dd,
                               QStringLiteral("--user"), QStringLiteral("short")}, "abc\n") != 0);
        auto login = [&](const QString &u, const QString &p) {
            return postJson(srv, QStringLiteral("/rest/api/oauth/clogin"),
                            QJsonObject{{QStringLiteral("username"), u}, {QStringLiteral("password"), p}, {QStringLiteral("remember_me"), false}});
        };
        QCOMPARE(login(QStringLiteral("alice"), QStringLiteral("wrong one")).status, 401);
        QCOMPARE(login(QStringLiteral("nobody"), QStringLiteral("correct horse")).status, 401);
        HttpResult r = login(QStringLiteral("alice"), QStringLiteral("correct horse"));
        // Wrong password and unknown user both get 401; the right pair gets a token, its lifetime
        // and the account id used below.
        QCOMPARE(r.status, 200);
        QVERIFY(!r.json.contains(QStringLiteral("errors")));
        const QString token = r.json.value(QStringLiteral("access_token")).toString();
        QVERIFY(token.size() >= 43);
        QVERIFY(r.json.value(QStringLiteral("expires_in")).toInt() > 0);
        QCOMPARE(r.json.value(QStringLiteral("username")).toString(), QStringLiteral("alice"));
        QVERIFY(!r.json.value(QStringLiteral("dataora_scadenza")).toString().isEmpty());
        const QString accountId = r.json.value(QStringLiteral("id_master_account")).toString();
        const QList<QPair<QByteArray, QByteArray>> bearer = {{"Authorization", "Bearer " + token.toLatin1()}};

        // The token is never stored in the clear.
        QFile db(dd + QStringLiteral("/talvion.db"));
        // Reads the database file as raw bytes; the token's text must not appear anywhere in it.
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(!db.readAll().contains(token.toLatin1()));

        QCOMPARE(httpCall(srv, "GET", QStringLiteral("/rest/api/groups")).status, 401);
        r = httpCall(srv, "GET", QStringLiteral("/rest/api/groups"), {}, bearer);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("groups")).toArray().size(), 0);

        // A host joins the operator's book through "addtobook" with its password.
        SigClient op, host;
        QVERIFY(op.open(srv));
        QVERIFY(host.open(srv));
        host.login(newGuid(), QStringLiteral("909090"));
        // The extra login fields link this socket to the operator, and the answer echoes the same
        // access token.
        const QJsonObject la = op.login(newGuid(), QStringLiteral("808080"),
                                        QJsonObject{{QStringLiteral("operator_user"), QStringLiteral("alice")}, {QStringLiteral("token"), token}});
        QCOMPARE(la.value(QStringLiteral("access_token")).toString(), token);
        // Adding a host needs the host's password. A wrong one gives ko, and the right one gives
        // ok plus a hostinbook notification to the host naming the operator's company and account
        // id.
        op.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("addtobook")}, {QStringLiteral("id_remote"), op.id},
                            {QStringLiteral("id_target"), host.id}, {QStringLiteral("password_target"), QStringLiteral("000000")}});
        QCOMPARE(op.waitJson(QStringLiteral("notification"), QStringLiteral("addtobook")).value(QStringLiteral("result")).toString(), QStringLiteral("ko"));
        op.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("addtobook")}, {QStringLiteral("id_remote"), op.id},
                            {QStringLiteral("id_target"), host.id}, {QStringLiteral("password_target"), QStringLiteral("909090")}});
        QCOMPARE(op.waitJson(QStringLiteral("notification"), QStringLiteral("addtobook")).value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        const QJsonObject inBook = host.waitJson(QStringLiteral("notification"), QStringLiteral("hostinbook"));
        QCOMPARE(inBook.value(QStringLiteral("from")).toString(), QStringLiteral("Acme"));
        QCOMPARE(inBook.value(QStringLiteral("id_master_account")).toString(), accountId);

        r = httpCall(srv, "GET", QStringLiteral("/rest/api/groups"), {}, bearer);
        const QJsonArray groups = r.json.value(QStringLiteral("groups")).toArray();
        QCOMPARE(groups.size(), 1);
        const QJsonObject pc = groups.at(0).toObject().value(QStringLiteral("computers")).toArray().at(0).toObject();
        QCOMPARE(pc.value(QStringLiteral("id_remote")).toString(), host.id);
        QCOMPARE(pc.value(QStringLiteral("is_host_connected")).toInt(), 1);
        // The book holds the lower-case SHA-256 hex of the host password, not the password itself.
        QCOMPARE(pc.value(QStringLiteral("password_remote")).toString(), sha(QStringLiteral("909090")));

        // Online state for the operator.
        r = httpCall(srv, "PUT", QStringLiteral("/rest/api/computers/isonline?id_list=") + host.id + QStringLiteral("|123123123"), {}, bearer);
        // id_list separates IDs with '|'. Each ID comes back as a key with true or false, false
        // for an ID with no one online, and the call needs the bearer token.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(host.id).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("123123123")).toBool(), false);
        QCOMPARE(httpCall(srv, "PUT", QStringLiteral("/rest/api/computers/isonline?id_list=") + host.id).status, 401);

        // The host's next login lists the book; leaving it removes the entry.
        SigClient host2;
        QVERIFY(host2.open(srv));
        // host2 logs in with the host's GUID, takes over its ID and receives the book list in the
        // login answer.
        const QJsonArray books = host2.login(host.guid, QStringLiteral("909090")).value(QStringLiteral("addressbooks")).toArray();
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.at(0).toObject().value(QStringLiteral("id")).toString(), accountId);
        QCOMPARE(books.at(0).toObject().value(QStringLiteral("company")).toString(), QStringLiteral("Acme"));
        // id_license names the book by its account id; the notification echoes it in from.
        host2.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("remfrombook")}, {QStringLiteral("id_remote"), host2.id},
                               {QStringLiteral("id_computer"), host2.remoteGuid}, {QStringLiteral("id_license"), accountId}});
        QCOMPARE(host2.waitJson(QStringLiteral("notification"), QStringLiteral("remfrombook")).value(QStringLiteral("from")).toString(), accountId);
        r = httpCall(srv, "GET", QStringLiteral("/rest/api/groups"), {}, bearer);
        QCOMPARE(r.json.value(QStringLiteral("groups")).toArray().at(0).toObject().value(QStringLiteral("computers")).toArray().size(), 0);

        // Token refresh replaces the token.
        r = httpCall(srv, "GET", QStringLiteral("/rest/api/oauth/token"), {}, bearer);
        QCOMPARE(r.status, 200);
        const QString fresh = r.json.value(QStringLiteral("token")).toString();
        QVERIFY(!fresh.isEmpty() && fresh != token);
        // Refreshing revokes the old token: it now gets 401 while the fresh one works.
        QCOMPARE(httpCall(srv, "GET", QStringLiteral("/rest/api/groups"), {}, bearer).status, 401);
        QCOMPARE(httpCall(srv, "GET", QStringLiteral("/rest/api/groups"), {}, {{"Authorization", "Bearer " + fresh.toLatin1()}}).status, 200);
    }

    void operatorTwoFactorLogin()
    {
        QByteArray out;
        QCOMPARE(runServerTool({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("--data-dir"), srv.dataDir(),
                                QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--totp")},
                               "bob's password\n", &out), 0);
        // The tool prints the new operator's TOTP secret in base32.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("totp secret: ([A-Z2-7]+)")).match(QString::fromLatin1(out));
        QVERIFY(m.hasMatch());
        const QString secret = m.captured(1);
        HttpResult r = postJson(srv, QStringLiteral("/rest/api/oauth/clogin"),
                                QJsonObject{{QStringLiteral("username"), QStringLiteral("bob")}, {QStringLiteral("password"), QStringLiteral("bob's password")},
                                            {QStringLiteral("remember_me"), true}});
        // With two-factor on, login answers 302 with a key cookie instead of a token, and the
        // redirect target reports Require2FA.
        QCOMPARE(r.status, 302);
        const QByteArray cookie = r.headers.value("set-cookie");
        QVERIFY(cookie.contains("_talvion_key="));
        const QList<QPair<QByteArray, QByteArray>> hdrs = {{"Accept", "application/json"}, {"cookie", cookie}};
        r = httpCall(srv, "GET", QString::fromLatin1(r.headers.value("location")), {}, hdrs);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Require2FA"));
        const QString code = totpFor(secret);
        const QString wrong = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
        // The code must come with the cookie: a wrong code with it and the right code without it
        // both fail. Neither failure uses up the cookie, as the 200 that follows shows.
        QCOMPARE(postJson(srv, QStringLiteral("/rest/api/oauth/mfa/login"), QJsonObject{{QStringLiteral("totp_code"), wrong}}, hdrs).status, 401);
        QCOMPARE(postJson(srv, QStringLiteral("/rest/api/oauth/mfa/login"), QJsonObject{{QStringLiteral("totp_code"), code}}, {}).status, 401);
        r = postJson(srv, QStringLiteral("/rest/api/oauth/mfa/login"), QJsonObject{{QStringLiteral("totp_code"), code}}, hdrs);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.json.value(QStringLiteral("access_token")).toString().isEmpty());
        // The cookie is single use.
        QCOMPARE(postJson(srv, QStringLiteral("/rest/api/oauth/mfa/login"), QJsonObject{{QStringLiteral("totp_code"), code}}, hdrs).status, 401);
    }

    void marketingMessages()
    {
        // m1 allows two occurrences. m2, with receiver type 2, does not appear in the first query
        // but does in the second.
        QCOMPARE(runServerTool({QStringLiteral("message"), QStringLiteral("add"), QStringLiteral("--data-dir"), srv.dataDir(),
                                QStringLiteral("--id"), QStringLiteral("m1"), QStringLiteral("--url"), QStringLiteral("https://127.0.0.1/ad"),
                                QStringLiteral("--occurrences"), QStringLiteral("2")}), 0);
        QCOMPARE(runServerTool({QStringLiteral("message"), QStringLiteral("add"), QStringLiteral("--data-dir"), srv.dataDir(),
                                QStringLiteral("--id"), QStringLiteral("m2"), QStringLiteral("--url"), QStringLiteral("https://127.0.0.1/ops"),
                                QStringLiteral("--receiver-type"), QStringLiteral("2")}), 0);
        HttpResult r = httpCall(srv, "GET", QStringLiteral("/rest/api/messages/marketing?l=0&client=true&device=MAC"));
        QCOMPARE(r.status, 200);
        QJsonArray list = r.json.value(QStringLiteral("marketing_notifications")).toArray();
        QCOMPARE(list.size(), 1);
        const QJsonObject m = list.at(0).toObject();
        // Besides the values, every listed field must have the JSON type checked below.
        QCOMPARE(m.value(QStringLiteral("event_code")).toString(), QStringLiteral("JOBS"));
        QCOMPARE(m.value(QStringLiteral("occurrences")).toInt(), 2);
        QVERIFY(m.value(QStringLiteral("enabled")).isBool());
        for (const char *k : {"dt_end_utc", "dt_start_utc", "id", "scheduling", "url", "version_remote_end", "version_remote_start"})
            QVERIFY2(m.value(QLatin1String(k)).isString(), k);
        for (const char *k : {"message_type", "priority", "receiver_type"})
            QVERIFY2(m.value(QLatin1String(k)).isDouble(), k);
        r = httpCall(srv, "GET", QStringLiteral("/rest/api/messages/marketing?l=1&client=true&device=MAC"));
        QCOMPARE(r.json.value(QStringLiteral("marketing_notifications")).toArray().size(), 2);
    }

    void badInputGets4xx_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        // 70 KiB, large enough to get the 413 the oversized row expects.
        const QByteArray big(70 * 1024, 'x');
        // Each row is a raw request, sent on its own TLS connection, with the status it must get.
        // Every answer must also be a JSON object.
        QTest::newRow("malformed json") << QByteArray("POST /api/computers/whereisthehost HTTP/1.1\r\nContent-Length: 5\r\n\r\n{bad!") << 400;
        QTest::newRow("json array") << QByteArray("POST /api/whois HTTP/1.1\r\nContent-Length: 2\r\n\r\n[]") << 400;
        QTest::newRow("missing field") << QByteArray("POST /api/computers/whereisthehost HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}") << 400;
        QTest::newRow("bad id") << QByteArray("POST /api/computers/controlconnecthost HTTP/1.1\r\nContent-Length: 17\r\n\r\n{\"id_remote\":\"x\"}") << 400;
        QTest::newRow("oversized") << (QByteArray("POST /api/whois HTTP/1.1\r\nContent-Length: ") + QByteArray::number(big.size()) + "\r\n\r\n" + big) << 413;
        QTest::newRow("unknown path") << QByteArray("GET /api/nothing HTTP/1.1\r\n\r\n") << 404;
        QTest::newRow("wrong method") << QByteArray("GET /api/whois HTTP/1.1\r\n\r\n") << 405;
        // A chunked body without Content-Length is refused with 411.
        QTest::newRow("chunked") << QByteArray("POST /api/whois HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n") << 411;
        QTest::newRow("garbage") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("bad length") << QByteArray("POST /api/whois HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << 400;
        // The socket path without upgrade headers answers 426.
        QTest::newRow("plain GET on socket path") << QByteArray("GET /socket/websocket HTTP/1.1\r\n\r\n") << 426;
        QTest::newRow("huge header") << (QByteArray("GET / HTTP/1.1\r\nX-A: ") + QByteArray(20000, 'a') + "\r\n\r\n") << 431;
        QTest::newRow("no token") << QByteArray("GET /rest/api/groups HTTP/1.1\r\n\r\n") << 401;
    }

    void badInputGets4xx()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QSslSocket sock;
        sock.setSslConfiguration(srv.sslConfig());
        sock.connectToHostEncrypted(QStringLiteral("127.0.0.1"), srv.port);
        QVERIFY(sock.waitForEncrypted(10000));
        sock.write(raw);
        QByteArray in;
        // Reads until the header end and a closing brace have arrived, which is enough because
        // every expected body is a JSON object.
        QVERIFY(QTest::qWaitFor([&] { sock.waitForReadyRead(100); in += sock.readAll(); return in.contains("\r\n\r\n") && in.contains('}'); }, 10000));
        QVERIFY2(in.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))), in.left(200).constData());
        QVERIFY(in.contains("application/json"));
        const QByteArray body = in.mid(in.indexOf("\r\n\r\n") + 4);
        QVERIFY2(QJsonDocument::fromJson(body).isObject(), body.constData());
        // The server is still serving.
        QCOMPARE(httpCall(srv, "GET", QStringLiteral("/health")).status, 200);
    }

    void postgresBackend()
    {
        // Runs when a PostgreSQL installation and its system user exist here:
        // a private cluster on a loopback port, the same flows as on SQLite.
        QStringList initdbs = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        QString bin;
        // Version directories sorted by name in reverse; the first that holds initdb is used.
        for (const QString &v : initdbs)
            if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v))) {
                bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(v);
                break;
            }
        // The test needs a postgres system user and the right to run commands as it through
        // runuser; otherwise it is skipped.
        if (bin.isEmpty() || QProcess::execute(QStringLiteral("id"), {QStringLiteral("-u"), QStringLiteral("postgres")}) != 0
            || QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), QStringLiteral("true")}) != 0)
            QSKIP("no PostgreSQL server installation usable here");
        QTemporaryDir pgRoot(QStringLiteral("/tmp/talvion-pg-XXXXXX"));
        QVERIFY(pgRoot.isValid());
        // The cluster is created and run as postgres, which must own the directory.
        QCOMPARE(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), pgRoot.path()}), 0);
        const QString pgData = pgRoot.path() + QStringLiteral("/data");
        auto asPostgres = [&](const QString &tool, const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), bin + tool} + args);
            if (!p.waitForFinished(60000)) {
                p.kill();
                p.waitForFinished(5000);
                return -1;
            }
            return p.exitCode();
        };
        // trust authentication lets the server connect as postgres without a password.
        QCOMPARE(asPostgres(QStringLiteral("initdb"), {QStringLiteral("-D"), pgData, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres")}), 0);
        // A port from 20000 to 39999 derived from the pid; pid 54321 gives 20000 + 14321 = 34321,
        // so runs with different pids usually differ.
        const int pgPort = 20000 + int(QCoreApplication::applicationPid() % 20000);
        // -w waits until the cluster accepts connections. -k puts its Unix socket in the temporary
        // root, and listen_addresses keeps TCP on loopback.
        QCOMPARE(asPostgres(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), pgData, QStringLiteral("-w"), QStringLiteral("-l"), pgRoot.path() + QStringLiteral("/log"),
                                                       QStringLiteral("-o"), QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1").arg(pgRoot.path()).arg(pgPort),
                                                       QStringLiteral("start")}), 0);
        // Stops the cluster in its destructor on any exit from the test, including a failed
        // QVERIFY. Declared after pgRoot and before pg, it runs after the server fixture has
        // stopped and before the directory is deleted.
        struct Stop {
            std::function<void()> f;
            ~Stop() { f(); }
        } stop{[&] { asPostgres(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), pgData, QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}); }};

        ServerFixture pg;
        // This database object replaces the whole database setting in config.json and points the
        // server at the private cluster.
        QVERIFY(pg.start(QJsonObject{{QStringLiteral("database"), QJsonObject{{QStringLiteral("driver"), QStringLiteral("postgres")},
                                                                               {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                                                               {QStringLiteral("port"), pgPort},
                                                                               {QStringLiteral("name"), QStringLiteral("postgres")},
                                                                               {QStringLiteral("user"), QStringLiteral("postgres")}}}}));
        const QString guid = newGuid();
        SigClient host, again, viewer;
        QVERIFY(host.open(pg) && again.open(pg) && viewer.open(pg));
        host.login(guid, QStringLiteral("474747"));
        QVERIFY(!host.id.isEmpty());
        // The ID survives a second login with the same GUID on this backend too.
        QCOMPARE(again.login(guid, QStringLiteral("474747")).value(QStringLiteral("id_remote")).toString(), host.id);
        viewer.login(newGuid(), QStringLiteral("1"));
        QCOMPARE(postJson(pg, QStringLiteral("/api/computers/whereisthehost"), locateBody(host.id, QStringLiteral("474747"), viewer.remoteGuid)).status, 200);
        const HttpResult r = postJson(pg, QStringLiteral("/api/computers/controlconnecthost"), connectBody(viewer, host.id));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(QStringLiteral("idsession")).toInteger() > 0);
        QCOMPARE(runServerTool({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("--data-dir"), pg.dataDir(),
                                QStringLiteral("--user"), QStringLiteral("carol")}, "carol's password\n"), 0);
        const HttpResult login = postJson(pg, QStringLiteral("/rest/api/oauth/clogin"),
                                          QJsonObject{{QStringLiteral("username"), QStringLiteral("carol")}, {QStringLiteral("password"), QStringLiteral("carol's password")}});
        QCOMPARE(login.status, 200);
        QCOMPARE(httpCall(pg, "GET", QStringLiteral("/rest/api/groups"), {}, {{"Authorization", "Bearer " + login.json.value(QStringLiteral("access_token")).toString().toLatin1()}}).status, 200);
        // Stops the server explicitly before the cluster is shut down.
        pg.stop();
    }

    void transport_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("tls") << true;
        QTest::newRow("plain loopback") << false;
    }

    // The socket layer itself: many sockets at once, messages larger than the
    // socket buffers, WebSocket pings, pipelined and closing HTTP requests, a
    // peer that goes away, and bytes that are not what the port speaks.
    void transport()
    {
        QFETCH(bool, tls);
        ServerFixture *s = serverFor(tls);
        QVERIFY(s);
        // Baseline of peers online; the counts below are relative to it.
        const int online0 = httpCall(*s, "GET", QStringLiteral("/health")).json.value(QStringLiteral("online")).toInt();

        // 40 clients, logged in, each invites its partner; one big invitation
        // (over 200 KB) travels with them and arrives byte for byte.
        const int n = 40;
        // Clients are held by pointer because SigClient's slots capture this, which must not move.
        std::vector<std::unique_ptr<SigClient>> clients;
        for (int i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<SigClient>());
            QVERIFY(clients.back()->open(*s));
        }
        for (auto &c : clients)
            QCOMPARE(c->login(newGuid(), QStringLiteral("424242")).value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
        // Each logged-in socket raises the online count by one.
        QCOMPARE(httpCall(*s, "GET", QStringLiteral("/health")).json.value(QStringLiteral("online")).toInt(), online0 + n);
        QString big;
        // Appends 0,1,2,... until the text reaches 200 KiB.
        for (int i = 0; big.size() < 200 * 1024; ++i)
            big += QString::number(i) + QLatin1Char(',');
        for (int i = 0; i < n; ++i) {
            SigClient &from = *clients[size_t(i)];
            // i ^ 1 pairs neighbours: 0 with 1, 2 with 3, and so on.
            const SigClient &to = *clients[size_t(i ^ 1)];
            from.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")}, {QStringLiteral("to"), to.id},
                                  {QStringLiteral("from"), from.id}, {QStringLiteral("type"), QStringLiteral("session_invite")},
                                  {QStringLiteral("payload"), i == 0 ? big : QStringLiteral("invite %1").arg(i)}});
        }
        for (int i = 0; i < n; ++i) {
            // Client i hears from client i ^ 1, so client 1 gets the big payload from client 0
            // and, for example, client 5 gets "invite 4".
            const QString expected = i == 1 ? big : QStringLiteral("invite %1").arg(i ^ 1);
            const QJsonObject got = QJsonDocument::fromJson(clients[size_t(i)]->waitFor([](const QString &m) {
                return isType(m, QStringLiteral("session_invite"));
            }, 10000).toUtf8()).object();
            QCOMPARE(got.value(QStringLiteral("from")).toString(), clients[size_t(i ^ 1)]->id);
            QVERIFY2(got.value(QStringLiteral("payload")).toString() == expected, qPrintable(QStringLiteral("client %1").arg(i)));
        }
        // WebSocket ping frames are answered.
        bool ponged = false;
        // QWebSocket reports pongs with the echoed payload; the flag is set only when that payload
        // is "hello".
        connect(clients[0]->ws.get(), &QWebSocket::pong, this, [&](quint64, const QByteArray &payload) { ponged = payload == "hello"; });
        clients[0]->ws->ping("hello");
        QVERIFY(QTest::qWaitFor([&] { return ponged; }, 5000));
        // Peers that leave are offline at once.
        for (int i = 0; i < n / 2; ++i)
            clients[size_t(i)]->ws->close();
        // The first half closed with a close handshake and the second half abort without one; both
        // kinds must leave the online count within 10 s.
        for (int i = n / 2; i < n; ++i)
            clients[size_t(i)]->ws->abort();
        QVERIFY(QTest::qWaitFor([&] {
            return httpCall(*s, "GET", QStringLiteral("/health")).json.value(QStringLiteral("online")).toInt() == online0;
        }, 10000));

        // A reader that stalls: what the kernel cannot take waits in the
        // server and follows complete and in order once the reader reads.
        auto slow = rawSocket(s);
        QVERIFY(slow);
        // Handshake and login go out in one burst on the raw socket; the login answer's id_remote
        // is where the sender aims later.
        slow->write("GET /socket/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        slow->write(maskedTextFrame("{\"msg\":\"login\",\"password_remote\":\"1\",\"device_guid\":\"" + newGuid().toLatin1() + "\"}"));
        QByteArray sin;
        QString slowId;
        QVERIFY(QTest::qWaitFor([&] {
            slow->waitForReadyRead(100);
            sin += slow->readAll();
            const int end = sin.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            // Each pass parses a fresh copy of everything after the header, so a partly received
            // frame is simply tried again on the next pass.
            QByteArray frames = sin.mid(end + 4);
            for (const auto &f : takeServerFrames(frames))
                slowId = QJsonDocument::fromJson(f.second).object().value(QStringLiteral("id_remote")).toString();
            return !slowId.isEmpty();
        }, 10000));
        // A 4096-byte read buffer stops Qt from draining the socket, so the kernel buffers fill
        // and the server has to hold the rest.
        slow->setReadBufferSize(4096);
        SigClient sender;
        QVERIFY(sender.open(*s));
        QCOMPARE(sender.login(newGuid(), QStringLiteral("1")).value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
        const int chunks = 40;
        // 40 messages of about 100 KiB each, roughly 4 MB in all.
        const QString filler(100 * 1024, QLatin1Char('z'));
        for (int i = 0; i < chunks; ++i)
            sender.send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")}, {QStringLiteral("to"), slowId},
                                    {QStringLiteral("from"), sender.id}, {QStringLiteral("type"), QStringLiteral("session_invite")},
                                    {QStringLiteral("payload"), QString(QString::number(i) + QLatin1Char(':') + filler)}});
        // The reader stalls for 1.5 s before the limit is lifted.
        QTest::qWait(1500);
        slow->setReadBufferSize(0);
        QByteArray frames;
        QList<int> order;
        QVERIFY(QTest::qWaitFor([&] {
            slow->waitForReadyRead(100);
            frames += slow->readAll();
            for (const auto &f : takeServerFrames(frames)) {
                const QString payload = QJsonDocument::fromJson(f.second).object().value(QStringLiteral("payload")).toString();
                // Only payloads carrying the filler count, and the number before ':' records
                // arrival order, which must run 0 to 39.
                if (payload.endsWith(filler))
                    order << payload.section(QLatin1Char(':'), 0, 0).toInt();
            }
            return order.size() == chunks;
        }, 20000));
        for (int i = 0; i < chunks; ++i)
            QCOMPARE(order[i], i);

        // Two pipelined requests on one connection: two answers, in order;
        // then "Connection: close" is answered and the server closes.
        auto sock = rawSocket(s);
        QVERIFY(sock);
        // Both requests go in one write, and the answers must come back as 200 then 404.
        sock->write("GET /health HTTP/1.1\r\nHost: x\r\n\r\nGET /api/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray in;
        QVERIFY(QTest::qWaitFor([&] { sock->waitForReadyRead(100); in += sock->readAll(); return in.count("HTTP/1.1 ") == 2 && in.endsWith('}'); }, 10000));
        QVERIFY2(in.startsWith("HTTP/1.1 200") && in.contains("HTTP/1.1 404"), in.constData());
        in.clear();
        // After answering this request the server must close, leaving the socket unconnected.
        sock->write("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { sock->waitForReadyRead(100); in += sock->readAll(); return sock->state() == QAbstractSocket::UnconnectedState; }, 10000));
        QVERIFY2(in.startsWith("HTTP/1.1 200") && in.contains("\"status\":\"ok\""), in.constData());

        // Plain text on the TLS port (or TLS on the plain one) only costs that connection.
        QTcpSocket wrong;
        wrong.connectToHost(QStringLiteral("127.0.0.1"), s->port);
        QVERIFY(wrong.waitForConnected(10000));
        // These bytes do not match the protocol the port speaks. Only this connection may end, and
        // the health check after it shows the server still answering.
        wrong.write(tls ? QByteArray("GET /health HTTP/1.1\r\n\r\n") : QByteArray("\x16\x03\x01\x02\x00\r\n\r\n", 9));
        QVERIFY(QTest::qWaitFor([&] { wrong.waitForReadyRead(100); wrong.readAll(); return wrong.state() == QAbstractSocket::UnconnectedState; }, 20000));
        QCOMPARE(httpCall(*s, "GET", QStringLiteral("/health")).status, 200);
    }

    void insecureOnlyOnLoopback()
    {
        QTemporaryDir d;
        QCOMPARE(runServerTool({QStringLiteral("init"), QStringLiteral("--data-dir"), d.path()}), 0);
        QByteArray out;
        QProcess p;
        // Plain serving on all addresses must be refused at start-up, with a message that mentions
        // loopback.
        p.start(serverBinary(), {QStringLiteral("serve"), QStringLiteral("--data-dir"), d.path(), QStringLiteral("--listen"),
                                 QStringLiteral("0.0.0.0:0"), QStringLiteral("--insecure-loopback")});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("loopback"));
        // Plain on loopback, when asked for.
        ServerFixture plain;
        // A fixture with useTls false serves HTTP and WS on loopback.
        QVERIFY(plain.start({}, false));
        QCOMPARE(httpCall(plain, "GET", QStringLiteral("/health")).status, 200);
        SigClient c;
        QVERIFY(c.open(plain));
        QCOMPARE(c.login(newGuid(), QStringLiteral("1")).value(QStringLiteral("result")).toString(), QStringLiteral("authorized"));
    }
};

QTEST_GUILESS_MAIN(TestServerIntegration)
#include "test_server_integration.moc"
