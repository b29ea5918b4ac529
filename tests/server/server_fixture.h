/*
 * Test helpers around talvion-server. runServerTool runs one command to completion. ServerFixture
 * initialises a data folder inside a temporary directory, merges extra settings into its
 * config.json and serves on a port the server picks. httpCall and SigClient talk to that fixture
 * over HTTPS and WSS, or over plain HTTP and WS when it was started without TLS. Both clients read
 * the fixture's port, URLs and certificate, so the fixture must have started successfully first.
 * Waits are bounded by time-outs, and failures come back as -1, false, status 0 or empty values.
 */
#pragma once
// A talvion-server process on 127.0.0.1 with a throw-away data folder, and
// small synchronous HTTP and WebSocket clients with time-outs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <memory>

inline QString serverBinary()
{
    return QDir(qEnvironmentVariable("TALVION_BIN_DIR")).filePath(QStringLiteral("talvion-server"));
}

// Runs talvion-server with args; feeds stdin; returns exit code.
inline int runServerTool(const QStringList &args, const QByteArray &stdinData = {}, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(serverBinary(), args);
    // -1 means the tool could not be started, or, below, that it ran past 60 s and was killed.
    if (!p.waitForStarted(10000))
        return -1;
    p.write(stdinData);
    // Closing stdin after writing lets a tool that reads a password from stdin see end of input
    // instead of waiting for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitCode();
}

struct ServerFixture {
    // Temporary root removed together with the fixture; the data folder lives under it at data/.
    QTemporaryDir dir;
    QProcess proc;
    // Set from the server's "listening on" line. It stays 0 while the fixture has not started,
    // which serverFor in the integration test relies on.
    quint16 port = 0;
    bool tls = true;
    // Filled by the handler connected in start, which runs whenever events are processed or a
    // QProcess wait runs, and by a final read in stop.
    QByteArray stderrText;

    QString dataDir() const { return dir.path() + QStringLiteral("/data"); }
    QString certPath() const { return dataDir() + QStringLiteral("/tls/cert.pem"); }

    // Runs init and then, only when configExtra is non-empty, rewrites config.json so that each
    // top-level key of configExtra replaces the same key. A nested object therefore replaces the
    // whole value. It then serves and waits up to 20 s for the port, returning false if any step
    // fails.
    bool start(const QJsonObject &configExtra = {}, bool useTls = true)
    {
        tls = useTls;
        if (runServerTool({QStringLiteral("init"), QStringLiteral("--data-dir"), dataDir()}) != 0)
            return false;
        if (!configExtra.isEmpty()) {
            QFile f(dataDir() + QStringLiteral("/config.json"));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            f.close();
            for (auto it = configExtra.begin(); it != configExtra.end(); ++it)
                o.insert(it.key(), it.value());
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            f.write(QJsonDocument(o).toJson());
        }
        // Port 0 lets the server choose a free port, which it then reports on stdout.
        QStringList args = {QStringLiteral("serve"), QStringLiteral("--data-dir"), dataDir(),
                            QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
        if (!tls)
            args << QStringLiteral("--insecure-loopback");
        QObject::connect(&proc, &QProcess::readyReadStandardError, [this] { stderrText += proc.readAllStandardError(); });
        proc.start(serverBinary(), args);
        if (!proc.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 20000) {
            proc.waitForReadyRead(200);
            out += proc.readAllStandardOutput();
            const int i = out.indexOf("listening on ");
            const int nl = out.indexOf('\n', i);
            if (i >= 0 && nl > i) {
                const QByteArray line = out.mid(i, nl - i);
                port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
                return port != 0;
            }
            // A server that exits before announcing its port fails at once rather than after 20 s.
            if (proc.state() != QProcess::Running)
                return false;
        }
        return false;
    }

    void stop()
    {
        // terminate asks for an orderly shutdown; after 10 s without exit the process is killed.
        if (proc.state() == QProcess::Running) {
            proc.terminate();
            if (!proc.waitForFinished(10000)) {
                proc.kill();
                proc.waitForFinished(5000);
            }
        }
        // Reads what is left after the process ended, so the text is complete for failure
        // messages.
        stderrText += proc.readAllStandardError();
    }
    // Destruction stops the server, so a fixture on the stack cleans up on every exit path of a
    // test.
    ~ServerFixture() { stop(); }

    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port); }
    QString wsUrl() const { return QStringLiteral("%1://127.0.0.1:%2/socket/websocket").arg(tls ? QStringLiteral("wss") : QStringLiteral("ws")).arg(port); }

    // Replaces the CA list with the certificate in the data folder only, so TLS peers verify
    // against the server's own certificate and not the system roots.
    QSslConfiguration sslConfig() const
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setCaCertificates(QSslCertificate::fromPath(certPath()));
        return c;
    }
};

struct HttpResult {
    int status = 0;
    QByteArray body;
    QJsonObject json;
    // httpCall lower-cases the names when filling the map, so lookups use lower case, for example
    // "set-cookie".
    QHash<QByteArray, QByteArray> headers; // lower-case names
    // Empty unless the call timed out, or failed without any HTTP status; an HTTP error status
    // alone leaves it empty.
    QString error;
};

inline HttpResult httpCall(ServerFixture &s, const QByteArray &method, const QString &path, const QByteArray &body = {},
                           const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    // One static manager serves every call and every fixture.
    static QNetworkAccessManager nam;
    // An argument starting with "http" is used as a full URL; anything else is a path on the
    // fixture's base URL.
    QNetworkRequest req(QUrl(path.startsWith(QLatin1String("http")) ? path : s.base() + path));
    req.setSslConfiguration(s.sslConfig());
    // Manual redirects keep 302 and 303 answers and their Location header visible to the tests.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    req.setTransferTimeout(10000);
    // The manager neither stores nor sends cookies; tests pass the cookie header themselves, so
    // calls do not leak state into each other.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    QNetworkReply *r = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The 15 s timer backs up the 10 s transfer time-out. Whichever ends the loop first,
    // isFinished then tells a completed reply from a stalled one.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult out;
    if (!r->isFinished()) {
        r->abort();
        out.error = QStringLiteral("timeout");
    }
    out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = r->readAll();
    // json is an empty object when the body is not a JSON object.
    out.json = QJsonDocument::fromJson(out.body).object();
    for (const auto &p : r->rawHeaderPairs())
        out.headers.insert(p.first.toLower(), p.second);
    if (out.error.isEmpty() && r->error() != QNetworkReply::NoError && out.status == 0)
        out.error = r->errorString();
    // deleteLater frees the reply once events next run; out holds copies of everything the caller
    // needs.
    r->deleteLater();
    return out;
}

inline HttpResult postJson(ServerFixture &s, const QString &path, const QJsonObject &o,
                           const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    return httpCall(s, "POST", path, QJsonDocument(o).toJson(QJsonDocument::Compact), headers);
}

// A signalling client: a QWebSocket that queues what it receives.
struct SigClient {
    std::unique_ptr<QWebSocket> ws;
    QList<QString> inbox;
    QString id, guid, remoteGuid, password;

    bool open(ServerFixture &s)
    {
        ws = std::make_unique<QWebSocket>();
        ws->setSslConfiguration(s.sslConfig());
        // Messages are queued in arrival order and stay there until waitFor takes them.
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [this](const QString &m) { inbox << m; });
        ws->open(QUrl(s.wsUrl()));
        // Returns false if the socket is not connected within 10 s.
        return QTest::qWaitFor([this] { return ws->state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    void send(const QJsonObject &o) { ws->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }
    // Next message satisfying pred (removed from the inbox), or empty on time-out.
    QString waitFor(const std::function<bool(const QString &)> &pred, int ms = 5000)
    {
        QString found;
        // qWaitFor processes events between checks, so new messages keep reaching the inbox. The
        // first matching message in arrival order is removed, and the others stay for later waits.
        QTest::qWaitFor([&] {
            for (int i = 0; i < inbox.size(); ++i)
                if (pred(inbox[i])) {
                    found = inbox.takeAt(i);
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    QJsonObject waitJson(const QString &msg, const QString &type, int ms = 5000)
    {
        const QString t = waitFor([&](const QString &m) {
            const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
            // An empty type matches any type for that msg. Text that is not JSON yields an empty
            // object and never matches.
            return o.value(QStringLiteral("msg")).toString() == msg && (type.isEmpty() || o.value(QStringLiteral("type")).toString() == type);
        }, ms);
        // After a time-out t is empty, and the result is an empty object.
        return QJsonDocument::fromJson(t.toUtf8()).object();
    }
    QJsonObject login(const QString &deviceGuid, const QString &pw, const QJsonObject &extra = {})
    {
        // Stored before sending, so relay, connectBody and later logins can use them even when
        // this login is refused.
        guid = deviceGuid;
        password = pw;
        // id is empty on a first login; a later login on the same client sends the id it was given
        // before.
        QJsonObject o{{QStringLiteral("msg"), QStringLiteral("login")},
                      {QStringLiteral("id_remote"), id},
                      {QStringLiteral("password_remote"), pw},
                      {QStringLiteral("computer_name"), QString(QStringLiteral("test-") + deviceGuid.left(8))},
                      {QStringLiteral("device"), QStringLiteral("MAC")},
                      {QStringLiteral("device_guid"), deviceGuid},
                      {QStringLiteral("screen_width"), QStringLiteral("1920")},
                      {QStringLiteral("screen_height"), QStringLiteral("1080")},
                      {QStringLiteral("JSONVer"), QStringLiteral("100")}};
        // Extra keys are applied after the defaults and replace any field with the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        send(o);
        const QJsonObject a = waitJson(QStringLiteral("response"), QStringLiteral("login"));
        // Only an authorized answer updates id and remoteGuid; any other answer leaves their
        // previous values.
        if (a.value(QStringLiteral("result")).toString() == QLatin1String("authorized")) {
            id = a.value(QStringLiteral("id_remote")).toString();
            remoteGuid = a.value(QStringLiteral("guid_remote")).toString();
        }
        return a;
    }
    // from defaults to this client's id, and passing another id lets a test claim to be a
    // different peer. The payload is a JSON string carrying the type and a minimal sdp.
    void relay(const QString &to, const QString &type, const QString &from = {})
    {
        send(QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                         {QStringLiteral("to"), to},
                         {QStringLiteral("from"), from.isEmpty() ? id : from},
                         {QStringLiteral("type"), type},
                         {QStringLiteral("payload"), QString(QStringLiteral("{\"type\":\"") + type + QStringLiteral("\",\"sdp\":\"v=0\"}"))}});
    }
};
