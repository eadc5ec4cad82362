/*
 * Turns a settings address into the destination it opens, and supplies the dashboard's group
 * lists, colours, shortened ids, backup line and health summary. The menu lists also act as rules:
 * resolveDestination() accepts a sub-target only if one of them holds it, and groupColorFor()
 * colours by the operations list, so an id added there changes the menu, the colour and the
 * address together. Nothing is stored between calls.
 */
#include "settings/settings_destinations.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace mesavo::settings {

namespace {

int statusRank(DiagnosticStatus status)
{
    // There is no default case, so a compiler can warn about a status added without a rank; a
    // value outside the enum ranks with ok.
    switch (status) {
    case DiagnosticStatus::error:
        return 0;
    case DiagnosticStatus::warning:
        return 1;
    case DiagnosticStatus::unknown:
        return 2;
    case DiagnosticStatus::ok:
        return 3;
    }
    return 3;
}

} // namespace

QStringList mainGroupIds(bool waiterList)
{
    if (waiterList)
        return {kLocalNetworkGroup, kSystemGroup};
    return {kLocalNetworkGroup, kBusinessGroup, kOperationsGroup, kSystemGroup, kBackupSupportGroup};
}

QStringList operationsDestinationIds()
{
    return {QStringLiteral("online_menu"), QStringLiteral("stock"), QStringLiteral("garcom_mode"), QStringLiteral("admin"),
            QStringLiteral("printer"), QStringLiteral("production_sectors")};
}

QStringList backupSupportDestinationIds()
{
    return {QStringLiteral("backup"), QStringLiteral("support")};
}

quint32 groupColorFor(const QString& id)
{
    if (id == kLocalNetworkGroup)
        return 0xFF1565C0;
    if (id == kBusinessGroup || id == QStringLiteral("company_profile"))
        return 0xFF2E7D32;
    // The last two ids are named because the operations menu does not list them: they share its
    // colour, but as sub-targets they open the menu itself.
    if (id == kOperationsGroup || operationsDestinationIds().contains(id) || id == QStringLiteral("service_fee")
        || id == QStringLiteral("delivery_couriers"))
        return 0xFFB94C2D;
    return 0xFF546E7A;
}

QString resolveDestination(const QString& groupId, const std::optional<QString>& subTarget)
{
    const QString target = subTarget ? subTarget->trimmed() : QString();
    if (groupId == kOperationsGroup) {
        // The two lists have no id in common, so testing this one first changes no result. The
        // sub-target is already trimmed: " backup " opens "backup".
        if (!target.isEmpty() && backupSupportDestinationIds().contains(target))
            return target;
        if (!target.isEmpty() && operationsDestinationIds().contains(target))
            return target;
        return kOperationsGroup;
    }
    if (groupId == kBackupSupportGroup) {
        if (!target.isEmpty() && backupSupportDestinationIds().contains(target))
            return target;
        return kBackupSupportGroup;
    }
    // These groups take no sub-target, so one given is ignored: "system" with "stock" opens
    // "system".
    if (groupId == kLocalNetworkGroup || groupId == kBusinessGroup || groupId == kSystemGroup)
        return groupId;
    return kSystemGroup;
}

QString shortDesktopId(const QString& id)
{
    if (id.size() < 21)
        return id;
    // The short form has 9 + 3 + 6 = 18 characters, less than the shortest id that reaches this
    // line.
    return id.left(9) + QStringLiteral("...") + id.right(6);
}

QString relativeBackupDate(const AppLocalizations& l10n, const std::optional<LocalDateTime>& time, const LocalDateTime& now)
{
    if (!time)
        return l10n.settingsBackupNone();
    // Both steps round toward zero: 47 hours give 1 day, 23 hours give 0. A time later than now
    // gives zero or less and so also reads as today.
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now - *time).count() / 24;
    if (days < 1)
        return l10n.settingsBackupToday();
    return l10n.settingsBackupDaysAgo(int(days));
}

HealthSummary summarizeHealth(const AppLocalizations& l10n, const std::optional<QList<DiagnosticResult>>& results, bool failed)
{
    HealthSummary summary;
    if (results && !failed) {
        for (const auto& result : *results)
            if (result.needsAttention())
                summary.pending.append(result);
        std::stable_sort(summary.pending.begin(), summary.pending.end(),
                         [](const DiagnosticResult& a, const DiagnosticResult& b) { return statusRank(a.status) < statusRank(b.status); });
    }
    const bool anyError = std::any_of(summary.pending.cbegin(), summary.pending.cend(),
                                      [](const DiagnosticResult& r) { return r.status == DiagnosticStatus::error; });
    // One error is enough for the error accent; otherwise anything pending, an unknown status
    // included, gives a warning.
    summary.accent = anyError ? HealthAccent::error : summary.pending.isEmpty() ? HealthAccent::ok : HealthAccent::warning;
    // Failure is tested first, so its texts win even if results were passed too.
    if (failed) {
        summary.title = l10n.settingsHealthUnavailableTitle();
        summary.subtitle = l10n.settingsHealthUnavailableSubtitle();
    } else if (!summary.pending.isEmpty()) {
        summary.title = l10n.settingsHealthPendingTitle(int(summary.pending.size()));
        summary.subtitle = l10n.settingsHealthPendingSubtitle();
    } else {
        summary.title = l10n.settingsHealthReadyTitle();
        summary.subtitle = l10n.settingsHealthReadySubtitle();
    }
    return summary;
}

} // namespace mesavo::settings
