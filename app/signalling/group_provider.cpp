#include "signalling/group_provider.h"

// Sends the GET to the REST base URL and hands the response back unchanged.
QCoro::Task<RestResponse> GroupProvider::fetchGroups()
{
    co_return co_await m_client->get(restUrl(QStringLiteral("/api/groups")));
}
