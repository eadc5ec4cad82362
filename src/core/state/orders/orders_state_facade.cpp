/*
 * Spreads an order change to its listeners and to the save, and condenses the orders that are not
 * closed into waiter summaries. notifyOrderChangeOnly hands the coordinator a function that builds
 * the snapshot when called; forceOrdersSync does the same and then starts the save, which takes
 * tables, orders and lines together. buildGarcomSnapshot remembers which positions were not closed
 * last time, so it need not look at the whole list again; it is const, yet updates that memory
 * through a mutable field. The static variant and the single-order one work without it.
 */
#include "state/orders/orders_state_facade.h"

#include "models/delivery_settlement_summary.h"
#include "models/order_amounts.h"

namespace mesavo {

OrdersStateFacade::OrdersStateFacade(OrdersStateStore& orders, CatalogStateStore& catalog, CashStateStore& cash,
                                     RuntimeStateStore& runtime, TablesStateStore& tables,
                                     SharedPrefsCatalogPersistence& catalogPersistence,
                                     AppStatePersistenceService& persistence, AppStateChangeCoordinator& coordinator,
                                     AppStateSyncService& sync, NotifyFunction notify,
                                     std::function<void()> invalidateCache, CurrentUserNameProvider currentUserName,
                                     LocalizationProvider localization, TraceFunction trace,
                                     OrderNumberService& orderNumbers)
    : m_orders(orders), m_catalog(catalog), m_cash(cash), m_runtime(runtime), m_tables(tables),
      m_catalogPersistence(catalogPersistence), m_persistence(persistence), m_coordinator(coordinator), m_sync(sync),
      m_notify(std::move(notify)), m_invalidateCache(std::move(invalidateCache)),
      m_currentUserName(std::move(currentUserName)), m_localization(std::move(localization)), m_trace(std::move(trace)),
      m_orderNumbers(orderNumbers)
{
}

OrderFinancialCheck OrdersStateFacade::evaluateGenericOrderFinancial(const GenericOrder& order,
                                                                     const std::optional<QList<GenericOrderItem>>& items) const
{
    // Lines passed by the caller win over the stored ones, so a set of lines can be evaluated
    // without being stored; an order id with no stored lines is evaluated with an empty list.
    return OrderFinancialCheck::evaluate(items ? *items : m_orders.items.value(order.id), order);
}

void OrdersStateFacade::notifyOrderChangeOnly()
{
    m_coordinator.notifyOrderChange([this] { return buildGarcomSnapshot(); }, m_invalidateCache, m_notify, m_sync);
}

void OrdersStateFacade::forceOrdersSync()
{
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

void OrdersStateFacade::persistOrders()
{
    m_persistence.persistOrders(m_tables.orders, m_orders.orders, m_orders.items);
}

namespace {
// The waiter's summary of one order that is not closed.
GarcomOrderSummary garcomSummary(const OrderItemsById& items, const GenericOrder& order)
{
    int ready = 0;
    int count = 0;
    // An order without an entry in the map is treated as having no lines, which gives 0 items and
    // 0 pending.
    const auto it = items.constFind(order.id);
    const QList<GenericOrderItem> lines = it != items.cend() ? *it : QList<GenericOrderItem>();
    for (const auto& item : lines) {
        ++count;
        if (item.served)
            ++ready;
    }
    const double total = OrderAmounts::of(order, lines).grand.atLeastZero().toReal();
    auto summary = GarcomOrderSummary::fromOrder(order);
    summary.total = total;
    summary.readyItems = ready;
    summary.totalItems = count;
    // Lines are counted, not pieces: three lines with one served give totalItems 3, readyItems 1
    // and 2 pending, whatever their quantities.
    summary.productionPendingItems = count - ready;
    if (order.type == GenericOrderType::delivery) {
        const auto settlement = DeliverySettlementSummary::fromOrder(order, total);
        summary.paidNowTotal = settlement.paidNowTotal;
        summary.collectOnDeliveryTotal = settlement.collectOnDeliveryTotal;
        summary.remainingUnplannedTotal = settlement.remainingUnplannedTotal;
    }
    return summary;
}
} // namespace

QList<GarcomOrderSummary> OrdersStateFacade::buildGarcomSnapshot() const
{
    const auto& orders = m_orders.orders;
    auto& tracking = m_snapshotTracking;
    const quint64 reopened = GenericOrder::reopenedCount();
    const auto listedCount = qsizetype(tracking.listed.size());
    bool known = tracking.reopened == reopened && orders.size() >= listedCount;
    // Compares by pointer, position by position: once A is removed from A, B, C, position 0 holds
    // B where A was listed, and the full scan runs. Appended orders lie past listedCount and do
    // not break the match.
    for (qsizetype i = 0; known && i < listedCount; ++i)
        known = orders[i].get() == tracking.listed[i];

    std::vector<qsizetype> candidates;
    if (known) {
        // Both parts ascend and the tail follows the tracked positions, so the result keeps list
        // order. With 1 and 4 tracked out of 6 orders and two more appended, only 1, 4, 6 and 7
        // are visited.
        candidates = tracking.notClosed;
        for (qsizetype i = listedCount; i < orders.size(); ++i)
            candidates.push_back(i);
    } else {
        candidates.resize(orders.size());
        for (qsizetype i = 0; i < orders.size(); ++i)
            candidates[i] = i;
    }

    QList<GarcomOrderSummary> result;
    std::vector<qsizetype> notClosed;
    for (const qsizetype i : candidates) {
        const auto& order = orders[i];
        if (!order || order->status == GenericOrderStatus::closed)
            continue;
        notClosed.push_back(i);
        result.append(garcomSummary(m_orders.items, *order));
    }

    // After a match only the new tail is added to the record; otherwise it is rebuilt from
    // position 0.
    if (!known)
        tracking.listed.clear();
    for (qsizetype i = qsizetype(tracking.listed.size()); i < orders.size(); ++i)
        tracking.listed.push_back(orders[i].get());
    tracking.notClosed = std::move(notClosed);
    tracking.reopened = reopened;
    return result;
}

std::optional<GarcomOrderSummary> OrdersStateFacade::garcomSummaryOf(const GenericOrder& order) const
{
    if (order.status == GenericOrderStatus::closed)
        return std::nullopt;
    return garcomSummary(m_orders.items, order);
}

// Scans the given list in full, since a static method has no earlier snapshot to start from.
QList<GarcomOrderSummary> OrdersStateFacade::buildGarcomOrderSnapshot(const OrderItemsById& items,
                                                                      const QList<GenericOrderPtr>& orders)
{
    QList<GarcomOrderSummary> result;
    for (const auto& order : orders)
        if (order && order->status != GenericOrderStatus::closed)
            result.append(garcomSummary(items, *order));
    return result;
}

} // namespace mesavo
