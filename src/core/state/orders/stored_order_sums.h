#pragma once

#include "models/order_enums.h"
#include "state/store/preference_store.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace mesavo {

// The money of the stored orders a condition over the index selects (memory's ids left out), summed in SQL
// from the index's amounts and its payments per method: what the sales, payment methods and daily figures
// count of the orders memory does not hold, without decoding one. Cents, summed exactly.
//
// Each order counts as OrderFinancialCheck reads it (stored amounts are always finite): its total never
// below zero, settled when what is left to receive is one cent or less, receivable that rest otherwise.
struct StoredOrderSums {
    // The orders of one closing hour, type, status and settlement.
    struct Group {
        int hour = -1; // of the closing time (local wall clock), 0 to 23; -1 without one
        std::optional<GenericOrderType> type; // none for a text this program does not know
        bool closed = false; // its status
        bool open = false;   // its status is open (neither closed nor out for delivery)
        bool settled = true;
        int orders = 0;
        qint64 totalCents = 0;
        qint64 paidCents = 0;
        qint64 receivableCents = 0;
        qint64 firstSeq = 0; // the place of its first order
    };
    // What was paid by one method.
    struct Method {
        QString method;
        qint64 cents = 0;
        int payments = 0;
        qint64 firstSeq = 0;  // the first order paid by it
        int firstPlace = 0;   // where it comes among that order's payments
    };
    std::vector<Group> groups;   // by their first order
    std::vector<Method> methods; // in the order they are first met

    // `groupsOnly`: the methods are not wanted, their payments not read (`methods` stays empty).
    static StoredOrderSums of(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                              const QSet<QString>& heldIds, bool groupsOnly = false);
    // The same with memory's ids already turned into the seqs they are stored at (`heldSeqs`, a bound JSON
    // array): for a reader summing many selections, which looks the ids up once.
    static QString heldSeqs(const PreferenceStore& store, const QSet<QString>& heldIds);
    static StoredOrderSums ofSeqs(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                  const QString& heldSeqs, bool groupsOnly = false);
    // The same when `where` selects exactly the orders closing in the wall-clock range [fromWall, toWall)
    // (the index's microseconds), of `status` when given: the whole days from the day rollups
    // (StoredOrderRollups), the rest from the rows.
    struct ClosingRange {
        qint64 fromWall = 0;
        qint64 toWall = 0;
        std::optional<GenericOrderStatus> status; // closed or open; none for any
    };
    static StoredOrderSums of(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                              const QSet<QString>& heldIds, const ClosingRange& range);

    // SQL over the index's columns (each named with `prefix`): the group's key, one integer (the hour plus
    // one times 32, the type times 8, the status times 2, settled), and the status part alone (closed 2,
    // open 4, any other 0).
    static QString groupKey(const QString& prefix);
    static QString statusKey(const QString& prefix);
};

} // namespace mesavo
