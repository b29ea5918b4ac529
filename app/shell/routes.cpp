/*
 * Holds the fixed route table and a registry of page builders, falling back to a placeholder page
 * for any route without a builder.
 */
#include "shell/routes.h"

#include "shell/placeholder_page.h"

#include <QHash>

namespace {
QHash<QString, ScreenBuilder> &builders()
{
    // Created on first use, so screens can register without depending on static initialization
    // order.
    static QHash<QString, ScreenBuilder> b;
    return b;
}
}

const QList<RouteEntry> &RouteTable::routes()
{
    static const QList<RouteEntry> r{
        {Routes::splash, Transition::SlideUp, false, false},
        {Routes::connect, Transition::None, false, true},
        {Routes::connectionList, Transition::None, true, true},
        {Routes::login, Transition::SlideUp, false, false},
        {Routes::lastConnections, Transition::None, false, true},
        {Routes::profile, Transition::None, false, true},
    };
    return r;
}

const RouteEntry *RouteTable::find(const QString &name)
{
    for (const RouteEntry &r : routes())
        if (r.name == name)
            return &r;
    return nullptr;
}

void RouteTable::setBuilder(const QString &name, ScreenBuilder builder)
{
    builders().insert(name, std::move(builder));
}

ScreenBuilder RouteTable::builder(const QString &name)
{
    // A missing name yields an empty std::function, which tests false.
    if (ScreenBuilder b = builders().value(name))
        return b;
    return [name](const QVariantMap &args) -> QWidget * { return new PlaceholderPage(name, args); };
}
