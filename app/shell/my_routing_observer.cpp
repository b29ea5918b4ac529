/*
 * Tracks navigation for the Navigator: the current route, a log of pushed and replacing routes,
 * and a count of "/profile" pushes, each of which also runs the installed refresher when there is
 * one.
 */
#include "shell/my_routing_observer.h"

#include "shell/routes.h"

std::function<void()> &MyRoutingObserver::profileRefresher()
{
    static std::function<void()> f;
    return f;
}

void MyRoutingObserver::didPush(const QString &route, const QString &previousRoute)
{
    current = route;
    history.append(route);
    if (route == Routes::profile) {
        ++profileRefreshes;
        if (profileRefresher())
            profileRefresher()();
    }
}

void MyRoutingObserver::didPop(const QString &route, const QString &previousRoute)
{
    // A pop leaves the route below on top, so that one becomes current; pops add nothing to
    // history.
    current = previousRoute;
}

void MyRoutingObserver::didReplace(const QString &newRoute, const QString &oldRoute)
{
    current = newRoute;
    history.append(newRoute);
}
