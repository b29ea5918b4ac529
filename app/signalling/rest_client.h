#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class SecureStorageService;

// One answer of the control server. A request that failed at the transport
// level (connection, TLS, time-out) has no status code and its status text
// is the error's text.
struct RestResponse {
    std::optional<int> statusCode;
    QString statusText;
    QByteArray body;
    QString bodyText;
    QJsonValue json;                                  // parsed body, or undefined
    QList<QPair<QByteArray, QByteArray>> headers;     // names in lower case

    bool ok() const { return statusCode && *statusCode >= 200 && *statusCode <= 299; }
    bool isMap() const { return json.isObject(); }
    QJsonObject map() const { return json.toObject(); }
    // First header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
};

// The HTTP client every REST provider uses: JSON bodies, a 5 s time-out per
// request, redirects followed by hand (at most 5, resolved against the site
// address), TLS as for the signalling socket. Optionally a request modifier
// (headers added before each request) and an authenticator (on 401, refresh
// and repeat, at most `maxAuthRetries` times).
class RestClient : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Modifier = std::function<QCoro::Task<void>(Headers &headers)>;
    // Returns the bearer token to repeat with, or nothing.
    using Authenticator = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit RestClient(QObject *parent = nullptr);

    bool followRedirects = true;
    int maxRedirects = 5;
    int timeoutMs = 5000;
    int maxAuthRetries = 3;
    Modifier modifier;
    Authenticator authenticator;

    // `body` is sent as JSON text when given.
    QCoro::Task<RestResponse> send(QByteArray method, QUrl url, std::optional<QByteArray> body = std::nullopt,
                                   Headers headers = {});
    QCoro::Task<RestResponse> get(QUrl url, Headers headers = {}) { return send("GET", std::move(url), std::nullopt, std::move(headers)); }
    QCoro::Task<RestResponse> postJson(QUrl url, QByteArray json, Headers headers = {})
    {
        return send("POST", std::move(url), std::move(json), std::move(headers));
    }

    // The answer to one request, no redirects, no authenticator.
    QCoro::Task<RestResponse> sendOnce(QByteArray method, QUrl url, std::optional<QByteArray> body, Headers headers);

    static void setHeader(Headers &headers, const QByteArray &name, const QByteArray &value);

private:
    QCoro::Task<RestResponse> sendFollowing(QByteArray method, QUrl url, std::optional<QByteArray> body, Headers headers);
    QNetworkAccessManager m_nam;
};

// The keychain store: the settings service's when it exists, else a private one.
SecureStorageService &signallingSecureStore();
