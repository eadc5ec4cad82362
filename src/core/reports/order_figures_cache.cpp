/*
 * Answers repeated questions about an order's lines total and history span from kept results, and
 * works them out again once something shows they are out of date. Totals sit in m_entries by order
 * address, with m_byId leading from an order id to the entry whose total is valid; spans sit in a
 * list by position. The two halves share no state, and a span checks itself against the order's
 * history on each read, so reopens and line changes touch only the totals.
 */
#include "reports/order_figures_cache.h"

#include <QSet>

namespace mesavo::reports {

namespace {

// Returns a reference, so an unknown id needs a list that outlives the call. A found one is valid
// only until the map changes.
const QList<GenericOrderItem>& cachedLinesOf(const OrderItemsById& items, const QString& orderId)
{
    static const QList<GenericOrderItem> kNoLines;
    const auto found = items.constFind(orderId);
    return found != items.cend() ? *found : kNoLines;
}

// Compares control blocks rather than addresses, which still works after the kept order has
// expired.
bool keptSameOwner(const std::weak_ptr<GenericOrder>& kept, const GenericOrderPtr& order)
{
    return !kept.owner_before(order) && !order.owner_before(kept);
}

} // namespace

double OrderFiguresCache::itemsTotal(const GenericOrderPtr& order, const OrderItemsById& items)
{
    if (order->status != GenericOrderStatus::closed)
        return OrderFinancialCheck::itemsTotalOf(cachedLinesOf(items, order->id));
    // Must run before the entry is read, or a total from before a reopen could be returned.
    dropAllOnReopen();
    Entry& entry = entryOf(order);
    if (entry.hasTotal && entry.closedAt == order->closedAt)
        return entry.itemsTotal;
    entry.itemsTotal = OrderFinancialCheck::itemsTotalOf(cachedLinesOf(items, order->id));
    entry.hasTotal = true;
    entry.closedAt = order->closedAt;
    // One kept total per id, so that a name by id reaches it.
    const GenericOrder*& holder = m_byId[order->id];
    // Two order objects may carry the same id. The earlier one loses its total, since linesChanged
    // could no longer reach it.
    if (holder && holder != order.get()) {
        const auto other = m_entries.find(holder);
        if (other != m_entries.end())
            other->hasTotal = false;
    }
    holder = order.get();
    return entry.itemsTotal;
}

namespace {

std::optional<OrderFiguresCache::HistorySpan> spanOfHistory(const QList<OrderHistoryEntry>& history)
{
    // Doesn't rely on the entries being in time order: 10:00, 9:30, 11:15 gives 9:30 to 11:15.
    std::optional<OrderFiguresCache::HistorySpan> span;
    for (const OrderHistoryEntry& e : history) {
        if (!span) {
            span = OrderFiguresCache::HistorySpan{e.timestamp, e.timestamp};
            continue;
        }
        if (e.timestamp < span->first)
            span->first = e.timestamp;
        if (span->last < e.timestamp)
            span->last = e.timestamp;
    }
    return span;
}

} // namespace

std::optional<OrderFiguresCache::HistorySpan> OrderFiguresCache::historySpanAt(const QList<GenericOrderPtr>& orders, qsizetype i)
{
    // The index must lie within orders; slots that survive the resize are still checked below.
    if (m_placedSpans.size() != static_cast<std::size_t>(orders.size()))
        m_placedSpans.resize(static_cast<std::size_t>(orders.size()));
    PlacedSpan& slot = m_placedSpans[static_cast<std::size_t>(i)];
    const GenericOrder& order = *orders[i];
    if (slot.order == &order && slot.history.constData() == order.history.constData()
        && slot.history.size() == order.history.size())
        return slot.span;
    slot.order = &order;
    slot.history = order.history;
    slot.span = spanOfHistory(order.history);
    return slot.span;
}

void OrderFiguresCache::linesChanged(const QString& orderId)
{
    const auto holder = m_byId.find(orderId);
    if (holder == m_byId.end())
        return;
    const auto entry = m_entries.find(*holder);
    if (entry != m_entries.end())
        entry->hasTotal = false;
    m_byId.erase(holder);
}

void OrderFiguresCache::clear()
{
    m_entries.clear();
    m_placedSpans.clear();
    m_byId.clear();
    m_prunedAt = 0;
}

void OrderFiguresCache::dropAllOnReopen()
{
    const quint64 reopened = GenericOrder::reopenedCount();
    if (reopened == m_reopened)
        return;
    m_reopened = reopened;
    for (Entry& entry : m_entries)
        entry.hasTotal = false;
    m_byId.clear();
}

OrderFiguresCache::Entry& OrderFiguresCache::entryOf(const GenericOrderPtr& order)
{
    auto it = m_entries.find(order.get());
    if (it == m_entries.end()) {
        // Entries of orders that went away are swept whenever the cache has doubled since the last sweep.
        if (m_entries.size() >= 2 * m_prunedAt + 1024) {
            pruneExpired();
            m_prunedAt = m_entries.size();
        }
        Entry fresh;
        fresh.owner = order;
        it = m_entries.insert(order.get(), std::move(fresh));
    } else if (!keptSameOwner(it->owner, order)) {
        // Another order at the address of one that went away.
        *it = Entry{};
        it->owner = order;
    }
    return *it;
}

void OrderFiguresCache::pruneExpired()
{
    QSet<const GenericOrder*> gone;
    m_entries.removeIf([&](const auto& it) {
        if (!it.value().owner.expired())
            return false;
        gone.insert(it.key());
        return true;
    });
    // Ids must not lead to removed entries, as a later order may get the same address.
    if (!gone.isEmpty())
        m_byId.removeIf([&](const auto& it) { return gone.contains(it.value()); });
}

} // namespace mesavo::reports
