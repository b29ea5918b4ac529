// Signalling service: login, keep-alive, relay between granted peers and
// address-book notifications over the "/socket/websocket" WebSocket.
#include "control_server.h"

#include "crypto_util.h"
#include "server_log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>

namespace {
// Wall-clock milliseconds; the in-memory expiries of grants, located hosts, tickets, pending
// logins and enrolments are all compared against this.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Turns a JSON scalar into text so clients may send ids and flags as strings or numbers: 123456789
// gives "123456789", 3.7 is truncated to "3", true gives "true", and null, arrays, objects or a
// missing key give an empty string.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// A peer id is exactly nine digit characters, the shape createDevice allocates (100000000 to
// 999999999); anything else is rejected before any map lookup.
bool isPeerId(const QString &s)
{
    if (s.size() != 9)
        return false;
    for (QChar ch : s)
        if (!ch.isDigit())
            return false;
    return true;
}

// Allow-list of login fields copied into a device's stored info; any other field in the login
// message is dropped. Built once on first call.
const QStringList &infoKeys()
{
    static const QStringList k = {
        QStringLiteral("username"), QStringLiteral("country"), QStringLiteral("ipaddress_lan"),
        QStringLiteral("os_version_number"), QStringLiteral("os_version_full"), QStringLiteral("computer_name"),
        QStringLiteral("computer_descr"), QStringLiteral("organization_name"), QStringLiteral("language"),
        QStringLiteral("version_remote"), QStringLiteral("screen_width"), QStringLiteral("screen_height"),
        QStringLiteral("device"), QStringLiteral("pc_ram"), QStringLiteral("pc_cpu"), QStringLiteral("version"),
        QStringLiteral("JSONVer"), QStringLiteral("num_monitor"), QStringLiteral("allowonlyviewing"),
        QStringLiteral("notallowaddaddressbook"), QStringLiteral("active_monitor"), QStringLiteral("wake_lock"),
    };
    return k;
}
}

ControlServer::ControlServer(const ServerConfig &config, Storage *storage, QObject *parent)
    : QObject(parent), m_cfg(config), m_store(storage)
{
    // Both limiters share the delay settings and differ only in how many failures are free: per
    // account or target (default 3) versus per client address (default 10).
    RateLimiter::Params tp;
    tp.freeFailures = m_cfg.targetFreeFailures;
    tp.baseDelayMs = m_cfg.baseDelayMs;
    tp.maxDelayMs = qint64(m_cfg.maxDelaySeconds) * 1000;
    tp.forgetAfterMs = qint64(m_cfg.forgetAfterSeconds) * 1000;
    m_targetLimiter.setParams(tp);
    RateLimiter::Params ap = tp;
    ap.freeFailures = m_cfg.addressFreeFailures;
    m_addressLimiter.setParams(ap);
    // Unknown user names cost as much time as known ones.
    m_dummyHash = crypto::hashPassword(QStringLiteral("not a password"), crypto::kPbkdf2Iterations);
    // Housekeeping runs every 30 seconds, so expired entries may linger up to that long; lookups
    // such as the grant check in handleRelay compare expiry themselves.
    m_housekeeping.setInterval(30000);
    connect(&m_housekeeping, &QTimer::timeout, this, &ControlServer::housekeeping);
    m_housekeeping.start();
}

ControlServer::~ControlServer() = default;

// Drops expired in-memory state and old tokens. Each loop uses the erase-returns-next idiom so
// erasing while iterating stays valid.
void ControlServer::housekeeping()
{
    const qint64 now = nowMs();
    m_targetLimiter.prune(now);
    m_addressLimiter.prune(now);
    for (auto it = m_grants.begin(); it != m_grants.end();)
        it = it->expiresMs < now ? m_grants.erase(it) : std::next(it);
    for (auto it = m_located.begin(); it != m_located.end();)
        it = it.value() < now ? m_located.erase(it) : std::next(it);
    for (auto it = m_tickets.begin(); it != m_tickets.end();)
        it = it->expiresMs < now ? m_tickets.erase(it) : std::next(it);
    for (auto it = m_pendingLogins.begin(); it != m_pendingLogins.end();)
        it = it->expiresMs < now ? m_pendingLogins.erase(it) : std::next(it);
    for (auto it = m_enrolments.begin(); it != m_enrolments.end();)
        it = it->expiresMs < now ? m_enrolments.erase(it) : std::next(it);
    // TOTP steps are 30-second counters; steps more than ten back (five minutes) are forgotten.
    // Example: at now = 1,700,000,000,000 ms the current step is 56,666,666 and steps below
    // 56,666,656 are erased.
    const qint64 oldStep = now / 1000 / 30 - 10;
    for (auto it = m_usedTotpSteps.begin(); it != m_usedTotpSteps.end();)
        it = it.value() < oldStep ? m_usedTotpSteps.erase(it) : std::next(it);
    // Tokens are kept until refreshGraceSeconds after they expire, so an expired token can still
    // be refreshed; with the 7-day default a token that expired 6 days ago survives.
    m_store->purgeTokens(now / 1000 - m_cfg.refreshGraceSeconds);
}

void ControlServer::sendJson(Connection *c, const QJsonObject &o)
{
    c->sendText(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Returns the session of the socket currently registered for id, or null when that peer is not
// online.
PeerSession *ControlServer::onlineSession(const QString &id) const
{
    Connection *c = m_online.value(id);
    return c ? static_cast<PeerSession *>(c->session) : nullptr;
}

// A host with no password never matches, which keeps an unprotected host out of address books. In
// hashed mode given is trimmed, lowercased and compared with the SHA-256 hex of the host's
// password stored at login; both comparisons run in constant time.
bool ControlServer::passwordMatches(const PeerSession *host, const QString &given, bool hashed) const
{
    if (!host || host->password.isEmpty() || given.isEmpty())
        return false;
    if (hashed)
        return crypto::constantTimeEquals(host->passwordSha, given.trimmed().toLower());
    return crypto::constantTimeEquals(host->password, given);
}

// Every socket gets a PeerSession owned through c->session and freed in closed(); until login sets
// its id the socket may only log in or ping.
void ControlServer::wsOpened(Connection *c)
{
    c->session = new PeerSession;
    if (slog::verbose())
        slog::debug(QStringLiteral("socket open addr=%1").arg(c->peerText()));
}

void ControlServer::closed(Connection *c)
{
    auto *s = static_cast<PeerSession *>(c->session);
    c->session = nullptr;
    if (!s)
        return;
    // Remove the id only if the map still points at this socket: after a newer login took the id
    // over, the old socket's close must not unregister the new one.
    if (!s->id.isEmpty() && m_online.value(s->id) == c) {
        m_online.remove(s->id);
        slog::info(QStringLiteral("offline id=%1").arg(s->id));
    }
    delete s;
}

// Frames that are not a JSON object are ignored without reply. login and ping work before
// authentication; every other msg needs an id set by finishLogin, else the client gets a
// notauthorized response echoing its msg as type.
void ControlServer::wsText(Connection *c, const QByteArray &text)
{
    auto *s = static_cast<PeerSession *>(c->session);
    if (!s)
        return;
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (slog::verbose())
            slog::debug(QStringLiteral("ignored non-JSON frame from %1").arg(s->id.isEmpty() ? c->peerText() : s->id));
        return;
    }
    const QJsonObject m = doc.object();
    const QString msg = textOf(m.value(QStringLiteral("msg")));
    if (msg == QLatin1String("login")) {
        handleLogin(c, s, m);
        return;
    }
    if (msg == QLatin1String("ping")) {
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("pong")}});
        return;
    }
    if (s->id.isEmpty()) {
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("response")},
                                {QStringLiteral("type"), msg},
                                {QStringLiteral("result"), QStringLiteral("notauthorized")}});
        return;
    }
    // Unknown msg values are dropped silently; the logged name is cut to 32 characters to keep log
    // lines bounded.
    if (msg == QLatin1String("message"))
        handleRelay(c, s, m, text);
    else if (msg == QLatin1String("addtobook"))
        handleAddToBook(c, s, m);
    else if (msg == QLatin1String("remfrombook"))
        handleRemFromBook(c, s, m);
    else if (slog::verbose())
        slog::debug(QStringLiteral("ignored msg=%1 from id=%2").arg(msg.left(32), s->id));
}

// Decides whether the socket logs in as a plain device or also as an operator, then hands off to
// finishLogin. Malformed requests are refused outright, but bad or missing operator credentials
// still log the device in with operator id 0, so the device stays reachable without operator
// rights.
void ControlServer::handleLogin(Connection *c, PeerSession *s, const QJsonObject &m)
{
    // device_guid must be 8 to 80 letters, digits or hyphens, matching the 80-character
    // device_guid column.
    static const QRegularExpression guidRe(QStringLiteral("^[A-Za-z0-9-]{8,80}$"));
    const QString deviceGuid = textOf(m.value(QStringLiteral("device_guid")));
    auto refuse = [&](const QString &why) {
        slog::warn(QStringLiteral("login refused addr=%1: %2").arg(c->peerText(), why));
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("response")},
                                {QStringLiteral("type"), QStringLiteral("login")},
                                {QStringLiteral("result"), QStringLiteral("notauthorized")},
                                {QStringLiteral("err"), why}});
    };
    // A second login while a password check is running on this socket is refused, so two callbacks
    // cannot race to finish the login.
    if (s->loginPending)
        return refuse(QStringLiteral("login already in progress"));
    if (!guidRe.match(deviceGuid).hasMatch())
        return refuse(QStringLiteral("device_guid missing or malformed"));
    const QString password = textOf(m.value(QStringLiteral("password_remote")));
    if (password.size() > 256)
        return refuse(QStringLiteral("password_remote too long"));

    const QString opUser = textOf(m.value(QStringLiteral("operator_user"))).trimmed();
    const QString opToken = textOf(m.value(QStringLiteral("token")));
    const QString opPwd = textOf(m.value(QStringLiteral("operator_pwd")));
    // No operator name: a device-only login.
    if (opUser.isEmpty())
        return finishLogin(c, s, m, 0, QString());

    auto op = m_store->operatorByName(opUser);
    // A stored access token skips the password: its SHA-256 hex must exist, belong to this
    // operator and expire after now in seconds.
    if (op && !opToken.isEmpty()) {
        const auto t = m_store->tokenLookup(crypto::sha256Hex(opToken));
        if (t && t->first == op->id && t->second > nowMs() / 1000)
            return finishLogin(c, s, m, op->id, opToken);
    }
    // Password alone is not enough for an operator with a second factor.
    const qint64 now = nowMs();
    // Limiter keys are the lowercased name, so "Admin" and "admin" share one failure count, and
    // the client address; the prefixes keep them apart from the "t:" and "a:" keys used by
    // address-book checks.
    const QString userKey = QStringLiteral("u:") + opUser.toLower();
    const QString addrKey = QStringLiteral("la:") + c->peerText();
    if (!op || opPwd.isEmpty() || op->totpEnabled || m_targetLimiter.retryAfterMs(userKey, now) > 0
        || m_addressLimiter.retryAfterMs(addrKey, now) > 0)
        return finishLogin(c, s, m, 0, QString());
    // Verification runs on a worker thread so the event loop keeps serving other sockets;
    // loginPending blocks re-entry, and the QPointer guard plus the session check catch the socket
    // closing meanwhile, since closed() nulls its session.
    s->loginPending = true;
    QPointer<Connection> guard(c);
    const qint64 opId = op->id;
    verifyPasswordAsync(op->pwHash, opPwd, [this, guard, m, opId, userKey, addrKey](bool ok) {
        if (!guard || !guard->session)
            return;
        auto *ps = static_cast<PeerSession *>(guard->session);
        ps->loginPending = false;
        if (!ok) {
            m_targetLimiter.fail(userKey, nowMs());
            m_addressLimiter.fail(addrKey, nowMs());
            slog::warn(QStringLiteral("operator credentials refused on login addr=%1").arg(guard->peerText()));
            finishLogin(guard, ps, m, 0, QString());
            return;
        }
        // Only the account counter is reset on success; the address counter keeps earlier failures
        // until they age out.
        m_targetLimiter.reset(userKey);
        qint64 exp = 0;
        const QString token = issueToken(opId, m_cfg.tokenTtlSeconds, &exp);
        finishLogin(guard, ps, m, opId, token);
    });
}

// Registers the socket under its device id and sends the login answer. It runs synchronously from
// handleLogin or later from the password callback, and the socket may have logged in before, so a
// previous identity is unregistered first.
void ControlServer::finishLogin(Connection *c, PeerSession *s, const QJsonObject &m, qint64 operatorId,
                                const QString &accessToken)
{
    const QString deviceGuid = textOf(m.value(QStringLiteral("device_guid")));
    QJsonObject info;
    // Only allow-listed keys that are present are kept, each as text cut to 256 characters; for
    // example screen_width 1920 is stored as "1920".
    for (const QString &k : infoKeys()) {
        const QJsonValue v = m.value(k);
        if (!v.isNull() && !v.isUndefined())
            info.insert(k, textOf(v).left(256));
    }
    std::optional<Storage::Device> dev = m_store->deviceByGuid(deviceGuid);
    const bool known = dev.has_value();
    // An unknown device_guid gets a fresh nine-digit id; createDevice may instead return a device
    // created concurrently under the same guid.
    if (!dev)
        dev = m_store->createDevice(deviceGuid, info);
    if (!dev) {
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("response")},
                                {QStringLiteral("type"), QStringLiteral("login")},
                                {QStringLiteral("result"), QStringLiteral("notauthorized")},
                                {QStringLiteral("err"), QStringLiteral("internal error")}});
        return;
    }
    // Known devices get their info and last_seen refreshed on each login; a new one already stored
    // its info at creation.
    if (known)
        m_store->updateDeviceInfo(dev->idRemote, info);

    // A re-login on the same socket under another identity drops the old one.
    if (!s->id.isEmpty() && s->id != dev->idRemote && m_online.value(s->id) == c)
        m_online.remove(s->id);
    // The same installation connected twice: the newer socket wins.
    Connection *old = m_online.value(dev->idRemote);
    // The old socket's id is cleared before it is closed so its later closed() call does not
    // remove the entry this login is about to insert.
    if (old && old != c) {
        if (auto *os = static_cast<PeerSession *>(old->session))
            os->id.clear();
        old->closeWebSocket(1000, "replaced by a newer connection");
        slog::info(QStringLiteral("replaced older socket id=%1").arg(dev->idRemote));
    }
    s->id = dev->idRemote;
    s->deviceGuid = dev->deviceGuid;
    s->remoteGuid = dev->remoteGuid;
    // The host's own password is kept in memory, raw and as SHA-256 hex, for passwordMatches when
    // an operator adds this host to a book.
    s->password = textOf(m.value(QStringLiteral("password_remote")));
    s->passwordSha = crypto::sha256Hex(s->password);
    s->info = info;
    s->operatorId = operatorId;
    s->operatorName.clear();
    if (operatorId)
        if (auto op = m_store->operatorById(operatorId))
            s->operatorName = op->username;
    m_online.insert(s->id, c);

    QJsonObject answer;
    answer.insert(QStringLiteral("msg"), QStringLiteral("response"));
    answer.insert(QStringLiteral("type"), QStringLiteral("login"));
    answer.insert(QStringLiteral("result"), QStringLiteral("authorized"));
    answer.insert(QStringLiteral("id_remote"), s->id);
    answer.insert(QStringLiteral("guid_remote"), s->remoteGuid);
    answer.insert(QStringLiteral("addressbooks"), addressBooksOf(s->id));
    // Expiry is local time plus deviceExpiryDays, formatted as text without a time zone.
    answer.insert(QStringLiteral("dataora_scadenza"),
                  QDateTime::currentDateTime().addDays(m_cfg.deviceExpiryDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    answer.insert(QStringLiteral("info_version"), m_cfg.infoVersion);
    answer.insert(QStringLiteral("iceservers"), iceServersFor(s->id));
    answer.insert(QStringLiteral("your_ip"), c->peerText());
    // A token goes back only on an operator login, either a fresh one from the password check or
    // the one the client presented; device-only logins get none.
    if (operatorId && !accessToken.isEmpty())
        answer.insert(QStringLiteral("access_token"), accessToken);
    sendJson(c, answer);
    slog::info(QStringLiteral("login id=%1 %2 addr=%3%4")
                   .arg(s->id, known ? QStringLiteral("known") : QStringLiteral("new"), c->peerText(),
                        operatorId ? QStringLiteral(" operator=") + s->operatorName : QString()));
}

// Copies each configured ICE entry, forcing port to text, and skips non-object entries. For turn
// and turns entries with a secret configured it adds time-limited credentials: the user name is
// "expiry:id", e.g. "1700086400:123456789" for the 86400-second TTL at time 1700000000, and the
// password comes from crypto::turnCredential of the secret and that name.
QJsonArray ControlServer::iceServersFor(const QString &id) const
{
    QJsonArray out;
    const qint64 expiry = nowMs() / 1000 + m_cfg.turnTtlSeconds;
    for (const QJsonValue &v : m_cfg.iceServers) {
        QJsonObject e = v.toObject();
        if (e.isEmpty())
            continue;
        e.insert(QStringLiteral("port"), textOf(e.value(QStringLiteral("port"))));
        const QString tipo = textOf(e.value(QStringLiteral("tipo")));
        if ((tipo == QLatin1String("turn") || tipo == QLatin1String("turns")) && !m_cfg.turnSecret.isEmpty()) {
            const QString user = QStringLiteral("%1:%2").arg(expiry).arg(id);
            e.insert(QStringLiteral("username"), user);
            e.insert(QStringLiteral("password"), crypto::turnCredential(m_cfg.turnSecret, user));
        }
        out.append(e);
    }
    return out;
}

// Lists each operator whose groups contain id, labelled by company or, when that is empty, by user
// name; ids are sent as text.
QJsonArray ControlServer::addressBooksOf(const QString &id)
{
    QJsonArray out;
    for (const Storage::Operator &op : m_store->booksContaining(id))
        out.append(QJsonObject{{QStringLiteral("id"), QString::number(op.id)},
                               {QStringLiteral("company"), op.company.isEmpty() ? op.username : op.company}});
    return out;
}

// Forwards a signalling frame, byte for byte, to another online peer only if the sender is who it
// claims to be and the frame type is allowed for that pair.
void ControlServer::handleRelay(Connection *c, PeerSession *s, const QJsonObject &m, const QByteArray &raw)
{
    const QString from = textOf(m.value(QStringLiteral("from")));
    const QString to = textOf(m.value(QStringLiteral("to")));
    const QString type = textOf(m.value(QStringLiteral("type")));
    // The refusal is dressed as a message from the target back to the sender with type notallowed
    // and an empty payload.
    auto notAllowed = [&](const QString &why) {
        slog::warn(QStringLiteral("relay refused type=%1 from=%2 to=%3: %4").arg(type.left(32), s->id, to.left(16), why));
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("message")},
                                {QStringLiteral("type"), QStringLiteral("notallowed")},
                                {QStringLiteral("from"), to},
                                {QStringLiteral("to"), s->id},
                                {QStringLiteral("payload"), QString()}});
    };
    if (from != s->id)
        return notAllowed(QStringLiteral("sender is not the socket's peer"));
    // Bad or offline targets get the bare text IDNOTFOUND, not a JSON object.
    if (!isPeerId(to)) {
        c->sendText("IDNOTFOUND");
        return;
    }
    Connection *target = m_online.value(to);
    if (!target) {
        if (slog::verbose())
            slog::debug(QStringLiteral("relay target offline type=%1 from=%2 to=%3").arg(type.left(32), from, to));
        c->sendText("IDNOTFOUND");
        return;
    }
    const qint64 now = nowMs();
    // WebRTC negotiation types need a live grant keyed "viewer>host". init must come from the
    // viewer, so only from>to counts; offer, answer and candidate flow both ways, so either
    // direction is accepted.
    if (type == QLatin1String("init") || type == QLatin1String("offer") || type == QLatin1String("answer")
        || type == QLatin1String("candidate")) {
        // A live grant is slid forward on each use, making grantTtlSeconds an idle timeout: with
        // the 300-second default, a candidate at time t pushes the grant's expiry to t + 300000
        // ms.
        auto live = [&](const QString &key) {
            auto it = m_grants.find(key);
            if (it == m_grants.end() || it->expiresMs < now)
                return false;
            it->expiresMs = now + qint64(m_cfg.grantTtlSeconds) * 1000;
            return true;
        };
        const bool ok = type == QLatin1String("init")
            ? live(from + QLatin1Char('>') + to)
            : (live(from + QLatin1Char('>') + to) || live(to + QLatin1Char('>') + from));
        if (!ok)
            return notAllowed(QStringLiteral("no live grant"));
        if (type == QLatin1String("init"))
            slog::info(QStringLiteral("session init viewer=%1 host=%2").arg(from, to));
    } else if (type != QLatin1String("session_invite")) {
        // session_invite is relayed without a grant; every other type ends here.
        return notAllowed(QStringLiteral("type not relayed"));
    }
    if (slog::verbose())
        slog::debug(QStringLiteral("relay type=%1 from=%2 to=%3").arg(type, from, to));
    target->sendText(raw);
}

// Lets a logged-in operator add an online host to an address book by proving the host's password.
// The limiter check comes before the password test so a blocked caller cannot keep testing
// passwords, and only wrong passwords against an online host count as failures.
void ControlServer::handleAddToBook(Connection *c, PeerSession *s, const QJsonObject &m)
{
    const QString target = textOf(m.value(QStringLiteral("id_target")));
    const QString given = textOf(m.value(QStringLiteral("password_target")));
    auto answer = [&](bool ok) {
        sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("notification")},
                                {QStringLiteral("type"), QStringLiteral("addtobook")},
                                {QStringLiteral("result"), ok ? QStringLiteral("ok") : QStringLiteral("ko")},
                                {QStringLiteral("id_remote"), target}});
    };
    if (!s->operatorId || !isPeerId(target)) {
        slog::warn(QStringLiteral("addtobook refused from=%1 target=%2: no operator").arg(s->id, target.left(16)));
        return answer(false);
    }
    const qint64 now = nowMs();
    if (blockedFor(target, c->peerText(), now) > 0) {
        slog::warn(QStringLiteral("addtobook blocked from=%1 target=%2").arg(s->id, target));
        return answer(false);
    }
    PeerSession *host = onlineSession(target);
    // A 64-character value is first tried as the SHA-256 hex of the password and then as the
    // password itself, since a raw password may also be 64 characters long.
    const bool hashed = given.size() == 64;
    if (!host || !(passwordMatches(host, given, hashed) || (hashed && passwordMatches(host, given, false)))) {
        if (host)
            recordFailure(target, c->peerText(), now);
        slog::warn(QStringLiteral("addtobook refused from=%1 target=%2: wrong password or offline").arg(s->id, target));
        return answer(false);
    }
    // The host may opt out through the notallowaddaddressbook info flag, sent as "1".
    if (host->info.value(QStringLiteral("notallowaddaddressbook")).toString() == QLatin1String("1")) {
        slog::info(QStringLiteral("addtobook refused from=%1 target=%2: host does not allow it").arg(s->id, target));
        return answer(false);
    }
    auto op = m_store->operatorById(s->operatorId);
    if (!op)
        return answer(false);
    QList<Storage::Group> groups = m_store->groups(op->id);
    // The computer goes into the operator's first group by id, or into a new "Default" group when
    // the operator has none.
    qint64 gid = groups.isEmpty() ? m_store->addGroup(op->id, QStringLiteral("Default"), QString()) : groups.first().id;
    m_store->addComputerToGroup(gid, target, QString());
    answer(true);
    slog::info(QStringLiteral("addtobook operator=%1 target=%2").arg(op->username, target));
    // The host is told which book now holds it; it is still registered, as nothing between the
    // online check and here returns to the event loop.
    sendJson(m_online.value(target),
             QJsonObject{{QStringLiteral("msg"), QStringLiteral("notification")},
                         {QStringLiteral("type"), QStringLiteral("hostinbook")},
                         {QStringLiteral("from"), op->company.isEmpty() ? op->username : op->company},
                         {QStringLiteral("id_master_account"), QString::number(op->id)}});
}

// Lets a host take itself out of an operator's book. It must quote both its own id and its service
// GUID; id_license names the operator by numeric id. The reply is sent even when that id is not
// numeric or nothing was removed.
void ControlServer::handleRemFromBook(Connection *c, PeerSession *s, const QJsonObject &m)
{
    const QString id = textOf(m.value(QStringLiteral("id_remote")));
    const QString guid = textOf(m.value(QStringLiteral("id_computer")));
    const QString license = textOf(m.value(QStringLiteral("id_license")));
    if (id != s->id || !crypto::constantTimeEquals(guid, s->remoteGuid)) {
        slog::warn(QStringLiteral("remfrombook refused id=%1: identity mismatch").arg(s->id));
        return;
    }
    bool ok = false;
    const qint64 opId = license.toLongLong(&ok);
    if (ok && m_store->removeFromBook(opId, s->id))
        slog::info(QStringLiteral("remfrombook id=%1 book=%2").arg(s->id, license));
    sendJson(c, QJsonObject{{QStringLiteral("msg"), QStringLiteral("notification")},
                            {QStringLiteral("type"), QStringLiteral("remfrombook")},
                            {QStringLiteral("from"), license}});
}

// Runs crypto::verifyPassword on the global thread pool and posts the result back to the server's
// thread with a queued call. self is checked on both sides because the server may be destroyed
// while hashing or before the queued call runs; done then never runs.
void ControlServer::verifyPasswordAsync(const QString &stored, const QString &password, std::function<void(bool)> done)
{
    QPointer<ControlServer> self(this);
    QThreadPool::globalInstance()->start([self, stored, password, done] {
        const bool ok = crypto::verifyPassword(stored, password);
        if (!self)
            return;
        QMetaObject::invokeMethod(self, [self, ok, done] {
            if (self)
                done(ok);
        }, Qt::QueuedConnection);
    });
}

// Milliseconds until both the target and the client address may try again; 0 means neither is
// blocked.
qint64 ControlServer::blockedFor(const QString &target, const QString &address, qint64 now) const
{
    return std::max(m_targetLimiter.retryAfterMs(QStringLiteral("t:") + target, now),
                    m_addressLimiter.retryAfterMs(QStringLiteral("a:") + address, now));
}

// Counts one failure against both the target id and the client address.
void ControlServer::recordFailure(const QString &target, const QString &address, qint64 now)
{
    m_targetLimiter.fail(QStringLiteral("t:") + target, now);
    m_addressLimiter.fail(QStringLiteral("a:") + address, now);
}
