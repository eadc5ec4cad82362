/*
 * Answers questions about all orders, whether memory holds them or just the store does. An
 * OrderSelection carries each condition twice, as SQL for the stored index and as a test for
 * records in memory. A reading first settles which ids memory answers for, leaves those out of the
 * stored query, and then merges both sides by stored place or hands them over apart. Without a
 * current index, some readings decode the stored orders outside memory, while the totals return
 * none and leave the caller to find another way.
 */
#include "state/orders/order_history.h"

#include "models/clock.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_index.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace mesavo {

namespace {

// Range bounds take the same form as the times of a StoredOrderRow, so the SQL compares like with
// like.
qint64 wall(const LocalDateTime& t) { return StoredOrderRow::wallClock(t); }

} // namespace

// As in each selection here, the SQL and the test must pick the same orders. If they differed, an
// order would come and go depending on whether memory or the store answers for it.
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
    return inList(QStringLiteral("id"), ids, [](const GenericOrder& o) { return std::optional<QString>(o.id); });
}

// Builds one placeholder per value: column id with two values becomes "id IN (?,?)". The column
// goes into the text as it stands, so it must be a real column name; the values are bound. An
// order without a value matches nothing, as NULL does in SQL.
OrderSelection OrderSelection::inList(const QString& column, const QStringList& values,
                                      const std::function<std::optional<QString>(const GenericOrder&)>& valueOf)
{
    // An empty list selects no order, rather than leaving the condition out and selecting all.
    if (values.isEmpty())
        return none();
    QStringList marks;
    QVariantList binds;
    for (const QString& value : values) {
        marks << QStringLiteral("?");
        binds << value;
    }
    const QSet<QString> set(values.cbegin(), values.cend());
    return {QStringLiteral("%1 IN (%2)").arg(column, marks.join(QLatin1Char(','))), binds, [set, valueOf](const GenericOrder& o) {
                const std::optional<QString> value = valueOf(o);
                return value && set.contains(*value);
            }};
}

OrderSelection OrderSelection::closedBetween(const LocalDateTime& from, const LocalDateTime& to)
{
    // As the index derives it: a closed order without its time counts as closed when created.
    return {QStringLiteral("(closed_at >= ? AND closed_at < ?)"), {wall(from), wall(to)}, [from, to](const GenericOrder& o) {
                // From is included and to is not, so ranges laid end to end count an order once.
                // The range is also kept as a Shape, which lets sums() recognise it without
                // reading the SQL.
                const std::optional<LocalDateTime> closed =
                    o.closedAt ? o.closedAt
                               : (o.status == GenericOrderStatus::closed ? std::optional<LocalDateTime>(o.createdAt)
                                                                         : std::nullopt);
                return closed && *closed >= from && *closed < to;
            }, Shape{std::pair(from, to), std::nullopt}};
}

OrderSelection OrderSelection::createdBetween(const LocalDateTime& from, const LocalDateTime& to)
{
    return {QStringLiteral("(created_at >= ? AND created_at < ?)"), {wall(from), wall(to)},
            [from, to](const GenericOrder& o) { return o.createdAt >= from && o.createdAt < to; }};
}

// Selects by overlap of the span from first to last entry, not by single entries: with entries at
// 10 and 50, an order is picked for 20 to 30 though nothing happened then. A caller that needs
// entries inside the range must still look at each one. The binds run to, from, following the
// placeholders. The test relies on the history being in time order.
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
    return {QStringLiteral("status = ?"), {toStorage(status)}, [status](const GenericOrder& o) { return o.status == status; },
            Shape{std::nullopt, status}};
}

// Carries no Shape: a Shape can name one status, not the absence of one.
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

// Needs IS NULL, since an equals comparison with NULL is never true in SQL.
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

// For conditions without a ready-made selection. The caller must supply SQL and a test that agree,
// with the binds in placeholder order; no Shape is set.
OrderSelection OrderSelection::where_(QString where, QVariantList binds, std::function<bool(const GenericOrder&)> matches)
{
    return {std::move(where), std::move(binds), std::move(matches)};
}

// The brackets keep an OR inside either side from spilling over, and the left binds come first
// because the left placeholders do.
OrderSelection OrderSelection::operator&&(const OrderSelection& other) const
{
    std::optional<Shape> both;
    // A Shape survives only if it still tells the whole condition. A closing range with a status
    // keeps both; a range with an order type loses it, as the type would be dropped from the sums,
    // and so do two ranges, which one Shape cannot hold.
    if (shape && other.shape && !(shape->closed && other.shape->closed) && !(shape->status && other.shape->status))
        both = Shape{shape->closed ? shape->closed : other.shape->closed, shape->status ? shape->status : other.shape->status};
    return {QStringLiteral("(%1) AND (%2)").arg(where, other.where), binds + other.binds,
            [a = matches, b = other.matches](const GenericOrder& o) { return a(o) && b(o); }, both};
}

OrderSelection OrderSelection::operator||(const OrderSelection& other) const
{
    // No Shape, as either side may match alone and one range with one status cannot say that.
    return {QStringLiteral("(%1) OR (%2)").arg(where, other.where), binds + other.binds,
            [a = matches, b = other.matches](const GenericOrder& o) { return a(o) || b(o); }};
}

namespace {

// Without a current index memory holds every stored order (the load keeps everything then), and the few
// the tracking knows as let go of are decoded.
OrdersSnapshot ordersWithoutIndex(const OrdersStateStore& memory, const OrdersRepository& repository,
                                  const OrderSelection& selection, std::optional<int> limit)
{
    OrdersSnapshot out;
    // The stored orders memory let go of come first: memory only ever appends.
    const OrdersSnapshot stored = repository.storedOutsideMemory();
    // The ids in memory are gathered only when there are stored orders to check against them.
    QSet<QString> held;
    if (!stored.orders.isEmpty()) {
        held.reserve(memory.orders.size());
        for (const auto& order : memory.orders)
            if (order)
                held.insert(order->id);
    }
    for (const auto& order : stored.orders) {
        // Memory's record wins over a stored one with the same id, which would otherwise come out
        // twice.
        if (held.contains(order->id) || !selection.matches(*order))
            continue;
        // Tested before appending, and only for a matching order, so a limit of 0 gives an empty
        // result.
        if (limit && out.orders.size() >= *limit)
            return out;
        out.orders.append(order);
        if (const auto lines = stored.items.constFind(order->id); lines != stored.items.cend())
            out.items.insert(order->id, *lines);
    }
    for (const auto& order : memory.orders) {
        if (!order || !selection.matches(*order))
            continue;
        if (limit && out.orders.size() >= *limit)
            return out;
        out.orders.append(order);
        if (const auto lines = memory.items.constFind(order->id); lines != memory.items.cend())
            out.items.insert(order->id, *lines);
    }
    return out;
}

// One selected order in the merged order: where it is stored (orders not stored yet last, in memory's
// order), and which side answers for it.
struct Pick {
    // The stored seq, or kNotStored for an order that has none yet.
    qint64 place;
    bool fromMemory;
    size_t at; // in memory's list or in the stored refs
};

// The largest value, so that orders not yet stored sort behind all stored ones.
constexpr qint64 kNotStored = std::numeric_limits<qint64>::max();

void byPlace(std::vector<Pick>& picks)
{
    // Stable because unsaved orders all share kNotStored: they must stay in the order memory lists
    // them.
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.place < b.place; });
}

// The orders memory answers for among those the selection picks, with their places.
std::vector<Pick> memoryPicks(const OrdersStateStore& memory, const OrdersRepository& repository,
                              const OrderSelection& selection, const QSet<QString>& answered)
{
    std::vector<Pick> picks;
    if (answered.isEmpty())
        return picks;
    // Grows in step with picks, so that the k-th place returned belongs to the k-th pick.
    QList<GenericOrderPtr> picked;
    for (qsizetype k = 0; k < memory.orders.size(); ++k) {
        const auto& order = memory.orders[k];
        if (order && answered.contains(order->id) && selection.matches(*order)) {
            // The place is provisional until the repository is asked for all of them at once
            // below. The index points into memory's list, so that list must not change while the
            // picks are in use.
            picks.push_back({kNotStored, true, size_t(k)});
            picked.append(order);
        }
    }
    const auto places = repository.placesOf(picked);
    for (size_t k = 0; k < picks.size(); ++k)
        picks[k].place = places[k].value_or(kNotStored);
    return picks;
}

} // namespace

// While at least one Reading lives, the set of ids memory answers for is worked out once and
// reused, so several queries share one split between memory and store. Readings may nest. Changes
// made to memory meanwhile do not reach a set already kept.
OrderHistory::Reading::Reading(const OrderHistory& history)
    : m_history(history)
{
    ++m_history.m_readings;
}

OrderHistory::Reading::~Reading()
{
    // Only the last Reading to end drops the kept set; an inner one leaves it to the outer.
    if (--m_history.m_readings == 0)
        m_history.m_answered.reset();
}

QSet<QString> OrderHistory::answeredByMemory() const
{
    // Outside a Reading the set is worked out afresh on each call, so it follows memory's present
    // state.
    if (m_readings == 0)
        return m_repository.answeredByMemory(m_memory.orders, m_memory.items);
    if (!m_answered)
        m_answered = m_repository.answeredByMemory(m_memory.orders, m_memory.items);
    return *m_answered;
}

OrdersSnapshot OrderHistory::orders(const OrderSelection& selection, std::optional<int> limit) const
{
    if (!m_repository.selectsThroughIndex())
        return ordersWithoutIndex(m_memory, m_repository, selection, limit);
    // Records are handed out, and callers act on them (stamps, holds): memory's own record for every id it
    // holds. A saved, unchanged one is what the store would decode, so nothing is lost by not reading it.
    const QSet<QString> answered = everyIdHeld();
    std::vector<Pick> picks = memoryPicks(m_memory, m_repository, selection, answered);
    // The store gets the full limit although memory may fill part of it, since it is not yet known
    // whose orders come first. With limit 2, memory at places 5 and 9 and stored seqs 3 and 7, the
    // result is 3 and 5.
    const auto refs = m_repository.selectStored(selection.where, selection.binds, answered, limit);
    for (size_t k = 0; k < refs.size(); ++k)
        picks.push_back({refs[k].seq, false, k});
    byPlace(picks);
    // A negative limit is treated as 0.
    if (limit && picks.size() > size_t(std::max(0, *limit)))
        picks.resize(size_t(std::max(0, *limit)));
    // Only the stored orders that made it are decoded.
    std::vector<OrdersRepository::StoredRef> chosen;
    for (const auto& pick : picks)
        if (!pick.fromMemory)
            chosen.push_back(refs[pick.at]);
    const OrdersSnapshot stored = m_repository.readStored(chosen);
    QHash<qint64, qsizetype> readAt; // seq → position in `stored`
    {
        // Walks both lists together, as fewer orders may come back than were asked for. If a, b
        // and c are chosen and a and c are read, b does not match and r stays put, so c still
        // finds position 1.
        qsizetype r = 0;
        for (const auto& ref : chosen)
            if (r < stored.orders.size() && stored.orders[r]->id == ref.id)
                readAt.insert(ref.seq, r++);
    }
    OrdersSnapshot out;
    out.orders.reserve(qsizetype(picks.size()));
    for (const auto& pick : picks) {
        if (pick.fromMemory) {
            const auto& order = m_memory.orders[qsizetype(pick.at)];
            out.orders.append(order);
            if (const auto lines = m_memory.items.constFind(order->id); lines != m_memory.items.cend())
                out.items.insert(order->id, *lines);
            continue;
        }
        const auto found = readAt.constFind(refs[pick.at].seq);
        // An order that was selected but not read back is left out, so the result may be shorter
        // than the limit.
        if (found == readAt.cend())
            continue;
        const auto& order = stored.orders[*found];
        out.orders.append(order);
        if (const auto lines = stored.items.constFind(order->id); lines != stored.items.cend() && !out.items.contains(order->id))
            out.items.insert(order->id, *lines);
    }
    return out;
}

// The same split as orders(), but memory's records and the stored ones are handed over separately
// and not merged by place. None without an index, and the caller must then use another reading.
std::optional<OrderHistory::Apart> OrderHistory::ordersApart(const OrderSelection& selection) const
{
    if (!m_repository.selectsThroughIndex())
        return std::nullopt;
    const QSet<QString> answered = everyIdHeld();
    Apart out;
    for (const auto& pick : memoryPicks(m_memory, m_repository, selection, answered)) {
        const auto& order = m_memory.orders[qsizetype(pick.at)];
        out.held.orders.append(order);
        if (const auto lines = m_memory.items.constFind(order->id); lines != m_memory.items.cend())
            out.held.items.insert(order->id, *lines);
    }
    out.stored = m_repository.readRecords(m_repository.selectStored(selection.where, selection.binds, answered));
    return out;
}

// One row per selected order, in stored order. Without an index the rows are built from whole
// orders and their seq is 0.
std::vector<StoredOrderRow> OrderHistory::rows(const OrderSelection& selection) const
{
    static const QList<GenericOrderItem> kNone;
    if (!m_repository.selectsThroughIndex()) {
        const auto selected = orders(selection);
        std::vector<StoredOrderRow> out;
        out.reserve(size_t(selected.orders.size()));
        for (const auto& order : selected.orders) {
            const auto lines = selected.items.constFind(order->id);
            out.push_back(StoredOrderRow::of(0, *order, lines != selected.items.cend() ? *lines : kNone, std::nullopt));
        }
        return out;
    }
    return mergedRows(selection, nullptr);
}

// As rows(), with the product rows of stored orders attached. None, rather than rows lacking
// products, when the index is not current.
std::optional<std::vector<StoredOrderRow>> OrderHistory::rowsWithProducts(const OrderSelection& selection) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    return mergedRows(selection, store);
}

std::vector<StoredOrderRow> OrderHistory::mergedRows(const OrderSelection& selection, const PreferenceStore* products) const
{
    static const QList<GenericOrderItem> kNone;
    // Rows are copies that nobody writes back to, so the ids memory answers for are enough here,
    // where orders() needs each id it holds.
    const QSet<QString> answered = answeredByMemory();
    auto stored = m_repository.storedRows(selection.where, selection.binds, answered);
    if (products && !stored.empty()) {
        // Only these orders' product rows, by their seqs as one bound value.
        QHash<qint64, size_t> at;
        QJsonArray seqs;
        for (size_t k = 0; k < stored.size(); ++k) {
            // Maps a seq back to its row, as product rows arrive by seq and several may belong to
            // one order.
            at.insert(stored[k].seq, k);
            seqs.append(stored[k].seq);
        }
        // The seqs travel as one JSON array in a single bound value, so the statement stays the
        // same however many orders there are. The sort fixes the order of the products within each
        // row.
        products->select("SELECT seq, product_id, weighed, quantity_micros, charged_micros, cents, lines, first_line "
                         "FROM stored_order_products WHERE seq IN (SELECT value FROM json_each(?)) "
                         "ORDER BY seq, product_id, weighed",
                         {boundJson(seqs)}, [&](const QSqlQuery& q) {
                             const auto found = at.constFind(q.value(0).toLongLong());
                             if (found == at.cend())
                                 return;
                             stored[*found].details.products.push_back(StoredOrderDetails::productAt(q, 1));
                         });
    }
    std::vector<Pick> picks = memoryPicks(m_memory, m_repository, selection, answered);
    for (size_t k = 0; k < stored.size(); ++k)
        picks.push_back({stored[k].seq, false, k});
    byPlace(picks);
    std::vector<StoredOrderRow> out;
    out.reserve(picks.size());
    for (const auto& pick : picks) {
        if (!pick.fromMemory) {
            // Moving is fine because each stored row has exactly one pick.
            out.push_back(std::move(stored[pick.at]));
            continue;
        }
        const auto& order = m_memory.orders[qsizetype(pick.at)];
        const auto lines = m_memory.items.constFind(order->id);
        // kNotStored serves sorting alone; an unsaved order's row goes out with seq 0.
        out.push_back(StoredOrderRow::of(pick.place == kNotStored ? 0 : pick.place, *order,
                                         lines != m_memory.items.cend() ? *lines : kNone, std::nullopt));
    }
    return out;
}

// Memory is asked first, as it needs no query; the store is then asked for one match at most.
bool OrderHistory::any(const OrderSelection& selection) const
{
    if (!m_repository.selectsThroughIndex())
        return !orders(selection, 1).orders.isEmpty();
    const QSet<QString> answered = answeredByMemory();
    for (const auto& order : m_memory.orders)
        if (order && answered.contains(order->id) && selection.matches(*order))
            return true;
    return !m_repository.selectStored(selection.where, selection.binds, answered, 1).empty();
}

// Takes the orders tied to the session by id. If there are none, it falls back on those created
// while the session was open, up to now if it still is.
OrdersSnapshot OrderHistory::ofSession(const CashSession& session) const
{
    auto tied = orders(OrderSelection::ofCashSession(session.id));
    if (!tied.orders.isEmpty())
        return tied;
    // Inclusive of the end, as the session's own figures have always counted.
    const LocalDateTime end = session.closedAt ? *session.closedAt : Clock::now();
    // createdBetween leaves its end out, so one microsecond is added: an order created at the very
    // moment of closing still counts.
    return orders(OrderSelection::createdBetween(session.openedAt, end + std::chrono::microseconds(1)));
}

// Names of creators with at least one order lacking a commission percent, each name once, in the
// order first met.
QStringList OrderHistory::unratedCreators() const
{
    QStringList out;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            out << name;
        }
    };
    // Memory's records first: their changes may not be saved yet.
    for (const auto& order : m_memory.orders)
        if (order && !order->waiterCommissionPercent)
            add(order->createdBy);
    // Without an answer from the index, the stored orders outside memory are decoded and tested
    // one by one.
    if (const auto stored = m_repository.unratedCreators()) {
        for (const QString& name : *stored)
            add(name);
    } else {
        for (const auto& order : m_repository.storedOutsideMemory().orders)
            if (!order->waiterCommissionPercent)
                add(order->createdBy);
    }
    return out;
}

namespace {

// With withLines the set also takes the ids that have lines but no order in memory.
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

// Ids with a removal pending are added, so the stored query leaves those orders out although
// memory no longer lists them.
QSet<QString> OrderHistory::everyIdHeld() const
{
    return idsMemoryHolds(m_memory, false).unite(m_repository.removalsPending());
}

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
    // Held ids are left out of the stored part, as memory's own records add their names at the
    // end.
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
    return inMemory(selection, answeredByMemory());
}

// Takes the set from the caller, so that one set serves both the stored query and memory. With two
// different sets an order could be counted twice or missed.
OrdersSnapshot OrderHistory::inMemory(const OrderSelection& selection, const QSet<QString>& answered) const
{
    OrdersSnapshot out;
    if (answered.isEmpty())
        return out;
    for (const auto& order : m_memory.orders) {
        if (!order || !answered.contains(order->id) || !selection.matches(*order))
            continue;
        out.orders.append(order);
        if (const auto lines = m_memory.items.constFind(order->id); lines != m_memory.items.cend())
            out.items.insert(order->id, *lines);
    }
    return out;
}

// Totals of the stored side alone: the caller must add the orders from inMemory(). None means
// there is no current index, which is not the same as an empty list of totals.
std::optional<std::vector<StoredOrderDetails::ProductTotal>> OrderHistory::storedProductTotals(const OrderSelection& selection) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    return StoredOrderDetails::storedProductTotals(*store, selection.where, selection.binds, answeredByMemory());
}

std::optional<std::vector<StoredOrderDetails::ProductTotal>>
OrderHistory::storedProductTotals(const LocalDateTime& from, const LocalDateTime& to, const QStringList& productIds) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    return StoredOrderDetails::storedClosedProductTotals(*store, wall(from), wall(to), productIds, answeredByMemory());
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
        // Rounds up to whole milliseconds: 1500 microseconds become 2, while 2000 stay 2. Rounding
        // down would let in an entry at 1 ms, before the range starts.
        return us / 1000 + (us % 1000 > 0 ? 1 : 0);
    };
    return StoredOrderDetails::storedOperatorTotals(*store, wall(from), wall(to), firstMillisecondFrom(from),
                                                    firstMillisecondFrom(to), answeredByMemory());
}

std::vector<std::optional<qint64>> OrderHistory::placesOf(const QList<GenericOrderPtr>& orders) const
{
    return m_repository.placesOf(orders);
}

// Memory's share of a reading, with one place per order in the same sequence, so a caller can
// merge it with stored rows by seq. Unsaved orders get kNotStored and so sort last.
OrderHistory::HeldOrders OrderHistory::heldWithPlaces(const OrderSelection& selection, const QSet<QString>& answered) const
{
    HeldOrders out;
    out.memory = inMemory(selection, answered);
    for (const std::optional<qint64>& place : placesOf(out.memory.orders))
        out.memoryPlaces.push_back(place.value_or(kNotStored));
    return out;
}

std::optional<OrderHistory::CommissionReading> OrderHistory::commissionReading(
    const LocalDateTime& from, const LocalDateTime& to, const std::function<void(const StoredOrderCommissions::Row&)>& stored) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    const QSet<QString> answered = answeredByMemory();
    // Stored rows go to the callback one at a time before this returns; memory's orders come back
    // as the result. Without a current index the callback is not called at all. Both sides use the
    // same range and the same set of ids.
    StoredOrderCommissions::forEachRow(*store, wall(from), wall(to), answered, stored);
    return heldWithPlaces(OrderSelection::closedBetween(from, to), answered);
}

// Stored orders come summed, memory's as whole records for the caller to add. groupsOnly matters
// only when the day sums cannot be used.
std::optional<OrderHistory::Sums> OrderHistory::sums(const OrderSelection& selection, bool groupsOnly) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    const QSet<QString> answered = answeredByMemory();
    Sums out;
    static_cast<HeldOrders&>(out) = heldWithPlaces(selection, answered);
    const auto& shape = selection.shape;
    // A closing range of any status, or of a status the day sums keep apart, reads those sums.
    if (shape && shape->closed
        && (!shape->status || *shape->status == GenericOrderStatus::closed || *shape->status == GenericOrderStatus::open))
        out.stored = StoredOrderSums::of(*store, selection.where, selection.binds, answered,
                                         {wall(shape->closed->first), wall(shape->closed->second), shape->status});
    else
        out.stored = StoredOrderSums::of(*store, selection.where, selection.binds, answered, groupsOnly);
    return out;
}

std::optional<std::vector<OrderHistory::Sums>> OrderHistory::sumsOfEach(const std::vector<OrderSelection>& selections) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    const QSet<QString> answered = answeredByMemory();
    // The held ids are turned into seqs once and shared by all selections, instead of once per
    // selection. The results keep the order of the selections.
    const QString held = StoredOrderSums::heldSeqs(*store, answered);
    std::vector<Sums> out(selections.size());
    for (size_t k = 0; k < selections.size(); ++k) {
        static_cast<HeldOrders&>(out[k]) = heldWithPlaces(selections[k], answered);
        out[k].stored = StoredOrderSums::ofSeqs(*store, selections[k].where, selections[k].binds, held);
    }
    return out;
}

std::optional<OrderHistory::CourierReading> OrderHistory::courierReading(const OrderSelection& selection) const
{
    const PreferenceStore* store = m_repository.storeWithCurrentIndex();
    if (!store)
        return std::nullopt;
    // One set for both halves, so an order is either among memory's records or among the stored
    // courier rows.
    const QSet<QString> answered = answeredByMemory();
    CourierReading out;
    static_cast<HeldOrders&>(out) = heldWithPlaces(selection, answered);
    out.stored = StoredDeliveryTotals::courierRows(*store, selection.where, selection.binds, answered);
    return out;
}

// The selection filters memory while from and to filter the store, so the caller must pass a
// selection that covers the same range.
std::optional<OrderHistory::ClienteleReading> OrderHistory::clienteleReading(const OrderSelection& selection,
                                                                            const LocalDateTime& from, const LocalDateTime& to,
                                                                            const StoredCustomerSums::Catalogue& catalogue) const
{
    PreferenceStore* store = m_repository.storeForDerivedRows();
    if (!store)
        return std::nullopt;
    const QSet<QString> answered = answeredByMemory();
    ClienteleReading out;
    out.memory = inMemory(selection, answered);
    // Customers with orders in memory are passed along, so the stored side knows whose figures
    // have a part outside it.
    QSet<QString> memoryCustomers;
    for (const auto& o : std::as_const(out.memory.orders))
        if (o && o->customerId)
            memoryCustomers.insert(*o->customerId);
    out.stored = StoredDeliveryTotals::clientele(*store, wall(from), wall(to), answered, memoryCustomers, catalogue);
    out.memoryPlaces = placesOf(out.memory.orders);
    return out;
}

// Hands back a function to run later with a catalogue, or an empty one when there is no store, so
// test it before calling. It keeps a plain pointer to the store, which must outlive it.
OrderHistory::FavouriteCategories OrderHistory::storedFavouriteCategories() const
{
    PreferenceStore* store = m_repository.storeForDerivedRows();
    if (!store)
        return {};
    return [store](const StoredCustomerSums::Catalogue& catalogue) { return StoredDeliveryTotals::favouriteCategories(*store, catalogue); };
}

} // namespace mesavo
