// REST service: locating hosts, control sessions, operator login with a
// second factor, address-book groups, two-factor set-up for computers and
// marketing messages.
#include "control_server.h"

#include "crypto_util.h"
#include "server_log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Wall-clock milliseconds; grants, tickets, locate records and limiters use this value, while
// tokens are stored in seconds (nowMs() / 1000).
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Clients send IDs and flags either as strings, numbers or booleans. A number is truncated to
// integer text (12.7 gives "12") and a boolean becomes "1" or "0". Null, arrays, objects and
// missing fields give an empty string, which the callers' checks then reject.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// A number is truncated ("pc_ram": 8191.9 gives 8191) and a string must parse whole as an integer
// ("42" gives 42). Anything else, such as "8 GB" or a missing field, yields the fallback.
int intOf(const QJsonValue &v, int fallback = 0)
{
    if (v.isDouble())
        return int(v.toDouble());
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    return ok ? n : fallback;
}

// A peer ID is exactly nine digit characters; "12345678" and "12345678a" are both refused.
bool isPeerId(const QString &s)
{
    if (s.size() != 9)
        return false;
    for (QChar ch : s)
        if (!ch.isDigit())
            return false;
    return true;
}

QString dateText(qint64 secs)
{
    // fromSecsSinceEpoch uses the server's local time zone, so these texts follow the host's zone
    // setting.
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The value of one cookie in a "cookie" header. Clients may echo a whole
// "set-cookie" value (with its attributes); only name=value pairs count.
QString cookieValue(const HttpRequest &req, const QString &name)
{
    // The header is split on ';', so a client echoing "name=v; Path=/; HttpOnly" still yields v.
    // "Path=/" is a pair under another name, and "HttpOnly" has no '=' and is skipped. The first
    // pair with a matching name wins.
    const QString header = QString::fromLatin1(req.header("cookie"));
    for (const QString &part : header.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        // eq > 0 skips parts that have no '=' and parts whose name is empty, such as "=x".
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq).trimmed() == name)
            return p.mid(eq + 1).trimmed();
    }
    return QString();
}

QByteArray setCookie(const QString &name, const QString &value, int maxAge)
{
    // Max-Age is in seconds and is given the same lifetime as the server-side entry the cookie
    // keys: 300 for a pending login and 600 for an enrolment.
    return QStringLiteral("%1=%2; Path=/; Max-Age=%3; HttpOnly; Secure; SameSite=Strict").arg(name, value).arg(maxAge).toLatin1();
}

HttpResponse locateError(int status, const QString &err)
{
    // Locate-style replies carry the message under both "err" and "error", next to an empty
    // "warning".
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("err"), err},
                                                  {QStringLiteral("warning"), QString()},
                                                  {QStringLiteral("error"), err}});
}

// Random values of these cookies are the keys of m_pendingLogins and m_enrolments.
const char kLoginCookie[] = "_talvion_key";
const char kEnrolCookie[] = "_talvion_mfa";
}

void ControlServer::httpRequest(Connection *c, const HttpRequest &req)
{
    // Handlers may answer later; restLogin answers from an asynchronous password check. The
    // QPointer becomes null if the Connection is deleted first, and then the reply is logged but
    // dropped.
    QPointer<Connection> guard(c);
    const qint64 t0 = nowMs();
    // Path, method and peer are copied by value so that the log line can still be written after
    // the connection has gone.
    const QString path = req.path;
    const QString method = QString::fromLatin1(req.method);
    const QString peer = c->peerText();
    route(req, [guard, t0, path, method, peer](const HttpResponse &r) {
        slog::info(QStringLiteral("http %1 %2 -> %3 addr=%4 %5ms").arg(method, path).arg(r.status).arg(peer).arg(nowMs() - t0));
        if (guard)
            guard->respond(r);
    });
}

void ControlServer::route(const HttpRequest &req, const Responder &respond)
{
    // "/rest/api/..." and "/api/..." name the same resources.
    QString path = req.path;
    // "/rest/api/groups" loses its first five characters and becomes "/api/groups". Trailing
    // slashes are then removed, but a lone "/" is kept.
    if (path.startsWith(QLatin1String("/rest/")))
        path = path.mid(5);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QByteArray method = req.method;

    using PostFn = void (ControlServer::*)(const HttpRequest &, const QJsonObject &, const Responder &);
    using GetFn = void (ControlServer::*)(const HttpRequest &, const Responder &);
    // The tables are built once, on first use. POST handlers get the parsed JSON object, GET
    // handlers only the request.
    static const QHash<QString, PostFn> posts = {
        {QStringLiteral("/api/whois"), &ControlServer::restWhois},
        {QStringLiteral("/api/computers/whereisthehost"), &ControlServer::restWhereIsTheHost},
        {QStringLiteral("/api/computers/auth/mfa/check"), &ControlServer::restMfaCheck},
        {QStringLiteral("/api/computers/controlconnecthost"), &ControlServer::restControlConnect},
        {QStringLiteral("/api/controldisconnecthost"), &ControlServer::restControlDisconnect},
        {QStringLiteral("/api/oauth/clogin"), &ControlServer::restLogin},
        {QStringLiteral("/api/oauth/mfa/login"), &ControlServer::restLoginMfa},
        {QStringLiteral("/api/computers/auth/mfa"), &ControlServer::restMfaSetup},
        {QStringLiteral("/api/computers/auth/mfa/enable"), &ControlServer::restMfaEnable},
        {QStringLiteral("/api/computers/auth/mfa/disable"), &ControlServer::restMfaDisable},
    };
    static const QHash<QString, GetFn> gets = {
        {QStringLiteral("/api/oauth/mfa/pending"), &ControlServer::restLoginPending},
        {QStringLiteral("/api/oauth/token"), &ControlServer::restTokenRefresh},
        {QStringLiteral("/api/groups"), &ControlServer::restGroups},
        {QStringLiteral("/api/computers/auth/mfa/setup"), &ControlServer::restMfaSetupUri},
        {QStringLiteral("/api/messages/marketing"), &ControlServer::restMarketing},
    };
    // This resource is matched before the tables because it accepts PUT as well as POST and reads
    // its IDs from the query string, not from a JSON body.
    if (path == QLatin1String("/api/computers/isonline")) {
        if (method != "PUT" && method != "POST")
            return respond(HttpResponse::error(405, QStringLiteral("method not allowed")));
        return restIsOnline(req, respond);
    }
    // A plain request for the WebSocket path, one that did not upgrade, gets 426.
    if (path == QLatin1String("/socket/websocket"))
        return respond(HttpResponse::error(426, QStringLiteral("WebSocket upgrade required")));
    // No authentication is needed; the reply includes the number of online peers.
    if (path == QLatin1String("/health") && method == "GET")
        return respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                           {QStringLiteral("online"), onlineCount()}}));
    if (auto it = posts.constFind(path); it != posts.cend()) {
        if (method != "POST")
            return respond(HttpResponse::error(405, QStringLiteral("method not allowed")));
        // An empty body, invalid JSON or a top-level array is answered with 400 in the locate
        // shape before any handler runs.
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(req.body, &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject())
            return respond(locateError(400, QStringLiteral("request body must be a JSON object")));
        // The handler is called through the member pointer, and it owns the single reply from here
        // on.
        return (this->*(*it))(req, doc.object(), respond);
    }
    if (auto it = gets.constFind(path); it != gets.cend()) {
        if (method != "GET")
            return respond(HttpResponse::error(405, QStringLiteral("method not allowed")));
        return (this->*(*it))(req, respond);
    }
    // Unknown paths, including the ones that match neither table, end here with 404.
    respond(HttpResponse::error(404, QStringLiteral("no such resource")));
}

// ---- locating hosts and control sessions ----

void ControlServer::restWhois(const HttpRequest &, const QJsonObject &body, const Responder &respond)
{
    // Describes a peer only when it is online and is the viewer side of an unexpired grant.
    const QString id = textOf(body.value(QStringLiteral("id_remote")));
    if (!isPeerId(id))
        return respond(locateError(400, QStringLiteral("id_remote missing or malformed")));
    // Only a peer that is currently the viewer of a granted session is described.
    const qint64 now = nowMs();
    bool viewing = false;
    // Grants are keyed "viewer>host", so the prefix id + '>' matches every grant held by this peer
    // as viewer. The scan is linear and stops at the first one that has not expired.
    for (auto it = m_grants.cbegin(); it != m_grants.cend() && !viewing; ++it)
        viewing = it.key().startsWith(id + QLatin1Char('>')) && it->expiresMs >= now;
    PeerSession *s = onlineSession(id);
    // Not viewing and not online give the same HNOTF reply, so the caller cannot tell the two
    // apart.
    if (!viewing || !s)
        return respond(locateError(404, QStringLiteral("HNOTF")));
    const QJsonObject &i = s->info;
    QJsonObject o;
    o.insert(QStringLiteral("id_remote"), id);
    o.insert(QStringLiteral("name"), i.value(QStringLiteral("computer_name")).toString());
    o.insert(QStringLiteral("pc_name"), i.value(QStringLiteral("computer_name")).toString());
    o.insert(QStringLiteral("computer_descr"), i.value(QStringLiteral("computer_descr")).toString());
    o.insert(QStringLiteral("organization_name"), i.value(QStringLiteral("organization_name")).toString());
    o.insert(QStringLiteral("username"), i.value(QStringLiteral("username")).toString());
    o.insert(QStringLiteral("country"), i.value(QStringLiteral("country")).toString());
    o.insert(QStringLiteral("language"), i.value(QStringLiteral("language")).toString());
    o.insert(QStringLiteral("device"), i.value(QStringLiteral("device")).toString());
    o.insert(QStringLiteral("os_version_full"), i.value(QStringLiteral("os_version_full")).toString());
    o.insert(QStringLiteral("os_version_number"), i.value(QStringLiteral("os_version_number")).toString());
    o.insert(QStringLiteral("ipaddress_lan"), i.value(QStringLiteral("ipaddress_lan")).toString());
    // The public address is the peer text of the m_online entry for this ID, not a value the
    // client reported.
    o.insert(QStringLiteral("ipaddress_public"), m_online.value(id)->peerText());
    o.insert(QStringLiteral("num_monitor"), i.value(QStringLiteral("num_monitor")).toString());
    o.insert(QStringLiteral("active_monitor"), i.value(QStringLiteral("active_monitor")).toString());
    o.insert(QStringLiteral("cpu"), i.value(QStringLiteral("pc_cpu")).toString());
    // RAM is sent as an integer here, while restControlConnect sends it as a string.
    o.insert(QStringLiteral("ram"), intOf(i.value(QStringLiteral("pc_ram"))));
    o.insert(QStringLiteral("is_host_connected"), 1);
    respond(HttpResponse::json(200, o));
}

void ControlServer::restWhereIsTheHost(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString target = textOf(body.value(QStringLiteral("id_remote")));
    const QString password = textOf(body.value(QStringLiteral("password_remote")));
    const QString viewerGuid = textOf(body.value(QStringLiteral("id_computer")));
    // Only the text "1" (or a JSON true, or the number 1) sets the flag. It is passed on to
    // passwordMatches.
    const bool hashed = textOf(body.value(QStringLiteral("hashed_password"))) == QLatin1String("1");
    const QString mfaToken = textOf(body.value(QStringLiteral("token")));
    const QString totp = textOf(body.value(QStringLiteral("validation_totp")));
    if (!isPeerId(target))
        return respond(locateError(400, QStringLiteral("id_remote missing or malformed")));
    const QString addr = req.peer.toString();
    const qint64 now = nowMs();

    // The block check comes first, so a blocked caller learns nothing else, not even whether the
    // host is online.
    const qint64 wait = blockedFor(target, addr, now);
    if (wait > 0) {
        // The wait is rounded up to whole seconds: 1500 ms gives 2 and 1 ms gives 1, so a blocked
        // reply never says 0.
        const qint64 secs = (wait + 999) / 1000;
        slog::warn(QStringLiteral("whereisthehost blocked target=%1 addr=%2 retry_after=%3s").arg(target, addr).arg(secs));
        HttpResponse r = HttpResponse::json(401, QJsonObject{{QStringLiteral("err"), QStringLiteral("PASSWORD_NOT_VALID")},
                                                             {QStringLiteral("warning"), QString()},
                                                             {QStringLiteral("retry_after"), secs}});
        r.headers << qMakePair(QByteArray("Retry-After"), QByteArray::number(secs));
        return respond(r);
    }
    // An offline target is reported before the password is checked and records no failure.
    PeerSession *host = onlineSession(target);
    if (!host) {
        slog::info(QStringLiteral("whereisthehost target=%1 addr=%2: not online").arg(target, addr));
        return respond(locateError(404, QStringLiteral("HNOTF")));
    }
    // A wrong password counts against both the target and the caller's address through
    // recordFailure.
    if (!passwordMatches(host, password, hashed)) {
        recordFailure(target, addr, now);
        // The log reads the target's count under the "t:" key, the same key that is reset on
        // success further down.
        slog::warn(QStringLiteral("whereisthehost wrong password target=%1 addr=%2 failures=%3")
                       .arg(target, addr).arg(m_targetLimiter.failures(QStringLiteral("t:") + target)));
        return respond(locateError(401, QStringLiteral("PASSWORD_NOT_VALID")));
    }
    // A second factor is needed only when the stored device has TOTP enabled.
    auto dev = m_store->deviceById(target);
    if (dev && dev->totpEnabled) {
        bool passed = false;
        // A ticket from restMfaCheck passes only for the same target and before it expires. It is
        // erased once used, so it works once. A ticket for another target is left in place.
        if (!mfaToken.isEmpty()) {
            auto it = m_tickets.find(mfaToken);
            if (it != m_tickets.end() && it->target == target && it->expiresMs >= now) {
                passed = true;
                m_tickets.erase(it);
            }
        }
        // A code is tried only when no ticket passed. A wrong code counts as a failure, while
        // sending no code at all gets MFA_REQUIRED without counting one.
        if (!passed && !totp.isEmpty()) {
            passed = totpAccept(QStringLiteral("d:") + target, dev->totpSecret, totp);
            if (!passed) {
                recordFailure(target, addr, now);
                slog::warn(QStringLiteral("whereisthehost invalid code target=%1 addr=%2").arg(target, addr));
                return respond(HttpResponse::json(401, QJsonObject{{QStringLiteral("err"), QStringLiteral("MFA_INVALID")},
                                                                   {QStringLiteral("warning"), QString()},
                                                                   {QStringLiteral("id"), target}}));
            }
        }
        if (!passed) {
            slog::info(QStringLiteral("whereisthehost target=%1 addr=%2: code required").arg(target, addr));
            return respond(HttpResponse::json(401, QJsonObject{{QStringLiteral("err"), QStringLiteral("MFA_REQUIRED")},
                                                               {QStringLiteral("warning"), QString()},
                                                               {QStringLiteral("id"), target}}));
        }
    }
    // Success clears only the target's counter; the address counter keeps its failures.
    m_targetLimiter.reset(QStringLiteral("t:") + target);
    // The locate record is keyed "id_computer>target" and lets restControlConnect proceed once
    // before it expires. For example, a locateTtlSeconds of 60 gives now + 60000 ms.
    m_located.insert(viewerGuid + QLatin1Char('>') + target, now + qint64(m_cfg.locateTtlSeconds) * 1000);
    // is_onbook is "1" when any address book lists the target.
    const bool onBook = !m_store->booksContaining(target).isEmpty();
    slog::info(QStringLiteral("whereisthehost located target=%1 addr=%2").arg(target, addr));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("err"), QString()},
                                                {QStringLiteral("warning"), QString()},
                                                {QStringLiteral("is_onbook"), onBook ? QStringLiteral("1") : QStringLiteral("0")},
                                                {QStringLiteral("id"), target}}));
}

bool ControlServer::totpAccept(const QString &replayKey, const QString &base32Secret, const QString &code)
{
    bool ok = false;
    // A secret that does not decode as base32, or decodes to nothing, never accepts a code.
    const QByteArray secret = crypto::base32Decode(base32Secret, &ok);
    if (!ok || secret.isEmpty())
        return false;
    // A negative step is treated as no match; otherwise step is the time step the code matched.
    const qint64 step = crypto::totpMatch(secret, code, nowMs() / 1000);
    if (step < 0)
        return false;
    // Each code is good once.
    if (m_usedTotpSteps.value(replayKey, -1) >= step)
        return false;
    m_usedTotpSteps.insert(replayKey, step);
    return true;
}

void ControlServer::restMfaCheck(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString target = textOf(body.value(QStringLiteral("id_remote")));
    const QString code = textOf(body.value(QStringLiteral("validation_totp")));
    // Both a valid target ID and a non-empty code are required before any limiter or store lookup.
    if (!isPeerId(target) || code.isEmpty())
        return respond(locateError(400, QStringLiteral("id_remote and validation_totp are required")));
    const QString addr = req.peer.toString();
    const qint64 now = nowMs();
    // The same target and address block as restWhereIsTheHost applies, so codes cannot be guessed
    // faster through this route.
    if (const qint64 wait = blockedFor(target, addr, now); wait > 0) {
        const qint64 secs = (wait + 999) / 1000;
        HttpResponse r = HttpResponse::json(401, QJsonObject{{QStringLiteral("err"), QStringLiteral("MFA_INVALID")},
                                                             {QStringLiteral("warning"), QString()},
                                                             {QStringLiteral("retry_after"), secs}});
        r.headers << qMakePair(QByteArray("Retry-After"), QByteArray::number(secs));
        slog::warn(QStringLiteral("mfa check blocked target=%1 addr=%2").arg(target, addr));
        return respond(r);
    }
    auto dev = m_store->deviceById(target);
    // An unknown device, a device without TOTP and a wrong code all get the same reply and all
    // count as a failure.
    if (!dev || !dev->totpEnabled || !totpAccept(QStringLiteral("d:") + target, dev->totpSecret, code)) {
        recordFailure(target, addr, now);
        slog::warn(QStringLiteral("mfa check refused target=%1 addr=%2").arg(target, addr));
        return respond(locateError(401, QStringLiteral("MFA_INVALID")));
    }
    const QString ticket = crypto::newToken();
    // The ticket is bound to the target and lasts 120000 ms (two minutes). restWhereIsTheHost
    // accepts it in its "token" field in place of a code.
    m_tickets.insert(ticket, Ticket{target, now + 120000});
    slog::info(QStringLiteral("mfa check passed target=%1 addr=%2").arg(target, addr));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("token"), ticket}}));
}

void ControlServer::restControlConnect(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString viewer = textOf(body.value(QStringLiteral("id_remote")));
    const QString target = textOf(body.value(QStringLiteral("target_host_id")));
    const QString deviceGuid = textOf(body.value(QStringLiteral("device_guid")));
    const QString remoteGuid = textOf(body.value(QStringLiteral("remote_guid")));
    if (!isPeerId(viewer) || !isPeerId(target))
        return respond(HttpResponse::error(400, QStringLiteral("id_remote and target_host_id are required")));
    // The viewer must be online, and both GUIDs must equal those of its live session. The
    // comparisons run in constant time.
    PeerSession *vs = onlineSession(viewer);
    if (!vs || !crypto::constantTimeEquals(vs->deviceGuid, deviceGuid)
        || !crypto::constantTimeEquals(vs->remoteGuid, remoteGuid)) {
        slog::warn(QStringLiteral("controlconnecthost refused viewer=%1 target=%2 addr=%3: viewer not authenticated")
                       .arg(viewer, target, req.peer.toString()));
        return respond(HttpResponse::error(403, QStringLiteral("viewer is not connected to the signalling service")));
    }
    const qint64 now = nowMs();
    // The key uses remote_guid, so it matches only if the viewer sent the same value as
    // id_computer to whereisthehost. A missing record reads as 0, which is always below now.
    const QString locKey = remoteGuid + QLatin1Char('>') + target;
    const qint64 located = m_located.value(locKey, 0);
    if (located < now) {
        slog::warn(QStringLiteral("controlconnecthost refused viewer=%1 target=%2: host not located with its password").arg(viewer, target));
        return respond(HttpResponse::error(403, QStringLiteral("locate the host with its password first")));
    }
    // The locate record is consumed here, so each successful locate allows one connect. It is
    // consumed even if the host has gone offline just after.
    m_located.remove(locKey);
    PeerSession *hs = onlineSession(target);
    if (!hs)
        return respond(locateError(404, QStringLiteral("HNOTF")));
    const qint64 sessionId = m_store->startSession(viewer, target);
    // The grant is keyed "viewer>target" and holds the session ID, its start time and an expiry
    // grantTtlSeconds ahead. A second connect for the same pair overwrites it. restWhois reads
    // grants and restControlDisconnect removes them.
    m_grants.insert(viewer + QLatin1Char('>') + target, Grant{sessionId, now, now + qint64(m_cfg.grantTtlSeconds) * 1000});
    slog::info(QStringLiteral("grant viewer=%1 host=%2 session=%3").arg(viewer, target).arg(sessionId));
    const QJsonObject &i = hs->info;
    // Reads a string field of the host's info; a missing or non-string value gives an empty
    // string.
    auto t = [&](const char *k) { return i.value(QLatin1String(k)).toString(); };
    QJsonObject o;
    o.insert(QStringLiteral("idsession"), sessionId);
    o.insert(QStringLiteral("screen_width"), intOf(i.value(QStringLiteral("screen_width"))));
    o.insert(QStringLiteral("screen_height"), intOf(i.value(QStringLiteral("screen_height"))));
    o.insert(QStringLiteral("ipaddress_lan"), t("ipaddress_lan"));
    o.insert(QStringLiteral("ipaddress_public"), m_online.value(target)->peerText());
    o.insert(QStringLiteral("computer_name"), t("computer_name"));
    o.insert(QStringLiteral("computer_descr"), t("computer_descr"));
    o.insert(QStringLiteral("organization_name"), t("organization_name"));
    o.insert(QStringLiteral("os_version_full"), t("os_version_full"));
    o.insert(QStringLiteral("device"), t("device"));
    o.insert(QStringLiteral("os_version_number"), t("os_version_number"));
    // Missing monitor and view-only settings default to "1" monitor, monitor "0" active and "0"
    // (control allowed).
    o.insert(QStringLiteral("num_monitor"), t("num_monitor").isEmpty() ? QStringLiteral("1") : t("num_monitor"));
    o.insert(QStringLiteral("active_monitor"), t("active_monitor").isEmpty() ? QStringLiteral("0") : t("active_monitor"));
    o.insert(QStringLiteral("allowonlyviewing"), t("allowonlyviewing").isEmpty() ? QStringLiteral("0") : t("allowonlyviewing"));
    o.insert(QStringLiteral("custom_password"), QStringLiteral("0"));
    o.insert(QStringLiteral("language"), t("language"));
    o.insert(QStringLiteral("cpu"), t("pc_cpu"));
    // RAM goes out as decimal text here, where restWhois and restGroups send a number.
    o.insert(QStringLiteral("ram"), QString::number(intOf(i.value(QStringLiteral("pc_ram")))));
    respond(HttpResponse::json(200, o));
}

void ControlServer::restControlDisconnect(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString viewer = textOf(body.value(QStringLiteral("id_remote")));
    const QString target = textOf(body.value(QStringLiteral("target_host_id")));
    const QString guid = textOf(body.value(QStringLiteral("guid_remote")));
    // A missing or non-numeric session_id gives 0, and then no stored session is ended.
    const qint64 sessionId = textOf(body.value(QStringLiteral("session_id"))).toLongLong();
    // A negative or unparsable effective_time is treated as 0 seconds.
    const qint64 effective = qMax<qint64>(0, textOf(body.value(QStringLiteral("effective_time"))).toLongLong());
    if (!isPeerId(viewer) || !isPeerId(target))
        return respond(HttpResponse::error(400, QStringLiteral("id_remote and target_host_id are required")));
    // The viewer is checked against the stored device's GUID, not a live session, so a viewer that
    // has gone offline can still end its session.
    auto dev = m_store->deviceById(viewer);
    if (!dev || !crypto::constantTimeEquals(dev->remoteGuid, guid)) {
        slog::warn(QStringLiteral("controldisconnecthost refused viewer=%1 target=%2 addr=%3").arg(viewer, target, req.peer.toString()));
        return respond(HttpResponse::error(403, QStringLiteral("not allowed")));
    }
    // The grant is removed whether or not a stored session matches.
    const bool hadGrant = m_grants.remove(viewer + QLatin1Char('>') + target) > 0;
    const bool ended = sessionId > 0 && m_store->endSession(sessionId, viewer, target, effective);
    slog::info(QStringLiteral("session end viewer=%1 host=%2 session=%3 seconds=%4").arg(viewer, target).arg(sessionId).arg(effective));
    // 404 is returned only when there was neither a grant nor a session to end; the log line above
    // is written in every case.
    if (!hadGrant && !ended)
        return respond(HttpResponse::error(404, QStringLiteral("no such session")));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
}

void ControlServer::restIsOnline(const HttpRequest &req, const Responder &respond)
{
    // Only a valid operator bearer token may query online state.
    if (!bearerOperator(req))
        return respond(HttpResponse::error(401, QStringLiteral("authentication required")));
    // For example, "id_list=111222333|444555666" yields two IDs. Empty items are skipped, and more
    // than 1000 are refused.
    const QStringList ids = req.query.queryItemValue(QStringLiteral("id_list"), QUrl::FullyDecoded)
                                .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (ids.size() > 1000)
        return respond(HttpResponse::error(400, QStringLiteral("too many IDs")));
    QJsonObject o;
    for (const QString &id : ids)
        o.insert(id, m_online.contains(id.trimmed()));
    respond(HttpResponse::json(200, o));
}

// ---- operators ----

QString ControlServer::issueToken(qint64 operatorId, qint64 ttlSeconds, qint64 *expiresAt)
{
    // Only the SHA-256 hex digest of the token is stored. The plain token exists only in this
    // reply, and expiresAt is in seconds.
    const QString token = crypto::newToken();
    *expiresAt = nowMs() / 1000 + ttlSeconds;
    m_store->storeToken(crypto::sha256Hex(token), operatorId, *expiresAt);
    return token;
}

QJsonObject ControlServer::userJson(const Storage::Operator &op, const QString &token, qint64 expiresAt) const
{
    const qint64 now = nowMs() / 1000;
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), token);
    // Seconds left on the token, never negative.
    o.insert(QStringLiteral("expires_in"), qMax<qint64>(0, expiresAt - now));
    // An operator whose account has no expiry (zero or less) is shown as expiring ten years from
    // now.
    o.insert(QStringLiteral("dataora_scadenza"), dateText(op.expiresAt > 0 ? op.expiresAt : now + 10LL * 365 * 86400));
    o.insert(QStringLiteral("dataora_scadenza_token"), dateText(expiresAt));
    o.insert(QStringLiteral("firstname"), op.firstname);
    o.insert(QStringLiteral("lastname"), op.lastname);
    o.insert(QStringLiteral("id_master_account"), QString::number(op.id));
    o.insert(QStringLiteral("id_user"), QString::number(op.id));
    o.insert(QStringLiteral("level"), op.level);
    o.insert(QStringLiteral("ma_username"), op.username);
    // The product name is used when the operator has no company.
    o.insert(QStringLiteral("nome_licenza"), op.company.isEmpty() ? QStringLiteral("Talvion Remote") : op.company);
    o.insert(QStringLiteral("roles"), op.roles);
    o.insert(QStringLiteral("username"), op.username);
    return o;
}

std::optional<Storage::Operator> ControlServer::bearerOperator(const HttpRequest &req, QString *tokenHash)
{
    const QByteArray auth = req.header("authorization");
    // Only "Bearer " and "bearer " are recognised, and mid(7) skips exactly that prefix.
    if (!auth.startsWith("Bearer ") && !auth.startsWith("bearer "))
        return std::nullopt;
    const QString token = QString::fromLatin1(auth.mid(7).trimmed());
    if (token.isEmpty())
        return std::nullopt;
    const QString h = crypto::sha256Hex(token);
    // The lookup gives the operator ID and the expiry in seconds. A token whose expiry is at or
    // before now is refused.
    const auto t = m_store->tokenLookup(h);
    if (!t || t->second <= nowMs() / 1000)
        return std::nullopt;
    if (tokenHash)
        *tokenHash = h;
    // This can still be nullopt when the token outlives its operator.
    return m_store->operatorById(t->first);
}

void ControlServer::restLogin(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString user = textOf(body.value(QStringLiteral("username"))).trimmed();
    const QString password = textOf(body.value(QStringLiteral("password")));
    const QJsonValue rm = body.value(QStringLiteral("remember_me"));
    // remember_me may be a boolean, the text "1" or "true", or the number 1, which textOf turns
    // into "1".
    const bool remember = rm.isBool() ? rm.toBool() : (textOf(rm) == QLatin1String("1") || textOf(rm) == QLatin1String("true"));
    // The length bounds cap the work spent on a single attempt before any limiter state is
    // touched.
    if (user.isEmpty() || password.isEmpty() || user.size() > 128 || password.size() > 1024)
        return respond(HttpResponse::error(400, QStringLiteral("username and password are required")));
    const QString addr = req.peer.toString();
    // The name is lower-cased so that case variants share one counter. The "la:" prefix keeps
    // login addresses apart from other keys in the address limiter.
    const QString userKey = QStringLiteral("u:") + user.toLower();
    const QString addrKey = QStringLiteral("la:") + addr;
    const qint64 now = nowMs();
    // The longer of the two blocks applies.
    const qint64 wait = qMax(m_targetLimiter.retryAfterMs(userKey, now), m_addressLimiter.retryAfterMs(addrKey, now));
    if (wait > 0) {
        const qint64 secs = (wait + 999) / 1000;
        HttpResponse r = HttpResponse::error(401, QStringLiteral("Invalid credentials"));
        // The standard error body is reparsed so that retry_after can be added to it.
        QJsonObject o = QJsonDocument::fromJson(r.body).object();
        o.insert(QStringLiteral("retry_after"), secs);
        r = HttpResponse::json(401, o);
        r.headers << qMakePair(QByteArray("Retry-After"), QByteArray::number(secs));
        slog::warn(QStringLiteral("operator login blocked addr=%1 retry_after=%2s").arg(addr).arg(secs));
        return respond(r);
    }
    const auto op = m_store->operatorByName(user);
    // An unknown user is checked against m_dummyHash, so the same verification runs. The outcome
    // is still a refusal because op is empty.
    const QString stored = op ? op->pwHash : m_dummyHash;
    // The callback may run after this method returns, so it captures copies of everything it
    // needs.
    verifyPasswordAsync(stored, password, [this, op, remember, respond, userKey, addrKey, addr](bool ok) {
        if (!ok || !op) {
            // A refusal counts against both the name and the address. Success clears only the
            // name's counter.
            m_targetLimiter.fail(userKey, nowMs());
            m_addressLimiter.fail(addrKey, nowMs());
            slog::warn(QStringLiteral("operator login refused addr=%1").arg(addr));
            return respond(HttpResponse::error(401, QStringLiteral("Invalid credentials")));
        }
        m_targetLimiter.reset(userKey);
        // With TOTP, no token is issued yet. A random cookie keys a pending login that lasts
        // 300000 ms with no attempts used, and the client is redirected to the pending endpoint.
        if (op->totpEnabled) {
            const QString cookie = crypto::newToken();
            m_pendingLogins.insert(cookie, PendingLogin{op->id, remember, nowMs() + 300000, 0});
            HttpResponse r;
            r.status = 302;
            r.headers << qMakePair(QByteArray("Location"), QByteArray("/rest/api/oauth/mfa/pending"))
                      << qMakePair(QByteArray("Set-Cookie"), setCookie(QLatin1String(kLoginCookie), cookie, 300));
            slog::info(QStringLiteral("operator login needs a code operator=%1 addr=%2").arg(op->username, addr));
            return respond(r);
        }
        qint64 exp = 0;
        const QString token = issueToken(op->id, remember ? m_cfg.rememberTokenTtlSeconds : m_cfg.tokenTtlSeconds, &exp);
        slog::info(QStringLiteral("operator login operator=%1 addr=%2").arg(op->username, addr));
        respond(HttpResponse::json(200, userJson(*op, token, exp)));
    });
}

void ControlServer::restLoginPending(const HttpRequest &req, const Responder &respond)
{
    // Only reports whether a live pending login matches the cookie; nothing is consumed.
    const auto it = m_pendingLogins.constFind(cookieValue(req, QLatin1String(kLoginCookie)));
    if (it == m_pendingLogins.cend() || it->expiresMs < nowMs())
        return respond(HttpResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Unauthorized")}}));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Require2FA")}}));
}

void ControlServer::restLoginMfa(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString cookie = cookieValue(req, QLatin1String(kLoginCookie));
    auto it = m_pendingLogins.find(cookie);
    // A missing cookie, an unknown cookie and an expired entry are all refused the same way.
    if (cookie.isEmpty() || it == m_pendingLogins.end() || it->expiresMs < nowMs())
        return respond(HttpResponse::error(401, QStringLiteral("no login is waiting for a code")));
    const auto op = m_store->operatorById(it->operatorId);
    const QString code = textOf(body.value(QStringLiteral("totp_code")));
    // An operator deleted since the first step is refused like a wrong code.
    if (!op || !totpAccept(QStringLiteral("o:") + QString::number(op->id), op->totpSecret, code)) {
        // The fifth wrong code drops the pending login, and the password step must then be
        // repeated. These attempts are not fed to the rate limiters.
        if (++it->attempts >= 5)
            m_pendingLogins.erase(it);
        slog::warn(QStringLiteral("operator code refused addr=%1").arg(req.peer.toString()));
        return respond(HttpResponse::error(401, QStringLiteral("Invalid code")));
    }
    // remember is copied out because the entry is erased before the token is issued.
    const bool remember = it->remember;
    m_pendingLogins.erase(it);
    qint64 exp = 0;
    const QString token = issueToken(op->id, remember ? m_cfg.rememberTokenTtlSeconds : m_cfg.tokenTtlSeconds, &exp);
    slog::info(QStringLiteral("operator login with code operator=%1 addr=%2").arg(op->username, req.peer.toString()));
    respond(HttpResponse::json(200, userJson(*op, token, exp)));
}

void ControlServer::restTokenRefresh(const HttpRequest &req, const Responder &respond)
{
    const QByteArray auth = req.header("authorization");
    // Everything after the first seven characters is taken as the token; the scheme name is not
    // checked here.
    const QString token = auth.size() > 7 ? QString::fromLatin1(auth.mid(7).trimmed()) : QString();
    const QString h = crypto::sha256Hex(token);
    const auto t = token.isEmpty() ? std::nullopt : m_store->tokenLookup(h);
    const qint64 now = nowMs() / 1000;
    // A token is refreshable until refreshGraceSeconds after its expiry. For example, with an
    // expiry of 1000 and a grace of 300 it works until now reaches 1300.
    if (!t || t->second + m_cfg.refreshGraceSeconds < now)
        return respond(HttpResponse::error(401, QStringLiteral("authentication required")));
    const auto op = m_store->operatorById(t->first);
    if (!op)
        return respond(HttpResponse::error(401, QStringLiteral("authentication required")));
    // The old token is revoked before the new one is issued. The new one always gets
    // tokenTtlSeconds, even when the old one was issued for remember-me.
    m_store->revokeToken(h);
    qint64 exp = 0;
    const QString fresh = issueToken(op->id, m_cfg.tokenTtlSeconds, &exp);
    slog::info(QStringLiteral("token refreshed operator=%1").arg(op->username));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("token"), fresh},
                                                {QStringLiteral("access_token"), fresh},
                                                {QStringLiteral("expires_in"), exp - now}}));
}

void ControlServer::restGroups(const HttpRequest &req, const Responder &respond)
{
    const auto op = bearerOperator(req);
    if (!op)
        return respond(HttpResponse::error(401, QStringLiteral("authentication required")));
    QJsonArray groups;
    for (const Storage::Group &g : m_store->groups(op->id)) {
        QJsonArray computers;
        for (const auto &entry : g.computers) {
            const QString id = entry.first;
            PeerSession *s = onlineSession(id);
            // Live session info is preferred; an offline computer falls back to its stored device
            // info, and an unknown one to empty fields.
            QJsonObject info = s ? s->info : QJsonObject();
            if (!s)
                if (auto dev = m_store->deviceById(id))
                    info = dev->info;
            auto t = [&](const char *k) { return info.value(QLatin1String(k)).toString(); };
            QJsonObject c;
            c.insert(QStringLiteral("id"), id);
            c.insert(QStringLiteral("id_remote"), id);
            c.insert(QStringLiteral("name"), t("computer_name"));
            c.insert(QStringLiteral("pc_name"), t("computer_name"));
            c.insert(QStringLiteral("computer_descr"), t("computer_descr"));
            c.insert(QStringLiteral("organization_name"), t("organization_name"));
            // The description comes from the address-book entry, not from the computer.
            c.insert(QStringLiteral("description"), entry.second);
            c.insert(QStringLiteral("username"), t("username"));
            c.insert(QStringLiteral("country"), t("country"));
            c.insert(QStringLiteral("language"), t("language"));
            c.insert(QStringLiteral("device"), t("device"));
            c.insert(QStringLiteral("os_version_full"), t("os_version_full"));
            c.insert(QStringLiteral("os_version_number"), t("os_version_number"));
            c.insert(QStringLiteral("num_monitor"), t("num_monitor"));
            c.insert(QStringLiteral("cpu"), t("pc_cpu"));
            c.insert(QStringLiteral("ram"), intOf(info.value(QStringLiteral("pc_ram"))));
            c.insert(QStringLiteral("is_host_connected"), s ? 1 : 0);
            c.insert(QStringLiteral("is_protected"), 0);
            c.insert(QStringLiteral("custom_password"), QString());
            // The book holds the digest of the host's current password while it is
            // online, so its operator connects without typing it.
            c.insert(QStringLiteral("password_remote"), s ? s->passwordSha : QString());
            computers.append(c);
        }
        groups.append(QJsonObject{{QStringLiteral("id_group"), QString::number(g.id)},
                                  {QStringLiteral("name_group"), g.name},
                                  {QStringLiteral("notes_group"), g.notes},
                                  {QStringLiteral("computers"), computers}});
    }
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("groups"), groups}}));
}

// ---- two-factor protection of a computer ----

void ControlServer::restMfaSetup(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString id = textOf(body.value(QStringLiteral("id_remote")));
    const QString guid = textOf(body.value(QStringLiteral("id_pc")));
    auto dev = isPeerId(id) ? m_store->deviceById(id) : std::nullopt;
    // The caller must name a stored device and present its exact GUID, compared in constant time.
    if (!dev || guid.isEmpty() || !crypto::constantTimeEquals(dev->remoteGuid, guid)) {
        slog::warn(QStringLiteral("mfa setup refused id=%1 addr=%2").arg(id.left(16), req.peer.toString()));
        return respond(HttpResponse::error(403, QStringLiteral("not allowed")));
    }
    const QString cookie = crypto::newToken();
    // Each enrolment draws a new secret and lasts 600000 ms with no attempts used. Nothing is
    // saved on the device until restMfaEnable succeeds.
    m_enrolments.insert(cookie, Enrolment{id, crypto::newTotpSecret(), nowMs() + 600000, 0});
    HttpResponse r;
    // 303 sends the client to fetch the setup URI with the new cookie.
    r.status = 303;
    r.headers << qMakePair(QByteArray("Location"), QByteArray("/rest/api/computers/auth/mfa/setup"))
              << qMakePair(QByteArray("Set-Cookie"), setCookie(QLatin1String(kEnrolCookie), cookie, 600));
    slog::info(QStringLiteral("mfa setup started id=%1").arg(id));
    respond(r);
}

void ControlServer::restMfaSetupUri(const HttpRequest &req, const Responder &respond)
{
    const auto it = m_enrolments.constFind(cookieValue(req, QLatin1String(kEnrolCookie)));
    // The enrolment is only read here, so the URI can be fetched again until it expires or is
    // used.
    if (it == m_enrolments.cend() || it->expiresMs < nowMs())
        return respond(HttpResponse::error(401, QStringLiteral("no enrolment in progress")));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("auth_uri"), crypto::totpUri(m_cfg.totpIssuer, it->idRemote, it->secret)}}));
}

void ControlServer::restMfaEnable(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString cookie = cookieValue(req, QLatin1String(kEnrolCookie));
    auto it = m_enrolments.find(cookie);
    if (cookie.isEmpty() || it == m_enrolments.end() || it->expiresMs < nowMs())
        return respond(HttpResponse::error(401, QStringLiteral("no enrolment in progress")));
    const QString code = textOf(body.value(QStringLiteral("validation_totp")));
    // The replay key is the device's own "d:" key, so a code accepted here cannot be reused at
    // locate time.
    if (!totpAccept(QStringLiteral("d:") + it->idRemote, it->secret, code)) {
        // The fifth wrong code drops the enrolment, and setup must then start again.
        if (++it->attempts >= 5)
            m_enrolments.erase(it);
        slog::warn(QStringLiteral("mfa enable refused addr=%1: invalid code").arg(req.peer.toString()));
        return respond(HttpResponse::error(400, QStringLiteral("Invalid code")));
    }
    // ID and secret are copied out because the entry is erased before the save.
    const QString id = it->idRemote;
    const QString secret = it->secret;
    m_enrolments.erase(it);
    // The enrolment is already gone at this point, so a failed save means starting the enrolment
    // again.
    if (!m_store->setDeviceTotp(id, secret, true))
        return respond(HttpResponse::error(500, QStringLiteral("could not save")));
    slog::info(QStringLiteral("mfa enabled id=%1").arg(id));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
}

void ControlServer::restMfaDisable(const HttpRequest &req, const QJsonObject &body, const Responder &respond)
{
    const QString id = textOf(body.value(QStringLiteral("id_remote")));
    const QString guid = textOf(body.value(QStringLiteral("id_pc")));
    const QString crc = textOf(body.value(QStringLiteral("crc")));
    auto dev = isPeerId(id) ? m_store->deviceById(id) : std::nullopt;
    // The expected check value is the upper-case SHA-256 hex of the GUID, the configured
    // separator, the ID and the configured suffix. Both sides are upper-cased, so the hex case the
    // client sends does not matter.
    const QString expected = crypto::sha256Hex(guid + m_cfg.mfaRemovalSeparator + id + m_cfg.mfaRemovalSuffix).toUpper();
    if (!dev || guid.isEmpty() || !crypto::constantTimeEquals(dev->remoteGuid, guid)
        || !crypto::constantTimeEquals(expected, crc.toUpper())) {
        slog::warn(QStringLiteral("mfa disable refused id=%1 addr=%2").arg(id.left(16), req.peer.toString()));
        return respond(HttpResponse::error(403, QStringLiteral("not allowed")));
    }
    // Clears the stored secret and turns TOTP off for the device.
    m_store->setDeviceTotp(id, QString(), false);
    slog::info(QStringLiteral("mfa disabled id=%1").arg(id));
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
}

// ---- marketing ----

void ControlServer::restMarketing(const HttpRequest &req, const Responder &respond)
{
    // Only l=1 counts as logged in; any other value or its absence means not logged.
    const bool logged = req.query.queryItemValue(QStringLiteral("l")) == QLatin1String("1");
    const QString device = req.query.queryItemValue(QStringLiteral("device"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // ISO dates are tried first, then "yyyy-MM-dd HH:mm:ss". Either result is read as UTC, and an
    // empty or unreadable date stays invalid, which leaves that bound open.
    auto parse = [](const QString &s) {
        QDateTime d = QDateTime::fromString(s, Qt::ISODate);
        if (!d.isValid())
            d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (d.isValid())
            d.setTimeSpec(Qt::UTC);
        return d;
    };
    QJsonArray list;
    for (const Storage::Marketing &m : m_store->marketing()) {
        if (!m.enabled)
            continue;
        // The device filter applies only when both the message and the request name a device, and
        // the match ignores case.
        if (!m.device.isEmpty() && !device.isEmpty() && m.device.compare(device, Qt::CaseInsensitive) != 0)
            continue;
        // Receiver type 1 goes only to clients that are not logged in and type 2 only to logged-in
        // ones; any other value goes to both.
        if ((m.receiverType == 1 && logged) || (m.receiverType == 2 && !logged))
            continue;
        const QDateTime start = parse(m.startUtc), end = parse(m.endUtc);
        // The window is inclusive: a message is shown at exactly its start or end time.
        if ((start.isValid() && now < start) || (end.isValid() && now > end))
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("dt_end_utc"), m.endUtc);
        o.insert(QStringLiteral("dt_start_utc"), m.startUtc);
        o.insert(QStringLiteral("enabled"), true);
        o.insert(QStringLiteral("event_code"), m.eventCode);
        o.insert(QStringLiteral("id"), m.id);
        o.insert(QStringLiteral("message_type"), m.messageType);
        o.insert(QStringLiteral("occurrences"), m.occurrences);
        o.insert(QStringLiteral("priority"), m.priority);
        o.insert(QStringLiteral("receiver_type"), m.receiverType);
        o.insert(QStringLiteral("scheduling"), m.scheduling);
        o.insert(QStringLiteral("url"), m.url);
        // Missing version bounds default to "1" through "999".
        o.insert(QStringLiteral("version_remote_end"), m.versionEnd.isEmpty() ? QStringLiteral("999") : m.versionEnd);
        o.insert(QStringLiteral("version_remote_start"), m.versionStart.isEmpty() ? QStringLiteral("1") : m.versionStart);
        list.append(o);
    }
    respond(HttpResponse::json(200, QJsonObject{{QStringLiteral("marketing_notifications"), list}}));
}
