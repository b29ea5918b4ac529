/*
 * Base class for REST providers: it builds URLs from the configured roots and, once onInit has
 * run, makes its client attach the stored bearer token and refresh it on demand. refreshToken
 * fetches a new token and also writes it back to the keychain, so later requests pick it up
 * through the modifier.
 */
#include "signalling/auth_provider.h"

#include "core/app_config.h"
#include "core/logger.h"
#include "core/secure_storage_service.h"
#include "core/settings_service.h"

#include <QJsonObject>

AuthProvider::AuthProvider(QObject *parent)
    : QObject(parent), settingsService(SettingsService::instance()), m_client(new RestClient(this))
{
}

AuthProvider::~AuthProvider() = default;

QUrl AuthProvider::rootUrl(const QString &path)
{
    // Plain string concatenation; no separator is inserted between the root and the path.
    return QUrl(AppConfig::instance().serverRoot() + path);
}

QUrl AuthProvider::restUrl(const QString &path)
{
    return QUrl(AppConfig::instance().restBase() + path);
}

QUrl AuthProvider::siteUrl(const QString &path)
{
    return QUrl(AppConfig::instance().site() + path);
}

void AuthProvider::onInit()
{
    m_authenticates = true;
    m_client->modifier = [](RestClient::Headers &headers) -> QCoro::Task<void> {
        const std::optional<QVariant> token = co_await signallingSecureStore().get(QStringLiteral("token"));
        // Only a non-empty string token adds the header; otherwise the request goes out without
        // one.
        if (token && token->typeId() == QMetaType::QString && !token->toString().isEmpty())
            RestClient::setHeader(headers, "Authorization", "Bearer " + token->toString().toUtf8());
    };
    QPointer<AuthProvider> self(this);
    // Captures a QPointer rather than this, so a refresh requested after the provider is deleted
    // yields nothing.
    m_client->authenticator = [self]() -> QCoro::Task<std::optional<QString>> {
        QPointer<AuthProvider> p = self;   // copied into the frame before any suspension
        if (!p)
            co_return std::nullopt;
        co_return co_await p->refreshToken();
    };
}

QCoro::Task<std::optional<QString>> AuthProvider::refreshToken()
{
    RestClient::Headers headers;
    // Sends the current token, if there is one, with the refresh request.
    if (m_client->modifier)
        co_await m_client->modifier(headers);
    const RestResponse r = co_await m_client->sendOnce("GET", restUrl(QStringLiteral("/api/oauth/token")), std::nullopt, headers);
    const QJsonValue token = r.map().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty()) {
        appLog().w(QStringLiteral("token refresh gave no token (status %1)")
                       .arg(r.statusCode ? QString::number(*r.statusCode) : r.statusText));
        co_return std::nullopt;
    }
    co_await signallingSecureStore().set(QStringLiteral("token"), token.toString());
    co_return token.toString();
}
