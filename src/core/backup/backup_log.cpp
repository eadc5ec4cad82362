/*
 * Holds the diagnostic lines in memory, oldest dropped first, and repeats a message as a Qt
 * warning when "erro", "error" or "falha" occurs in it, whatever the letter case.
 */
#include "backup/backup_log.h"

#include "models/clock.h"

#include <QDebug>

namespace mesavo::backup {

void BackupLog::log(const QString& message)
{
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("erro")) || lower.contains(QLatin1String("error")) ||
        lower.contains(QLatin1String("falha")))
        qWarning().noquote() << "[BackupService] " + message;
    m_lines << Clock::now().toIsoString() + QStringLiteral(": ") + message;
    while (m_lines.size() > kMaxLines)
        m_lines.removeFirst();
}

void BackupLog::clear()
{
    m_lines.clear();
    // Logged after the list is emptied, so this line stays.
    log(QString::fromUtf8("Logs de diagnóstico limpos"));
}

} // namespace mesavo::backup
