/*
 * Counts failures per key in a hash of entries and turns failures past the free allowance into a
 * block with a doubling delay. fail() records a failure and sets blockedUntil, retryAfterMs()
 * reads the remaining block, and prune() drops entries that are both forgotten and no longer
 * blocked.
 */
#include "rate_limiter.h"

#include <algorithm>

qint64 RateLimiter::retryAfterMs(const QString &key, qint64 nowMs) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return 0;
    if (nowMs - it->lastFailure > m_p.forgetAfterMs)
        return 0;
    return std::max<qint64>(0, it->blockedUntil - nowMs);
}

int RateLimiter::fail(const QString &key, qint64 nowMs)
{
    Entry &e = m_entries[key];
    if (e.failures > 0 && nowMs - e.lastFailure > m_p.forgetAfterMs)
        e = Entry{};
    ++e.failures;
    e.lastFailure = nowMs;
    const int over = e.failures - m_p.freeFailures;
    if (over > 0) {
        // With the default Params, the 4th failure gives over=1 and shift 0, so a 1000 ms delay;
        // the 5th gives 2000 and the 6th 4000. The shift cap of 40 and the early loop exit at
        // maxDelayMs keep the doubling from overflowing.
        const int shift = std::min(over - 1, 40);
        qint64 delay = m_p.baseDelayMs;
        for (int i = 0; i < shift && delay < m_p.maxDelayMs; ++i)
            delay *= 2;
        delay = std::min(delay, m_p.maxDelayMs);
        e.blockedUntil = nowMs + delay;
    }
    return e.failures;
}

void RateLimiter::prune(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (nowMs - it->lastFailure > m_p.forgetAfterMs && it->blockedUntil <= nowMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
