/*
 * Keeps a stack of named pages layered inside one widget, building each page from the route table.
 * Push requests go through open(), which looks up the route, applies the login guard and its page
 * arguments, builds the page, edits the stack by mode and animates the page in. Hiding or deleting
 * the pages below waits until the animation ends. Every change is reported to the routing observer
 * and through routeChanged. A static QPointer keeps the most recently created navigator as root().
 */
#include "shell/navigator.h"

#include "core/logger.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {
QPointer<Navigator> &rootNavigator()
{
    static QPointer<Navigator> n;
    return n;
}
}

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    rootNavigator() = this;
}

Navigator::~Navigator() = default;

Navigator *Navigator::root()
{
    return rootNavigator().data();
}

QWidget *Navigator::push(const QString &route, const QVariantMap &args)
{
    return open(route, args, Mode::Push, false);
}

QWidget *Navigator::pushReplacement(const QString &route, const QVariantMap &args)
{
    return open(route, args, Mode::Replace, false);
}

QWidget *Navigator::pushAndRemoveAll(const QString &route, const QVariantMap &args)
{
    return open(route, args, Mode::RemoveAll, false);
}

QWidget *Navigator::pushPlain(const QString &route, const QVariantMap &args)
{
    return open(route, args, Mode::Push, true);
}

QWidget *Navigator::open(const QString &requested, const QVariantMap &args, Mode mode, bool plain)
{
    const RouteEntry *entry = RouteTable::find(requested);
    // Plain pushes accept only routes marked plainRoute; an unknown route, or a non-plain one in a
    // plain push, logs a warning and leaves the stack untouched.
    if (!entry || (plain && !entry->plainRoute)) {
        appLog().w(QStringLiteral("Unknown route ") + requested);
        return nullptr;
    }
    QString route = requested;
    QVariantMap pageArgs = args;
    Transition transition = plain ? Transition::None : entry->transition;
    // Only guarded routes in non-plain pushes pass through the middleware; a redirect swaps the
    // route and its transition, falling back to fade when the target is not in the table.
    if (!plain && entry->guarded) {
        if (std::optional<QString> to = m_middleware.redirect(route)) {
            route = *to;
            entry = RouteTable::find(route);
            transition = entry ? entry->transition : Transition::Fade;
        }
        // Arguments are built for the final route, so after a redirect the page receives "page" as
        // "/login" alongside the caller's other arguments.
        pageArgs = m_middleware.onPageCalled(route, args);
    }

    // A null page returns before the stack is touched, so the current pages stay as they were.
    QWidget *page = RouteTable::builder(route)(pageArgs);
    if (!page)
        return nullptr;
    page->setParent(this);
    page->setGeometry(rect());
    page->setProperty("route", route);

    // Captured before the stack changes so the observer receives the route that was on top.
    const QString previous = currentRoute();
    QList<QPointer<QWidget>> toHide, toDelete;
    // Replaced or cleared pages leave the stack now but are deleted only after the animation, so
    // they stay behind the incoming page meanwhile; Replace on an empty stack acts as a push but
    // is still reported as a replace.
    if (mode == Mode::Replace && !m_stack.isEmpty()) {
        toDelete.append(m_stack.takeLast().page);
    } else if (mode == Mode::RemoveAll) {
        for (const Entry &e : std::as_const(m_stack))
            toDelete.append(e.page);
        m_stack.clear();
    }
    // Pages still beneath are only hidden, not destroyed, so pop() can show them again.
    for (const Entry &e : std::as_const(m_stack))
        toHide.append(e.page);
    m_stack.append({route, page});
    m_lastTransition = transition;
    animateIn(page, transition, toHide, toDelete);

    if (mode == Mode::Replace)
        m_observer.didReplace(route, previous);
    else
        m_observer.didPush(route, previous);
    Q_EMIT routeChanged(route);
    return page;
}

void Navigator::animateIn(QWidget *page, Transition t, const QList<QPointer<QWidget>> &toHide,
                          const QList<QPointer<QWidget>> &toDelete)
{
    // Guarded pointers are captured by value, so a page deleted in the meantime is skipped.
    auto finish = [toHide, toDelete]() {
        for (const QPointer<QWidget> &w : toHide)
            if (w)
                w->hide();
        for (const QPointer<QWidget> &w : toDelete)
            if (w)
                w->deleteLater();
    };
    page->show();
    page->raise();
    // With no transition, or while the navigator is not shown, the cleanup runs at once; the new
    // page is already raised.
    if (t == Transition::None || !isVisible()) {
        finish();
        return;
    }
    QPropertyAnimation *anim = nullptr;
    if (t == Transition::SlideUp) {
        anim = new QPropertyAnimation(page, "pos", page);
        anim->setStartValue(QPoint(0, height()));
        anim->setEndValue(QPoint(0, 0));
        anim->setEasingCurve(QEasingCurve::OutCubic);
        // The page starts one navigator height down, e.g. at y 600 in a 600-pixel-high navigator,
        // and slides to 0.
        page->move(0, height());
    } else {
        auto *effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
        anim = new QPropertyAnimation(effect, "opacity", page);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // Clearing the effect when done also deletes it, so the finished page paints without an
        // opacity pass.
        QObject::connect(anim, &QAbstractAnimation::finished, page, [page]() { page->setGraphicsEffect(nullptr); });
    }
    anim->setDuration(kTransitionMs);
    QObject::connect(anim, &QAbstractAnimation::finished, this, [this, finish, page]() {
        finish();
        // Geometry is reset after the animation in case the navigator was resized while the page
        // was moving.
        page->setGeometry(rect());
    });
    // DeleteWhenStopped frees the animation when it ends; it is also parented to the page, so it
    // goes with the page if that is destroyed first.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *Navigator::pushPage(const QString &name, QWidget *page, Transition transition)
{
    if (!page)
        return nullptr;
    // Unlike open(), no route table or middleware is used, and nothing is removed from the stack.
    page->setParent(this);
    page->setGeometry(rect());
    page->setProperty("route", name);
    const QString previous = currentRoute();
    QList<QPointer<QWidget>> toHide;
    for (const Entry &e : std::as_const(m_stack))
        toHide.append(e.page);
    m_stack.append({name, page});
    m_lastTransition = transition;
    animateIn(page, transition, toHide, {});
    m_observer.didPush(name, previous);
    Q_EMIT routeChanged(name);
    return page;
}

bool Navigator::pop()
{
    // The bottom page is never popped, so pop() can never empty the stack.
    if (m_stack.size() <= 1)
        return false;
    const Entry top = m_stack.takeLast();
    if (top.page)
        top.page->deleteLater();
    // The page below was only hidden by the push, so it is reshown and raised over the outgoing
    // page, which is deleted later.
    const Entry &now = m_stack.last();
    if (now.page) {
        now.page->setGeometry(rect());
        now.page->show();
        now.page->raise();
    }
    m_observer.didPop(top.name, now.name);
    Q_EMIT routeChanged(now.name);
    return true;
}

QString Navigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

QWidget *Navigator::currentPage() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().page.data();
}

QStringList Navigator::stack() const
{
    QStringList out;
    for (const Entry &e : m_stack)
        out.append(e.name);
    return out;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    // Every page, hidden or not, follows the navigator's size, so a page revealed by pop already
    // fits.
    for (const Entry &e : std::as_const(m_stack))
        if (e.page)
            e.page->setGeometry(rect());
    QWidget::resizeEvent(event);
}
