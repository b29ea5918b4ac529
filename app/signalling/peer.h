#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json_util.h"
#include "core/observable.h"
#include "signalling/simple_web_socket.h"

class Host;
class ControlProvider;

// This installation towards the signalling service: its identity (ID,
// access password and its digest, facts about the computer), the signalling
// socket, the registry of remote-control sessions (Host objects keyed by peer
// ID: the incoming session under the local ID, outgoing ones under the remote
// ID) and the dispatcher of every message that arrives on the socket.
// One per process (Peer::instance()).
class Peer : public QObject {
    Q_OBJECT
public:
    using Text = std::optional<QString>;

    // The singleton, created on first use.
    static Peer *instance();
    // Destroys the singleton (tests; the next instance() makes a fresh one).
    static void resetInstance();

    ~Peer() override;

    // ---- persistent fields (keychain entry "me", see toJSON) ----
    Observable<QString> idRemote;               // "id_remote"; empty until the first authorised login
    const QString &passwordRemote() const { return m_passwordRemote; }   // "password_remote"
    // Sets the access password and recomputes `control`.
    void setPasswordRemote(const QString &password);
    const QString &control() const { return m_control; }                 // "control"
    bool customPassword = false;                // "custom_password"
    Text username;                              // "username"
    Text country;                               // "country"
    Text ipaddress_lan;                         // "ipaddress_lan"
    Text ipaddress_public;                      // "ipaddress_public"
    Text os_version_number;                     // "os_version_number"
    Text os_version_full;                       // "os_version_full"
    Text computer_name;                         // "computer_name"
    Text descr;                                 // "computer_descr"
    Text organization_name;                     // "organization_name"
    Text language;                              // "language" (three-letter server code)
    Text version_remote;                        // "version_remote"
    QString service = QStringLiteral("0");      // "service"
    std::optional<qint64> screen_width;         // "screen_width"
    std::optional<qint64> screen_height;        // "screen_height"
    Text operatorid;                            // "operator_user"
    Text operatorpwd;                           // "operator_pwd"
    Text token;                                 // "token" (kept in "me" only)
    Text device;                                // "device"
    Text device_guid;                           // "device_guid"
    Text remote_guid;                           // "remote_guid"
    Text is_onbook;                             // "is_onbook"
    Text id_user;                               // "id_user"
    Text pc_ram;                                // "pc_ram"
    Text pc_cpu;                                // "pc_cpu"
    Text version;                               // "version"
    QString jsonVer = QStringLiteral("100");    // "JSONVer"
    QString num_monitor = QStringLiteral("1");  // "num_monitor"
    QString active_monitor = QStringLiteral("0");  // "active_monitor"
    bool wakeLock = false;                      // "wake_lock"
    bool tfaenabled = false;                    // "tfaenabled"
    QString allowonlyviewing = QStringLiteral("0");        // "allowonlyviewing"
    QString notallowaddaddressbook = QStringLiteral("0");  // "notallowaddaddressbook"
    Observable<QVariantList> addressbooks;      // "addressbooks": [{"id", "company"}]
    QVariantList iceservers;                    // "iceservers": [{"tipo","url","port","username","password"}]
    QString dataoraScadenza;                    // "dataora_scadenza"

    // ---- run-time fields ----
    QMap<QString, Host *> hosts;                // Hosts are children of the Peer
    QPointer<Host> controlConnected;            // the incoming session, or none
    Observable<bool> isHost;
    Observable<bool> isconnected;
    Observable<bool> isauthorized;
    QJsonValue infoVersion;                     // "info_version" of the last login answer
    std::function<void(const QString &)> onPeersUpdate;
    ControlProvider *controlprovider = nullptr;

    SimpleWebSocket *socket() const { return m_socket; }

    // Clears the password and loads the stored identity (setState).
    QCoro::Task<void> init();
    QCoro::Task<void> setState();
    // Sends the login message (the keychain "token" is read first).
    QCoro::Task<void> login();
    // The login message text, keys in wire order; `storedToken` is the
    // keychain "token" (none: the key is left out).
    QString loginMessage(const std::optional<QString> &storedToken) const;
    // The persistent record written to the keychain entry "me".
    QVariantMap toJSON() const;
    // Saves "me" without waiting.
    void saveMe();
    // Sends the map as JSON text when it is not empty. Messages whose key
    // order matters on the wire go as OrderedJson (QJsonObject sorts keys).
    void sendMessage(const QJsonObject &map);
    void sendMessage(const OrderedJson &map) { sendMessage(map.toString()); }
    void sendMessage(const QString &jsonText);
    void send(const QString &text) { sendMessage(text); }

    // The Host under id, created and registered when there is none.
    Host *searchInHosts(const QString &id);
    // Removes the Host under id from the registry and returns it (nullptr when none).
    Host *removeFromHosts(const QString &id);

    // Handles one received socket message.
    void dispatch(const QString &text);

    // Six random decimal digits.
    static QString randomPassword();
    // Lower-case hexadecimal SHA-256 of password + the shared suffix.
    static QString controlDigest(const QString &password);
    static const QString &replacedDeviceGuid();

    // Reconnect delay after a close other than 1000 (tests shorten it).
    int reconnectDelayMs = 5000;
    bool reconnectPending() const { return m_reconnect.isActive(); }

    // Whether an operator is logged in (the login controller installs this);
    // by default: an operator name is set.
    std::function<bool()> operatorLoggedIn;

Q_SIGNALS:
    // A transient notification for the user (1 information, 3 error), also
    // shown through the shell's showMessage; the text is already localized.
    void showMessage(const QString &text, int kind);
    // "notallowed" received: the connect controller closes the Host it is
    // connecting to, clears its busy flag and cancels its connect timer.
    void notAllowed(const QString &from, const QString &to);
    // A "session_invite" message arrived and was added to "savedInvites".
    void sessionInviteReceived(const QString &rawText);
    // The login answer was accepted (the helper-application checks follow it).
    void authorized();
    // The login answer carried a new operator access token.
    void operatorTokenChanged(const QString &token);
    // The answer to "whois" for the incoming session arrived.
    void controlConnectedWhois(const QJsonObject &computer);
    void hostsChanged();

private:
    Peer();
    void _applyDefaults();
    void _notify(const QString &text, int kind);
    void _restore(const QVariantMap &me);
    void _onOpen();
    void _onClose(int code, const QString &reason);
    void _dispatch(const QString &text);
    void _handleNotification(const QJsonObject &o);
    void _handleMessage(const QJsonObject &o, const QString &raw);
    void _handleLoginAnswer(const QJsonObject &o);
    QCoro::Task<void> _whois(QPointer<Host> host, QString viewerId);

    QString m_passwordRemote;
    QString m_control;
    SimpleWebSocket *m_socket = nullptr;
    QTimer m_reconnect;
};
