#pragma once
#include "signalling/auth_provider.h"

// The operator's address-book groups.
class GroupProvider : public AuthProvider {
    Q_OBJECT
public:
    using AuthProvider::AuthProvider;

    // GET <REST>/api/groups
    QCoro::Task<RestResponse> fetchGroups();
};
