/*
 * Turns periods and percentages into text for reports, and picked days into a period. Preset names
 * are tried from the shortest period to the longest.
 */
#include "reports/common/report_period_label.h"

#include "l10n/app_localizations.h"
#include "models/localization_preferences.h"

namespace mesavo::ui {

QString reportPeriodLabel(const reports::DateRange& range, const AppLocalizations& l10n)
{
    if (range == reports::DateRange::today())
        return l10n.reportPeriodToday();
    if (range == reports::DateRange::thisWeek())
        return l10n.thisWeek();
    if (range == reports::DateRange::thisMonth())
        return l10n.thisMonth();
    // Neither padded nor with a year: 3 May to 17 May gives "3/5 - 17/5".
    return QStringLiteral("%1/%2 - %3/%4")
        .arg(range.start.day())
        .arg(range.start.month())
        .arg(range.end.day())
        .arg(range.end.month());
}

reports::DateRange reportRangeFromDays(const QDate& startDay, const QDate& endDay)
{
    // The end is the day's last whole second, so both picked days belong to the period.
    return {LocalDateTime::fromParts(startDay.year(), startDay.month(), startDay.day()),
            LocalDateTime::fromParts(endDay.year(), endDay.month(), endDay.day(), 23, 59, 59)};
}

QString reportPercentText(double value, int decimals)
{
    return formatPercent(value, decimals, LocalizationPreferences::decimalSeparator());
}

} // namespace mesavo::ui
