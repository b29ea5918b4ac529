#pragma once
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

// One reply to a method call: a value, an error, or not implemented.
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    bool ok() const { return kind == Kind::Success; }
    static MethodReply success(QVariant v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodReply error(QString code, QString message = {}, QVariant details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {}; }
};

// Handed to a method handler; answers the call exactly once. Further answers
// are ignored, and a responder dropped without an answer replies
// not-implemented so no caller waits forever.
class MethodResponder {
public:
    explicit MethodResponder(std::function<void(MethodReply)> deliver);
    void success(QVariant v = {}) const { reply(MethodReply::success(std::move(v))); }
    void error(QString code, QString message = {}, QVariant details = {}) const
    {
        reply(MethodReply::error(std::move(code), std::move(message), std::move(details)));
    }
    void notImplemented() const { reply(MethodReply::notImplemented()); }
    void reply(MethodReply r) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, const MethodResponder &result)>;

// A named in-process channel between the application and a native side (the
// runner or a plug-in). Each side installs one handler; a call from one side
// reaches the other side's handler on the next turn of the event loop, and
// the reply comes back asynchronously as well.
class MethodChannel {
public:
    enum class Side { App, Native };
    MethodChannel(QString name, Side side);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }
    // Installs (or with an empty function removes) this side's handler.
    void setMethodCallHandler(MethodHandler handler);
    // Calls the other side; `done` (optional) receives the one reply.
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      std::function<void(const MethodReply &)> done = {}) const;
    QCoro::Task<MethodReply> call(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    Side m_side;
};
