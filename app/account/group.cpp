/*
 * Reads and writes address-book groups with their computers. Group::fromMap reads the group's own
 * fields through a Reader and parses the nested "computers" array with Computer::fromJson,
 * rejecting the whole group on any bad element. toJsonText splices each computer's own ordered
 * text into the array unchanged. groupFromMap applies fromMap to every entry of a reply's "groups"
 * array, fails on any bad entry and drops groups without computers.
 */
#include "account/group.h"

#include "account/record_json.h"
#include "core/json_util.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace recordjson;

std::optional<Group> Group::fromMap(const QJsonObject &j)
{
    Reader r(j);
    Group g;
    g.address = r.any("address_group");
    g.attribute = r.text("attribute_group");
    // "computers" is read outside the Reader, so its checks return directly; absent or null leaves
    // the list empty.
    const QJsonValue list = j.value(QStringLiteral("computers"));
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            return std::nullopt;
        // A single non-object or unreadable computer rejects the whole group; no partial list is
        // kept.
        for (const QJsonValue &v : list.toArray()) {
            if (!v.isObject())
                return std::nullopt;
            ComputerPtr c = Computer::fromJson(v.toObject());
            if (!c)
                return std::nullopt;
            g.computers << c;
        }
    }
    g.email = r.any("email_group");
    g.id = r.text("id_group");
    g.nameGroup = r.text("name_group");
    g.notesGroup = r.any("notes_group");
    g.phoneNumber = r.any("phone_number_group");
    g.colourDepth = r.any("video_colordepth_group");
    g.frameRate = r.any("video_framerate_group");
    g.resolution = r.any("video_resolution_group");
    g.scale = r.text("video_scale_group");
    // This covers only the Reader fields; the computers were already checked above.
    if (!r.ok())
        return std::nullopt;
    return g;
}

static QJsonValue t(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QString Group::toJsonText() const
{
    // Each computer's text is built first so it can be inserted raw and keep its own key order; no
    // computers gives "[]".
    QStringList items;
    for (const ComputerPtr &c : computers)
        items << c->toJsonText();
    OrderedJson o;
    o.add(QStringLiteral("address_group"), address)
        .add(QStringLiteral("attribute_group"), t(attribute))
        .addRaw(QStringLiteral("computers"), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'))
        .add(QStringLiteral("email_group"), email)
        .add(QStringLiteral("id_group"), t(id))
        .add(QStringLiteral("name_group"), t(nameGroup))
        .add(QStringLiteral("notes_group"), notesGroup)
        .add(QStringLiteral("phone_number_group"), phoneNumber)
        .add(QStringLiteral("video_colordepth_group"), colourDepth)
        .add(QStringLiteral("video_framerate_group"), frameRate)
        .add(QStringLiteral("video_resolution_group"), resolution)
        .add(QStringLiteral("video_scale_group"), t(scale));
    return o.toString();
}

QJsonObject Group::toJson() const
{
    return QJsonDocument::fromJson(toJsonText().toUtf8()).object();
}

std::optional<QList<Group>> groupFromMap(const QJsonObject &reply)
{
    const QJsonValue list = reply.value(QStringLiteral("groups"));
    // A missing or non-array "groups" is unusable, whereas an empty array yields an empty list.
    if (!list.isArray())
        return std::nullopt;
    QList<Group> out;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        std::optional<Group> g = Group::fromMap(v.toObject());
        if (!g)
            return std::nullopt;
        // Groups with an empty, null or absent computer list are left out: a reply of three groups
        // where one has none gives two.
        if (!g->computers.isEmpty())
            out << *g;
    }
    return out;
}
