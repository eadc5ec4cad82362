#pragma once

#include <QString>
#include <QStringList>

namespace mesavo::backup {

// The service's diagnostic log: the last 50 lines in memory, each "<local ISO time>: <message>". Lines that
// mention an error also go to the debug console with the prefix "[BackupService] ".
class BackupLog {
public:
    static constexpr int kMaxLines = 50;

    void log(const QString& message);
    QStringList recent() const { return m_lines; }
    // Empties the log, then notes that it was cleared.
    void clear();

private:
    QStringList m_lines;
};

} // namespace mesavo::backup
