/*
 * Builds the courier report: one entry per closed delivery in the range, newest first, and a
 * ranking of couriers by number of deliveries. Entries come either from a list of orders or from
 * an order history, which may offer stored rows ready to read plus orders still in memory. Both
 * routes sort the entries first and then call summarise, which relies on that order. The totals
 * are worked out from the entries on each call, so a filtered report gives totals for its own
 * entries.
 */
#include "reports/delivery_courier_report.h"

#include "models/money.h"
#include "models/order_financial_check.h"
#include "reports/report_selections.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <limits>
#include <tuple>

namespace mesavo::reports {

bool DeliveryCourierReportEntry::hasCourier() const { return courierName && !courierName->trimmed().isEmpty(); }

// Identifies a courier for grouping and filtering. A non-blank id wins and is returned untrimmed;
// otherwise the name is trimmed and lowercased, so " Ana " and "ANA" both give "name:ana".
// summarise builds the same key by hand, so the two must change together or filtering will miss
// summaries.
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
    // No key means no filter: the whole report comes back, entries without a courier included.
    if (!key)
        return *this;
    DeliveryCourierReport out;
    out.range = range;
    // Tested before the ordinary keys because these entries have no courierKey to match. Summaries
    // stay empty, as the ranking leaves such entries out.
    if (*key == kWithoutCourierKey) {
        for (const auto& e : entries)
            if (!e.hasCourier())
                out.entries.append(e);
        return out;
    }
    for (const auto& e : entries)
        if (e.courierKey() == *key)
            out.entries.append(e);
    // The summary can be copied as it stands, since the filter keeps every entry that shares its
    // key.
    for (const auto& s : summaries)
        if (s.courierKey == *key)
            out.summaries.append(s);
    return out;
}

namespace {

// Gives a trimmed name or nothing, never a blank string; summarise depends on this when it tests
// only whether a name is present.
std::optional<QString> shownName(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    QString trimmed = name->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<DeliveryCourierReportEntry> entryOf(const OrderItemsById& items, const GenericOrder& order,
                                                  const DateRange& range)
{
    // Used for an order with no lines in the map, so it is still evaluated and reported.
    static const QList<GenericOrderItem> kNoItems;
    if (order.type != GenericOrderType::delivery || order.status != GenericOrderStatus::closed)
        return std::nullopt;
    // The closing time decides the period, then the delivery time, then the creation time. An
    // order created on the 3rd and closed on the 4th counts on the 4th.
    const LocalDateTime date = order.closedAt ? *order.closedAt : order.deliveredAt ? *order.deliveredAt : order.createdAt;
    if (!range.contains(date))
        return std::nullopt;
    const auto found = items.constFind(order.id);
    const auto check = OrderFinancialCheck::evaluate(found != items.cend() ? *found : kNoItems, order);
    DeliveryCourierReportEntry entry;
    entry.label = order.label;
    entry.date = date;
    entry.courierId = order.courierId;
    // The snapshot is used whenever it is present, ahead of the order's current courier name.
    entry.courierName = shownName(order.courierNameSnapshot ? order.courierNameSnapshot : order.courierName);
    entry.orderTotal = check.grandTotal;
    entry.deliveryFee = order.deliveryFee;
    entry.courierCost = order.courierCost;
    return entry;
}

// The ranking from the entries, newest first: each courier named as in its newest entry.
void summarise(DeliveryCourierReport& report)
{
    // Maps a courier key to a position in summaries. A position stays valid when the list grows,
    // where a pointer or reference might not.
    QHash<QString, qsizetype> index;
    for (const auto& e : std::as_const(report.entries)) {
        // courierKey(), the name being trimmed already.
        if (!e.courierName)
            continue;
        // Trimmed as a view: a copy per entry was a tenth of the year's report (30,000 deliveries).
        const QString key = e.courierId && !QStringView(*e.courierId).trimmed().isEmpty()
                                ? *e.courierId
                                : QStringLiteral("name:") + e.courierName->toLower();
        auto it = index.constFind(key);
        if (it == index.cend()) {
            it = index.insert(key, report.summaries.size());
            // Runs only at a courier's first entry. As entries are newest first, that entry
            // supplies the name, and later ones only add to the figures.
            report.summaries.append(DeliveryCourierSummary{key, *e.courierName, 0, 0, 0});
        }
        auto& s = report.summaries[*it];
        ++s.deliveries;
        s.deliveryFees += e.deliveryFee;
        s.courierCosts += e.courierCost;
    }
    // Stability settles ties: of two couriers with 5 deliveries each, the one with the more recent
    // delivery comes first.
    std::stable_sort(report.summaries.begin(), report.summaries.end(),
                     [](const auto& a, const auto& b) { return a.deliveries > b.deliveries; });
}

} // namespace

DeliveryCourierReport DeliveryCourierReportService::buildReport(const OrderItemsById& items,
                                                                const QList<GenericOrderPtr>& orders,
                                                                const DateRange& range) const
{
    DeliveryCourierReport report;
    report.range = range;
    for (const GenericOrderPtr& order : orders)
        if (order)
            if (auto entry = entryOf(items, *order, range))
                report.entries.append(std::move(*entry));
    // Must come before summarise, which takes names and tie order from the entries. Equal dates
    // keep the order of the input list.
    std::stable_sort(report.entries.begin(), report.entries.end(),
                     [](const auto& a, const auto& b) { return a.date > b.date; });
    summarise(report);
    return report;
}

DeliveryCourierReport DeliveryCourierReportService::buildReport(const OrderHistory& history, const DateRange& range) const
{
    const OrderSelection selection = ReportSelections::closedDeliveriesIn(range);
    auto reading = history.courierReading(selection);
    // Without a courier reading, the selected orders are loaded in full and go through the other
    // overload.
    if (!reading) {
        const OrdersSnapshot selected = history.orders(selection);
        return buildReport(selected.items, selected.orders, range);
    }
    // Newest first, equal times in the order the history gives the orders: by place in the store, those not
    // stored yet last in memory's order.
    struct Placed {
        DeliveryCourierReportEntry entry;
        // The stored row's seq, or for an order in memory the value at its index in memoryPlaces.
        qint64 place;
        qsizetype memoryAt;
    };
    std::vector<Placed> placed;
    placed.reserve(reading->stored.size());
    for (auto& row : reading->stored) {
        // The row's closing time is a count of microseconds, used directly as the local time
        // point.
        const LocalDateTime date{LocalDateTime::TimePoint(std::chrono::microseconds(row.closedAt))};
        if (!range.contains(date))
            continue;
        DeliveryCourierReportEntry entry;
        entry.label = std::move(row.label);
        entry.date = date;
        entry.courierId = std::move(row.courierId);
        entry.courierName = shownName(row.courierName);
        // A negative total is raised to zero: -250 cents is reported as 0. The fee and the courier
        // cost are taken unchanged.
        entry.orderTotal = Money::fromCents(std::max<qint64>(row.totalCents, 0)).toReal();
        entry.deliveryFee = Money::fromCents(row.deliveryFeeCents).toReal();
        entry.courierCost = Money::fromCents(row.courierCostCents).toReal();
        placed.push_back({std::move(entry), row.seq, -1});
    }
    const OrdersSnapshot& memory = reading->memory;
    // k indexes both memory.orders and memoryPlaces, so null or rejected orders are skipped
    // without shifting it.
    for (qsizetype k = 0; k < memory.orders.size(); ++k)
        if (memory.orders[k])
            if (auto entry = entryOf(memory.items, *memory.orders[k], range))
                placed.push_back({std::move(*entry), reading->memoryPlaces[size_t(k)], k});
    // Sorts positions instead of the records, so the entries with their strings are moved only
    // once, at the end.
    std::vector<size_t> order(placed.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&placed](size_t i, size_t j) {
        const Placed& a = placed[i];
        const Placed& b = placed[j];
        if (a.entry.date != b.entry.date)
            return a.entry.date > b.entry.date;
        // std::sort doesn't keep the order of equal elements, so ties need a full rule. At the
        // same time, place 4 comes before place 9; with equal places, a stored row's -1 comes
        // before any index in memory.
        return std::tie(a.place, a.memoryAt) < std::tie(b.place, b.memoryAt);
    });
    DeliveryCourierReport report;
    report.range = range;
    report.entries.reserve(qsizetype(placed.size()));
    // Each position occurs once in order, so no entry is moved from twice. The records in placed
    // must not be read after this.
    for (const size_t k : order)
        report.entries.append(std::move(placed[k].entry));
    summarise(report);
    return report;
}

} // namespace mesavo::reports
