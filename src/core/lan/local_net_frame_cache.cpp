/*
 * Builds the order frames as text and reuses the JSON of records that still equal the ones encoded
 * before. Two hashes keyed by order id keep each record beside its text, so a lookup compares
 * values and a mismatch encodes again and replaces the entry. The acknowledgement is cut from the
 * detail frame, so both share one encoding. Snapshots prune the summary hash themselves, while
 * details leave only through keepDetailsOf.
 */
#include "lan/local_net_frame_cache.h"

#include "lan/local_net_protocol.h"
#include "models/order_json_texts.h"

#include <QSet>

namespace mesavo::lan {

using json::compact;

QString LocalNetFrameCache::ordersSnapshot(const QList<GarcomOrderSummary>& summaries, bool cashSessionOpen)
{
    // The frame's compact form, written around the array: {"type":"orders_snapshot","orders":[…],"cashSessionOpen":b}
    std::string text = R"({"type":"orders_snapshot","orders":[)";
    // Entries used by this call are stamped with its number, which later tells them from orders
    // that have left the list.
    const quint64 snapshot = ++m_snapshots;
    bool first = true;
    for (const auto& summary : summaries) {
        auto it = m_summaries.find(summary.id);
        if (it == m_summaries.end() || !(it->summary == summary))
            it = m_summaries.insert(summary.id, SummaryEntry{summary, compact(summary.toJson())});
        it->listed = snapshot;
        if (!first)
            text += ',';
        first = false;
        text += it->text;
    }
    text += R"(],"cashSessionOpen":)";
    text += cashSessionOpen ? "true}" : "false}";
    // Each listed id has an entry by now, so with unique ids a larger hash means leftovers: 10
    // orders listed against 12 entries leaves 2 to remove.
    if (m_summaries.size() > summaries.size())
        m_summaries.removeIf([&](const auto& entry) { return entry.value().listed != snapshot; });
    return QString::fromStdString(text);
}

QString LocalNetFrameCache::orderDetail(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    auto it = m_details.find(order.id);
    if (it != m_details.end() && it->order.sameContent(order) && it->items == items)
        return it->frame;
    // The frame's compact form around the record texts the store has usually just encoded.
    auto& texts = OrderJsonTexts::local();
    const QString frame = QString::fromStdString(R"({"type":"order_detail","order":)" + texts.order(order)
                                                 + R"(,"items":)" + texts.lines(order.id, items) + "}");
    m_details.insert(order.id, DetailEntry{order, items, frame});
    return frame;
}

QString LocalNetFrameCache::orderUpdatedAck(const GenericOrder& order, const QList<GenericOrderItem>& items,
                                           const GarcomOrderSummary& summary)
{
    // {"type":"order_detail","order":…,"items":…} → {"type":"order_updated_ack","order":…,"items":…,"summary":…}
    static const QString detailHead = QStringLiteral(R"({"type":"order_detail",)");
    const QString detail = orderDetail(order, items);
    // Drops the head and the final brace, leaving "order":…,"items":… to be wrapped again.
    // detailHead must stay identical to the opening that orderDetail writes, or the cut lands in
    // the wrong place.
    const QStringView body = QStringView(detail).sliced(detailHead.size(), detail.size() - detailHead.size() - 1);
    return QStringLiteral(R"({"type":"order_updated_ack",)") + body + QStringLiteral(R"(,"summary":)")
        + QString::fromStdString(compact(summary.toJson())) + u'}';
}

void LocalNetFrameCache::keepDetailsOf(const QList<GarcomOrderSummary>& summaries)
{
    // Stale details may remain while the hash is no larger than the list, so this bounds the
    // memory rather than removing each one at once.
    if (m_details.size() <= summaries.size())
        return;
    QSet<QString> listed;
    for (const auto& s : summaries)
        listed.insert(s.id);
    m_details.removeIf([&](const auto& entry) { return !listed.contains(entry.key()); });
}

} // namespace mesavo::lan
