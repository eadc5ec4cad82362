/*
 * Holds the derived values of the report structures: texts for diagnostics, sorted copies and sums
 * over the waiters' performances. Nothing is kept between calls, so each result follows the lists
 * as they are at that moment, and a caller that needs a value often should hold on to it. The
 * sorting methods leave the stored order as it is.
 */
#include "models/product.h"
#include "reports/fixed_decimals.h"
#include "reports/product_performance.h"
#include "reports/sales_report.h"
#include "reports/waiter_commission_report.h"

#include <algorithm>

namespace mesavo::reports {

// Only the date is set; the other fields keep their defaults.
DailySalesReport DailySalesReport::empty(const LocalDateTime& date)
{
    DailySalesReport r;
    r.date = date;
    return r;
}

QString DailySalesReport::toString() const
{
    return QStringLiteral("DailySalesReport(date: ") + date.toIsoString() + QStringLiteral(", revenue: ")
        + QString::number(revenue) + QStringLiteral(", orders: ") + QString::number(orders) + QStringLiteral(")");
}

QStringList PaymentMethodsSummary::methodsSortedByValue() const
{
    QList<std::pair<QString, double>> entries(amountsByMethod.begin(), amountsByMethod.end());
    // Largest amount first. The stable sort keeps equal amounts in the order they came in: A 50, B
    // 80, C 50 gives B, A, C.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        out.append(e.first);
    return out;
}

QString PaymentMethodsSummary::toString() const
{
    return QStringLiteral("PaymentMethodsSummary(total: ") + QString::number(total) + QStringLiteral(", methods: ")
        + QString::number(amountsByMethod.size()) + QStringLiteral(")");
}

QString ProductPerformance::toString() const
{
    // Weights show grams and units no decimals: 1.5 becomes "1.500 kg", 3 becomes "3 un".
    const QString quantityText = saleMode == ProductSaleMode::weight
        ? fixedDecimals(quantity, 3) + QStringLiteral(" kg")
        : fixedDecimals(quantity, 0) + QStringLiteral(" un");
    return QStringLiteral("ProductPerformance(") + productName + QStringLiteral(": ") + quantityText
        + QStringLiteral(", ") + QString::number(revenue) + QStringLiteral(")");
}

QList<std::pair<LocalDateTime, WaiterCommissionDailyTotal>> WaiterCommissionPerformance::dailyTotalsByDate() const
{
    // Sorts a copy, which also lets it be called on a const performance.
    auto days = dailyTotals;
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return days;
}

// Zero for a report without performances, like the two sums below.
double WaiterCommissionReport::revenue() const
{
    double sum = 0;
    for (const auto& p : performances)
        sum += p.revenue;
    return sum;
}

int WaiterCommissionReport::ordersCount() const
{
    int sum = 0;
    for (const auto& p : performances)
        sum += p.ordersCount;
    return sum;
}

double WaiterCommissionReport::commission() const
{
    double sum = 0;
    for (const auto& p : performances)
        sum += p.commission;
    return sum;
}

bool WaiterCommissionReport::hasEstimatedCommission() const
{
    // One waiter with an estimate is enough; an empty list gives false.
    return std::any_of(performances.cbegin(), performances.cend(), [](const auto& p) { return p.hasEstimatedCommission; });
}

} // namespace mesavo::reports
