#include "models/local_date_time.h"

#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace mesavo {

using namespace std::chrono;

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

local_days daysOf(qint64 year, qint64 month, qint64 day)
{
    // Carry months beyond 1..12 into the year, then days beyond the month into the following ones.
    const qint64 m0 = month - 1;
    const qint64 y = year + floorDiv(m0, 12);
    const unsigned m = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
    const local_days first{std::chrono::year(static_cast<int>(y)) / std::chrono::month(m) / 1};
    return first + days(day - 1);
}

struct Parts {
    int year, month, day, hour, minute, second, micro;
};

Parts split(LocalDateTime::TimePoint point)
{
    const auto dayPoint = floor<days>(point);
    const year_month_day ymd{dayPoint};
    const auto tod = point - dayPoint;
    const qint64 us = tod.count();
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(us / 3'600'000'000LL),
            static_cast<int>(us / 60'000'000LL % 60), static_cast<int>(us / kMicrosPerSecond % 60),
            static_cast<int>(us % kMicrosPerSecond)};
}

// A tiny cursor over the text for the hand-written parser (decoding thousands of orders must stay cheap).
struct Cursor {
    QStringView s;
    qsizetype i = 0;
    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[i]; }
    bool isDigit() const { return !atEnd() && s[i] >= u'0' && s[i] <= u'9'; }
    bool take(char16_t c)
    {
        if (!atEnd() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Exactly n digits.
    bool digits(int n, int& out)
    {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            if (!isDigit())
                return false;
            v = v * 10 + (s[i].unicode() - u'0');
            ++i;
        }
        out = v;
        return true;
    }
};

} // namespace

LocalDateTime LocalDateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                                       int millisecond, int microsecond)
{
    const local_days d = daysOf(year, month, day);
    return LocalDateTime(TimePoint(d) + hours(hour) + minutes(minute) + seconds(second)
                         + milliseconds(millisecond) + microseconds(microsecond));
}

LocalDateTime LocalDateTime::fromEpochMicroseconds(qint64 us)
{
    const qint64 secs = floorDiv(us, kMicrosPerSecond);
    // The zone lookup is the costly part and "now" is asked many times a second: the offset of the last
    // second asked is kept (an offset never changes within one second), unless the zone setting changed.
    thread_local qint64 lastSecs = std::numeric_limits<qint64>::min();
    thread_local int lastOffset = 0;
    thread_local std::string lastZone;
    const char* zone = std::getenv("TZ");
    const std::string_view zoneNow = zone ? std::string_view(zone) : std::string_view("\n"); // "\n": unset
    if (secs != lastSecs || zoneNow != lastZone) {
        lastOffset = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime).offsetFromUtc();
        lastSecs = secs;
        lastZone = std::string(zoneNow);
    }
    return LocalDateTime(TimePoint(microseconds(us + qint64(lastOffset) * kMicrosPerSecond)));
}

LocalDateTime LocalDateTime::fromEpochMilliseconds(qint64 ms)
{
    // A stamp read from a file or a frame may be any integer: held at a far bound instead of overflowing.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 / 2;
    return fromEpochMicroseconds(std::clamp(ms, -limit, limit) * 1000);
}

qint64 LocalDateTime::toEpochMicroseconds() const
{
    const Parts p = split(m_point);
    const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::LocalTime);
    return dt.toSecsSinceEpoch() * kMicrosPerSecond + p.micro;
}

qint64 LocalDateTime::toEpochMilliseconds() const
{
    return floorDiv(toEpochMicroseconds(), 1000);
}

std::optional<LocalDateTime> LocalDateTime::parse(QStringView text)
{
    Cursor c{text};
    // Year: optional sign, 4 to 6 digits.
    int sign = 1;
    if (c.take(u'-'))
        sign = -1;
    else
        c.take(u'+');
    // The year has 4 to 6 digits; in the compact form "20250307" the digit run also holds month and day.
    qsizetype run = 0;
    while (c.i + run < text.size() && text[c.i + run] >= u'0' && text[c.i + run] <= u'9')
        ++run;
    const bool extended = c.i + run < text.size() && text[c.i + run] == u'-';
    const qsizetype yearDigits = extended ? run : run - 4;
    if (yearDigits < 4 || yearDigits > 6)
        return std::nullopt;
    qint64 year = 0;
    for (qsizetype k = 0; k < yearDigits; ++k) {
        year = year * 10 + (c.peek().unicode() - u'0');
        ++c.i;
    }
    year *= sign;

    int month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
    c.take(u'-');
    if (!c.digits(2, month))
        return std::nullopt;
    c.take(u'-');
    if (!c.digits(2, day))
        return std::nullopt;

    std::optional<qint64> offsetSeconds; // set when a zone designator was given
    if (!c.atEnd()) {
        if (!c.take(u'T') && !c.take(u' '))
            return std::nullopt;
        if (!c.digits(2, hour))
            return std::nullopt;
        const auto timePart = [&](int& out) {
            const qsizetype save = c.i;
            c.take(u':');
            if (c.digits(2, out))
                return true;
            c.i = save;
            return false;
        };
        if (timePart(minute) && timePart(second)) {
            if (c.take(u'.') || c.take(u',')) {
                int count = 0;
                if (!c.isDigit())
                    return std::nullopt;
                while (c.isDigit()) {
                    if (count < 6)
                        micro = micro * 10 + (c.peek().unicode() - u'0');
                    ++count;
                    ++c.i;
                }
                for (; count < 6; ++count)
                    micro *= 10;
            }
        }
        // Zone designator.
        const qsizetype beforeZone = c.i;
        c.take(u' ');
        if (c.take(u'Z') || c.take(u'z')) {
            offsetSeconds = 0;
        } else if (c.peek() == u'+' || c.peek() == u'-') {
            const int zoneSign = c.peek() == u'-' ? -1 : 1;
            ++c.i;
            int zh = 0, zm = 0;
            if (!c.digits(2, zh))
                return std::nullopt;
            const qsizetype save = c.i;
            c.take(u':');
            if (!c.digits(2, zm))
                c.i = save;
            offsetSeconds = zoneSign * (zh * 3600 + zm * 60);
        } else {
            c.i = beforeZone;
        }
        if (!c.atEnd())
            return std::nullopt;
    }

    const LocalDateTime wall = fromParts(static_cast<int>(year), month, day, hour, minute, second, 0, micro);
    if (!offsetSeconds)
        return wall;
    // An instant written in another zone: move it to this machine's wall clock.
    const qint64 epochUs = wall.m_point.time_since_epoch().count() - *offsetSeconds * kMicrosPerSecond;
    return fromEpochMicroseconds(epochUs);
}

QString LocalDateTime::toIsoString() const
{
    const Parts p = split(m_point);
    char buf[48];
    int n;
    if (p.year >= 0 && p.year <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04d", p.year);
    else
        n = std::snprintf(buf, sizeof buf, "%c%06d", p.year < 0 ? '-' : '+', std::abs(p.year));
    n += std::snprintf(buf + n, sizeof buf - n, "-%02d-%02dT%02d:%02d:%02d.%03d", p.month, p.day, p.hour, p.minute,
                       p.second, p.micro / 1000);
    if (p.micro % 1000 != 0)
        n += std::snprintf(buf + n, sizeof buf - n, "%03d", p.micro % 1000);
    return QString::fromLatin1(buf, n);
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime& dateTime)
{
    return fromEpochMilliseconds(dateTime.toMSecsSinceEpoch());
}

QDateTime LocalDateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(), Qt::LocalTime);
}

year_month_day LocalDateTime::date() const { return year_month_day{floor<days>(m_point)}; }
int LocalDateTime::year() const { return split(m_point).year; }
int LocalDateTime::month() const { return split(m_point).month; }
int LocalDateTime::day() const { return split(m_point).day; }
int LocalDateTime::hour() const { return split(m_point).hour; }
int LocalDateTime::minute() const { return split(m_point).minute; }
int LocalDateTime::second() const { return split(m_point).second; }
int LocalDateTime::millisecond() const { return split(m_point).micro / 1000; }
int LocalDateTime::microsecond() const { return split(m_point).micro % 1000; }

LocalDateTime LocalDateTime::startOfDay() const { return LocalDateTime(TimePoint(floor<days>(m_point))); }

LocalDateTime LocalDateTime::addDays(int count) const { return LocalDateTime(m_point + days(count)); }

QString LocalDateTime::dayKey() const
{
    const Parts p = split(m_point);
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return QString::fromLatin1(buf, n);
}

} // namespace mesavo
