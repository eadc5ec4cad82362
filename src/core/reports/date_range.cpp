/*
 * Builds report periods from whole calendar days and answers questions about them. The presets
 * read the clock and pass through dayStart and dayEndSecond, so a period normally runs from
 * 00:00:00 to 23:59:59. That end has no fraction, and contains, durationInDays and previousPeriod
 * each allow for it in their own way.
 */
#include "reports/date_range.h"

#include "models/clock.h"

#include <chrono>

namespace mesavo::reports {

namespace {
constexpr LocalDateTime::Duration kOneSecond = std::chrono::seconds(1);
constexpr LocalDateTime::Duration kOneMicrosecond = std::chrono::microseconds(1);
} // namespace

LocalDateTime dayStart(const LocalDateTime& t) { return t.startOfDay(); }

LocalDateTime dayEndSecond(const LocalDateTime& t)
{
    return LocalDateTime::fromParts(t.year(), t.month(), t.day(), 23, 59, 59);
}

DateRange DateRange::today()
{
    // One reading serves both ends, so they can't fall on different days around midnight.
    const LocalDateTime now = Clock::now();
    return {dayStart(now), dayEndSecond(now)};
}

DateRange DateRange::thisWeek()
{
    const LocalDateTime now = Clock::now();
    // Calendar days back to Monday: a fixed 24-hour step lands on the wrong day across a clock change.
    const std::chrono::weekday weekday{std::chrono::sys_days(now.date())};
    // ISO numbering runs from Monday 1 to Sunday 7: a Wednesday goes back 2 days, a Sunday 6, a
    // Monday none.
    const int back = static_cast<int>(weekday.iso_encoding()) - 1;
    return {dayStart(now).addDays(-back), dayEndSecond(now)};
}

DateRange DateRange::thisMonth()
{
    const LocalDateTime now = Clock::now();
    return {LocalDateTime::fromParts(now.year(), now.month(), 1), dayEndSecond(now)};
}

bool DateRange::contains(const LocalDateTime& t) const
{
    // The extra second lets in the end's own fraction: with an end of 23:59:59, 23:59:59.999999
    // counts and 00:00:00 doesn't.
    return t > start - kOneSecond && t < end + kOneSecond;
}

int DateRange::durationInDays() const
{
    // Monday 00:00:00 to Sunday 23:59:59 truncates to 6 days, and the added 1 makes it 7.
    const auto days = std::chrono::duration_cast<std::chrono::days>(end - start);
    return static_cast<int>(days.count()) + 1;
}

DateRange DateRange::previousPeriod() const
{
    const LocalDateTime::Duration length = end - start;
    // The microsecond puts p on the day before start, so the periods share no day. For 10 to 16
    // March, p falls on 9 March and q on 3 March, giving 3 to 9 March.
    const LocalDateTime p = start - kOneMicrosecond;
    const LocalDateTime q = p - length;
    return {dayStart(q), dayEndSecond(p)};
}

QString DateRange::toString() const
{
    return QStringLiteral("DateRange(start: ") + start.toIsoString() + QStringLiteral(", end: ") + end.toIsoString()
        + QStringLiteral(")");
}

size_t qHash(const DateRange& range, size_t seed) noexcept
{
    const auto a = static_cast<qint64>(range.start.timePoint().time_since_epoch().count());
    const auto b = static_cast<qint64>(range.end.timePoint().time_since_epoch().count());
    return ::qHash(a, seed) ^ ::qHash(b, seed);
}

} // namespace mesavo::reports
