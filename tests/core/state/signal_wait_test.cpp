/*
 * Checks how a coroutine waiting for a Qt signal goes on: with the signal's arguments, or with
 * nothing when the sender or guard is destroyed or the time runs out. Small coroutines wait and
 * write what they saw into variables owned by the test, which ends the wait and then runs the
 * event loop until the result appears. With a live sender, the coroutine must resume from the
 * event loop and not inside the call that ended its wait.
 */
#include <gtest/gtest.h>

#include "state/signal_wait.h"

#include <QCoroTask>
#include <QItemSelectionModel>
#include <QStringListModel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace mesavo {
namespace {

// What the waiting coroutine saw when it went on.
struct Seen {
    bool resumed = false;
    bool signalled = false;
    QString name;
    // The coroutine went on while the call that ended its wait (an emission, a delete) was still running.
    bool duringTheEnding = false;
};

// Runs up to the co_await as soon as it is called. The references are not copied into the frame,
// so the caller's variables have to outlive the wait; `ending` is a reference so that its value is
// read at the moment of resuming.
QCoro::Task<> waitForName(QObject* sender, SignalWait wait, Seen& seen, const bool& ending, std::weak_ptr<int>& frame)
{
    auto held = std::make_shared<int>(0); // freed with the frame
    // A weak pointer does not keep the value alive, so it expires exactly when the coroutine's
    // locals are released.
    frame = held;
    const auto name = co_await awaitSignal(sender, &QObject::objectNameChanged, wait);
    seen.resumed = true;
    seen.duringTheEnding = ending;
    // The empty optional tells an ended wait apart from a signal that carried an empty name.
    seen.signalled = name.has_value();
    if (name)
        seen.name = *name;
}

TEST(SignalWait, EndsWithTheArgumentsOrWithNothingAndAlwaysFreesTheFrame)
{
    // An `end` function that deletes an object also sets its pointer to null, so the deletes at
    // the end of the loop do nothing for it.
    struct Objects {
        QObject* sender = nullptr;
        QObject* guard = nullptr;
    };
    struct Case {
        const char* what;
        std::chrono::milliseconds limit;
        bool withGuard;
        std::function<void(Objects&)> end; // run while `ending` is set
        bool signalled;
        QString name;
    };
    // The limit of 20 ms is the only thing that ends its case, as its `end` does nothing. In the
    // case where the sender dies after emitting, the name must already have been kept at the
    // emission, because by the time the coroutine resumes there is no sender to ask.
    const std::vector<Case> cases = {
        {"the signal", std::chrono::milliseconds(-1), true, [](Objects& o) { o.sender->setObjectName(QStringLiteral("mesa 5")); },
         true, QStringLiteral("mesa 5")},
        {"the sender destroyed", std::chrono::milliseconds(-1), false, [](Objects& o) { delete std::exchange(o.sender, nullptr); },
         false, {}},
        {"the guard destroyed", std::chrono::milliseconds(-1), true, [](Objects& o) { delete std::exchange(o.guard, nullptr); },
         false, {}},
        {"the limit", std::chrono::milliseconds(20), false, [](Objects&) {}, false, {}},
        {"the signal, then the sender destroyed before the next turn", std::chrono::milliseconds(-1), false,
         [](Objects& o) {
             o.sender->setObjectName(QStringLiteral("balcão"));
             delete std::exchange(o.sender, nullptr);
         },
         true, QStringLiteral("balcão")},
        // The owner went right after the signal: its code must not run on into it.
        {"the guard destroyed after the signal", std::chrono::milliseconds(-1), true,
         [](Objects& o) {
             o.sender->setObjectName(QStringLiteral("caixa"));
             delete std::exchange(o.guard, nullptr);
         },
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Objects objects{new QObject, c.withGuard ? new QObject : nullptr};
        Seen seen;
        bool ending = false;
        std::weak_ptr<int> frame;
        auto task = waitForName(objects.sender, SignalWait{c.limit, objects.guard}, seen, ending, frame);
        ASSERT_FALSE(seen.resumed);
        // The flag is set only while `end` runs. A coroutine resumed inside the emission or the
        // delete would copy true into duringTheEnding.
        ending = true;
        c.end(objects);
        ending = false;
        EXPECT_FALSE(seen.resumed) << "resumed inside the call that ended the wait";
        // Runs the event loop for up to two seconds, which gives the postponed resumption its
        // turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.resumed; }, 2000));
        EXPECT_FALSE(seen.duringTheEnding);
        EXPECT_EQ(seen.signalled, c.signalled);
        EXPECT_EQ(seen.name, c.name);
        // `task` is still in scope, so the locals were released because the coroutine finished,
        // not because its handle was destroyed.
        EXPECT_TRUE(frame.expired());
        delete objects.sender;
        delete objects.guard;
    }
}

// QPointer turns null when its object is deleted, so the wait starts on a null sender. It must
// finish within the call itself: no event loop runs before the checks.
TEST(SignalWait, ASenderAlreadyGoneEndsTheWaitAtOnce)
{
    QPointer<QObject> gone(new QObject);
    delete gone.data();
    Seen seen;
    const bool ending = false;
    std::weak_ptr<int> frame;
    auto task = waitForName(gone.data(), {}, seen, ending, frame);
    EXPECT_TRUE(seen.resumed);
    EXPECT_FALSE(seen.signalled);
    EXPECT_TRUE(frame.expired());
}

QCoro::Task<> waitForCurrent(QItemSelectionModel* selection, std::optional<std::tuple<QModelIndex, QModelIndex>>& seen)
{
    seen = co_await awaitSignal(selection, &QItemSelectionModel::currentChanged);
}

QCoro::Task<> waitForTimeout(QTimer* timer, std::optional<std::tuple<>>& seen)
{
    seen = co_await awaitSignal(timer, &QTimer::timeout);
}

// A signal with one argument gives the bare value, one with several gives a tuple, and one with
// none gives an empty tuple, whose presence alone says that it fired.
TEST(SignalWait, ResultsTakeTheSignalsShape)
{
    static_assert(std::is_same_v<decltype(awaitSignal(std::declval<QObject*>(), &QObject::objectNameChanged).await_resume()),
                                 std::optional<QString>>);
    static_assert(std::is_same_v<decltype(awaitSignal(std::declval<QTimer*>(), &QTimer::timeout).await_resume()),
                                 std::optional<std::tuple<>>>);

    QStringListModel model(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    QItemSelectionModel selection(&model);
    std::optional<std::tuple<QModelIndex, QModelIndex>> current;
    auto waitingForCurrent = waitForCurrent(&selection, current);
    // NoUpdate moves the current index without selecting anything. The signal carries the new
    // index and then the previous one, which is invalid because nothing was current before.
    selection.setCurrentIndex(model.index(1), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return current.has_value(); }, 2000));
    EXPECT_EQ(std::get<0>(*current).row(), 1);
    EXPECT_FALSE(std::get<1>(*current).isValid());

    QTimer timer;
    timer.setSingleShot(true);
    std::optional<std::tuple<>> fired;
    auto waitingForTimeout = waitForTimeout(&timer, fired);
    // Started only after the wait is in place; with an interval of 0 it fires on a coming turn of
    // the event loop.
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired.has_value(); }, 2000));
}

} // namespace
} // namespace mesavo
