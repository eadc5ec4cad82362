#pragma once

// Where a settings address (a group id and an optional sub-target) leads, and the dashboard's plain rules:
// short ids, the last-backup line and the health panel's pending items and texts. No widgets here.

#include "models/diagnostics.h"
#include "models/local_date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::settings {

inline const QString kLocalNetworkGroup = QStringLiteral("local_network");
inline const QString kBusinessGroup = QStringLiteral("business");
inline const QString kOperationsGroup = QStringLiteral("operations");
inline const QString kSystemGroup = QStringLiteral("system");
inline const QString kBackupSupportGroup = QStringLiteral("backup_support");

// The five groups in the dashboard's order; the waiter terminal's list shows only the first and the system.
QStringList mainGroupIds(bool waiterList);
// The operations group's destinations, in its menu's order.
QStringList operationsDestinationIds();
// The backup-and-support group's destinations, in its menu's order.
QStringList backupSupportDestinationIds();

// A group's colour (ARGB) for the group or any destination id inside it.
quint32 groupColorFor(const QString& destinationId);

// The destination id a settings address opens: a group id ("operations" and "backup_support" are their
// menus), or a destination of a group. "operations" looks for its sub-target among the backup-and-support
// destinations first; an unknown group opens "system"; an unknown sub-target opens the group's menu.
QString resolveDestination(const QString& groupId, const std::optional<QString>& subTarget);

// Ids shorter than 21 characters whole; longer ones as their first 9, "..." and their last 6.
QString shortDesktopId(const QString& id);

// "Nenhuma cópia registrada", "Hoje", "Há 1 dia", "Há N dias": whole days elapsed from the time to now.
QString relativeBackupDate(const AppLocalizations& l10n, const std::optional<LocalDateTime>& time, const LocalDateTime& now);

enum class HealthAccent { ok, warning, error };

// What the health panel shows for the hub's diagnostics run.
struct HealthSummary {
    QList<DiagnosticResult> pending; // those needing attention, errors first, the run's order kept within
    HealthAccent accent = HealthAccent::ok;
    QString title;
    QString subtitle;
};

// results: the finished run's results, none while it runs or when it failed (failed says which).
HealthSummary summarizeHealth(const AppLocalizations& l10n, const std::optional<QList<DiagnosticResult>>& results, bool failed);

} // namespace mesavo::settings
