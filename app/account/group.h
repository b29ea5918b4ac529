#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "account/computer.h"

// An address-book group with its computers.
struct Group {
    QJsonValue address{QJsonValue::Null};
    std::optional<QString> attribute;
    QList<ComputerPtr> computers;
    QJsonValue email{QJsonValue::Null};
    std::optional<QString> id;
    std::optional<QString> nameGroup;
    QJsonValue notesGroup{QJsonValue::Null};
    QJsonValue phoneNumber{QJsonValue::Null};
    QJsonValue colourDepth{QJsonValue::Null};
    QJsonValue frameRate{QJsonValue::Null};
    QJsonValue resolution{QJsonValue::Null};
    std::optional<QString> scale;

    static std::optional<Group> fromMap(const QJsonObject &json);
    QString toJsonText() const;
    QJsonObject toJson() const;
};

// The groups of a server reply ("groups"), keeping only those with computers.
// nullopt when the reply is unusable.
std::optional<QList<Group>> groupFromMap(const QJsonObject &reply);
