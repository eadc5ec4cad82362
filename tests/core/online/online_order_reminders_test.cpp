#include "online/online_order_reminders.h"

#include "support/task_wait.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

namespace mesavo::online {
namespace {

using namespace std::chrono_literals;
using test::waitOrThrow;

void waitReminders(std::chrono::milliseconds ms) { waitOrThrow(QCoro::sleepFor(ms)); }

TEST(OnlineOrderRemindersTest, TicksAfterEachPeriodUntilCancelled)
{
    OnlineOrderReminders reminders(100ms);
    int ticks = 0;
    reminders.start(QStringLiteral("o-1"), [&ticks]() -> QCoro::Task<> {
        ++ticks;
        co_return;
    });
    waitReminders(50ms);
    EXPECT_EQ(ticks, 0); // the first call is one period after the start
    // A second start for a running key changes nothing.
    int other = 0;
    reminders.start(QStringLiteral("o-1"), [&other]() -> QCoro::Task<> {
        ++other;
        co_return;
    });
    waitReminders(320ms);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(other, 0);
    reminders.cancel(QStringLiteral("o-1"));
    reminders.cancel(QStringLiteral("unknown"));
    const int stopped = ticks;
    waitReminders(250ms);
    EXPECT_EQ(ticks, stopped);
    EXPECT_FALSE(reminders.contains(QStringLiteral("o-1")));
}

TEST(OnlineOrderRemindersTest, ATickIsSkippedWhileThePreviousOneRunsAndErrorsGoToTheHandler)
{
    OnlineOrderReminders reminders(50ms);
    int calls = 0;
    int errors = 0;
    reminders.start(
        QStringLiteral("slow"),
        [&calls]() -> QCoro::Task<> {
            ++calls;
            co_await QCoro::sleepFor(180ms);
            throw std::runtime_error("tick failed");
        },
        [&errors](std::exception_ptr) { ++errors; });
    waitReminders(300ms);
    // Without the skip it would be called about six times.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);
    EXPECT_GE(errors, 1);
    EXPECT_LE(errors, calls);
    reminders.cancel(QStringLiteral("slow"));
    waitReminders(250ms); // a tick still running when cancelled ends quietly
}

} // namespace
} // namespace mesavo::online
