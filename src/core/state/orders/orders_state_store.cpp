/*
 * Finds orders by id, brings missing ones in from the repository, and reports changes and removals
 * to it for the next save. Lookups share indexOf and its remembered positions; the methods that
 * hand out something to change mark it first. Without a repository the store works on memory
 * alone.
 */
#include "state/orders/orders_state_store.h"

#include "state/orders/orders_repository.h"

namespace mesavo {

qsizetype OrdersStateStore::indexOf(const QString& id) const
{
    const auto hint = m_indexHint.constFind(id);
    // A remembered position is only a guess: if an earlier order was removed and this one moved
    // from 5 to 4, the id test fails and the scan below records 4.
    if (hint != m_indexHint.cend() && *hint < orders.size() && orders[*hint] && orders[*hint]->id == id)
        return *hint;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (orders[i] && orders[i]->id == id) {
            // Clearing is harmless, as each forgotten id costs one scan.
            if (m_indexHint.size() >= 4096)
                m_indexHint.clear();
            m_indexHint.insert(id, i);
            return i;
        }
    }
    return -1;
}

GenericOrderPtr OrdersStateStore::findOrder(const QString& id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? nullptr : orders[i];
}

GenericOrderPtr OrdersStateStore::findOrHold(const QString& id)
{
    if (auto order = findOrder(id))
        return order;
    // A deleted order can still be stored until the next save; without this test a lookup would
    // bring it back.
    if (!saves || id.isEmpty() || saves->removalsPending().contains(id))
        return nullptr;
    auto stored = saves->loadStored(id);
    if (!stored)
        return nullptr;
    orders.append(stored->order);
    // Lines memory already files under the id are newer than the stored ones.
    if (stored->lines && !items.contains(id))
        items.insert(id, *stored->lines);
    return stored->order;
}

GenericOrderPtr OrdersStateStore::orderToChange(const QString& id)
{
    auto order = findOrHold(id);
    if (!order)
        return order;
    if (saves)
        saves->markChanged(order);
    quantities.sight(order, items.value(id));
    return order;
}

QList<GenericOrderItem>* OrdersStateStore::linesToChange(const QString& orderId)
{
    const auto it = items.find(orderId);
    if (it == items.end())
        return nullptr;
    if (saves)
        saves->markItemsChanged(orderId);
    // Points into items, so use it before an entry is added or removed there.
    return &*it;
}

QList<GenericOrderItem>& OrdersStateStore::linesToFill(const QString& orderId)
{
    if (saves)
        saves->markItemsChanged(orderId);
    return items[orderId];
}

void OrdersStateStore::setLines(const QString& orderId, const QList<GenericOrderItem>& lines)
{
    if (saves)
        saves->markItemsChanged(orderId);
    items.insert(orderId, lines);
}

void OrdersStateStore::removeOrder(const QString& id)
{
    // Remembered positions may now be off by one or more; indexOf checks them at the next use.
    orders.removeIf([&](const GenericOrderPtr& o) { return o && o->id == id; });
    items.remove(id);
    if (saves)
        saves->markRemoved(id);
}

} // namespace mesavo
