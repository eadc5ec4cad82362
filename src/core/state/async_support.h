#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <utility>

namespace mesavo {

// One turn of the event loop (a zero-length timer), so the window stays responsive between steps.
inline QCoro::Task<> yieldToEventLoop() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

// Runs fn on a worker thread and hands its result back to the awaiting coroutine on the UI thread. fn must
// share nothing with the loop: it gets its inputs by value and returns plain values.
template <typename Fn>
auto runOffThread(Fn fn) -> QCoro::Task<decltype(fn())>
{
    auto future = QtConcurrent::run(std::move(fn));
    co_await future;
    co_return future.result();
}

// Yields to the event loop while a long loop builds records, at most once per time slice: a turn per few
// entries would cost more than the work itself with 100,000 entries, while a few milliseconds of work per
// turn keeps the window responsive.
class LoopYielder {
public:
    explicit LoopYielder(int everyEntries = 10, int sliceMs = 8) : m_every(everyEntries), m_sliceMs(sliceMs)
    {
        m_timer.start();
    }
    // True after the entries at positions every-1, 2*every-1, ... once the time slice is used up.
    bool due(qsizetype index)
    {
        if ((index + 1) % m_every != 0 || m_timer.elapsed() < m_sliceMs)
            return false;
        ++m_yields;
        m_timer.restart();
        return true;
    }
    int yields() const { return m_yields; }

private:
    int m_every;
    int m_sliceMs;
    int m_yields = 0;
    QElapsedTimer m_timer;
};

} // namespace mesavo
