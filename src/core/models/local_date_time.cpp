/*
 * Converts between wall-clock times, UTC instants and text, and keeps the offset table those
 * conversions use. Formatting and field access work on the stored wall time alone; the epoch
 * functions, and parsing of text with a zone designator, go through LocalZone::current(). That
 * hands each thread a cached zone and replaces the shared one when TZ or the system zone file
 * changes. A zone answers from spans checked against the C library and asks the library for the
 * rest.
 */
#include "models/local_date_time.h"

#include "models/local_zone.h"

#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <sys/stat.h>

namespace mesavo {

using namespace std::chrono;

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

// Rounds towards negative infinity, where C++ division truncates towards zero: floorDiv(-1, 1000)
// is -1, not 0, so instants before 1970 fall in the right second or millisecond. b must not be
// zero.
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
    // Month 14 of 2024 gives m0 = 13: one year carries over and m becomes 2, February 2025. Month
    // 0 gives m0 = -1, which is December of the year before.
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
    // Flooring to the day keeps the time of day from being negative before 1970: -1 µs is
    // 1969-12-31 with 86,399,999,999 µs left, read as 23:59:59.999999.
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
    // The null QChar at the end matches none of the characters the parser looks for, so a
    // comparison needs no end check of its own.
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
        // The result is written only when all n digits are there. On failure the cursor stays
        // behind the digits already read, so a caller that goes on must restore it.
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
    // The offset depends on the instant's whole UTC second, floored so that -1 µs is looked up at
    // second -1.
    const qint64 offset = LocalZone::current()->offsetAt(floorDiv(us, kMicrosPerSecond));
    return LocalDateTime(TimePoint(microseconds(us + offset * kMicrosPerSecond)));
}

LocalDateTime LocalDateTime::fromEpochMilliseconds(qint64 ms)
{
    // A stamp read from a file or a frame may be any integer: held at a far bound instead of overflowing.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 / 2;
    // The bound is half of what fits once multiplied by 1000, which leaves room for adding the
    // zone offset.
    return fromEpochMicroseconds(std::clamp(ms, -limit, limit) * 1000);
}

qint64 LocalDateTime::toEpochMicroseconds() const
{
    // The zone works in whole seconds. Flooring leaves a remainder of 0 to 999,999 µs, which is
    // added back unchanged.
    const auto wall = floor<seconds>(m_point);
    return LocalZone::current()->epochSecondsAt(wall.time_since_epoch().count()) * kMicrosPerSecond
           + (m_point - wall).count();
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
    // With a dash after the run, the run is the year. Without one its last four digits are month
    // and day: "20250307" has a run of 8 and leaves 4 for the year, while a bare "2025" leaves 0
    // and is refused.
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
            // A missing part is put back, colon included, so what follows can still be read as a
            // zone: in "14+02:00" no minute is found and the cursor stays at the plus. In
            // "14:05:9" the second colon is left over and the text is refused at the end.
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
                // Digits past the sixth are read but not stored, and the loop below pads shorter
                // fractions: ".12" gives 12, then 120000 µs.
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
            // The minutes are optional and stay 0 when absent: "+02:30" gives 9000, "-03" gives
            // -10800.
            offsetSeconds = zoneSign * (zh * 3600 + zm * 60);
        } else {
            // Puts back a space that no zone followed, so text ending in one is refused below.
            c.i = beforeZone;
        }
        if (!c.atEnd())
            return std::nullopt;
    }

    // The parts are not held to a range, since fromParts carries them over: "2025-02-30" becomes 2
    // March.
    const LocalDateTime wall = fromParts(static_cast<int>(year), month, day, hour, minute, second, 0, micro);
    if (!offsetSeconds)
        return wall;
    // An instant written in another zone: move it to this machine's wall clock.
    const qint64 epochUs = wall.m_point.time_since_epoch().count() - *offsetSeconds * kMicrosPerSecond;
    // For example, 14:00+02:00 is 12:00 UTC; with this machine at three hours behind UTC the
    // result reads 09:00.
    return fromEpochMicroseconds(epochUs);
}

QString LocalDateTime::toIsoString() const
{
    const Parts p = split(m_point);
    char buf[48];
    int n;
    // Years outside 0 to 9999 get a sign and six digits, such as "-000044" for -44, a form that
    // parse() reads back.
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
    // Goes by the instant, so a QDateTime held in another zone comes out in this machine's wall
    // time.
    return fromEpochMilliseconds(dateTime.toMSecsSinceEpoch());
}

QDate LocalDateTime::toQDate() const
{
    const Parts p = split(m_point);
    return QDate(p.year, p.month, p.day);
}

QString LocalDateTime::toString(QStringView format) const
{
    // The wall-clock fields as they are: a UTC date-time prints them without asking any zone.
    const Parts p = split(m_point);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.micro / 1000), Qt::UTC)
        .toString(format);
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
    // Zero padding makes the keys of years 0 to 9999 sort as text in date order.
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return QString::fromLatin1(buf, n);
}

// ---- LocalZone -----------------------------------------------------------------------------------------------

namespace {

// The C library's answers through QDateTime's local time: the reference the table is checked against, and the
// answer outside it. The offset is read off the local wall clock QDateTime shows: the offset it reports beside
// it is off by the change's step in the first hour after some changes (Lisbon, 26 September 1976).
int libraryOffsetAt(qint64 epochSeconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::LocalTime);
    // Three hours behind UTC, second 0 shows 1969-12-31 21:00; read back as UTC that is -10800,
    // the offset.
    return int(QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch() - epochSeconds);
}

qint64 libraryEpochSecondsAt(qint64 wallSeconds)
{
    const Parts p = split(LocalDateTime::TimePoint(seconds(wallSeconds)));
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::LocalTime).toSecsSinceEpoch();
}

constexpr qint64 kTableFrom = 0;            // 1970-01-01T00:00Z
constexpr qint64 kTableEnd = 2145916800;    // 2038-01-01T00:00Z
constexpr qint64 kCheckStep = 30 * 86400;   // the C library is asked at least once a month of each span
constexpr qint64 kLargestOffset = 26 * 3600; // beyond any offset in use, and any change of one

// An empty TZ is a value of its own and must not equal an unset one, which follows the system zone
// file.
QByteArray tzNow()
{
    const char* tz = std::getenv("TZ");
    return tz ? QByteArray(tz) : QByteArray("\n"); // "\n": unset
}

// Compares as tzNow() would, but without building a QByteArray on the path that ordinary
// conversions take.
bool sameTz(const QByteArray& held, const char* tz)
{
    return tz ? held == tz : held == "\n";
}

qint64 coarseNowMs()
{
    // The coarse clock is cheap to read and, being monotonic, does not jump when the system time
    // is set. Its error of some milliseconds is small against the one-second interval it measures.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The system zone file as it stands: with TZ unset, a change of it is a change of zone.
QByteArray systemZoneFileIdentity()
{
    // stat follows links, so pointing /etc/localtime at another file changes this text just as
    // replacing the file does. A file that cannot be read gives "none", which equals itself, so
    // the zone is not rebuilt at each check.
    struct stat st{};
    if (::stat("/etc/localtime", &st) != 0)
        return QByteArray("none");
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

// The zone and the file identity are used only under the mutex. The two atomics are also read
// without it, on the fast path of current(); the generation grows with each new zone, which tells
// a thread that its copy is old.
struct SharedZone {
    std::mutex mutex;
    std::shared_ptr<const LocalZone> zone;
    QByteArray fileIdentity;
    std::atomic<quint64> generation{1};
    std::atomic<qint64> nextFileCheckMs{0};
};

SharedZone& sharedZone()
{
    static SharedZone shared;
    return shared;
}

// The shared pointer keeps a thread's zone alive after the shared one is replaced, until that
// thread next calls current().
struct ThreadZone {
    std::shared_ptr<const LocalZone> zone;
    quint64 generation = 0;
};
thread_local ThreadZone t_zone;

} // namespace

// Works in two passes: Qt's transitions become spans of one offset each, then each span is checked
// against the C library. Without a valid zone the table stays empty and spanAt() finds nothing.
LocalZone::LocalZone(QByteArray tz) : m_tz(std::move(tz)), m_first(kTableFrom), m_end(kTableEnd)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return; // every answer from the C library
    const auto utc = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC); };
    // This first span makes the table start at m_first, which spanAt() relies on, and gives back()
    // below something to read.
    m_spans.push_back({m_first, zone.offsetFromUtc(utc(m_first)), false});
    for (const QTimeZone::OffsetData& change : zone.transitions(utc(m_first + 1), utc(m_end - 1))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        // A transition no later than the last span's start would break the rising order that the
        // binary search needs.
        if (at <= m_spans.back().from)
            continue;
        if (change.offsetFromUtc != m_spans.back().offset) // a change of name or daylight flag only is no span
            m_spans.push_back({at, change.offsetFromUtc, false});
    }
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        Span& span = m_spans[i];
        const qint64 last = (i + 1 < m_spans.size() ? m_spans[i + 1].from : m_end) - 1;
        // The span's last second is tested first, then an instant every 30 days from its start.
        // One mismatch sends the whole span to the C library.
        bool agrees = libraryOffsetAt(last) == span.offset;
        for (qint64 at = span.from; agrees && at < last; at += kCheckStep)
            agrees = libraryOffsetAt(at) == span.offset;
        span.checked = agrees;
    }
}

qsizetype LocalZone::tableSpans() const
{
    return std::count_if(m_spans.cbegin(), m_spans.cend(), [](const Span& s) { return s.checked; });
}

const LocalZone::Span* LocalZone::spanAt(qint64 epochSeconds) const
{
    if (m_spans.empty() || epochSeconds < m_first || epochSeconds >= m_end)
        return nullptr;
    // Finds the first span starting after the instant; the one before it holds the instant. With
    // starts 0 and 100, instant 100 finds the end and steps back to the second span. The range
    // check above rules out a step back from the first span.
    const auto after = std::upper_bound(m_spans.cbegin(), m_spans.cend(), epochSeconds,
                                        [](qint64 at, const Span& span) { return at < span.from; });
    return &*(after - 1);
}

int LocalZone::offsetAt(qint64 epochSeconds) const
{
    const Span* span = spanAt(epochSeconds);
    return span && span->checked ? span->offset : libraryOffsetAt(epochSeconds);
}

qint64 LocalZone::epochSecondsAt(qint64 wallSeconds) const
{
    // Wall time and instant differ by the offset, so looking 26 hours to each side, as though the
    // wall time were UTC, takes in the spans that could apply. Near the table's ends one side is
    // null and the C library answers.
    const Span* first = spanAt(wallSeconds - kLargestOffset);
    const Span* last = spanAt(wallSeconds + kLargestOffset);
    if (!first || !last || std::any_of(first, last + 1, [](const Span& s) { return !s.checked; }))
        return libraryEpochSecondsAt(wallSeconds);
    const Span* end = m_spans.data() + m_spans.size();
    const Span* before = first; // the last span whose wall-clock readings all come before this time
    for (const Span* span = first; span <= last; ++span) {
        // Say the offset goes from 0 to 3600 at second 200,000: wall times 200,000 to 203,599 are
        // skipped, and 201,000 becomes instant 201,000, shown as 204,600. If it goes from 3600 to
        // 0 instead, those times come twice, and 201,000 is found in the earlier span as instant
        // 197,400.
        const qint64 wallFrom = span->from + span->offset;
        const qint64 wallEnd = (span + 1 < end ? (span + 1)->from : m_end) + span->offset;
        if (wallSeconds < wallFrom)
            break;
        if (wallSeconds < wallEnd)
            return wallSeconds - span->offset; // the first span showing it: a repeated time's earlier instant
        before = span;
    }
    // Skipped by a change: the offset from before it, so the time moves on by the change's step.
    return wallSeconds - before->offset;
}

std::shared_ptr<const LocalZone> LocalZone::current()
{
    SharedZone& shared = sharedZone();
    const char* tz = std::getenv("TZ");
    ThreadZone& mine = t_zone;
    // Fast path without the lock: the thread's copy serves while its generation and TZ still
    // match. With TZ set the zone file plays no part; with it unset the copy serves only until the
    // next file check is due.
    if (mine.zone && mine.generation == shared.generation.load(std::memory_order_acquire) && sameTz(mine.zone->tz(), tz)
        && (tz || coarseNowMs() < shared.nextFileCheckMs.load(std::memory_order_relaxed)))
        return mine.zone;

    std::lock_guard lock(shared.mutex);
    const QByteArray wanted = tzNow();
    // Tested again under the lock, as another thread may have renewed the zone while this one
    // waited; then its result is simply taken over.
    bool stale = !shared.zone || shared.zone->tz() != wanted;
    if (wanted == "\n") {
        const qint64 now = coarseNowMs();
        // The due time starts at 0, so the first call with TZ unset records the file's identity.
        // Moving it on by 1000 ms lets all threads share one look at the file.
        if (now >= shared.nextFileCheckMs.load(std::memory_order_relaxed)) {
            QByteArray identity = systemZoneFileIdentity();
            stale = stale || identity != shared.fileIdentity;
            shared.fileIdentity = std::move(identity);
            shared.nextFileCheckMs.store(now + 1000, std::memory_order_relaxed);
        }
    }
    if (stale) {
        // Built while the lock is held, so threads that need the new zone wait for this one
        // instead of each building their own.
        shared.zone = std::make_shared<const LocalZone>(wanted);
        shared.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    mine.zone = shared.zone;
    mine.generation = shared.generation.load(std::memory_order_acquire);
    return mine.zone;
}

void LocalZone::reload()
{
    SharedZone& shared = sharedZone();
    std::lock_guard lock(shared.mutex);
    // Renews the identity and the due time along with the zone; otherwise the next check in
    // current() could take the same change for a new one and build the table again.
    shared.fileIdentity = systemZoneFileIdentity();
    shared.nextFileCheckMs.store(coarseNowMs() + 1000, std::memory_order_relaxed);
    shared.zone = std::make_shared<const LocalZone>(tzNow());
    shared.generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace mesavo
