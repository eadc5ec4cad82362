/*
 * Checks wall-clock date-times that carry no zone: their ISO text, lenient parsing, formatting,
 * and conversion to and from epoch time. Conversions go through the current local zone, which uses
 * a table of offsets or, where that does not apply, the C library. Zone tests switch the zone with
 * a scoped guard and compare with fixed UTC instants or with the library's answer through
 * QDateTime. The guard has to stay alive for as long as a test converts times.
 */
#include "models/clock.h"
#include "models/local_date_time.h"
#include "models/local_zone.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace mesavo;
using namespace std::chrono_literals;

TEST(LocalDateTime, WritesMillisecondsAndMicrosecondsOnlyWhenPresent)
{
    EXPECT_EQ(LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120).toIsoString(), QStringLiteral("2025-03-07T14:05:09.120"));
    EXPECT_EQ(LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120, 345).toIsoString(),
              QStringLiteral("2025-03-07T14:05:09.120345"));
    EXPECT_EQ(LocalDateTime::fromParts(2025, 1, 1).toIsoString(), QStringLiteral("2025-01-01T00:00:00.000"));
}

// Many spellings are read but one form is written, so parsing that form again must give the same
// value.
TEST(LocalDateTime, ParsesLenientlyAndRoundTripsExactly)
{
    struct Case {
        const char* text;
        const char* iso; // nullptr: not parsable
    };
    // February 2025 has 28 days, so the 30th lies two days past its end and becomes 2 March. The
    // fraction ",5" is half a second, hence .500.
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

// 09:00 at -03:00 is 12:00 UTC, so both texts name one instant and must give the same wall time.
// That holds in whichever zone the test runs, so none is set.
TEST(LocalDateTime, ZoneDesignatorsMoveToLocalTime)
{
    const std::optional<LocalDateTime> utc = LocalDateTime::parse(u"2025-03-07T12:00:00Z");
    const std::optional<LocalDateTime> offset = LocalDateTime::parse(u"2025-03-07T09:00:00-03:00");
    ASSERT_TRUE(utc && offset);
    EXPECT_EQ(*utc, *offset);
    EXPECT_EQ(utc->toEpochMilliseconds(), QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
}

using test::ScopedTimeZone;

// The last check adds a day across the end of summer time. 27 October 2024 has 25 hours in Lisbon,
// so adding 24 hours to 09:00 would give 08:00 and not 09:00.
TEST(LocalDateTime, EpochConversionFollowsDaylightSaving)
{
    const ScopedTimeZone zone("Europe/Lisbon");
    // Summer (UTC+1) and winter (UTC+0) wall times convert with their own offsets.
    const LocalDateTime summer = LocalDateTime::fromParts(2024, 7, 1, 12, 0, 0, 250, 7);
    const LocalDateTime winter = LocalDateTime::fromParts(2024, 12, 1, 12, 0);
    EXPECT_EQ(summer.toEpochMilliseconds(), QDateTime(QDate(2024, 7, 1), QTime(11, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(winter.toEpochMilliseconds(), QDateTime(QDate(2024, 12, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    // The summer time carries 7 microseconds, which the millisecond form drops; this round trip
    // must keep them.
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
    // The manual clock went away with the inner scope, so the time here is no longer the pinned
    // one.
    EXPECT_NE(Clock::now(), start + 90s);
}

// The conversions as they were made before the zone table: through QDateTime's local time, that is the C
// library, one value at a time.
namespace {

// Works in whole seconds, so a caller that needs a fraction adds it to the result.
LocalDateTime libraryWallOf(qint64 epochSeconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::LocalTime);
    const QDate d = local.date();
    const QTime t = local.time();
    return LocalDateTime::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// The fraction of a second is left out, so results compare with epoch values divided down to
// seconds.
qint64 libraryEpochOf(const LocalDateTime& wall)
{
    return QDateTime(QDate(wall.year(), wall.month(), wall.day()), QTime(wall.hour(), wall.minute(), wall.second()),
                     Qt::LocalTime)
        .toSecsSinceEpoch();
}

// Built in UTC, so the result does not depend on the zone a test has set.
qint64 utcSeconds(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

TEST(LocalZone, ConvertsAsTheCLibraryAcrossDaylightSavingChanges)
{
    struct Case {
        const char* zone;
        qint64 change; // UTC seconds of a change of offset
    };
    const Case cases[] = {
        {"America/Sao_Paulo", utcSeconds(2018, 2, 18, 2)},  // -02 to -03: 23:00-23:59 of the 17th twice
        {"America/Sao_Paulo", utcSeconds(2018, 11, 4, 3)},  // -03 to -02: 00:00-00:59 of the 4th skipped
        {"Europe/Lisbon", utcSeconds(2018, 3, 25, 1)},      // +00 to +01: 01:00-01:59 skipped
        {"Europe/Lisbon", utcSeconds(2018, 10, 28, 1)},     // +01 to +00: 01:00-01:59 twice
        {"Europe/Lisbon", utcSeconds(1976, 9, 26, 0)},      // QDateTime's own offset is an hour off just after it
    };
    for (const Case& c : cases) {
        const ScopedTimeZone zone(c.zone);
        // Makes sure the table is in use; with no spans the library would be compared with itself.
        EXPECT_GT(LocalZone::current()->tableSpans(), 0) << c.zone;
        // Covers a day on both sides of the change, testing the first and last second of each
        // minute so that an offset switching slightly early or late shows up.
        for (qint64 s = c.change - 86400; s <= c.change + 86400; s += 60) {
            for (const qint64 at : {s, s + 59}) {
                // The same 250001 microseconds are added on both sides, so a conversion that loses
                // part of the fraction fails.
                const LocalDateTime expected = libraryWallOf(at) + 250001us;
                const LocalDateTime wall = LocalDateTime::fromEpochMicroseconds(at * 1'000'000 + 250001);
                ASSERT_EQ(wall, expected) << c.zone << " at " << at;
                // Every wall time that exists comes back to its instant; a repeated one to its first instant.
                const qint64 back = wall.toEpochMicroseconds();
                EXPECT_EQ(LocalDateTime::fromEpochMicroseconds(back), wall) << c.zone << " at " << at;
                // These changes move the clock by one hour, so farther away a wall time has one
                // instant and must return to it exactly. Closer in it may return an hour earlier:
                // in Lisbon on 28 October 2018, 01:30 UTC shows 01:30 and comes back as 00:30 UTC.
                if (std::abs(at - c.change) > 3600)
                    EXPECT_EQ(back, at * 1'000'000 + 250001) << c.zone << " at " << at;
                else
                    EXPECT_LE(back, at * 1'000'000 + 250001) << c.zone << " at " << at;
                // Away from the change, the C library gives the same instant for the wall time.
                if (std::abs(at - c.change) > 3 * 3600)
                    EXPECT_EQ(back / 1'000'000, libraryEpochOf(wall)) << c.zone << " at " << at;
            }
        }
    }
}

// Both rules amount to using the offset from before the change. The skipped 00:30 at -03 is 03:30
// UTC, and the repeated 23:30 at -02 is 01:30 UTC, not the later 02:30. The cases at 01:00, 00:00
// and 02:00 sit on the edges, where the new offset takes over.
TEST(LocalZone, SkippedTimesMoveOnAndRepeatedTimesTakeTheirFirstInstant)
{
    struct Case {
        const char* zone;
        LocalDateTime wall;
        qint64 utc;
    };
    const Case cases[] = {
        {"America/Sao_Paulo", LocalDateTime::fromParts(2018, 11, 4, 0, 30), utcSeconds(2018, 11, 4, 3, 30)},  // shows 01:30
        {"America/Sao_Paulo", LocalDateTime::fromParts(2018, 11, 4, 1, 0), utcSeconds(2018, 11, 4, 3)},
        {"America/Sao_Paulo", LocalDateTime::fromParts(2018, 2, 17, 23, 30), utcSeconds(2018, 2, 18, 1, 30)}, // of -02
        {"America/Sao_Paulo", LocalDateTime::fromParts(2018, 2, 18, 0, 0), utcSeconds(2018, 2, 18, 3)},
        {"Europe/Lisbon", LocalDateTime::fromParts(2018, 3, 25, 1, 30), utcSeconds(2018, 3, 25, 1, 30)},      // shows 02:30
        {"Europe/Lisbon", LocalDateTime::fromParts(2018, 10, 28, 1, 30), utcSeconds(2018, 10, 28, 0, 30)},    // of +01
        {"Europe/Lisbon", LocalDateTime::fromParts(2018, 10, 28, 2, 0), utcSeconds(2018, 10, 28, 2)},
        // Outside the table's years, the C library's answer.
        {"Europe/Lisbon", LocalDateTime::fromParts(2050, 7, 1, 12, 0), utcSeconds(2050, 7, 1, 11)},
        {"America/Sao_Paulo", LocalDateTime::fromParts(1965, 6, 1, 12, 0), utcSeconds(1965, 6, 1, 15)},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so one case's zone is undone before the next is set.
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(c.wall.toEpochMilliseconds(), c.utc * 1000) << c.zone << " " << c.wall.toIsoString().toStdString();
    }
}

TEST(LocalZone, AZoneQtReadsOtherwiseIsAnsweredByTheCLibrary)
{
    // POSIX reads "UTC-03:00" as three hours east of UTC; Qt as three hours west.
    const ScopedTimeZone zone("UTC-03:00");
    // Zero spans means the table is not used, because one built from Qt's reading would be six
    // hours off here.
    EXPECT_EQ(LocalZone::current()->tableSpans(), 0);
    const qint64 noonUtc = utcSeconds(2026, 3, 5, 12);
    EXPECT_EQ(LocalDateTime::fromEpochMilliseconds(noonUtc * 1000), libraryWallOf(noonUtc));
    // 15:00 is noon UTC seen three hours east, so both directions are checked at the same instant.
    EXPECT_EQ(LocalDateTime::fromParts(2026, 3, 5, 15).toEpochMilliseconds() / 1000, libraryEpochOf(LocalDateTime::fromParts(2026, 3, 5, 15)));
}

TEST(LocalZone, AChangedZoneIsPickedUp)
{
    const qint64 noonUtc = utcSeconds(2018, 7, 1, 12) * 1000;
    // Declared outside the block to keep the first zone object alive. Were it freed, a new object
    // could get the same address and the inequality check below could fail by chance.
    std::shared_ptr<const LocalZone> before;
    {
        const ScopedTimeZone zone("America/Sao_Paulo");
        before = LocalZone::current();
        EXPECT_EQ(LocalDateTime::fromEpochMilliseconds(noonUtc), LocalDateTime::fromParts(2018, 7, 1, 9));
        EXPECT_EQ(LocalZone::current(), before); // read once
    }
    const ScopedTimeZone zone("Europe/Lisbon");
    // The same instant reads 09:00 in São Paulo at -03 and 13:00 in Lisbon at +01, so a zone kept
    // from the block above would be four hours off.
    EXPECT_EQ(LocalDateTime::fromEpochMilliseconds(noonUtc), LocalDateTime::fromParts(2018, 7, 1, 13));
    EXPECT_EQ(LocalDateTime::fromParts(2018, 7, 1, 13).toEpochMilliseconds(), noonUtc);
    EXPECT_NE(LocalZone::current(), before);
    EXPECT_EQ(LocalZone::current()->tz(), QByteArray("Europe/Lisbon"));
}

TEST(LocalZone, EveryThreadSeesTheSameZone)
{
    const ScopedTimeZone zone("America/Sao_Paulo");
    // 2000 steps of 97 seconds span about 54 hours, so the range crosses the change on 4 November
    // at 03:00 UTC.
    const qint64 start = utcSeconds(2018, 11, 3, 0) * 1000;
    // Filled on one thread before the others start and then just read, so it needs no lock.
    std::vector<LocalDateTime> expected;
    for (int i = 0; i < 2000; ++i)
        expected.push_back(LocalDateTime::fromEpochMilliseconds(start + qint64(i) * 97'000));
    // The threads count mismatches here, and the result is checked once on the main thread after
    // the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (LocalDateTime::fromEpochMilliseconds(start + qint64(i) * 97'000) != expected[i])
                    ++wrong;
        });
    // The threads use locals by reference, so they must end before the test returns and the zone
    // guard is undone.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LocalDateTime, FormatsAndDatesTheWallClockAsItIs)
{
    const ScopedTimeZone zone("America/Sao_Paulo");
    // A time the 2018 change skipped stays as written: no zone is asked.
    const LocalDateTime skipped = LocalDateTime::fromParts(2018, 11, 4, 0, 30, 5, 120);
    // Going through a local QDateTime could move 00:30 to a time that exists, so the text has to
    // come from the stored parts.
    EXPECT_EQ(skipped.toString(u"dd/MM/yyyy HH:mm:ss.zzz"), QStringLiteral("04/11/2018 00:30:05.120"));
    EXPECT_EQ(skipped.toQDate(), QDate(2018, 11, 4));
    EXPECT_EQ(LocalDateTime::fromParts(2026, 3, 5, 23, 59).toString(u"yyyyMMdd_HHmm"), QStringLiteral("20260305_2359"));
}
