/*
 * Routes login checks through hooks installed by the account area; with no hook installed, the
 * user counts as logged out and has an empty name.
 */
#include "shell/global_middleware.h"

#include "shell/routes.h"

// A function-local static, so the hooks can be installed before any middleware exists and are
// shared by all of them.
GlobalMiddleware::AuthHooks &GlobalMiddleware::authHooks()
{
    static AuthHooks h;
    return h;
}

GlobalMiddleware::GlobalMiddleware()
{
    if (authHooks().registerController)
        authHooks().registerController();
}

bool GlobalMiddleware::isLogged() const
{
    return authHooks().isLogged && authHooks().isLogged();
}

QString GlobalMiddleware::userName() const
{
    return authHooks().userName ? authHooks().userName() : QString();
}

std::optional<QString> GlobalMiddleware::redirect(const QString &route) const
{
    // While logged out every other route redirects, e.g. "/profile" gives "/login"; login itself
    // never redirects, which prevents a loop.
    if (!isLogged() && route != Routes::login)
        return Routes::login;
    return std::nullopt;
}

QVariantMap GlobalMiddleware::onPageCalled(const QString &page, const QVariantMap &args) const
{
    QVariantMap out = args;
    out.insert(QStringLiteral("user"), userName());
    out.insert(QStringLiteral("page"), page);
    return out;
}
