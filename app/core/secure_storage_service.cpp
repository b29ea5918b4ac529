/*
 * Keeps secrets either through QtKeychain in the freedesktop Secret Service or, when that service
 * cannot be reached on the D-Bus session bus or the environment asks for it, in a JSON file of
 * key-to-text pairs in the data folder. The public methods convert values with encode and decode
 * and go through readRaw, writeRaw and deleteRaw, which pick the backend on each call. The file
 * backend rereads the whole file and atomically rewrites it for every change. The keychain backend
 * starts one job per operation and awaits its finished signal, and failures are kept in lastError.
 */
#include "core/secure_storage_service.h"

#include "core/app_paths.h"
#include "core/logger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
bool secretServiceReachable()
{
    // Setting the variable to "file" forces the file backend without touching the bus.
    if (qEnvironmentVariable("TALVION_SECRET_STORE") == QLatin1String("file"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name))
        return true;
    // A service that is not running but can be started by D-Bus activation still counts as
    // reachable.
    const QStringList activatable = bus.interface()->activatableServiceNames();
    return activatable.contains(name);
}

bool &fallbackAnnounced()
{
    // A function-local static shared by all instances, so the fallback warning appears at most
    // once per process however many services are built.
    static bool once = false;
    return once;
}
}

SecureStorageService::SecureStorageService()
    : m_backend(secretServiceReachable() ? Backend::Keychain : Backend::File)
    , m_filePath(AppPaths::dataDir() + QStringLiteral("/secrets.json"))
{
    // The backend is chosen once here; only the first instance that falls back to the file logs
    // the warning.
    if (m_backend == Backend::File && !fallbackAnnounced()) {
        fallbackAnnounced() = true;
        appLog().w(QStringLiteral("No Secret Service on the session bus: secrets are kept in %1 (readable by this user only)")
                       .arg(m_filePath));
    }
}

// Only switches backend and path; no file is read or created until the next operation.
void SecureStorageService::useFileBackend(const QString &path)
{
    m_backend = Backend::File;
    m_filePath = path;
}

QString SecureStorageService::serviceName()
{
    // The profile in the service name keeps the entries of different profiles apart within the
    // same keychain.
    return QStringLiteral("talvion-remote/") + AppPaths::profile();
}

QString SecureStorageService::encode(const QVariant &value)
{
    // Examples: true gives "true", the map {"a":1} gives the compact text {"a":1}, and the integer
    // 42 gives "42" through toString, which decode returns as text, not a number.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

QVariant SecureStorageService::decode(const QString &stored)
{
    // Only the exact lowercase words become booleans; "True" stays text.
    if (stored == QLatin1String("true"))
        return true;
    if (stored == QLatin1String("false"))
        return false;
    const QString t = stored.trimmed();
    // Leading whitespace is allowed when detecting JSON; text that starts with a bracket but does
    // not parse comes back as the original, untrimmed string.
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
        if (err.error == QJsonParseError::NoError) {
            if (doc.isObject())
                return doc.object().toVariantMap();
            if (doc.isArray())
                return doc.array().toVariantList();
        }
    }
    return stored;
}

bool SecureStorageService::fileRead(QVariantMap &out)
{
    QFile f(m_filePath);
    if (!f.exists()) {
        out.clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // A file whose content is not a JSON object reads as empty rather than failing, so the next
    // write replaces its contents with the new map.
    out = doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
    return true;
}

bool SecureStorageService::fileWrite(const QVariantMap &all)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile f(m_filePath);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    // Owner-only read and write is set on the temporary file before the data goes in, and again on
    // the final path after commit.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument::fromVariant(all).toJson(QJsonDocument::Compact);
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        m_error = f.errorString();
        return false;
    }
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QCoro::Task<std::optional<QString>> SecureStorageService::readRaw(QString key)
{
    if (m_backend == Backend::File) {
        QVariantMap all;
        if (!fileRead(all) || !all.contains(key))
            co_return std::nullopt;
        // Every value the file backend writes is a string, so toString returns the encoded text
        // unchanged.
        co_return all.value(key).toString();
    }
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) {
        // A missing entry is a normal absence: it gives nullopt without touching lastError.
        if (job->error() != QKeychain::EntryNotFound)
            m_error = job->errorString();
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<bool> SecureStorageService::writeRaw(QString key, QString value)
{
    if (m_backend == Backend::File) {
        QVariantMap all;
        if (!fileRead(all))
            co_return false;
        all.insert(key, value);
        co_return fileWrite(all);
    }
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) {
        m_error = job->errorString();
        // Only the key name goes into the log, never the value.
        appLog().w(QStringLiteral("keychain write of \"%1\" failed: %2").arg(key, m_error));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SecureStorageService::deleteRaw(QString key)
{
    if (m_backend == Backend::File) {
        QVariantMap all;
        if (!fileRead(all))
            co_return false;
        // Deleting a key that is not there counts as success and skips the rewrite.
        if (all.remove(key) == 0)
            co_return true;
        co_return fileWrite(all);
    }
    auto *job = new QKeychain::DeletePasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // For the keychain, a missing entry also counts as a successful delete.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<void> SecureStorageService::set(QString key, QVariant value)
{
    // The result of writeRaw is dropped; a failed write shows only in lastError and, for the
    // keychain, in the warning log.
    co_await writeRaw(key, encode(value));
}

QCoro::Task<std::optional<QVariant>> SecureStorageService::get(QString key)
{
    const std::optional<QString> raw = co_await readRaw(key);
    if (!raw)
        co_return std::nullopt;
    co_return decode(*raw);
}

QCoro::Task<bool> SecureStorageService::exists(QString key)
{
    const std::optional<QString> raw = co_await readRaw(key);
    // True for any stored entry, even an empty string; the full value is read to find out.
    co_return raw.has_value();
}

QCoro::Task<void> SecureStorageService::remove(QString key)
{
    co_await deleteRaw(key);
}

QCoro::Task<void> SecureStorageService::saveMe(QVariantMap me)
{
    co_await writeRaw(QStringLiteral("me"), encode(me));
}

QCoro::Task<void> SecureStorageService::saveToken(QString token, std::optional<QDateTime> expiresAt)
{
    // The token is stored as raw text without encode. The expiry is written as ISO 8601 text only
    // when given, so an earlier expiry stays in place when none is passed.
    co_await writeRaw(QStringLiteral("token"), token);
    if (expiresAt)
        co_await writeRaw(QStringLiteral("token_expires_at"), expiresAt->toString(Qt::ISODate));
}

QCoro::Task<std::optional<QString>> SecureStorageService::readUserLoggedRaw()
{
    // Returns the stored text without decode.
    co_return co_await readRaw(QStringLiteral("userlogged"));
}

QCoro::Task<void> SecureStorageService::saveUserLogged(QVariantMap user)
{
    co_await writeRaw(QStringLiteral("userlogged"), encode(user));
}

QCoro::Task<void> SecureStorageService::deleteUserLogged()
{
    co_await deleteRaw(QStringLiteral("userlogged"));
}

QCoro::Task<void> SecureStorageService::deleteToken()
{
    // Each delete is awaited before the next starts.
    co_await deleteRaw(QStringLiteral("token"));
    co_await deleteRaw(QStringLiteral("token_expires_at"));
}

QCoro::Task<void> SecureStorageService::deleteByKey()
{
    co_await deleteRaw(QStringLiteral("customAddressPassword"));
}
