#include "reports/delivery_customers_report.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/order_financial_check.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <chrono>

namespace mesavo::reports {

namespace {

LocalDateTime referenceDate(const GenericOrder& o)
{
    if (o.closedAt)
        return *o.closedAt;
    if (o.deliveredAt)
        return *o.deliveredAt;
    if (o.dispatchedAt)
        return *o.dispatchedAt;
    return o.createdAt;
}

int isoWeekday(const LocalDateTime& t)
{
    return static_cast<int>(std::chrono::weekday(std::chrono::sys_days(t.date())).iso_encoding());
}

struct OrderRef {
    const GenericOrder* order;
    LocalDateTime date;
    OrderFinancialCheck check;
};

// A first-seen ranking: counts by key with an index beside the list.
template <typename Key>
struct Tally {
    struct Entry {
        Key key;
        double quantity = 0;
        double revenue = 0;
        LocalDateTime latest;
    };
    QList<Entry> entries;
    QHash<Key, qsizetype> index;

    Entry& at(const Key& key)
    {
        auto slot = index.constFind(key);
        if (slot == index.cend()) {
            slot = index.insert(key, entries.size());
            Entry entry;
            entry.key = key;
            entries.append(entry);
        }
        return entries[*slot];
    }
};

} // namespace

int DeliveryCustomersReportService::daysBetween(const LocalDateTime& a, const LocalDateTime& b)
{
    // Calendar dates, not 24-hour steps: a day of 23 or 25 hours is still one day.
    return static_cast<int>((std::chrono::sys_days(b.date()) - std::chrono::sys_days(a.date())).count());
}

DeliveryCustomerTimeSlot DeliveryCustomersReportService::timeSlotOf(int hour)
{
    if (hour >= 5 && hour <= 10)
        return DeliveryCustomerTimeSlot::morning;
    if (hour >= 11 && hour <= 14)
        return DeliveryCustomerTimeSlot::lunch;
    if (hour >= 15 && hour <= 17)
        return DeliveryCustomerTimeSlot::afternoon;
    return DeliveryCustomerTimeSlot::night;
}

QCoro::Task<DeliveryCustomersReportPtr> DeliveryCustomersReportService::buildReport(CategoriesAccessor categoriesOf,
                                                                                    ItemsAccessor itemsOf,
                                                                                    QList<GenericOrderPtr> orders,
                                                                                    ProductsAccessor productsOf,
                                                                                    DateRange range) const
{
    const CustomerLoader loader = m_loader;
    const QList<Customer> customers = co_await loader();

    // Everything below runs in one step, over the collections as they are now.
    const OrderItemsById items = itemsOf();
    const QList<Product> products = productsOf();
    const QList<Category> categories = categoriesOf();
    const LocalDateTime now = Clock::now();
    const auto l10n = catalogue::systemLocale();
    const QString removedName = l10n->customerRemoved();

    QHash<QString, const Customer*> customersById;
    for (const Customer& c : customers)
        customersById.insert(c.id, &c);
    QHash<QString, const Product*> productsById;
    for (const Product& p : products)
        productsById.insert(p.id, &p);
    QHash<QString, QString> categoryNames;
    for (const Category& c : categories)
        categoryNames.insert(c.id, c.name);

    static const QList<GenericOrderItem> kNoItems;
    const auto linesOf = [&](const GenericOrder& o) -> const QList<GenericOrderItem>& {
        const auto found = items.constFind(o.id);
        return found != items.cend() ? *found : kNoItems;
    };

    QList<QList<OrderRef>> groups;
    QList<QString> groupIds;
    QHash<QString, qsizetype> groupIndex;
    for (const GenericOrderPtr& o : std::as_const(orders)) {
        if (!o || o->type != GenericOrderType::delivery || o->status != GenericOrderStatus::closed || !o->customerId
            || o->customerId->trimmed().isEmpty())
            continue;
        auto slot = groupIndex.constFind(*o->customerId);
        if (slot == groupIndex.cend()) {
            slot = groupIndex.insert(*o->customerId, groups.size());
            groups.append(QList<OrderRef>());
            groupIds.append(*o->customerId);
        }
        groups[*slot].append(OrderRef{o.get(), referenceDate(*o), OrderFinancialCheck::evaluate(linesOf(*o), *o)});
    }

    QList<DeliveryCustomerSummary> rows;
    rows.reserve(groups.size());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QList<OrderRef>& group = groups[g];
        std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
        const Customer* record = customersById.value(groupIds[g], nullptr);

        DeliveryCustomerSummary row;
        row.customerId = groupIds[g];
        row.id = groupIds[g];
        const QString recordName = record ? record->name.trimmed() : QString();
        row.name = recordName.isEmpty() ? removedName : recordName;
        row.phone = record ? record->phone.trimmed() : QString();
        row.number = record ? record->number.trimmed() : QString();
        const QString recordAddress = record ? record->address.trimmed() : QString();
        row.address = !recordAddress.isEmpty() ? recordAddress
                                               : group.first().order->deliveryAddress.value_or(QString()).trimmed();

        row.lastOrderAt = group.first().date;
        row.firstOrderAt = group.first().date;
        std::array<int, 8> weekdays{};
        std::array<int, 4> slots{};
        QList<int> weekdaysMet; // first-met order, for the ties
        QList<int> slotsMet;
        Tally<QString> productTally;
        Tally<QString> categoryTally;
        for (const OrderRef& ref : std::as_const(group)) {
            row.firstOrderAt = std::min(row.firstOrderAt, ref.date);
            ++row.totalOrders;
            row.grossTotal += ref.check.grandTotal;
            row.receivedTotal += ref.check.receivedTotal;
            row.pendingTotal += ref.check.receivableTotal;
            if (range.contains(ref.date)) {
                ++row.ordersInPeriod;
                row.grossInPeriod += ref.check.grandTotal;
                row.receivedInPeriod += ref.check.receivedTotal;
                row.pendingInPeriod += ref.check.receivableTotal;
            }
            const int wd = isoWeekday(ref.date);
            if (weekdays[wd]++ == 0)
                weekdaysMet.append(wd);
            const int slot = static_cast<int>(timeSlotOf(ref.date.hour()));
            if (slots[slot]++ == 0)
                slotsMet.append(slot);

            for (const GenericOrderItem& line : linesOf(*ref.order)) {
                const double quantity = line.effectiveQuantity();
                const double revenue = line.unitPrice * quantity;
                auto& p = productTally.at(line.productId);
                p.quantity += quantity;
                p.revenue += revenue;
                p.latest = std::max(p.latest, ref.date);
                const Product* product = productsById.value(line.productId, nullptr);
                if (product && product->categoryId && !product->categoryId->isEmpty()) {
                    auto& c = categoryTally.at(*product->categoryId);
                    c.quantity += quantity;
                    c.revenue += revenue;
                }
            }
        }
        row.daysSinceLastOrder = daysBetween(row.lastOrderAt, now);
        row.status = row.daysSinceLastOrder <= 15 ? DeliveryCustomerLifecycleStatus::active
            : row.daysSinceLastOrder <= 30        ? DeliveryCustomerLifecycleStatus::atRisk
                                                  : DeliveryCustomerLifecycleStatus::reactivate;
        row.averageTicketInPeriod = row.ordersInPeriod > 0 ? row.grossInPeriod / row.ordersInPeriod : 0.0;
        row.averageTicket = row.totalOrders > 0 ? row.grossTotal / row.totalOrders : 0.0;
        // The highest count; on equal counts the value met first, walking newest first.
        const auto firstHighest = [](const QList<int>& met, const auto& counts) {
            int best = met.first();
            for (const int v : met)
                if (counts[v] > counts[best])
                    best = v;
            return best;
        };
        if (!weekdaysMet.isEmpty())
            row.preferredWeekday = firstHighest(weekdaysMet, weekdays);
        if (!slotsMet.isEmpty())
            row.preferredTimeSlot = static_cast<DeliveryCustomerTimeSlot>(firstHighest(slotsMet, slots));

        if (!categoryTally.entries.isEmpty()) {
            const auto best = std::min_element(categoryTally.entries.cbegin(), categoryTally.entries.cend(),
                                               [](const auto& a, const auto& b) {
                                                   if (a.quantity != b.quantity)
                                                       return a.quantity > b.quantity;
                                                   return a.revenue > b.revenue;
                                               });
            const auto name = categoryNames.constFind(best->key);
            if (name != categoryNames.cend())
                row.favoriteCategoryName = *name;
        }
        if (!productTally.entries.isEmpty()) {
            const auto best = std::min_element(productTally.entries.cbegin(), productTally.entries.cend(),
                                               [](const auto& a, const auto& b) {
                                                   if (a.quantity != b.quantity)
                                                       return a.quantity > b.quantity;
                                                   if (a.revenue != b.revenue)
                                                       return a.revenue > b.revenue;
                                                   return a.latest > b.latest;
                                               });
            if (const Product* product = productsById.value(best->key, nullptr))
                row.favoriteProductName = product->name;
        }
        for (qsizetype i = 0; i < group.size() && i < 5; ++i) {
            const OrderRef& ref = group[i];
            row.recentOrders.append({ref.order->label, ref.date, ref.check.grandTotal, ref.check.receivedTotal,
                                     ref.check.receivableTotal});
        }
        rows.append(std::move(row));
    }

    QList<const DeliveryCustomerSummary*> spenders;
    for (const auto& row : std::as_const(rows))
        if (row.grossInPeriod > 0)
            spenders.append(&row);
    std::stable_sort(spenders.begin(), spenders.end(), [](const auto* a, const auto* b) {
        if (a->grossInPeriod != b->grossInPeriod)
            return a->grossInPeriod > b->grossInPeriod;
        return a->grossTotal > b->grossTotal;
    });
    QSet<QString> vips;
    for (qsizetype i = 0; i < spenders.size() && i < 3; ++i)
        vips.insert(spenders[i]->customerId);

    auto report = std::make_shared<DeliveryCustomersReport>();
    report->customers.reserve(rows.size());
    for (const auto& row : std::as_const(rows))
        report->customers.append(row.copyWith(vips.contains(row.customerId)));
    std::stable_sort(report->customers.begin(), report->customers.end(), [](const auto& a, const auto& b) {
        if (a.grossInPeriod != b.grossInPeriod)
            return a.grossInPeriod > b.grossInPeriod;
        if (a.grossTotal != b.grossTotal)
            return a.grossTotal > b.grossTotal;
        if (a.lastOrderAt != b.lastOrderAt)
            return a.lastOrderAt > b.lastOrderAt;
        return a.name.toLower() < b.name.toLower();
    });

    QList<const DeliveryCustomerSummary*> toReactivate;
    for (const auto& row : std::as_const(report->customers)) {
        if (row.status == DeliveryCustomerLifecycleStatus::reactivate)
            toReactivate.append(&row);
        if (row.ordersInPeriod > 0)
            ++report->dashboard.activeCustomers;
        report->dashboard.grossInPeriod += row.grossInPeriod;
        report->dashboard.receivedInPeriod += row.receivedInPeriod;
    }
    report->dashboard.customersToReactivate = static_cast<int>(toReactivate.size());
    std::stable_sort(toReactivate.begin(), toReactivate.end(), [](const auto* a, const auto* b) {
        if (a->daysSinceLastOrder != b->daysSinceLastOrder)
            return a->daysSinceLastOrder > b->daysSinceLastOrder;
        return a->grossTotal > b->grossTotal;
    });
    for (qsizetype i = 0; i < toReactivate.size() && i < 3; ++i)
        report->reactivationOpportunities.append(*toReactivate[i]);
    co_return report;
}

} // namespace mesavo::reports
