/*
 * Runs the reminder settings card over a real CashReminderService whose notifier just records its
 * calls, so that what a click saves and schedules can be read back. Each test first opens a cash
 * session on the fixture's state, setting the clock beforehand where times matter. The card tests
 * then build the card, click its check boxes, wait until the save is over and read the card, the
 * store and the recorded lists. The last test needs no card and calls the static order count
 * directly.
 */
#include "cash_fixture.h"

#include "cash/cash_reminder_settings_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace mesavo::ui::test {
namespace {

// The tasks finish without suspending, so whoever awaits them goes on at once. Ids and times are
// kept, the text arguments are dropped.
class CountingNotifier final : public CashReminderNotifier {
public:
    QList<int> cancelled;
    QList<std::pair<int, LocalDateTime>> scheduled;
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> showCashReminderNow(int, QString, QString, QString) override { co_return; }
    QCoro::Task<> scheduleCashReminder(int id, QString, QString, LocalDateTime at, QString) override
    {
        scheduled.append({id, at});
        co_return;
    }
    QCoro::Task<> cancelNotification(int id) override
    {
        cancelled.append(id);
        co_return;
    }
};

class CashReminderSettingsCardTest : public CashFixture {
protected:
    // The session and the clock have to be ready before this call. The host owns the card, and the
    // settings arrive later than the constructor returns, so the card is handed out once they have
    // a value. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    CashReminderSettingsCard* makeCard()
    {
        card = new CashReminderSettingsCard(true, state, *l10n, service, &host);
        host.resize(600, 400);
        host.show();
        EXPECT_TRUE(waitUntil([this] { return card->settings().has_value(); }));
        settle();
        return card;
    }
    // Prefers a match whose parent sits directly in the card and falls back to the first match at
    // any depth. Null means no such widget, which is how a hidden-by-removal control is checked;
    // without a type it looks for any QWidget.
    template <typename T = QWidget>
    T* byName(const QString& name) const
    {
        for (T* w : card->findChildren<T*>(name))
            if (!w->parent() || w->parent()->parent() == card)
                return w;
        return card->findChild<T*>(name);
    }
    // Declared before the service, whose initializer takes this pointer. The host comes after both
    // and so is destroyed first, taking the card with it while the service still lives.
    std::shared_ptr<CountingNotifier> notifier = std::make_shared<CountingNotifier>();
    std::shared_ptr<CashReminderService> service = std::make_shared<CashReminderService>(store, notifier);
    QWidget host;
    CashReminderSettingsCard* card = nullptr;
};

TEST_F(CashReminderSettingsCardTest, DefaultsAndTurningRemindersOff)
{
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 10));
    makeCard();
    EXPECT_TRUE(byName<QCheckBox>(QStringLiteral("cash-reminders-enabled"))->isChecked());
    EXPECT_EQ(byName<QComboBox>(QStringLiteral("cash-reminders-first-warning"))->currentData().toInt(), 8);
    EXPECT_TRUE(byName<QCheckBox>(QStringLiteral("cash-reminders-overnight"))->isChecked());
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-reminders-closing-subtitle"))->text(), QStringLiteral("Desativado"));

    byName<QCheckBox>(QStringLiteral("cash-reminders-enabled"))->click();
    ASSERT_TRUE(waitUntil([this] { return !card->isSaving(); }));
    settle();
    EXPECT_FALSE(byName(QStringLiteral("cash-reminders-first-warning")));
    EXPECT_EQ(store.getBool(QStringLiteral("cash_reminders_enabled_v1")), false);
    // The notifier keeps calls from its creation on, so the empty schedule list also covers the
    // time before the click.
    EXPECT_EQ(notifier->cancelled.size(), 3);
    EXPECT_TRUE(notifier->scheduled.isEmpty());
    Q_UNUSED(session);
}

// 21:30 picked at 15:00 with a session opened at 10:00: the closing reminder for 21:30 that day.
TEST_F(CashReminderSettingsCardTest, PickingAClosingTimeSchedulesIt)
{
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 10, 0));
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 10));
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 15, 0));
    makeCard();
    std::optional<QTime> answer;
    // The answer is captured by reference: the first click gets nothing, the second 21:30. Both
    // are offered 22:00, because no closing hour has been saved by then.
    card->setTimePicker([&answer](QWidget*, QTime initial) -> QCoro::Task<std::optional<QTime>> {
        EXPECT_EQ(initial, QTime(22, 0));
        co_return answer;
    });
    byName<QCheckBox>(QStringLiteral("cash-reminders-closing-time"))->click();
    settle();
    // A dismissed picker must undo the tick and save nothing; the missing key shows that not even
    // the defaults were written.
    EXPECT_FALSE(card->settings()->closingHour);
    EXPECT_FALSE(byName<QCheckBox>(QStringLiteral("cash-reminders-closing-time"))->isChecked());
    EXPECT_FALSE(store.contains(QStringLiteral("cash_reminders_enabled_v1")));

    answer = QTime(21, 30);
    byName<QCheckBox>(QStringLiteral("cash-reminders-closing-time"))->click();
    ASSERT_TRUE(waitUntil([this] { return card->settings()->closingHour && !card->isSaving(); }));
    settle();
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-reminders-closing-subtitle"))->text(),
              QStringLiteral("Avisar por volta de ") + QLocale(QStringLiteral("pt_BR")).toString(QTime(21, 30), QLocale::ShortFormat));
    const int closingId = CashReminderService::notificationId(session->id, CashReminderType::closingTime);
    bool found = false;
    // Other reminders may be in the list too, so the test looks for this id at this time instead
    // of counting.
    for (const auto& [id, at] : notifier->scheduled)
        found = found || (id == closingId && at == LocalDateTime::fromParts(2026, 3, 7, 21, 30));
    EXPECT_TRUE(found);
}

TEST_F(CashReminderSettingsCardTest, OpenOrdersCountedForTheSession)
{
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 10, 0));
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 10));
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 11, 0));
    makeOrder(QStringLiteral("2"));
    // One from before the opening, without a session.
    auto before = makeOrder(QStringLiteral("1"));
    before->createdAt = LocalDateTime::fromParts(2026, 3, 7, 9, 0);
    before->cashSessionId.reset();
    EXPECT_EQ(CashReminderSettingsCard::openOrdersOf(state, *session), 1);
    before->cashSessionId = session->id;
    // The order dates from 9:00, an hour before the opening, yet counts once it carries the
    // session's id: the id outweighs the hours.
    EXPECT_EQ(CashReminderSettingsCard::openOrdersOf(state, *session), 2);
}

} // namespace
} // namespace mesavo::ui::test
