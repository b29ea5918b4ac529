#pragma once
#include <QList>
#include <QStringList>

#include "signalling/auth_provider.h"

class Peer;

// Locating hosts, opening and closing control sessions, online state,
// operator login and the two-factor set-up of this computer.
class ControlProvider : public AuthProvider {
    Q_OBJECT
public:
    using AuthProvider::AuthProvider;

    // Kept for the life of the instance: "Accept" and "cookie" collected in
    // the two-factor flows and sent with their follow-up requests.
    RestClient::Headers headerMap;

    // POST R/api/computers/whereisthehost, after the TOTP check when a code
    // is given. Any failure gives an empty response.
    QCoro::Task<RestResponse> whereisthehost(QString id, QString password, QString computerId, bool isHashed,
                                             QString totp = {}, QString computerIdForTotp = {});
    // The locate request body (keys in wire order); `checkToken` is the TOTP
    // check's "token" (empty without a code).
    static QByteArray whereisthehostBody(const QString &id, const QString &password, const QString &computerId,
                                         bool isHashed, const QString &totp, const QString &computerIdForTotp,
                                         const QString &checkToken);
    QCoro::Task<RestResponse> controlconnecthost(const Peer &peer, QString targetId);
    static QByteArray controlconnecthostBody(const Peer &peer, const QString &targetId);
    QCoro::Task<RestResponse> controldisconnecthost(const Peer &peer, QString targetId, QString sessionId,
                                                    qint64 effectiveSeconds);
    // One flag per requested ID, in request order (missing = false); empty on failure.
    QCoro::Task<QList<bool>> arehostsonline(QStringList ids);
    // Login answer text; the cookie text when a second factor is required;
    // empty text when the follow-up failed; nothing otherwise.
    QCoro::Task<std::optional<QString>> authlogin(QString user, QString password, bool rememberMe);
    QCoro::Task<RestResponse> tfaAuth(QString code, QString cookie);
    // The TOTP provisioning URI (or the body text on a plain 200); empty on failure.
    QCoro::Task<QString> getQRcode(const Peer &peer);
    QCoro::Task<bool> saveQRcode(QString code);
    QCoro::Task<bool> remove2FA(const Peer &peer);
    static QString remove2FAcrc(const QString &remoteGuid, const QString &ownId);
    // GET <REST>/api/messages/marketing?l=<0|1>&client=true&device=MAC
    QCoro::Task<RestResponse> marketingMessages(bool operatorLoggedIn);

private:
    // 302/303 follow-up of the two-factor flows: remembers "Accept" and
    // "cookie", then GETs S + location with the header map.
    QCoro::Task<RestResponse> _followWithCookie(const RestResponse &first);
};
