#pragma once

#include "models/local_date_time.h"

#include <QHashFunctions>
#include <QString>

namespace mesavo::reports {

// A report period: wall-clock local times with their microseconds.
class DateRange {
public:
    LocalDateTime start;
    LocalDateTime end;

    DateRange() = default;
    DateRange(LocalDateTime start, LocalDateTime end) : start(start), end(end) {}

    // Each preset reads the clock once; the end is today 23:59:59.
    static DateRange today();
    static DateRange thisWeek(); // from this week's Monday
    static DateRange thisMonth();

    // Strictly after start - 1 s and strictly before end + 1 s: the last second before the start is in.
    bool contains(const LocalDateTime& t) const;
    // Whole days of end - start, truncated, plus 1.
    int durationInDays() const;
    // As many calendar days, ending the day before start.
    DateRange previousPeriod() const;

    QString toString() const;
    bool operator==(const DateRange&) const = default;
};

// A day at 00:00:00 and at 23:59:59 (no fraction).
LocalDateTime dayStart(const LocalDateTime& t);
LocalDateTime dayEndSecond(const LocalDateTime& t);

size_t qHash(const DateRange& range, size_t seed = 0) noexcept;

} // namespace mesavo::reports
