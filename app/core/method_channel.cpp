/*
 * Connects two endpoints by channel name through one static table shared by every MethodChannel
 * object: each side registers one handler, and a call finds the opposite side's handler when the
 * queued call runs, not when it is posted. Both the call and its reply are posted to the
 * application object's event queue, so neither runs inside the caller's stack. MethodResponder
 * copies share one State, which allows a single reply, and call() wraps invokeMethod as a QCoro
 * task.
 */
#include "core/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {
struct Endpoints {
    MethodHandler app;
    MethodHandler native;
};
QHash<QString, Endpoints> &channels()
{
    static QHash<QString, Endpoints> c;
    return c;
}
// Without a QCoreApplication the function runs immediately, so calls and replies then happen
// synchronously.
void post(std::function<void()> f)
{
    QObject *ctx = QCoreApplication::instance();
    if (!ctx) {
        f();
        return;
    }
    QMetaObject::invokeMethod(ctx, std::move(f), Qt::QueuedConnection);
}
}

struct MethodResponder::State {
    std::function<void(MethodReply)> deliver;
    bool done = false;
    // Runs when the last MethodResponder copy goes away, so a handler that drops its responder
    // unanswered still produces a not-implemented reply.
    ~State()
    {
        if (!done && deliver)
            deliver(MethodReply::notImplemented());
    }
};

MethodResponder::MethodResponder(std::function<void(MethodReply)> deliver)
    : m_state(std::make_shared<State>())
{
    m_state->deliver = std::move(deliver);
}

void MethodResponder::reply(MethodReply r) const
{
    if (m_state->done)
        return;
    m_state->done = true;
    if (m_state->deliver)
        m_state->deliver(std::move(r));
}

bool MethodResponder::answered() const
{
    return m_state->done;
}

MethodChannel::MethodChannel(QString name, Side side) : m_name(std::move(name)), m_side(side) {}

MethodChannel::~MethodChannel() = default;

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    Endpoints &e = channels()[m_name];
    (m_side == Side::App ? e.app : e.native) = std::move(handler);
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 std::function<void(const MethodReply &)> done) const
{
    const QString name = m_name;
    const Side target = m_side == Side::App ? Side::Native : Side::App;
    auto deliver = [done](MethodReply r) {
        if (done)
            post([done, r = std::move(r)]() { done(r); });
    };
    post([name, target, method, arguments, deliver]() {
        // value() copies the endpoints, so replacing or removing a handler while it runs leaves
        // this call's copy intact; an unknown name gives empty handlers.
        const Endpoints e = channels().value(name);
        const MethodHandler &h = target == Side::Native ? e.native : e.app;
        if (!h) {
            deliver(MethodReply::notImplemented());
            return;
        }
        h(method, arguments, MethodResponder(deliver));
    });
}

namespace {
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    MethodReply reply;
    bool finished = false;
Q_SIGNALS:
    void done();
};
}

QCoro::Task<MethodReply> MethodChannel::call(QString method, QVariant arguments) const
{
    auto waiter = std::make_shared<ReplyWaiter>();
    invokeMethod(method, arguments, [waiter](const MethodReply &r) {
        waiter->reply = r;
        waiter->finished = true;
        Q_EMIT waiter->done();
    });
    // With no QCoreApplication the reply arrives synchronously inside invokeMethod, before any
    // await; the finished flag avoids waiting for a signal that has already fired.
    if (!waiter->finished)
        co_await qCoro(waiter.get(), &ReplyWaiter::done);
    co_return waiter->reply;
}

#include "method_channel.moc"
