/*
 * Holds one idle or sleep inhibition at a time. It tries the screen-saver inhibit on the session
 * bus first and falls back to logind's inhibitor on the system bus. A held lock is either a
 * non-zero cookie from the screen saver or a non-negative file descriptor from logind. isHeld()
 * checks both, and release() undoes whichever is set, so acquire and release can be called
 * repeatedly.
 */
#include "session/wake_lock.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include "core/logger.h"

bool WakeLock::acquire(const QString &reason)
{
    // A second acquire keeps the existing lock instead of stacking another inhibit.
    if (isHeld())
        return true;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        QDBusInterface ss(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), session);
        if (ss.isValid()) {
            QDBusReply<uint> r = ss.call(QStringLiteral("Inhibit"), QStringLiteral("Talvion Remote"), reason);
            // A cookie of zero counts as failure because zero is the "not held" value of m_cookie.
            if (r.isValid() && r.value() != 0) {
                m_cookie = r.value();
                return true;
            }
        }
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), system);
        if (login.isValid()) {
            QDBusReply<QDBusUnixFileDescriptor> r =
                login.call(QStringLiteral("Inhibit"), QStringLiteral("idle:sleep"), QStringLiteral("Talvion Remote"),
                           reason, QStringLiteral("block"));
            if (r.isValid() && r.value().isValid()) {
                // The descriptor is duplicated so the inhibit outlives the reply object; logind
                // keeps the lock while a copy of the fd stays open, until close() in release().
                m_fd = ::dup(r.value().fileDescriptor());
                return m_fd >= 0;
            }
        }
    }
    appLog().w(QStringLiteral("Wake lock non disponibile"));
    return false;
}

void WakeLock::release()
{
    if (m_cookie != 0) {
        QDBusInterface ss(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
        if (ss.isValid())
            ss.call(QStringLiteral("UnInhibit"), m_cookie);
        // The cookie is cleared even when the bus call could not be made, so isHeld() turns false
        // either way.
        m_cookie = 0;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
