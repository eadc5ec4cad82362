/*
 * Drives AppState through opening and closing a cash session and checks what reaches the store and
 * the reminder service. The first test reads the session back through a repository on the same
 * store. The second replaces the fixture's state with one whose ports carry a CashReminderService,
 * with ReminderLog as its notifier. There the settings are saved and the state initialised before
 * the session opens, and drain() runs before the log is read.
 */
#include "../state/app_state_fixture.h"
#include "support/task_wait.h"

#include "cash/cash_reminder_service.h"
#include "models/clock.h"
#include "state/store/record_repositories.h"

namespace mesavo {
namespace {

class OpenCashSessionTest : public test::AppStateFixture {};

// The open sheet gives a note and no operator: the note is the session's, the operator stays none, in
// memory and in the store.
TEST_F(OpenCashSessionTest, NoteWithoutOperator)
{
    const ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 7, 8, 0));
    buildAndLoad();
    const auto session = test::waitOrThrow(state->openCashSession(std::nullopt, 100, QStringLiteral("Troco do dia")));
    EXPECT_FALSE(session->openedBy);
    EXPECT_EQ(session->note, QStringLiteral("Troco do dia"));
    const auto stored = CashSessionsRepository(store).load();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0].openedBy);
    EXPECT_EQ(stored[0].note, QStringLiteral("Troco do dia"));
}

// Writes down each show, schedule and cancel in call order, with the id and, for a schedule, the
// time; the texts are left out. The test compares the whole list, so an extra or reordered call
// fails.
class ReminderLog final : public CashReminderNotifier {
public:
    QStringList calls;
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> showCashReminderNow(int id, QString, QString, QString) override
    {
        calls.append(QStringLiteral("show %1").arg(id));
        co_return;
    }
    QCoro::Task<> scheduleCashReminder(int id, QString, QString, LocalDateTime at, QString) override
    {
        calls.append(QStringLiteral("schedule %1 %2").arg(id).arg(at.toIsoString()));
        co_return;
    }
    QCoro::Task<> cancelNotification(int id) override
    {
        calls.append(QStringLiteral("cancel %1").arg(id));
        co_return;
    }
};

// The state's opening schedules the session's reminders; the closing cancels all three and forgets the
// marks.
TEST_F(OpenCashSessionTest, OpeningSchedulesAndClosingCancelsTheReminders)
{
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 7, 14, 0));
    auto log = std::make_shared<ReminderLog>();
    auto service = std::make_shared<CashReminderService>(store, log);
    CashReminderSettings settings;
    settings.closingHour = 22;
    settings.closingMinute = 30;
    test::waitOrThrow(service->saveSettings(settings, std::nullopt, 0));
    auto ports = fakes.ports();
    ports.cashReminders = service;
    state = std::make_unique<AppState>(store, ports);
    QCoro::waitFor(state->initialize());
    drain();

    const auto session = test::waitOrThrow(state->openCashSession(std::nullopt, 100));
    drain();
    const auto id = [&](CashReminderType type) { return CashReminderService::notificationId(session->id, type); };
    // Opened at 14:00, the session gets its closing-time reminder at 22:30 that day and the
    // overnight one at 08:00 the next. Nothing is scheduled for duration, hence the two marks.
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("schedule %1 %2").arg(id(CashReminderType::closingTime)).arg(LocalDateTime::fromParts(2026, 3, 7, 22, 30).toIsoString()),
                                       QStringLiteral("schedule %1 %2").arg(id(CashReminderType::overnight)).arg(LocalDateTime::fromParts(2026, 3, 8, 8, 0).toIsoString())}));
    EXPECT_EQ(service->sentMarks(session->id).size(), 2);

    log->calls.clear();
    // The session closes at 16:00, before either reminder is due, so both are still pending.
    // Duration is cancelled as well, though it was not scheduled here.
    clock.clock().advance(std::chrono::hours(2));
    ASSERT_TRUE(test::waitOrThrow(state->closeCashSession(session->id, std::nullopt, 100)));
    drain();
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("cancel %1").arg(id(CashReminderType::duration)),
                                       QStringLiteral("cancel %1").arg(id(CashReminderType::overnight)),
                                       QStringLiteral("cancel %1").arg(id(CashReminderType::closingTime))}));
    EXPECT_TRUE(service->sentMarks(session->id).isEmpty());
}

} // namespace
} // namespace mesavo
