#include "single_instance.h"

#include "core/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    // In the user's private runtime folder (mode 0700), so no other user can
    // take the name or listen in on the URLs handed over.
    const QString home = AppPaths::home().isEmpty() ? QStringLiteral("default") : QDir(AppPaths::home()).absolutePath();
    const QByteArray h = QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/talvion-remote-") + QString::number(::getuid());
    return dir + QStringLiteral("/talvion-remote-") + QString::fromLatin1(h);
}

bool SingleInstance::handOver(const QStringList &urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject msg{{QStringLiteral("urls"), QJsonArray::fromStringList(urls)}};
    socket.write(QJsonDocument(msg).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers "ok" once it has taken the URLs.
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        reply += socket.readAll();
    }
    return reply.startsWith("ok");
}

bool SingleInstance::listen()
{
    const QString name = serverName();
    // Someone else answering on the name is the running instance.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000))
        return false;
    // Nobody answers: a socket file left by a crashed run is removed.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *s = m_server.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(10000, s, [s]() { s->abort(); });
        connect(s, &QLocalSocket::readyRead, s, [this, s]() {
            QByteArray buf = s->property("buf").toByteArray() + s->readAll();
            if (buf.size() > kMaxMessage) {
                s->abort();
                return;
            }
            const qsizetype nl = buf.indexOf('\n');
            if (nl < 0) {
                s->setProperty("buf", buf);
                return;
            }
            const QJsonObject msg = QJsonDocument::fromJson(buf.left(nl)).object();
            QStringList urls;
            for (const QJsonValue &v : msg.value(QStringLiteral("urls")).toArray())
                if (v.isString())
                    urls.append(v.toString());
            s->write("ok\n");
            s->flush();
            s->disconnectFromServer();
            Q_EMIT urlsReceived(urls);
        });
    }
}
