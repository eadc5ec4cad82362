/*
 * Loads the orders and their lines from two stored lists and saves them back by writing the
 * elements found changed. A tracker shared through the store remembers the seq of each stored
 * element and what was last saved there. load fills it, addToBatch compares the state with it to
 * build patches, and the function addToBatch returns brings it up to date; that function must run
 * after the commit, and not at all if the commit fails. Elements that cannot be read are
 * remembered by seq alone, so patches leave them in place. Until the tracker is synced, a save
 * replaces both lists whole.
 */
#include "state/orders_repository.h"

#include "state/async_support.h"
#include "state/collection_write_guard.h"
#include "state/preference_keys.h"
#include "state/state_trace.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <variant>

namespace mesavo {

namespace {

// What a save compares without encoding: enough to notice every change the order's own operations make.
struct OrderMarks {
    int syncVersion = 0;
    GenericOrderStatus status = GenericOrderStatus::open;
    QList<OrderPayment> payments;   // shared copies: an edit in place detaches the order's list
    QList<OrderHistoryEntry> history;
    QString label;

    static OrderMarks of(const GenericOrder& o) { return {o.syncVersion, o.status, o.payments, o.history, o.label}; }
    bool same(const GenericOrder& o) const
    {
        // Lists and label are compared by buffer address, not by content. The copies held here
        // keep the old buffers alive, so an edit has to detach into a new one and the address
        // differs. An equal text in another buffer only costs a needless write. Changes to other
        // fields reach a save through the dirty set.
        return syncVersion == o.syncVersion && status == o.status && payments.size() == o.payments.size() &&
               payments.constData() == o.payments.constData() && history.size() == o.history.size() &&
               history.constData() == o.history.constData() && label.constData() == o.label.constData();
    }
};

// The pointer keeps the order alive while it is tracked, so the bare addresses in indexOf and in
// the listener stay valid. A listener of 0 means none is attached.
struct TrackedOrder {
    GenericOrderPtr order;
    qint64 seq = 0;
    OrderMarks marks;
    ChangeNotifier::ListenerId listener = 0;
};

struct TrackedItems {
    QString orderId;
    qint64 seq = 0;
    QList<GenericOrderItem> saved; // shared with the state's list until that one is edited
};

QString encodeOrder(const GenericOrder& order) { return QString::fromStdString(order.toJson().dump()); }

QString encodeItems(const QString& orderId, const QList<GenericOrderItem>& items)
{
    Json list = Json::array();
    for (const auto& item : items)
        list.push_back(item.toJson());
    Json entry = Json::object();
    entry["orderId"] = json::text(orderId);
    entry["items"] = std::move(list);
    return QString::fromStdString(entry.dump());
}

} // namespace

struct OrdersSaveTracker {
    bool synced = false; // tracking matches what the store holds
    std::vector<TrackedOrder> orders;
    QHash<const GenericOrder*, size_t> indexOf;
    std::shared_ptr<QSet<const GenericOrder*>> dirty = std::make_shared<QSet<const GenericOrder*>>();
    std::vector<qint64> rawOrderSeqs; // unreadable elements, kept
    // In the iteration order of the map last saved: an unchanged map is compared in one walk.
    std::vector<TrackedItems> items;
    QHash<QString, size_t> itemIndex;
    // Entries left as stored: unreadable ones, and earlier ones whose order id came again later.
    std::vector<qint64> rawItemSeqs;

    // Every key of the map needs a seq in seqs: a missing one would be filed as 0, and a later
    // patch would address the wrong element. Each saved list shares its buffer with the list in
    // the map, which the comparison in addToBatch relies on.
    void setItems(const OrderItemsById& map, const QHash<QString, qint64>& seqs)
    {
        items.clear();
        itemIndex.clear();
        items.reserve(size_t(map.size()));
        itemIndex.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            itemIndex.insert(it.key(), items.size());
            items.push_back(TrackedItems{it.key(), seqs.value(it.key()), it.value()});
        }
    }

    ~OrdersSaveTracker() { unlistenAll(); }

    // The callback holds the set weakly and the order by bare address, so it keeps neither alive
    // and does nothing once the tracker is gone. Pass the element already placed in orders, since
    // the listener id is stored in it for unlistenAll.
    void listen(TrackedOrder& t)
    {
        std::weak_ptr<QSet<const GenericOrder*>> weak = dirty;
        const GenericOrder* ptr = t.order.get();
        t.listener = t.order->addListener([weak, ptr] {
            if (auto set = weak.lock())
                set->insert(ptr);
        });
    }
    void unlistenAll()
    {
        for (auto& t : orders)
            if (t.listener)
                t.order->removeListener(t.listener);
    }
    void reset()
    {
        // Has to come before the clear: others may still hold these orders, and without the stored
        // ids their listeners could not be removed.
        unlistenAll();
        orders.clear();
        indexOf.clear();
        dirty->clear();
        rawOrderSeqs.clear();
        items.clear();
        itemIndex.clear();
        rawItemSeqs.clear();
        synced = false;
    }
};

OrdersRepository::OrdersRepository(PreferenceStore& store)
    : m_store(store), m_tracker(store.sharedState<OrdersSaveTracker>())
{
}

int OrdersRepository::keptUnreadableOrders() const { return int(m_tracker->rawOrderSeqs.size()); }
int OrdersRepository::keptUnreadableItemLists() const { return int(m_tracker->rawItemSeqs.size()); }

// For a change that neither a notification nor the marks would show. The address is enough: the
// next save encodes the order if it is in the list.
void OrdersRepository::markChanged(const GenericOrderPtr& order)
{
    if (order)
        m_tracker->dirty->insert(order.get());
}

namespace {

struct DecodedOrder {
    GenericOrderPtr order; // null: unreadable
    QString failure;
};
struct DecodedItems {
    std::optional<QString> orderId; // none: unreadable or not an entry
    QList<GenericOrderItem> items;
};

template <typename Out, typename Fn>
QList<std::vector<Out>> decodeChunks(const std::vector<PreferenceListElement>& elements, Fn fn);

constexpr size_t kChunk = 512;

// Splits n elements into half-open ranges: 1000 gives 0 to 512 and 512 to 1000, and 0 gives none.
std::vector<std::pair<size_t, size_t>> chunksOf(size_t n)
{
    std::vector<std::pair<size_t, size_t>> chunks;
    for (size_t i = 0; i < n; i += kChunk)
        chunks.emplace_back(i, std::min(n, i + kChunk));
    return chunks;
}

// Runs on a worker, so it touches nothing but its text. decodeStoredOrder follows the same steps;
// a change made to just one of them makes the two readers disagree.
DecodedOrder decodeOrder(const QString& text)
{
    auto value = json::parse(text.toStdString());
    if (!value)
        return {nullptr, QStringLiteral("texto JSON invalido")};
    if (!value->is_object())
        return {nullptr, QStringLiteral("nao e um objeto")};
    try {
        auto order = std::make_shared<GenericOrder>(GenericOrder::fromJson(*value));
        order->ensureClosedAt();
        return {std::move(order), {}};
    } catch (const std::exception& e) {
        return {nullptr, QString::fromUtf8(e.what())};
    }
}

// A result without orderId tells load to keep the entry as stored. An entry whose items are
// missing or null is still readable, with no lines; items of a type other than array make it
// unreadable.
DecodedItems decodeItems(const QString& text)
{
    auto value = json::parse(text.toStdString());
    if (!value || !value->is_object())
        return {};
    const Json* id = json::find(*value, "orderId");
    if (!id || !id->is_string())
        return {};
    DecodedItems result;
    try {
        if (const Json* list = json::find(*value, "items"); list && !list->is_null()) {
            if (!list->is_array())
                return {};
            for (const auto& element : *list)
                if (element.is_object())
                    result.items.append(GenericOrderItem::fromJson(element));
        }
    } catch (const std::exception&) {
        // One line that fails drops the whole result, so a partial list is not filed and later
        // saved over the stored entry.
        return {};
    }
    result.orderId = json::fromUtf8(id->get<std::string>());
    return result;
}

} // namespace

// Reads both lists from the store before the first suspension, decodes them on workers, then fills
// the tracker and the snapshot side by side in stored order. Both share the same order pointers
// and line lists, which is how a later save recognises what has not changed.
QCoro::Task<OrdersSnapshot> OrdersRepository::load()
{
    // Nothing of this object is used after the first suspension: a caller may await a temporary repository.
    auto tracker = m_tracker;
    auto orderElements = m_store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{});
    auto itemElements = m_store.getListElements(prefkeys::genericOrderItems).value_or(std::vector<PreferenceListElement>{});

    // Decoding and reading run on workers, in chunks; the loop below only files the results.
    using OrderChunk = std::vector<DecodedOrder>;
    using ItemChunk = std::vector<DecodedItems>;
    QList<OrderChunk> orderChunks;
    if (!orderElements.empty()) {
        auto shared = std::make_shared<const std::vector<PreferenceListElement>>(std::move(orderElements));
        orderElements = {};
        auto future = QtConcurrent::mapped(chunksOf(shared->size()), [shared](const std::pair<size_t, size_t>& range) {
            OrderChunk out;
            out.reserve(range.second - range.first);
            for (size_t i = range.first; i < range.second; ++i)
                out.push_back(decodeOrder((*shared)[i].value));
            return out;
        });
        co_await future;
        orderChunks = future.results();
        orderElements = *shared;
    }
    QList<ItemChunk> itemChunks;
    if (!itemElements.empty()) {
        auto shared = std::make_shared<const std::vector<PreferenceListElement>>(std::move(itemElements));
        itemElements = {};
        auto future = QtConcurrent::mapped(chunksOf(shared->size()), [shared](const std::pair<size_t, size_t>& range) {
            ItemChunk out;
            out.reserve(range.second - range.first);
            for (size_t i = range.first; i < range.second; ++i)
                out.push_back(decodeItems((*shared)[i].value));
            return out;
        });
        co_await future;
        itemChunks = future.results();
        itemElements = *shared;
    }

    auto& t = *tracker;
    t.reset();
    OrdersSnapshot snapshot;
    snapshot.orders.reserve(qsizetype(orderElements.size()));
    t.orders.reserve(orderElements.size());
    LoopYielder yielder;
    qsizetype index = 0;
    for (auto& chunk : orderChunks) {
        for (auto& decoded : chunk) {
            // The results come back in the order of their ranges, so one index running over all
            // chunks finds the element each result came from: the third result of the second chunk
            // is element 512 + 2 = 514.
            const qint64 seq = orderElements[size_t(index)].seq;
            if (decoded.order) {
                if (!decoded.order->payments.isEmpty())
                    appTrace(QStringLiteral("[OrdersRepository] Carregado pedido %1: %2 pagamentos")
                                 .arg(decoded.order->id).arg(decoded.order->payments.size()));
                TrackedOrder tracked{decoded.order, seq, OrderMarks::of(*decoded.order), 0};
                t.indexOf.insert(decoded.order.get(), t.orders.size());
                t.orders.push_back(std::move(tracked));
                t.listen(t.orders.back());
                snapshot.orders.append(std::move(decoded.order));
            } else {
                // Kept as stored: the next save leaves this element in place.
                t.rawOrderSeqs.push_back(seq);
                appTrace(QStringLiteral("[OrdersRepository] Erro ao carregar pedido: posicao %1: %2 (mantido como esta)")
                             .arg(index).arg(decoded.failure));
            }
            if (yielder.due(index))
                co_await yieldToEventLoop();
            ++index;
        }
    }
    index = 0;
    QHash<QString, qint64> itemSeqs;
    itemSeqs.reserve(qsizetype(itemElements.size()));
    for (auto& chunk : itemChunks) {
        for (auto& decoded : chunk) {
            const qint64 seq = itemElements[size_t(index)].seq;
            if (decoded.orderId) {
                // When an id is stored twice, say at seqs 10 and 20, the lines from 20 win and
                // later saves write to 20, while 10 joins the raw seqs.
                auto previous = itemSeqs.find(*decoded.orderId);
                if (previous != itemSeqs.end())
                    t.rawItemSeqs.push_back(*previous); // the earlier entry for the id stays as stored
                snapshot.items.insert(*decoded.orderId, std::move(decoded.items));
                itemSeqs.insert(*decoded.orderId, seq);
            } else {
                t.rawItemSeqs.push_back(seq);
            }
            if (yielder.due(index))
                co_await yieldToEventLoop();
            ++index;
        }
    }
    t.setItems(snapshot.items, itemSeqs);
    if (!t.rawItemSeqs.empty())
        appTrace(QStringLiteral("[OrdersRepository] %1 entradas de itens ilegiveis mantidas").arg(t.rawItemSeqs.size()));
    // Set last, because patching needs the seqs of both lists to be complete.
    t.synced = true;
    appTrace(QStringLiteral("OrdersRepository.load: loaded orders=%1, items=%2")
                 .arg(snapshot.orders.size()).arg(snapshot.items.size()));
    co_return snapshot;
}

namespace {

// New seqs for elements between kept neighbours; false when a gap is too narrow.
bool fillGap(std::vector<qint64>& seqs, size_t from, size_t to, qint64 low, std::optional<qint64> high,
             const QSet<qint64>& taken)
{
    const qint64 count = qint64(to - from);
    if (count == 0)
        return true;
    // Without an upper neighbour the new seqs follow low at full spacing, and the gap cannot be
    // too narrow.
    qint64 step = kPreferenceListSpacing;
    if (high) {
        // Three new seqs between 100 and 200 get a step of 100 / 4 = 25 and become 125, 150 and
        // 175. Between 100 and 103 the step is 3 / 4 = 0, so there is no room.
        step = (*high - low) / (count + 1);
        if (step < 1)
            return false;
    }
    qint64 next = low;
    for (size_t i = from; i < to; ++i) {
        next += step;
        // A seq held by a kept raw element is stepped over, as writing there would replace it:
        // with 125 taken, the three above become 126, 151 and 176.
        while (taken.contains(next)) {
            ++next;
            if (high && next >= *high)
                return false;
        }
        seqs[i] = next;
    }
    return true;
}

} // namespace

// Adds the changes to the batch and returns the step that records them in the tracker. The tracker
// is only read until then, so a batch that is dropped leaves the next save with the same changes
// to write. The orders must not be null, nor be edited before the returned function has run, since
// it takes the marks from them at that point.
std::function<void()> OrdersRepository::addToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                   const OrderItemsById& items)
{
    collectionWriteGuard(m_store).check(prefkeys::genericOrders);
    auto tracker = m_tracker;
    auto& t = *tracker;
    if (!t.synced) {
        // Nothing known about what is stored: replace both lists, as a restore does.
        QStringList orderTexts;
        orderTexts.reserve(orders.size());
        for (const auto& o : orders)
            orderTexts << encodeOrder(*o);
        QStringList itemTexts;
        itemTexts.reserve(items.size());
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            itemTexts << encodeItems(it.key(), it.value());
        batch.setStringList(prefkeys::genericOrders, orderTexts);
        batch.setStringList(prefkeys::genericOrderItems, itemTexts);
        // A list stored whole is taken to have the seqs 0, one spacing, two spacings and so on;
        // later patches address the elements by them.
        return [tracker, orders, items] {
            auto& t = *tracker;
            t.reset();
            qint64 seq = 0;
            for (const auto& o : orders) {
                t.indexOf.insert(o.get(), t.orders.size());
                t.orders.push_back(TrackedOrder{o, seq, OrderMarks::of(*o), 0});
                t.listen(t.orders.back());
                seq += kPreferenceListSpacing;
            }
            seq = 0;
            QHash<QString, qint64> seqs;
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                seqs.insert(it.key(), seq);
                seq += kPreferenceListSpacing;
            }
            t.setItems(items, seqs);
            t.synced = true;
        };
    }

    // Orders: the usual case keeps the saved order of elements, so one pass compares them in place.
    PreferenceListPatch orderPatch;
    const size_t n = size_t(orders.size());
    std::vector<qint64> seqs(n, -1);
    std::vector<char> write(n, 0);
    size_t common = std::min(n, t.orders.size());
    size_t i = 0;
    // Stops at the first order that is not the one saved at that place. Orders merely added at the
    // end leave i equal to common and need no matching by identity.
    for (; i < common; ++i) {
        if (orders[qsizetype(i)].get() != t.orders[i].order.get())
            break;
        seqs[i] = t.orders[i].seq;
    }
    if (i < common || n < t.orders.size()) {
        // Orders moved or went away: match by identity, keep the seqs that still rise.
        QSet<const GenericOrder*> present;
        present.reserve(qsizetype(n));
        // Seqs have to rise along the list. An order whose saved seq is not above the last kept
        // one is given a new seq below.
        qint64 lastKept = i > 0 ? seqs[i - 1] : std::numeric_limits<qint64>::min();
        for (size_t k = i; k < n; ++k) {
            const auto* ptr = orders[qsizetype(k)].get();
            present.insert(ptr);
            auto found = t.indexOf.constFind(ptr);
            if (found != t.indexOf.cend() && t.orders[*found].seq > lastKept) {
                seqs[k] = t.orders[*found].seq;
                lastKept = seqs[k];
            }
        }
        for (size_t k = 0; k < i; ++k)
            present.insert(orders[qsizetype(k)].get());
        for (const auto& tracked : t.orders)
            if (!present.contains(tracked.order.get()))
                orderPatch.removed.push_back(tracked.seq);
    }
    // Kept seqs that an order no longer holds are free again unless they belong to a kept raw element.
    QSet<qint64> taken(t.rawOrderSeqs.begin(), t.rawOrderSeqs.end());
    bool renumber = false;
    // Treats each run of orders without a seq as one gap between kept neighbours. With A and B
    // saved at 0 and 1000 and X put between them, X is a run of one with low 0 and high 1000, and
    // gets 500.
    for (size_t k = 0; k < n && !renumber;) {
        if (seqs[k] >= 0) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < n && seqs[end] < 0)
            ++end;
        const qint64 low = k > 0 ? seqs[k - 1] : (t.orders.empty() && t.rawOrderSeqs.empty() ? -kPreferenceListSpacing : std::numeric_limits<qint64>::min() / 2);
        std::optional<qint64> high = end < n ? std::optional<qint64>(seqs[end]) : std::nullopt;
        if (!high && k > 0) {
            // Appending: after the last kept order and after every kept raw element.
            qint64 top = low;
            for (qint64 raw : t.rawOrderSeqs)
                top = std::max(top, raw);
            if (!fillGap(seqs, k, end, top, std::nullopt, taken))
                renumber = true;
        } else if (!high) {
            // No order keeps its seq here. The new ones start above every tracked seq, so they
            // cannot meet one that this patch removes. With nothing stored, the first gets minus
            // one spacing plus one spacing, which is 0.
            qint64 top = -kPreferenceListSpacing;
            for (qint64 raw : t.rawOrderSeqs)
                top = std::max(top, raw);
            for (const auto& tracked : t.orders)
                top = std::max(top, tracked.seq);
            if (!fillGap(seqs, k, end, top, std::nullopt, taken))
                renumber = true;
        } else if (!fillGap(seqs, k, end, k > 0 ? low : *high - kPreferenceListSpacing * qint64(end - k + 1), high, taken)) {
            // Ahead of the first kept order the low bound was placed so that the step is one full
            // spacing: two new orders before a seq of 3 spacings get low 0, then 1 and 2 spacings.
            renumber = true;
        }
        for (size_t m = k; m < end; ++m)
            write[m] = 1;
        k = end;
    }
    if (renumber) {
        // No room left between neighbours: write every readable order again under fresh seqs, after the kept
        // raw elements.
        qint64 top = 0;
        for (qint64 raw : t.rawOrderSeqs)
            top = std::max(top, raw);
        for (const auto& tracked : t.orders)
            orderPatch.removed.push_back(tracked.seq);
        // Orders gone from the list were pushed above already; this leaves each seq once.
        std::sort(orderPatch.removed.begin(), orderPatch.removed.end());
        orderPatch.removed.erase(std::unique(orderPatch.removed.begin(), orderPatch.removed.end()), orderPatch.removed.end());
        for (size_t k = 0; k < n; ++k) {
            seqs[k] = top + qint64(k + 1) * kPreferenceListSpacing;
            write[k] = 1;
        }
    }
    // Notified or marked orders, looked up one by one (there are few).
    const bool inPlace = i == common && n >= t.orders.size();
    // The addresses are compared and not followed, so one whose order has left the list just finds
    // no match.
    for (const GenericOrder* ptr : std::as_const(*t.dirty)) {
        if (inPlace) {
            auto found = t.indexOf.constFind(ptr);
            if (found != t.indexOf.cend() && *found < n)
                write[*found] = 1;
        } else {
            for (size_t k = 0; k < n; ++k)
                if (orders[qsizetype(k)].get() == ptr)
                    write[k] = 1;
        }
    }
    // Whatever is not flagged yet is compared by its marks, which catches such edits made without
    // a notification. An order the tracker does not know counts as changed.
    for (size_t k = 0; k < n; ++k) {
        if (k + 16 < n)
            __builtin_prefetch(orders[qsizetype(k + 16)].get());
        const GenericOrder& order = *orders[qsizetype(k)];
        if (!write[k]) {
            bool changed;
            if (inPlace && k < t.orders.size()) {
                changed = !t.orders[k].marks.same(order);
            } else {
                auto found = t.indexOf.constFind(&order);
                changed = found == t.indexOf.cend() || !t.orders[*found].marks.same(order);
            }
            if (!changed)
                continue;
        }
        if (!order.payments.isEmpty())
            appTrace(QStringLiteral("[OrdersRepository] Salvando pedido %1: %2 pagamentos").arg(order.id).arg(order.payments.size()));
        // Also set for orders found by their marks, since the returned function refreshes the
        // marks in place where this flag is set.
        write[k] = 1;
        orderPatch.written.push_back({seqs[k], encodeOrder(order)});
    }

    // Lines: walked beside the saved ones in the map's order; a key out of step is looked up. A saved copy
    // still shares the state's list unless that list was edited.
    PreferenceListPatch itemPatch;
    std::vector<std::pair<size_t, QList<GenericOrderItem>>> itemUpdates;
    std::vector<TrackedItems> itemAdditions;
    bool itemsMoved = false;
    qint64 topItemSeq = -kPreferenceListSpacing;
    std::vector<char> seen(t.items.size(), 0);
    size_t matched = 0;
    size_t j = 0;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        size_t index;
        // Comparing addresses first spares the text comparison for keys that still share a buffer.
        // A new key X in A, X, B leaves j at B, so the walk is in step again after it. A key gone
        // from the map leaves j standing on it, and the keys after it are found by lookup.
        if (j < t.items.size() && (t.items[j].orderId.constData() == it.key().constData() ||
                                   t.items[j].orderId == it.key())) {
            index = j++;
        } else {
            itemsMoved = true;
            auto found = t.itemIndex.constFind(it.key());
            if (found == t.itemIndex.cend() || seen[*found]) {
                // A new entry goes after everything stored, raw entries too, because load lets the
                // last entry for an id win. With the highest stored seq at 2 spacings it gets 3;
                // with nothing stored it gets 0.
                if (topItemSeq < 0) {
                    for (const auto& tracked : t.items)
                        topItemSeq = std::max(topItemSeq, tracked.seq);
                    for (qint64 raw : t.rawItemSeqs)
                        topItemSeq = std::max(topItemSeq, raw);
                }
                topItemSeq += kPreferenceListSpacing;
                itemPatch.written.push_back({topItemSeq, encodeItems(it.key(), it.value())});
                itemAdditions.push_back(TrackedItems{it.key(), topItemSeq, it.value()});
                continue;
            }
            index = *found;
        }
        seen[index] = 1;
        ++matched;
        const auto& saved = t.items[index].saved;
        // The saved copy holds a reference to the buffer, so an edit of the state's list has moved
        // that list to a new one. The same address and size mean there is nothing to write.
        if (saved.size() == it.value().size() && saved.constData() == it.value().constData())
            continue;
        itemPatch.written.push_back({t.items[index].seq, encodeItems(it.key(), it.value())});
        itemUpdates.emplace_back(index, it.value());
    }
    if (matched != t.items.size()) {
        itemsMoved = true;
        for (size_t k = 0; k < t.items.size(); ++k)
            if (!seen[k])
                itemPatch.removed.push_back(t.items[k].seq);
    }

    const qsizetype written = qsizetype(orderPatch.written.size() + itemPatch.written.size());
    // Both lists always end up present, also when empty.
    if (!orderPatch.empty() || t.orders.empty())
        batch.patchStringList(prefkeys::genericOrders, std::move(orderPatch));
    if (!itemPatch.empty() || t.items.empty())
        batch.patchStringList(prefkeys::genericOrderItems, std::move(itemPatch));
    appTrace(QStringLiteral("[OrdersRepository] Salvos %1 pedidos (%2 elementos escritos)").arg(orders.size()).arg(written));

    // The returned function needs the whole map just when keys came, went or changed place;
    // otherwise itemUpdates refreshes the entries where they are.
    std::optional<OrderItemsById> movedItems;
    if (itemsMoved)
        movedItems = items;
    return [tracker, orders, seqs = std::move(seqs), write = std::move(write), itemUpdates = std::move(itemUpdates),
            itemAdditions = std::move(itemAdditions), movedItems = std::move(movedItems)]() mutable {
        auto& t = *tracker;
        // Rebuild the order tracking only when the list itself changed; otherwise refresh the marks in place.
        const bool sameList = size_t(orders.size()) == t.orders.size() &&
                              std::equal(t.orders.begin(), t.orders.end(), orders.begin(),
                                         [](const TrackedOrder& a, const GenericOrderPtr& b) { return a.order == b; });
        if (sameList) {
            for (size_t k = 0; k < t.orders.size(); ++k)
                if (write[k])
                    t.orders[k].marks = OrderMarks::of(*t.orders[k].order);
        } else {
            // The old listeners go first, or an order in both lists would keep two.
            t.unlistenAll();
            t.orders.clear();
            t.indexOf.clear();
            t.orders.reserve(size_t(orders.size()));
            for (size_t k = 0; k < size_t(orders.size()); ++k) {
                t.indexOf.insert(orders[qsizetype(k)].get(), t.orders.size());
                t.orders.push_back(TrackedOrder{orders[qsizetype(k)], seqs[k], OrderMarks::of(*orders[qsizetype(k)]), 0});
                t.listen(t.orders.back());
            }
        }
        // Cleared only now, so that changes notified before a failed commit are still known to the
        // next save.
        t.dirty->clear();
        for (auto& [index, list] : itemUpdates)
            t.items[index].saved = std::move(list);
        if (movedItems) {
            QHash<QString, qint64> seqsById;
            seqsById.reserve(qsizetype(t.items.size() + itemAdditions.size()));
            for (const auto& tracked : t.items)
                seqsById.insert(tracked.orderId, tracked.seq);
            for (const auto& added : itemAdditions)
                seqsById.insert(added.orderId, added.seq);
            t.setItems(*movedItems, seqsById);
            movedItems.reset();
        }
    };
}

// If the guard's check or the commit throws, done is not reached and the tracker still describes
// the last save that went through.
void OrdersRepository::saveNow(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    PreferenceBatch batch;
    auto done = addToBatch(batch, orders, items);
    m_store.commit(batch);
    done();
}

QCoro::Task<> OrdersRepository::save(QList<GenericOrderPtr> orders, OrderItemsById items)
{
    saveNow(orders, items);
    co_return;
}

void OrdersRepository::replaceAll(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    collectionWriteGuard(m_store).lift();
    // The reset clears synced, which sends saveNow down the path that replaces both lists; the
    // unreadable elements kept so far go with them.
    m_tracker->reset();
    saveNow(orders, items);
}

void OrdersRepository::removeAll()
{
    PreferenceBatch batch;
    batch.remove(prefkeys::genericOrders);
    batch.remove(prefkeys::genericOrderItems);
    m_store.commit(batch);
    // Follows the commit, so that a commit that throws leaves the tracking as it was.
    m_tracker->reset();
    m_tracker->synced = true; // both lists are known to be empty now
}

} // namespace mesavo
