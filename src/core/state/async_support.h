#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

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

// The same for work whose errors are the caller's to read: an exception fn throws reaches the awaiting
// coroutine as thrown (a future would wrap it), and the result is moved to it, never copied (awaiting a
// future hands over a copy, and some results are a whole backup's payload).
template <typename Fn>
auto runOffThreadRethrowing(Fn fn) -> QCoro::Task<decltype(fn())>
{
    using Result = decltype(fn());
    struct Outcome {
        std::shared_ptr<Result> value;
        std::exception_ptr error;
    };
    auto future = QtConcurrent::run([fn = std::move(fn)]() mutable -> Outcome {
        try {
            return {std::make_shared<Result>(fn()), nullptr};
        } catch (...) {
            return {nullptr, std::current_exception()};
        }
    });
    co_await future;
    const Outcome outcome = future.result();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// fn(0) .. fn(n - 1) on the worker pool, in chunks, while the caller waits without running the event loop;
// the results in index order. For many independent records read or written at once: fn may only read what
// the others read, and an exception it throws reaches the caller.
template <typename Fn>
auto mapIndexesInParallel(size_t n, Fn fn) -> std::vector<decltype(fn(size_t(0)))>
{
    using Out = decltype(fn(size_t(0)));
    constexpr size_t chunk = 512;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < n; i += chunk)
        ranges.emplace_back(i, std::min(n, i + chunk));
    auto parts = QtConcurrent::blockingMapped<QList<std::vector<Out>>>(ranges, [&fn](const std::pair<size_t, size_t>& r) {
        std::vector<Out> out;
        out.reserve(r.second - r.first);
        for (size_t i = r.first; i < r.second; ++i)
            out.push_back(fn(i));
        return out;
    });
    std::vector<Out> all;
    all.reserve(n);
    for (auto& part : parts)
        for (auto& value : part)
            all.push_back(std::move(value));
    return all;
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
