#include "state/orders/orders_repository.h"

#include "models/order_json_texts.h"
#include "state/async_support.h"
#include "state/orders/stored_order_index.h"
#include "state/orders/stored_order_texts.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#include <tuple>
#include <unordered_map>
#include <variant>

namespace mesavo {

namespace {

struct TrackedItems {
    qint64 seq = 0;
    QList<GenericOrderItem> saved; // shared with the state's list until that one is edited
};

struct TrackedOrder {
    qint64 seq = 0;
    GenericOrderPtr held;
    ChangeNotifier::ListenerId listener = 0;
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

// The same text for a list that changed: its lines' text is usually asked again at once (the waiters'
// frames), so it is kept.
QString encodeChangedItems(const QString& orderId, const QList<GenericOrderItem>& items)
{
    return QString::fromStdString(R"({"orderId":)" + Json(json::text(orderId)).dump() + R"(,"items":)"
                                  + OrderJsonTexts::local().lines(orderId, items) + "}");
}

bool sameShared(const QList<GenericOrderItem>& a, const QList<GenericOrderItem>& b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

// Watched orders: the ones screens may still edit in place.
bool editableInPlace(const GenericOrder& order) { return order.status != GenericOrderStatus::closed; }

// Above this many texts at once, they are made on the workers.
constexpr size_t kParallelTexts = 256;

} // namespace

struct OrdersSaveTracker {
    bool synced = false; // tracking matches what the store holds
    // The order list as handed to the last save, one entry per position: comparing an unchanged list touches
    // no order.
    std::vector<const GenericOrder*> ptrs;
    // Every order handed to the last save: where it is stored, and the listener that marks it dirty.
    QHash<const GenericOrder*, TrackedOrder> orders;
    QHash<QString, const GenericOrder*> byId;
    // Stored readable orders that memory no longer holds (left the handed list without a removal), by id.
    QMultiHash<QString, qint64> offOrders;
    qint64 topOrderSeq = -kPreferenceListSpacing; // highest seq of the order list, kept elements included
    // Orders that get the full check at every save, each with a copy as it was saved.
    std::unordered_map<const GenericOrder*, GenericOrder> watched;
    std::shared_ptr<QSet<const GenericOrder*>> dirty = std::make_shared<QSet<const GenericOrder*>>();
    QSet<QString> dirtyItemIds;
    // Ids named removed (a delete): the next save drops their orders and lines wherever they are stored.
    QSet<QString> removedIds;
    // The next save replaces both lists (a restore staged in memory).
    bool replaceNext = false;
    // The index was current when this tracking began, so the saves keep it (see StoredOrderIndex).
    bool indexKept = false;
    std::vector<qint64> rawOrderSeqs; // unreadable elements, kept
    // Learnt from the index without the unreadable elements: finding them walks both lists' keys, which
    // only the counts and an empty store's save need (see knowUnreadable).
    bool unreadableUnknown = false;
    QHash<QString, TrackedItems> items;
    QHash<QString, qint64> offItems; // stored line lists that memory no longer holds
    // With a current index, offOrders and offItems hold only what this process has learnt so far: an id's
    // stored places are read from the index when a save or a read first needs them (learnId), so a start
    // over a year of history learns nothing it does not use.
    bool offByIndex = false;
    QSet<QString> offLearnt;
    std::vector<qint64> rawItemSeqs;
    qint64 topItemSeq = -kPreferenceListSpacing; // highest seq of the lines list, kept elements included

    ~OrdersSaveTracker() { unlistenAll(); }

    ChangeNotifier::ListenerId listen(const GenericOrderPtr& order)
    {
        std::weak_ptr<QSet<const GenericOrder*>> weak = dirty;
        const GenericOrder* ptr = order.get();
        return order->addListener([weak, ptr] {
            if (auto set = weak.lock())
                set->insert(ptr);
        });
    }
    void unlistenAll()
    {
        for (auto it = orders.cbegin(); it != orders.cend(); ++it)
            if (it->listener)
                it->held->removeListener(it->listener);
    }
    void reserve(size_t n)
    {
        ptrs.reserve(n);
        orders.reserve(qsizetype(n));
        byId.reserve(qsizetype(n));
    }
    // A handed order at a new position of the list; tracked once however often the list repeats it.
    void append(const GenericOrderPtr& order, qint64 seq)
    {
        ptrs.push_back(order.get());
        track(order, seq);
    }
    void track(const GenericOrderPtr& order, qint64 seq)
    {
        if (orders.contains(order.get()))
            return;
        orders.insert(order.get(), TrackedOrder{seq, order, listen(order)});
        if (!byId.contains(order->id))
            byId.insert(order->id, order.get());
        if (editableInPlace(*order))
            watched.insert_or_assign(order.get(), *order);
        topOrderSeq = std::max(topOrderSeq, seq);
    }
    void untrack(const GenericOrder* ptr)
    {
        auto it = orders.find(ptr);
        if (it == orders.end())
            return;
        if (it->listener)
            it->held->removeListener(it->listener);
        auto byIdAt = byId.find(it->held->id);
        if (byIdAt != byId.end() && *byIdAt == ptr)
            byId.erase(byIdAt);
        watched.erase(ptr);
        orders.erase(it);
    }
    void setItems(const OrderItemsById& map, const QHash<QString, qint64>& seqsById)
    {
        items.clear();
        items.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const qint64 seq = seqsById.value(it.key());
            items.insert(it.key(), TrackedItems{seq, it.value()});
            topItemSeq = std::max(topItemSeq, seq);
        }
        for (qint64 raw : rawItemSeqs)
            topItemSeq = std::max(topItemSeq, raw);
    }
    // Trades everything with another tracking; the listeners stay with their orders.
    void swap(OrdersSaveTracker& o)
    {
        std::swap(synced, o.synced);
        std::swap(ptrs, o.ptrs);
        orders.swap(o.orders);
        byId.swap(o.byId);
        offOrders.swap(o.offOrders);
        std::swap(topOrderSeq, o.topOrderSeq);
        std::swap(watched, o.watched);
        std::swap(dirty, o.dirty);
        dirtyItemIds.swap(o.dirtyItemIds);
        removedIds.swap(o.removedIds);
        std::swap(replaceNext, o.replaceNext);
        std::swap(indexKept, o.indexKept);
        std::swap(rawOrderSeqs, o.rawOrderSeqs);
        std::swap(unreadableUnknown, o.unreadableUnknown);
        items.swap(o.items);
        offItems.swap(o.offItems);
        std::swap(offByIndex, o.offByIndex);
        offLearnt.swap(o.offLearnt);
        std::swap(rawItemSeqs, o.rawItemSeqs);
        std::swap(topItemSeq, o.topItemSeq);
    }
    void reset()
    {
        unlistenAll();
        ptrs.clear();
        orders.clear();
        byId.clear();
        offOrders.clear();
        topOrderSeq = -kPreferenceListSpacing;
        watched.clear();
        dirty->clear();
        dirtyItemIds.clear();
        removedIds.clear();
        replaceNext = false;
        indexKept = false;
        rawOrderSeqs.clear();
        unreadableUnknown = false;
        items.clear();
        offItems.clear();
        offByIndex = false;
        offLearnt.clear();
        rawItemSeqs.clear();
        topItemSeq = -kPreferenceListSpacing;
        synced = false;
    }
};

namespace {

// The list elements the index does not name: kept as stored, never overwritten.
void knowUnreadable(const PreferenceStore& store, OrdersSaveTracker& t)
{
    if (!t.unreadableUnknown)
        return;
    auto seqs = [&store](const char* query, const QString& key) {
        std::vector<qint64> out;
        store.select(query, {key}, [&](const QSqlQuery& q) { out.push_back(q.value(0).toLongLong()); });
        return out;
    };
    t.rawOrderSeqs = seqs("SELECT seq FROM pref_list WHERE key = ? AND seq NOT IN (SELECT seq FROM stored_order_index)",
                          prefkeys::genericOrders);
    t.rawItemSeqs = seqs("SELECT seq FROM pref_list WHERE key = ? AND seq NOT IN (SELECT lines_seq FROM "
                         "stored_order_index WHERE lines_seq IS NOT NULL)",
                         prefkeys::genericOrderItems);
    t.unreadableUnknown = false;
}

} // namespace

OrdersRepository::OrdersRepository(PreferenceStore& store)
    : m_store(store), m_tracker(store.sharedState<OrdersSaveTracker>())
{
}

int OrdersRepository::keptUnreadableOrders() const
{
    knowUnreadable(m_store, *m_tracker);
    return int(m_tracker->rawOrderSeqs.size());
}

int OrdersRepository::keptUnreadableItemLists() const
{
    knowUnreadable(m_store, *m_tracker);
    return int(m_tracker->rawItemSeqs.size());
}

void OrdersRepository::markChanged(const GenericOrderPtr& order)
{
    if (order)
        m_tracker->dirty->insert(order.get());
}

void OrdersRepository::markItemsChanged(const QString& orderId) { m_tracker->dirtyItemIds.insert(orderId); }

void OrdersRepository::markRemoved(const QString& orderId) { m_tracker->removedIds.insert(orderId); }

void OrdersRepository::markReplaced() { m_tracker->replaceNext = true; }

namespace {

template <typename Out, typename Fn>
QList<std::vector<Out>> decodeChunks(const std::vector<PreferenceListElement>& elements, Fn fn);

constexpr size_t kChunk = 512;

std::vector<std::pair<size_t, size_t>> chunksOf(size_t n)
{
    std::vector<std::pair<size_t, size_t>> chunks;
    for (size_t i = 0; i < n; i += kChunk)
        chunks.emplace_back(i, std::min(n, i + kChunk));
    return chunks;
}

DecodedOrder decodeOrder(const QString& text) { return decodeStoredOrder(text); }
DecodedItems decodeItems(const QString& text) { return decodeStoredLines(text); }

// The index, checked at load and built from what the load just read when it is missing or stale: the
// records are exactly the stored texts decoded, before anyone changed them. A failure leaves it stale (the
// saves then leave it alone) and fails nothing else.
bool indexCurrentOrRebuilt(PreferenceStore& store, const OrdersSnapshot& snapshot, const std::vector<qint64>& seqs,
                           const QHash<QString, qint64>& linesSeqs)
{
    try {
        StoredOrderIndex index(store);
        if (index.isCurrent())
            return true;
        static const QList<GenericOrderItem> kNone;
        auto rows = mapIndexesInParallel(size_t(snapshot.orders.size()), [&](size_t k) {
            const GenericOrder& order = *snapshot.orders[qsizetype(k)];
            const auto lines = snapshot.items.constFind(order.id);
            if (lines == snapshot.items.cend())
                return StoredOrderRow::of(seqs[k], order, kNone, std::nullopt);
            return StoredOrderRow::of(seqs[k], order, *lines, linesSeqs.value(order.id));
        });
        PreferenceBatch batch;
        StoredOrderIndex::addRebuilt(batch, std::move(rows));
        StoredOrderIndex::addClose(batch, store);
        store.commit(batch);
        appTrace(QStringLiteral("[OrdersRepository] Indice de pedidos montado: %1 pedidos").arg(seqs.size()));
        return true;
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[OrdersRepository] Erro ao montar o indice de pedidos: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

OrdersWorkingSet OrdersWorkingSet::at(const LocalDateTime& now, const QList<CashSession>& sessions)
{
    OrdersWorkingSet set;
    set.closedSince = now - std::chrono::hours(kClosedHours);
    for (const auto& session : sessions)
        if (!session.closedAt)
            set.openSessions.push_back({session.id, session.openedAt});
    return set;
}

namespace {

// The working set as a condition over the index's columns (see OrdersWorkingSet).
std::pair<QString, QVariantList> workingSetWhere(const OrdersWorkingSet& set)
{
    QString where = QStringLiteral("status <> ? OR closed_at >= ?");
    QVariantList binds{toStorage(GenericOrderStatus::closed), StoredOrderRow::wallClock(set.closedSince)};
    for (const auto& session : set.openSessions) {
        where += QStringLiteral(" OR cash_session_id = ? OR (created_at >= ? AND NOT EXISTS (SELECT 1 FROM "
                                "stored_order_index filed WHERE filed.cash_session_id = ?))");
        binds << session.id << StoredOrderRow::wallClock(session.openedAt) << session.id;
    }
    return {where, binds};
}

// The same over records, given the sessions some order is filed under.
bool inWorkingSet(const GenericOrder& order, const OrdersWorkingSet& set, const QSet<QString>& filedSessions)
{
    if (order.status != GenericOrderStatus::closed)
        return true;
    if (order.closedAt.value_or(order.createdAt) >= set.closedSince)
        return true;
    for (const auto& session : set.openSessions) {
        if (order.cashSessionId == session.id)
            return true;
        if (!filedSessions.contains(session.id) && order.createdAt >= session.openedAt)
            return true;
    }
    return false;
}

// Which of these records the working set holds (an order's session counts whoever else is filed under it).
std::vector<bool> keptInWorkingSet(const QList<GenericOrderPtr>& orders, const OrdersWorkingSet& set)
{
    QSet<QString> filed;
    for (const auto& order : orders)
        if (order && order->cashSessionId)
            filed.insert(*order->cashSessionId);
    std::vector<bool> kept(size_t(orders.size()), false);
    for (qsizetype k = 0; k < orders.size(); ++k)
        kept[size_t(k)] = orders[k] && inWorkingSet(*orders[k], set, filed);
    return kept;
}

QByteArray sql(const QString& text) { return text.toUtf8(); }

std::vector<PreferenceListElement> selectElements(const PreferenceStore& store, const QString& query, const QVariantList& binds)
{
    std::vector<PreferenceListElement> out;
    store.select(sql(query).constData(), binds,
                 [&](const QSqlQuery& q) { out.push_back({q.value(0).toLongLong(), q.value(1).toString()}); });
    return out;
}

qint64 topSeqOf(const PreferenceStore& store, const QString& key)
{
    qint64 top = -kPreferenceListSpacing;
    store.select("SELECT MAX(seq) FROM pref_list WHERE key = ?", {key}, [&](const QSqlQuery& q) {
        if (!q.value(0).isNull())
            top = q.value(0).toLongLong();
    });
    return top;
}

// A tracking over a current index: the rest of the store is learnt from it per id when needed (learnId);
// the top seqs now, the unreadable elements when asked for (knowUnreadable).
void learnFromIndexLater(const PreferenceStore& store, OrdersSaveTracker& t)
{
    t.offOrders.clear();
    t.offItems.clear();
    t.offLearnt.clear();
    t.offByIndex = true;
    t.rawOrderSeqs.clear();
    t.rawItemSeqs.clear();
    t.unreadableUnknown = true;
    t.topOrderSeq = std::max(t.topOrderSeq, topSeqOf(store, prefkeys::genericOrders));
    t.topItemSeq = std::max(t.topItemSeq, topSeqOf(store, prefkeys::genericOrderItems));
}

// Whether memory's tracking holds the stored order at that seq (ids are unique but for damaged stores,
// where only the first record of an id is looked at).
bool trackedAt(const OrdersSaveTracker& t, const QString& id, qint64 seq)
{
    const GenericOrder* held = t.byId.value(id);
    return held && t.orders.value(held).seq == seq;
}

// Files one stored place of an id that memory may not hold (learnId, learnIds).
void learnPlace(OrdersSaveTracker& t, const QString& id, qint64 seq, std::optional<qint64> linesSeq)
{
    if (!trackedAt(t, id, seq) && !t.offOrders.contains(id, seq))
        t.offOrders.insert(id, seq);
    if (linesSeq && !t.items.contains(id) && !t.offItems.contains(id))
        t.offItems.insert(id, *linesSeq);
}

// Where the stored orders and lines of an id are that memory does not hold, from the index, once.
void learnId(PreferenceStore& store, OrdersSaveTracker& t, const QString& id)
{
    if (!t.offByIndex || t.offLearnt.contains(id))
        return;
    t.offLearnt.insert(id);
    for (const auto& place : StoredOrderIndex(store).placesOf(id))
        learnPlace(t, id, place.seq, place.linesSeq);
}

// The same for many ids, in one statement.
void learnIds(PreferenceStore& store, OrdersSaveTracker& t, const QSet<QString>& ids)
{
    if (!t.offByIndex)
        return;
    QJsonArray unknown;
    for (const QString& id : ids)
        if (!t.offLearnt.contains(id)) {
            unknown.append(id);
            t.offLearnt.insert(id);
        }
    if (unknown.isEmpty())
        return;
    store.select("SELECT id, seq, lines_seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)) ORDER BY seq",
                 {QString::fromUtf8(QJsonDocument(unknown).toJson(QJsonDocument::Compact))}, [&](const QSqlQuery& q) {
                     learnPlace(t, q.value(0).toString(), q.value(1).toLongLong(),
                                q.value(2).isNull() ? std::nullopt : std::optional<qint64>(q.value(2).toLongLong()));
                 });
}

// Every id at once (a reader of every stored order outside memory).
void learnEveryId(PreferenceStore& store, OrdersSaveTracker& t)
{
    if (!t.offByIndex)
        return;
    QStringList ids;
    store.select("SELECT DISTINCT id FROM stored_order_index", {}, [&](const QSqlQuery& q) { ids << q.value(0).toString(); });
    for (const QString& id : std::as_const(ids))
        learnId(store, t, id);
    t.offByIndex = false;
    t.offLearnt.clear();
}

// Whether the store holds orders (or lines lists) memory does not, kept unreadable elements included.
bool storedBeyondMemory(PreferenceStore& store, OrdersSaveTracker& t, bool lines)
{
    if (!(lines ? t.offItems.isEmpty() : t.offOrders.isEmpty()))
        return true;
    if (t.offByIndex) {
        // More rows than memory tracks, read no further than one past them: counting every row read the whole
        // index from the disk at each save of an empty memory (a year's 30 MB when the cash closed).
        const qsizetype held = lines ? t.items.size() : t.orders.size();
        qint64 count = 0;
        store.select(lines ? "SELECT COUNT(*) FROM (SELECT 1 FROM stored_order_index WHERE lines_seq IS NOT NULL LIMIT ?)"
                           : "SELECT COUNT(*) FROM (SELECT 1 FROM stored_order_index LIMIT ?)",
                     {qint64(held) + 1}, [&](const QSqlQuery& q) { count = q.value(0).toLongLong(); });
        if (count > held)
            return true;
    }
    // Only then the elements kept unreadable, which cost a walk of both lists to learn.
    knowUnreadable(store, t);
    return !(lines ? t.rawItemSeqs.empty() : t.rawOrderSeqs.empty());
}

} // namespace

namespace {

// `decode` over every element of `page` on the workers, in chunks, awaited without holding the event loop;
// the results in the page's order.
template <typename Decode>
auto decodedOnWorkers(std::shared_ptr<const std::vector<PreferenceListElement>> page, Decode decode)
    -> QCoro::Task<std::vector<decltype(decode(QString()))>>
{
    using Out = decltype(decode(QString()));
    if (page->empty())
        co_return std::vector<Out>{}; // a future of no results has none to hand the await
    auto future = QtConcurrent::mapped(chunksOf(page->size()), [page, decode](const std::pair<size_t, size_t>& range) {
        std::vector<Out> out;
        out.reserve(range.second - range.first);
        for (size_t i = range.first; i < range.second; ++i)
            out.push_back(decode((*page)[i].value));
        return out;
    });
    co_await future;
    std::vector<Out> all;
    all.reserve(page->size());
    for (auto& part : future.results())
        for (auto& value : part)
            all.push_back(std::move(value));
    co_return all;
}

} // namespace

// Each page's rows are committed on their own (StoredOrderIndex::addRebuildBegun). The lines lists are read
// twice: once for their ids (an id's last readable list counts, as a load files them), then with the page of
// orders they belong to.
QCoro::Task<bool> OrdersRepository::buildIndexInPages(PreferenceStore& store, int pageSize)
{
    // Begun first: a list written from here on, even before its ids are read, leaves the index stale.
    StoredOrderIndex(store).ensureSchema();
    {
        PreferenceBatch begun;
        StoredOrderIndex::addRebuildBegun(begun);
        store.commit(begun);
    }
    // Each id's last readable list, as a load files them.
    QHash<QString, qint64> linesSeqOf;
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        auto page = std::make_shared<const std::vector<PreferenceListElement>>(
            store.getListElementsAfter(prefkeys::genericOrderItems, after, pageSize));
        if (page->empty())
            break;
        after = page->back().seq;
        const auto ids = co_await decodedOnWorkers(page, [](const QString& text) { return decodeItems(text).orderId; });
        for (size_t k = 0; k < ids.size(); ++k)
            if (ids[k])
                linesSeqOf.insert(*ids[k], (*page)[k].seq);
        if (int(page->size()) < pageSize)
            break;
    }

    // Each page's orders are decoded on the workers while the page before it is committed.
    using Page = std::shared_ptr<const std::vector<PreferenceListElement>>;
    const auto pageAfter = [&store, pageSize](qint64 seq) -> Page {
        return std::make_shared<const std::vector<PreferenceListElement>>(
            store.getListElementsAfter(prefkeys::genericOrders, seq, pageSize));
    };
    size_t built = 0;
    Page page = pageAfter(std::numeric_limits<qint64>::min());
    std::optional<decltype(decodedOnWorkers(page, decodeOrder))> decoding;
    if (!page->empty())
        decoding.emplace(decodedOnWorkers(page, decodeOrder));
    while (!page->empty()) {
        auto orders = co_await std::move(*decoding);
        decoding.reset();
        // The lines lists of this page's orders, by seq.
        QJsonArray wanted;
        for (const auto& decoded : orders)
            if (decoded.order)
                if (const auto seq = linesSeqOf.constFind(decoded.order->id); seq != linesSeqOf.cend())
                    wanted.append(*seq);
        auto lists = std::make_shared<const std::vector<PreferenceListElement>>(selectElements(
            store, QStringLiteral("SELECT seq, value FROM pref_list WHERE key = ? AND seq IN (SELECT value FROM json_each(?)) ORDER BY seq"),
            {prefkeys::genericOrderItems, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact))}));
        auto lines = co_await decodedOnWorkers(lists, decodeItems);
        QHash<qint64, const QList<GenericOrderItem>*> linesAt;
        for (size_t k = 0; k < lines.size(); ++k)
            linesAt.insert((*lists)[k].seq, &lines[k].items);
        static const QList<GenericOrderItem> kNone;
        std::vector<size_t> readable;
        for (size_t k = 0; k < orders.size(); ++k)
            if (orders[k].order)
                readable.push_back(k);
        auto rows = mapIndexesInParallel(readable.size(), [&](size_t r) {
            const size_t k = readable[r];
            const GenericOrder& order = *orders[k].order;
            const auto seq = linesSeqOf.constFind(order.id);
            const QList<GenericOrderItem>* items = seq != linesSeqOf.cend() ? linesAt.value(*seq, nullptr) : nullptr;
            if (!items)
                return StoredOrderRow::of((*page)[k].seq, order, kNone, std::nullopt);
            return StoredOrderRow::of((*page)[k].seq, order, *items, *seq);
        });
        Page next = int(page->size()) < pageSize ? std::make_shared<const std::vector<PreferenceListElement>>()
                                                 : pageAfter(page->back().seq);
        if (!next->empty())
            decoding.emplace(decodedOnWorkers(next, decodeOrder));
        built += rows.size();
        PreferenceBatch batch;
        StoredOrderIndex::addRebuiltPage(batch, std::move(rows));
        store.commit(batch);
        page = std::move(next);
    }
    PreferenceBatch ended;
    StoredOrderIndex::addRebuildEnded(ended, store);
    store.commit(ended);
    const bool current = StoredOrderIndex(store).isCurrent();
    appTrace(QStringLiteral("[OrdersRepository] Indice de pedidos montado por paginas: %1 pedidos%2")
                 .arg(built)
                 .arg(current ? QString() : QStringLiteral(" (listas gravadas durante a montagem: sera montado de novo)")));
    co_return current;
}

QCoro::Task<OrdersSnapshot> OrdersRepository::load(std::optional<OrdersWorkingSet> workingSet)
{
    // Nothing of this object is used after the first suspension: a caller may await a temporary repository.
    auto tracker = m_tracker;
    PreferenceStore& store = m_store;
    // With a current index only the working set's texts are read. A missing or stale index is built first, a
    // page at a time, and read the same way: the first start after the upgrade never holds the whole history.
    std::optional<std::pair<QString, QVariantList>> selected;
    if (workingSet) {
        bool current = false;
        try {
            current = StoredOrderIndex(store).isCurrent();
            if (!current)
                current = co_await buildIndexInPages(store);
        } catch (const std::exception& e) {
            appTrace(QStringLiteral("[OrdersRepository] Erro ao ler ou montar o indice de pedidos: ") + QString::fromUtf8(e.what()));
        }
        if (current)
            selected = workingSetWhere(*workingSet);
    }
    std::vector<PreferenceListElement> orderElements;
    std::vector<PreferenceListElement> itemElements;
    if (selected) {
        const auto& [where, binds] = *selected;
        orderElements = selectElements(store,
                                       QStringLiteral("SELECT seq, value FROM pref_list WHERE key = ? AND seq IN (SELECT seq "
                                                      "FROM stored_order_index WHERE %1) ORDER BY seq").arg(where),
                                       QVariantList{prefkeys::genericOrders} + binds);
        itemElements = selectElements(store,
                                      QStringLiteral("SELECT seq, value FROM pref_list WHERE key = ? AND seq IN (SELECT "
                                                     "lines_seq FROM stored_order_index WHERE lines_seq IS NOT NULL AND "
                                                     "(%1)) ORDER BY seq").arg(where),
                                      QVariantList{prefkeys::genericOrderItems} + binds);
    } else {
        orderElements = store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{});
        itemElements = store.getListElements(prefkeys::genericOrderItems).value_or(std::vector<PreferenceListElement>{});
    }

    // Decoding and reading run on workers, in chunks; the loop below only files the results.
    std::vector<DecodedOrder> decodedOrders;
    {
        auto shared = std::make_shared<const std::vector<PreferenceListElement>>(std::move(orderElements));
        decodedOrders = co_await decodedOnWorkers(shared, decodeOrder);
        orderElements = *shared;
    }
    std::vector<DecodedItems> decodedItems;
    {
        auto shared = std::make_shared<const std::vector<PreferenceListElement>>(std::move(itemElements));
        decodedItems = co_await decodedOnWorkers(shared, decodeItems);
        itemElements = *shared;
    }

    // Built aside and swapped in at the end: a save during the yields below meets the tracking as it was.
    OrdersSaveTracker t;
    OrdersSnapshot snapshot;
    snapshot.orders.reserve(qsizetype(orderElements.size()));
    std::vector<qint64> orderSeqs; // of each loaded order
    orderSeqs.reserve(orderElements.size());
    LoopYielder yielder;
    qsizetype index = 0;
    for (auto& decoded : decodedOrders) {
        const qint64 seq = orderElements[size_t(index)].seq;
        t.topOrderSeq = std::max(t.topOrderSeq, seq);
        if (decoded.order) {
            if (!decoded.order->payments.isEmpty())
                appTrace(QStringLiteral("[OrdersRepository] Carregado pedido %1: %2 pagamentos")
                             .arg(decoded.order->id).arg(decoded.order->payments.size()));
            orderSeqs.push_back(seq);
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
    index = 0;
    QHash<QString, qint64> itemSeqs;
    itemSeqs.reserve(qsizetype(itemElements.size()));
    for (auto& decoded : decodedItems) {
        const qint64 seq = itemElements[size_t(index)].seq;
        t.topItemSeq = std::max(t.topItemSeq, seq);
        if (decoded.orderId) {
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
    // The texts and the decoding's leftovers go before anything else is built (a whole store's texts are
    // twice its size in memory).
    orderElements = {};
    itemElements = {};
    decodedOrders = {};
    decodedItems = {};
    if (selected) {
        // The rest of the store as the index names it.
        learnFromIndexLater(store, t);
        t.indexKept = true;
    } else {
        t.indexKept = indexCurrentOrRebuilt(store, snapshot, orderSeqs, itemSeqs);
        if (workingSet && t.indexKept) {
            // The first start over this store (or after the index went stale): everything was read to build
            // the index; memory keeps only the working set, the rest stays stored.
            const std::vector<bool> inSet = keptInWorkingSet(snapshot.orders, *workingSet);
            OrdersSnapshot kept;
            std::vector<qint64> keptSeqs;
            for (qsizetype k = 0; k < snapshot.orders.size(); ++k) {
                const GenericOrderPtr& order = snapshot.orders[k];
                if (inSet[size_t(k)]) {
                    kept.orders.append(order);
                    keptSeqs.push_back(orderSeqs[size_t(k)]);
                } else {
                    t.offOrders.insert(order->id, orderSeqs[size_t(k)]);
                }
            }
            QSet<QString> keptIds;
            for (const auto& order : std::as_const(kept.orders))
                keptIds.insert(order->id);
            QHash<QString, qint64> keptItemSeqs;
            for (auto it = snapshot.items.cbegin(); it != snapshot.items.cend(); ++it) {
                if (keptIds.contains(it.key())) {
                    kept.items.insert(it.key(), it.value());
                    keptItemSeqs.insert(it.key(), itemSeqs.value(it.key()));
                } else {
                    t.offItems.insert(it.key(), itemSeqs.value(it.key()));
                }
            }
            snapshot = std::move(kept);
            orderSeqs = std::move(keptSeqs);
            itemSeqs = std::move(keptItemSeqs);
#ifdef __GLIBC__
            malloc_trim(0); // what the rest of the history took goes back to the system, not only to the heap
#endif
        }
    }
    t.reserve(size_t(snapshot.orders.size()));
    for (qsizetype k = 0; k < snapshot.orders.size(); ++k)
        t.append(snapshot.orders[k], orderSeqs[size_t(k)]);
    t.setItems(snapshot.items, itemSeqs);
    if (!t.unreadableUnknown && !t.rawItemSeqs.empty())
        appTrace(QStringLiteral("[OrdersRepository] %1 entradas de itens ilegiveis mantidas").arg(t.rawItemSeqs.size()));
    t.synced = true;
    tracker->swap(t);
    appTrace(QStringLiteral("OrdersRepository.load: loaded orders=%1, items=%2")
                 .arg(snapshot.orders.size()).arg(snapshot.items.size()));
    co_return snapshot;
}

namespace {

// A page decoded on the workers while the caller waits without running the event loop.
template <typename Decode>
auto decodePage(const std::vector<PreferenceListElement>& page, Decode decode)
{
    return mapIndexesInParallel(page.size(), [&page, decode](size_t i) { return decode(page[i].value); });
}

// Every element of a stored list, a page at a time.
template <typename Fn>
void forEachStoredPage(const PreferenceStore& store, const QString& key, int pageSize, Fn fn)
{
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        const auto page = store.getListElementsAfter(key, after, pageSize);
        if (page.empty())
            return;
        after = page.back().seq;
        fn(page);
        if (int(page.size()) < pageSize)
            return;
    }
}

} // namespace

QStringList StoredOrdersReader::forEachOrder(const std::function<void(const GenericOrder&)>& fn) const
{
    QStringList ids;
    forEachStoredPage(m_store, prefkeys::genericOrders, m_pageSize, [&](const std::vector<PreferenceListElement>& page) {
        for (const auto& decoded : decodePage(page, decodeOrder)) {
            if (!decoded.order)
                continue;
            ids << decoded.order->id;
            fn(*decoded.order);
        }
    });
    return ids;
}

void StoredOrdersReader::forEachItems(const QStringList& orderIds,
                                      const std::function<void(const QString&, const QList<GenericOrderItem>&)>& fn) const
{
    // Where each id's kept entry is; only the ids are held, the lines are read again when their turn comes.
    QHash<QString, qint64> seqOf;
    forEachStoredPage(m_store, prefkeys::genericOrderItems, m_pageSize, [&](const std::vector<PreferenceListElement>& page) {
        const auto decoded = decodePage(page, decodeItems);
        for (size_t i = 0; i < page.size(); ++i)
            if (decoded[i].orderId)
                seqOf.insert(*decoded[i].orderId, page[i].seq);
    });
    QSet<QString> done;
    done.reserve(seqOf.size());
    std::vector<QString> ids;
    std::vector<PreferenceListElement> texts;
    auto flush = [&] {
        const auto decoded = decodePage(texts, decodeItems);
        for (size_t i = 0; i < ids.size(); ++i)
            fn(ids[i], decoded[i].items);
        ids.clear();
        texts.clear();
    };
    auto take = [&](const QString& id) {
        const auto found = seqOf.constFind(id);
        if (found == seqOf.cend() || done.contains(id))
            return;
        done.insert(id);
        ids.push_back(id);
        texts.push_back({*found, m_store.getListElement(prefkeys::genericOrderItems, *found).value_or(QString())});
        if (int(texts.size()) == m_pageSize)
            flush();
    };
    for (const QString& id : orderIds)
        take(id);
    QStringList rest;
    for (auto it = seqOf.cbegin(); it != seqOf.cend(); ++it)
        if (!done.contains(it.key()))
            rest << it.key();
    rest.sort();
    for (const QString& id : std::as_const(rest))
        take(id);
    flush();
}
namespace {

// What the store holds, learnt without keeping any record: every readable order and line list as stored
// outside memory, the rest kept as unreadable. For a save over a store this process never loaded.
void learnStored(PreferenceStore& store, OrdersSaveTracker& t)
{
    // What was named before stays named.
    const QSet<QString> removedIds = t.removedIds;
    const QSet<QString> dirtyItemIds = t.dirtyItemIds;
    t.reset();
    t.removedIds = removedIds;
    t.dirtyItemIds = dirtyItemIds;
    if (StoredOrderIndex(store).isCurrent()) {
        learnFromIndexLater(store, t);
        t.synced = true;
        t.indexKept = true;
        return;
    }
    const auto orders = store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{});
    const auto orderIds = mapIndexesInParallel(orders.size(), [&orders](size_t k) -> std::optional<QString> {
        auto decoded = decodeOrder(orders[k].value);
        return decoded.order ? std::optional<QString>(decoded.order->id) : std::nullopt;
    });
    for (size_t k = 0; k < orders.size(); ++k) {
        t.topOrderSeq = std::max(t.topOrderSeq, orders[k].seq);
        if (orderIds[k])
            t.offOrders.insert(*orderIds[k], orders[k].seq);
        else
            t.rawOrderSeqs.push_back(orders[k].seq);
    }
    const auto lists = store.getListElements(prefkeys::genericOrderItems).value_or(std::vector<PreferenceListElement>{});
    const auto listIds = mapIndexesInParallel(lists.size(), [&lists](size_t k) { return decodeItems(lists[k].value).orderId; });
    for (size_t k = 0; k < lists.size(); ++k) {
        t.topItemSeq = std::max(t.topItemSeq, lists[k].seq);
        if (!listIds[k]) {
            t.rawItemSeqs.push_back(lists[k].seq);
            continue;
        }
        auto previous = t.offItems.find(*listIds[k]);
        if (previous != t.offItems.end())
            t.rawItemSeqs.push_back(*previous); // as a load does: the last entry of an id counts
        t.offItems.insert(*listIds[k], lists[k].seq);
    }
    t.synced = true;
    t.indexKept = StoredOrderIndex(store).isCurrent();
}

// Order texts for many orders are made on the workers, for a few on this thread through the shared texts.
std::vector<QString> orderTexts(const std::vector<GenericOrderPtr>& orders)
{
    if (orders.size() > kParallelTexts)
        return mapIndexesInParallel(orders.size(), [&orders](size_t k) { return encodeOrder(*orders[k]); });
    std::vector<QString> texts;
    texts.reserve(orders.size());
    for (const auto& order : orders)
        texts.push_back(QString::fromStdString(OrderJsonTexts::local().order(*order)));
    return texts;
}

} // namespace

std::function<void()> OrdersRepository::addToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                   const OrderItemsById& items, DaySums daySums,
                                                   const std::vector<StoredRecord>& restamped)
{
    collectionWriteGuard(m_store).check(prefkeys::genericOrders);
    auto tracker = m_tracker;
    auto& t = *tracker;
    if (t.replaceNext)
        return addWholeLists(batch, orders, items).committed;
    if (!t.synced)
        learnStored(m_store, t);
    const bool keepIndex = t.indexKept;
    if (keepIndex)
        StoredOrderIndex::addOpen(batch);

    // Orders. The usual save hands the list as it was saved (or with orders appended): one compare of
    // pointers, no order touched.
    const size_t n = size_t(orders.size());
    const size_t m = t.ptrs.size();
    const size_t common = std::min(n, m);
    size_t i = 0;
    {
        const GenericOrderPtr* current = orders.constData();
        const GenericOrder* const* saved = t.ptrs.data();
        while (i < common && current[i].get() == saved[i])
            ++i;
    }
    // Every saved order still in its place; any beyond are new. An order the list held twice is compared as
    // a set below.
    const bool repeats = t.orders.size() != qsizetype(m);
    const bool prefixKept = i == m;
    std::vector<size_t> fresh;      // positions of orders the tracking does not hold
    std::vector<const GenericOrder*> gone; // tracked orders no longer handed
    if (prefixKept) {
        for (size_t k = m; k < n; ++k)
            if (!t.orders.contains(orders[qsizetype(k)].get()))
                fresh.push_back(k);
    } else {
        // One walk over the pointers: the saved ones missing from the list, in order, and new ones after.
        const GenericOrderPtr* current = orders.constData();
        size_t j = i;
        size_t k = i;
        while (j < m && k < n) {
            if (current[k].get() == t.ptrs[j]) {
                ++j;
                ++k;
            } else {
                gone.push_back(t.ptrs[j++]);
            }
        }
        while (j < m)
            gone.push_back(t.ptrs[j++]);
        bool onlyNew = !repeats;
        for (size_t q = k; q < n && onlyNew; ++q)
            onlyNew = !t.orders.contains(current[q].get());
        if (onlyNew) {
            for (size_t q = k; q < n; ++q)
                fresh.push_back(q);
        } else {
            // Moved, inserted or repeated: compared as sets. The store keeps its own order either way.
            gone.clear();
            QSet<const GenericOrder*> handed;
            handed.reserve(qsizetype(n));
            for (size_t q = 0; q < n; ++q) {
                const GenericOrder* ptr = current[q].get();
                if (handed.contains(ptr))
                    continue;
                handed.insert(ptr);
                if (!t.orders.contains(ptr))
                    fresh.push_back(q);
            }
            for (const GenericOrder* ptr : t.ptrs)
                if (!handed.contains(ptr) && t.orders.contains(ptr))
                    gone.push_back(ptr);
        }
    }
    // The same new order twice in the list is one order.
    if (fresh.size() > 1) {
        QSet<const GenericOrder*> seen;
        std::erase_if(fresh, [&](size_t k) {
            const GenericOrder* ptr = orders[qsizetype(k)].get();
            if (seen.contains(ptr))
                return true;
            seen.insert(ptr);
            return false;
        });
    }
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());

    // Orders memory let go of stay stored unless a removal names them.
    PreferenceListPatch orderPatch;
    const QSet<QString> removedIds = t.removedIds;
    QMultiHash<QString, qint64> released; // id → seq of orders that left memory this save
    for (const GenericOrder* ptr : gone) {
        const TrackedOrder& tracked = t.orders[ptr];
        if (removedIds.contains(tracked.held->id))
            orderPatch.removed.push_back(tracked.seq);
        else
            released.insert(tracked.held->id, tracked.seq);
    }
    QSet<qint64> takenOff; // seqs of stored orders memory holds again
    std::vector<std::pair<QString, qint64>> takenOffEntries;
    auto takeStored = [&](const QString& id) -> std::optional<qint64> {
        if (removedIds.contains(id))
            return std::nullopt;
        learnId(m_store, t, id);
        if (auto at = released.find(id); at != released.end()) {
            const qint64 seq = *at;
            released.erase(at);
            return seq;
        }
        for (auto at = t.offOrders.constFind(id); at != t.offOrders.cend() && at.key() == id; ++at)
            if (!takenOff.contains(*at)) {
                takenOff.insert(*at);
                takenOffEntries.emplace_back(id, *at);
                return *at;
            }
        return std::nullopt;
    };
    struct Written {
        GenericOrderPtr order;
        qint64 seq;
    };
    std::vector<Written> written;
    std::vector<std::pair<GenericOrderPtr, qint64>> tracked; // fresh orders and where they are stored
    qint64 topOrderSeq = t.topOrderSeq;
    for (size_t k : fresh) {
        const GenericOrderPtr& order = orders[qsizetype(k)];
        qint64 seq;
        if (auto stored = takeStored(order->id)) {
            seq = *stored;
        } else {
            topOrderSeq += kPreferenceListSpacing;
            seq = topOrderSeq;
        }
        tracked.emplace_back(order, seq);
        written.push_back({order, seq});
    }
    // Removals that reach orders memory no longer holds.
    std::vector<QString> removedOff;
    for (const QString& id : removedIds)
        learnId(m_store, t, id);
    for (const QString& id : removedIds)
        for (auto at = t.offOrders.constFind(id); at != t.offOrders.cend() && at.key() == id; ++at) {
            orderPatch.removed.push_back(*at);
            removedOff.push_back(id);
        }

    // Only these orders are looked at: the new ones, the ones that notified or were named, and the watched.
    const QSet<const GenericOrder*> goneSet(gone.begin(), gone.end());
    auto handedTracked = [&](const GenericOrder* ptr) -> const TrackedOrder* {
        auto it = t.orders.constFind(ptr);
        if (it == t.orders.cend() || goneSet.contains(ptr))
            return nullptr;
        return &*it;
    };
    std::vector<GenericOrderPtr> looked;
    for (const auto& [order, seq] : tracked)
        looked.push_back(order);
    for (const GenericOrder* ptr : std::as_const(*t.dirty))
        if (const TrackedOrder* at = handedTracked(ptr)) {
            looked.push_back(at->held);
            written.push_back({at->held, at->seq});
        }
    for (const auto& [ptr, saved] : t.watched) {
        const TrackedOrder* at = handedTracked(ptr);
        if (!at)
            continue;
        looked.push_back(at->held);
        if (!saved.sameContent(*at->held))
            written.push_back({at->held, at->seq});
    }
    std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) { return a.seq < b.seq; });
    written.erase(std::unique(written.begin(), written.end(),
                              [](const Written& a, const Written& b) { return a.order == b.order; }),
                  written.end());
    {
        std::vector<GenericOrderPtr> toEncode;
        toEncode.reserve(written.size());
        for (const auto& w : written) {
            if (!w.order->payments.isEmpty())
                appTrace(QStringLiteral("[OrdersRepository] Salvando pedido %1: %2 pagamentos").arg(w.order->id).arg(w.order->payments.size()));
            toEncode.push_back(w.order);
        }
        auto texts = orderTexts(toEncode);
        for (size_t k = 0; k < written.size(); ++k)
            orderPatch.written.push_back({written[k].seq, std::move(texts[k])});
    }
    // Stored records beyond memory written back where they are; memory's records and removals come first.
    std::vector<StoredRecord> inPlace;
    if (!restamped.empty()) {
        QSet<QString> heldIds = removedIds;
        for (const auto& order : orders)
            heldIds.insert(order->id);
        QSet<qint64> taken;
        for (const auto& element : orderPatch.written)
            taken.insert(element.seq);
        for (qint64 seq : orderPatch.removed)
            taken.insert(seq);
        for (const auto& record : restamped)
            if (record.order && !heldIds.contains(record.order->id) && !taken.contains(record.seq)) {
                taken.insert(record.seq);
                inPlace.push_back(record);
            }
        std::vector<GenericOrderPtr> toEncode;
        toEncode.reserve(inPlace.size());
        for (const auto& record : inPlace)
            toEncode.push_back(record.order);
        auto texts = orderTexts(toEncode);
        for (size_t k = 0; k < inPlace.size(); ++k)
            orderPatch.written.push_back({inPlace[k].seq, std::move(texts[k])});
    }

    // Lines: the lists of the orders looked at, of the orders that went away and of the ids named. When the
    // map's size says something else changed too, every list is compared.
    PreferenceListPatch itemPatch;
    std::vector<std::pair<QString, TrackedItems>> itemsSet; // updated or added
    std::vector<QString> itemsRemoved;                      // from the store
    std::vector<std::pair<QString, qint64>> itemsReleased;  // stored, no longer in memory
    std::vector<QString> itemsTakenOff;                     // in memory again
    qint64 topItemSeq = t.topItemSeq;
    auto compareList = [&](const QString& id) {
        learnId(m_store, t, id);
        auto current = items.constFind(id);
        auto saved = t.items.constFind(id);
        if (current != items.cend()) {
            if (saved != t.items.cend()) {
                if (sameShared(saved->saved, *current))
                    return;
                itemPatch.written.push_back({saved->seq, encodeChangedItems(id, *current)});
                itemsSet.emplace_back(id, TrackedItems{saved->seq, *current});
                return;
            }
            qint64 seq;
            if (auto off = t.offItems.constFind(id); off != t.offItems.cend()) {
                seq = *off;
                itemsTakenOff.push_back(id);
            } else {
                topItemSeq += kPreferenceListSpacing;
                seq = topItemSeq;
            }
            itemPatch.written.push_back({seq, encodeChangedItems(id, *current)});
            itemsSet.emplace_back(id, TrackedItems{seq, *current});
        } else if (saved != t.items.cend()) {
            if (removedIds.contains(id)) {
                itemPatch.removed.push_back(saved->seq);
                itemsRemoved.push_back(id);
            } else {
                itemsReleased.emplace_back(id, saved->seq);
            }
        }
    };
    QSet<QString> namedIds = t.dirtyItemIds;
    for (const auto& order : looked)
        namedIds.insert(order->id);
    for (const GenericOrder* ptr : gone)
        namedIds.insert(t.orders[ptr].held->id);
    namedIds.unite(removedIds);
    for (const QString& id : std::as_const(namedIds))
        compareList(id);
    qsizetype added = 0;
    for (const auto& [id, list] : itemsSet)
        added += t.items.contains(id) ? 0 : 1;
    if (items.size() != t.items.size() + added - qsizetype(itemsRemoved.size() + itemsReleased.size())) {
        itemPatch = {};
        itemsSet.clear();
        itemsRemoved.clear();
        itemsReleased.clear();
        itemsTakenOff.clear();
        topItemSeq = t.topItemSeq;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            compareList(it.key());
        for (auto it = t.items.cbegin(); it != t.items.cend(); ++it)
            if (!items.contains(it.key()))
                compareList(it.key());
    }
    // Removed lines memory no longer holds.
    for (const QString& id : removedIds)
        if (!items.contains(id))
            if (auto off = t.offItems.constFind(id); off != t.offItems.cend())
                itemPatch.removed.push_back(*off);

    // The index rows those writes change: every order written, and the orders whose lines alone changed.
    std::vector<StoredOrderRow> indexRows;
    std::vector<qint64> indexRemoved;
    std::vector<std::tuple<StoredOrderIndex::Place, QList<GenericOrderItem>, std::optional<qint64>>> linesOnly;
    if (keepIndex) {
        auto linesOf = [&](const QString& id) -> QList<GenericOrderItem> {
            if (auto it = items.constFind(id); it != items.cend())
                return *it;
            if (removedIds.contains(id))
                return {};
            if (auto it = t.items.constFind(id); it != t.items.cend())
                return it->saved;
            if (auto off = t.offItems.constFind(id); off != t.offItems.cend())
                return decodeItems(m_store.getListElement(prefkeys::genericOrderItems, *off).value_or(QString())).items;
            return {};
        };
        QHash<QString, qint64> writtenLines;
        for (const auto& [id, list] : itemsSet)
            writtenLines.insert(id, list.seq);
        // Where an id's lines are once this batch lands.
        auto linesSeqOf = [&](const QString& id) -> std::optional<qint64> {
            if (auto it = writtenLines.constFind(id); it != writtenLines.cend())
                return *it;
            if (!items.contains(id) && removedIds.contains(id))
                return std::nullopt;
            if (auto it = t.items.constFind(id); it != t.items.cend())
                return it->seq;
            if (auto off = t.offItems.constFind(id); off != t.offItems.cend() && !items.contains(id))
                return *off;
            return std::nullopt;
        };
        indexRemoved = orderPatch.removed;
        QSet<qint64> rowSeqs;
        for (const auto& w : written) {
            indexRows.push_back(StoredOrderRow::of(w.seq, *w.order, linesOf(w.order->id), linesSeqOf(w.order->id)));
            rowSeqs.insert(w.seq);
        }
        QSet<QString> linesChanged;
        for (const auto& [id, list] : itemsSet)
            linesChanged.insert(id);
        for (const QString& id : itemsRemoved)
            linesChanged.insert(id);
        if (!linesChanged.isEmpty()) {
            // The order's text stays as stored: its row changes only in what the lines give.
            const QSet<qint64> removedSeqs(indexRemoved.begin(), indexRemoved.end());
            StoredOrderIndex index(m_store);
            for (const QString& id : std::as_const(linesChanged))
                for (const auto& place : index.placesOf(id))
                    if (!rowSeqs.contains(place.seq) && !removedSeqs.contains(place.seq))
                        linesOnly.emplace_back(place, linesOf(id), linesSeqOf(id));
        }
    }

    const qsizetype writtenCount = qsizetype(orderPatch.written.size() + itemPatch.written.size());
    // Both lists always end up present, also when empty.
    if (!orderPatch.empty() || (t.orders.isEmpty() && !storedBeyondMemory(m_store, t, false)))
        batch.patchStringList(prefkeys::genericOrders, std::move(orderPatch));
    if (!itemPatch.empty() || (t.items.isEmpty() && !storedBeyondMemory(m_store, t, true)))
        batch.patchStringList(prefkeys::genericOrderItems, std::move(itemPatch));
    appTrace(QStringLiteral("[OrdersRepository] Salvos %1 pedidos (%2 elementos escritos)").arg(orders.size()).arg(writtenCount));
    if (keepIndex) {
        StoredOrderIndex::addRemoved(batch, indexRemoved);
        StoredOrderIndex::addRows(batch, std::move(indexRows));
        for (const auto& [place, lines, linesSeq] : linesOnly)
            StoredOrderIndex::addLinesChanged(batch, place, lines, linesSeq);
        StoredOrderIndex::addCommissionChanged(batch, inPlace);
        StoredOrderIndex::addClose(batch, m_store, daySums == DaySums::summed);
    }

    // What the tracking becomes once the batch is committed.
    const bool rebuildPtrs = !prefixKept;
    QList<GenericOrderPtr> capturedOrders = rebuildPtrs ? orders : QList<GenericOrderPtr>();
    std::vector<GenericOrderPtr> appended;
    if (prefixKept)
        for (size_t k = m; k < n; ++k)
            appended.push_back(orders[qsizetype(k)]);
    std::vector<const GenericOrder*> writtenPtrs;
    writtenPtrs.reserve(written.size());
    for (const auto& w : written)
        writtenPtrs.push_back(w.order.get());
    // Those a new record of the same id did not take over.
    std::vector<std::pair<QString, qint64>> releasedOrders;
    for (auto it = released.cbegin(); it != released.cend(); ++it)
        releasedOrders.emplace_back(it.key(), it.value());
    return [tracker, rebuildPtrs, captured = std::move(capturedOrders), appended = std::move(appended), gone = std::move(gone),
            tracked = std::move(tracked), looked = std::move(looked), writtenPtrs = std::move(writtenPtrs),
            releasedOrders = std::move(releasedOrders), takenOffEntries = std::move(takenOffEntries),
            removedOff = std::move(removedOff), removedIds, topOrderSeq, itemsSet = std::move(itemsSet),
            itemsRemoved = std::move(itemsRemoved), itemsReleased = std::move(itemsReleased),
            itemsTakenOff = std::move(itemsTakenOff), topItemSeq]() mutable {
        auto& t = *tracker;
        for (const GenericOrder* ptr : gone)
            t.untrack(ptr);
        for (const auto& [order, seq] : tracked)
            t.track(order, seq);
        if (!rebuildPtrs) {
            for (const auto& order : appended)
                t.ptrs.push_back(order.get());
        } else {
            const QList<GenericOrderPtr>& orders = captured; // const: a write access would copy the whole list
            t.ptrs.clear();
            t.ptrs.reserve(size_t(orders.size()));
            for (const auto& order : orders)
                t.ptrs.push_back(order.get());
        }
        // Where each stored order is that memory no longer holds.
        for (const auto& [id, seq] : takenOffEntries)
            t.offOrders.remove(id, seq);
        for (const QString& id : removedOff)
            t.offOrders.remove(id);
        for (const auto& [id, seq] : releasedOrders)
            t.offOrders.insert(id, seq);
        t.topOrderSeq = std::max(t.topOrderSeq, topOrderSeq);
        // Watched from now on: every order looked at that is still open; a copy is taken of the ones written.
        for (const auto& order : looked) {
            if (!t.orders.contains(order.get()))
                continue;
            if (!editableInPlace(*order))
                t.watched.erase(order.get());
            else if (!t.watched.contains(order.get()) ||
                     std::find(writtenPtrs.begin(), writtenPtrs.end(), order.get()) != writtenPtrs.end())
                t.watched.insert_or_assign(order.get(), *order);
        }
        t.dirty->clear();
        t.dirtyItemIds.clear();
        for (const QString& id : removedIds) {
            t.removedIds.remove(id);
            t.offItems.remove(id);
        }
        for (const QString& id : itemsTakenOff)
            t.offItems.remove(id);
        for (auto& [id, list] : itemsSet)
            t.items.insert(id, std::move(list));
        for (const auto& id : itemsRemoved)
            t.items.remove(id);
        for (const auto& [id, seq] : itemsReleased) {
            t.items.remove(id);
            t.offItems.insert(id, seq);
        }
        t.topItemSeq = std::max(t.topItemSeq, topItemSeq);
    };
}

void OrdersRepository::saveNow(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    PreferenceBatch batch;
    auto done = addToBatch(batch, orders, items);
    m_store.commit(batch);
    done();
}

void OrdersRepository::sumDirtyDays()
{
    if (!m_tracker->synced)
        learnStored(m_store, *m_tracker);
    if (!m_tracker->indexKept || collectionWriteGuard(m_store).refused())
        return;
    PreferenceBatch batch;
    StoredOrderIndex::addDaysSummed(batch);
    m_store.commit(batch);
}

QCoro::Task<> OrdersRepository::save(QList<GenericOrderPtr> orders, OrderItemsById items)
{
    saveNow(orders, items);
    co_return;
}

OrdersRepository::Replacement OrdersRepository::addWholeLists(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                              const OrderItemsById& items,
                                                              const std::optional<OrdersWorkingSet>& keep)
{
    // Written as if nothing were known of the store: both lists whole, kept elements left out, every text
    // made on the workers.
    QStringList orderTexts;
    orderTexts.reserve(orders.size());
    auto encodedOrders = mapIndexesInParallel(size_t(orders.size()),
                                              [&orders](size_t k) { return encodeOrder(*orders[qsizetype(k)]); });
    for (auto& text : encodedOrders)
        orderTexts << std::move(text);
    std::vector<OrderItemsById::const_iterator> entries;
    entries.reserve(size_t(items.size()));
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        entries.push_back(it);
    QStringList itemTexts;
    itemTexts.reserve(items.size());
    auto encodedItems = mapIndexesInParallel(
        entries.size(), [&entries](size_t k) { return encodeItems(entries[k].key(), entries[k].value()); });
    for (auto& text : encodedItems)
        itemTexts << std::move(text);
    // The index is replaced with them: whatever it held, it agrees once the batch lands.
    StoredOrderIndex(m_store).ensureSchema();
    StoredOrderIndex::addListsUnwatched(batch);
    batch.setStringList(prefkeys::genericOrders, orderTexts);
    batch.setStringList(prefkeys::genericOrderItems, itemTexts);
    StoredOrderIndex::addListsWatched(batch);
    static const QList<GenericOrderItem> kNone;
    QHash<QString, qint64> linesSeqs; // the lists are written in map order
    {
        qint64 seq = 0;
        for (auto it = items.cbegin(); it != items.cend(); ++it, seq += kPreferenceListSpacing)
            linesSeqs.insert(it.key(), seq);
    }
    auto rows = mapIndexesInParallel(size_t(orders.size()), [&orders, &items, &linesSeqs](size_t k) {
        const GenericOrder& order = *orders[qsizetype(k)];
        const auto lines = items.constFind(order.id);
        if (lines == items.cend())
            return StoredOrderRow::of(qint64(k) * kPreferenceListSpacing, order, kNone, std::nullopt);
        return StoredOrderRow::of(qint64(k) * kPreferenceListSpacing, order, *lines, linesSeqs.value(order.id));
    });
    StoredOrderIndex::addRebuilt(batch, std::move(rows));
    StoredOrderIndex::addClose(batch, m_store);
    appTrace(QStringLiteral("[OrdersRepository] Salvos %1 pedidos (listas inteiras)").arg(orders.size()));
    // What memory keeps, each at the place it was written to; the rest is learnt from the index when needed,
    // as after a start.
    Replacement out;
    std::vector<qint64> orderSeqs;
    if (keep) {
        const std::vector<bool> kept = keptInWorkingSet(orders, *keep);
        for (qsizetype k = 0; k < orders.size(); ++k)
            if (kept[size_t(k)]) {
                out.memory.orders.append(orders[k]);
                orderSeqs.push_back(qint64(k) * kPreferenceListSpacing);
            }
        for (const auto& order : std::as_const(out.memory.orders))
            if (const auto lines = items.constFind(order->id); lines != items.cend())
                out.memory.items.insert(order->id, *lines);
    } else {
        out.memory = {orders, items};
        for (qsizetype k = 0; k < orders.size(); ++k)
            orderSeqs.push_back(qint64(k) * kPreferenceListSpacing);
    }
    QHash<QString, qint64> itemSeqs;
    for (auto it = out.memory.items.cbegin(); it != out.memory.items.cend(); ++it)
        itemSeqs.insert(it.key(), linesSeqs.value(it.key()));
    const qint64 topOrderSeq = (qint64(orders.size()) - 1) * kPreferenceListSpacing;
    const qint64 topItemSeq = (qint64(items.size()) - 1) * kPreferenceListSpacing;
    out.committed = [tracker = m_tracker, memory = out.memory, orderSeqs = std::move(orderSeqs), itemSeqs = std::move(itemSeqs),
                     topOrderSeq, topItemSeq, byIndex = keep.has_value()] {
        OrdersSaveTracker t;
        t.reserve(size_t(memory.orders.size()));
        for (qsizetype k = 0; k < memory.orders.size(); ++k)
            t.append(memory.orders[k], orderSeqs[size_t(k)]);
        t.setItems(memory.items, itemSeqs);
        t.topOrderSeq = std::max(t.topOrderSeq, topOrderSeq);
        t.topItemSeq = std::max(t.topItemSeq, topItemSeq);
        // Both lists were written whole: nothing unreadable is kept.
        t.offByIndex = byIndex;
        t.synced = true;
        t.indexKept = true;
        tracker->swap(t);
    };
    return out;
}

OrdersRepository::Replacement OrdersRepository::addReplacementToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                                      const OrderItemsById& items,
                                                                      const OrdersWorkingSet& workingSet)
{
    return addWholeLists(batch, orders, items, workingSet);
}

void OrdersRepository::replaceAll(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    collectionWriteGuard(m_store).lift();
    PreferenceBatch batch;
    auto done = addWholeLists(batch, orders, items).committed;
    m_store.commit(batch);
    done();
}

void OrdersRepository::removeAll()
{
    StoredOrderIndex(m_store).ensureSchema();
    PreferenceBatch batch;
    batch.remove(prefkeys::genericOrders);
    batch.remove(prefkeys::genericOrderItems);
    StoredOrderIndex::addRebuilt(batch, {});
    StoredOrderIndex::addClose(batch, m_store);
    m_store.commit(batch);
    m_tracker->reset();
    m_tracker->synced = true; // both lists are known to be empty now
    m_tracker->indexKept = true;
}

OrdersSnapshot OrdersRepository::storedOutsideMemory() const
{
    learnEveryId(m_store, *m_tracker);
    OrdersSnapshot snapshot;
    const auto& t = *m_tracker;
    // In the store's order (creation order), which the tracking's hash does not keep.
    std::vector<qint64> seqs(t.offOrders.cbegin(), t.offOrders.cend());
    std::sort(seqs.begin(), seqs.end());
    for (const qint64 seq : seqs) {
        auto decoded = decodeOrder(m_store.getListElement(prefkeys::genericOrders, seq).value_or(QString()));
        if (decoded.order)
            snapshot.orders.append(std::move(decoded.order));
    }
    for (const auto& order : std::as_const(snapshot.orders)) {
        const auto seq = t.offItems.constFind(order->id);
        if (seq == t.offItems.cend() || snapshot.items.contains(order->id))
            continue;
        auto decoded = decodeItems(m_store.getListElement(prefkeys::genericOrderItems, *seq).value_or(QString()));
        if (decoded.orderId)
            snapshot.items.insert(order->id, std::move(decoded.items));
    }
    return snapshot;
}

std::optional<OrdersRepository::StoredOrder> OrdersRepository::loadStored(const QString& id) const
{
    if (!m_tracker->synced)
        learnStored(m_store, *m_tracker); // a store this process has not loaded or saved yet
    const auto& t = *m_tracker;
    std::vector<StoredOrderIndex::Place> places;
    if (t.indexKept) {
        learnId(m_store, *m_tracker, id);
        places = StoredOrderIndex(m_store).placesOf(id);
    } else {
        // Without a current index: what this process knows of the store.
        std::optional<qint64> linesSeq;
        if (auto it = t.items.constFind(id); it != t.items.cend())
            linesSeq = it->seq;
        else if (auto off = t.offItems.constFind(id); off != t.offItems.cend())
            linesSeq = *off;
        if (const auto* ptr = t.byId.value(id))
            places.push_back({t.orders.value(ptr).seq, linesSeq});
        for (auto at = t.offOrders.constFind(id); at != t.offOrders.cend() && at.key() == id; ++at)
            places.push_back({*at, linesSeq});
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    }
    auto& tracker = *m_tracker;
    for (const auto& place : places) {
        auto decoded = decodeOrder(m_store.getListElement(prefkeys::genericOrders, place.seq).value_or(QString()));
        if (!decoded.order || decoded.order->id != id)
            continue;
        StoredOrder found{std::move(decoded.order), std::nullopt};
        if (place.linesSeq) {
            auto lines = decodeItems(m_store.getListElement(prefkeys::genericOrderItems, *place.linesSeq).value_or(QString()));
            if (lines.orderId == id)
                found.lines = std::move(lines.items);
        }
        // Known from now on as stored outside memory, so a save that hands the record writes it in its place.
        const auto* held = tracker.byId.value(id);
        if (!(held && tracker.orders.value(held).seq == place.seq) && !tracker.offOrders.contains(id, place.seq))
            tracker.offOrders.insert(id, place.seq);
        if (place.linesSeq && !tracker.items.contains(id) && !tracker.offItems.contains(id))
            tracker.offItems.insert(id, *place.linesSeq);
        return found;
    }
    return std::nullopt;
}

int OrdersRepository::addLinesRepair(PreferenceBatch& batch,
                                     const std::function<bool(const QString&, QList<GenericOrderItem>&)>& repair,
                                     int pageSize)
{
    struct Latest {
        qint64 seq = 0;
        std::optional<QList<GenericOrderItem>> repaired;
    };
    QHash<QString, Latest> latest; // a later entry of an id is the one a load keeps
    forEachStoredPage(m_store, prefkeys::genericOrderItems, pageSize, [&](const std::vector<PreferenceListElement>& page) {
        auto decoded = decodePage(page, decodeItems);
        for (size_t i = 0; i < page.size(); ++i) {
            if (!decoded[i].orderId)
                continue;
            const QString& id = *decoded[i].orderId;
            Latest entry{page[i].seq, std::nullopt};
            if (repair(id, decoded[i].items))
                entry.repaired = std::move(decoded[i].items);
            latest.insert(id, std::move(entry));
        }
    });
    PreferenceListPatch patch;
    std::vector<std::pair<QString, const Latest*>> repaired;
    for (auto it = latest.cbegin(); it != latest.cend(); ++it)
        if (it->repaired) {
            patch.written.push_back({it->seq, encodeItems(it.key(), *it->repaired)});
            repaired.emplace_back(it.key(), &*it);
        }
    if (patch.empty())
        return 0;
    StoredOrderIndex index(m_store);
    const bool keepIndex = index.isCurrent();
    if (keepIndex)
        StoredOrderIndex::addOpen(batch);
    batch.patchStringList(prefkeys::genericOrderItems, std::move(patch));
    if (keepIndex) {
        for (const auto& [id, entry] : repaired)
            for (const auto& place : index.placesOf(id))
                if (place.linesSeq == entry->seq)
                    StoredOrderIndex::addLinesChanged(batch, place, *entry->repaired, entry->seq);
        StoredOrderIndex::addClose(batch, m_store);
    }
    return int(repaired.size());
}

bool OrdersRepository::selectsThroughIndex() const
{
    if (!m_tracker->synced)
        learnStored(m_store, *m_tracker);
    return m_tracker->indexKept;
}

std::optional<qint64> OrdersRepository::placeOf(const GenericOrder* order) const
{
    if (!order)
        return std::nullopt;
    auto& t = *m_tracker;
    if (auto it = t.orders.constFind(order); it != t.orders.cend())
        return it->seq;
    learnId(m_store, t, order->id);
    return storedPlaceOfId(order->id);
}

std::vector<std::optional<qint64>> OrdersRepository::placesOf(const QList<GenericOrderPtr>& orders) const
{
    auto& t = *m_tracker;
    QSet<QString> unsaved;
    for (const auto& order : orders)
        if (order && !t.orders.contains(order.get()))
            unsaved.insert(order->id);
    learnIds(m_store, t, unsaved); // one statement for all of them
    std::vector<std::optional<qint64>> out;
    out.reserve(size_t(orders.size()));
    for (const auto& order : orders)
        out.push_back(order ? placeOf(order.get()) : std::nullopt);
    return out;
}

std::optional<qint64> OrdersRepository::storedPlaceOfId(const QString& id) const
{
    // A record not saved as itself (read back from the store, or a new record of a stored id) is where its
    // id is stored: the lowest place, the next save writes it there. Another record of the id the tracking
    // holds counts too: one handed beside memory's list (a rate save's) hides the id's place from the
    // places learnt apart.
    const auto& t = *m_tracker;
    std::optional<qint64> lowest;
    if (const GenericOrder* other = t.byId.value(id))
        if (auto it = t.orders.constFind(other); it != t.orders.cend())
            lowest = it->seq;
    for (auto at = t.offOrders.constFind(id); at != t.offOrders.cend() && at.key() == id; ++at)
        lowest = lowest ? std::min(*lowest, *at) : *at;
    return lowest;
}

bool OrdersRepository::isStored(const QString& id) const
{
    if (selectsThroughIndex())
        return !StoredOrderIndex(m_store).placesOf(id).empty();
    const auto& t = *m_tracker;
    if (const auto* held = t.byId.value(id))
        return t.orders.contains(held);
    return t.offOrders.contains(id);
}

QSet<QString> OrdersRepository::removalsPending() const { return m_tracker->removedIds; }

namespace {

// answersFromStore but for what the index may still have to tell: other stored records of the id, lines
// stored apart from memory's.
bool savedUnchanged(const OrdersSaveTracker& t, const GenericOrder* order, const QList<GenericOrderItem>* lines)
{
    if (!order || !t.synced || !t.indexKept || t.replaceNext)
        return false;
    if (!t.orders.contains(order) || t.dirty->contains(order) || t.watched.count(order) > 0)
        return false;
    if (t.removedIds.contains(order->id) || t.dirtyItemIds.contains(order->id))
        return false;
    const auto saved = t.items.constFind(order->id);
    if (lines)
        return saved != t.items.cend() && sameShared(saved->saved, *lines);
    return saved == t.items.cend();
}

bool storedAsMemoryHoldsIt(const OrdersSaveTracker& t, const QString& id, bool withLines)
{
    return !t.offOrders.contains(id) && (withLines || !t.offItems.contains(id));
}

} // namespace

bool OrdersRepository::answersFromStore(const GenericOrder* order, const QList<GenericOrderItem>* lines) const
{
    auto& t = *m_tracker;
    if (!savedUnchanged(t, order, lines))
        return false;
    learnId(m_store, t, order->id);
    return storedAsMemoryHoldsIt(t, order->id, lines != nullptr);
}

QSet<QString> OrdersRepository::answeredByMemory(const QList<GenericOrderPtr>& orders, const OrderItemsById& items) const
{
    auto& t = *m_tracker;
    QSet<QString> memory = t.removedIds;
    QSet<QString> stored;
    stored.reserve(orders.size());
    for (const auto& order : orders) {
        if (!order)
            continue;
        const auto lines = items.constFind(order->id);
        if (savedUnchanged(t, order.get(), lines != items.cend() ? &*lines : nullptr))
            stored.insert(order->id);
        else
            memory.insert(order->id);
    }
    // Orders the last save was handed that memory's list no longer holds are still stored: an id memory
    // holds another record of is memory's. The usual list is the saved one with orders appended.
    const size_t common = std::min(size_t(orders.size()), t.ptrs.size());
    size_t kept = 0;
    while (kept < common && orders[qsizetype(kept)].get() == t.ptrs[kept])
        ++kept;
    if (kept < t.ptrs.size() && !stored.isEmpty()) {
        QSet<const GenericOrder*> held;
        held.reserve(orders.size());
        for (const auto& order : orders)
            held.insert(order.get());
        for (size_t k = kept; k < t.ptrs.size(); ++k)
            if (const auto it = t.orders.constFind(t.ptrs[k]); it != t.orders.cend() && !held.contains(t.ptrs[k]))
                if (stored.contains(it->held->id))
                    memory.insert(it->held->id);
    }
    stored.subtract(memory);
    // What the index knows of these ids and the tracking does not yet: learnt once, in one statement.
    learnIds(m_store, t, stored);
    for (const QString& id : std::as_const(stored))
        if (!storedAsMemoryHoldsIt(t, id, items.contains(id)))
            memory.insert(id);
    return memory;
}

std::vector<OrdersRepository::StoredRef> OrdersRepository::selectStored(const QString& where, const QVariantList& binds,
                                                                        const QSet<QString>& skipped,
                                                                        std::optional<int> limit) const
{
    std::vector<StoredRef> out;
    QString query = QStringLiteral("SELECT seq, lines_seq, id FROM stored_order_index WHERE (%1) ORDER BY seq").arg(where);
    QVariantList values = binds;
    if (limit) {
        // Enough rows however many of them memory answers for.
        query += QStringLiteral(" LIMIT ?");
        values << qint64(std::max(0, *limit)) + qint64(skipped.size());
    }
    m_store.select(query.toUtf8().constData(), values, [&](const QSqlQuery& q) {
        if (limit && int(out.size()) >= *limit)
            return;
        QString id = q.value(2).toString();
        if (skipped.contains(id))
            return;
        out.push_back({q.value(0).toLongLong(), q.value(1).isNull() ? std::nullopt : std::optional<qint64>(q.value(1).toLongLong()),
                       std::move(id)});
    });
    return out;
}

namespace {

// The texts of a list's elements at these seqs, by seq; a fixed number of marks per statement so the
// statement is prepared once.
QHash<qint64, QString> elementsAt(const PreferenceStore& store, const QString& key, const std::vector<qint64>& seqs)
{
    constexpr int kAtOnce = 128;
    static const std::string query = [] {
        std::string q = "SELECT seq, value FROM pref_list WHERE key = ? AND seq IN (";
        for (int i = 0; i < kAtOnce; ++i)
            q += i ? ",?" : "?";
        return q + ")";
    }();
    QHash<qint64, QString> out;
    out.reserve(qsizetype(seqs.size()));
    for (size_t from = 0; from < seqs.size(); from += kAtOnce) {
        QVariantList binds{key};
        for (size_t k = 0; k < size_t(kAtOnce); ++k)
            binds << seqs[std::min(from + k, seqs.size() - 1)];
        store.select(query.c_str(), binds,
                     [&](const QSqlQuery& q) { out.insert(q.value(0).toLongLong(), q.value(1).toString()); });
    }
    return out;
}

} // namespace

OrdersSnapshot OrdersRepository::readStored(const std::vector<StoredRef>& refs) const
{
    std::vector<qint64> orderSeqs;
    std::vector<qint64> lineSeqs;
    orderSeqs.reserve(refs.size());
    for (const auto& ref : refs) {
        orderSeqs.push_back(ref.seq);
        if (ref.linesSeq)
            lineSeqs.push_back(*ref.linesSeq);
    }
    const auto orderTexts = elementsAt(m_store, prefkeys::genericOrders, orderSeqs);
    const auto lineTexts = elementsAt(m_store, prefkeys::genericOrderItems, lineSeqs);
    struct Read {
        DecodedOrder order;
        DecodedItems lines;
    };
    const auto read = mapIndexesInParallel(refs.size(), [&](size_t k) {
        Read r{decodeOrder(orderTexts.value(refs[k].seq)), {}};
        if (refs[k].linesSeq)
            r.lines = decodeItems(lineTexts.value(*refs[k].linesSeq));
        return r;
    });
    OrdersSnapshot out;
    out.orders.reserve(qsizetype(refs.size()));
    for (size_t k = 0; k < refs.size(); ++k) {
        const auto& r = read[k];
        if (!r.order.order || r.order.order->id != refs[k].id)
            continue;
        out.orders.append(r.order.order);
        if (r.lines.orderId == refs[k].id && !out.items.contains(refs[k].id))
            out.items.insert(refs[k].id, r.lines.items);
    }
    return out;
}

std::vector<OrdersRepository::StoredRecord> OrdersRepository::readRecords(const std::vector<StoredRef>& refs) const
{
    std::vector<qint64> seqs;
    seqs.reserve(refs.size());
    for (const auto& ref : refs)
        seqs.push_back(ref.seq);
    const auto texts = elementsAt(m_store, prefkeys::genericOrders, seqs);
    const auto read = mapIndexesInParallel(refs.size(), [&](size_t k) { return decodeOrder(texts.value(refs[k].seq)); });
    std::vector<StoredRecord> out;
    out.reserve(refs.size());
    for (size_t k = 0; k < refs.size(); ++k)
        if (read[k].order && read[k].order->id == refs[k].id)
            out.push_back({refs[k].seq, read[k].order});
    return out;
}

std::vector<StoredOrderRow> OrdersRepository::storedRows(const QString& where, const QVariantList& binds,
                                                         const QSet<QString>& skipped) const
{
    auto rows = StoredOrderIndex(m_store).rowsWhere(where, binds);
    std::erase_if(rows, [&](const StoredOrderRow& row) { return skipped.contains(row.id); });
    return rows;
}

std::optional<OrdersRepository::NumberedOrders> OrdersRepository::numberedOrders() const
{
    if (!m_tracker->indexKept)
        return std::nullopt;
    const auto wall = [](qint64 micros) { return LocalDateTime(LocalDateTime::TimePoint(LocalDateTime::Duration(micros))); };
    constexpr qint64 kDay = 86400000000;
    const StoredOrderIndex index(m_store);
    NumberedOrders out;
    std::vector<qint64> repaired;
    for (const auto& day : index.numberedDays()) {
        if (day.needsRepair)
            repaired.push_back(day.day);
        else if (day.highest)
            out.highestOfDays.emplace_back(wall(day.day * kDay), *day.highest);
    }
    for (auto& row : index.numberedOrdersOn(repaired))
        out.toRepair.push_back({std::move(row.id), wall(row.createdAt), row.orderNumber});
    return out;
}

const PreferenceStore* OrdersRepository::storeWithCurrentIndex() const
{
    return selectsThroughIndex() ? &m_store : nullptr;
}

PreferenceStore* OrdersRepository::storeForDerivedRows() const
{
    return selectsThroughIndex() ? &m_store : nullptr;
}

std::optional<int> OrdersRepository::highestNumberBetween(const LocalDateTime& from, const LocalDateTime& to) const
{
    if (!m_tracker->indexKept)
        return std::nullopt;
    return StoredOrderIndex(m_store).highestNumberBetween(from, to).value_or(0);
}

std::optional<QStringList> OrdersRepository::unratedCreators() const
{
    if (!m_tracker->indexKept)
        return std::nullopt;
    return StoredOrderIndex(m_store).unratedCreators();
}

} // namespace mesavo
