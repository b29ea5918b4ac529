#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Settings of one server installation. Read from a JSON file (the data
// folder's "config.json" unless another file is named); every key is optional.
struct ServerConfig {
    QString dataDir;
    QString tlsCertificate;   // "tls_certificate"
    QString tlsKey;           // "tls_key"

    // "database": {"driver": "sqlite"|"postgres", "path", "host", "port", "name", "user", "password"}
    QString dbDriver = QStringLiteral("sqlite");
    QString dbPath;
    QString dbHost, dbName, dbUser, dbPassword;
    int dbPort = 5432;

    QJsonArray iceServers;     // "ice_servers": entries {"tipo","url","port"[,"username","password"]}
    QByteArray turnSecret;     // "turn_secret" (coturn use-auth-secret)
    int turnTtlSeconds = 86400;
    QJsonArray infoVersion;    // "info_version"

    // Values shared with the clients (same keys and defaults as the application).
    QString controlSuffix = QStringLiteral("talvionremotectrl");
    QString mfaRemovalSeparator = QStringLiteral("#|#");
    QString mfaRemovalSuffix = QStringLiteral("Talvion2FAremove!");

    // "rate_limit"
    int targetFreeFailures = 3;
    int addressFreeFailures = 10;
    int baseDelayMs = 1000;
    int maxDelaySeconds = 900;
    int forgetAfterSeconds = 3600;

    int grantTtlSeconds = 300;        // idle life of a viewer/host grant
    int locateTtlSeconds = 60;        // whereisthehost -> controlconnecthost window
    int tokenTtlSeconds = 86400;
    int rememberTokenTtlSeconds = 30 * 86400;
    int refreshGraceSeconds = 7 * 86400; // an expired token may be refreshed this long
    int deviceExpiryDays = 365;       // "dataora_scadenza" of the login answer
    int maxBodyBytes = 64 * 1024;
    int maxWsMessageBytes = 1024 * 1024;
    int maxConnections = 20000;
    int wsIdleSeconds = 60;           // a socket silent this long is closed
    QString totpIssuer = QStringLiteral("Talvion Remote");

    static ServerConfig load(const QString &dataDir, const QString &file, QString *error);
    static QJsonObject defaultFileContent();
};
