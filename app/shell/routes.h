#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

// Page transitions (all take kTransitionMs).
enum class Transition { None, SlideUp, Fade };
inline constexpr int kTransitionMs = 250;

// The named routes of the application.
namespace Routes {
inline const QString splash = QStringLiteral("/splash");
inline const QString connect = QStringLiteral("/connect");
inline const QString connectionList = QStringLiteral("/connectionList");
inline const QString login = QStringLiteral("/login");
inline const QString lastConnections = QStringLiteral("/lastConnections");
inline const QString profile = QStringLiteral("/profile");
}

// Builds the page of a route; `args` carries the navigation arguments (and,
// for guarded routes, "user" and "page").
using ScreenBuilder = std::function<QWidget *(const QVariantMap &args)>;

struct RouteEntry {
    QString name;
    Transition transition = Transition::Fade;
    bool guarded = false;   // goes through GlobalMiddleware
    bool plainRoute = false; // also reachable as a plain named route (no middleware, no transition)
};

class RouteTable {
public:
    static const QList<RouteEntry> &routes();
    static const RouteEntry *find(const QString &name);
    // Screens register their builder here; a route without one shows a placeholder page.
    static void setBuilder(const QString &name, ScreenBuilder builder);
    static ScreenBuilder builder(const QString &name);
};
