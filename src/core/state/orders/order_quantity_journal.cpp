#include "state/orders/order_quantity_journal.h"

#include <algorithm>

namespace mesavo {

namespace {

// An open order sees a few dozen presses; past this the oldest are let go and their versions are no
// longer kept.
constexpr size_t kKeptChanges = 256;

// What no change of a line alters in place: the line may have any other field changed and still be itself.
bool sameSlot(const GenericOrderItem& a, const GenericOrderItem& b)
{
    return a.productId == b.productId && a.saleMode == b.saleMode && a.unitPrice == b.unitPrice;
}

} // namespace

namespace order_quantities {

QList<qsizetype> followLines(const QList<GenericOrderItem>& before, const QList<GenericOrderItem>& after)
{
    QList<qsizetype> to(before.size(), -1);
    QList<qsizetype> gone;
    qsizetype next = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (next < after.size() && sameSlot(before[i], after[next]))
            to[i] = next++;
        else
            gone.append(i);
    }
    for (const qsizetype g : gone)
        for (qsizetype i = 0; i < before.size(); ++i)
            if (sameSlot(before[i], before[g]))
                to[i] = -1;
    return to;
}

} // namespace order_quantities

OrderQuantityJournal::Followed* OrderQuantityJournal::follow(const GenericOrderPtr& order,
                                                             const QList<GenericOrderItem>& lines)
{
    const auto it = m_orders.find(order->id);
    if (it == m_orders.end())
        return nullptr;
    // A restore or reset put another order under the id, or its version went back: nothing kept holds.
    if (it->order.lock() != order || order->syncVersion < it->version) {
        m_orders.erase(it);
        return nullptr;
    }
    if (!it->lines.isSharedWith(lines)) {
        const QList<qsizetype> to = order_quantities::followLines(it->lines, lines);
        auto& changes = it->changes;
        for (auto& change : changes)
            change.position = change.position < to.size() ? to[change.position] : -1;
        changes.erase(std::remove_if(changes.begin(), changes.end(), [](const Change& c) { return c.position < 0; }),
                      changes.end());
    }
    it->lines = lines;
    it->version = order->syncVersion;
    return &*it;
}

void OrderQuantityJournal::dropClosed()
{
    if (m_orders.size() < m_sweepAt)
        return;
    for (auto it = m_orders.begin(); it != m_orders.end();) {
        const auto order = it->order.lock();
        if (!order || order->status == GenericOrderStatus::closed)
            it = m_orders.erase(it);
        else
            ++it;
    }
    m_sweepAt = std::max<qsizetype>(64, m_orders.size() * 2);
}

void OrderQuantityJournal::sight(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines)
{
    if (!order || follow(order, lines))
        return;
    dropClosed();
    m_orders.insert(order->id, Followed{order, order->syncVersion, order->syncVersion, lines, {}});
}

void OrderQuantityJournal::record(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines,
                                  qsizetype position, int delta, const Hand& hand)
{
    if (!order)
        return;
    Followed* followed = follow(order, lines);
    if (!followed) {
        // Changed without being sighted first: only what comes after this version is known.
        sight(order, lines);
        return;
    }
    if (delta == 0)
        return;
    followed->changes.push_back(Change{order->syncVersion, hand, position, delta});
    if (followed->changes.size() > kKeptChanges) {
        followed->keptFrom = followed->changes.front().version;
        followed->changes.erase(followed->changes.begin());
    }
}

std::optional<int> OrderQuantityJournal::othersSince(const GenericOrderPtr& order, const QList<GenericOrderItem>& lines,
                                                     qsizetype position, int since, const Hand& hand)
{
    if (!order || since >= order->syncVersion)
        return std::nullopt;
    const Followed* followed = follow(order, lines);
    if (!followed || since < followed->keptFrom)
        return std::nullopt;
    int sum = 0;
    for (const auto& change : followed->changes)
        if (change.version > since && change.position == position && change.hand != hand)
            sum += change.delta;
    return sum;
}

} // namespace mesavo
