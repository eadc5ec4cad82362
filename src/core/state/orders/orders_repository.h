#pragma once

#include "models/cash_session.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/stored_order_index.h"
#include "state/store/preference_store.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mesavo {

struct StoredOrderRow;

struct OrdersSnapshot {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
};

struct OrdersSaveTracker;

// What a start-up load keeps in memory: every order not closed, every order closed at or after
// `closedSince`, and the orders of the open cash sessions (those filed under one; for an open session with
// none filed under it, those created since it opened). Older closed orders stay stored and are read on
// demand (OrderHistory, OrdersRepository::loadStored).
struct OrdersWorkingSet {
    struct OpenSession {
        QString id;
        LocalDateTime openedAt;
    };
    LocalDateTime closedSince;
    std::vector<OpenSession> openSessions;

    // The longest retention the board can be set to, so a change of the setting needs no reload.
    static constexpr int kClosedHours = 72;
    static OrdersWorkingSet at(const LocalDateTime& now, const QList<CashSession>& sessions);
};

// The stored orders ("generic_orders_v1") and their lines ("generic_order_items_v1"), one list element per
// order and per order's lines.
//
// A save writes what changed and removes only what a removal names: the list it is handed is what memory
// holds, not what the store holds. An order (or line list) that leaves the handed list stays stored where it
// is; markRemoved (a delete), removeAll (clearing sales, a reset) and the replacements (a restore) are the
// only ways out of the store, and they reach stored orders memory no longer holds too. The store keeps its
// own order: an order is appended once, when first saved, and keeps its place (its seq) from then on.
//
// Saves look only where a change can be:
// - the order list is compared with the one saved last by pointer only; orders added are appended, orders
//   no longer handed are let go of (still stored);
// - watched orders get the full check of every stored field and of their lines list (the lists are
//   implicitly shared, so an edit in place detaches it): every order not closed at the last save, every
//   order that notified or that markChanged named since, and every new one;
// - a closed order is not looked at otherwise. Screens and editors may edit open orders in place; a closed
//   order must be changed through an operation that notifies (incrementVersion, addHistoryEntry, reopen...)
//   or be named with markChanged, lines included, or the change is not saved. The state names through
//   OrdersStateStore, which hands out orders and lines for a change only named.
// Lines lists of orders nobody names are compared all at once only when the map's size says some were
// added or let go of. Elements that could not be read at load are kept as stored and never overwritten. Any
// number of instances over one store share that tracking.
class OrdersRepository {
public:
    explicit OrdersRepository(PreferenceStore& store);

    // Every stored order, or only a working set: with a current index only the working set's texts are read;
    // without one the index is first built a page at a time (`buildIndexInPages`) and then read the same way
    // (when that fails, every text is read, the index built from them, and then only the working set kept).
    // Without a working set every text is read, and the index built from them when it is not current.
    QCoro::Task<OrdersSnapshot> load(std::optional<OrdersWorkingSet> workingSet = std::nullopt);
    // The index built again from the stored texts, `pageSize` orders read, decoded and committed at a time,
    // so that the process never holds the whole history: the rows are those the texts give
    // (StoredOrderIndex::fromTexts). True when the index is current after it: a list written meanwhile
    // leaves it stale. Throws what a read or a commit throws; a kill leaves it stale.
    static constexpr int kIndexPage = 2000;
    static QCoro::Task<bool> buildIndexInPages(PreferenceStore& store, int pageSize = kIndexPage);
    QCoro::Task<> save(QList<GenericOrderPtr> orders, OrderItemsById items);
    // The same, synchronous.
    void saveNow(const QList<GenericOrderPtr>& orders, const OrderItemsById& items);
    // Writes the given orders and items into the batch; call the returned function once the batch is
    // committed (it records what was saved). Lets the legacy orders land in the same transaction.
    // `DaySums::leftDirty` only marks the days the batch changes dirty in the index's rollups (readers take
    // them from the rows, exact as ever): for a run of saves that touch the same days, summed once after the
    // run by sumDirtyDays (or by any later save).
    enum class DaySums { summed, leftDirty };
    using StoredRecord = StoredOrderRecord;
    // `restamped`: stored records memory does not hold whose commission alone (member and percent) changed,
    // written back in place: their texts and the index's two columns, nothing else of what is derived (their
    // lines, line and history rows, payments and customer sums stay as stored). They stay beyond memory. A
    // record of an id memory holds or names removed is left out, and all of them while a replacement is staged.
    std::function<void()> addToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                     const OrderItemsById& items, DaySums daySums = DaySums::summed,
                                     const std::vector<StoredRecord>& restamped = {});
    // The rollups' dirty days before today summed again, in a transaction of their own; nothing without an
    // index kept.
    void sumDirtyDays();
    // Restore: replaces both lists entirely, dropping every stored order not given and kept unreadable
    // elements.
    void replaceAll(const QList<GenericOrderPtr>& orders, const OrderItemsById& items);
    // The same writes into a batch, whatever the write guard says. Memory then holds the working set of what
    // was written (`memory`), as a start over the store would; call `committed` once the batch has landed.
    struct Replacement {
        std::function<void()> committed;
        OrdersSnapshot memory;
    };
    Replacement addReplacementToBatch(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders,
                                      const OrderItemsById& items, const OrdersWorkingSet& workingSet);
    // Clearing sales and a reset: both keys removed, kept elements dropped.
    void removeAll();
    // Names a deleted order: the next save drops the stored order(s) of that id and its lines, whether memory
    // still held them or not. Memory holding an order of that id at that save keeps it stored.
    void markRemoved(const QString& orderId);
    // The next save replaces both lists by what it is handed, as replaceAll does (a restore staged in memory,
    // saved later).
    void markReplaced();
    // Names an order assigned (or whose lines were edited) without notifying: the next save writes it and
    // compares its lines. Needed for closed orders; open ones are checked anyway.
    void markChanged(const GenericOrderPtr& order);
    // Names the lines filed under an id (added, edited or removed) without their order: the next save
    // compares that list.
    void markItemsChanged(const QString& orderId);

    // Every stored order the tracking knows memory does not hold, decoded, with its lines: for the history
    // reader without a current index (the load then keeps every order in memory, so these are few). Readers
    // select through OrderHistory instead.
    OrdersSnapshot storedOutsideMemory() const;
    // One stored order read back by id, as a load reads it, with its lines (none when it has no lines entry):
    // a new record, whether memory holds one of that id or not. None when no readable order of that id is
    // stored.
    struct StoredOrder {
        GenericOrderPtr order;
        std::optional<QList<GenericOrderItem>> lines;
    };
    std::optional<StoredOrder> loadStored(const QString& id) const;
    // The highest number among the stored orders created in [from, to) (0 for none), through the index; none
    // when the index is not current.
    std::optional<int> highestNumberBetween(const LocalDateTime& from, const LocalDateTime& to) const;
    // What the numbering repair reads of the stored orders, through the index; none when the index is not
    // current: each creation day's highest number (a time of that day), for the days it has no work on, and
    // the id, creation time and number of every stored order of the other days, in stored order.
    struct NumberedOrder {
        QString id;
        LocalDateTime createdAt;
        std::optional<int> orderNumber;
    };
    struct NumberedOrders {
        std::vector<std::pair<LocalDateTime, int>> highestOfDays;
        std::vector<NumberedOrder> toRepair;
    };
    std::optional<NumberedOrders> numberedOrders() const;
    // The creator names, as stored, of the stored orders without a commission percent, each once, through the
    // index; none when the index is not current.
    std::optional<QStringList> unratedCreators() const;

    // For the history reader (OrderHistory). Whether the stored orders can be selected through the index
    // (the tracking is learnt first when this process has not saved or loaded yet).
    bool selectsThroughIndex() const;
    // Where memory's order is stored, when it is: a record not saved as itself where its id is stored (learnt
    // from the index when needed).
    std::optional<qint64> placeOf(const GenericOrder* order) const;
    // The same for many, the ids not learnt yet read in one statement.
    std::vector<std::optional<qint64>> placesOf(const QList<GenericOrderPtr>& orders) const;
    // Whether a readable order of that id is stored (memory's or not).
    bool isStored(const QString& id) const;
    // Ids named removed and not saved yet: no longer there for a reader.
    QSet<QString> removalsPending() const;
    // Whether memory's record is saved and unchanged, so that its stored index row and the rows derived with
    // it are its figures (`lines`: memory's lines of its id, null when memory files none). Not for a record
    // not stored yet, one that notified or markChanged named since the last save, a watched one (not closed
    // at the last save: screens edit those in place), one whose lines are not the very list last saved or
    // were named (markItemsChanged), one named removed, nor for any while a replacement is staged
    // (markReplaced), the tracking is not synced or the index is not kept. Exact by the guarantee above: a
    // closed order changes only by notifying or being named, and a save that fails leaves the names.
    bool answersFromStore(const GenericOrder* order, const QList<GenericOrderItem>* lines) const;
    // The ids memory answers for among its `orders` (`items` their lines): every id one of whose records is
    // not answered from the store, or that the store holds more records of than memory does, and the ids
    // named removed. Memory's other orders are read as stored.
    QSet<QString> answeredByMemory(const QList<GenericOrderPtr>& orders, const OrderItemsById& items) const;
    // The stored orders the condition selects (SQL over the index's columns, ? for each bind), by seq;
    // skips the ids of `skipped`; only the first `limit` when given.
    struct StoredRef {
        qint64 seq = 0;
        std::optional<qint64> linesSeq;
        QString id;
    };
    std::vector<StoredRef> selectStored(const QString& where, const QVariantList& binds, const QSet<QString>& skipped,
                                        std::optional<int> limit = std::nullopt) const;
    // Those stored orders read back with their lines (on the workers when many), in the given order; an
    // element that no longer reads is left out.
    OrdersSnapshot readStored(const std::vector<StoredRef>& refs) const;
    // The same orders alone, each with its seq.
    std::vector<StoredRecord> readRecords(const std::vector<StoredRef>& refs) const;
    // Their index rows, by seq, payments included.
    std::vector<StoredOrderRow> storedRows(const QString& where, const QVariantList& binds, const QSet<QString>& skipped) const;

    // A one-time repair of the stored lines, run before the load: every stored lines list (the last entry of
    // each id, as a load keeps it), read a page at a time, is handed to `repair`; the lists it changed are
    // written into the batch, with their orders' index rows. Answers how many were changed.
    int addLinesRepair(PreferenceBatch& batch,
                       const std::function<bool(const QString& orderId, QList<GenericOrderItem>& lines)>& repair,
                       int pageSize = 4096);
    // The store, for reading the index's derived rows, when its index is current; none otherwise.
    const PreferenceStore* storeWithCurrentIndex() const;
    // The same, for a reader that keeps derived rows of its own up to date (the customers' catalogue stamp).
    PreferenceStore* storeForDerivedRows() const;

    // Elements kept because they could not be read (orders, item lists).
    int keptUnreadableOrders() const;
    int keptUnreadableItemLists() const;

private:
    std::optional<qint64> storedPlaceOfId(const QString& id) const;
    // Memory keeps every order written, or the working set of them.
    Replacement addWholeLists(PreferenceBatch& batch, const QList<GenericOrderPtr>& orders, const OrderItemsById& items,
                              const std::optional<OrdersWorkingSet>& keep = std::nullopt);

    PreferenceStore& m_store;
    std::shared_ptr<OrdersSaveTracker> m_tracker;
};

// The stored orders and lines read once through, a page at a time, for a reader that needs every stored order
// but no live list (the backup): what a load gives, in the same order, without the load's memory and without
// touching the save tracking the state relies on. Reads only and never waits, so no save lands halfway.
class StoredOrdersReader {
public:
    explicit StoredOrdersReader(const PreferenceStore& store, int pageSize = 4096) : m_store(store), m_pageSize(pageSize) {}

    // The readable orders in stored order; answers their ids in that order.
    QStringList forEachOrder(const std::function<void(const GenericOrder&)>& fn) const;
    // The readable lines lists, each id once with what a load keeps (its last entry): first those of
    // `orderIds` in that order, then the others by id.
    void forEachItems(const QStringList& orderIds,
                      const std::function<void(const QString&, const QList<GenericOrderItem>&)>& fn) const;

private:
    const PreferenceStore& m_store;
    int m_pageSize;
};

} // namespace mesavo
