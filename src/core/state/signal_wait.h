#pragma once

// Waiting for one emission of a signal, a wait that always ends. QCoro's qCoro(sender, signal) resumes
// through a connection that goes with the sender: when the sender is destroyed first (a reply deleted with
// its network manager, a dialog with its window), the coroutine never resumes and its frame, with all it
// holds, is never freed.
//
//   const auto done = co_await awaitSignal(reply, &QNetworkReply::finished, {.guard = m_context.get()});
//   if (!done) ... // the limit passed, or the reply or the guard is gone: touch neither
//
// It listens from the moment it is made, so it may be made before the call that emits and awaited after.
// The result is the signal's arguments (an empty tuple for none, the value for one, a tuple for more), or
// nothing when the limit passes, the sender is destroyed, or the guard (usually the waiting code's owner)
// is destroyed first, or is gone by the turn the coroutine resumes on. Code waiting on its own signal passes
// itself as the guard. A coroutine suspended on it resumes on a later turn of the event loop, never inside the
// emission or the destructor that ended the wait, so by then what was being destroyed is gone: after
// nothing, code must check its owner (a QPointer, an alive flag) before touching it. The sender and the
// guard live on the thread of the waiting coroutine.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace mesavo {

// Resumes a suspended coroutine on a later turn of the application's event loop (at once when there is no
// application object).
void resumeOnLaterTurn(std::coroutine_handle<> handle);

// Thrown by code whose awaited object went away with its owner. Not a std::exception: it passes every handler
// but catch (...), which must rethrow it rather than touch an owner that may be gone.
struct WaitAbandoned {};

struct SignalWait {
    // None when negative.
    std::chrono::milliseconds limit{-1};
    // The wait ends with nothing when this object is destroyed first.
    const QObject* guard = nullptr;
};

namespace detail {

// The tag a Q_OBJECT class adds as the last argument of a signal only it may emit: not part of the result.
template <class T, class = void>
inline constexpr bool isPrivateSignalTag = false;
template <class T>
inline constexpr bool isPrivateSignalTag<T, std::enable_if_t<std::is_class_v<class T::QPrivateSignal>>> = true;

template <typename All, typename Indexes>
struct FirstArguments;
template <typename All, std::size_t... I>
struct FirstArguments<All, std::index_sequence<I...>> {
    using type = std::tuple<std::tuple_element_t<I, All>...>;
};

template <typename Signal>
struct SignalResult;
template <typename R, typename C, typename... Args>
struct SignalResult<R (C::*)(Args...)> {
    using All = std::tuple<std::remove_cvref_t<Args>..., void>;
    static constexpr std::size_t total = sizeof...(Args);
    static constexpr bool tagged = total > 0 && isPrivateSignalTag<std::tuple_element_t<(total > 0 ? total - 1 : 0), All>>;
    static constexpr std::size_t count = total - (tagged ? 1 : 0);
    using Tuple = typename FirstArguments<All, std::make_index_sequence<count>>::type;
    // None: an empty tuple; one: the value; more: a tuple.
    using type = std::conditional_t<count == 1, std::tuple_element_t<0, All>, Tuple>;
};

template <typename Result, std::size_t Count, typename Arguments, std::size_t... I>
Result resultFrom(Arguments&& arguments, std::index_sequence<I...>)
{
    if constexpr (Count == 1)
        return Result(std::get<0>(arguments));
    else
        return Result(std::get<I>(arguments)...);
}

} // namespace detail

template <typename Result, std::size_t Count>
class SignalAwaiter {
public:
    template <typename Sender, typename Signal>
    SignalAwaiter(Sender* sender, Signal signal, SignalWait wait) : m_state(std::make_shared<State>())
    {
        if (!sender) {
            m_state->done = true;
            return;
        }
        std::weak_ptr<State> weak = m_state;
        const auto end = [weak] {
            if (auto state = weak.lock())
                state->finish();
        };
        m_state->connections.push_back(QObject::connect(
            sender, signal, sender,
            [weak](const auto&... args) {
                if (auto state = weak.lock(); state && !state->done) {
                    state->result.emplace(detail::resultFrom<Result, Count>(std::forward_as_tuple(args...),
                                                                            std::make_index_sequence<Count>()));
                    state->finish();
                }
            },
            Qt::DirectConnection));
        m_state->connections.push_back(QObject::connect(sender, &QObject::destroyed, end));
        if (wait.guard) {
            m_state->guarded = true;
            m_state->guard = const_cast<QObject*>(wait.guard);
            m_state->connections.push_back(QObject::connect(wait.guard, &QObject::destroyed, end));
        }
        if (wait.limit.count() >= 0) {
            m_state->limit = std::make_unique<QTimer>();
            m_state->limit->setSingleShot(true);
            QObject::connect(m_state->limit.get(), &QTimer::timeout, end);
            m_state->limit->start(wait.limit);
        }
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { m_state->waiting = waiting; }
    // A guard gone between the signal and this later turn (an owner destroyed right after it emitted) ends the
    // wait with nothing too: its code must not run on into it.
    std::optional<Result> await_resume()
    {
        if (m_state->guarded && !m_state->guard)
            return std::nullopt;
        return std::move(m_state->result);
    }

private:
    struct State {
        std::coroutine_handle<> waiting;
        std::optional<Result> result;
        bool done = false;
        std::vector<QMetaObject::Connection> connections;
        std::unique_ptr<QTimer> limit;
        bool guarded = false;
        QPointer<QObject> guard;

        void finish()
        {
            if (done)
                return;
            done = true;
            for (const auto& connection : connections)
                QObject::disconnect(connection);
            if (limit)
                limit->stop();
            if (waiting)
                resumeOnLaterTurn(waiting);
        }
        // A wait dropped before it ends (never awaited, or its frame destroyed) resumes no one.
        ~State()
        {
            for (const auto& connection : connections)
                QObject::disconnect(connection);
        }
    };

    std::shared_ptr<State> m_state;
};

// See the top of this header.
template <typename Sender, typename Signal>
    requires std::is_base_of_v<QObject, Sender>
auto awaitSignal(Sender* sender, Signal signal, SignalWait wait = {})
{
    using Result = detail::SignalResult<Signal>;
    return SignalAwaiter<typename Result::type, Result::count>(sender, signal, wait);
}

} // namespace mesavo
