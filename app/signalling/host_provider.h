#pragma once
#include "signalling/auth_provider.h"

// Who is this peer: the server's computer record of a viewer.
class HostProvider : public AuthProvider {
    Q_OBJECT
public:
    using AuthProvider::AuthProvider;

    // POST R/api/whois {"id_remote": id}. Statuses 2xx, 400 and 422 are
    // answers; anything else fails (nothing, "Failed to load data!" logged).
    QCoro::Task<std::optional<RestResponse>> whois(QString id);
};
