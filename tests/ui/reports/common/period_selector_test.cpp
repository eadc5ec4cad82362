/*
 * Covers the choice of a report period: which preset a range counts as, the custom choice through
 * two day pickers, the range dialog, the label used in exports, and the scheduler that delays
 * rebuilds. A selector sends periodChanged with a finished range, so most checks spy on that
 * signal. The custom choice is asynchronous: start picker, end picker, then the signal, with
 * settle() needed between the steps. Expected dates depend on the fixture's clock, which a test
 * may move.
 */
#include "../reports_fixture.h"

#include "reports/common/period_selector.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCharFormat>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

// The clock starts on Saturday 7 March 2026; the presets and the calendars' last day in these
// tests rest on that.
class PeriodSelectorTest : public ReportsFixture {
protected:
    static DateRange days(int y1, int m1, int d1, int y2, int m2, int d2)
    {
        return reportRangeFromDays(QDate(y1, m1, d1), QDate(y2, m2, d2));
    }

    // Chooses a day in the open picker and confirms (or cancels).
    static void answerDayPicker(const QDate& day, bool confirm = true)
    {
        // Acts on whichever picker is open. settle() at the end lets the next one appear, so a
        // second call answers the end picker. The day is set even when cancelling, so that there
        // is a real choice to discard.
        auto* dialog = visibleDialog<ReportDayDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->calendar()->setSelectedDate(day);
        dialog->findChild<QPushButton*>(confirm ? QStringLiteral("report-date-ok") : QStringLiteral("report-date-cancel"))->click();
        settle();
    }
};

// Presets are tried in the order today, this week, this month, and the first match wins. On 7
// March the week begins on Monday the 2nd and the month on the 1st, so a range from the 3rd
// matches none and is custom.
TEST_F(PeriodSelectorTest, OptionMatchesByCalendarDaysAndFirstPresetWins)
{
    struct Case {
        LocalDateTime now;
        DateRange period;
        const char* option;
    };
    const QList<Case> cases{
        // Saturday 7 March 2026.
        {LocalDateTime::fromParts(2026, 3, 7, 12), days(2026, 3, 7, 2026, 3, 7), "today"},
        {LocalDateTime::fromParts(2026, 3, 7, 12), days(2026, 3, 2, 2026, 3, 7), "thisWeek"},
        {LocalDateTime::fromParts(2026, 3, 7, 12), days(2026, 3, 1, 2026, 3, 7), "thisMonth"},
        {LocalDateTime::fromParts(2026, 3, 7, 12), days(2026, 3, 3, 2026, 3, 7), "custom"},
        // Times of day are not compared.
        {LocalDateTime::fromParts(2026, 3, 7, 12),
         DateRange(LocalDateTime::fromParts(2026, 3, 7, 9, 30), LocalDateTime::fromParts(2026, 3, 7, 10)), "today"},
        // A Monday: this week is today.
        {LocalDateTime::fromParts(2026, 3, 9, 12), DateRange::thisWeek(), "today"},
        // The first of a month: this month is today.
        {LocalDateTime::fromParts(2026, 4, 1, 12), days(2026, 4, 1, 2026, 4, 1), "today"},
    };
    for (const auto& c : cases) {
        clock.clock().setNow(c.now);
        // The table was built before the loop moved the clock, so the week stored in it belongs to
        // 7 March. For the row of Monday the 9th it has to be computed again, after setNow().
        const auto period = c.now.day() == 9 ? DateRange::thisWeek() : c.period;
        EXPECT_EQ(PeriodSelector::currentOption(period), QString::fromLatin1(c.option)) << period.toString().toStdString();
    }
}

TEST_F(PeriodSelectorTest, ChoosingTheShownPresetStillReports)
{
    PeriodSelector selector(*l10n, DateRange::today());
    QSignalSpy spy(&selector, &PeriodSelector::periodChanged);
    auto* combo = selector.comboBox();
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("today"));
    // Index 0 is already the current entry. A selector that listened for index changes would stay
    // silent here; activated() also fires when the same entry is chosen.
    Q_EMIT combo->activated(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<DateRange>(), DateRange::today());
    Q_EMIT combo->activated(2);
    EXPECT_EQ(spy.at(1).at(0).value<DateRange>(), DateRange::thisMonth());
}

TEST_F(PeriodSelectorTest, CustomAsksStartThenEndAndEndsAtTheLastSecond)
{
    QWidget host;
    host.show();
    auto* selector = new PeriodSelector(*l10n, DateRange::today(), &host);
    QSignalSpy spy(selector, &PeriodSelector::periodChanged);
    selector->choose(QStringLiteral("custom"));
    settle();
    auto* start = visibleDialog<ReportDayDialog>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(labelText(start, QStringLiteral("report-date-help")), l10n->selectStartDate());
    EXPECT_EQ(start->calendar()->minimumDate(), QDate(2020, 1, 1));
    // The last day on offer is the clock's today, so no future day can be chosen.
    EXPECT_EQ(start->calendar()->maximumDate(), QDate(2026, 3, 7));
    EXPECT_EQ(start->findChild<QPushButton*>(QStringLiteral("report-date-cancel"))->text(), l10n->dialogCancel());
    answerDayPicker(QDate(2026, 2, 10));
    auto* end = visibleDialog<ReportDayDialog>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(labelText(end, QStringLiteral("report-date-help")), l10n->selectEndDate());
    // The end opens on the later of the current end and the chosen start, never before the start.
    EXPECT_EQ(end->calendar()->minimumDate(), QDate(2026, 2, 10));
    // The range shown ends on 7 March, later than the chosen 10 February, so the picker opens on 7
    // March.
    EXPECT_EQ(end->calendar()->selectedDate(), QDate(2026, 3, 7));
    answerDayPicker(QDate(2026, 2, 20));
    // One signal for the two pickers: choosing the start alone reports nothing.
    ASSERT_EQ(spy.count(), 1);
    const auto range = spy.at(0).at(0).value<DateRange>();
    EXPECT_EQ(range.start, LocalDateTime::fromParts(2026, 2, 10));
    // The end is the last second of the chosen day, so orders closed during 20 February still
    // count.
    EXPECT_EQ(range.end, LocalDateTime::fromParts(2026, 2, 20, 23, 59, 59));
}

TEST_F(PeriodSelectorTest, CancellingEitherPickerChangesNothing)
{
    // The first pass cancels the start picker; the second accepts 1 March as the start and cancels
    // the end picker.
    for (bool cancelStart : {true, false}) {
        QWidget host;
        host.show();
        auto* selector = new PeriodSelector(*l10n, DateRange::today(), &host);
        QSignalSpy spy(selector, &PeriodSelector::periodChanged);
        selector->choose(QStringLiteral("custom"));
        settle();
        if (!cancelStart)
            answerDayPicker(QDate(2026, 3, 1));
        answerDayPicker(QDate(2026, 3, 2), false);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(visibleDialog<ReportDayDialog>(), nullptr);
        // The combo must show the period still in force and not stay on the custom entry.
        EXPECT_EQ(selector->comboBox()->currentData().toString(), QStringLiteral("today"));
    }
}

TEST_F(PeriodSelectorTest, ASelectorGoneWhileThePickerIsOpenOpensNoEndPicker)
{
    auto host = std::make_unique<QWidget>();
    host->show();
    auto* selector = new PeriodSelector(*l10n, DateRange::today(), host.get());
    QSignalSpy spy(selector, &PeriodSelector::periodChanged);
    selector->choose(QStringLiteral("custom"));
    settle();
    ASSERT_NE(visibleDialog<ReportDayDialog>(), nullptr);
    // Deletes the selector while its custom choice waits for the start picker. The single check
    // below covers both the open picker, which must close, and the end picker, which must not
    // follow.
    host.reset();
    settle();
    EXPECT_EQ(visibleDialog<ReportDayDialog>(), nullptr);
}

// A preset's name is used when start and end match it exactly. Otherwise the label gives day and
// month without padding or year, so 3 to 10 April reads "3/4 - 10/4", and a range from 1 to 15
// March is not this month.
TEST_F(PeriodSelectorTest, ExportLabelComparesExactTimes)
{
    struct Case {
        DateRange period;
        QString label;
    };
    const QList<Case> cases{
        {DateRange::today(), l10n->reportPeriodToday()},
        {DateRange::thisWeek(), l10n->thisWeek()},
        {DateRange::thisMonth(), l10n->thisMonth()},
        {days(2026, 3, 1, 2026, 3, 15), QStringLiteral("1/3 - 15/3")},
        {days(2026, 4, 3, 2026, 4, 10), QStringLiteral("3/4 - 10/4")},
        // Today's days but other times: the selector calls it today, the documents do not.
        {DateRange(LocalDateTime::fromParts(2026, 3, 7, 8), LocalDateTime::fromParts(2026, 3, 7, 20)), QStringLiteral("7/3 - 7/3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportPeriodLabel(c.period, *l10n), c.label);
}

// The first click sets both ends to that day, the second completes the range: 2 March, then 5
// March. Clicking 4 March and then 1 March gives 1 to 4 March, so the start is not after the end.
TEST_F(PeriodSelectorTest, RangeDialogPicksStartThenEnd)
{
    DateRangeDialog dialog(*l10n, DateRange::today(), nullptr);
    EXPECT_EQ(dialog.calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(dialog.calendar()->maximumDate(), QDate(2026, 3, 7));
    EXPECT_EQ(dialog.rangeStart(), QDate(2026, 3, 7));
    EXPECT_EQ(dialog.rangeEnd(), QDate(2026, 3, 7));
    dialog.clickDay(QDate(2026, 3, 2));
    EXPECT_EQ(dialog.rangeStart(), QDate(2026, 3, 2));
    EXPECT_EQ(dialog.rangeEnd(), QDate(2026, 3, 2));
    dialog.clickDay(QDate(2026, 3, 5));
    EXPECT_EQ(dialog.rangeEnd(), QDate(2026, 3, 5));
    // Days inside the range get a background, such as the 4th between the 2nd and the 5th. The 6th
    // lies outside and keeps the empty brush of an unset format.
    EXPECT_TRUE(dialog.calendar()->dateTextFormat(QDate(2026, 3, 4)).background().style() != Qt::NoBrush);
    EXPECT_TRUE(dialog.calendar()->dateTextFormat(QDate(2026, 3, 6)).background().style() == Qt::NoBrush);
    // A third click starts again; an earlier second click becomes the start.
    dialog.clickDay(QDate(2026, 3, 4));
    dialog.clickDay(QDate(2026, 3, 1));
    EXPECT_EQ(dialog.rangeStart(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.rangeEnd(), QDate(2026, 3, 4));
}

TEST_F(PeriodSelectorTest, SchedulerCoalescesATurnAndWaitsWhileHidden)
{
    QWidget target;
    int rebuilds = 0;
    auto* scheduler = new ReportRebuildScheduler(state, &target, [&rebuilds] { ++rebuilds; });
    target.show();
    // Fifty notifications without a return to the event loop must end in one rebuild, the showing
    // of the target included.
    for (int i = 0; i < 50; ++i)
        state.notify();
    settle();
    EXPECT_EQ(rebuilds, 1);
    target.hide();
    state.notify();
    settle();
    EXPECT_EQ(rebuilds, 1);
    // While the target is hidden a notification is remembered and not acted on; showing the target
    // again then makes up for it with a single rebuild.
    EXPECT_TRUE(scheduler->isStale());
    target.show();
    settle();
    EXPECT_EQ(rebuilds, 2);
}

} // namespace
} // namespace mesavo::ui::test
