/*
 * Keeps one entry per transfer, keyed by fileId, and reports its state to a separate downloads
 * window over a TCP connection to the local computer. Every outgoing text goes through
 * sendMessage, which first calls _ensureConnected to open the socket with a blocking connect. A
 * write or socket error goes to _onWriteError, which drops the link and moves to the next port.
 * showDownloadsWindow starts the helper when it cannot be reached. After a successful start, a
 * 10-second timer keeps sending "ping".
 */
#include "transfer/downloads_com_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QProcess>

#include "core/app_config.h"
#include "core/json_util.h"
#include "core/logger.h"
#include "l10n/app_localizations.h"

QString DownloadsListItem::toJson() const
{
    return OrderedJson()
        .add(QStringLiteral("idLocal"), idLocal)
        .add(QStringLiteral("idRemote"), idRemote)
        .add(QStringLiteral("localName"), localName)
        .add(QStringLiteral("remoteName"), remoteName)
        .add(QStringLiteral("fileName"), fileName)
        .add(QStringLiteral("fileId"), fileId)
        .add(QStringLiteral("percent"), percent)
        .add(QStringLiteral("download"), download)
        .add(QStringLiteral("fileSize"), fileSize)
        .add(QStringLiteral("destPath"), destPath)
        .toString();
}

DownloadsComController::DownloadsComController(QObject *parent) : QObject(parent)
{
    // The window's port is a setting (default 4040) so that two installations
    // on one computer can each have their own.
    const QVariant configured = AppConfig::instance().value(QStringLiteral("downloads_port"));
    // Only ports 1 to 65535 are accepted: a missing, non-numeric or out-of-range setting keeps the
    // default.
    if (auto p = json::lenientInt(configured); p && *p > 0 && *p < 65536)
        port = int(*p);
    pingTimer.setInterval(10000);
    // Each ping goes through sendMessage, so it also reconnects when the window has come back.
    connect(&pingTimer, &QTimer::timeout, this, [this] { sendMessage(QStringLiteral("ping")); });
    // Keeps only the language part of the locale name, e.g. "it_IT" becomes "it".
    language = QLocale().name().section(QLatin1Char('_'), 0, 0);
}

DownloadsComController::~DownloadsComController()
{
    if (socket)
        socket->abort();
}

void DownloadsComController::onInit() {}

void DownloadsComController::onClose()
{
    pingTimer.stop();
}

void DownloadsComController::transfer(const QString &remoteName, const QString &localName, const QString &localId,
                                      const QString &remoteId, const QString &fileId, double percent,
                                      const QString &fileName, qint64 fileSize, bool download,
                                      const QString &downloadPath)
{
    auto it = entries.find(fileId);
    // For a known fileId only the percent changes: the names, size and destination from the first
    // report are kept.
    if (it != entries.end()) {
        it->percent = percent;
    } else {
        // destPath is stored only for downloads: uploads get an empty path.
        entries.insert(fileId, DownloadsListItem{localId, remoteId, localName, remoteName, fileName, fileId, percent,
                                                 download, fileSize, download ? downloadPath : QString()});
    }
    sendDownloads(fileId);
}

void DownloadsComController::sendDownloads(const QString &fileId)
{
    auto it = entries.find(fileId);
    if (it == entries.end())
        return;
    // The message carries the method, the id and, under "item", the entry's JSON from toJson(). An
    // unknown fileId sends nothing.
    sendMessage(OrderedJson()
                    .add(QStringLiteral("method"), QStringLiteral("updateDownloadStatus"))
                    .add(QStringLiteral("id"), fileId)
                    .addRaw(QStringLiteral("item"), it->toJson())
                    .toString());
}

bool DownloadsComController::_ensureConnected()
{
    if (connected && socket)
        return true;
    if (!socket) {
        auto *s = new QTcpSocket(this);
        s->connectToHost(QHostAddress::LocalHost, quint16(port));
        // This blocks the caller for up to one second. On failure no socket is kept, so the next
        // message tries to connect again.
        if (!s->waitForConnected(1000)) {
            s->deleteLater();
            return false;
        }
        socket = s;
        connected = true;
        appLog().i(QStringLiteral("Connessione al server avvenuta"));
        // The handlers clear state only while s is still the current socket, so a late signal from
        // an old socket cannot drop a newer link.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (socket == s) {
                connected = false;
                socket = nullptr;
            }
            s->deleteLater();
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            if (socket != s)
                return;
            // The window closing its end is not a write error, so the port stays the same for the
            // next connection.
            if (e == QAbstractSocket::RemoteHostClosedError) {
                connected = false;
                socket = nullptr;
                s->deleteLater();
                return;
            }
            _onWriteError(s->errorString());
        });
        return true;
    }
    // A socket that exists but is not marked connected gets no new connection attempt.
    return false;
}

void DownloadsComController::_onWriteError(const QString &error)
{
    appLog().e(QStringLiteral("Errore di scrittura verso la finestra dei download"), error);
    connected = false;
    if (socket) {
        QTcpSocket *s = socket;
        socket = nullptr;
        s->abort();
        s->deleteLater();
    }
    // The next connection goes to the next port up: e.g. after a failure on 4040, the next attempt
    // uses 4041.
    ++port;
}

void DownloadsComController::sendMessage(const QString &text)
{
    if (!_ensureConnected())
        return;
    appLog().i(QStringLiteral("Invio messaggio: ") + text + QStringLiteral(" porta: ") + QString::number(port));
    const QByteArray bytes = text.toUtf8();
    // A partial write counts as a failure, just like a refused one.
    if (socket->write(bytes) != bytes.size()) {
        _onWriteError(socket->errorString());
        return;
    }
    socket->flush();
}

QString DownloadsComController::helperPath()
{
    QString dir = qEnvironmentVariable("TALVION_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + QStringLiteral("/talvion-downloads");
}

bool DownloadsComController::launchDownloadApp()
{
    // The window speaks the interface's language.
    if (const QString ui = AppLocalizations::currentLanguage(); !ui.isEmpty())
        language = ui;
    const QString program = helperPath();
    const bool ok = QFileInfo(program).isExecutable()
        && QProcess::startDetached(program, {QStringLiteral("--lang=") + language,
                                             QStringLiteral("--port=") + QString::number(port)});
    if (!ok) {
        appLog().e(QStringLiteral("Impossibile avviare ") + program);
        if (notice)
            notice(program, 3);
        // With no window there is nothing to ping, so the timer stops until a later launch
        // succeeds.
        pingTimer.stop();
        return false;
    }
    if (!pingTimer.isActive())
        pingTimer.start();
    return true;
}

void DownloadsComController::showDownloadsWindow()
{
    if (busy && busy())
        return;
    if (!_ensureConnected()) {
        // Within launchGraceMs of a successful launch, further calls do nothing, so reports that
        // arrive before the new window listens do not start a second one.
        if (m_launched.isValid() && m_launched.elapsed() < launchGraceMs)
            return;
        if (!launchDownloadApp())
            return;
        m_launched.start();
        // The "show" is sent 300 ms later to give the new window time to listen. If it still
        // cannot be reached, sendMessage drops the text.
        QTimer::singleShot(300, this, [this] { sendMessage(QStringLiteral("show")); });
        return;
    }
    sendMessage(QStringLiteral("show"));
}
