#include "reports/period_comparison.h"

#include "reports/fixed_decimals.h"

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

QString describeChange(double change)
{
    if (std::isnan(change) || change == 0)
        return QStringLiteral("0%");
    const QString digits = fixedDecimals(change, 1);
    if (change > 0)
        return QStringLiteral("+") + digits + QStringLiteral("%");
    // A tiny negative value must keep its minus sign even when it rounds to 0.0.
    return (digits.startsWith(u'-') ? digits : QStringLiteral("-") + digits) + QStringLiteral("%");
}

QString PeriodComparison::toString() const
{
    return QStringLiteral("PeriodComparison(revenue: ") + revenueChangeDescription() + QStringLiteral(", orders: ")
        + ordersChangeDescription() + QStringLiteral(", ticket: ") + ticketChangeDescription() + QStringLiteral(")");
}

} // namespace mesavo::reports
