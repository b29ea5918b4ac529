/*
 * Sends the remote-control requests to the signalling server: locating a host, connecting to and
 * disconnecting from it, online checks, operator login with optional two-factor authentication,
 * and two-factor setup and removal for this computer. Each call builds a JSON body from its
 * arguments or the local Peer, sends it through the shared client and reduces the response to what
 * its caller needs. Redirected replies are followed by _followWithCookie, which stores the cookie
 * in headerMap; saveQRcode sends those same headers, so it carries whatever cookie the last
 * followed redirect left there.
 */
#include "signalling/control_provider.h"

#include "core/app_config.h"
#include "core/json_util.h"
#include "core/logger.h"
#include "core/secure_storage_service.h"
#include "signalling/encryption.h"
#include "signalling/peer.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace {
QJsonValue text(const std::optional<QString> &v)
{
    // An absent optional becomes JSON null rather than being left out.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QString ownId(const Peer &peer)
{
    return peer.idRemote.get();
}
}

QByteArray ControlProvider::whereisthehostBody(const QString &id, const QString &password, const QString &computerId,
                                               bool isHashed, const QString &totp, const QString &computerIdForTotp,
                                               const QString &checkToken)
{
    OrderedJson body;
    // With a code, the two-factor fields come before the credentials; the check token is added
    // last and is empty when there was no code.
    if (!totp.isEmpty()) {
        body.add(QStringLiteral("id_pc"), computerIdForTotp)
            .add(QStringLiteral("id_remote"), id)
            .add(QStringLiteral("validation_totp"), totp);
    }
    body.add(QStringLiteral("id_remote"), id)
        .add(QStringLiteral("password_remote"), password)
        .add(QStringLiteral("id_computer"), computerId)
        .add(QStringLiteral("hashed_password"), isHashed ? QStringLiteral("1") : QStringLiteral("0"))
        .add(QStringLiteral("token"), checkToken);
    return body.toUtf8();
}

QCoro::Task<RestResponse> ControlProvider::whereisthehost(QString id, QString password, QString computerId, bool isHashed,
                                                          QString totp, QString computerIdForTotp)
{
    QString checkToken;
    // With a TOTP code, the server checks the code first, and the token it returns goes into the
    // locate request.
    if (!totp.isEmpty()) {
        const QByteArray check = OrderedJson()
                                     .add(QStringLiteral("id_pc"), computerIdForTotp)
                                     .add(QStringLiteral("id_remote"), id)
                                     .add(QStringLiteral("validation_totp"), totp)
                                     .toUtf8();
        const RestResponse c = co_await m_client->postJson(rootUrl(QStringLiteral("/rest/api/computers/auth/mfa/check")), check);
        // No status code means the request did not complete; the caller gets an empty response
        // instead of the error.
        if (!c.statusCode) {
            appLog().w(QStringLiteral("two-factor check failed: ") + c.statusText);
            co_return RestResponse{};
        }
        checkToken = c.map().value(QStringLiteral("token")).toString();
    }
    const QByteArray body = whereisthehostBody(id, password, computerId, isHashed, totp, computerIdForTotp, checkToken);
    RestResponse r = co_await m_client->postJson(rootUrl(QStringLiteral("/api/computers/whereisthehost")), body);
    // Only transport failures become an empty response; any HTTP status, error statuses included,
    // is returned as is.
    if (!r.statusCode) {
        appLog().w(QStringLiteral("whereisthehost failed: ") + r.statusText);
        co_return RestResponse{};
    }
    co_return r;
}

QByteArray ControlProvider::controlconnecthostBody(const Peer &peer, const QString &targetId)
{
    // Identifies this computer by its own id and password; unset peer fields go out as null, and
    // gateway_id is always "1".
    return OrderedJson()
        .add(QStringLiteral("id_remote"), ownId(peer))
        .add(QStringLiteral("password_remote"), peer.passwordRemote())
        .add(QStringLiteral("gateway_id"), QStringLiteral("1"))
        .add(QStringLiteral("target_host_id"), targetId)
        .add(QStringLiteral("version_remote"), text(peer.version_remote))
        .add(QStringLiteral("country"), text(peer.country))
        .add(QStringLiteral("language"), text(peer.language))
        .add(QStringLiteral("ipaddress_lan"), text(peer.ipaddress_lan))
        .add(QStringLiteral("ipaddress_public"), text(peer.ipaddress_public))
        .add(QStringLiteral("os_version_number"), text(peer.os_version_number))
        .add(QStringLiteral("os_version_full"), text(peer.os_version_full))
        .add(QStringLiteral("computer_name"), text(peer.computer_name))
        .add(QStringLiteral("computer_descr"), text(peer.descr))
        .add(QStringLiteral("organization_name"), text(peer.organization_name))
        .add(QStringLiteral("device"), text(peer.device))
        .add(QStringLiteral("device_guid"), text(peer.device_guid))
        .add(QStringLiteral("remote_guid"), text(peer.remote_guid))
        .add(QStringLiteral("master_account_id"), text(peer.operatorid))
        .add(QStringLiteral("username"), text(peer.username))
        .add(QStringLiteral("id_user"), text(peer.id_user))
        .toUtf8();
}

QCoro::Task<RestResponse> ControlProvider::controlconnecthost(const Peer &peer, QString targetId)
{
    const QByteArray body = controlconnecthostBody(peer, targetId);
    co_return co_await m_client->postJson(rootUrl(QStringLiteral("/api/computers/controlconnecthost")), body);
}

QCoro::Task<RestResponse> ControlProvider::controldisconnecthost(const Peer &peer, QString targetId, QString sessionId,
                                                                 qint64 effectiveSeconds)
{
    // effective_time is sent as a decimal string, so 90 seconds becomes "90".
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("id_remote"), ownId(peer))
                                .add(QStringLiteral("target_host_id"), targetId)
                                .add(QStringLiteral("session_id"), sessionId)
                                .add(QStringLiteral("effective_time"), QString::number(effectiveSeconds))
                                .add(QStringLiteral("guid_remote"), text(peer.remote_guid))
                                .toUtf8();
    co_return co_await m_client->postJson(rootUrl(QStringLiteral("/api/controldisconnecthost")), body);
}

QCoro::Task<QList<bool>> ControlProvider::arehostsonline(QStringList ids)
{
    // An empty id list sends no request.
    if (ids.isEmpty())
        co_return QList<bool>{};
    QUrl url = rootUrl(QStringLiteral("/rest/api/computers/isonline"));
    // For example, ids A and B give id_list=A|B.
    url.setQuery(QStringLiteral("id_list=") + ids.join(QLatin1Char('|')));
    RestClient::Headers headers;
    const std::optional<QVariant> token = co_await signallingSecureStore().get(QStringLiteral("token"));
    // When the keychain holds no string token, the header carries an empty bearer.
    const QString bearer = token && token->typeId() == QMetaType::QString ? token->toString() : QString();
    headers.append({"Authorization", "Bearer " + bearer.toUtf8()});
    const RestResponse r = co_await m_client->send("PUT", url, std::nullopt, headers);
    // Any status other than 200, or no status at all, yields an empty list rather than a list of
    // false values.
    if (r.statusCode != 200) {
        appLog().w(QStringLiteral("Unable to send arehostsonline"));
        co_return QList<bool>{};
    }
    const QJsonObject answer = r.map();
    QList<bool> out;
    out.reserve(ids.size());
    // Results follow the order of ids; an id missing from the answer or mapped to a non-boolean
    // counts as offline.
    for (const QString &id : ids)
        out << (answer.value(id).isBool() && answer.value(id).toBool());
    co_return out;
}

QCoro::Task<RestResponse> ControlProvider::_followWithCookie(const RestResponse &first)
{
    // Both headers come from the redirect response; the location is appended to the site root, not
    // to the REST base.
    const QByteArray location = first.header("location");
    const QByteArray cookie = first.header("set-cookie");
    // headerMap is a member, so these headers persist for later calls that send it.
    RestClient::setHeader(headerMap, "Accept", "application/json");
    RestClient::setHeader(headerMap, "cookie", cookie);
    const QUrl target = siteUrl(QString::fromUtf8(location));
    co_return co_await m_client->sendOnce("GET", target, std::nullopt, headerMap);
}

QCoro::Task<std::optional<QString>> ControlProvider::authlogin(QString user, QString password, bool rememberMe)
{
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("username"), user)
                                .add(QStringLiteral("password"), password)
                                .add(QStringLiteral("remember_me"), rememberMe)
                                .toUtf8();
    const RestResponse r = co_await m_client->sendOnce("POST", restUrl(QStringLiteral("/api/oauth/clogin")), body, {});
    // After a 302 the redirect is followed: a non-200 reply gives an empty string, a "Require2FA"
    // message gives the cookie for the code step, and anything else gives nothing.
    if (r.statusCode == 302) {
        // The cookie is taken from the first response so it can be returned for the code step.
        const QString cookie = QString::fromUtf8(r.header("set-cookie"));
        const RestResponse next = co_await _followWithCookie(r);
        if (next.statusCode != 200)
            co_return QString();
        if (next.map().value(QStringLiteral("message")).toString() == QLatin1String("Require2FA"))
            co_return cookie;
        co_return std::nullopt;
    }
    // Without a redirect, a success returns the raw response body, and every other reply gives
    // nothing.
    if (r.ok())
        co_return r.bodyText;
    co_return std::nullopt;
}

QCoro::Task<RestResponse> ControlProvider::tfaAuth(QString code, QString cookie)
{
    const QByteArray body = OrderedJson().add(QStringLiteral("totp_code"), code).toUtf8();
    RestClient::Headers headers{{"cookie", cookie.toUtf8()}};
    co_return co_await m_client->postJson(restUrl(QStringLiteral("/api/oauth/mfa/login")), body, headers);
}

QCoro::Task<QString> ControlProvider::getQRcode(const Peer &peer)
{
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("id_remote"), ownId(peer))
                                .add(QStringLiteral("id_pc"), text(peer.remote_guid))
                                .toUtf8();
    const RestResponse r = co_await m_client->sendOnce("POST", restUrl(QStringLiteral("/api/computers/auth/mfa")), body, {});
    // A 303 is followed with its cookie, and the provisioning URI is read from auth_uri; a direct
    // 200 returns the body text; anything else, including a failed follow, gives an empty string.
    if (r.statusCode == 303) {
        const RestResponse next = co_await _followWithCookie(r);
        if (next.statusCode == 200)
            co_return next.map().value(QStringLiteral("auth_uri")).toString();
        co_return QString();
    }
    if (r.statusCode == 200)
        co_return r.bodyText;
    co_return QString();
}

QCoro::Task<bool> ControlProvider::saveQRcode(QString code)
{
    const QByteArray body = OrderedJson().add(QStringLiteral("validation_totp"), code).toUtf8();
    const RestResponse r = co_await m_client->postJson(restUrl(QStringLiteral("/api/computers/auth/mfa/enable")), body, headerMap);
    if (r.ok())
        co_return true;
    // The first message in the errors array is logged when there is one; otherwise a generic line
    // is logged.
    const QJsonValue message = r.map().value(QStringLiteral("errors")).toArray().at(0).toObject().value(QStringLiteral("message"));
    appLog().i(message.isString() ? message.toString() : QStringLiteral("two-factor activation refused"));
    co_return false;
}

QString ControlProvider::remove2FAcrc(const QString &remoteGuid, const QString &ownId)
{
    const AppConfig &cfg = AppConfig::instance();
    const QString text = remoteGuid + cfg.mfaRemovalSeparator() + ownId + cfg.mfaRemovalSuffix();
    // SHA-256 of the guid, the configured separator, the own id and the configured suffix, written
    // as 64 upper-case hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

QCoro::Task<bool> ControlProvider::remove2FA(const Peer &peer)
{
    // A missing guid is hashed as empty text, while the id_pc field goes out as null.
    const QString guid = peer.remote_guid.value_or(QString());
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("id_pc"), text(peer.remote_guid))
                                .add(QStringLiteral("id_remote"), ownId(peer))
                                .add(QStringLiteral("crc"), remove2FAcrc(guid, ownId(peer)))
                                .toUtf8();
    const RestResponse r = co_await m_client->postJson(restUrl(QStringLiteral("/api/computers/auth/mfa/disable")), body);
    co_return r.ok();
}

QCoro::Task<RestResponse> ControlProvider::marketingMessages(bool operatorLoggedIn)
{
    QUrl url = restUrl(QStringLiteral("/api/messages/marketing"));
    // For example, operatorLoggedIn true gives l=1&client=true&device=MAC.
    url.setQuery(QStringLiteral("l=%1&client=true&device=MAC").arg(operatorLoggedIn ? 1 : 0));
    co_return co_await m_client->get(url);
}
