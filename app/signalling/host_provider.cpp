/*
 * Asks the root server for a viewer's computer record and drops transport failures and unexpected
 * statuses.
 */
#include "signalling/host_provider.h"

#include "core/json_util.h"
#include "core/logger.h"

QCoro::Task<std::optional<RestResponse>> HostProvider::whois(QString id)
{
    const QByteArray body = OrderedJson().add(QStringLiteral("id_remote"), id).toUtf8();
    const RestResponse r = co_await m_client->postJson(rootUrl(QStringLiteral("/api/whois")), body);
    // 400 and 422 are returned like successes, so callers must check statusCode themselves.
    if (r.ok() || r.statusCode == 400 || r.statusCode == 422)
        co_return r;
    appLog().w(QStringLiteral("Failed to load data!"));
    co_return std::nullopt;
}
