/*
 * Turns recorded price changes into display texts and puts them in order. The caller passes in the
 * current time, which dateTime hands on to day to choose between a relative word and a full date.
 */
#include "catalog/price_history_format.h"

#include "l10n/app_localizations.h"
#include "models/currency_format.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mesavo::catalog {

QString PriceHistoryFormat::percentBadge(const PriceHistory& entry, QChar decimalSeparator)
{
    // The check avoids dividing by zero. From 20 to 25 the change is 5 / 20 * 100 = 25.
    const double percent = entry.oldPrice > 0 ? (entry.newPrice - entry.oldPrice) / entry.oldPrice * 100.0 : 0.0;
    return (isIncrease(entry) ? QStringLiteral("+") : QString()) + formatPercent(percent, 1, decimalSeparator);
}

QString PriceHistoryFormat::day(const LocalDateTime& at, const LocalDateTime& now, const AppLocalizations& l10n)
{
    const auto today = now.date();
    // Steps back from midnight, so the time of day in now plays no part.
    const auto yesterday = (now.startOfDay() - std::chrono::hours(24)).date();
    if (at.date() == today)
        return l10n.today();
    if (at.date() == yesterday)
        return l10n.yesterday();
    return QStringLiteral("%1/%2/%3")
        .arg(at.day(), 2, 10, QChar(u'0'))
        .arg(at.month(), 2, 10, QChar(u'0'))
        .arg(at.year(), 4, 10, QChar(u'0'));
}

QString PriceHistoryFormat::dateTime(const LocalDateTime& at, const LocalDateTime& now, const AppLocalizations& l10n)
{
    const QString time = QStringLiteral("%1:%2").arg(at.hour(), 2, 10, QChar(u'0')).arg(at.minute(), 2, 10, QChar(u'0'));
    return l10n.historyDateAt(day(at, now, l10n), time);
}

QList<PriceHistory> PriceHistoryFormat::newestFirst(QList<PriceHistory> entries)
{
    // Changes with the same time keep the order they came in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PriceHistory& a, const PriceHistory& b) { return a.changedAt > b.changedAt; });
    return entries;
}

} // namespace mesavo::catalog
