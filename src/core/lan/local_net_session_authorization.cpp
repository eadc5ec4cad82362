/*
 * Keeps two in-memory time rules: session grants that end at an epoch instant, and a per-address
 * queue that spaces out hellos after wrong PINs. In the queue, reserve() books a turn and
 * recordFailure() later settles it and lengthens the next gap.
 */
#include "lan/local_net_session_authorization.h"

#include "models/clock.h"

#include <algorithm>

namespace mesavo::lan {

void LocalNetWaiterSessionAuthorization::grant(const QString& clientId, std::chrono::microseconds duration)
{
    m_expiry.insert(clientId, Clock::currentEpochMicroseconds() + duration.count());
}

bool LocalNetWaiterSessionAuthorization::isValid(const QString& clientId)
{
    const auto it = m_expiry.constFind(clientId);
    if (it == m_expiry.constEnd())
        return false;
    if (Clock::currentEpochMicroseconds() < *it)
        return true;
    m_expiry.remove(clientId);
    return false;
}

std::chrono::milliseconds PinAttemptThrottle::penalty(int failures) const
{
    std::chrono::milliseconds delay = m_base;
    // With a base of 1 s and a ceiling of 30 s, 1 to 6 failures give 1, 2, 4, 8, 16 and 30 s.
    // Stopping at the ceiling keeps a large count from overflowing the delay.
    for (int i = 1; i < failures && delay < m_ceiling; ++i)
        delay *= 2;
    return std::min(delay, m_ceiling);
}

std::chrono::milliseconds PinAttemptThrottle::reserve(const QString& address, TimePoint now)
{
    auto it = m_entries.find(address);
    if (it == m_entries.end())
        return std::chrono::milliseconds(0);
    if (now - it->lastFailure > m_forgetAfter && it->nextSlot <= now) {
        m_entries.erase(it);
        return std::chrono::milliseconds(0);
    }
    // After one failure at 0 s with a base of 1 s, two hellos arriving at once wait 1 s and 3 s,
    // since the first one pushes the next slot on by penalty(2).
    const TimePoint slot = std::max(now, it->nextSlot);
    ++it->waiting;
    it->nextSlot = slot + penalty(it->failures + it->waiting);
    return std::chrono::ceil<std::chrono::milliseconds>(slot - now);
}

void PinAttemptThrottle::recordFailure(const QString& address, TimePoint now)
{
    Entry& e = m_entries[address];
    ++e.failures;
    // A hello from an address without a record reserved no slot, so the count may already be 0
    // here.
    e.waiting = std::max(0, e.waiting - 1);
    e.lastFailure = now;
    e.nextSlot = std::max(e.nextSlot, now + penalty(e.failures));
}

} // namespace mesavo::lan
