#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <chrono>
#include <compare>
#include <optional>

namespace mesavo {

// A wall-clock time of the machine's time zone with microsecond precision. Orders, cash sessions and
// price history store their times in this form ("2025-03-07T14:05:09.120", with three more digits when the
// microseconds are not zero); QDateTime keeps only milliseconds, so it is used at the UI edge only.
class LocalDateTime {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::local_time<Duration>;

    constexpr LocalDateTime() = default; // 1970-01-01T00:00:00.000
    constexpr explicit LocalDateTime(TimePoint point) : m_point(point) {}

    // Out-of-range parts carry over (month 13 is January of the next year), as the lenient parser does.
    static LocalDateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                   int millisecond = 0, int microsecond = 0);

    // Conversions through the machine's time zone (daylight-saving aware), read once (LocalZone).
    static LocalDateTime fromEpochMicroseconds(qint64 microseconds);
    static LocalDateTime fromEpochMilliseconds(qint64 milliseconds);
    qint64 toEpochMicroseconds() const;
    qint64 toEpochMilliseconds() const; // sub-millisecond part cut off, as stored stamps are

    // Lenient ISO-8601: "2025-03-07", "2025-03-07T14:05", "2025-03-07 14:05:09.120345", compact
    // "20250307T140509", with a "Z" or "+hh:mm" designator (converted to local time). Fraction digits beyond
    // microseconds are dropped. None when the text is not of that shape.
    static std::optional<LocalDateTime> parse(QStringView text);
    // YYYY-MM-DDTHH:MM:SS.mmm[uuu], no zone designator.
    QString toIsoString() const;

    static LocalDateTime fromQDateTime(const QDateTime& dateTime);
    QDate toQDate() const;
    // The wall-clock time in QDateTime::toString's format letters ("dd/MM HH:mm"), without zone letters;
    // no zone is consulted.
    QString toString(QStringView format) const;

    constexpr TimePoint timePoint() const { return m_point; }
    std::chrono::year_month_day date() const;
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const; // 0..999 below the millisecond

    LocalDateTime startOfDay() const;
    LocalDateTime addDays(int days) const; // calendar days: the wall-clock time stays
    // The same instant as text "YYYY-MM-DD" (the calendar day of this wall-clock time).
    QString dayKey() const;

    constexpr auto operator<=>(const LocalDateTime&) const = default;
    constexpr LocalDateTime operator+(Duration d) const { return LocalDateTime(m_point + d); }
    constexpr LocalDateTime operator-(Duration d) const { return LocalDateTime(m_point - d); }
    constexpr Duration operator-(const LocalDateTime& other) const { return m_point - other.m_point; }

private:
    TimePoint m_point{};
};

} // namespace mesavo
