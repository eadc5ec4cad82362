#include "state/orders/orders_repository.h"

#include "models/order_json_texts.h"
#include "state/async_support.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <variant>

namespace mesavo {

namespace {

struct TrackedItems {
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

} // namespace

struct OrdersSaveTracker {
    bool synced = false; // tracking matches what the store holds
    // The order list as saved, one entry per position. Kept in flat arrays so that comparing an unchanged
    // list touches no order.
    std::vector<const GenericOrder*> ptrs;
    std::vector<qint64> seqs;
    std::vector<GenericOrderPtr> held;
    std::vector<ChangeNotifier::ListenerId> listeners;
    QHash<const GenericOrder*, qint64> seqOf; // seqs rise along the list: a seq gives the position
    // Orders that get the full check at every save, each with a copy as it was saved.
    std::unordered_map<const GenericOrder*, GenericOrder> watched;
    std::shared_ptr<QSet<const GenericOrder*>> dirty = std::make_shared<QSet<const GenericOrder*>>();
    QSet<QString> dirtyItemIds;
    std::vector<qint64> rawOrderSeqs; // unreadable elements, kept
    QHash<QString, TrackedItems> items;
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
        for (size_t k = 0; k < held.size(); ++k)
            if (listeners[k])
                held[k]->removeListener(listeners[k]);
    }
    void append(const GenericOrderPtr& order, qint64 seq)
    {
        seqOf.insert(order.get(), seq);
        ptrs.push_back(order.get());
        seqs.push_back(seq);
        held.push_back(order);
        listeners.push_back(listen(order));
        if (editableInPlace(*order))
            watched.insert_or_assign(order.get(), *order);
    }
    std::optional<size_t> position(const GenericOrder* ptr) const
    {
        auto found = seqOf.constFind(ptr);
        if (found == seqOf.cend())
            return std::nullopt;
        auto at = std::lower_bound(seqs.begin(), seqs.end(), *found);
        if (at == seqs.end() || *at != *found || ptrs[size_t(at - seqs.begin())] != ptr)
            return std::nullopt;
        return size_t(at - seqs.begin());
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
    void reset()
    {
        unlistenAll();
        ptrs.clear();
        seqs.clear();
        held.clear();
        listeners.clear();
        seqOf.clear();
        watched.clear();
        dirty->clear();
        dirtyItemIds.clear();
        rawOrderSeqs.clear();
        items.clear();
        rawItemSeqs.clear();
        topItemSeq = -kPreferenceListSpacing;
        synced = false;
    }
};

OrdersRepository::OrdersRepository(PreferenceStore& store)
    : m_store(store), m_tracker(store.sharedState<OrdersSaveTracker>())
{
}

int OrdersRepository::keptUnreadableOrders() const { return int(m_tracker->rawOrderSeqs.size()); }
int OrdersRepository::keptUnreadableItemLists() const { return int(m_tracker->rawItemSeqs.size()); }

void OrdersRepository::markChanged(const GenericOrderPtr& order)
{
    if (order)
        m_tracker->dirty->insert(order.get());
}

void OrdersRepository::markItemsChanged(const QString& orderId) { m_tracker->dirtyItemIds.insert(orderId); }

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

std::vector<std::pair<size_t, size_t>> chunksOf(size_t n)
{
    std::vector<std::pair<size_t, size_t>> chunks;
    for (size_t i = 0; i < n; i += kChunk)
        chunks.emplace_back(i, std::min(n, i + kChunk));
    return chunks;
}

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
        return {};
    }
    result.orderId = json::fromUtf8(id->get<std::string>());
    return result;
}

} // namespace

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
    t.ptrs.reserve(orderElements.size());
    t.seqs.reserve(orderElements.size());
    t.held.reserve(orderElements.size());
    t.listeners.reserve(orderElements.size());
    t.seqOf.reserve(qsizetype(orderElements.size()));
    LoopYielder yielder;
    qsizetype index = 0;
    for (auto& chunk : orderChunks) {
        for (auto& decoded : chunk) {
            const qint64 seq = orderElements[size_t(index)].seq;
            if (decoded.order) {
                if (!decoded.order->payments.isEmpty())
                    appTrace(QStringLiteral("[OrdersRepository] Carregado pedido %1: %2 pagamentos")
                                 .arg(decoded.order->id).arg(decoded.order->payments.size()));
                t.append(decoded.order, seq);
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
    t.synced = true;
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

constexpr qint64 kUnset = std::numeric_limits<qint64>::min();

// New seqs for elements between kept neighbours; false when a gap is too narrow.
bool fillGap(std::vector<qint64>& seqs, size_t from, size_t to, qint64 low, std::optional<qint64> high,
             const QSet<qint64>& taken)
{
    const qint64 count = qint64(to - from);
    if (count == 0)
        return true;
    qint64 step = kPreferenceListSpacing;
    if (high) {
        step = (*high - low) / (count + 1);
        if (step < 1)
            return false;
    }
    qint64 next = low;
    for (size_t i = from; i < to; ++i) {
        next += step;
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

std::function<void()> OrdersRepository::addToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                   const OrderItemsById& items)
{
    collectionWriteGuard(m_store).check(prefkeys::genericOrders);
    auto tracker = m_tracker;
    auto& t = *tracker;
    if (!t.synced) {
        // Nothing known about what is stored: replace both lists, as a restore does, every text made on the
        // workers.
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
        batch.setStringList(prefkeys::genericOrders, orderTexts);
        batch.setStringList(prefkeys::genericOrderItems, itemTexts);
        return [tracker, orders, items] {
            auto& t = *tracker;
            t.reset();
            qint64 seq = 0;
            for (const auto& o : orders) {
                t.append(o, seq);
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

    // Orders. The usual save keeps the list as it was saved (or appends to it): one compare of pointers,
    // no order touched.
    PreferenceListPatch orderPatch;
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
    const bool prefixKept = i == m; // every saved order still in its place; any beyond are new
    qint64 topOrderSeq = m > 0 ? t.seqs.back() : -kPreferenceListSpacing;
    for (qint64 raw : t.rawOrderSeqs)
        topOrderSeq = std::max(topOrderSeq, raw);

    // When the list was reshaped: where each order now goes and under which seq.
    struct Reshape {
        std::vector<qint64> seqs;
        std::vector<ptrdiff_t> from; // saved position, -1 for an order new to the store
        QHash<const GenericOrder*, size_t> indexOf;
    };
    std::shared_ptr<Reshape> reshape;
    // When orders were only taken out (and maybe some appended): the seqs of the new list.
    struct Trim {
        std::vector<size_t> gone; // saved positions, rising
        size_t firstNew = 0;
        std::vector<qint64> seqs;
    };
    std::shared_ptr<Trim> trim;
    std::vector<size_t> fresh; // positions that must be written whatever they hold
    if (prefixKept) {
        for (size_t k = m; k < n; ++k)
            fresh.push_back(k);
    } else {
        // One more walk over the pointers: the saved ones missing from the list, in order.
        const GenericOrderPtr* current = orders.constData();
        std::vector<size_t> gone;
        size_t j = i;
        size_t k = i;
        while (j < m && k < n) {
            if (current[k].get() == t.ptrs[j]) {
                ++j;
                ++k;
            } else {
                gone.push_back(j++);
            }
        }
        while (j < m)
            gone.push_back(j++);
        bool onlyNew = true;
        for (size_t q = k; q < n && onlyNew; ++q)
            onlyNew = !t.seqOf.contains(current[q].get());
        if (onlyNew) {
            trim = std::make_shared<Trim>();
            trim->firstNew = k;
            trim->seqs.reserve(n);
            size_t g = 0;
            for (size_t q = 0; q < m; ++q) {
                if (g < gone.size() && gone[g] == q) {
                    ++g;
                    orderPatch.removed.push_back(t.seqs[q]);
                    continue;
                }
                trim->seqs.push_back(t.seqs[q]);
            }
            for (size_t q = k; q < n; ++q) {
                trim->seqs.push_back(topOrderSeq + qint64(q - k + 1) * kPreferenceListSpacing);
                fresh.push_back(q);
            }
            trim->gone = std::move(gone);
        }
    }
    if (!prefixKept && !trim) {
        reshape = std::make_shared<Reshape>();
        auto& r = *reshape;
        r.seqs.assign(n, kUnset);
        r.from.assign(n, -1);
        r.indexOf.reserve(qsizetype(n));
        std::vector<char> present(m, 0);
        qint64 lastKept = std::numeric_limits<qint64>::min();
        for (size_t k = 0; k < n; ++k) {
            const auto* ptr = orders[qsizetype(k)].get();
            r.indexOf.insert(ptr, k);
            const size_t found = k < i ? k : t.position(ptr).value_or(m);
            if (found >= m || present[found])
                continue; // new, or a second entry of the same order
            present[found] = 1;
            r.from[k] = ptrdiff_t(found);
            // Keep the seqs that still rise; an order moved against them is written again under a new one.
            if (t.seqs[found] > lastKept) {
                r.seqs[k] = t.seqs[found];
                lastKept = r.seqs[k];
            } else {
                orderPatch.removed.push_back(t.seqs[found]);
            }
        }
        for (size_t k = 0; k < m; ++k)
            if (!present[k])
                orderPatch.removed.push_back(t.seqs[k]);
        // Seqs an order left are free again unless they belong to a kept raw element.
        QSet<qint64> taken(t.rawOrderSeqs.begin(), t.rawOrderSeqs.end());
        bool renumber = false;
        for (size_t k = 0; k < n && !renumber;) {
            if (r.seqs[k] != kUnset) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < n && r.seqs[end] == kUnset)
                ++end;
            std::optional<qint64> high = end < n ? std::optional<qint64>(r.seqs[end]) : std::nullopt;
            bool ok;
            if (!high) {
                // Appending: after every order still kept and every kept raw element.
                qint64 top = k > 0 ? r.seqs[k - 1] : -kPreferenceListSpacing;
                for (qint64 raw : t.rawOrderSeqs)
                    top = std::max(top, raw);
                ok = fillGap(r.seqs, k, end, top, std::nullopt, taken);
            } else {
                const qint64 low = k > 0 ? r.seqs[k - 1] : *high - kPreferenceListSpacing * qint64(end - k + 1);
                ok = fillGap(r.seqs, k, end, low, high, taken);
            }
            renumber = !ok;
            for (size_t q = k; q < end; ++q)
                fresh.push_back(q);
            k = end;
        }
        if (renumber) {
            // No room left between neighbours: every readable order again under fresh seqs, after the kept
            // raw elements.
            qint64 top = 0;
            for (qint64 raw : t.rawOrderSeqs)
                top = std::max(top, raw);
            orderPatch.removed.assign(t.seqs.begin(), t.seqs.end());
            fresh.clear();
            for (size_t k = 0; k < n; ++k) {
                r.seqs[k] = top + qint64(k + 1) * kPreferenceListSpacing;
                fresh.push_back(k);
            }
        }
        std::sort(orderPatch.removed.begin(), orderPatch.removed.end());
        orderPatch.removed.erase(std::unique(orderPatch.removed.begin(), orderPatch.removed.end()),
                                 orderPatch.removed.end());
    }
    auto positionOf = [&](const GenericOrder* ptr) -> std::optional<size_t> {
        if (reshape) {
            auto found = reshape->indexOf.constFind(ptr);
            return found == reshape->indexOf.cend() ? std::nullopt : std::optional<size_t>(*found);
        }
        if (trim) {
            auto seq = t.seqOf.constFind(ptr);
            if (seq == t.seqOf.cend())
                return std::nullopt;
            auto at = std::lower_bound(trim->seqs.begin(), trim->seqs.end(), *seq);
            const size_t k = size_t(at - trim->seqs.begin());
            if (at == trim->seqs.end() || *at != *seq || orders[qsizetype(k)].get() != ptr)
                return std::nullopt;
            return k;
        }
        return t.position(ptr);
    };
    auto seqAt = [&](size_t k) {
        if (reshape)
            return reshape->seqs[k];
        if (trim)
            return trim->seqs[k];
        return k < m ? t.seqs[k] : topOrderSeq + qint64(k - m + 1) * kPreferenceListSpacing;
    };

    // Only these orders are looked at: the new ones, the ones that notified or were named, and the watched.
    std::vector<size_t> looked = fresh;
    std::vector<size_t> written = fresh;
    for (const GenericOrder* ptr : std::as_const(*t.dirty))
        if (auto k = positionOf(ptr)) {
            looked.push_back(*k);
            written.push_back(*k);
        }
    for (const auto& [ptr, saved] : t.watched) {
        auto k = positionOf(ptr);
        if (!k)
            continue;
        looked.push_back(*k);
        if (!saved.sameContent(*orders[qsizetype(*k)]))
            written.push_back(*k);
    }
    for (auto* list : {&looked, &written}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    for (size_t k : written) {
        const GenericOrder& order = *orders[qsizetype(k)];
        if (!order.payments.isEmpty())
            appTrace(QStringLiteral("[OrdersRepository] Salvando pedido %1: %2 pagamentos").arg(order.id).arg(order.payments.size()));
        orderPatch.written.push_back({seqAt(k), QString::fromStdString(OrderJsonTexts::local().order(order))});
    }

    // Lines: the lists of the orders looked at and of the orders that went away. When the map's size says
    // something else changed too, every list is compared.
    PreferenceListPatch itemPatch;
    std::vector<std::pair<QString, TrackedItems>> itemsSet; // updated or added
    std::vector<QString> itemsRemoved;
    qint64 topItemSeq = t.topItemSeq;
    auto compareList = [&](const QString& id) {
        auto current = items.constFind(id);
        auto saved = t.items.constFind(id);
        if (current != items.cend()) {
            if (saved != t.items.cend()) {
                if (sameShared(saved->saved, *current))
                    return;
                itemPatch.written.push_back({saved->seq, encodeChangedItems(id, *current)});
                itemsSet.emplace_back(id, TrackedItems{saved->seq, *current});
            } else {
                topItemSeq += kPreferenceListSpacing;
                itemPatch.written.push_back({topItemSeq, encodeChangedItems(id, *current)});
                itemsSet.emplace_back(id, TrackedItems{topItemSeq, *current});
            }
        } else if (saved != t.items.cend()) {
            itemPatch.removed.push_back(saved->seq);
            itemsRemoved.push_back(id);
        }
    };
    QSet<QString> namedIds = t.dirtyItemIds;
    for (size_t k : looked)
        namedIds.insert(orders[qsizetype(k)]->id);
    if (reshape) {
        for (size_t k = 0; k < m; ++k)
            if (!reshape->indexOf.contains(t.ptrs[k]))
                namedIds.insert(t.held[k]->id);
    } else if (trim) {
        for (size_t k : trim->gone)
            namedIds.insert(t.held[k]->id);
    }
    for (const QString& id : std::as_const(namedIds))
        compareList(id);
    qsizetype added = 0;
    for (const auto& [id, tracked] : itemsSet)
        added += t.items.contains(id) ? 0 : 1;
    if (items.size() != t.items.size() + added - qsizetype(itemsRemoved.size())) {
        itemPatch = {};
        itemsSet.clear();
        itemsRemoved.clear();
        topItemSeq = t.topItemSeq;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            compareList(it.key());
        for (auto it = t.items.cbegin(); it != t.items.cend(); ++it)
            if (!items.contains(it.key()))
                compareList(it.key());
    }

    const qsizetype writtenCount = qsizetype(orderPatch.written.size() + itemPatch.written.size());
    // Both lists always end up present, also when empty.
    if (!orderPatch.empty() || m == 0)
        batch.patchStringList(prefkeys::genericOrders, std::move(orderPatch));
    if (!itemPatch.empty() || t.items.isEmpty())
        batch.patchStringList(prefkeys::genericOrderItems, std::move(itemPatch));
    appTrace(QStringLiteral("[OrdersRepository] Salvos %1 pedidos (%2 elementos escritos)").arg(orders.size()).arg(writtenCount));

    // What the tracking becomes once the batch is committed.
    std::vector<GenericOrderPtr> lookedOrders;
    lookedOrders.reserve(looked.size());
    for (size_t k : looked)
        lookedOrders.push_back(orders[qsizetype(k)]);
    std::vector<const GenericOrder*> writtenPtrs;
    writtenPtrs.reserve(written.size());
    for (size_t k : written)
        writtenPtrs.push_back(orders[qsizetype(k)].get());
    QList<GenericOrderPtr> capturedOrders = reshape || trim || n > m ? orders : QList<GenericOrderPtr>();
    return [tracker, captured = std::move(capturedOrders), reshape, trim, topOrderSeq, lookedOrders = std::move(lookedOrders),
            writtenPtrs = std::move(writtenPtrs), itemsSet = std::move(itemsSet), itemsRemoved = std::move(itemsRemoved),
            topItemSeq]() mutable {
        auto& t = *tracker;
        const size_t m = t.ptrs.size();
        const QList<GenericOrderPtr>& orders = captured; // const: a write access would copy the whole list
        if (reshape) {
            const size_t n = size_t(orders.size());
            std::vector<char> kept(m, 0);
            std::vector<const GenericOrder*> ptrs(n);
            std::vector<GenericOrderPtr> held(n);
            std::vector<ChangeNotifier::ListenerId> listeners(n, 0);
            for (size_t k = 0; k < n; ++k) {
                ptrs[k] = orders[qsizetype(k)].get();
                held[k] = orders[qsizetype(k)];
                if (reshape->from[k] >= 0) {
                    kept[size_t(reshape->from[k])] = 1;
                    listeners[k] = t.listeners[size_t(reshape->from[k])];
                } else if (reshape->indexOf.value(ptrs[k]) == k) {
                    listeners[k] = t.listen(held[k]);
                }
            }
            for (size_t k = 0; k < m; ++k) {
                if (!kept[k] && t.listeners[k])
                    t.held[k]->removeListener(t.listeners[k]);
                if (!kept[k])
                    t.watched.erase(t.ptrs[k]);
            }
            t.ptrs = std::move(ptrs);
            t.held = std::move(held);
            t.listeners = std::move(listeners);
            t.seqs = std::move(reshape->seqs);
            t.seqOf.clear();
            t.seqOf.reserve(qsizetype(n));
            for (size_t k = 0; k < n; ++k)
                t.seqOf.insert(t.ptrs[k], t.seqs[k]);
        } else if (trim) {
            size_t kept = 0;
            size_t g = 0;
            for (size_t k = 0; k < m; ++k) {
                if (g < trim->gone.size() && trim->gone[g] == k) {
                    ++g;
                    if (t.listeners[k])
                        t.held[k]->removeListener(t.listeners[k]);
                    t.seqOf.remove(t.ptrs[k]);
                    t.watched.erase(t.ptrs[k]);
                    continue;
                }
                if (kept != k) {
                    t.ptrs[kept] = t.ptrs[k];
                    t.seqs[kept] = t.seqs[k];
                    t.held[kept] = std::move(t.held[k]);
                    t.listeners[kept] = t.listeners[k];
                }
                ++kept;
            }
            t.ptrs.resize(kept);
            t.seqs.resize(kept);
            t.held.resize(kept);
            t.listeners.resize(kept);
            for (size_t k = trim->firstNew; k < size_t(orders.size()); ++k) {
                const auto& order = orders[qsizetype(k)];
                t.seqOf.insert(order.get(), trim->seqs[k]);
                t.ptrs.push_back(order.get());
                t.seqs.push_back(trim->seqs[k]);
                t.held.push_back(order);
                t.listeners.push_back(t.listen(order));
            }
        } else {
            for (qsizetype k = qsizetype(m); k < orders.size(); ++k) {
                const auto& order = orders[k];
                t.seqOf.insert(order.get(), topOrderSeq + qint64(size_t(k) - m + 1) * kPreferenceListSpacing);
                t.ptrs.push_back(order.get());
                t.seqs.push_back(topOrderSeq + qint64(size_t(k) - m + 1) * kPreferenceListSpacing);
                t.held.push_back(order);
                t.listeners.push_back(t.listen(order));
            }
        }
        // Watched from now on: every order looked at that is still open; a copy is taken of the ones written.
        for (const auto& order : lookedOrders) {
            if (!editableInPlace(*order))
                t.watched.erase(order.get());
            else if (!t.watched.contains(order.get()) ||
                     std::find(writtenPtrs.begin(), writtenPtrs.end(), order.get()) != writtenPtrs.end())
                t.watched.insert_or_assign(order.get(), *order);
        }
        t.dirty->clear();
        t.dirtyItemIds.clear();
        for (auto& [id, tracked] : itemsSet)
            t.items.insert(id, std::move(tracked));
        for (const auto& id : itemsRemoved)
            t.items.remove(id);
        t.topItemSeq = topItemSeq;
    };
}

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

std::function<void()> OrdersRepository::addReplacementToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                                             const OrderItemsById& items)
{
    // Written as if nothing were known of the store: both lists whole, kept elements left out.
    auto tracker = m_tracker;
    const bool wasSynced = tracker->synced;
    tracker->synced = false;
    auto guard = collectionWriteGuard(m_store);
    collectionWriteGuard(m_store).lift();
    std::function<void()> done;
    try {
        done = addToBatch(batch, orders, items);
    } catch (...) {
        tracker->synced = wasSynced;
        collectionWriteGuard(m_store) = guard;
        throw;
    }
    tracker->synced = wasSynced;
    collectionWriteGuard(m_store) = guard;
    return done;
}

void OrdersRepository::replaceAll(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    collectionWriteGuard(m_store).lift();
    m_tracker->reset();
    saveNow(orders, items);
}

void OrdersRepository::removeAll()
{
    PreferenceBatch batch;
    batch.remove(prefkeys::genericOrders);
    batch.remove(prefkeys::genericOrderItems);
    m_store.commit(batch);
    m_tracker->reset();
    m_tracker->synced = true; // both lists are known to be empty now
}

} // namespace mesavo
