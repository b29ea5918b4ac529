#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One recent connection, kept in the plain settings store under
// "listConnections" (a list of these objects, oldest first).
class Connection {
public:
    using Text = std::optional<QString>;

    Text name;               // "name"
    Text descr;              // "descr"
    Text organizationName;   // "organization_name"
    Text ip;                 // "ip"
    QByteArray lastscreen;   // "lastscreen": the image bytes, stored as a list of integers 0..255
    Text lastconnection;     // "lastconnection": "yyyy-MM-dd HH:mm:ss.zzzzzz" (local time)
    Text idRemote;           // "id_remote"
    Text passwordRemote;     // "password_remote": never filled
    Text passwordAshed;      // "password_ashed": "1" when the connection used a hashed password

    static constexpr const char *storeKey = "listConnections";

    // None when a value has the wrong type ("lastscreen" must be a list).
    static std::optional<Connection> fromJson(const QVariantMap &json);
    QVariantMap toJson() const;
    QString toString() const { return name.value_or(QString()); }

    // The standard text form of a local date-time with six fractional digits.
    static QString formatLastConnection(const QDateTime &when);
    // Parses formatLastConnection's text (invalid when it does not parse).
    static QDateTime parseLastConnection(const QString &text);

    // Replaces any entry with the same "id_remote" and appends this one.
    static void save(const Connection &record);
    // Most recent first; empty when nothing is stored.
    static QVariantList getList();
    // Removes every entry with that "id_remote".
    static void remove(const QString &idRemote);
};
