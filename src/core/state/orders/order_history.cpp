#include "state/orders/order_history.h"

#include "models/clock.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_index.h"

#include <QSet>
#include <algorithm>

namespace mesavo {

namespace {

qint64 wall(const LocalDateTime& t) { return StoredOrderRow::wallClock(t); }

} // namespace

OrderSelection OrderSelection::all()
{
    return {QStringLiteral("1"), {}, [](const GenericOrder&) { return true; }};
}

OrderSelection OrderSelection::none()
{
    return {QStringLiteral("0"), {}, [](const GenericOrder&) { return false; }};
}

OrderSelection OrderSelection::withIds(const QStringList& ids)
{
    if (ids.isEmpty())
        return none();
    QStringList marks;
    QVariantList binds;
    for (const QString& id : ids) {
        marks << QStringLiteral("?");
        binds << id;
    }
    const QSet<QString> set(ids.cbegin(), ids.cend());
    return {QStringLiteral("id IN (%1)").arg(marks.join(QLatin1Char(','))), binds,
            [set](const GenericOrder& o) { return set.contains(o.id); }};
}

OrderSelection OrderSelection::closedBetween(const LocalDateTime& from, const LocalDateTime& to)
{
    // As the index derives it: a closed order without its time counts as closed when created.
    return {QStringLiteral("(closed_at >= ? AND closed_at < ?)"), {wall(from), wall(to)}, [from, to](const GenericOrder& o) {
                const std::optional<LocalDateTime> closed =
                    o.closedAt ? o.closedAt
                               : (o.status == GenericOrderStatus::closed ? std::optional<LocalDateTime>(o.createdAt)
                                                                         : std::nullopt);
                return closed && *closed >= from && *closed < to;
            }};
}

OrderSelection OrderSelection::createdBetween(const LocalDateTime& from, const LocalDateTime& to)
{
    return {QStringLiteral("(created_at >= ? AND created_at < ?)"), {wall(from), wall(to)},
            [from, to](const GenericOrder& o) { return o.createdAt >= from && o.createdAt < to; }};
}

OrderSelection OrderSelection::entriesBetween(qint64 fromMs, qint64 toMs)
{
    return {QStringLiteral("(first_entry_ms < ? AND last_entry_ms >= ?)"), {toMs, fromMs},
            [fromMs, toMs](const GenericOrder& o) {
                return !o.history.isEmpty() && o.history.first().timestamp.toEpochMilliseconds() < toMs
                       && o.history.last().timestamp.toEpochMilliseconds() >= fromMs;
            }};
}

OrderSelection OrderSelection::withStatus(GenericOrderStatus status)
{
    return {QStringLiteral("status = ?"), {toStorage(status)}, [status](const GenericOrder& o) { return o.status == status; }};
}

OrderSelection OrderSelection::notClosed()
{
    return {QStringLiteral("status <> ?"), {toStorage(GenericOrderStatus::closed)},
            [](const GenericOrder& o) { return o.status != GenericOrderStatus::closed; }};
}

OrderSelection OrderSelection::ofType(GenericOrderType type)
{
    return {QStringLiteral("type = ?"), {toStorage(type)}, [type](const GenericOrder& o) { return o.type == type; }};
}

OrderSelection OrderSelection::ofCashSession(const QString& sessionId)
{
    return {QStringLiteral("cash_session_id = ?"), {sessionId},
            [sessionId](const GenericOrder& o) { return o.cashSessionId == sessionId; }};
}

OrderSelection OrderSelection::withoutCashSession()
{
    return {QStringLiteral("cash_session_id IS NULL"), {}, [](const GenericOrder& o) { return !o.cashSessionId; }};
}

OrderSelection OrderSelection::ofCustomer(const QString& customerId)
{
    return {QStringLiteral("customer_id = ?"), {customerId},
            [customerId](const GenericOrder& o) { return o.customerId == customerId; }};
}

OrderSelection OrderSelection::withSourceReference(const QString& reference)
{
    return {QStringLiteral("source_reference = ?"), {reference},
            [reference](const GenericOrder& o) { return o.sourceReference == reference; }};
}

OrderSelection OrderSelection::where_(QString where, QVariantList binds, std::function<bool(const GenericOrder&)> matches)
{
    return {std::move(where), std::move(binds), std::move(matches)};
}

OrderSelection OrderSelection::operator&&(const OrderSelection& other) const
{
    return {QStringLiteral("(%1) AND (%2)").arg(where, other.where), binds + other.binds,
            [a = matches, b = other.matches](const GenericOrder& o) { return a(o) && b(o); }};
}

OrderSelection OrderSelection::operator||(const OrderSelection& other) const
{
    return {QStringLiteral("(%1) OR (%2)").arg(where, other.where), binds + other.binds,
            [a = matches, b = other.matches](const GenericOrder& o) { return a(o) || b(o); }};
}

OrdersSnapshot OrderHistory::orders(const OrderSelection& selection, std::optional<int> limit) const
{
    OrdersSnapshot out;
    QSet<QString> held;
    held.reserve(m_memory.orders.size());
    for (const auto& order : m_memory.orders)
        if (order)
            held.insert(order->id);
    // The stored orders memory let go of come first: memory only ever appends.
    const OrdersSnapshot stored = m_repository.storedOutsideMemory();
    for (const auto& order : stored.orders) {
        if (held.contains(order->id) || !selection.matches(*order))
            continue;
        if (limit && out.orders.size() >= *limit)
            return out;
        out.orders.append(order);
        if (const auto lines = stored.items.constFind(order->id); lines != stored.items.cend())
            out.items.insert(order->id, *lines);
    }
    for (const auto& order : m_memory.orders) {
        if (!order || !selection.matches(*order))
            continue;
        if (limit && out.orders.size() >= *limit)
            return out;
        out.orders.append(order);
        if (const auto lines = m_memory.items.constFind(order->id); lines != m_memory.items.cend())
            out.items.insert(order->id, *lines);
    }
    return out;
}

std::vector<StoredOrderRow> OrderHistory::rows(const OrderSelection& selection) const
{
    static const QList<GenericOrderItem> kNone;
    const auto selected = orders(selection);
    std::vector<StoredOrderRow> out;
    out.reserve(size_t(selected.orders.size()));
    for (const auto& order : selected.orders) {
        const auto lines = selected.items.constFind(order->id);
        out.push_back(StoredOrderRow::of(0, *order, lines != selected.items.cend() ? *lines : kNone, std::nullopt));
    }
    return out;
}

bool OrderHistory::any(const OrderSelection& selection) const { return !orders(selection).orders.isEmpty(); }

OrdersSnapshot OrderHistory::ofSession(const CashSession& session) const
{
    auto tied = orders(OrderSelection::ofCashSession(session.id));
    if (!tied.orders.isEmpty())
        return tied;
    // Inclusive of the end, as the session's own figures have always counted.
    const LocalDateTime end = session.closedAt ? *session.closedAt : Clock::now();
    return orders(OrderSelection::createdBetween(session.openedAt, end + std::chrono::microseconds(1)));
}

namespace {

QSet<QString> idsMemoryHolds(const OrdersStateStore& memory, bool withLines)
{
    QSet<QString> held;
    held.reserve(memory.orders.size() + (withLines ? memory.items.size() : 0));
    for (const auto& order : memory.orders)
        if (order)
            held.insert(order->id);
    if (withLines)
        for (auto it = memory.items.cbegin(); it != memory.items.cend(); ++it)
            held.insert(it.key());
    return held;
}

} // namespace

bool OrderHistory::anyLineOf(const QString& productId) const
{
    const auto hasLine = [&](const QList<GenericOrderItem>& lines) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const GenericOrderItem& l) { return l.productId == productId; });
    };
    for (auto it = m_memory.items.cbegin(); it != m_memory.items.cend(); ++it)
        if (hasLine(it.value()))
            return true;
    // Memory's lines answer for every id it holds, its orders' and the lines filed without one.
    const QSet<QString> held = idsMemoryHolds(m_memory, true);
    if (const PreferenceStore* store = m_repository.storeWithCurrentIndex())
        return StoredOrderDetails::storedLineOf(*store, productId, held);
    const OrdersSnapshot stored = m_repository.storedOutsideMemory();
    for (auto it = stored.items.cbegin(); it != stored.items.cend(); ++it)
        if (!held.contains(it.key()) && hasLine(it.value()))
            return true;
    return false;
}

OrderHistory::CreatorNames OrderHistory::CreatorNames::of(const QList<GenericOrderPtr>& orders)
{
    CreatorNames out;
    for (const auto& order : orders) {
        if (!order)
            continue;
        out.creators << order->createdBy;
        for (const auto& entry : order->history)
            if (entry.action == OrderHistoryAction::created)
                out.createdEntries << (entry.actorName ? *entry.actorName : entry.user);
    }
    return out;
}

OrderHistory::CreatorNames OrderHistory::creatorNames() const
{
    CreatorNames out;
    const QSet<QString> held = idsMemoryHolds(m_memory, false);
    if (const PreferenceStore* store = m_repository.storeWithCurrentIndex()) {
        auto stored = StoredOrderDetails::storedCreatorNames(*store, held);
        out.creators = std::move(stored.creators);
        out.createdEntries = std::move(stored.createdEntries);
    } else {
        QList<GenericOrderPtr> outside;
        for (const auto& order : m_repository.storedOutsideMemory().orders)
            if (!held.contains(order->id))
                outside.append(order);
        out = CreatorNames::of(outside);
    }
    const CreatorNames memory = CreatorNames::of(m_memory.orders);
    out.creators += memory.creators;
    out.createdEntries += memory.createdEntries;
    return out;
}

OrdersSnapshot OrderHistory::inMemory(const OrderSelection& selection) const
{
    OrdersSnapshot out;
    for (const auto& order : m_memory.orders) {
        if (!order || !selection.matches(*order))
            continue;
        out.orders.append(order);
        if (const auto lines = m_memory.items.constFind(order->id); lines != m_memory.items.cend())
            out.items.insert(order->id, *lines);
    }
    return out;
}

std::optional<std::vector<StoredOrderDetails::ProductTotal>> OrderHistory::storedProductTotals(const OrderSelection& selection) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    return StoredOrderDetails::storedProductTotals(*store, selection.where, selection.binds, idsMemoryHolds(m_memory, false));
}

std::optional<std::vector<StoredOrderDetails::OperatorTotal>> OrderHistory::storedOperatorTotals(const LocalDateTime& from,
                                                                                               const LocalDateTime& to) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    // An entry's time is whole milliseconds: the first at or after `from`, the first at or after `to`.
    const auto firstMillisecondFrom = [](const LocalDateTime& t) {
        const qint64 us = t.toEpochMicroseconds();
        return us / 1000 + (us % 1000 > 0 ? 1 : 0);
    };
    return StoredOrderDetails::storedOperatorTotals(*store, wall(from), wall(to), firstMillisecondFrom(from),
                                                    firstMillisecondFrom(to), idsMemoryHolds(m_memory, false));
}

} // namespace mesavo
