/*
 * Loads deployment settings into one lazily built process-wide AppConfig and answers typed lookups
 * from the parsed JSON object. The constructor reads the file named by TALVION_CONFIG. An unset
 * variable leaves every getter on its default. An unreadable file, or text that is not a JSON
 * object, leaves them on defaults too but records a message for loadError. reload swaps in a
 * freshly read instance.
 */
#include "core/app_config.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <memory>

namespace {
std::unique_ptr<AppConfig> &slot()
{
    static std::unique_ptr<AppConfig> s;
    return s;
}
}

const AppConfig &AppConfig::instance()
{
    // The instance is built on the first call and kept until reload replaces it.
    if (!slot())
        slot().reset(new AppConfig());
    return *slot();
}

void AppConfig::reload()
{
    // Resetting the slot deletes the old object, so a reference taken from instance() before
    // reload must not be used after it.
    slot().reset(new AppConfig());
}

AppConfig::AppConfig()
{
    const QString path = qEnvironmentVariable("TALVION_CONFIG");
    // When no file is named, every getter returns its default and there is no load error.
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read configuration %1: %2").arg(path, f.errorString());
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // A valid array or scalar document is rejected as well, because only an object can hold keys.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        m_error = QStringLiteral("configuration %1 is not a JSON object: %2").arg(path, err.errorString());
        return;
    }
    m_obj = doc.object();
}

QString AppConfig::string(const QString &key, const QString &fallback) const
{
    const QJsonValue v = m_obj.value(key);
    // A value of another type, such as a number, falls back exactly like a missing key.
    return v.isString() ? v.toString() : fallback;
}

QString AppConfig::signallingUrl() const
{
    return string(QStringLiteral("signalling_url"), QStringLiteral("https://127.0.0.1:8443/socket/websocket"));
}
QString AppConfig::serverRoot() const
{
    return string(QStringLiteral("server_root"), QStringLiteral("https://127.0.0.1:8443"));
}
QString AppConfig::site() const
{
    return string(QStringLiteral("site"), QStringLiteral("https://127.0.0.1:8443"));
}
QString AppConfig::trustedCertificate() const
{
    return string(QStringLiteral("trusted_certificate"), QString());
}
QString AppConfig::downloadServer() const
{
    return string(QStringLiteral("download_server"), QStringLiteral("https://127.0.0.1:8443/downloads"));
}
QString AppConfig::webPortal() const
{
    return string(QStringLiteral("web_portal"), QStringLiteral("https://127.0.0.1:8443/portal"));
}
QString AppConfig::marketingSite() const
{
    return string(QStringLiteral("marketing_site"), QStringLiteral("https://127.0.0.1:8443/marketing"));
}
QString AppConfig::deepLinkPassphrase() const
{
    return string(QStringLiteral("deeplink_passphrase"), QStringLiteral("TalvionLinkKey#17"));
}
QString AppConfig::invitePassphrase() const
{
    return string(QStringLiteral("invite_passphrase"), QStringLiteral("TalvionInvite!K17"));
}
QString AppConfig::controlSuffix() const
{
    return string(QStringLiteral("control_suffix"), QStringLiteral("talvionremotectrl"));
}
QString AppConfig::mfaRemovalSeparator() const
{
    return string(QStringLiteral("mfa_removal_separator"), QStringLiteral("#|#"));
}
QString AppConfig::mfaRemovalSuffix() const
{
    return string(QStringLiteral("mfa_removal_suffix"), QStringLiteral("Talvion2FAremove!"));
}
QStringList AppConfig::iceLocalAddresses() const
{
    QStringList out;
    const QJsonValue v = m_obj.value(QStringLiteral("ice_local_addresses"));
    if (v.isArray()) {
        for (const QJsonValue &a : v.toArray())
            if (a.isString() && !a.toString().isEmpty())
                out << a.toString();
    } else if (v.isString()) {
        for (const QString &a : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << a.trimmed();
    }
    const QString env = qEnvironmentVariable("TALVION_ICE_LOCAL_ADDRESSES");
    // A non-empty environment list replaces the configured list entirely rather than adding to it.
    if (!env.isEmpty()) {
        out.clear();
        for (const QString &a : env.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << a.trimmed();
    }
    return out;
}
bool AppConfig::iceTcp() const
{
    // Anything but a JSON bool, including the text "true", reads as false.
    return m_obj.value(QStringLiteral("ice_tcp")).toBool(false);
}
