#pragma once

#include "state/store/preference_store.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace mesavo {

// The waiter commission report's reading of stored orders from the index's columns (the index must be
// current) instead of decoding the orders.
namespace StoredOrderCommissions {

// Stored orders as the report credits and sums them: one order (`figures` and `closers`), or the rollups'
// sums of several, which carry one part: a day's figures of one percent, or the orders one closer closed in a
// day or a month.
struct Row {
    qint64 seq = 0; // of the first of its orders
    std::optional<QString> memberId;
    QString creator; // StoredOrderRow::creatorName
    // The store's number for (memberId, creator) in one reading, the same for every row of the pair; 0 for
    // one order's row.
    qint64 pair = 0;
    bool figures = true; // count, cents, percent and day are its orders'
    bool closers = true; // count orders were closed by `closer`
    std::optional<double> percent;
    qint64 day = 0;               // the closing time's local day, in days since 1970-01-01
    std::optional<QString> closer; // StoredOrderRow::closerName
    qint64 cents = 0; // its total (never below zero, as the financial check gives it)
    int count = 1;    // orders summed in it
};

// The stored orders closing in the local wall-clock range [fromWall, toWall) (microseconds, as the index keeps
// them), other than those of `heldIds`, handed in no particular order: the whole days from the rollups
// (StoredOrderRollups; the closers of whole months from the month rollup), the rest one order a row.
void forEachRow(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& heldIds,
                const std::function<void(const Row&)>& visit);

// A condition over stored_order_index's columns (for OrderSelection) picking the orders of any of these
// (commission member id, creator as Group gives it) pairs; "0" for none.
struct Pair {
    std::optional<QString> memberId;
    QString creator;
    bool operator==(const Pair&) const = default;
};
QString pairsCondition(const std::vector<Pair>& pairs, QVariantList& binds);

} // namespace StoredOrderCommissions

} // namespace mesavo
