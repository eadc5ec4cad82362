/*
 * Holds the process-wide clock behind one mutex and derives every form of "now" from its
 * microseconds, so replacing the clock shifts them all together.
 */
#include "models/clock.h"

#include <chrono>
#include <mutex>

namespace mesavo {

namespace {
std::mutex& clockMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<Clock>& installedClock()
{
    static std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    return clock;
}
} // namespace

qint64 Clock::epochMicroseconds() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<Clock> Clock::instance()
{
    std::lock_guard lock(clockMutex());
    // The pointer is copied under the lock, so a caller's clock stays alive even if another is
    // installed meanwhile.
    return installedClock();
}

void Clock::setInstance(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(clockMutex());
    installedClock() = clock ? std::move(clock) : std::make_shared<Clock>();
}

qint64 Clock::currentEpochMicroseconds() { return instance()->epochMicroseconds(); }

qint64 Clock::currentEpochMilliseconds()
{
    const qint64 us = currentEpochMicroseconds();
    // Rounds down before the epoch too, where plain division would round towards zero: -1 µs gives
    // -1 ms, -1000 gives -1, -1001 gives -2.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

LocalDateTime Clock::now() { return LocalDateTime::fromEpochMicroseconds(currentEpochMicroseconds()); }

ScopedManualClock::ScopedManualClock(LocalDateTime start)
    : m_clock(std::make_shared<ManualClock>(start))
    , m_previous(Clock::instance())
{
    // m_previous was read in the initialiser list, before this call replaces the installed clock.
    Clock::setInstance(m_clock);
}

ScopedManualClock::~ScopedManualClock() { Clock::setInstance(m_previous); }

} // namespace mesavo
