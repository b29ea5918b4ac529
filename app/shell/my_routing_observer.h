#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Watches the navigation. Every push of "/profile" refreshes the profile
// controller (found in the registry, or created and registered) so the profile
// screen always shows fresh values. The profile area installs that step.
class MyRoutingObserver {
public:
    static std::function<void()> &profileRefresher();

    void didPush(const QString &route, const QString &previousRoute);
    void didPop(const QString &route, const QString &previousRoute);
    void didReplace(const QString &newRoute, const QString &oldRoute);

    // Bookkeeping: the current route and the history of pushes (tests, diagnostics).
    QString current;
    QStringList history;
    int profileRefreshes = 0;
};
