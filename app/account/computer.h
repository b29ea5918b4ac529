#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

#include "core/observable.h"

// One remote computer, as the address book lists it or as the server
// describes a located host. Shared by reference (std::shared_ptr) with the
// screens that show it.
class Computer {
public:
    using Text = std::optional<QString>;

    Text attribute;
    QJsonValue command{QJsonValue::Null};
    QString computerDescr;
    QString computerName;
    Text country;
    Text customPassword;
    Text passwordRemote;
    QJsonValue datetimecommand{QJsonValue::Null};
    Text description;
    Text id;
    Text idComputer;
    Text idRemote;
    Text idUser;
    Text ipaddressLan;
    Text ipaddressPublic;
    std::optional<qint64> isHostConnected;
    std::optional<qint64> isProtected;
    Text language;
    QJsonValue lastConn{QJsonValue::Null};
    Text lastConnectionReceived;
    Text lastLoginTime;
    Text organizationName;
    Text osVersionFull;
    Text osVersionNumber;
    Text pcName;
    Text permissions;
    QJsonValue usercommand{QJsonValue::Null};
    Text username;
    Text videoColordepth;
    Text videoFramerate;
    Text videoResolution;
    Text videoScale;
    Text device;
    std::optional<qint64> ram;
    Text cpu;
    Text numMonitor;

    Observable<QString> activeMonitor{QStringLiteral("0")};
    Text hashed;                                   // "1" when the connection used a password hash
    QString allowonlyviewing = QStringLiteral("0");

    Computer() = default;
    Computer(const Computer &) = delete;
    Computer &operator=(const Computer &) = delete;

    // nullptr when a value has the wrong JSON type.
    static std::shared_ptr<Computer> fromJson(const QJsonObject &json);
    // The 37 keys in wire order.
    QString toJsonText() const;
    QJsonObject toJson() const;
    std::shared_ptr<Computer> clone() const;
    // Device kind of the remote: "PC", "MAC", "ADR", "IOS" (empty when unknown).
    QString deviceKind() const { return device.value_or(QString()); }
};
using ComputerPtr = std::shared_ptr<Computer>;
