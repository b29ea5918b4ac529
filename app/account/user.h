#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// The logged-in operator account and its REST token.
struct User {
    QString accessToken;                       // "" when none
    std::optional<qint64> expiresIn;
    QDateTime dataoraScadenza;                 // invalid when the text did not parse
    std::optional<QDateTime> tokenExpiry;      // "dataora_scadenza_token"
    QString firstname;
    std::optional<QString> idMasterAccount;
    std::optional<QString> idUser;
    QString lastname;
    std::optional<QString> level;
    std::optional<QString> maUsername;
    QString nomeLicenza;
    std::optional<QString> roles;
    std::optional<QString> username;
    std::optional<QString> password;
    QString usernameLogin;

    // nullopt when a value has the wrong type or "dataora_scadenza" is missing.
    static std::optional<User> fromJson(const QJsonObject &json);
    // Keys in the stored order (an ordered JSON text, since QJsonObject sorts keys).
    QString toJsonText() const;
    QJsonObject toJson() const;
    QString displayName() const;
    static QString _stringOrEmpty(const QJsonValue &v);
};
