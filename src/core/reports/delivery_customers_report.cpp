#include "reports/delivery_customers_report.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/money.h"
#include "models/order_financial_check.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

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

// What the customer walk reads of a line, gathered while the order's lines are at hand.
struct LineFigures {
    qsizetype product;
    qsizetype category; // -1: none counted
    double quantity;
    double revenue;
};

struct OrderRef {
    const GenericOrder* order;
    std::size_t firstLine;
    std::size_t lineCount;
    LocalDateTime date;
    double grandTotal;
    double receivedTotal;
    double receivableTotal;
};

// A first-seen ranking over keys numbered once per report: one slot per key, reused from one customer to the
// next, with the keys in the order they were first met.
struct Tally {
    struct Entry {
        double quantity = 0;
        double revenue = 0;
        LocalDateTime latest;
        bool met = false;
    };
    std::vector<Entry> slots;
    std::vector<qsizetype> met;

    explicit Tally(std::size_t keys) : slots(keys) {}
    Entry& at(qsizetype key)
    {
        Entry& e = slots[static_cast<std::size_t>(key)];
        if (!e.met) {
            e.met = true;
            met.push_back(key);
        }
        return e;
    }
    // The first key met among the best, by the given order.
    template <typename Better>
    qsizetype best(Better better) const
    {
        qsizetype found = met.front();
        for (const qsizetype key : met)
            if (better(slots[key], slots[found]))
                found = key;
        return found;
    }
    void clear()
    {
        for (const qsizetype key : met)
            slots[static_cast<std::size_t>(key)] = Entry{};
        met.clear();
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

    // The lines' products numbered once for the whole report, with their catalogue record and category.
    struct LineKey {
        qsizetype product;
        qsizetype category; // -1: none counted
    };
    QHash<QString, LineKey> lineKeys;
    std::vector<const Product*> productOfKey;
    QHash<QString, qsizetype> categoryKeys;
    QList<QString> categoryOfKey;
    const auto keyOf = [&](const QString& productId) -> LineKey {
        auto found = lineKeys.constFind(productId);
        if (found != lineKeys.cend())
            return *found;
        const Product* product = productsById.value(productId, nullptr);
        LineKey key{static_cast<qsizetype>(productOfKey.size()), -1};
        productOfKey.push_back(product);
        if (product && product->categoryId && !product->categoryId->isEmpty()) {
            auto category = categoryKeys.constFind(*product->categoryId);
            if (category == categoryKeys.cend()) {
                category = categoryKeys.insert(*product->categoryId, categoryOfKey.size());
                categoryOfKey.append(*product->categoryId);
            }
            key.category = *category;
        }
        return *lineKeys.insert(productId, key);
    };

    // The customers' orders laid out one customer after the other, in the order the customers were first met,
    // each customer's orders in list order: two allocations instead of one list per customer.
    std::vector<OrderRef> refs;
    std::vector<qsizetype> groupOf;
    QList<QString> groupIds;
    QHash<QString, qsizetype> groupIndex;
    std::vector<LineFigures> lineFigures;
    const QList<GenericOrderPtr>& all = std::as_const(orders); // a non-const walk would detach the copy
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Each order sits apart in memory: fetched a few orders ahead, the walk does not wait on each in turn.
        if (i + 8 < all.size())
            if (const GenericOrder* ahead = all[i + 8].get()) {
                __builtin_prefetch(&ahead->type);
                __builtin_prefetch(&ahead->customerId);
            }
        const GenericOrderPtr& o = all[i];
        if (!o || o->type != GenericOrderType::delivery || o->status != GenericOrderStatus::closed || !o->customerId
            || o->customerId->trimmed().isEmpty())
            continue;
        auto slot = groupIndex.constFind(*o->customerId);
        if (slot == groupIndex.cend()) {
            slot = groupIndex.insert(*o->customerId, groupIds.size());
            groupIds.append(*o->customerId);
        }
        const QList<GenericOrderItem>& lines = linesOf(*o);
        const OrderFinancialCheck check = OrderFinancialCheck::evaluate(lines, *o);
        const std::size_t firstLine = lineFigures.size();
        for (const GenericOrderItem& line : lines) {
            const double quantity = line.effectiveQuantity();
            const LineKey key = keyOf(line.productId);
            lineFigures.push_back({key.product, key.category, quantity, line.total().toReal()});
        }
        refs.push_back(OrderRef{o.get(), firstLine, lineFigures.size() - firstLine, referenceDate(*o),
                                check.grandTotal, check.receivedTotal, check.receivableTotal});
        groupOf.push_back(*slot);
    }
    std::vector<qsizetype> groupStart(static_cast<std::size_t>(groupIds.size()) + 1, 0);
    for (const qsizetype g : groupOf)
        ++groupStart[static_cast<std::size_t>(g) + 1];
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<OrderRef> grouped(refs.size());
    {
        std::vector<qsizetype> next(groupStart.cbegin(), groupStart.cend() - 1);
        for (std::size_t i = 0; i < refs.size(); ++i)
            grouped[static_cast<std::size_t>(next[static_cast<std::size_t>(groupOf[i])]++)] = refs[i];
    }

    QList<DeliveryCustomerSummary> rows;
    rows.reserve(groupIds.size());
    Tally productTally(productOfKey.size());
    Tally categoryTally(static_cast<std::size_t>(categoryOfKey.size()));
    for (qsizetype g = 0; g < groupIds.size(); ++g) {
        const auto first = grouped.begin() + groupStart[static_cast<std::size_t>(g)];
        const auto last = grouped.begin() + groupStart[static_cast<std::size_t>(g) + 1];
        std::stable_sort(first, last, [](const auto& a, const auto& b) { return a.date > b.date; });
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
                                               : first->order->deliveryAddress.value_or(QString()).trimmed();

        row.lastOrderAt = first->date;
        row.firstOrderAt = first->date;
        std::array<int, 8> weekdays{};
        std::array<int, 4> slots{};
        std::array<int, 8> weekdaysMet{}; // first-met order, for the ties
        std::array<int, 4> slotsMet{};
        int weekdaysMetCount = 0;
        int slotsMetCount = 0;
        for (auto it = first; it != last; ++it) {
            const OrderRef& ref = *it;
            row.firstOrderAt = std::min(row.firstOrderAt, ref.date);
            ++row.totalOrders;
            addMoney(row.grossTotal, ref.grandTotal);
            addMoney(row.receivedTotal, ref.receivedTotal);
            addMoney(row.pendingTotal, ref.receivableTotal);
            if (range.contains(ref.date)) {
                ++row.ordersInPeriod;
                addMoney(row.grossInPeriod, ref.grandTotal);
                addMoney(row.receivedInPeriod, ref.receivedTotal);
                addMoney(row.pendingInPeriod, ref.receivableTotal);
            }
            const int wd = isoWeekday(ref.date);
            if (weekdays[wd]++ == 0)
                weekdaysMet[weekdaysMetCount++] = wd;
            const int slot = static_cast<int>(timeSlotOf(ref.date.hour()));
            if (slots[slot]++ == 0)
                slotsMet[slotsMetCount++] = slot;

            for (std::size_t l = ref.firstLine; l < ref.firstLine + ref.lineCount; ++l) {
                const LineFigures& line = lineFigures[l];
                auto& p = productTally.at(line.product);
                p.quantity += line.quantity;
                p.revenue += line.revenue;
                p.latest = std::max(p.latest, ref.date);
                if (line.category >= 0) {
                    auto& c = categoryTally.at(line.category);
                    c.quantity += line.quantity;
                    c.revenue += line.revenue;
                }
            }
        }
        row.daysSinceLastOrder = daysBetween(row.lastOrderAt, now);
        row.status = row.daysSinceLastOrder <= 15 ? DeliveryCustomerLifecycleStatus::active
            : row.daysSinceLastOrder <= 30        ? DeliveryCustomerLifecycleStatus::atRisk
                                                  : DeliveryCustomerLifecycleStatus::reactivate;
        row.averageTicketInPeriod = Money::fromReal(row.grossInPeriod).dividedBy(row.ordersInPeriod).toReal();
        row.averageTicket = Money::fromReal(row.grossTotal).dividedBy(row.totalOrders).toReal();
        // The highest count; on equal counts the value met first, walking newest first.
        const auto firstHighest = [](const auto& met, int metCount, const auto& counts) {
            int best = met[0];
            for (int i = 0; i < metCount; ++i)
                if (counts[met[i]] > counts[best])
                    best = met[i];
            return best;
        };
        if (weekdaysMetCount > 0)
            row.preferredWeekday = firstHighest(weekdaysMet, weekdaysMetCount, weekdays);
        if (slotsMetCount > 0)
            row.preferredTimeSlot = static_cast<DeliveryCustomerTimeSlot>(firstHighest(slotsMet, slotsMetCount, slots));

        if (!categoryTally.met.empty()) {
            const qsizetype best = categoryTally.best([](const auto& a, const auto& b) {
                if (a.quantity != b.quantity)
                    return a.quantity > b.quantity;
                return a.revenue > b.revenue;
            });
            const auto name = categoryNames.constFind(categoryOfKey[best]);
            if (name != categoryNames.cend())
                row.favoriteCategoryName = *name;
        }
        if (!productTally.met.empty()) {
            const qsizetype best = productTally.best([](const auto& a, const auto& b) {
                if (a.quantity != b.quantity)
                    return a.quantity > b.quantity;
                if (a.revenue != b.revenue)
                    return a.revenue > b.revenue;
                return a.latest > b.latest;
            });
            if (const Product* product = productOfKey[static_cast<std::size_t>(best)])
                row.favoriteProductName = product->name;
        }
        productTally.clear();
        categoryTally.clear();
        row.recentOrders.reserve(std::min<qsizetype>(last - first, 5));
        for (auto it = first; it != last && it - first < 5; ++it)
            row.recentOrders.append({it->order->label, it->date, it->grandTotal, it->receivedTotal, it->receivableTotal});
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
    for (auto& row : rows)
        row.isVip = vips.contains(row.customerId);
    report->customers = std::move(rows);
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
