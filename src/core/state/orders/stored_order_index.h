#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/stored_order_details.h"
#include "state/store/preference_store.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mesavo {

// What an order was paid by one method: its cents, how many payments, and where the first of them is among
// the order's payments (reports list methods in the order they are first met).
struct StoredMethodPaid {
    QString method; // as stored
    qint64 cents = 0;
    int payments = 0;
    int firstPlace = 0;
    bool operator==(const StoredMethodPaid&) const = default;
};

// One stored order as the index keeps it: what readers select by and sum, derived from the order's stored
// text and its lines. Times of the order are its local wall-clock time in microseconds (LocalDateTime's own
// count); history entry times are epoch milliseconds, as stored. Amounts are cents (OrderAmounts::of).
struct StoredOrderRow {
    qint64 seq = 0; // the order's element of the stored order list: its place
    std::optional<qint64> linesSeq; // the element of the lines list its lines come from (its id's last entry)
    QString id;
    QString status;
    QString type;
    std::optional<int> orderNumber;
    QString label;
    std::optional<QString> sourceReference;
    qint64 createdAt = 0;
    std::optional<qint64> closedAt;
    std::optional<qint64> firstEntryMs;
    std::optional<qint64> lastEntryMs;
    std::optional<QString> cashSessionId;
    std::optional<QString> customerId;
    std::optional<QString> courierId;
    std::optional<QString> courierName; // as shown: the snapshot, else the name
    std::optional<QString> deliveryAddress;
    QString createdBy;
    std::optional<QString> closedBy; // the user of its last "closed" history entry
    // Whom the reports credit: the newest "created" history entry's name that is not blank (actor name, else
    // user, trimmed), else createdBy; the newest such "closed" entry's name.
    QString creatorName;
    std::optional<QString> closerName;
    std::optional<QString> commissionMemberId;
    std::optional<double> commissionPercent;
    double serviceFeePercent = 0;
    qint64 itemsCents = 0;
    qint64 serviceFeeCents = 0;
    qint64 discountCents = 0;
    qint64 deliveryFeeCents = 0;
    qint64 courierCostCents = 0;
    qint64 totalCents = 0;
    qint64 paidCents = 0;
    std::vector<StoredMethodPaid> paidByMethod; // by the method's text, in text order
    StoredOrderDetails details; // its lines per product and its history entries, in tables of their own

    static StoredOrderRow of(qint64 seq, const GenericOrder& order, const QList<GenericOrderItem>& lines,
                             std::optional<qint64> linesSeq);
    static qint64 wallClock(const LocalDateTime& time);
    bool operator==(const StoredOrderRow&) const = default;
};

// A stored record and where it is stored.
struct StoredOrderRecord {
    qint64 seq = 0;
    GenericOrderPtr order;
};

// An index of the stored orders, in tables of its own in the store's file, beside the two order lists. It is
// derived data and never a second truth: OrdersRepository writes its rows in the very transaction that
// writes the orders, and builds it again from the stored texts when it is missing or stale.
//
// How a stale index is found without reading the texts: triggers on the list table mark the index "touched"
// at every write of either order list, whoever makes it (an older version of the program, a repair by hand);
// every transaction of the repository clears that mark as its last statement, after writing the rows its
// changes need. A transaction of the repository that finds the mark already set when it begins marks the
// index stale for good. The index is current when its version is this program's, and it is neither touched
// nor stale.
class StoredOrderIndex {
public:
    explicit StoredOrderIndex(PreferenceStore& store) : m_store(store) {}

    // Where a stored order is, and what its row needs when only its lines change.
    struct Place {
        qint64 seq = 0;
        std::optional<qint64> linesSeq;
        double serviceFeePercent = 0;
        qint64 discountCents = 0;
        qint64 deliveryFeeCents = 0;
    };

    // Creates the tables and the triggers, once per store and process; an index of another version is
    // dropped and made stale.
    void ensureSchema();
    bool isCurrent();

    // Into a batch that writes the order lists: `open` before those writes, `close` at the end.
    static void addOpen(PreferenceBatch& batch);
    static void addRows(PreferenceBatch& batch, std::vector<StoredOrderRow> rows);
    static void addRemoved(PreferenceBatch& batch, const std::vector<qint64>& seqs);
    // An order whose lines alone changed: its line amounts again, from the row's own fee, discount and
    // delivery (the order's text is unchanged).
    static void addLinesChanged(PreferenceBatch& batch, const Place& place, const QList<GenericOrderItem>& lines,
                                std::optional<qint64> linesSeq);
    // Orders whose commission alone changed (member and percent), each at its seq: those two columns, the
    // closing days they are summed on marked dirty.
    static void addCommissionChanged(PreferenceBatch& batch, const std::vector<StoredOrderRecord>& records);
    // Every row replaced by these; the index is current once the batch lands.
    static void addRebuilt(PreferenceBatch& batch, std::vector<StoredOrderRow> rows);
    // Around both lists written whole in a batch that also replaces every row (a restore): the lists' watch
    // (the triggers that mark the index touched at every element written) lifted, then set again. The
    // batch's close clears "touched" anyway, and a kill undoes all of it.
    static void addListsUnwatched(PreferenceBatch& batch);
    static void addListsWatched(PreferenceBatch& batch);
    // The same a page of rows at a time, each in a batch of its own, so that no process holds every row:
    // `addRebuildBegun` (every row removed, the index stale until the last batch lands), `addRebuiltPage` per
    // page, then `addRebuildEnded`, which makes the index current unless a list was written since the first.
    // A kill in between leaves the index stale, built again at the next load.
    static void addRebuildBegun(PreferenceBatch& batch);
    static void addRebuiltPage(PreferenceBatch& batch, std::vector<StoredOrderRow> rows);
    static void addRebuildEnded(PreferenceBatch& batch, const PreferenceStore& store);
    // `store`: the one the batch is committed to (the customers' sums are read from it as the batch lands).
    // Without `sumDays` the days the batch changed are only marked dirty: read from their rows until a later
    // batch's close, or addDaysSummed, sums them.
    static void addClose(PreferenceBatch& batch, const PreferenceStore& store, bool sumDays = true);
    // Every dirty day before today summed again, in a batch that writes no order list.
    static void addDaysSummed(PreferenceBatch& batch);

    // The rows as the index holds them, by seq.
    std::vector<StoredOrderRow> rows() const;
    // The rows the stored texts give now (every readable order, with its id's last lines entry): what the
    // index must hold.
    static std::vector<StoredOrderRow> fromTexts(const PreferenceStore& store);

    // Reads.
    // Where the stored orders of that id are, by seq.
    std::vector<Place> placesOf(const QString& id) const;
    // The highest order number among stored orders created in [from, to) (local wall-clock times).
    std::optional<int> highestNumberBetween(const LocalDateTime& from, const LocalDateTime& to) const;
    struct NumberedOrder {
        QString id;
        qint64 createdAt = 0;
        std::optional<int> orderNumber;
    };
    // Per creation day (local wall-clock days since the epoch): its highest positive number, and whether the
    // numbering repair has work on it (an order without a positive number, or a number given twice).
    struct NumberedDay {
        qint64 day = 0;
        std::optional<int> highest;
        bool needsRepair = false;
    };
    std::vector<NumberedDay> numberedDays() const;
    // The id, creation time and number of every stored order created on one of these days, by seq.
    std::vector<NumberedOrder> numberedOrdersOn(const std::vector<qint64>& days) const;
    // The rows a condition over the columns selects (? for each bind), by seq, payments included.
    std::vector<StoredOrderRow> rowsWhere(const QString& where, const QVariantList& binds) const;
    // The creator names, as stored, of the stored orders without a commission percent, each once.
    QStringList unratedCreators() const;

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
