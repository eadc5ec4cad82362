#include "reports/period_comparison.h"

#include "models/currency_format.h"

#include <cmath>

namespace mesavo::reports {

double percentChange(double oldValue, double newValue)
{
    if (oldValue != 0)
        return (newValue - oldValue) / oldValue * 100.0;
    if (newValue > 0)
        return 100.0;
    return 0.0;
}

QString describeChange(double change, QChar decimalSeparator)
{
    if (std::isnan(change) || change == 0)
        return QStringLiteral("0%");
    const QString text = formatPercent(change, 1, decimalSeparator);
    if (change > 0)
        return QStringLiteral("+") + text;
    // A tiny negative value must keep its minus sign even when it rounds to 0.0.
    return text.startsWith(u'-') ? text : QStringLiteral("-") + text;
}

QString PeriodComparison::toString() const
{
    // A diagnostic text: plain points.
    return QStringLiteral("PeriodComparison(revenue: ") + revenueChangeDescription(u'.') + QStringLiteral(", orders: ")
        + ordersChangeDescription(u'.') + QStringLiteral(", ticket: ") + ticketChangeDescription(u'.') + QStringLiteral(")");
}

} // namespace mesavo::reports
