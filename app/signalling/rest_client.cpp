/*
 * Sends HTTP requests to the control server in three layers. send applies the modifier and repeats
 * on 401 with a token from the authenticator. sendFollowing follows redirects by hand and drops
 * credentials when the origin changes. sendOnce issues one request under a time-out and builds a
 * RestResponse whose header names are lower case.
 */
#include "signalling/rest_client.h"

#include "core/app_config.h"
#include "core/secure_storage_service.h"
#include "signalling/tls_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

QByteArray RestResponse::header(const QByteArray &name) const
{
    // sendOnce stores names in lower case, so lowering the asked name is enough for a
    // case-insensitive match; an absent header and an empty one both give empty.
    const QByteArray lower = name.toLower();
    for (const auto &h : headers)
        if (h.first == lower)
            return h.second;
    return {};
}

SecureStorageService &signallingSecureStore()
{
    // The store keeps no state of its own: every call goes to the keychain
    // under the installation's service name, so one private instance serves.
    static SecureStorageService store;
    return store;
}

RestClient::RestClient(QObject *parent) : QObject(parent) {}

void RestClient::setHeader(Headers &headers, const QByteArray &name, const QByteArray &value)
{
    // Only the first match is replaced, in place, so header order is kept.
    for (auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    headers.append({name, value});
}

QCoro::Task<RestResponse> RestClient::send(QByteArray method, QUrl url, std::optional<QByteArray> body, Headers headers)
{
    Headers h = headers;
    // The modifier works on a copy, and each retry starts again from the caller's headers, so what
    // it adds is never added twice.
    if (modifier)
        co_await modifier(h);
    RestResponse r = co_await sendFollowing(method, url, body, h);
    int tries = 0;
    QPointer<RestClient> self(this);
    // With maxAuthRetries 3, a server that always answers 401 gets at most four requests, and the
    // last 401 is returned. If the client is destroyed while a request is awaited, the loop stops
    // with the answer in hand.
    while (self && r.statusCode == 401 && authenticator && tries < maxAuthRetries) {
        ++tries;
        const std::optional<QString> token = co_await authenticator();
        if (!self)
            break;
        Headers again = headers;
        if (modifier)
            co_await modifier(again);
        // This is set after the modifier, so the token overrides any Authorization the modifier
        // added. With no token or an empty one, the repeat carries only the modifier's headers.
        if (token && !token->isEmpty())
            setHeader(again, "Authorization", "Bearer " + token->toUtf8());
        r = co_await sendFollowing(method, url, body, again);
    }
    co_return r;
}

QCoro::Task<RestResponse> RestClient::sendFollowing(QByteArray method, QUrl url, std::optional<QByteArray> body, Headers headers)
{
    RestResponse r = co_await sendOnce(method, url, body, headers);
    int hops = 0;
    // A transport failure (no status code) or any status outside the five redirect codes ends the
    // loop. With maxRedirects 5, at most six requests go out.
    while (followRedirects && r.statusCode && hops < maxRedirects) {
        const int s = *r.statusCode;
        if (s != 301 && s != 302 && s != 303 && s != 307 && s != 308)
            break;
        const QByteArray location = r.header("location");
        if (location.isEmpty())
            break;
        ++hops;
        // Relative locations resolve against the site address, not the request URL: "/a" becomes
        // the site's scheme and host with path /a.
        const QUrl target = QUrl(AppConfig::instance().site()).resolved(QUrl::fromEncoded(location));
        // 303 always becomes GET without a body; 301 and 302 do so only for methods other than GET
        // and HEAD; 307 and 308 keep the method and the body.
        if (s == 303 || ((s == 301 || s == 302) && method != "GET" && method != "HEAD")) {
            method = "GET";
            body.reset();
        }
        // Credentials stay with the origin they were meant for.
        if (target.scheme() != url.scheme() || target.host() != url.host() || target.port(-1) != url.port(-1)) {
            // Ports compare as written, so an explicit port differs from none. Headers dropped
            // here stay dropped for every later hop, even one back to the first origin.
            Headers kept;
            for (const auto &h : headers)
                if (h.first.compare("authorization", Qt::CaseInsensitive) != 0
                    && h.first.compare("cookie", Qt::CaseInsensitive) != 0)
                    kept.append(h);
            headers = kept;
        }
        url = target;
        r = co_await sendOnce(method, url, body, headers);
    }
    co_return r;
}

QCoro::Task<RestResponse> RestClient::sendOnce(QByteArray method, QUrl url, std::optional<QByteArray> body, Headers headers)
{
    QNetworkRequest req(url);
    if (url.scheme() == QLatin1String("https"))
        req.setSslConfiguration(controlServerSslConfiguration());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Cookies travel only where a caller puts them.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (body)
        req.setRawHeader("Content-Type", "application/json; charset=utf-8");
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply *reply = nullptr;
    if (method == "GET" && !body)
        reply = m_nam.get(req);
    else if (body)
        reply = m_nam.sendCustomRequest(req, method, *body);
    else
        reply = m_nam.sendCustomRequest(req, method);

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() makes the reply finish; the flag tells that finish apart from a network error.
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    timer.start(timeoutMs);
    // A reply that has already finished will not emit finished again, so waiting for it would
    // never resume.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();

    RestResponse r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        r.statusText = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    } else if (status.isValid()) {
        r.statusCode = status.toInt();
        r.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        r.body = reply->readAll();
        r.bodyText = QString::fromUtf8(r.body);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (doc.isObject())
            r.json = doc.object();
        else if (doc.isArray())
            r.json = doc.array();
        for (const auto &h : reply->rawHeaderPairs())
            r.headers.append({h.first.toLower(), h.second});
    } else {
        r.statusText = reply->errorString();
    }
    reply->deleteLater();
    co_return r;
}
