#pragma once
#include <QString>

// Keeps the machine from going idle/sleeping while a remote operator controls
// it: a freedesktop inhibit on the session bus (screen saver), else logind's
// idle inhibitor on the system bus. Failures are logged and ignored.
class WakeLock {
public:
    WakeLock() = default;
    ~WakeLock() { release(); }
    WakeLock(const WakeLock &) = delete;
    WakeLock &operator=(const WakeLock &) = delete;

    bool acquire(const QString &reason);
    void release();
    bool isHeld() const { return m_cookie != 0 || m_fd >= 0; }

private:
    unsigned m_cookie = 0;
    int m_fd = -1;
};
