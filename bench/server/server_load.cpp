// talvion_server_load: starts talvion-server on 127.0.0.1 with a throw-away
// data folder, connects N signalling clients, logs them in, grants pairs
// (viewer i, host i+1) through whereisthehost + controlconnecthost, then
// relays messages between the pairs at a fixed rate and reports connections
// held, server memory per connection and relay latency percentiles.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
QElapsedTimer g_clock;

struct Client {
    QWebSocket *ws = nullptr;
    QString id, guid, remoteGuid, password;
    bool ready = false;
};

long rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Load driver for talvion-server"));
    p.addHelpOption();
    p.addOption({QStringLiteral("server-bin"), QStringLiteral("talvion-server executable"), QStringLiteral("path"),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talvion-server"))});
    p.addOption({QStringLiteral("clients"), QStringLiteral("concurrent signalling clients (even)"), QStringLiteral("n"), QStringLiteral("10000")});
    p.addOption({QStringLiteral("rate"), QStringLiteral("relayed messages per second"), QStringLiteral("n"), QStringLiteral("1000")});
    p.addOption({QStringLiteral("duration"), QStringLiteral("relay phase in seconds"), QStringLiteral("s"), QStringLiteral("20")});
    p.addOption({QStringLiteral("grant-pairs"), QStringLiteral("pairs granted and used for relaying (0: all)"), QStringLiteral("n"), QStringLiteral("1000")});
    p.addOption({QStringLiteral("tls"), QStringLiteral("use TLS (default: plain on loopback)")});
    p.addOption({QStringLiteral("out"), QStringLiteral("write the figures as JSON to this file"), QStringLiteral("file")});
    p.process(app);
    const int n = (p.value(QStringLiteral("clients")).toInt() / 2) * 2;
    const int rate = p.value(QStringLiteral("rate")).toInt();
    const int duration = p.value(QStringLiteral("duration")).toInt();
    const bool tls = p.isSet(QStringLiteral("tls"));
    g_clock.start();

    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data");
    const QString bin = p.value(QStringLiteral("server-bin"));
    if (QProcess::execute(bin, {QStringLiteral("init"), QStringLiteral("--data-dir"), data}) != 0) {
        std::fprintf(stderr, "init failed (%s)\n", qPrintable(bin));
        return 1;
    }
    // No per-request log lines during the load; generous limits.
    QFile cfgFile(data + QStringLiteral("/config.json"));
    cfgFile.open(QIODevice::ReadOnly);
    QJsonObject cfg = QJsonDocument::fromJson(cfgFile.readAll()).object();
    cfgFile.close();
    cfg.insert(QStringLiteral("max_connections"), n + 100);
    cfgFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    cfgFile.write(QJsonDocument(cfg).toJson());
    cfgFile.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(dir.path() + QStringLiteral("/server.log"));
    QStringList args = {QStringLiteral("serve"), QStringLiteral("--data-dir"), data, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    if (!tls)
        args << QStringLiteral("--insecure-loopback");
    server.start(bin, args);
    quint16 port = 0;
    QByteArray out;
    while (port == 0 && server.waitForReadyRead(20000)) {
        out += server.readAllStandardOutput();
        const int i = out.indexOf("listening on ");
        const int nl = out.indexOf('\n', i);
        if (i >= 0 && nl > i)
            port = quint16(out.mid(out.lastIndexOf(':', nl) + 1, nl - out.lastIndexOf(':', nl) - 1).toUInt());
    }
    if (!port) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const qint64 serverPid = server.processId();
    QThread::msleep(300);
    const long rssBefore = rssKiB(serverPid);
    const QString scheme = tls ? QStringLiteral("wss") : QStringLiteral("ws");
    const QString httpBase = QStringLiteral("%1://127.0.0.1:%2").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port);
    const QUrl wsUrl(QStringLiteral("%1://127.0.0.1:%2/socket/websocket").arg(scheme).arg(port));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(data + QStringLiteral("/tls/cert.pem")));

    std::vector<Client> clients(static_cast<size_t>(n));
    int inflight = 0, readyCount = 0, closedCount = 0, connectRetries = 0;
    std::deque<int> pending;
    for (int i = 0; i < n; ++i)
        pending.push_back(i);
    std::vector<double> latencies;
    latencies.reserve(size_t(rate) * size_t(duration) + 1000);
    qint64 received = 0, sent = 0, refused = 0;
    QEventLoop loginLoop;

    std::function<void()> openMore = [&] {
        while (inflight < 256 && !pending.empty()) {
            const int i = pending.front();
            pending.pop_front();
            ++inflight;
            Client &c = clients[size_t(i)];
            c.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            c.password = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
            c.ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &app);
            if (tls)
                c.ws->setSslConfiguration(ssl);
            QObject::connect(c.ws, &QWebSocket::connected, [&, i] {
                Client &cc = clients[size_t(i)];
                cc.ws->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                    {QStringLiteral("msg"), QStringLiteral("login")}, {QStringLiteral("id_remote"), QString()},
                    {QStringLiteral("password_remote"), cc.password}, {QStringLiteral("device_guid"), cc.guid},
                    {QStringLiteral("device"), QStringLiteral("MAC")}, {QStringLiteral("computer_name"), QStringLiteral("load")},
                    {QStringLiteral("screen_width"), QStringLiteral("1920")}, {QStringLiteral("screen_height"), QStringLiteral("1080")}})
                                                           .toJson(QJsonDocument::Compact)));
            });
            // A client that fails before its login tries again later.
            auto lost = [&, i] {
                Client &cc = clients[size_t(i)];
                if (!cc.ws)
                    return;
                if (cc.ready) {
                    ++closedCount;
                    return;
                }
                cc.ws->deleteLater();
                cc.ws = nullptr;
                --inflight;
                ++connectRetries;
                pending.push_back(i);
                QTimer::singleShot(200, openMore);
            };
            QObject::connect(c.ws, &QWebSocket::disconnected, lost);
            QObject::connect(c.ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), lost);
            QObject::connect(c.ws, &QWebSocket::textMessageReceived, [&, i](const QString &text) {
                Client &cc = clients[size_t(i)];
                if (!cc.ready) {
                    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (o.value(QStringLiteral("result")).toString() == QLatin1String("authorized")) {
                        cc.id = o.value(QStringLiteral("id_remote")).toString();
                        cc.remoteGuid = o.value(QStringLiteral("guid_remote")).toString();
                        cc.ready = true;
                        ++readyCount;
                        --inflight;
                        if (readyCount == n)
                            loginLoop.quit();
                        openMore();
                    }
                    return;
                }
                const int t = text.indexOf(QLatin1String("\"t\":"));
                if (t < 0) {
                    if (text.contains(QLatin1String("notallowed")) || text == QLatin1String("IDNOTFOUND"))
                        ++refused;
                    return;
                }
                const qint64 sentNs = QStringView(text).mid(t + 4).split(QLatin1Char(',')).first().toLongLong();
                latencies.push_back(double(g_clock.nsecsElapsed() - sentNs) / 1e6);
                ++received;
            });
            c.ws->open(wsUrl);
        }
    };
    // Keep-alive as the application does it: a ping every 5 s per client.
    QTimer pinger;
    int pingSlot = 0;
    QObject::connect(&pinger, &QTimer::timeout, [&] {
        for (int i = pingSlot; i < n; i += 50)
            if (clients[size_t(i)].ready)
                clients[size_t(i)].ws->ping();
        pingSlot = (pingSlot + 1) % 50;
    });
    pinger.start(100);
    QElapsedTimer phase;
    phase.start();
    QTimer::singleShot(0, openMore);
    QTimer::singleShot(300000, &loginLoop, &QEventLoop::quit);
    loginLoop.exec();
    const double connectSecs = phase.elapsed() / 1000.0;
    std::printf("logged in: %d of %d clients in %.1f s (%d connection retries)\n", readyCount, n, connectSecs, connectRetries);
    std::fflush(stdout);
    QThread::msleep(500);
    const long rssAfter = rssKiB(serverPid);

    // Grants for the pairs (2k viewer, 2k+1 host).
    QNetworkAccessManager nam;
    int grantsDone = 0, grantsFailed = 0, nextPair = 0, grantInflight = 0;
    const int grantPairs = p.value(QStringLiteral("grant-pairs")).toInt();
    const int pairs = grantPairs > 0 ? std::min(grantPairs, n / 2) : n / 2;
    std::vector<int> granted; // pair indexes with a live grant
    QEventLoop grantLoop;
    auto post = [&](const QString &path, const QJsonObject &o) {
        QNetworkRequest r(QUrl(httpBase + path));
        r.setSslConfiguration(ssl);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
        return nam.post(r, QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    std::function<void()> grantMore = [&] {
        while (grantInflight < 12 && nextPair < pairs) {
            const int k = nextPair++;
            ++grantInflight;
            Client &v = clients[size_t(2 * k)];
            Client &h = clients[size_t(2 * k + 1)];
            if (!v.ready || !h.ready || !v.ws || !h.ws) {
                --grantInflight;
                ++grantsFailed;
                if (grantsDone + grantsFailed == pairs)
                    grantLoop.quit();
                continue;
            }
            QNetworkReply *r1 = post(QStringLiteral("/api/computers/whereisthehost"),
                                     QJsonObject{{QStringLiteral("id_remote"), h.id}, {QStringLiteral("password_remote"), h.password},
                                                 {QStringLiteral("id_computer"), v.remoteGuid}, {QStringLiteral("hashed_password"), QStringLiteral("0")},
                                                 {QStringLiteral("token"), QString()}});
            QObject::connect(r1, &QNetworkReply::finished, [&, r1, k] {
                r1->deleteLater();
                Client &vv = clients[size_t(2 * k)];
                Client &hh = clients[size_t(2 * k + 1)];
                auto done = [&, k](bool ok) {
                    ok ? ++grantsDone : ++grantsFailed;
                    if (ok)
                        granted.push_back(k);
                    --grantInflight;
                    if (grantsDone + grantsFailed == pairs)
                        grantLoop.quit();
                    grantMore();
                };
                if (r1->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    return done(false);
                QNetworkReply *r2 = post(QStringLiteral("/api/computers/controlconnecthost"),
                                         QJsonObject{{QStringLiteral("id_remote"), vv.id}, {QStringLiteral("password_remote"), vv.password},
                                                     {QStringLiteral("target_host_id"), hh.id}, {QStringLiteral("device_guid"), vv.guid},
                                                     {QStringLiteral("remote_guid"), vv.remoteGuid}});
                QObject::connect(r2, &QNetworkReply::finished, [r2, done] {
                    r2->deleteLater();
                    done(r2->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200);
                });
            });
        }
    };
    phase.restart();
    QTimer::singleShot(0, grantMore);
    QTimer::singleShot(600000, &grantLoop, &QEventLoop::quit);
    grantLoop.exec();
    std::printf("grants: %d ok, %d failed in %.1f s\n", grantsDone, grantsFailed, phase.elapsed() / 1000.0);
    std::fflush(stdout);

    // Relay phase: every 10 ms send rate/100 messages on random pairs, alternating direction.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    double carry = 0;
    const QString payload = QStringLiteral("{\"candidate\":\"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host\",\"id\":\"0\",\"label\":0}");
    QObject::connect(&tick, &QTimer::timeout, [&] {
        carry += rate / 100.0;
        while (carry >= 1) {
            carry -= 1;
            if (granted.empty())
                return;
            const int k = granted[size_t(QRandomGenerator::global()->bounded(int(granted.size())))];
            const bool fwd = (sent & 1) == 0;
            Client &from = clients[size_t(fwd ? 2 * k : 2 * k + 1)];
            Client &to = clients[size_t(fwd ? 2 * k + 1 : 2 * k)];
            const QString msg = QStringLiteral("{\"msg\":\"message\",\"t\":%1,\"to\":\"%2\",\"from\":\"%3\",\"type\":\"candidate\",\"device\":\"MAC\",\"payload\":%4}")
                                    .arg(g_clock.nsecsElapsed())
                                    .arg(to.id, from.id, QString::fromUtf8(QJsonDocument(QJsonArray{payload}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
            from.ws->sendTextMessage(msg);
            ++sent;
        }
    });
    phase.restart();
    tick.start();
    QEventLoop relayLoop;
    QTimer::singleShot(duration * 1000, &relayLoop, &QEventLoop::quit);
    relayLoop.exec();
    tick.stop();
    QEventLoop drain;
    QTimer::singleShot(1000, &drain, &QEventLoop::quit);
    drain.exec();
    const double relaySecs = phase.elapsed() / 1000.0 - 1.0;
    const long rssEnd = rssKiB(serverPid);

    int held = 0;
    for (const Client &c : clients)
        held += c.ws && c.ws->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    const double perConn = rssBefore > 0 && rssAfter > 0 ? double(rssAfter - rssBefore) * 1024.0 / n : -1;
    const double p50 = pct(latencies, 0.50), p99 = pct(latencies, 0.99), pmax = pct(latencies, 1.0);
    std::printf("connections held: %d of %d (%s)\n", held, n, tls ? "TLS" : "plain, loopback");
    std::printf("server RSS: %.1f MiB idle, %.1f MiB with clients, %.1f MiB after relay; %.0f bytes per connection\n",
                rssBefore / 1024.0, rssAfter / 1024.0, rssEnd / 1024.0, perConn);
    std::printf("relay: sent %lld, received %lld, refused %lld in %.1f s (%.0f msg/s)\n", sent, received, refused, relaySecs,
                relaySecs > 0 ? sent / relaySecs : 0.0);
    std::printf("relay latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", p50, p99, pmax);
    std::fflush(stdout);
    if (p.isSet(QStringLiteral("out"))) {
        QFile f(p.value(QStringLiteral("out")));
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonObject{{QStringLiteral("clients"), n}, {QStringLiteral("held"), held},
                                              {QStringLiteral("tls"), tls}, {QStringLiteral("login_seconds"), connectSecs},
                                              {QStringLiteral("rss_idle_kib"), double(rssBefore)}, {QStringLiteral("rss_clients_kib"), double(rssAfter)},
                                              {QStringLiteral("bytes_per_connection"), perConn}, {QStringLiteral("rate"), rate},
                                              {QStringLiteral("sent"), double(sent)}, {QStringLiteral("received"), double(received)},
                                              {QStringLiteral("p50_ms"), p50}, {QStringLiteral("p99_ms"), p99}, {QStringLiteral("max_ms"), pmax}})
                        .toJson());
    }
    for (Client &c : clients)
        if (c.ws)
            c.ws->abort();
    server.terminate();
    if (!server.waitForFinished(10000))
        server.kill();
    return 0;
}
