// The signalling client, the peer and the REST providers against the real
// talvion-server on 127.0.0.1.
#include <QtTest>

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include "core/registry.h"
#include "core/secure_storage_service.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "signalling/control_provider.h"
#include "signalling/group_provider.h"
#include "signalling/peer.h"
#include "signalling/rest_client.h"
#include "ws_test_server.h"

namespace {
// Operator account created in initTestCase and used both by the REST login and by the raw operator
// socket; its password is added to the secrets checked against the log at the end.
const QString kOperator = QStringLiteral("operator1");
const QString kOperatorPassword = QStringLiteral("Op-Pass-5150!");

// The binary is looked up in the folder named by TALVION_BIN_DIR; with the variable unset the path
// becomes "/talvion-server", which initTestCase detects as missing and skips.
QString serverBinary()
{
    return qEnvironmentVariable("TALVION_BIN_DIR") + QStringLiteral("/talvion-server");
}

// One talvion-server process with a throw-away data folder.
class ServerProcess {
public:
    QString dataDir;
    QString certificate;
    quint16 port = 0;
    QProcess proc;
    QString error;

    // Runs "init" on the data folder and takes the certificate from the stdout line starting
    // "certificate: "; the multiline option lets ^ and $ match any single line rather than the
    // whole output. On a 30 s timeout or a nonzero exit, stderr goes into error.
    bool initData(const QString &dir)
    {
        dataDir = dir;
        QProcess p;
        p.start(serverBinary(), {QStringLiteral("init"), QStringLiteral("--data-dir"), dataDir});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^certificate: (.+)$"), QRegularExpression::MultilineOption).match(out);
        if (!m.hasMatch()) {
            error = QStringLiteral("no certificate line in: ") + out;
            return false;
        }
        certificate = m.captured(1).trimmed();
        return true;
    }

    // The password is fed through stdin followed by a newline, and the write channel is then
    // closed so the command sees end of input instead of waiting for more.
    bool addOperator(const QString &user, const QString &password)
    {
        QProcess p;
        p.start(serverBinary(), {QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("--data-dir"), dataDir,
                                 QStringLiteral("--user"), user, QStringLiteral("--company"), QStringLiteral("Acme Test")});
        p.write((password + QLatin1Char('\n')).toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }

    // Starts serving on `wantedPort` (0: any) and waits for the printed address.
    bool start(quint16 wantedPort = 0)
    {
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start(serverBinary(), {QStringLiteral("serve"), QStringLiteral("--data-dir"), dataDir, QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:%1").arg(wantedPort)});
        if (!proc.waitForStarted(10000))
            return false;
        static const QRegularExpression re(QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        QElapsedTimer t;
        t.start();
        // Output is collected for at most 20 s, and the loop leaves early only when nothing
        // arrived within 500 ms and the process has stopped. Stdout may come in pieces, so the
        // whole collected text is matched again after each read.
        while (t.elapsed() < 20000) {
            if (!proc.waitForReadyRead(500) && proc.state() != QProcess::Running)
                break;
            seen += proc.readAllStandardOutput();
            const QRegularExpressionMatch m = re.match(QString::fromUtf8(seen));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        // On failure both output channels go into error, so the QVERIFY2 message shows why the
        // server did not come up.
        error = QString::fromUtf8(seen) + QString::fromLocal8Bit(proc.readAllStandardError());
        return false;
    }

    // Does nothing when the process is not running, so the destructor is harmless after an
    // explicit kill; reconnectsAfterServerRestart kills and then calls start again on the same
    // proc.
    void kill()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(10000);
        }
    }
    ~ServerProcess() { kill(); }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
};

// Invalid JSON or a non-object document gives an empty object, so predicates run on such messages
// simply fail to match.
QJsonObject parse(const QString &t)
{
    return QJsonDocument::fromJson(t.toUtf8()).object();
}
}

// Test slots run in declaration order and share one server process and the Peer singleton; every
// case after firstStartAndRestart expects that peer to reach the authorized state again.
class TestSignallingServer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<SettingsService> m_settings;

    // Filled across the test cases and checked only at the end by logHoldsNoSecrets.
    QStringList m_secrets;   // every secret the run used, for the log check

    SecureStorageService &secure() { return signallingSecureStore(); }

    // Points the client at the spawned server: the websocket path for signalling, the https base
    // for REST calls, and the certificate printed by init as the one to trust.
    void configureClient()
    {
        QJsonObject cfg;
        cfg.insert(QStringLiteral("signalling_url"), QString(m_server->base() + QStringLiteral("/socket/websocket")));
        cfg.insert(QStringLiteral("server_root"), m_server->base());
        cfg.insert(QStringLiteral("site"), m_server->base());
        cfg.insert(QStringLiteral("trusted_certificate"), m_server->certificate);
        testsupport::useConfig(m_dir.path(), cfg);
    }

    // init is awaited before connect is called, and the caller then waits for isauthorized.
    Peer *startPeer()
    {
        Peer *peer = Peer::instance();
        QCoro::waitFor(peer->init());
        peer->socket()->connect();
        return peer;
    }

    // A second client, speaking raw signalling messages.
    struct RawClient {
        SimpleWebSocket socket;
        QStringList received;
        bool open = false;
        std::optional<int> closeCode;
        // The callbacks capture this, so a RawClient must not be moved while its socket can still
        // fire; open and closeCode mirror the socket's state.
        explicit RawClient(const QString &url) : socket(url)
        {
            socket.onOpen = [this] { open = true; };
            socket.onMessage = [this](const QString &m) { received << m; };
            socket.onClose = [this](int code, const QString &) {
                open = false;
                closeCode = code;
            };
        }
        // Scans all messages received so far in arrival order and returns the first whose parsed
        // object matches; messages arrive only while the event loop runs, so callers poll this
        // through WAIT_VERIFY.
        std::optional<QJsonObject> find(const std::function<bool(const QJsonObject &)> &pred) const
        {
            for (const QString &m : received) {
                const QJsonObject o = parse(m);
                if (pred(o))
                    return o;
            }
            return std::nullopt;
        }
    };

    // Builds a login in the client's message shape, with an empty id_remote and the control digest
    // of the given password; passing operator credentials logs in as that operator.
    static QString rawLogin(const QString &password, const QString &guid, const QString &opUser = {}, const QString &opPwd = {})
    {
        QJsonObject o{{"msg", "login"}, {"control", Peer::controlDigest(password)}, {"id_remote", ""},
                      {"password_remote", password}, {"device", "MAC"}, {"device_guid", guid},
                      {"operator_user", opUser}, {"operator_pwd", opPwd}, {"JSONVer", "100"}, {"service", "0"}};
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

private Q_SLOTS:
    // The order matters: the data folder and operator exist before serve starts, the client config
    // points at the running server, and stored "me" and "token" are removed so the first peer
    // registers as a new installation.
    void initTestCase()
    {
        if (!QFile::exists(serverBinary()))
            QSKIP("talvion-server is not built in this build folder (build target talvion-server)");
        m_server = std::make_unique<ServerProcess>();
        QVERIFY2(m_server->initData(m_dir.path() + QStringLiteral("/server")), qPrintable(m_server->error));
        QVERIFY2(m_server->addOperator(kOperator, kOperatorPassword), qPrintable(m_server->error));
        QVERIFY2(m_server->start(), qPrintable(m_server->error));
        configureClient();
        m_settings = std::make_unique<SettingsService>();
        QCoro::waitFor(m_settings->init());
        for (const char *k : {"me", "token"})
            QCoro::waitFor(secure().remove(QLatin1String(k)));
    }
    void cleanup()
    {
        // Runs after every test, so providers put into the registry do not carry over into the
        // next case.
        Registry::instance().clear();
    }
    void cleanupTestCase()
    {
        // The peer is reset while the server is still up; the server process is then killed by its
        // destructor.
        Peer::resetInstance();
        m_server.reset();
    }

    // The first run must get a nine-digit ID and save it under "me". After resetInstance, init
    // alone restores that ID from storage while producing a new six-digit password, and the peer
    // must log in with the same ID.
    void firstStartAndRestart()
    {
        Peer *peer = startPeer();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        const QString id = peer->idRemote.get();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{9}$")).match(id).hasMatch(), qPrintable(id));
        const QString password1 = peer->passwordRemote();
        m_secrets << password1 << peer->control();
        WAIT_VERIFY(([&] {
                        const auto me = QCoro::waitFor(secure().get(QStringLiteral("me")));
                        return me && me->toMap().value(QStringLiteral("id_remote")).toString() == id;
                    }()),
                    5000);

        // restart: the saved ID comes back, the password is new (no custom password)
        Peer::resetInstance();
        peer = Peer::instance();
        QCoro::waitFor(peer->init());
        QCOMPARE(peer->idRemote.get(), id);
        QVERIFY(peer->passwordRemote() != password1);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(peer->passwordRemote()).hasMatch());
        m_secrets << peer->passwordRemote() << peer->control();
        peer->socket()->connect();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        QCOMPARE(peer->idRemote.get(), id);
    }

    // After the kill the peer must notice the drop and schedule a reconnect; restarting on the
    // same port lets a pending attempt succeed, and the peer keeps its ID.
    void reconnectsAfterServerRestart()
    {
        Peer *peer = Peer::instance();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        const QString id = peer->idRemote.get();
        const quint16 port = m_server->port;
        m_server->kill();
        WAIT_VERIFY(!peer->isconnected.get(), 15000);
        QVERIFY(peer->reconnectPending());
        QVERIFY2(m_server->start(port), qPrintable(m_server->error));
        // the next attempt comes 5 s after the close (and every 5 s after a failed one)
        WAIT_VERIFY(peer->isauthorized.get(), 30000);
        QCOMPARE(peer->idRemote.get(), id);
    }

    // A message to an ID that no online client holds makes the peer show the localized not-found
    // text with a second argument of 3, and the socket must stay open.
    void idNotFound()
    {
        Peer *peer = Peer::instance();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        QSignalSpy shown(peer, &Peer::showMessage);
        peer->sendMessage(QJsonObject{{"msg", "message"}, {"to", "999999999"}, {"from", peer->idRemote.get()},
                                      {"type", "candidate"}, {"payload", "{}"}});
        WAIT_VERIFY(shown.size() >= 1, 10000);
        QCOMPARE(shown[0][0].toString(), AppLocalizations::of().hnotf());
        QCOMPARE(shown[0][1].toInt(), 3);
        QVERIFY(peer->socket()->isOpen());
    }

    // whereisthehost answers 200 with an empty err for a known host and HNOTF for an unknown one;
    // for the call with a code only a status is required.
    void restEndpoints()
    {
        Peer *peer = Peer::instance();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        const QString id = peer->idRemote.get();
        ControlProvider control;

        // locate without a code; an unknown target
        RestResponse r = QCoro::waitFor(control.whereisthehost(id, peer->passwordRemote(), QStringLiteral("viewer-guid"), false));
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(r.map().value(QStringLiteral("err")).toString(), QString());
        r = QCoro::waitFor(control.whereisthehost(QStringLiteral("999999998"), QStringLiteral("000000"), QStringLiteral("g"), false));
        QCOMPARE(r.map().value(QStringLiteral("err")).toString(), QStringLiteral("HNOTF"));
        // with a code the check goes first; a code that is not valid is refused
        r = QCoro::waitFor(control.whereisthehost(id, peer->passwordRemote(), QStringLiteral("viewer-guid"), false,
                                                  QStringLiteral("000000"), QStringLiteral("pc-x")));
        QVERIFY(r.statusCode.has_value());

        // operator login, then online state in request order
        const std::optional<QString> login = QCoro::waitFor(control.authlogin(kOperator, kOperatorPassword, false));
        QVERIFY(login.has_value());
        const QString token = parse(*login).value(QStringLiteral("access_token")).toString();
        QVERIFY(!token.isEmpty());
        m_secrets << token;
        QCoro::waitFor(secure().set(QStringLiteral("token"), token));
        // One flag comes back per ID, in request order, so only the middle entry, this peer, is
        // online.
        const QList<bool> online = QCoro::waitFor(control.arehostsonline({QStringLiteral("999999997"), id, QStringLiteral("999999996")}));
        QCOMPARE(online, (QList<bool>{false, true, false}));

        // a registered client with a token the server does not know: refresh fails, the 401 comes back
        QCoro::waitFor(secure().set(QStringLiteral("token"), QStringLiteral("not-a-valid-token")));
        // Put into the registry so that cleanup removes it after this case.
        GroupProvider *groups = Registry::instance().put(std::make_unique<GroupProvider>());
        const RestResponse g = QCoro::waitFor(groups->fetchGroups());
        QCOMPARE(g.statusCode, 401);
        // with the real token it answers
        QCoro::waitFor(secure().set(QStringLiteral("token"), token));
        QCOMPARE(QCoro::waitFor(groups->fetchGroups()).statusCode, 200);
        // The token is removed so that later cases start without an operator session.
        QCoro::waitFor(secure().remove(QStringLiteral("token")));
    }

    // A raw operator client adds this computer to its book through the server; the peer must gain
    // exactly one address book and show one message, then lose the book and show a second message
    // after remfrombook.
    void addressBookNotifications()
    {
        Peer *peer = Peer::instance();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        const int booksBefore = int(peer->addressbooks.get().size());
        // An operator on another installation adds this computer to its book.
        RawClient op(AppConfig::instance().signallingUrl());
        op.socket.connect();
        WAIT_VERIFY(op.open, 10000);
        // The six-digit password and a fresh GUID make this a separate installation, and the
        // operator credentials turn the login into an operator session.
        op.socket.send(rawLogin(QStringLiteral("135790"), QUuid::createUuid().toString(QUuid::WithoutBraces), kOperator, kOperatorPassword));
        WAIT_VERIFY(op.find([](const QJsonObject &o) { return o.value("type").toString() == QLatin1String("login"); }), 10000);
        const QJsonObject opLogin = *op.find([](const QJsonObject &o) { return o.value("type").toString() == QLatin1String("login"); });
        QCOMPARE(opLogin.value("result").toString(), QStringLiteral("authorized"));
        QSignalSpy shown(peer, &Peer::showMessage);
        op.socket.send(QString::fromUtf8(QJsonDocument(QJsonObject{{"msg", "addtobook"}, {"id_remote", opLogin.value("id_remote")},
                                                                   {"id_target", peer->idRemote.get()},
                                                                   {"password_target", peer->passwordRemote()}})
                                             .toJson(QJsonDocument::Compact)));
        WAIT_VERIFY(op.find([](const QJsonObject &o) { return o.value("type").toString() == QLatin1String("addtobook"); }), 10000);
        QCOMPARE(op.find([](const QJsonObject &o) { return o.value("type").toString() == QLatin1String("addtobook"); })->value("result").toString(),
                 QStringLiteral("ok"));
        // Compared with the count taken before, since earlier cases may already have left books.
        WAIT_VERIFY(peer->addressbooks.get().size() == booksBefore + 1, 10000);
        const QVariantMap book = peer->addressbooks.get().last().toMap();
        QCOMPARE(book.value("company").toString(), QStringLiteral("Acme Test"));
        QVERIFY(!book.value("id").toString().isEmpty());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].toString(), AppLocalizations::of().addtoaddressbook(QStringLiteral("Acme Test")));

        // this computer leaves that book
        peer->sendMessage(QJsonObject{{"msg", "remfrombook"}, {"id_remote", peer->idRemote.get()},
                                      {"id_computer", *peer->remote_guid}, {"id_license", book.value("id").toString()}});
        WAIT_VERIFY(peer->addressbooks.get().size() == booksBefore, 10000);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1][0].toString(), AppLocalizations::of().removeddevicefromtheaddressbook());
        op.socket.close();
    }

    // This peer's own login message is sent from a second socket, which makes the server close the
    // peer's first socket with 1000. The peer must treat that close as final: no reconnect is
    // pending, and it stays disconnected over 6 s, longer than the 5 s reconnect delay, while the
    // twin stays open.
    void closeWith1000DoesNotReconnect()
    {
        Peer *peer = Peer::instance();
        WAIT_VERIFY(peer->isauthorized.get(), 15000);
        // The same installation logs in on a second socket: the server closes the first with 1000.
        RawClient twin(AppConfig::instance().signallingUrl());
        twin.socket.connect();
        WAIT_VERIFY(twin.open, 10000);
        const std::optional<QVariant> token = QCoro::waitFor(secure().get(QStringLiteral("token")));
        twin.socket.send(peer->loginMessage(token ? std::optional<QString>(token->toString()) : std::nullopt));
        WAIT_VERIFY(!peer->isconnected.get(), 10000);
        QVERIFY(!peer->reconnectPending());
        testsupport::pump(6000);
        QVERIFY(!peer->isconnected.get());
        QVERIFY(twin.open);
    }

    void logHoldsNoSecrets()
    {
        // The whole log must show that a connection happened and contain none of the collected
        // secrets as UTF-8 text; the length check keeps an empty or very short entry from matching
        // by chance.
        m_secrets << kOperatorPassword << Peer::controlDigest(QStringLiteral("135790"));
        QFile log(appLog().logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("CONNECTED"));
        for (const QString &s : std::as_const(m_secrets)) {
            QVERIFY(s.size() >= 6);
            QVERIFY2(!text.contains(s.toUtf8()), "a secret was written to the log");
        }
    }
};

QTEST_MAIN(TestSignallingServer)
#include "test_signalling_server.moc"
