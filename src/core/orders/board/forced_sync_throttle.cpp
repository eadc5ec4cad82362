/*
 * Runs the sync callback at once when a full window has passed since the last run, and otherwise
 * arms one single-shot timer for the rest of the window.
 */
#include "orders/board/forced_sync_throttle.h"

#include "models/clock.h"

#include <algorithm>

namespace mesavo {

ForcedSyncThrottle::ForcedSyncThrottle(std::function<void()> sync, QObject* parent)
    : QObject(parent), m_sync(std::move(sync))
{
    m_trailing.setSingleShot(true);
    connect(&m_trailing, &QTimer::timeout, this, &ForcedSyncThrottle::fire);
}

void ForcedSyncThrottle::request()
{
    const qint64 elapsed = Clock::currentEpochMicroseconds() - m_lastUs;
    if (elapsed >= kWindowUs) {
        m_trailing.stop();
        fire();
        return;
    }
    // Rounded up so the timer does not aim short of the window's end: 398500 us elapsed leaves
    // 1500 us, which gives 2 ms. Later requests join the timer already running.
    if (!m_trailing.isActive())
        m_trailing.start(int(std::max<qint64>(1, (kWindowUs - elapsed + 999) / 1000)));
}

void ForcedSyncThrottle::fire()
{
    // Stamped before the callback runs, so a request made from inside it waits for the next
    // window.
    m_lastUs = Clock::currentEpochMicroseconds();
    ++m_count;
    if (m_sync)
        m_sync();
}

} // namespace mesavo
