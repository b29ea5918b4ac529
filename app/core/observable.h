#pragma once
#include <QObject>
#include <memory>
#include <utility>

class ObservableNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// A value that tells its watchers when it changes. Watchers are plain
// callables bound to a context object, so they go away with it.
template<class T>
class Observable {
public:
    Observable() : m_n(std::make_unique<ObservableNotifier>()) {}
    explicit Observable(T v) : m_v(std::move(v)), m_n(std::make_unique<ObservableNotifier>()) {}
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &get() const { return m_v; }
    const T &operator()() const { return m_v; }
    void set(T v)
    {
        if (v == m_v)
            return;
        m_v = std::move(v);
        Q_EMIT m_n->changed();
    }
    // Tell the watchers even when the value compares equal (mutated in place).
    void refresh() { Q_EMIT m_n->changed(); }

    template<class F>
    QMetaObject::Connection watch(QObject *context, F &&f) const
    {
        return QObject::connect(m_n.get(), &ObservableNotifier::changed, context, std::forward<F>(f));
    }
    ObservableNotifier *notifier() const { return m_n.get(); }

private:
    T m_v{};
    std::unique_ptr<ObservableNotifier> m_n;
};
