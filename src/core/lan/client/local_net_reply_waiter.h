#pragma once

// One awaited reply of the terminal: completed at most once, by its frame, a reset or nothing (its time
// limit). The waiting coroutine holds it by shared pointer, so whoever completes it may drop theirs.

#include "state/signal_wait.h"

#include <QObject>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace mesavo::lan {

class LocalNetReplySignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

template <typename T>
class LocalNetReplyWaiter {
public:
    bool isOpen() const { return !m_done; }
    // How many callers wait on it now; the last one to give up closes it.
    int waiting = 0;
    // False when it was already completed.
    bool complete(T value)
    {
        if (m_done)
            return false;
        m_done = true;
        m_value = std::move(value);
        Q_EMIT m_signal.settled();
        return true;
    }
    // Closes it without a value: its caller gave up, or the link went away.
    void abandon() { m_done = true; }
    bool completeEmpty()
    {
        if (m_done)
            return false;
        m_done = true;
        Q_EMIT m_signal.settled();
        return true;
    }

    // The value, or none when the limit passed first or it was completed empty. At the limit the waiter
    // stays open: its owner abandons it, another caller waiting on it keeps waiting.
    static QCoro::Task<std::optional<T>> wait(std::shared_ptr<LocalNetReplyWaiter> waiter, std::chrono::milliseconds limit)
    {
        if (waiter->isOpen())
            co_await awaitSignal(&waiter->m_signal, &LocalNetReplySignal::settled, {.limit = limit});
        std::optional<T> out = waiter->m_value;
        co_return out;
    }

private:
    bool m_done = false;
    std::optional<T> m_value;
    LocalNetReplySignal m_signal;
};

} // namespace mesavo::lan
