/*
 * Caches encoded orders and line arrays by order id, comparing the stored copy with the record
 * before its text is reused. The cache is thread-local, so it needs no lock.
 */
#include "models/order_json_texts.h"

namespace mesavo {

namespace {

using json::compact;

// Empties the whole map at the limit instead of choosing an entry to drop; the cost is only
// encoding again.
template <typename Map>
void makeRoom(Map& map, qsizetype kept)
{
    if (map.size() >= kept)
        map.clear();
}

} // namespace

OrderJsonTexts& OrderJsonTexts::local()
{
    thread_local OrderJsonTexts texts;
    return texts;
}

std::string OrderJsonTexts::order(const GenericOrder& order)
{
    if (auto it = m_orders.constFind(order.id); it != m_orders.cend() && it->order.sameContent(order))
        return it->text;
    makeRoom(m_orders, kKept);
    return m_orders.insert(order.id, OrderEntry{order, compact(order.toJson())})->text;
}

std::string OrderJsonTexts::lines(const QString& orderId, const QList<GenericOrderItem>& items)
{
    const auto it = m_lines.constFind(orderId);
    if (it != m_lines.cend() && it->items == items)
        return it->text;
    // A compact array is its elements' compact texts between brackets, separated by commas.
    LinesEntry entry{items, {}, "["};
    entry.itemTexts.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Lines are matched by position: an appended line costs one encoding, while removing the
        // first shifts the others and usually encodes them again.
        const bool same = it != m_lines.cend() && i < it->items.size() && it->items[i] == items[i];
        entry.itemTexts.push_back(same ? it->itemTexts[size_t(i)] : compact(items[i].toJson()));
        if (i > 0)
            entry.text += ',';
        entry.text += entry.itemTexts.back();
    }
    entry.text += ']';
    // Clearing would invalidate the iterator, so it waits until the old entry has been read.
    if (it == m_lines.cend())
        makeRoom(m_lines, kKept);
    return m_lines.insert(orderId, std::move(entry))->text;
}

} // namespace mesavo
