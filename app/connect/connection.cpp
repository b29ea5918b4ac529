/*
 * Converts recent-connection records between the Connection fields and the QVariantMap form kept
 * in the settings store, formats and parses their timestamps, and edits the stored list. save,
 * getList and remove each read the whole list under storeKey and build a new one; the two writers
 * then write it back in full. All three return without effect when SettingsService has no
 * instance. Entries with equal "id_remote" text count as the same connection.
 */
#include "connect/connection.h"

#include "core/logger.h"
#include "core/settings_service.h"

namespace {
// A missing or null value clears the field and still counts as success; a string sets it; any
// other type returns false, which makes fromJson give none.
bool readText(const QVariantMap &m, const char *key, Connection::Text &out)
{
    const QVariant v = m.value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) {
        out.reset();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    out = v.toString();
    return true;
}

// An empty field becomes a null QVariant, which readText turns back into an empty field, so toJson
// and fromJson round-trip.
QVariant textValue(const Connection::Text &t)
{
    return t ? QVariant(*t) : QVariant();
}

QVariantList storedList(SettingsService *s)
{
    const QVariant v = s->get(QString::fromLatin1(Connection::storeKey));
    // A stored value that is neither a list nor convertible to one reads as empty, so the next
    // save starts a fresh list over it.
    return v.typeId() == QMetaType::QVariantList || v.canConvert<QVariantList>() ? v.toList() : QVariantList();
}

void writeBack(SettingsService *s, const QVariantList &list)
{
    s->set(list);
    s->flush();
}
}

std::optional<Connection> Connection::fromJson(const QVariantMap &m)
{
    Connection c;
    if (!readText(m, "name", c.name) || !readText(m, "descr", c.descr)
        || !readText(m, "organization_name", c.organizationName) || !readText(m, "ip", c.ip)
        || !readText(m, "lastconnection", c.lastconnection) || !readText(m, "id_remote", c.idRemote)
        || !readText(m, "password_remote", c.passwordRemote) || !readText(m, "password_ashed", c.passwordAshed))
        return std::nullopt;
    const QVariant shot = m.value(QStringLiteral("lastscreen"));
    if (shot.isValid() && !shot.isNull()) {
        if (shot.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList bytes = shot.toList();
        c.lastscreen.reserve(bytes.size());
        for (const QVariant &b : bytes) {
            bool ok = false;
            const int v = b.toInt(&ok);
            // Each element must convert to an integer in 0..255; one element of 256 or -1 rejects
            // the whole record.
            if (!ok || v < 0 || v > 255)
                return std::nullopt;
            c.lastscreen.append(char(v));
        }
    }
    return c;
}

QVariantMap Connection::toJson() const
{
    QVariantList bytes;
    bytes.reserve(lastscreen.size());
    // The quint8 cast keeps bytes above 127 positive (0xFF is stored as 255, not -1), which
    // fromJson's range check needs.
    for (char b : lastscreen)
        bytes.append(int(quint8(b)));
    QVariantMap m;
    m.insert(QStringLiteral("name"), textValue(name));
    m.insert(QStringLiteral("descr"), textValue(descr));
    m.insert(QStringLiteral("organization_name"), textValue(organizationName));
    m.insert(QStringLiteral("ip"), textValue(ip));
    m.insert(QStringLiteral("lastscreen"), bytes);
    m.insert(QStringLiteral("lastconnection"), textValue(lastconnection));
    m.insert(QStringLiteral("id_remote"), textValue(idRemote));
    // Written as null whatever passwordRemote holds.
    m.insert(QStringLiteral("password_remote"), QVariant());
    m.insert(QStringLiteral("password_ashed"), textValue(passwordAshed));
    return m;
}

QString Connection::formatLastConnection(const QDateTime &when)
{
    // Qt writes only milliseconds, so three zeros pad the fraction to six digits: "05.123" becomes
    // "05.123000".
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
}

QDateTime Connection::parseLastConnection(const QString &text)
{
    // Six fractional digits: Qt reads milliseconds, so the last three go.
    QString t = text.trimmed();
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    // Only a fraction longer than three digits is cut: "05.123456" becomes "05.123"; text with no
    // dot is left as it is.
    if (dot > 0 && t.size() - dot - 1 > 3)
        t.truncate(dot + 4);
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODateWithMs);
    return d;
}

void Connection::save(const Connection &record)
{
    SettingsService *s = SettingsService::instance();
    if (!s)
        return;
    // A record without an ID compares as "", which matches stored entries that lack "id_remote".
    const QString id = record.idRemote.value_or(QString());
    QVariantList list;
    for (const QVariant &e : storedList(s))
        if (e.toMap().value(QStringLiteral("id_remote")).toString() != id)
            list.append(e);
    // Appending keeps the list oldest first: saving B into [A, B, C] gives [A, C, B].
    list.append(record.toJson());
    writeBack(s, list);
}

QVariantList Connection::getList()
{
    SettingsService *s = SettingsService::instance();
    if (!s)
        return {};
    const QVariantList stored = storedList(s);
    QVariantList out;
    out.reserve(stored.size());
    // A reversed copy, so a stored [A, C, B] is returned as [B, C, A].
    for (auto it = stored.crbegin(); it != stored.crend(); ++it)
        out.append(*it);
    return out;
}

void Connection::remove(const QString &idRemote)
{
    SettingsService *s = SettingsService::instance();
    if (!s)
        return;
    QVariantList list;
    for (const QVariant &e : storedList(s))
        if (e.toMap().value(QStringLiteral("id_remote")).toString() != idRemote)
            list.append(e);
    writeBack(s, list);
}
