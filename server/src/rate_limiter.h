#pragma once
#include <QHash>
#include <QString>

// Counts failed attempts per key (a target ID, a source address, a user name).
// After `freeFailures` failures each further one blocks the key for
// baseDelayMs * 2^(n-1), capped at maxDelayMs. Keys are forgotten after
// forgetAfterMs without failures.
class RateLimiter {
public:
    struct Params {
        int freeFailures = 3;
        qint64 baseDelayMs = 1000;
        qint64 maxDelayMs = 900000;
        qint64 forgetAfterMs = 3600000;
    };
    RateLimiter() = default;
    explicit RateLimiter(const Params &p) : m_p(p) {}
    void setParams(const Params &p) { m_p = p; }

    // Milliseconds until the key may try again (0: allowed now).
    qint64 retryAfterMs(const QString &key, qint64 nowMs) const;
    // Records a failure; returns the failure count.
    int fail(const QString &key, qint64 nowMs);
    void reset(const QString &key) { m_entries.remove(key); }
    int failures(const QString &key) const { return m_entries.value(key).failures; }
    void prune(qint64 nowMs);
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        int failures = 0;
        qint64 blockedUntil = 0;
        qint64 lastFailure = 0;
    };
    Params m_p;
    QHash<QString, Entry> m_entries;
};
