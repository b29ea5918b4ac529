#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// The login guard of the routes. The login controller (account area) plugs in
// through hooks so the shell does not depend on it.
class GlobalMiddleware {
public:
    struct AuthHooks {
        std::function<void()> registerController;  // registers a new login controller
        std::function<bool()> isLogged;            // the controller's logged-in flag
        std::function<QString()> userName;         // the logged-in user's name
    };
    static AuthHooks &authHooks();

    // Registers a new login controller (when the hook is installed).
    GlobalMiddleware();

    // "/login" when logged out and `route` is not "/login"; otherwise none.
    std::optional<QString> redirect(const QString &route) const;
    // Arguments handed to every page that passes through: {"user", "page"} on top of `args`.
    QVariantMap onPageCalled(const QString &page, const QVariantMap &args) const;

    bool isLogged() const;
    QString userName() const;
};
