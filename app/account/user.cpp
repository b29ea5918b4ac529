/*
 * Converts the logged-in user's record to and from JSON and builds its display name. fromJson
 * requires "dataora_scadenza" as a string, parses dates in one fixed format with two ISO
 * fallbacks, and derives tokenExpiry from "expires_in" when no token date is given; a wrongly
 * typed value yields nullopt. Names go through _stringOrEmpty, which never fails. toJsonText
 * writes the fields back in a fixed key order, with both dates in the fixed format.
 */
#include "account/user.h"

#include "account/record_json.h"
#include "core/json_util.h"

#include <QJsonDocument>

using namespace recordjson;

// Turns any JSON value into text instead of failing: strings are trimmed, whole numbers lose their
// decimals (3.0 gives "3", 2.5 gives "2.5"), booleans become "true" or "false", and arrays or
// objects become compact JSON.
QString User::_stringOrEmpty(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Equality holds only when the double has no fractional part, so the text is printed as an
        // integer.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact)).trimmed();
}

static const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";

// A space-separated date and time matches the fixed format; a T-separated one falls through to the
// ISO forms. The result is invalid when none match.
static QDateTime parseDate(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QLatin1String(kDateFormat));
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

std::optional<User> User::fromJson(const QJsonObject &j)
{
    Reader r(j);
    User u;
    u.accessToken = r.text("access_token").value_or(QString());
    // Read outside the Reader, so a non-number returns at once; the value is truncated to whole
    // seconds.
    const QJsonValue ei = j.value(QStringLiteral("expires_in"));
    if (!ei.isUndefined() && !ei.isNull()) {
        if (!ei.isDouble())
            return std::nullopt;
        u.expiresIn = qint64(ei.toDouble());
    }
    const QJsonValue ds = j.value(QStringLiteral("dataora_scadenza"));
    // Absent, null or non-string fails the record, but an unparseable string is accepted and
    // leaves dataoraScadenza invalid.
    if (!ds.isString())
        return std::nullopt;
    u.dataoraScadenza = parseDate(ds.toString());

    const QJsonValue dst = j.value(QStringLiteral("dataora_scadenza_token"));
    if (dst.isUndefined() || dst.isNull()) {
        // With no token date, the expiry is now plus expires_in seconds (3600 gives one hour
        // ahead), or now itself when expires_in is missing.
        u.tokenExpiry = QDateTime::currentDateTime().addSecs(u.expiresIn.value_or(0));
    } else {
        if (!dst.isString())
            return std::nullopt;
        const QDateTime t = parseDate(dst.toString());
        // An unparseable token date leaves tokenExpiry unset, unlike the absent case, which always
        // sets it.
        if (t.isValid())
            u.tokenExpiry = t;
    }
    // Names never reject the record: a number or boolean here becomes text.
    u.firstname = _stringOrEmpty(j.value(QStringLiteral("firstname")));
    u.idMasterAccount = r.text("id_master_account");
    u.idUser = r.text("id_user");
    u.lastname = _stringOrEmpty(j.value(QStringLiteral("lastname")));
    u.level = r.text("level");
    u.maUsername = r.text("ma_username");
    u.nomeLicenza = r.text("nome_licenza").value_or(QString());
    u.roles = r.text("roles");
    u.username = r.text("username");
    u.password = r.text("password");
    u.usernameLogin = r.text("usernameLogin").value_or(QString());
    if (!r.ok())
        return std::nullopt;
    return u;
}

static QJsonValue opt(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QString User::toJsonText() const
{
    OrderedJson o;
    // A missing tokenExpiry is written as "", and an invalid dataoraScadenza also formats as "";
    // reading either back gives a string that does not parse, so tokenExpiry stays unset and
    // dataoraScadenza invalid.
    o.add(QStringLiteral("access_token"), accessToken)
        .add(QStringLiteral("expires_in"), expiresIn ? QJsonValue(double(*expiresIn)) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("dataora_scadenza"), dataoraScadenza.toString(QLatin1String(kDateFormat)))
        .add(QStringLiteral("dataora_scadenza_token"),
             tokenExpiry ? tokenExpiry->toString(QLatin1String(kDateFormat)) : QString())
        .add(QStringLiteral("firstname"), firstname)
        .add(QStringLiteral("id_master_account"), opt(idMasterAccount))
        .add(QStringLiteral("id_user"), opt(idUser))
        .add(QStringLiteral("lastname"), lastname)
        .add(QStringLiteral("level"), opt(level))
        .add(QStringLiteral("ma_username"), opt(maUsername))
        .add(QStringLiteral("nome_licenza"), nomeLicenza)
        .add(QStringLiteral("roles"), opt(roles))
        .add(QStringLiteral("username"), opt(username))
        .add(QStringLiteral("password"), opt(password))
        .add(QStringLiteral("usernameLogin"), usernameLogin);
    return o.toString();
}

QJsonObject User::toJson() const
{
    return QJsonDocument::fromJson(toJsonText().toUtf8()).object();
}

QString User::displayName() const
{
    const QString first = firstname.trimmed();
    const QString last = lastname.trimmed();
    const QString login = usernameLogin.trimmed();
    const QString account = username ? username->trimmed() : QString();
    auto join = [](std::initializer_list<QString> parts) {
        QStringList keep;
        for (const QString &p : parts)
            if (!p.isEmpty())
                keep << p;
        return keep.join(QLatin1Char(' '));
    };
    // With no names, the login is shown, else the account username, else "".
    if (first.isEmpty() && last.isEmpty())
        return !login.isEmpty() ? login : account;
    // Equal first and last names are shown once, followed by the login: "Ann" and "Ann" with login
    // "al" give "Ann al".
    if (first == last)
        return join({first, login});
    // "Ann", "Lee" and login "al" give "Ann Lee (al)"; an empty part is skipped by join.
    QString name = join({first, last});
    if (!login.isEmpty())
        name += QStringLiteral(" (") + login + QLatin1Char(')');
    return name;
}
