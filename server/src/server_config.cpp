/*
 * Builds a ServerConfig from an optional JSON file, laying file values over the defaults held in
 * the struct's member initializers. load picks the file: the named one, else config.json in the
 * data folder if it exists, else none. It then reads and parses that file and fills each field
 * through intOf and strOf, which fall back when a key is missing or has the wrong type. resolve
 * anchors relative file paths at the data folder. defaultFileContent produces a small starter file
 * with only the TLS, database and ICE keys; every other setting keeps its struct default.
 */
#include "server_config.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {
// Accepts a JSON number or a numeric string, so both 5432 and "5432" give 5432; a non-whole
// number, an unparsable string such as "54x", or any other type gives fallback.
int intOf(const QJsonObject &o, const char *key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return v.toInt(fallback);
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}
// Only JSON strings count; a number, bool, object or missing key yields fallback, so "tls_key": 5
// keeps the default.
QString strOf(const QJsonObject &o, const char *key, const QString &fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}
// Empty and absolute paths are returned unchanged; a relative one is joined to dataDir, so
// "tls/cert.pem" under "/srv/data" becomes "/srv/data/tls/cert.pem".
QString resolve(const QString &dataDir, const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(dataDir).filePath(path);
}
}

QJsonObject ServerConfig::defaultFileContent()
{
    QJsonObject o;
    o.insert(QStringLiteral("tls_certificate"), QStringLiteral("tls/cert.pem"));
    o.insert(QStringLiteral("tls_key"), QStringLiteral("tls/key.pem"));
    QJsonObject db;
    db.insert(QStringLiteral("driver"), QStringLiteral("sqlite"));
    db.insert(QStringLiteral("path"), QStringLiteral("talvion.db"));
    o.insert(QStringLiteral("database"), db);
    o.insert(QStringLiteral("ice_servers"), QJsonArray());
    return o;
}

ServerConfig ServerConfig::load(const QString &dataDir, const QString &file, QString *error)
{
    ServerConfig c;
    c.dataDir = dataDir;
    QJsonObject o;
    QString path = file;
    if (path.isEmpty() && QFile::exists(QDir(dataDir).filePath(QStringLiteral("config.json"))))
        path = QDir(dataDir).filePath(QStringLiteral("config.json"));
    if (!path.isEmpty()) {
        QFile f(path);
        // On a read or parse failure the config comes back with only dataDir and the struct
        // defaults set, so the TLS and database paths stay empty; callers must check *error, which
        // is written only on failure.
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
            return c;
        }
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
            if (error)
                *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, pe.errorString());
            return c;
        }
        o = doc.object();
    }
    c.tlsCertificate = resolve(dataDir, strOf(o, "tls_certificate", QStringLiteral("tls/cert.pem")));
    c.tlsKey = resolve(dataDir, strOf(o, "tls_key", QStringLiteral("tls/key.pem")));
    // A missing or non-object "database" yields an empty object, so every database key falls back.
    const QJsonObject db = o.value(QStringLiteral("database")).toObject();
    // Lowercased so "SQLite" or "Postgres" match the driver names Storage::open compares against.
    c.dbDriver = strOf(db, "driver", QStringLiteral("sqlite")).toLower();
    c.dbPath = resolve(dataDir, strOf(db, "path", QStringLiteral("talvion.db")));
    c.dbHost = strOf(db, "host", QStringLiteral("localhost"));
    c.dbPort = intOf(db, "port", 5432);
    c.dbName = strOf(db, "name", QStringLiteral("talvion"));
    c.dbUser = strOf(db, "user", QString());
    c.dbPassword = strOf(db, "password", QString());
    c.iceServers = o.value(QStringLiteral("ice_servers")).toArray();
    // Kept as UTF-8 bytes; when empty, iceServersFor hands out TURN entries without generated
    // credentials.
    c.turnSecret = strOf(o, "turn_secret", QString()).toUtf8();
    // c is default-constructed, so passing the member as fallback keeps its initializer value when
    // the key is absent.
    c.turnTtlSeconds = intOf(o, "turn_ttl_seconds", c.turnTtlSeconds);
    // info_version is taken only when it is an array; anything else gives a single entry with
    // major 1, minor 0, release 0.
    if (o.value(QStringLiteral("info_version")).isArray())
        c.infoVersion = o.value(QStringLiteral("info_version")).toArray();
    else
        c.infoVersion = QJsonArray{QJsonObject{{QStringLiteral("major"), 1}, {QStringLiteral("minor"), 0}, {QStringLiteral("release"), 0}}};
    c.controlSuffix = strOf(o, "control_suffix", c.controlSuffix);
    c.mfaRemovalSeparator = strOf(o, "mfa_removal_separator", c.mfaRemovalSeparator);
    c.mfaRemovalSuffix = strOf(o, "mfa_removal_suffix", c.mfaRemovalSuffix);
    const QJsonObject rl = o.value(QStringLiteral("rate_limit")).toObject();
    c.targetFreeFailures = intOf(rl, "target_free_failures", c.targetFreeFailures);
    c.addressFreeFailures = intOf(rl, "address_free_failures", c.addressFreeFailures);
    c.baseDelayMs = intOf(rl, "base_delay_ms", c.baseDelayMs);
    c.maxDelaySeconds = intOf(rl, "max_delay_seconds", c.maxDelaySeconds);
    c.forgetAfterSeconds = intOf(rl, "forget_after_seconds", c.forgetAfterSeconds);
    c.grantTtlSeconds = intOf(o, "grant_ttl_seconds", c.grantTtlSeconds);
    c.locateTtlSeconds = intOf(o, "locate_ttl_seconds", c.locateTtlSeconds);
    c.tokenTtlSeconds = intOf(o, "token_ttl_seconds", c.tokenTtlSeconds);
    c.rememberTokenTtlSeconds = intOf(o, "remember_token_ttl_seconds", c.rememberTokenTtlSeconds);
    c.refreshGraceSeconds = intOf(o, "refresh_grace_seconds", c.refreshGraceSeconds);
    c.deviceExpiryDays = intOf(o, "device_expiry_days", c.deviceExpiryDays);
    c.maxBodyBytes = intOf(o, "max_body_bytes", c.maxBodyBytes);
    c.maxWsMessageBytes = intOf(o, "max_ws_message_bytes", c.maxWsMessageBytes);
    c.maxConnections = intOf(o, "max_connections", c.maxConnections);
    c.wsIdleSeconds = intOf(o, "ws_idle_seconds", c.wsIdleSeconds);
    c.totpIssuer = strOf(o, "totp_issuer", c.totpIssuer);
    return c;
}
