/*
 * Exercises the cash reminder service against a real preference store and a fake notifier, with
 * the time pinned by a manual clock wherever the service reads it. Each test saves settings or
 * syncs an open session, waits for the task to finish, then checks what reached the notifier and
 * what was left in the store. The fixed session id links the tests: the literal notification ids
 * are derived from it, and the sent marks are looked up under it. Clock and settings must be in
 * place before a sync, because together they decide whether a reminder is due or still ahead.
 */
#include "cash/cash_reminder_service.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mesavo {
namespace {

LocalDateTime at(int day, int hour, int minute = 0) { return LocalDateTime::fromParts(2026, 3, day, hour, minute); }

// Keeps one list for all kinds of call, so their relative order survives. The unnamed string
// parameters are dropped, so no test here can check them.
class RecordingNotifier : public CashReminderNotifier {
public:
    struct Call {
        QString what; // "show", "schedule", "cancel"
        int id = 0;
        // Set for "schedule" alone; "show" and "cancel" leave it empty.
        std::optional<LocalDateTime> at;
        QString body;
    };
    QList<Call> calls;
    // When set, scheduling throws before the call is recorded, so a refused reminder leaves no
    // trace in calls.
    bool failSchedule = false;

    // The co_return is what makes this empty body a coroutine; without it no task would be
    // returned.
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> showCashReminderNow(int id, QString, QString body, QString) override
    {
        calls.append({QStringLiteral("show"), id, std::nullopt, body});
        co_return;
    }
    QCoro::Task<> scheduleCashReminder(int id, QString, QString body, LocalDateTime when, QString) override
    {
        // Thrown inside a coroutine, the exception is stored in the task and reaches the service
        // only when it awaits that task.
        if (failSchedule)
            throw std::runtime_error("refused");
        calls.append({QStringLiteral("schedule"), id, when, body});
        co_return;
    }
    QCoro::Task<> cancelNotification(int id) override
    {
        calls.append({QStringLiteral("cancel"), id, std::nullopt, {}});
        co_return;
    }
    QList<Call> only(const QString& what) const
    {
        QList<Call> result;
        for (const auto& c : calls)
            if (c.what == what)
                result.append(c);
        return result;
    }
};

class CashReminderServiceTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the store needs the directory's path, and the
    // service needs both the store and the notifier. Reordering them would use a member before it
    // is constructed.
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    CashReminderService service{store, notifier};

    static CashSession openedAt(LocalDateTime when)
    {
        CashSession session;
        // The expected notification ids and the sentMarks lookups depend on this exact id;
        // changing it breaks them together.
        session.id = QStringLiteral("abc");
        session.openedAt = when;
        return session;
    }
    // Leaves enabled at its default, which is true; a test that wants reminders off clears it
    // afterwards.
    static CashReminderSettings settings(int hours, std::optional<int> closingHour, int closingMinute, bool overnight)
    {
        CashReminderSettings s;
        s.firstWarningHours = hours;
        s.closingHour = closingHour;
        s.closingMinute = closingMinute;
        s.overnightEnabled = overnight;
        return s;
    }
};

TEST_F(CashReminderServiceTest, NotificationIds)
{
    // For one session the three ids differ by 100000000 per type, so each reminder can be
    // cancelled without touching the others. The literals pin the derivation: a changed id could
    // no longer cancel a notification scheduled under the old one.
    EXPECT_EQ(CashReminderService::notificationId(QStringLiteral("abc"), CashReminderType::duration), 540920331);
    EXPECT_EQ(CashReminderService::notificationId(QStringLiteral("abc"), CashReminderType::overnight), 640920331);
    EXPECT_EQ(CashReminderService::notificationId(QStringLiteral("abc"), CashReminderType::closingTime), 740920331);
}

TEST_F(CashReminderServiceTest, FutureCandidates)
{
    const struct {
        const char* name;
        // Also passed as the current time, so every reminder of the session still lies ahead.
        LocalDateTime opened;
        // Warning hours, closing hour, closing minute, overnight. In "late night" 23:00 plus 8
        // hours gives 07:00, one hour from the overnight 08:00, so the duration reminder is
        // dropped. In "closing before opening" 00:15 has already passed at 00:30, so closing moves
        // to the next day.
        CashReminderSettings settings;
        QList<std::pair<CashReminderType, LocalDateTime>> expected;
    } cases[] = {
        // 22:00 lies 30 minutes from the stronger 22:30.
        {"afternoon", at(7, 14), settings(8, 22, 30, true),
         {{CashReminderType::closingTime, at(7, 22, 30)}, {CashReminderType::overnight, at(8, 8)}}},
        {"late night", at(7, 23), settings(8, std::nullopt, 0, true), {{CashReminderType::overnight, at(8, 8)}}},
        {"closing before opening", at(7, 0, 30), settings(8, 0, 15, false),
         {{CashReminderType::duration, at(7, 8, 30)}, {CashReminderType::closingTime, at(8, 0, 15)}}},
        {"duration only", at(7, 10), settings(8, std::nullopt, 0, false), {{CashReminderType::duration, at(7, 18)}}},
        // Exactly 2 hours apart: both stay.
        {"two hours apart", at(7, 12), settings(8, 22, 0, false),
         {{CashReminderType::duration, at(7, 20)}, {CashReminderType::closingTime, at(7, 22)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = CashReminderService::futureCandidates(openedAt(c.opened), c.settings, c.opened);
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.expected[i].first);
            EXPECT_EQ(got[i].at, c.expected[i].second);
        }
    }
}

TEST_F(CashReminderServiceTest, OpeningSchedulesAndMarks)
{
    const ScopedManualClock clock(at(7, 14));
    // Saved without a session, so nothing is scheduled yet; the sync on the next line reads these
    // settings back from the store.
    test::waitOrThrow(service.saveSettings(settings(8, 22, 30, true), std::nullopt, 0));
    test::waitOrThrow(service.syncOpenSession(openedAt(at(7, 14))));
    const auto scheduled = notifier->only(QStringLiteral("schedule"));
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled[0].id, 740920331);
    EXPECT_EQ(scheduled[0].at, at(7, 22, 30));
    EXPECT_EQ(scheduled[1].id, 640920331);
    // A reminder is marked as soon as it is scheduled, not when it appears. The duration reminder,
    // dropped for lying too near closing time, gets no mark.
    EXPECT_EQ(service.sentMarks(QStringLiteral("abc")), (QStringList{"closingTime", "overnight"}));
    EXPECT_TRUE(notifier->only(QStringLiteral("show")).isEmpty());
}

// Nine hours into the session with no closing time: the duration reminder shows now, once, and the
// two-hour limit holds back another session's reminder.
TEST_F(CashReminderServiceTest, DueReminderShowsOnceAndRespectsTheTwoHourLimit)
{
    ScopedManualClock clock(at(7, 19));
    const auto s = settings(8, std::nullopt, 0, false);
    // Saving with a session also syncs it: opened at 10:00, its 8 hours ended at 18:00, an hour
    // before now. The 2 is the open order count that ends up in the body.
    test::waitOrThrow(service.saveSettings(s, openedAt(at(7, 10)), 2));
    ASSERT_EQ(notifier->only(QStringLiteral("show")).size(), 1);
    EXPECT_EQ(notifier->only(QStringLiteral("show"))[0].id, 540920331);
    const auto texts = catalogue::systemLocale();
    // The text names the 8 hours of the setting, not the 9 that have passed.
    EXPECT_EQ(notifier->only(QStringLiteral("show"))[0].body,
              texts->cashReminderDurationBody(8) + QStringLiteral(" ") + texts->cashReminderOpenOrders(2));
    EXPECT_TRUE(notifier->only(QStringLiteral("schedule")).isEmpty());
    EXPECT_EQ(service.sentMarks(QStringLiteral("abc")), QStringList{QStringLiteral("duration")});
    EXPECT_EQ(store.getInt(QStringLiteral("cash_reminders_last_shown_v1")), at(7, 19).toEpochMilliseconds());

    // Opened at 09:00, this session's reminder was due at 17:00, so only the limit can hold it
    // back. The last shown time is kept for all sessions together, not per session.
    auto other = openedAt(at(7, 9));
    other.id = QStringLiteral("other");
    // 20:30 is 90 minutes after the first reminder, so nothing shows; at 21:00, exactly two hours
    // after it, the reminder does. The held one was not marked, or the later sync would skip it.
    clock.clock().advance(std::chrono::minutes(90));
    test::waitOrThrow(service.syncOpenSession(other, 0, s));
    EXPECT_EQ(notifier->only(QStringLiteral("show")).size(), 1);
    clock.clock().advance(std::chrono::minutes(30));
    test::waitOrThrow(service.syncOpenSession(other, 0, s));
    EXPECT_EQ(notifier->only(QStringLiteral("show")).size(), 2);
}

TEST_F(CashReminderServiceTest, DisabledSaveCancelsAllThreeAndSchedulesNothing)
{
    const ScopedManualClock clock(at(7, 14));
    test::waitOrThrow(service.syncOpenSession(openedAt(at(7, 14))));
    // Drops what the first sync recorded, so the counts below belong to the save alone.
    notifier->calls.clear();
    auto off = settings(8, std::nullopt, 0, true);
    off.enabled = false;
    test::waitOrThrow(service.saveSettings(off, openedAt(at(7, 14)), 0));
    const auto cancelled = notifier->only(QStringLiteral("cancel"));
    // All three types are cancelled, even closing time, which these settings never asked for.
    ASSERT_EQ(cancelled.size(), 3);
    EXPECT_EQ(cancelled[0].id, 540920331);
    EXPECT_EQ(cancelled[1].id, 640920331);
    EXPECT_EQ(cancelled[2].id, 740920331);
    EXPECT_TRUE(notifier->only(QStringLiteral("schedule")).isEmpty());
    EXPECT_TRUE(service.sentMarks(QStringLiteral("abc")).isEmpty());
    // An absent closing hour is stored as no key at all, not as a number standing for none.
    EXPECT_FALSE(store.getInt(QStringLiteral("cash_reminders_closing_hour_v1")));
    EXPECT_EQ(QCoro::waitFor(service.loadSettings()), off);
}

TEST_F(CashReminderServiceTest, AFailedScheduleIsNotMarked)
{
    const ScopedManualClock clock(at(7, 14));
    notifier->failSchedule = true;
    // With the default 8 hours a reminder is due at 22:00, so there is something to schedule and
    // refuse. The refusal must stay inside the service, and without a mark a later sync can try
    // again.
    test::waitOrThrow(service.syncOpenSession(openedAt(at(7, 14))));
    EXPECT_TRUE(service.sentMarks(QStringLiteral("abc")).isEmpty());
}

// Made without a notifier nothing is shown, held or marked; the settings are still read and written.
TEST_F(CashReminderServiceTest, WithoutANotifierOnlyTheSettingsAct)
{
    const ScopedManualClock clock(at(7, 23));
    CashReminderService unbound(store);
    // At 23:00 both the 6 hour warning (16:00) and closing time (21:00) have passed, so a bound
    // service would have a reminder to show. Six also differs from the default 8, which proves the
    // value was written.
    test::waitOrThrow(unbound.saveSettings(settings(6, 21, 0, true), openedAt(at(7, 10)), 0));
    test::waitOrThrow(unbound.syncOpenSession(openedAt(at(7, 10))));
    EXPECT_TRUE(unbound.sentMarks(QStringLiteral("abc")).isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("cash_reminders_last_shown_v1")));
    EXPECT_EQ(QCoro::waitFor(unbound.loadSettings()).firstWarningHours, 6);
}

TEST_F(CashReminderServiceTest, DefaultsWhenNothingIsStored)
{
    const auto loaded = QCoro::waitFor(service.loadSettings());
    EXPECT_EQ(loaded, CashReminderSettings{});
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.firstWarningHours, 8);
    EXPECT_FALSE(loaded.closingHour);
}

} // namespace
} // namespace mesavo
