/*
 * Declares the server's persistent store: devices, operators, login tokens, operator groups,
 * viewing sessions and marketing entries, all behind one database connection. open() comes first
 * and records the connection and driver that the other methods read through db(). By their
 * signatures, lookups return an empty optional when nothing matches, and several inserts hand back
 * the new row id as a qint64.
 */
#pragma once
#include "server_config.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Persistent state of the server, through QtSql (SQLite by default,
// PostgreSQL when configured). Same schema on both; versioned migrations.
class Storage {
public:
    // A device can be found by either idRemote or deviceGuid, so both must stay unique for the two
    // lookups to agree.
    struct Device {
        QString idRemote, deviceGuid, remoteGuid;
        QJsonObject info; // facts the installation reported (no secrets)
        QString totpSecret;
        bool totpEnabled = false;
    };
    struct Operator {
        qint64 id = 0;
        QString username, pwHash, totpSecret;
        bool totpEnabled = false;
        QString firstname, lastname, company, level, roles;
        // Operators with a nonzero expiresAt are meant to be compared against unix seconds, the
        // same unit storeToken() and purgeTokens() take.
        qint64 expiresAt = 0; // account expiry, unix seconds (0: none)
    };
    struct Group {
        qint64 id = 0;
        qint64 operatorId = 0;
        QString name, notes;
        QList<QPair<QString, QString>> computers; // id_remote, description
    };
    struct Marketing {
        QString id, eventCode, url, scheduling, startUtc, endUtc, versionStart, versionEnd, device;
        int occurrences = 1, priority = 0, messageType = 0, receiverType = 0;
        bool enabled = true;
    };

    static constexpr int kSchemaVersion = 1;

    ~Storage();
    // Must succeed before any other call, since every query goes through the connection set up
    // here; failure is reported through the returned bool and error.
    bool open(const ServerConfig &config, QString *error);
    int schemaVersion();
    QString driverName() const { return m_driver; }

    std::optional<Device> deviceByGuid(const QString &deviceGuid);
    std::optional<Device> deviceById(const QString &idRemote);
    std::optional<Device> createDevice(const QString &deviceGuid, const QJsonObject &info);
    void updateDeviceInfo(const QString &idRemote, const QJsonObject &info);
    bool setDeviceTotp(const QString &idRemote, const QString &secret, bool enabled);

    std::optional<Operator> operatorByName(const QString &username);
    std::optional<Operator> operatorById(qint64 id);
    QList<Operator> operators();
    qint64 addOperator(const Operator &op); // 0 on failure (name taken)
    bool removeOperator(const QString &username);
    bool setOperatorPassword(const QString &username, const QString &pwHash);
    bool setOperatorTotp(qint64 id, const QString &secret, bool enabled);

    // Tokens are keyed by the hash string passed in, so lookups and revocation must use the same
    // hash.
    void storeToken(const QString &tokenHash, qint64 operatorId, qint64 expiresAt);
    std::optional<QPair<qint64, qint64>> tokenLookup(const QString &tokenHash); // operator, expiry
    void revokeToken(const QString &tokenHash);
    void purgeTokens(qint64 olderThan);

    qint64 addGroup(qint64 operatorId, const QString &name, const QString &notes);
    bool removeGroup(qint64 groupId);
    QList<Group> groups(qint64 operatorId);
    std::optional<Group> group(qint64 groupId);
    bool addComputerToGroup(qint64 groupId, const QString &idRemote, const QString &description);
    bool removeComputerFromGroup(qint64 groupId, const QString &idRemote);
    // Pairs with removeFromBook(): this lists the operators whose groups hold idRemote, and
    // removeFromBook() takes one of their ids.
    QList<Operator> booksContaining(const QString &idRemote);
    bool removeFromBook(qint64 operatorId, const QString &idRemote);

    qint64 startSession(const QString &viewer, const QString &host);
    bool endSession(qint64 id, const QString &viewer, const QString &host, qint64 effectiveSeconds);

    bool addMarketing(const Marketing &m);
    bool removeMarketing(const QString &id);
    QList<Marketing> marketing();

private:
    bool migrate(QString *error);
    QSqlDatabase db() const;
    // Name of the connection that db() hands back for every query.
    QString m_conn;
    QString m_driver;
};
