/*
 * Pins down the date arithmetic and number formatting that reports rely on: range membership,
 * length and previous period, the today, week and month presets, percent changes and fixed
 * decimals. Most tests walk a table of inputs and expected results. The presets read the current
 * time, so their tests install a manual clock first, and a time zone before it where clock changes
 * matter.
 */
#include "report_fixture.h"

#include "reports/date_range.h"
#include "reports/fixed_decimals.h"
#include "reports/period_comparison.h"

#include "support/scoped_time_zone.h"

#include <cmath>
#include <limits>

namespace mesavo {
namespace {

using reports::DateRange;
using test::at;
using test::ScopedTimeZone;

// Both bounds are exclusive and lie one second outside the range: later than 23:59:59 on the 4th
// and earlier than 00:00 on the 6th. Ranges of consecutive days therefore overlap, and
// 23:59:59.500 on the 4th belongs to both days.
TEST(DateRange, ContainsAdmitsTheLastSecondBeforeTheStartAndTheWholeEndSecond)
{
    const DateRange today(at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59));
    const struct {
        LocalDateTime t;
        bool in;
    } cases[] = {
        {at(2026, 3, 5, 23, 59, 59, 900), true},
        {at(2026, 3, 5, 23, 59, 59, 999, 999), true},
        {at(2026, 3, 6), false},
        {at(2026, 3, 4, 23, 59, 59, 500), true},
        {at(2026, 3, 4, 23, 59, 59), false},
        {at(2026, 3, 5, 12), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(today.contains(c.t), c.in) << c.t.toIsoString().toStdString();
}

TEST(DateRange, DurationAndPreviousPeriod)
{
    // Monday 2 March 2026 to Wednesday 4 March.
    const DateRange mondayToWednesday(at(2026, 3, 2), at(2026, 3, 4, 23, 59, 59));
    // End - start is 2 days, 23:59:59, so 2 whole days, plus one. The previous period has the same
    // 3 days and ends one second before this one starts.
    EXPECT_EQ(mondayToWednesday.durationInDays(), 3);
    EXPECT_EQ(mondayToWednesday.previousPeriod(), DateRange(at(2026, 2, 27), at(2026, 3, 1, 23, 59, 59)));
    const DateRange day(at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59));
    EXPECT_EQ(day.durationInDays(), 1);
    EXPECT_EQ(day.previousPeriod(), DateRange(at(2026, 3, 4), at(2026, 3, 4, 23, 59, 59)));
    // Whole days of end - start, not a date difference.
    EXPECT_EQ(DateRange(at(2026, 3, 2, 18), at(2026, 3, 4, 9)).durationInDays(), 2);
}

TEST(DateRange, PresetsReadTheClockOnceAndEndAtTheLastSecondOfToday)
{
    const ScopedManualClock clock(at(2026, 3, 4, 15, 30, 12, 345)); // a Wednesday
    EXPECT_EQ(DateRange::today(), DateRange(at(2026, 3, 4), at(2026, 3, 4, 23, 59, 59)));
    // The week starts on Monday and, like the month, runs up to today rather than to its own last
    // day.
    EXPECT_EQ(DateRange::thisWeek(), DateRange(at(2026, 3, 2), at(2026, 3, 4, 23, 59, 59)));
    EXPECT_EQ(DateRange::thisWeek().durationInDays(), 3);
    EXPECT_EQ(DateRange::thisMonth(), DateRange(at(2026, 3, 1), at(2026, 3, 4, 23, 59, 59)));
}

// Days whose length is not 24 hours: the presets and the previous period still land on calendar days.
TEST(DateRange, DaylightSavingDaysKeepTheirCalendarDates)
{
    // Counting back in steps of 24 hours would fail here: in Lisbon, six such steps from 23:59:59
    // on Sunday 27 October 2024 reach 00:59:59 on Tuesday the 22nd, not Monday the 21st.
    const struct {
        const char* zone;
        LocalDateTime now;
        LocalDateTime monday;
    } cases[] = {
        // Midnight of 4 November 2018 did not exist in São Paulo.
        {"America/Sao_Paulo", at(2018, 11, 4, 10), at(2018, 10, 29)},
        {"America/Sao_Paulo", at(2018, 11, 5, 0, 30), at(2018, 11, 5)},
        {"America/Sao_Paulo", at(2019, 2, 16, 23, 30), at(2019, 2, 11)},
        {"America/Sao_Paulo", at(2019, 2, 17, 12), at(2019, 2, 11)},
        {"Europe/Lisbon", at(2024, 10, 27, 23, 59, 59), at(2024, 10, 21)},
        {"Europe/Lisbon", at(2024, 10, 27, 0, 30), at(2024, 10, 21)},
    };
    for (const auto& c : cases) {
        // The zone must be in force before the clock is set, because the clock converts the local
        // time to epoch time.
        const ScopedTimeZone zone(c.zone);
        // The clock runs on epoch time: go through it as the program does.
        const ScopedManualClock clock(c.now);
        const DateRange week = DateRange::thisWeek();
        EXPECT_EQ(week.start, c.monday) << c.zone << " " << c.now.toIsoString().toStdString();
        EXPECT_EQ(week.end, test::dayEnd(c.now)) << c.zone;
        const DateRange today = DateRange::today();
        EXPECT_EQ(today.previousPeriod().start, c.now.startOfDay().addDays(-1)) << c.zone;
    }
}

TEST(PercentChange, OneRuleForEveryComparison)
{
    // From 0 there is no ratio, so a rise counts as 100 and anything else as 0. Otherwise the
    // difference is divided by the old value: 4 to 5 gives 25.
    const struct {
        double oldValue, newValue, change;
    } cases[] = {{0, 0, 0}, {0, 5, 100}, {0, -5, 0}, {10, 5, -50}, {4, 5, 25}, {10, 0, -100}, {10, 30, 200}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(reports::percentChange(c.oldValue, c.newValue), c.change) << c.oldValue << " " << c.newValue;
}

TEST(PercentChange, DescriptionsKeepTheirSign)
{
    // The sign comes from the value before rounding, so 0.04 gives "+0.0%" and -0.04 gives
    // "-0.0%". Exact zero and NaN share the plain "0%".
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {25, "+25.0%"},   {0, "0%"},         {-12.345, "-12.3%"}, {12.25, "+12.3%"},
        {-12.25, "-12.3%"}, {0.04, "+0.0%"}, {-0.04, "-0.0%"},    {std::numeric_limits<double>::quiet_NaN(), "0%"},
        {-50, "-50.0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reports::describeChange(c.x, u'.'), QString::fromUtf8(c.text)) << c.x;
        EXPECT_EQ(reports::describeChange(c.x, u','), QString::fromUtf8(c.text).replace(u'.', u',')) << c.x;
    }
}

TEST(DateRange, EqualRangesHashAlike)
{
    const DateRange a(at(2026, 3, 1), at(2026, 3, 4, 23, 59, 59));
    const DateRange b(at(2026, 3, 1), at(2026, 3, 4, 23, 59, 59));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, DateRange(at(2026, 3, 1), at(2026, 3, 4, 23, 59, 59, 1)));
    EXPECT_EQ(a.toString(), QStringLiteral("DateRange(start: 2026-03-01T00:00:00.000, end: 2026-03-04T23:59:59.000)"));
}

TEST(FixedDecimals, ExactTiesRoundAwayFromZero)
{
    // 12.25 and 0.125 are exact in binary, so they are true ties; rounding half to even would give
    // 12.2 and 0.12 instead.
    const struct {
        double x;
        int n;
        const char* text;
    } cases[] = {{12.25, 1, "12.3"}, {0.125, 2, "0.13"}, {-12.25, 1, "-12.3"}, {34.5, 2, "34.50"}, {0, 2, "0.00"},
                 {-3, 2, "-3.00"},   {1.25, 3, "1.250"}};
    for (const auto& c : cases)
        EXPECT_EQ(fixedDecimals(c.x, c.n), QString::fromUtf8(c.text)) << c.x;
}

} // namespace
} // namespace mesavo
