#pragma once

#include "models/local_date_time.h"

#include <atomic>
#include <memory>

namespace mesavo {

// The one source of "now" for the core. Code asks Clock::now() (or the epoch forms), never the system clock,
// so tests can pin the time with a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;

    static LocalDateTime now();
    static qint64 currentEpochMilliseconds();
    static qint64 currentEpochMicroseconds();

    // The clock in use; the system clock unless a test installed another one.
    static std::shared_ptr<Clock> instance();
    // nullptr puts the system clock back.
    static void setInstance(std::shared_ptr<Clock> clock);

    // Microseconds since the epoch (UTC) as this clock sees them.
    virtual qint64 epochMicroseconds() const;
};

// A clock that stands still until it is told to move.
class ManualClock : public Clock {
public:
    explicit ManualClock(LocalDateTime start) : m_epochUs(start.toEpochMicroseconds()) {}
    void setNow(LocalDateTime now) { m_epochUs = now.toEpochMicroseconds(); }
    void setEpochMicroseconds(qint64 us) { m_epochUs = us; }
    void advance(std::chrono::microseconds by) { m_epochUs += by.count(); }
    qint64 epochMicroseconds() const override { return m_epochUs; }

private:
    std::atomic<qint64> m_epochUs;
};

// Installs a ManualClock for one scope (typically one test) and puts the previous clock back afterwards.
class ScopedManualClock {
public:
    explicit ScopedManualClock(LocalDateTime start);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& clock() { return *m_clock; }

private:
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<Clock> m_previous;
};

} // namespace mesavo
