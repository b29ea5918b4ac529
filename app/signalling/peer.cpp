/*
 * Holds this computer's identity record as a process-wide singleton and keeps its websocket to the
 * signalling server. init restores the record from secure storage (first moving a legacy copy out
 * of settings) or makes a fresh identity, then creates the socket once. Each socket open sends a
 * login message; the server's authorized login answer fills in server-side fields, stores the
 * operator token and saves the record again. Incoming messages are routed to notification, message
 * and login-answer handlers, and session messages go to Host objects kept per remote ID. A close
 * with any code other than 1000 restarts a single-shot reconnect timer.
 */
#include "signalling/peer.h"

#include "account/computer.h"
#include "core/app_config.h"
#include "core/json_util.h"
#include "core/logger.h"
#include "core/secure_storage_service.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "shell/notifications.h"
#include "signalling/control_provider.h"
#include "signalling/encryption.h"
#include "signalling/host_provider.h"
#include "signalling/redact.h"
#include "signalling/rest_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRandomGenerator>
#include <QUuid>
#include <exception>
#include <stdexcept>
#include <pwd.h>
#include <unistd.h>

namespace {
// The account name: the environment first, else the password database
// (services and test harnesses often start without USER/LOGNAME).
QString osUserName()
{
    // USER is tried first, then LOGNAME; an empty result falls through to the password database.
    QString name = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    if (name.isEmpty()) {
        // getpwuid can return null; the name then stays empty and so do the default computer name
        // and description.
        if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name)
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

std::unique_ptr<Peer> &slot()
{
    // Owns the singleton; instance() creates it lazily and resetInstance() destroys it, so the
    // next instance() call builds a new Peer.
    static std::unique_ptr<Peer> p;
    return p;
}

QJsonValue text(const std::optional<QString> &v)
{
    // An absent value becomes JSON null rather than an omitted key, so the login message always
    // carries every field.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A stored text field: text as is, a number as its decimal text, absent otherwise.
std::optional<QString> storedText(const QVariantMap &me, const char *key)
{
    const QVariant v = me.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A value lenientInt reads as an integer is stored as its decimal text, so 1920 saved as a
    // number restores as "1920".
    if (const std::optional<qint64> n = json::lenientInt(v))
        return QString::number(*n);
    return v.toString();
}

QString storedTextOr(const QVariantMap &me, const char *key, const QString &fallback)
{
    return storedText(me, key).value_or(fallback);
}

bool storedBool(const QVariantMap &me, const char *key, bool fallback)
{
    const QVariant v = me.value(QLatin1String(key));
    // Only a real bool or the exact texts "true" and "false" count; "1" or "TRUE" give the
    // fallback.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true"))
            return true;
        if (v.toString() == QLatin1String("false"))
            return false;
    }
    return fallback;
}

std::optional<qint64> storedInt(const QVariantMap &me, const char *key)
{
    return json::lenientInt(me.value(QLatin1String(key)));
}

// A required text field of a received message; throws when it is missing.
QString requiredText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // The exception is caught in dispatch, which logs it and drops the whole message.
    if (!v.isString())
        throw std::runtime_error(std::string("field \"") + key + "\" missing or not text");
    return v.toString();
}

QString textOrEmpty(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Gives the Host the whois record when it has a slot for one.
template<class H>
void assignComputer(H *host, const QJsonObject &body)
{
    // The assignment is compiled only when Host has a computer member that accepts a ComputerPtr;
    // otherwise this does nothing. A null result from fromJson leaves any earlier record in place.
    if constexpr (requires(H *h, ComputerPtr c) { h->computer = c; }) {
        if (ComputerPtr c = Computer::fromJson(body))
            host->computer = c;
    }
}
}

Peer *Peer::instance()
{
    if (!slot())
        slot().reset(new Peer());
    return slot().get();
}

void Peer::resetInstance()
{
    slot().reset();
}

Peer::Peer()
{
    // Single-shot so each abnormal close schedules exactly one attempt; _onOpen stops a pending
    // one.
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, [this] {
        if (m_socket)
            m_socket->connect();
    });
    // Parented to the Peer, so it is deleted with it.
    controlprovider = new ControlProvider(this);
}

Peer::~Peer()
{
    m_reconnect.stop();
    // The callbacks capture this; clearing them keeps the socket, torn down after this body, from
    // calling into a Peer that is being destroyed.
    if (m_socket) {
        m_socket->onOpen = nullptr;
        m_socket->onMessage = nullptr;
        m_socket->onClose = nullptr;
    }
}

const QString &Peer::replacedDeviceGuid()
{
    // A stored device_guid equal to this value is discarded in _restore and replaced with a new
    // UUID.
    static const QString g = QStringLiteral("a759277e-5fe8-575b-b13a-6a14a3de8823");
    return g;
}

// Six decimal digits from the system generator, kept as text so leading zeros survive, for example
// "048213".
QString Peer::randomPassword()
{
    QString out;
    for (int i = 0; i < 6; ++i)
        out += QChar(char16_t(u'0' + QRandomGenerator::system()->bounded(10)));
    return out;
}

QString Peer::controlDigest(const QString &password)
{
    // The control value is the lowercase 64-character hex SHA-256 of the password followed by the
    // configured suffix.
    return encryption::generateSHA256(password + AppConfig::instance().controlSuffix());
}

void Peer::setPasswordRemote(const QString &password)
{
    // Setting both here keeps m_control matched to the password; every assignment of the password
    // goes through this method.
    m_passwordRemote = password;
    m_control = controlDigest(password);
}

QCoro::Task<void> Peer::init()
{
    // Both branches of setState set a new password, so nothing from before init survives.
    m_passwordRemote.clear();
    co_await setState();
}

QCoro::Task<void> Peer::setState()
{
    SecureStorageService &secure = signallingSecureStore();
    // Legacy move: an older version kept "me" in the key-value store.
    if (SettingsService *settings = SettingsService::instance()) {
        const QVariant legacy = settings->get(QStringLiteral("me"));
        QVariantMap moved;
        // The legacy value may be a map or JSON object text; any other type is ignored and left in
        // settings.
        if (legacy.typeId() == QMetaType::QVariantMap) {
            moved = legacy.toMap();
        } else if (legacy.typeId() == QMetaType::QString) {
            const QJsonDocument doc = QJsonDocument::fromJson(legacy.toString().toUtf8());
            if (doc.isObject())
                moved = doc.object().toVariantMap();
        }
        if (!moved.isEmpty()) {
            // The settings copy is removed only after the secure save has been awaited.
            co_await secure.saveMe(moved);
            settings->removeValue(QStringLiteral("me"));
            settings->store().requestFlush();
        }
    }

    const std::optional<QVariant> stored = co_await secure.get(QStringLiteral("me"));
    // A missing or non-map stored value is treated as empty and leads to defaults.
    const QVariantMap me = stored && stored->typeId() == QMetaType::QVariantMap ? stored->toMap() : QVariantMap();
    const QVariant id = me.value(QStringLiteral("id_remote"));
    // A missing, null or blank id_remote (for example "  ") means no usable identity, so a fresh
    // one is made instead of restoring.
    if (me.isEmpty() || !id.isValid() || id.isNull() || id.toString().trimmed().isEmpty())
        _applyDefaults();
    else
        _restore(me);

    // The socket is created only once; calling init again reuses it with the same callbacks.
    if (!m_socket) {
        m_socket = new SimpleWebSocket(AppConfig::instance().signallingUrl(), &appLog(), this);
        m_socket->onOpen = [this] { _onOpen(); };
        m_socket->onClose = [this](int code, const QString &reason) { _onClose(code, reason); };
        m_socket->onMessage = [this](const QString &m) { dispatch(m); };
    }
}

// Makes a fresh identity: random password, new device GUID, OS account name as computer name and
// description. idRemote and the other fields are not touched here.
void Peer::_applyDefaults()
{
    operatorid = QString();
    operatorpwd = QString();
    remote_guid = QString();
    id_user = QString();
    jsonVer = QStringLiteral("100");
    customPassword = false;
    setPasswordRemote(randomPassword());
    device_guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString lang = SettingsService::langToDB(QLocale::system().name());
    // An unmapped system locale leaves the language absent, and toJSON then omits the key.
    language = lang.isEmpty() ? std::nullopt : std::optional<QString>(lang);
    const QString user = osUserName();
    computer_name = user;
    descr = user;
    organization_name = QString();
    // New installs start with wakeLock off, while a restored record missing the key defaults to
    // on.
    wakeLock = false;
    tfaenabled = false;
    allowonlyviewing = QStringLiteral("0");
    notallowaddaddressbook = QStringLiteral("0");
}

void Peer::_restore(const QVariantMap &me)
{
    // The id is taken as stored, untrimmed; setState has already checked that it is not blank.
    idRemote.set(me.value(QStringLiteral("id_remote")).toString());
    customPassword = storedBool(me, "custom_password", false);
    const std::optional<QString> storedPassword = storedText(me, "password_remote");
    // The stored password is reused only when marked custom; otherwise each start gets a new
    // random one, even if a password was saved.
    if (customPassword && storedPassword)
        setPasswordRemote(*storedPassword);
    else
        setPasswordRemote(randomPassword());
    username = storedText(me, "username");
    country = storedText(me, "country");
    os_version_number = storedText(me, "os_version_number");
    os_version_full = storedText(me, "os_version_full");
    computer_name = storedText(me, "computer_name");
    descr = storedText(me, "computer_descr");
    organization_name = storedText(me, "organization_name");
    operatorid = storedText(me, "operator_user");
    operatorpwd = storedText(me, "operator_pwd");
    device = storedText(me, "device");
    remote_guid = storedText(me, "remote_guid");
    id_user = storedText(me, "id_user");
    pc_ram = storedText(me, "pc_ram");
    pc_cpu = storedText(me, "pc_cpu");
    language = storedText(me, "language");
    device_guid = storedText(me, "device_guid");
    if (device_guid == replacedDeviceGuid())
        device_guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    version = storedTextOr(me, "version", QString());
    jsonVer = storedTextOr(me, "JSONVer", QStringLiteral("100"));
    tfaenabled = storedBool(me, "tfaenabled", false);
    allowonlyviewing = storedTextOr(me, "allowonlyviewing", QStringLiteral("0"));
    notallowaddaddressbook = storedTextOr(me, "notallowaddaddressbook", QStringLiteral("0"));
    num_monitor = storedTextOr(me, "num_monitor", QStringLiteral("1"));
    active_monitor = storedTextOr(me, "active_monitor", QStringLiteral("0"));
    wakeLock = storedBool(me, "wake_lock", true);
    // Kept so a save before the next login does not lose them.
    ipaddress_lan = storedText(me, "ipaddress_lan");
    ipaddress_public = storedText(me, "ipaddress_public");
    version_remote = storedText(me, "version_remote");
    screen_width = storedInt(me, "screen_width");
    screen_height = storedInt(me, "screen_height");
    is_onbook = storedText(me, "is_onbook");
    token = storedText(me, "token");
    // A value that is not a list gives an empty list.
    iceservers = me.value(QStringLiteral("iceservers")).toList();
    dataoraScadenza = storedTextOr(me, "dataora_scadenza", QString());
    addressbooks.set(me.value(QStringLiteral("addressbooks")).toList());
}

// Keys match what _restore reads, for example descr is saved as "computer_descr". Absent optionals
// are stored as null variants; control is saved but rebuilt from the password on restore.
QVariantMap Peer::toJSON() const
{
    auto put = [](QVariantMap &m, const char *key, const std::optional<QString> &v) {
        m.insert(QLatin1String(key), v ? QVariant(*v) : QVariant());
    };
    QVariantMap m;
    m.insert(QStringLiteral("id_remote"), idRemote.get());
    m.insert(QStringLiteral("password_remote"), m_passwordRemote);
    m.insert(QStringLiteral("custom_password"), customPassword);
    m.insert(QStringLiteral("control"), m_control);
    put(m, "username", username);
    put(m, "country", country);
    put(m, "ipaddress_lan", ipaddress_lan);
    put(m, "ipaddress_public", ipaddress_public);
    put(m, "os_version_number", os_version_number);
    put(m, "os_version_full", os_version_full);
    put(m, "computer_name", computer_name);
    put(m, "computer_descr", descr);
    put(m, "organization_name", organization_name);
    // An absent language is left out instead of stored as null.
    if (language)
        m.insert(QStringLiteral("language"), *language);
    put(m, "version_remote", version_remote);
    m.insert(QStringLiteral("service"), service);
    m.insert(QStringLiteral("screen_width"), screen_width ? QVariant(*screen_width) : QVariant());
    m.insert(QStringLiteral("screen_height"), screen_height ? QVariant(*screen_height) : QVariant());
    put(m, "operator_user", operatorid);
    put(m, "operator_pwd", operatorpwd);
    put(m, "token", token);
    put(m, "device", device);
    put(m, "device_guid", device_guid);
    put(m, "remote_guid", remote_guid);
    put(m, "is_onbook", is_onbook);
    put(m, "id_user", id_user);
    put(m, "pc_ram", pc_ram);
    put(m, "pc_cpu", pc_cpu);
    put(m, "version", version);
    m.insert(QStringLiteral("JSONVer"), jsonVer);
    m.insert(QStringLiteral("num_monitor"), num_monitor);
    m.insert(QStringLiteral("active_monitor"), active_monitor);
    m.insert(QStringLiteral("wake_lock"), wakeLock);
    m.insert(QStringLiteral("tfaenabled"), tfaenabled);
    m.insert(QStringLiteral("allowonlyviewing"), allowonlyviewing);
    m.insert(QStringLiteral("notallowaddaddressbook"), notallowaddaddressbook);
    m.insert(QStringLiteral("addressbooks"), addressbooks.get());
    m.insert(QStringLiteral("iceservers"), iceservers);
    m.insert(QStringLiteral("dataora_scadenza"), dataoraScadenza);
    return m;
}

void Peer::saveMe()
{
    // The snapshot is taken now by toJSON, so later field changes are not part of this save.
    signallingSecureStore().saveMe(toJSON());   // started without waiting
}

// OrderedJson keeps the keys in this order. service is always sent as "0" here, whatever the
// member holds.
QString Peer::loginMessage(const std::optional<QString> &storedToken) const
{
    OrderedJson j;
    j.add(QStringLiteral("msg"), QStringLiteral("login"))
        .add(QStringLiteral("control"), m_control)
        .add(QStringLiteral("id_remote"), idRemote.get())
        .add(QStringLiteral("password_remote"), m_passwordRemote)
        .add(QStringLiteral("username"), text(username))
        .add(QStringLiteral("country"), text(country))
        .add(QStringLiteral("ipaddress_lan"), text(ipaddress_lan))
        .add(QStringLiteral("ipaddress_public"), text(ipaddress_public))
        .add(QStringLiteral("os_version_number"), text(os_version_number))
        .add(QStringLiteral("os_version_full"), text(os_version_full))
        .add(QStringLiteral("computer_name"), text(computer_name))
        .add(QStringLiteral("computer_descr"), text(descr))
        .add(QStringLiteral("organization_name"), text(organization_name))
        .add(QStringLiteral("language"), text(language))
        .add(QStringLiteral("version_remote"), text(version_remote))
        .add(QStringLiteral("service"), QStringLiteral("0"))
        .add(QStringLiteral("screen_width"), screen_width ? QJsonValue(*screen_width) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("screen_height"), screen_height ? QJsonValue(*screen_height) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("operator_user"), text(operatorid))
        .add(QStringLiteral("operator_pwd"), text(operatorpwd))
        .add(QStringLiteral("device"), text(device))
        .add(QStringLiteral("device_guid"), text(device_guid))
        .add(QStringLiteral("remote_guid"), text(remote_guid))
        .add(QStringLiteral("is_onbook"), text(is_onbook))
        .add(QStringLiteral("id_user"), text(id_user))
        .add(QStringLiteral("pc_ram"), text(pc_ram))
        .add(QStringLiteral("pc_cpu"), text(pc_cpu))
        .add(QStringLiteral("version"), text(version))
        .add(QStringLiteral("JSONVer"), jsonVer)
        .add(QStringLiteral("num_monitor"), num_monitor)
        .add(QStringLiteral("allowonlyviewing"), allowonlyviewing)
        .add(QStringLiteral("notallowaddaddressbook"), notallowaddaddressbook)
        .add(QStringLiteral("active_monitor"), active_monitor)
        .add(QStringLiteral("wake_lock"), wakeLock);
    // Without a stored token the key is left out rather than sent as null.
    if (storedToken)
        j.add(QStringLiteral("token"), *storedToken);
    return j.toString();
}

QCoro::Task<void> Peer::login()
{
    // The Peer may be destroyed while the store read is pending; the guard stops the send
    // afterwards.
    QPointer<Peer> self(this);
    const std::optional<QVariant> stored = co_await signallingSecureStore().get(QStringLiteral("token"));
    if (!self)
        co_return;
    std::optional<QString> storedToken;
    if (stored)
        storedToken = stored->toString();
    sendMessage(loginMessage(storedToken));
}

void Peer::sendMessage(const QJsonObject &map)
{
    // An empty object would serialise to "{}", which the text overload drops anyway.
    if (map.isEmpty())
        return;
    sendMessage(json::compact(map));
}

void Peer::sendMessage(const QString &jsonText)
{
    if (jsonText.isEmpty() || jsonText == QLatin1String("{}"))
        return;
    // With no socket yet the message is dropped without notice.
    if (m_socket)
        m_socket->send(jsonText);
}

Host *Peer::searchInHosts(const QString &id)
{
    // Returns the existing Host for this ID; a new one is created, parented to the Peer when its
    // constructor did not set a parent, and announced once.
    if (Host *h = hosts.value(id))
        return h;
    auto *h = new Host(this, id);
    QObject *asObject = h;
    if (!asObject->parent())
        asObject->setParent(this);
    hosts.insert(id, h);
    Q_EMIT hostsChanged();
    return h;
}

Host *Peer::removeFromHosts(const QString &id)
{
    // The Host is removed from the map but not deleted here.
    Host *h = hosts.take(id);
    if (h)
        Q_EMIT hostsChanged();
    return h;
}

void Peer::_onOpen()
{
    isconnected.set(true);
    // Stays unauthorized until the server's login answer reaches _handleLoginAnswer.
    isauthorized.set(false);
    m_reconnect.stop();
    // The coroutine is started and not awaited; its own guard covers the Peer going away.
    login();
}

void Peer::_onClose(int code, const QString &reason)
{
    isconnected.set(false);
    isauthorized.set(false);
    appLog().i(QStringLiteral("signalling closed: %1 %2").arg(code).arg(reason));
    // 1000 is the normal WebSocket close; any other code schedules one reconnect after
    // reconnectDelayMs.
    if (code != 1000)
        m_reconnect.start(reconnectDelayMs);
}

void Peer::dispatch(const QString &text)
{
    try {
        // Exceptions from requiredText and other handlers stop at this boundary, so one bad
        // message does not affect later ones.
        _dispatch(text);
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("signalling message dropped"), QString::fromUtf8(e.what()));
    }
}

void Peer::_dispatch(const QString &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError) {
        // The server sends IDNOTFOUND as bare text; other non-JSON is logged by length only, not
        // by content.
        if (text == QLatin1String("IDNOTFOUND"))
            _notify(AppLocalizations::of().hnotf(), 3);
        else
            appLog().w(QStringLiteral("signalling: message that is not JSON ignored (%1 characters)").arg(text.size()));
        return;
    }
    if (!doc.isObject()) {
        appLog().w(QStringLiteral("signalling: JSON message that is not an object ignored"));
        return;
    }
    const QJsonObject o = doc.object();
    // A missing or unknown msg makes the message be ignored.
    const QString msg = textOrEmpty(o, "msg");
    if (msg == QLatin1String("notification")) {
        _handleNotification(o);
    } else if (msg == QLatin1String("message")) {
        _handleMessage(o, text);
    } else if (msg == QLatin1String("response")) {
        // Only authorized login responses are acted on; all other responses are ignored.
        if (textOrEmpty(o, "result") == QLatin1String("authorized") && textOrEmpty(o, "type") == QLatin1String("login"))
            _handleLoginAnswer(o);
    }
}

void Peer::_notify(const QString &text, int kind)
{
    // Raises both the Peer signal and the global function of the same name.
    Q_EMIT showMessage(text, kind);
    ::showMessage(text, kind);
}

void Peer::_handleNotification(const QJsonObject &o)
{
    // A missing type throws and drops the message; unknown types do nothing.
    const QString type = requiredText(o, "type");
    const AppLocalizations l10n = AppLocalizations::of();
    if (type == QLatin1String("hostinbook")) {
        const QString from = requiredText(o, "from");
        const QJsonValue account = o.value(QStringLiteral("id_master_account"));
        _notify(l10n.addtoaddressbook(from), 1);
        QVariantList books = addressbooks.get();
        // The new entry takes its id from id_master_account, which becomes a null variant when the
        // key is absent.
        books.append(QVariantMap{{QStringLiteral("id"), account.toVariant()}, {QStringLiteral("company"), from}});
        addressbooks.set(books);
    } else if (type == QLatin1String("remfrombook")) {
        const QString from = requiredText(o, "from");
        _notify(l10n.removeddevicefromtheaddressbook(), 1);
        QVariantList books;
        for (const QVariant &b : addressbooks.get())
            if (b.toMap().value(QStringLiteral("id")).toString() != from)
                books.append(b);
        addressbooks.set(books);
    } else if (type == QLatin1String("addtobook")) {
        if (textOrEmpty(o, "result") == QLatin1String("ok"))
            _notify(QStringLiteral("You added ") + textOrEmpty(o, "id_remote") + QStringLiteral(" to your address book"), 1);
        else
            _notify(l10n.err(), 3);
        // Refreshed whether the add succeeded or not.
        addressbooks.refresh();
    }
}

void Peer::_handleMessage(const QJsonObject &o, const QString &raw)
{
    const QString from = textOrEmpty(o, "from");
    const QString to = textOrEmpty(o, "to");
    const QString type = textOrEmpty(o, "type");
    if (type == QLatin1String("init")) {
        // The first init picks the Host for "to" as the controlled session; later inits reuse it.
        if (!controlConnected)
            controlConnected = searchInHosts(to);
        // From now on other messages are routed by "to" instead of "from".
        isHost.set(true);
        // Guarded because _whois awaits, and the Host may be deleted before it resumes.
        QPointer<Host> host = controlConnected;
        host->onMessageFromSocket(o);
        _whois(host, from);
    } else if (type == QLatin1String("session_invite")) {
        if (SettingsService *settings = SettingsService::instance()) {
            QVariantList invites = settings->get(QStringLiteral("savedInvites")).toList();
            // The raw text is kept in settings so invites outlast a restart.
            invites.append(raw);
            settings->setValue(QStringLiteral("savedInvites"), invites);
            settings->store().requestFlush();
        }
        Q_EMIT sessionInviteReceived(raw);
    } else if (type == QLatin1String("notallowed")) {
        appLog().w(QStringLiteral("[diagnostic][socket notallowed] from=") + from + QStringLiteral(" to=") + to
                   + QStringLiteral(" payload=") + redactSecrets(raw));
        _notify(AppLocalizations::of().notallowed(), 3);
        Q_EMIT notAllowed(from, to);
        // Returns before the refresh below, unlike the other message types.
        return;
    } else {
        // As host this computer keys sessions by the addressed ID, otherwise by the sender.
        Host *h = searchInHosts(isHost.get() ? to : from);
        h->onMessageFromSocket(o);
    }
    isHost.refresh();
}

QCoro::Task<void> Peer::_whois(QPointer<Host> host, QString viewerId)
{
    QPointer<Peer> self(this);
    // A provider per lookup, deleted once its answer is in.
    auto *provider = new HostProvider(this);
    const std::optional<RestResponse> r = co_await provider->whois(viewerId);
    provider->deleteLater();
    // Stops when the Peer is gone or the lookup failed; 400 and 422 answers still go on to the
    // signal.
    if (!self || !r)
        co_return;
    const QJsonObject body = r->map();
    if (host)
        assignComputer(host.data(), body);
    Q_EMIT controlConnectedWhois(body);
    if (onPeersUpdate)
        onPeersUpdate(QStringLiteral("control_connected_whois"));
}

void Peer::_handleLoginAnswer(const QJsonObject &o)
{
    idRemote.set(requiredText(o, "id_remote"));
    remote_guid = textOrEmpty(o, "guid_remote");
    const QJsonValue books = o.value(QStringLiteral("addressbooks"));
    addressbooks.set(books.isArray() ? books.toArray().toVariantList() : QVariantList());
    dataoraScadenza = textOrEmpty(o, "dataora_scadenza");
    infoVersion = o.value(QStringLiteral("info_version"));
    const QJsonValue ice = o.value(QStringLiteral("iceservers"));
    iceservers = ice.isArray() ? ice.toArray().toVariantList() : QVariantList();
    ipaddress_public = textOrEmpty(o, "your_ip");
    // The operatorLoggedIn callback decides when set; otherwise a non-empty operator ID counts as
    // logged in.
    const bool loggedIn = operatorLoggedIn ? operatorLoggedIn() : !operatorid.value_or(QString()).isEmpty();
    const QJsonValue access = o.value(QStringLiteral("access_token"));
    // The token changes only for a logged-in operator and a non-empty access_token; otherwise the
    // previous token stays.
    if (loggedIn && access.isString() && !access.toString().isEmpty()) {
        token = access.toString();
        signallingSecureStore().set(QStringLiteral("token"), *token);   // started without waiting
        Q_EMIT operatorTokenChanged(*token);
    }
    // Saved after every field above is set, so the record includes this answer.
    saveMe();
    appLog().i(QStringLiteral("CONNECTED"));
    isconnected.set(true);
    isauthorized.set(true);
    addressbooks.refresh();
    Q_EMIT authorized();
}
