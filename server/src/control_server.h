/*
 * Declares the object that the networking layer calls for every HTTP request and WebSocket event
 * (it implements ConnectionHandler), together with all in-memory state of the signalling and REST
 * services. Each WebSocket carries a PeerSession; once a login is accepted, its ID is entered in
 * m_online so that relayed messages and REST lookups can find the host's socket. Several hash maps
 * keyed by strings hold short-lived records (grants, located hosts, single-use tickets, pending
 * logins, two-factor enrolments and used TOTP steps), most of them with an expiry field. Two
 * RateLimiter instances, one for targets and one for addresses, sit beside blockedFor and
 * recordFailure, which take both a target and an address.
 */
#pragma once
#include "net.h"
#include "rate_limiter.h"
#include "server_config.h"
#include "storage.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// Per-WebSocket state of the signalling service.
struct PeerSession {
    // Doubles as the login marker: it stays empty until the login succeeds, so code can tell a
    // session that has only opened its socket from one that is registered.
    QString id;          // assigned nine-digit ID; empty until the login is accepted
    QString deviceGuid;
    QString remoteGuid;
    QString password;    // current access password, kept in memory only
    QString passwordSha; // its lower-case hex SHA-256
    QJsonObject info;    // descriptive facts from the login message
    qint64 operatorId = 0;
    QString operatorName;
    bool loginPending = false;
};

// The signalling service and the REST service of one server process.
class ControlServer : public QObject, public ConnectionHandler {
    Q_OBJECT
public:
    ControlServer(const ServerConfig &config, Storage *storage, QObject *parent = nullptr);
    ~ControlServer() override;

    // The four overrides below are the ConnectionHandler callbacks; Connection invokes them from
    // its event loop, and closed() arrives before the Connection deletes itself later.
    void httpRequest(Connection *c, const HttpRequest &req) override;
    void wsOpened(Connection *c) override;
    void wsText(Connection *c, const QByteArray &text) override;
    void closed(Connection *c) override;

    // Counts the IDs registered in m_online, not open sockets, so a WebSocket that has not yet
    // logged in is not included.
    int onlineCount() const { return int(m_online.size()); }

private:
    using Responder = std::function<void(const HttpResponse &)>;
    // Value type of m_grants, whose key joins the viewer and host IDs with '>' as its field
    // comment shows.
    struct Grant {
        qint64 sessionId = 0;
        qint64 startedMs = 0;
        qint64 expiresMs = 0;
    };
    // Value type of m_pendingLogins; it holds the operator, the remember choice, an expiry and an
    // attempt counter while a login waits for a code.
    struct PendingLogin {
        qint64 operatorId = 0;
        bool remember = false;
        qint64 expiresMs = 0;
        int attempts = 0;
    };
    // Value type of m_enrolments, keyed by the enrolment cookie; it keeps the secret with its own
    // expiry and attempt counter.
    struct Enrolment {
        QString idRemote;
        QString secret;
        qint64 expiresMs = 0;
        int attempts = 0;
    };
    // Value type of m_tickets; a ticket names one target and carries an expiry.
    struct Ticket {
        QString target;
        qint64 expiresMs = 0;
    };

    // signalling
    void handleLogin(Connection *c, PeerSession *s, const QJsonObject &m);
    void finishLogin(Connection *c, PeerSession *s, const QJsonObject &m, qint64 operatorId, const QString &accessToken);
    void handleRelay(Connection *c, PeerSession *s, const QJsonObject &m, const QByteArray &raw);
    void handleAddToBook(Connection *c, PeerSession *s, const QJsonObject &m);
    void handleRemFromBook(Connection *c, PeerSession *s, const QJsonObject &m);
    void sendJson(Connection *c, const QJsonObject &o);
    QJsonArray iceServersFor(const QString &id) const;
    QJsonArray addressBooksOf(const QString &id);
    PeerSession *onlineSession(const QString &id) const;
    bool passwordMatches(const PeerSession *host, const QString &given, bool hashed) const;

    // REST
    void route(const HttpRequest &req, const Responder &respond);
    void restWhois(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restWhereIsTheHost(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restMfaCheck(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restControlConnect(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restControlDisconnect(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restIsOnline(const HttpRequest &req, const Responder &respond);
    void restLogin(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restLoginPending(const HttpRequest &req, const Responder &respond);
    void restLoginMfa(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restTokenRefresh(const HttpRequest &req, const Responder &respond);
    void restGroups(const HttpRequest &req, const Responder &respond);
    void restMfaSetup(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restMfaSetupUri(const HttpRequest &req, const Responder &respond);
    void restMfaEnable(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restMfaDisable(const HttpRequest &req, const QJsonObject &body, const Responder &respond);
    void restMarketing(const HttpRequest &req, const Responder &respond);

    // tokenHash is an optional out-parameter; callers that do not need the hash can leave it null.
    std::optional<Storage::Operator> bearerOperator(const HttpRequest &req, QString *tokenHash = nullptr);
    QJsonObject userJson(const Storage::Operator &op, const QString &token, qint64 expiresAt) const;
    // The expiry of the new token is returned through expiresAt, and the token itself is the
    // return value.
    QString issueToken(qint64 operatorId, qint64 ttlSeconds, qint64 *expiresAt);
    bool totpAccept(const QString &replayKey, const QString &base32Secret, const QString &code);
    qint64 blockedFor(const QString &target, const QString &address, qint64 now) const;
    void recordFailure(const QString &target, const QString &address, qint64 now);
    // Takes a callback instead of returning a bool, so the answer reaches the caller through done.
    void verifyPasswordAsync(const QString &stored, const QString &password, std::function<void(bool)> done);
    void housekeeping();

    ServerConfig m_cfg;
    Storage *m_store;
    RateLimiter m_targetLimiter;
    RateLimiter m_addressLimiter;
    // These Connection pointers are not owned. Connection::finish calls closed() before
    // deleteLater, which gives the handler its chance to remove an entry before the pointer
    // dangles.
    QHash<QString, Connection *> m_online;       // ID -> socket
    QHash<QString, Grant> m_grants;              // "viewer>host"
    QHash<QString, qint64> m_located;            // "viewer remote guid>host" -> expiry
    QHash<QString, Ticket> m_tickets;            // two-factor check tokens (single use)
    QHash<QString, PendingLogin> m_pendingLogins; // "_talvion_key" cookie -> login waiting for a code
    QHash<QString, Enrolment> m_enrolments;      // "_talvion_mfa" cookie -> enrolment
    // The key is the owner of the secret and the value is a TOTP time step, which is the value
    // crypto::totpMatch returns.
    QHash<QString, qint64> m_usedTotpSteps;      // replay protection per secret owner
    QTimer m_housekeeping;
    QString m_dummyHash;
};
