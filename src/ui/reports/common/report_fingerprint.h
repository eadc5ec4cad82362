#pragma once

#include "reports/date_range.h"

#include <QHash>
#include <QString>
#include <optional>

namespace mesavo::ui {

// Everything a report screen shows, folded into one number as it is read. A rebuild that reads the same
// number again keeps the widgets it has: most notifications change nothing the screen shows, and a
// rebuilt page costs many times the engine call behind it.
class ReportFingerprint {
public:
    ReportFingerprint& add(const QString& text) { return mix(qHash(text)); }
    ReportFingerprint& add(double value) { return mix(qHash(value)); }
    ReportFingerprint& add(qint64 value) { return mix(qHash(value)); }
    ReportFingerprint& add(int value) { return mix(qHash(value)); }
    ReportFingerprint& add(bool value) { return mix(value ? 0x51ed27u : 0x2f1a3bu); }
    ReportFingerprint& add(const LocalDateTime& time) { return add(time.toEpochMicroseconds()); }
    ReportFingerprint& add(const reports::DateRange& range) { return mix(reports::qHash(range)); }
    template <typename T>
    ReportFingerprint& add(const std::optional<T>& value)
    {
        add(value.has_value());
        return value ? add(*value) : *this;
    }

    size_t value() const { return m_value; }
    bool operator==(const ReportFingerprint& other) const { return m_value == other.m_value; }

private:
    ReportFingerprint& mix(size_t hash)
    {
        m_value ^= hash + 0x9e3779b97f4a7c15ull + (m_value << 6) + (m_value >> 2);
        return *this;
    }

    size_t m_value = 0x6d657361;
};

} // namespace mesavo::ui
