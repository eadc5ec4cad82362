#pragma once

#include <QList>
#include <QString>

namespace mesavo::updates {

// A comparable version number: two to four dot-separated groups of digits, a "+build" suffix ignored.
// Anything else is the invalid version, which has no parts and equals any all-zero version.
class UpdateVersion {
public:
    static UpdateVersion parse(const QString& text);

    bool isValid() const { return m_valid; }
    const QList<quint64>& parts() const { return m_parts; }
    // Negative, zero or positive; missing parts count as 0, so 1.7.69 equals 1.7.69.0.
    int compareTo(const UpdateVersion& other) const;

    bool operator==(const UpdateVersion& other) const { return compareTo(other) == 0; }

private:
    QList<quint64> m_parts;
    bool m_valid = false;
};

// The version the running program reports, up to its first "+".
QString runningVersion();

} // namespace mesavo::updates
