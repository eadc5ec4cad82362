#include "models/clock.h"
#include "models/local_date_time.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace mesavo;
using namespace std::chrono_literals;

TEST(LocalDateTime, WritesMillisecondsAndMicrosecondsOnlyWhenPresent)
{
    EXPECT_EQ(LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120).toIsoString(), QStringLiteral("2025-03-07T14:05:09.120"));
    EXPECT_EQ(LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120, 345).toIsoString(),
              QStringLiteral("2025-03-07T14:05:09.120345"));
    EXPECT_EQ(LocalDateTime::fromParts(2025, 1, 1).toIsoString(), QStringLiteral("2025-01-01T00:00:00.000"));
}

TEST(LocalDateTime, ParsesLenientlyAndRoundTripsExactly)
{
    struct Case {
        const char* text;
        const char* iso; // nullptr: not parsable
    };
    const Case cases[] = {
        {"2025-03-07T14:05:09.120", "2025-03-07T14:05:09.120"},
        {"2025-03-07T14:05:09.120345", "2025-03-07T14:05:09.120345"},
        {"2025-03-07T14:05:09.1203459", "2025-03-07T14:05:09.120345"}, // beyond microseconds: dropped
        {"2025-03-07 14:05", "2025-03-07T14:05:00.000"},
        {"2025-03-07", "2025-03-07T00:00:00.000"},
        {"20250307T140509", "2025-03-07T14:05:09.000"},
        {"2025-03-07T14:05:09,5", "2025-03-07T14:05:09.500"},
        {"2025-02-30T10:00:00", "2025-03-02T10:00:00.000"}, // carries over, as the stored forms always did
        {"", nullptr},
        {"07/03/2025", nullptr},
        {"2025-03-07T", nullptr},
        {"2025-03-07T14:05:09.", nullptr},
        {"not a date", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<LocalDateTime> parsed = LocalDateTime::parse(QString::fromLatin1(c.text));
        if (c.iso == nullptr) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->toIsoString(), QString::fromLatin1(c.iso)) << c.text;
        EXPECT_EQ(LocalDateTime::parse(parsed->toIsoString()), parsed) << c.text;
    }
}

TEST(LocalDateTime, ZoneDesignatorsMoveToLocalTime)
{
    const std::optional<LocalDateTime> utc = LocalDateTime::parse(u"2025-03-07T12:00:00Z");
    const std::optional<LocalDateTime> offset = LocalDateTime::parse(u"2025-03-07T09:00:00-03:00");
    ASSERT_TRUE(utc && offset);
    EXPECT_EQ(*utc, *offset);
    EXPECT_EQ(utc->toEpochMilliseconds(), QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
}

using test::ScopedTimeZone;

TEST(LocalDateTime, EpochConversionFollowsDaylightSaving)
{
    const ScopedTimeZone zone("Europe/Lisbon");
    // Summer (UTC+1) and winter (UTC+0) wall times convert with their own offsets.
    const LocalDateTime summer = LocalDateTime::fromParts(2024, 7, 1, 12, 0, 0, 250, 7);
    const LocalDateTime winter = LocalDateTime::fromParts(2024, 12, 1, 12, 0);
    EXPECT_EQ(summer.toEpochMilliseconds(), QDateTime(QDate(2024, 7, 1), QTime(11, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(winter.toEpochMilliseconds(), QDateTime(QDate(2024, 12, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(LocalDateTime::fromEpochMicroseconds(summer.toEpochMicroseconds()), summer);
    // Calendar days keep the wall-clock time across the change.
    EXPECT_EQ(LocalDateTime::fromParts(2024, 10, 26, 9, 0).addDays(1), LocalDateTime::fromParts(2024, 10, 27, 9, 0));
}

TEST(Clock, ManualClockPinsNowForEveryone)
{
    const LocalDateTime start = LocalDateTime::fromParts(2025, 3, 7, 8, 30, 0, 0, 500);
    {
        ScopedManualClock scoped(start);
        EXPECT_EQ(Clock::now(), start);
        scoped.clock().advance(90s);
        EXPECT_EQ(Clock::now(), start + 90s);
        EXPECT_EQ(Clock::currentEpochMilliseconds(), (start + 90s).toEpochMilliseconds());
    }
    EXPECT_NE(Clock::now(), start + 90s);
}
