#include "reports/delivery_courier_report.h"

#include "models/money.h"
#include "models/order_financial_check.h"

#include <QHash>
#include <algorithm>

namespace mesavo::reports {

bool DeliveryCourierReportEntry::hasCourier() const { return courierName && !courierName->trimmed().isEmpty(); }

std::optional<QString> DeliveryCourierReportEntry::courierKey() const
{
    if (!hasCourier())
        return std::nullopt;
    if (courierId && !courierId->trimmed().isEmpty())
        return *courierId;
    return QStringLiteral("name:") + courierName->trimmed().toLower();
}

double DeliveryCourierReport::orderTotal() const
{
    double sum = 0;
    for (const auto& e : entries)
        addMoney(sum, e.orderTotal);
    return sum;
}

double DeliveryCourierReport::deliveryFees() const
{
    double sum = 0;
    for (const auto& e : entries)
        addMoney(sum, e.deliveryFee);
    return sum;
}

double DeliveryCourierReport::courierCosts() const
{
    double sum = 0;
    for (const auto& e : entries)
        addMoney(sum, e.courierCost);
    return sum;
}

double DeliveryCourierReport::averageTicket() const
{
    return Money::fromReal(orderTotal()).dividedBy(entries.size()).toReal();
}

int DeliveryCourierReport::withoutCourier() const
{
    return static_cast<int>(std::count_if(entries.cbegin(), entries.cend(), [](const auto& e) { return !e.hasCourier(); }));
}

DeliveryCourierReport DeliveryCourierReport::filteredByCourier(const std::optional<QString>& key) const
{
    if (!key)
        return *this;
    DeliveryCourierReport out;
    out.range = range;
    if (*key == kWithoutCourierKey) {
        for (const auto& e : entries)
            if (!e.hasCourier())
                out.entries.append(e);
        return out;
    }
    for (const auto& e : entries)
        if (e.courierKey() == *key)
            out.entries.append(e);
    for (const auto& s : summaries)
        if (s.courierKey == *key)
            out.summaries.append(s);
    return out;
}

DeliveryCourierReport DeliveryCourierReportService::buildReport(const OrderItemsById& items,
                                                                const QList<GenericOrderPtr>& orders,
                                                                const DateRange& range) const
{
    static const QList<GenericOrderItem> kNoItems;
    DeliveryCourierReport report;
    report.range = range;
    for (const GenericOrderPtr& order : orders) {
        if (!order || order->type != GenericOrderType::delivery || order->status != GenericOrderStatus::closed)
            continue;
        const LocalDateTime date = order->closedAt ? *order->closedAt
            : order->deliveredAt                 ? *order->deliveredAt
                                                 : order->createdAt;
        if (!range.contains(date))
            continue;
        const auto found = items.constFind(order->id);
        const auto check = OrderFinancialCheck::evaluate(found != items.cend() ? *found : kNoItems, *order);
        DeliveryCourierReportEntry entry;
        entry.label = order->label;
        entry.date = date;
        entry.courierId = order->courierId;
        const std::optional<QString> name = order->courierNameSnapshot ? order->courierNameSnapshot : order->courierName;
        if (name && !name->trimmed().isEmpty())
            entry.courierName = name->trimmed();
        entry.orderTotal = check.grandTotal;
        entry.deliveryFee = order->deliveryFee;
        entry.courierCost = order->courierCost;
        report.entries.append(std::move(entry));
    }
    std::stable_sort(report.entries.begin(), report.entries.end(),
                     [](const auto& a, const auto& b) { return a.date > b.date; });

    QHash<QString, qsizetype> index;
    for (const auto& e : std::as_const(report.entries)) {
        const auto key = e.courierKey();
        if (!key)
            continue;
        auto it = index.constFind(*key);
        if (it == index.cend()) {
            it = index.insert(*key, report.summaries.size());
            report.summaries.append(DeliveryCourierSummary{*key, *e.courierName, 0, 0, 0});
        }
        auto& s = report.summaries[*it];
        ++s.deliveries;
        s.deliveryFees += e.deliveryFee;
        s.courierCosts += e.courierCost;
    }
    std::stable_sort(report.summaries.begin(), report.summaries.end(),
                     [](const auto& a, const auto& b) { return a.deliveries > b.deliveries; });
    return report;
}

} // namespace mesavo::reports
