/*
 * Converts Computer records to and from the server's JSON. fromJson reads every field through a
 * recordjson::Reader, which marks the read as failed on any value of the wrong JSON type, and
 * returns nullptr if any read failed. toJsonText writes the fields back under fixed keys in a
 * fixed order through OrderedJson, with JSON null for absent optionals. toJson reparses that text
 * into a QJsonObject, and clone round-trips through toJson and fromJson before copying the two
 * fields the JSON does not carry.
 */
#include "account/computer.h"

#include "account/record_json.h"
#include "core/json_util.h"

#include <QJsonDocument>

using namespace recordjson;

std::shared_ptr<Computer> Computer::fromJson(const QJsonObject &j)
{
    // The Reader holds a reference to j, which lives for the whole call.
    Reader r(j);
    auto c = std::make_shared<Computer>();
    c->attribute = r.text("attribute");
    // any() keeps the raw value of whatever JSON type and never fails the read; an absent key
    // becomes null.
    c->command = r.any("command");
    // These two are plain strings, so null or absent become empty, and toJsonText writes them back
    // as "" rather than null.
    c->computerDescr = r.text("computer_descr").value_or(QString());
    c->computerName = r.text("name").value_or(QString());
    c->country = r.text("country");
    c->customPassword = r.text("custom_password");
    c->passwordRemote = r.text("password_remote");
    c->datetimecommand = r.any("datetimecommand");
    c->description = r.text("description");
    c->id = r.text("id");
    c->idComputer = r.text("id_computer");
    c->idRemote = r.text("id_remote");
    c->idUser = r.text("id_user");
    c->ipaddressLan = r.text("ipaddress_lan");
    c->ipaddressPublic = r.text("ipaddress_public");
    // integer() accepts any JSON number and truncates it (1.9 becomes 1); a string such as "1"
    // fails the whole record.
    c->isHostConnected = r.integer("is_host_connected");
    c->isProtected = r.integer("is_protected");
    c->language = r.text("language");
    c->lastConn = r.any("last_conn");
    c->lastConnectionReceived = r.text("last_connection_received");
    c->lastLoginTime = r.text("last_login_time");
    c->organizationName = r.text("organization_name");
    c->osVersionFull = r.text("os_version_full");
    c->osVersionNumber = r.text("os_version_number");
    c->pcName = r.text("pc_name");
    c->permissions = r.text("permissions");
    c->usercommand = r.any("usercommand");
    c->username = r.text("username");
    c->videoColordepth = r.text("video_colordepth");
    c->videoFramerate = r.text("video_framerate");
    c->videoResolution = r.text("video_resolution");
    c->videoScale = r.text("video_scale");
    c->device = r.text("device");
    c->ram = r.integer("ram");
    c->cpu = r.text("cpu");
    c->numMonitor = r.text("num_monitor");
    // Absent or null gives "0", matching the Observable's initial value; a non-string fails the
    // record through r.ok() below.
    const Text active = r.text("active_monitor");
    c->activeMonitor.set(active.value_or(QStringLiteral("0")));
    // Accepted, type-checked, not kept.
    r.text("gateway_id");
    // Each of these reads can still set the failure flag, so a wrongly typed ignored key rejects
    // the record too.
    r.text("master_account_id");
    r.integer("screen_height");
    r.integer("screen_width");
    r.integer("service");
    r.text("version_remote");
    // One wrongly typed field anywhere rejects the whole record; the partly filled object is
    // released with c.
    if (!r.ok())
        return nullptr;
    return c;
}

// Absent text is written as JSON null so that the key is still present in the output.
static QJsonValue t(const Computer::Text &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
static QJsonValue n(const std::optional<qint64> &v)
{
    // The integer goes out as a double, so values above 2^53 lose precision.
    return v ? QJsonValue(double(*v)) : QJsonValue(QJsonValue::Null);
}

QString Computer::toJsonText() const
{
    OrderedJson o;
    // The QJsonValue fields (command, datetimecommand, last_conn, usercommand) are written exactly
    // as they were read, of any JSON type.
    o.add(QStringLiteral("attribute"), t(attribute))
        .add(QStringLiteral("command"), command)
        .add(QStringLiteral("computer_descr"), computerDescr)
        .add(QStringLiteral("name"), computerName)
        .add(QStringLiteral("country"), t(country))
        .add(QStringLiteral("custom_password"), t(customPassword))
        .add(QStringLiteral("password_remote"), t(passwordRemote))
        .add(QStringLiteral("datetimecommand"), datetimecommand)
        .add(QStringLiteral("description"), t(description))
        .add(QStringLiteral("id"), t(id))
        .add(QStringLiteral("id_computer"), t(idComputer))
        .add(QStringLiteral("id_remote"), t(idRemote))
        .add(QStringLiteral("id_user"), t(idUser))
        .add(QStringLiteral("ipaddress_lan"), t(ipaddressLan))
        .add(QStringLiteral("ipaddress_public"), t(ipaddressPublic))
        .add(QStringLiteral("is_host_connected"), n(isHostConnected))
        .add(QStringLiteral("is_protected"), n(isProtected))
        .add(QStringLiteral("language"), t(language))
        .add(QStringLiteral("last_conn"), lastConn)
        .add(QStringLiteral("last_connection_received"), t(lastConnectionReceived))
        .add(QStringLiteral("last_login_time"), t(lastLoginTime))
        .add(QStringLiteral("organization_name"), t(organizationName))
        .add(QStringLiteral("os_version_full"), t(osVersionFull))
        .add(QStringLiteral("os_version_number"), t(osVersionNumber))
        .add(QStringLiteral("pc_name"), t(pcName))
        .add(QStringLiteral("permissions"), t(permissions))
        .add(QStringLiteral("usercommand"), usercommand)
        .add(QStringLiteral("username"), t(username))
        .add(QStringLiteral("video_colordepth"), t(videoColordepth))
        .add(QStringLiteral("video_framerate"), t(videoFramerate))
        .add(QStringLiteral("video_resolution"), t(videoResolution))
        .add(QStringLiteral("video_scale"), t(videoScale))
        .add(QStringLiteral("device"), t(device))
        .add(QStringLiteral("ram"), n(ram))
        .add(QStringLiteral("cpu"), t(cpu))
        .add(QStringLiteral("num_monitor"), t(numMonitor))
        .add(QStringLiteral("active_monitor"), activeMonitor.get());
    return o.toString();
}

QJsonObject Computer::toJson() const
{
    // QJsonObject does not keep the key order, so callers that need the wire order use toJsonText
    // instead.
    return QJsonDocument::fromJson(toJsonText().toUtf8()).object();
}

std::shared_ptr<Computer> Computer::clone() const
{
    // Copying goes through JSON because the copy constructor is deleted; the result shares no
    // state with this record.
    auto c = fromJson(toJson());
    if (c) {
        // hashed and allowonlyviewing are not among the serialized keys, so they are copied by
        // hand.
        c->hashed = hashed;
        c->allowonlyviewing = allowonlyviewing;
    }
    return c;
}
