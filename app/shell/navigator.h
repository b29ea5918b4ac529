#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "shell/global_middleware.h"
#include "shell/my_routing_observer.h"
#include "shell/routes.h"

// The stack of pages of the main window, navigated by route name. Guarded
// routes go through GlobalMiddleware; pages come in with their route's
// transition.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;
    // The navigator of the shell (nullptr before MyApp exists).
    static Navigator *root();

    // Opens a route on top; returns the page shown (after a redirect, the
    // redirect's page), or nullptr for an unknown route.
    QWidget *push(const QString &route, const QVariantMap &args = {});
    // Replaces the top page with the route.
    QWidget *pushReplacement(const QString &route, const QVariantMap &args = {});
    // Removes every page and opens the route.
    QWidget *pushAndRemoveAll(const QString &route, const QVariantMap &args = {});
    // The plain named route: no middleware, no transition.
    QWidget *pushPlain(const QString &route, const QVariantMap &args = {});
    // Opens a page that has no named route (the viewer page, dialogs shown as
    // pages) under `name`, with the default transition (fade). Takes ownership.
    QWidget *pushPage(const QString &name, QWidget *page, Transition transition = Transition::Fade);
    // Closes the top page; false when only one page is left.
    bool pop();

    QString currentRoute() const;
    QWidget *currentPage() const;
    QStringList stack() const;
    Transition lastTransition() const { return m_lastTransition; }
    MyRoutingObserver &observer() { return m_observer; }
    GlobalMiddleware &middleware() { return m_middleware; }

Q_SIGNALS:
    void routeChanged(const QString &route);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Mode { Push, Replace, RemoveAll };
    QWidget *open(const QString &route, const QVariantMap &args, Mode mode, bool plain);
    void animateIn(QWidget *page, Transition t, const QList<QPointer<QWidget>> &toHide, const QList<QPointer<QWidget>> &toDelete);

    struct Entry {
        QString name;
        QPointer<QWidget> page;
    };
    QList<Entry> m_stack;
    GlobalMiddleware m_middleware;
    MyRoutingObserver m_observer;
    Transition m_lastTransition = Transition::None;
};
