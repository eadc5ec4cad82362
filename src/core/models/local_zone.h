#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace mesavo {

// The machine's time zone as one table of offsets, read once and again only when the zone changes (TZ, or
// with TZ unset the system's /etc/localtime, looked at no more than once a second). LocalDateTime converts
// through it: the C library's local time re-reads the zone file on every call with TZ unset, under a lock that
// every thread decoding stored orders then waits on.
//
// The table comes from Qt's reading of the zone and is checked against the C library's own offsets when it is
// made; instants outside 1970-2037, and spans where the two readings disagree, still go to the C library, so
// every answer is the one the C library gives.
class LocalZone {
public:
    // The zone in use now; cheap to call. Thread-safe.
    static std::shared_ptr<const LocalZone> current();
    // Reads the zone now, as when a change was seen (also for a test that changed it by other means).
    static void reload();

    explicit LocalZone(QByteArray tz);

    // Seconds to add to UTC for the machine's wall clock at that instant.
    int offsetAt(qint64 epochSeconds) const;
    // The instant of a wall-clock time, in seconds since 1970-01-01T00:00 as read on that wall clock. A time
    // that a change skips or repeats takes the offset from before the change: one skipped moves on by the
    // change's step, one repeated is its first occurrence.
    qint64 epochSecondsAt(qint64 wallSeconds) const;

    // The TZ value it was read for ("\n" when TZ was unset).
    const QByteArray& tz() const { return m_tz; }
    // How many of its spans agree with the C library and are answered from the table (for tests).
    qsizetype tableSpans() const;

private:
    struct Span {
        qint64 from;      // UTC seconds, inclusive
        int offset;       // seconds
        bool checked;     // the C library gives this offset all through the span
    };
    const Span* spanAt(qint64 epochSeconds) const;

    QByteArray m_tz;
    qint64 m_first = 0; // the table covers [m_first, m_end)
    qint64 m_end = 0;
    std::vector<Span> m_spans;
};

} // namespace mesavo
